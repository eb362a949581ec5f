// The text search over documents of today's kinds: the text made of a PDF,
// an Office file, a mail or a scan is searched in place of its bytes, with
// the line rules of the text search; a document whose text cannot be made
// is searched by its bytes; a second search makes no text again; a search
// can be stopped while it makes text.
#include <gtest/gtest.h>

#include <memory>

#include "content/content.h"
#include "fixtures.h"
#include "platform/console/console.h"
#include "search/search.h"
#include "state/state.h"
#include "store/store.h"
#include "tests/content/kovfolder.h"
#include "tests/support/kovrun.h"

namespace {

class SearchTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("content-search");
        cache.reset(new ScopedEnv("XDG_CACHE_HOME", (dir + "/cache").c_str()));
        winini.reset(new ScopedEnv("QUORVANE_WININI", (dir + "/WIN.INI").c_str()));
        ConsoleSetQuiet(true);
        ASSERT_EQ(RunKov(dir, {"new", "F.KOV"}).status, 0);
    }
    void TearDown() override
    {
        CloseFolder();
        cache.reset();
        winini.reset();
        RemoveTree(dir);
    }
    void Add(const std::string& name, const std::string& bytes)
    {
        WriteFile(dir + "/" + name, bytes);
        KovResult r = RunKov(dir, {"add", "F.KOV", name});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The IDs that kov search --text finds, one per line.
    std::string Search(const std::string& text, bool matchCase = false)
    {
        std::vector<std::string> args{"search", "F.KOV", "--text", "--format=tsv", "--", text};
        args.insert(args.begin() + 3, matchCase ? "--case" : "-i");
        return FoundIds(RunKov(dir, args));
    }
    void OpenInProcess()
    {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s/F.KOV",
                      dir.c_str());
        ASSERT_EQ(OpenFolderFileForReading(), 0);
    }
    std::string dir;
    std::unique_ptr<ScopedEnv> cache, winini;
};

