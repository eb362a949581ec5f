// kov text and kov index over a folder made by kov itself: the text each
// kind gives, the reasons of those that have none, and the cache filled.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/kovfolder.h"

namespace {

using KovDocTextTest = KovFolderTest;

TEST_F(KovDocTextTest, TextOfEachKind)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works"};
    Add("invoice.pdf", MakePdf(spec));
    Add("lease.docx", MakeDocx({{"The ", "warehouse", " lease"}}, "", "", "", dir));
    Add("note.txt", "Caf\xe9 notes\r\n");
    Add("broken.pdf", "%PDF-1.4\n%cut short");
    Add("gone.txt", "deleted words\n");
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "5"}).status, 0);

    KovResult r = RunKov(dir, {"text", "F.KOV", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Quarterly invoice for the garden works"), std::string::npos) << r.out;
    r = RunKov(dir, {"text", "F.KOV", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "The warehouse lease\n");
    // A plain file is shown by the one rule for stored bytes.
    r = RunKov(dir, {"text", "F.KOV", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Caf\xc3\xa9 notes\r\n");
    r = RunKov(dir, {"text", "F.KOV", "4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    r = RunKov(dir, {"text", "F.KOV", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("deleted"), std::string::npos) << r.err;
    EXPECT_EQ(RunKov(dir, {"text", "F.KOV"}).status, 2);
}

TEST_F(KovDocTextTest, IndexFillsTheCacheAndListsWhatHasNoText)
{
    for (int i = 0; i < 5; i++) {
        PdfSpec spec;
        spec.pageLines = {"Letter number " + std::to_string(i)};
        Add("letter" + std::to_string(i) + ".pdf", MakePdf(spec));
    }
    Add("broken.pdf", "%PDF-1.4\n%cut short");
    Add("plain.txt", "words\n");
    KovResult r = RunKov(dir, {"index", "F.KOV", "--no-progress"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "6\tbroken  pdf \tpdf: damaged\n");
    // The damaged one is kept too: reading it again would fail again.
    EXPECT_EQ(DirEntries(dir + "/cache/quorvane/text").size(), 6u);
    // The bound of [KOV] holds after the run.
    WriteFile(dir + "/WIN.INI", "[KOV]\r\nTextCacheMiB=0\r\n");
    EXPECT_EQ(RunKov(dir, {"index", "F.KOV", "--no-progress"}).status, 0);
    EXPECT_TRUE(DirEntries(dir + "/cache/quorvane/text").empty());
}

// A damaged document of each kind is filed all the same; kov add, kov text,
// kov view and kov search --text tell what could not be read of it as
// "kov: FILE: reason", FILE the name it was filed from or by.
TEST_F(KovDocTextTest, EachDamagedKindIsToldByItsFileAndReason)
{
    PdfSpec spec;
    spec.pageLines = {"Good words"};
    std::string pdf = MakePdf(spec);
    std::string locked = EncryptPdf(pdf, dir);
    ASSERT_FALSE(locked.empty()) << "qpdf is missing: install the Debian package qpdf";
    std::string docx = MakeDocx({{"Lease words"}}, "", "", "", dir);
    std::string brokenPart = MailMessage(
        "Files", Multipart("mixed", {MimePart("Content-Type: text/plain\r\n", "Two files."),
                                     Attachment("application/pdf", "broken.pdf", "%PDF-1.4\n%cut"),
                                     Attachment("application/pdf", "good.pdf", pdf)}));
    struct {
        const char* name;
        std::string bytes;
        const char* addErr;
        int textStatus;
        const char* textErr;
        const char* why;  // kov view and kov search --text: "kov: NAME: why; ..."
    } cases[] = {
        {"cut.pdf", pdf.substr(0, 15), "kov: cut.pdf: fields not read: damaged\n", 1, "kov: cut.pdf: damaged\n",
         "damaged"},
        {"locked.pdf", locked, "kov: locked.pdf: fields not read: encrypted\n", 1,
         "kov: locked.pdf: encrypted\n", "encrypted"},
        {"cut.docx", docx.substr(0, docx.size() / 2), "kov: cut.docx: fields not read: damaged\n", 1,
         "kov: cut.docx: damaged\n", "damaged"},
        // A zip that is no Office file is a file like any other: its bytes.
        {"plain.zip", MakeZip({{"notes.txt", "zipped words", false}}, dir), "", 0, "", ""},
        {"files.eml", brokenPart, "", 0, "kov: files.eml: broken.pdf not read: damaged\n", ""},
    };
    int id = 0;
    std::string searchErr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir + "/" + c.name, c.bytes);
        KovResult added = RunKov(dir, {"add", "F.KOV", c.name});
        EXPECT_EQ(added.status, 0);
        EXPECT_EQ(added.err, c.addErr);
        std::string idText = std::to_string(++id);
        KovResult text = RunKov(dir, {"text", "F.KOV", idText});
        EXPECT_EQ(text.status, c.textStatus);
        EXPECT_EQ(text.err, c.textErr);
        // The viewer shows the stored bytes of a document without text.
        KovResult view = RunKov(dir, {"view", "F.KOV", idText});
        EXPECT_EQ(view.status, 0);
        std::string told = *c.why ? std::string("kov: ") + c.name + ": " + c.why : "";
        EXPECT_EQ(view.err, told.empty() ? "" : told + "; its stored bytes are shown\n");
        if (!told.empty()) searchErr += told + "; searched by its stored bytes\n";
    }
    // The second search goes by the folder's pack of texts, which keeps why
    // a text could not be made.
    for (const char* which : {"first search", "second search"}) {
        KovResult search = RunKov(dir, {"search", "F.KOV", "--text", "zzz"});
        EXPECT_EQ(search.status, 1) << which;
        EXPECT_EQ(search.err, searchErr) << which;
    }
}

// A FIFO planted at every entry's name holds up neither kov text nor kov
// index: each is let go by `timeout` after 20 s, so a wait shows as a
// failure, not as a hung run.
TEST_F(KovDocTextTest, AFifoAtAnEntrysNameHangsNothing)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works"};
    Add("invoice.pdf", MakePdf(spec));
    ASSERT_EQ(RunKov(dir, {"index", "F.KOV", "--no-progress"}).status, 0);
    std::string texts = dir + "/cache/quorvane/text";
    std::vector<std::string> entries = DirEntries(texts);
    ASSERT_EQ(entries.size(), 1u);
    std::string entry = texts + "/" + entries[0];
    ASSERT_EQ(unlink(entry.c_str()), 0);
    ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
    std::string kov = std::string("cd '") + dir + "' && QUORVANE_WININI='" + dir + "/WIN.INI' timeout 20 '" +
                      KovBinary() + "' ";
    CommandOutput text = RunCommand(kov + "text F.KOV 1");
    EXPECT_EQ(text.status, 0) << text.text;
    EXPECT_NE(text.text.find("Quarterly invoice"), std::string::npos) << text.text;
    ASSERT_EQ(unlink(entry.c_str()), 0);
    ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
    CommandOutput index = RunCommand(kov + "index F.KOV --no-progress");
    EXPECT_EQ(index.status, 0) << index.text;
    // The FIFO was replaced by an entry of our own.
    struct stat st;
    ASSERT_EQ(lstat(entry.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
