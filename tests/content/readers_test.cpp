// The document readers live in a library of their own, loaded when a text
// or a field must be made: a search that the cache answers never loads it,
// and a kov whose readers are missing still files, lists and searches by
// the stored bytes, telling why a document has no text.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "tests/content/kovfolder.h"

namespace {

class ReadersTest : public KovFolderTest {
protected:
    // kov run by a shell line with the same WIN.INI and cache as RunKov;
    // `prefix` goes before the program (an environment); the output of both
    // streams is answered, or with `quiet` only its messages.
    CommandOutput Kov(const std::string& prefix, const std::string& args, const std::string& program = "",
                      bool quiet = false)
    {
        return RunCommand("(cd '" + dir + "' && QUORVANE_WININI='" + dir + "/WIN.INI' " + prefix + " '" +
                          (program.empty() ? KovBinary() : program) + "' " + args +
                          (quiet ? " 2>&1 >/dev/null)" : ")"));
    }
    // Whether the run of kov opened the readers' library, as the host's
    // loader reports the files it opens.
    bool LoadsReaders(const std::string& args)
    {
        CommandOutput out = Kov("LD_DEBUG=files", args, "", true);
        EXPECT_NE(out.text.find("file="), std::string::npos) << "the loader reported nothing";
        return out.text.find("libquorvane-readers") != std::string::npos;
    }
    // A copy of kov in a directory of its own, where no readers lie beside it.
    CommandOutput KovWithoutReaders(const std::string& args)
    {
        std::string copy = dir + "/bin/kov";
        if (ReadFile(copy).empty()) {
            CommandOutput made =
                RunCommand("mkdir -p '" + dir + "/bin' && cp '" + KovBinary() + "' '" + copy + "'");
            EXPECT_EQ(made.status, 0) << made.text;
        }
        return Kov("", args, copy);
    }
    void SetUp() override
    {
#ifdef QUORVANE_READERS_LINKED
        GTEST_SKIP() << "this build links the readers at the start";
#endif
        KovFolderTest::SetUp();
    }
    void AddInvoice()
    {
        PdfSpec spec;
        spec.infoTitle = PdfLiteral("Invoice 2026-118");
        spec.pageLines = {"Quarterly invoice for the garden works"};
        Add("invoice.pdf", MakePdf(spec));
        Add("note.txt", "quarterly meeting\r\n");
    }
};

TEST_F(ReadersTest, LoadedOnlyWhenTextMustBeMade)
{
    AddInvoice();
    // Listing and plain searches never need the readers.
    EXPECT_FALSE(LoadsReaders("list F.KOV"));
    EXPECT_FALSE(LoadsReaders("search F.KOV --index Invoice"));
    // The add made the PDF's text to date it by; the cache gone, the first
    // text search makes it again, the next one reads it back.
    EXPECT_FALSE(LoadsReaders("search F.KOV --text quarterly"));
    RemoveTree(dir + "/cache");
    EXPECT_TRUE(LoadsReaders("search F.KOV --text quarterly"));
    EXPECT_FALSE(LoadsReaders("search F.KOV --text quarterly"));
    CommandOutput hits = Kov("", "search F.KOV --text 'garden works'");
    EXPECT_EQ(hits.status, 0) << hits.text;
    EXPECT_NE(hits.text.find("invoice"), std::string::npos) << hits.text;
}

TEST_F(ReadersTest, WithoutThemDocumentsAreFiledAndSearchedByTheirBytes)
{
    AddInvoice();
    // Not the text the add made and cached.
    RemoveTree(dir + "/cache");
    CommandOutput out = KovWithoutReaders("text F.KOV 1");
    EXPECT_EQ(out.status, 1) << out.text;
    EXPECT_NE(out.text.find("the document readers are not installed"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("libquorvane-readers.so"), std::string::npos) << out.text;
    // The plain note is still found by its text, the PDF by its index fields.
    out = KovWithoutReaders("search F.KOV --text quarterly");
    EXPECT_EQ(out.status, 0) << out.text;
    EXPECT_NE(out.text.find("note"), std::string::npos) << out.text;
    // A PDF filed without the readers is filed whole, with empty fields.
    PdfSpec spec;
    spec.infoTitle = PdfLiteral("Lease renewal");
    spec.pageLines = {"The warehouse lease"};
    std::string pdf = MakePdf(spec);
    WriteFile(dir + "/lease.pdf", pdf);
    out = KovWithoutReaders("add F.KOV lease.pdf");
    EXPECT_EQ(out.status, 0) << out.text;
    out = KovWithoutReaders("extract F.KOV 3 -o out.pdf");
    EXPECT_EQ(out.status, 0) << out.text;
    EXPECT_EQ(ReadFile(dir + "/out.pdf"), pdf);
    EXPECT_EQ(RunKov(dir, {"list", "F.KOV", "--format=tsv"}).out.find("Lease renewal"), std::string::npos);
}

}  // namespace
