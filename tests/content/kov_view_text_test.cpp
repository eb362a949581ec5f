// kov view over documents of today's kinds: their text cut into the
// viewer's lines, --raw the lines of the stored bytes, and the kinds without
// a text of their own (plain files, Word documents) viewed as they always
// were.
#include <gtest/gtest.h>

#include <memory>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/kovfolder.h"

namespace {

class KovViewTextTest : public KovFolderTest {
protected:
    // The lines kov view prints below the document's line.
    std::string View(const std::string& id, std::vector<std::string> more = {})
    {
        std::vector<std::string> args{"view", "F.KOV", id, "--width=40"};
        args.insert(args.end(), more.begin(), more.end());
        KovResult r = RunKov(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.substr(r.out.find('\n') + 1);
    }
};

TEST_F(KovViewTextTest, TodaysKindsShowTheirText)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works, paid in full"};
    std::string pdf = MakePdf(spec);
    Add("invoice.pdf", pdf);
    Add("lease.docx", MakeDocx({{"The ", "warehouse", " lease"}, {"Signed by Anna Berg"}}, "", "", "", dir));
    Add("letter.eml",
        "From: Anna Berg <anna@example.org>\r\nTo: Green Gardens\r\nSubject: Lease\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "RGVhciBBbm5hLCB0aGUgd2FyZWhvdXNlIGlzIGxldC4K\r\n");
    // A PDF under a Word name: no Word document by its first word.
    Add("scan.doc", pdf);

    std::string lines = View("1");
    EXPECT_EQ(lines.find("%PDF"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Quarterly invoice for the garden works,\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\npaid in full\n"), std::string::npos) << lines;
    EXPECT_EQ(View("2"), "The warehouse lease\nSigned by Anna Berg\n");
    lines = View("3");
    EXPECT_NE(lines.find("Dear Anna, the warehouse is let.\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("RGVhciBBbm5h"), std::string::npos) << lines;
    EXPECT_EQ(View("4"), View("1"));

    // --raw: the stored bytes' lines, as before.
    lines = View("1", {"--raw"});
    EXPECT_EQ(lines.rfind("%PDF-", 0), 0u) << lines;
    EXPECT_EQ(lines.find("Quarterly"), std::string::npos);
    EXPECT_NE(View("3", {"--raw"}).find("RGVhciBBbm5h"), std::string::npos);
}

TEST_F(KovViewTextTest, OtherKindsViewAsStored)
{
    Add("memo.txt", "Line one\r\n\r\nLine two\r\n");
    // A Word 2 document: its main text from byte 384, its length at byte 52.
    std::string word(384, '\0');
    word[0] = (char)0xDB;
    word[1] = (char)0xA5;
    std::string main = "Dear Sir, the main text.";
    word[52] = (char)main.size();
    word += main + "trailing bytes not shown";
    Add("letter.doc", word);
    // A damaged PDF has no text to make: its bytes are shown.
    Add("broken.pdf", "%PDF-1.4\nbroken words\n");
    EXPECT_EQ(View("1"), "Line one\nLine two\n");
    EXPECT_EQ(View("2"), "Dear Sir, the main text.\n");
    EXPECT_EQ(View("3"), "%PDF-1.4\nbroken words\n");
}

}  // namespace