TEST_F(SearchTextTest, TodaysKindsAreSearchedByTheirText)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works"};
    Add("invoice.pdf", MakePdf(spec));                                                             // 1
    Add("lease.docx", MakeDocx({{"The ", "ware", "house"}, {"lease renewal"}}, "", "", "", dir));  // 2
    Add("b64.eml",
        "From: a@example.org\r\nTo: b@example.org\r\nSubject: Note\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "RGVhciBBbm5hLCB0aGUgd2FyZWhvdXNlIGlzIGxldC4K\r\n");  // 3
    Add("qp.eml",
        "From: a@example.org\r\nTo: b@example.org\r\nSubject: Note\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "The green=\r\nhouse is sold.\r\n");                  // 4
    Add("broken.pdf", "%PDF-1.4\nbroken quarterly words\n");  // 5
    Add("memo.txt", "quarterly memo\n");                      // 6

    EXPECT_EQ(Search("quarterly"), "1 5 6 ");
    EXPECT_EQ(Search("Quarterly", true), "1 ");
    EXPECT_EQ(Search("quarterly invoice", true), "");
    // Runs of a paragraph join; paragraphs are lines of their own.
    EXPECT_EQ(Search("warehouse"), "2 3 ");
    EXPECT_EQ(Search("warehouse lease"), "");
    // A quoted-printable soft line break joins its two halves.
    EXPECT_EQ(Search("greenhouse"), "4 ");
    // The bytes of a document that has a text are not searched.
    EXPECT_EQ(Search("RGVhciBBbm5h"), "");
    EXPECT_EQ(Search("FlateDecode"), "");
}

TEST_F(SearchTextTest, AZipIsSearchedAsItsKindWhateverTheOrderOfItsMembers)
{
    // Larger than the first bytes read to tell a kind, its content types
    // and mimetype last, the rest compressed: only the text holds the words.
    std::string picture;
    for (int i = 0; i < 100000; i++) picture += (char)((i * 7919) % 251);
    std::string document =
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>Lighthouse keeper</w:t></w:r></w:p></w:body></w:document>";
    Add("late.docx", MakeZip({{"word/media/image1.png", picture, true},
                              {"word/document.xml", document, false},
                              {"[Content_Types].xml", "<Types/>", false}},
                             dir));  // 1
    std::string content =
        "<office:document-content><office:body><office:text><text:p>Lighthouse lamp</text:p>"
        "</office:text></office:body></office:document-content>";
    Add("late.odt", MakeZip({{"Pictures/1.png", picture, true},
                             {"content.xml", content, false},
                             {"mimetype", "application/vnd.oasis.opendocument.text", true}},
                            dir));  // 2
    Add("plain.zip", MakeZip({{"a.bin", picture, true}, {"notes.txt", "lighthouse in plain bytes", true}},
                             dir));  // 3
    EXPECT_EQ(Search("lighthouse"), "1 2 3 ");
    EXPECT_EQ(Search("lighthouse keeper"), "1 ");
    EXPECT_EQ(Search("lighthouse lamp"), "2 ");
    // A plain zip is searched by its bytes; the others' bytes are not.
    EXPECT_EQ(Search("notes.txt"), "3 ");
    EXPECT_EQ(Search("document.xml"), "");
    EXPECT_EQ(Search("mimetype"), "");
    KovResult r = RunKov(dir, {"text", "F.KOV", "1"});
    EXPECT_EQ(r.out, "Lighthouse keeper\n") << r.err;
    r = RunKov(dir, {"text", "F.KOV", "2"});
    EXPECT_EQ(r.out, "Lighthouse lamp\n") << r.err;
}

TEST_F(SearchTextTest, SecondSearchMakesNoTextAndIndexHitsComeFirst)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works"};
    Add("invoice.pdf", MakePdf(spec));
    spec.pageLines = {"A second letter"};
    Add("quarterly.pdf", MakePdf(spec));
    OpenInProcess();
    unsigned long loads = ContentCountsNow().pdfLoads;
    EXPECT_EQ(FindDocuments("garden", SF_SEARCH_TEXT), 1);
    EXPECT_EQ(ContentCountsNow().pdfLoads, loads + 2);
    EXPECT_EQ(FindDocuments("garden", SF_SEARCH_TEXT), 1);
    EXPECT_EQ(ContentCountsNow().pdfLoads, loads + 2);
    // Found by its name, the second document's text is never made.
    CloseFolder();
    RemoveTree(dir + "/cache");
    OpenInProcess();
    loads = ContentCountsNow().pdfLoads;
    EXPECT_EQ(FindDocuments("quart", SF_SEARCH_INDEX | SF_SEARCH_TEXT), 2);
    EXPECT_EQ(ContentCountsNow().pdfLoads, loads + 1);
    FreeHitList();
}

struct StopAtOnce {
    size_t calls = 0;
    size_t total = 0;
};

bool Stop(size_t, size_t total, uint64_t, uint64_t, void* context)
{
    StopAtOnce* s = (StopAtOnce*)context;
    s->calls++;
    s->total = total;
    return true;
}

TEST_F(SearchTextTest, SearchThatMakesTextReportsAndStops)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works"};
    std::vector<std::string> names;
    for (int k = 0; k < 200; k++) {
        spec.pageLines = {"Quarterly invoice number " + std::to_string(k)};
        WriteFile(dir + "/i" + std::to_string(k) + ".pdf", MakePdf(spec));
        names.push_back("i" + std::to_string(k) + ".pdf");
    }
    std::vector<std::string> args{"add", "F.KOV"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(RunKov(dir, args).status, 0);
    OpenInProcess();
    StopAtOnce stop;
    FindProgress progress = {Stop, &stop};
    int found = FindDocuments("quarterly", SF_SEARCH_TEXT, &progress);
    EXPECT_EQ(stop.calls, 1u);
    EXPECT_EQ(stop.total, 200u);
    EXPECT_LT(found, 200);
    FreeHitList();
}

}  // namespace
