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

class SearchTextTest : public OpenedKovFolderTest {
protected:
    SearchTextTest() : OpenedKovFolderTest("content-search") {}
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
    // Not the texts the adds made to date the documents by.
    RemoveTree(dir + "/cache");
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

// The maps of cache keys in the cache directory.
std::vector<std::string> KeyMaps(const std::string& dir)
{
    std::vector<std::string> maps;
    for (const std::string& n : ListDir(dir + "/cache/quorvane/text"))
        if (n.compare(0, 5, "keys-") == 0) maps.push_back(dir + "/cache/quorvane/text/" + n);
    return maps;
}

std::string OnePagePdf(const std::string& words)
{
    PdfSpec spec;
    spec.pageLines = {words};
    return MakePdf(spec);
}

// A warm search goes by the map of cache keys; whatever befalls the folder
// (a delete, a compaction, a repair, another folder put in its place, a
// damaged or planted map), its hits are those of a search without any map.
TEST_F(SearchTextTest, TheMapOfCacheKeysNeverGivesAnotherDocumentsText)
{
    Add("a.pdf", OnePagePdf("alpha invoice"));    // 1
    Add("b.pdf", OnePagePdf("bravo invoice"));    // 2
    Add("c.pdf", OnePagePdf("charlie receipt"));  // 3
    const char* words[] = {"alpha", "bravo", "charlie", "invoice", "receipt", "delta"};
    auto expect = [&](const std::vector<std::string>& hits, const std::string& step) {
        for (size_t i = 0; i < std::size(words); i++) EXPECT_EQ(Search(words[i]), hits[i]) << step << ": " << words[i];
    };
    // The second search of each word goes by the map the first one made.
    expect({"1 ", "2 ", "3 ", "1 2 ", "3 ", ""}, "cold");
    ASSERT_EQ(KeyMaps(dir).size(), 1u);
    expect({"1 ", "2 ", "3 ", "1 2 ", "3 ", ""}, "warm");

    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "2"}).status, 0);
    Add("d.pdf", OnePagePdf("delta invoice"));  // 4
    expect({"1 ", "", "3 ", "1 4 ", "3 ", "4 "}, "after a delete and an add");

    KovResult compact = RunKov(dir, {"compact", "F.KOV", "--purge-deleted"});
    ASSERT_EQ(compact.status, 0) << compact.err;
    expect({"1 ", "", "3 ", "1 4 ", "3 ", "4 "}, "after a compaction");

    KovResult repair = RunKov(dir, {"repair", "F.KOV", "-o", "R.KOV"});
    ASSERT_EQ(repair.status, 0) << repair.err;
    ASSERT_EQ(rename((dir + "/R.KOV").c_str(), (dir + "/F.KOV").c_str()), 0);
    expect({"1 ", "", "3 ", "1 4 ", "3 ", "4 "}, "after a repair");

    // Another folder of the same documents in another order takes its name.
    ASSERT_EQ(RunKov(dir, {"new", "G.KOV"}).status, 0);
    for (const char* name : {"c.pdf", "d.pdf", "a.pdf"}) ASSERT_EQ(RunKov(dir, {"add", "G.KOV", name}).status, 0);
    ASSERT_EQ(rename((dir + "/G.KOV").c_str(), (dir + "/F.KOV").c_str()), 0);
    expect({"3 ", "", "1 ", "2 3 ", "1 ", "2 "}, "in a folder put in its place");
}

TEST_F(SearchTextTest, ADamagedOrPlantedMapIsNotTrustedAndIsMadeAgain)
{
    Add("a.pdf", OnePagePdf("alpha invoice"));
    Add("b.pdf", OnePagePdf("bravo invoice"));
    ASSERT_EQ(Search("alpha"), "1 ");
    std::vector<std::string> maps = KeyMaps(dir);
    ASSERT_EQ(maps.size(), 1u);
    std::string good = ReadFile(maps[0]);

    // The map of a folder holding the same documents the other way round.
    ASSERT_EQ(RunKov(dir, {"new", "G.KOV"}).status, 0);
    for (const char* name : {"b.pdf", "a.pdf"}) ASSERT_EQ(RunKov(dir, {"add", "G.KOV", name}).status, 0);
    ASSERT_EQ(RunKov(dir, {"search", "G.KOV", "--text", "alpha"}).status, 0);
    std::string other;
    for (const std::string& m : KeyMaps(dir))
        if (m != maps[0]) other = ReadFile(m);
    ASSERT_FALSE(other.empty());

    // Keys swapped within a map, whose checksum then fails.
    std::string swapped = good;
    size_t key = swapped.size() - 8 - 16;
    swapped[key] ^= 0x55;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"cut short", good.substr(0, good.size() / 2)},
                 {"a key changed", swapped},
                 {"another folder's map", other},
                 {"no map at all", "QVKEYS1\n"},
                 {"empty", ""}};
    for (const auto& c : cases) {
        // The folder's pack of texts aside, the search goes by the map.
        for (const std::string& n : ListDir(dir + "/cache/quorvane/text"))
            if (n.compare(0, 5, "pack-") == 0 || n.compare(0, 6, "grams-") == 0)
                std::remove((dir + "/cache/quorvane/text/" + n).c_str());
        WriteFile(maps[0], c.bytes);
        EXPECT_EQ(Search("alpha"), "1 ") << c.what;
        EXPECT_EQ(Search("bravo"), "2 ") << c.what;
        EXPECT_EQ(ReadFile(maps[0]), good) << c.what << ": the map is made again";
    }
}

}  // namespace
