// Mail as kov text shows it and kov search --text finds it: the parts mail
// readers show, HTML made words, and the words of its attached documents;
// never the alternative passed over, a script, a style or a comment.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "tests/content/kovfolder.h"

namespace {

using KovMailTest = KovFolderTest;

// Files a small table of mails into one folder and checks each through two commands, kov text and
// kov search --text, which have to agree on what a mail says. Cases makes the mails, the test adds
// them all in table order, and a mail's place in the table gives the ID it is then asked for by. A
// string in shown must be in the text and lead the search to that mail alone; one in absent must
// be in neither.
struct KovMailCase {
    const char* file;
    std::string mail;
    std::vector<std::string> shown;   // kov text shows them, a search for each finds the mail
    std::vector<std::string> absent;  // neither shown nor found
};

std::string PngPicture()
{
    // Only the eight bytes of the PNG signature, so there is no picture to decode; the mail
    // holding it must still be shown with nothing on standard error.
    return MimePart("Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <p1@x>\r\n",
                    Base64("\x89PNG\r\n\x1a\n"));
}

std::vector<KovMailCase> Cases(const std::string& dir)
{
    PdfSpec invoice;
    invoice.pageLines = {"Invoice 2027-014 for the hornbeam hedge"};
    const std::string html = "Content-Type: text/html; charset=utf-8\r\n";
    // Strings are compared in UTF-8: the quoted-printable =A1 of the iso-8859-1 part is the byte
    // A1, shown as C2 A1. The literal is split after the euro sign because a hex escape takes in
    // every hex digit that follows, the 3 included. A shown string must occur in no other mail of
    // the table, or its search finds two IDs.
    return {
        {"mixed.eml",
         MailMessage("Mixed",
                     Multipart("mixed", {MimePart("Content-Type: text/plain\r\n", "See below."),
                                         MimePart("Content-Type: text/html; charset=iso-8859-1\r\n"
                                                  "Content-Transfer-Encoding: quoted-printable\r\n",
                                                  "<p>=A1This is a Quoted Printable encoded message!</p>")})),
         {"See below.", "\xc2\xa1This is a Quoted Printable encoded message!"},
         {"=A1"}},
        {"alternative.eml",
         MailMessage("Offer", Multipart("alternative",
                                        {MimePart("Content-Type: text/plain\r\n", "Plain tulip offer"),
                                         MimePart(html, "<style>.peony{}</style><p>Html orchid offer</p>")})),
         {"Plain tulip offer"},
         {"orchid", "peony"}},
        {"related.eml",
         MailMessage("Menu",
                     Multipart("related", {MimePart(html,
                                                    "<html><head><title>Secret title</title><script>var s = "
                                                    "'scripted';</script></head><body><!-- hidden comment -->"
                                                    "<p>Caf&eacute; au lait &#8364;3 &#x2013; Cr&#232;me</p>"
                                                    "<p>Broken <b>markup</p></i></body>"),
                                           PngPicture()})),
         {"Caf\xc3\xa9 au lait \xe2\x82\xac"
          "3 \xe2\x80\x93 Cr\xc3\xa8me",
          "Broken markup"},
         {"Secret title", "scripted", "hidden comment", "&eacute;", "#8364"}},
        {"attached.eml",
         MailMessage(
             "Invoice",
             Multipart("mixed",
                       {MimePart("Content-Type: text/plain\r\n", "Invoice and lease attached."),
                        Attachment("application/pdf", "invoice.pdf", MakePdf(invoice)),
                        Attachment("application/vnd.openxmlformats-officedocument."
                                   "wordprocessingml.document",
                                   "lease.docx",
                                   MakeDocx({{"The ", "ware", "house lease renewal"}}, "", "", "", dir))})),
         {"Invoice and lease attached.", "--- invoice.pdf ---", "hornbeam hedge", "--- lease.docx ---",
          "The warehouse lease renewal"},
         {"JVBERi", "FlateDecode", "word/document.xml"}},
    };
}

TEST_F(KovMailTest, TextShowsAndSearchFindsWhatMailReadersShow)
{
    std::vector<KovMailCase> cases = Cases(dir);
    // All are filed before the first search, so that a match in the wrong mail shows up too.
    for (const KovMailCase& c : cases) Add(c.file, c.mail);
    for (size_t i = 0; i < cases.size(); i++) {
        const KovMailCase& c = cases[i];
        SCOPED_TRACE(c.file);
        std::string id = std::to_string(i + 1);
        KovResult text = RunKov(dir, {"text", "F.KOV", id});
        ASSERT_EQ(text.status, 0) << text.err;
        // Nothing of the libraries' complaints about broken markup.
        EXPECT_EQ(text.err, "");
        for (const std::string& w : c.shown) {
            EXPECT_NE(text.out.find(w), std::string::npos) << w << " in\n" << text.out;
            // The -- ends the options, so that "--- invoice.pdf ---" is searched for and not read
            // as an option. FoundIds puts a blank after each ID: the first mail alone gives "1 ".
            KovResult found = RunKov(dir, {"search", "F.KOV", "--text", "--format=tsv", "--", w});
            EXPECT_EQ(FoundIds(found), id + " ") << w;
        }
        // The search covers the whole folder, so a word listed here must not be in the visible
        // text of another case either.
        for (const std::string& w : c.absent) {
            EXPECT_EQ(text.out.find(w), std::string::npos) << w << " in\n" << text.out;
            KovResult found = RunKov(dir, {"search", "F.KOV", "--text", "--format=tsv", "--", w});
            EXPECT_EQ(FoundIds(found), "") << w;
        }
    }
}

}  // namespace
