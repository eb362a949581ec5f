// The files attached to a mail, read by the reader of their kind (told by
// their content) and appended under a line naming them, within the budget
// of the mail as a whole.
#include <gtest/gtest.h>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// Builds whole mails in memory, hands them to TextOf with the fixture's options and checks the
// text, note and OCR count that come back. Plain, Pdf and Docx make the parts; each AttachCase
// joins some into a mail and states what must appear, in which order, and what must not. The table
// drives one parameterised test, while a separate test lowers the text budget to see where a long
// mail is cut. The table is built before a fixture exists, so its helpers cannot use the fixture's
// directory.
class MailAttachTest : public ContentDirTest {};

// The words go in as they are, with no transfer encoding, under a header that calls them UTF-8.
std::string Plain(const std::string& words)
{
    return MimePart("Content-Type: text/plain; charset=utf-8\r\n", words);
}

std::string Pdf(const std::string& line)
{
    PdfSpec spec;
    spec.pageLines = {line};
    return MakePdf(spec);
}

// A case passes only if note and ocr match exactly: an empty note means that nothing was reported
// as unread or cut, and ocr is 1 only in the case where one picture has to be read.
struct AttachCase {
    const char* name;
    std::string mail;
    std::vector<std::string> inOrder;  // found, each after the one before
    std::vector<std::string> absent;
    std::string note;
    int ocr;
};

// GoogleTest finds this by the parameter's type, so it has to stay in the namespace of AttachCase.
// It makes a failure name the case; without it the struct would be printed as raw bytes.
void PrintTo(const AttachCase& c, std::ostream* os)
{
    *os << c.name;
}

// TEST_P needs a fixture that also carries the parameter; the cap test uses the plain base, since
// it has no table.
class MailAttachments : public MailAttachTest, public ::testing::WithParamInterface<AttachCase> {};

TEST_P(MailAttachments, AreReadByTheirKind)
{
    const AttachCase& c = GetParam();
    DocumentText t = TextOf(c.mail, options);
    // A damaged attachment does not fail the mail: the status is still TEXT_MADE and the damage is
    // told in the note. Stops here otherwise, as there would be no text worth comparing.
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    // The order counts as well as the presence: in the last case the forwarded message must come
    // between first.pdf and second.pdf, as it lies in the mail.
    ExpectInOrderAndAbsent(t.text, c.inOrder, c.absent);
    EXPECT_EQ(t.note, c.note);
    EXPECT_EQ(t.ocr, c.ocr);
}

// The fixtures' zips are made in a directory, gone once they are read.
std::string Docx(const std::string& words)
{
    // A directory of its own, because this runs while the table is being built, before the
    // fixture's setup. The document is returned as bytes, so nothing needs the directory
    // afterwards.
    std::string dir = MakeTempDir("mail-attach");
    std::string docx = MakeDocx({{words}}, "", "", "", dir);
    RemoveTree(dir);
    return docx;
}

// An attachment's heading is its file name or, where it has none, its content type, as with
// application/octet-stream. The photo mail holds two pictures, but the one inside the related part
// belongs to the HTML, so ocr is 1 and LOGO is absent. The unknown data.bin is passed over in
// silence, the damaged PDF gives a note, and neither gets a heading. The page title is ruled out
// as a line of its own, "\nT\n", since a bare T could match other words.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MailAttachments,
    ::testing::Values(
        AttachCase{
            "a PDF invoice and a .docx, after the words of the mail",
            MailMessage("Invoice",
                        Multipart("mixed", {Plain("Please find the invoice attached."),
                                            Attachment("application/pdf", "invoice.pdf",
                                                       Pdf("Invoice 2027-014 for the hedge")),
                                            Attachment("application/vnd.openxmlformats-"
                                                       "officedocument.wordprocessingml.document",
                                                       "lease.docx", Docx("The warehouse lease renewal"))})),
            {"Please find the invoice attached.\n", "\n--- invoice.pdf ---\n",
             "Invoice 2027-014 for the hedge", "\n--- lease.docx ---\nThe warehouse lease renewal\n"},
            {"JVBERi", "%PDF"},
            "",
            0},
        AttachCase{
            "a document is told by its content, not by its label or its name",
            MailMessage("Scan", Multipart("mixed", {Plain("From the scanner."),
                                                    MimePart("Content-Type: application/octet-stream\r\n"
                                                             "Content-Transfer-Encoding: base64\r\n",
                                                             Base64(Pdf("Scanned delivery note")))})),
            {"From the scanner.\n", "--- application/octet-stream ---\nScanned delivery note"},
            {},
            "",
            0},
        AttachCase{
            "an attached text file and an attached HTML page",
            MailMessage("Notes",
                        Multipart("mixed", {Plain("Notes attached."),
                                            Attachment("text/plain; charset=utf-8", "notes.txt",
                                                       "Water the roses\r\n"),
                                            Attachment("text/html", "page.html",
                                                       "<html><head><title>T</title></head>"
                                                       "<body><p>Prune &amp; feed</p></body></html>")})),
            {"Notes attached.\n", "--- notes.txt ---\nWater the roses\n",
             "--- page.html ---\nPrune & feed\n"},
            {"<p>", "\nT\n"},
            "",
            0},
        AttachCase{
            "a picture read by OCR; one its HTML shows is not",
            MailMessage(
                "Photo",
                Multipart(
                    "mixed",
                    {Multipart("related", {MimePart("Content-Type: text/html\r\n", "<p>See the photo</p>"),
                                           MimePart("Content-Type: image/png\r\n"
                                                    "Content-Transfer-Encoding: base64\r\n"
                                                    "Content-ID: <logo@x>\r\n",
                                                    Base64(EncodePng(RenderTextImage("LOGO WORDS"))))}),
                     Attachment("image/png", "receipt.png",
                                EncodePng(RenderTextImage("Quarterly invoice for the garden works")))})),
            {"See the photo\n", "--- receipt.png ---\n", "garden works"},
            {"LOGO"},
            "",
            1},
        AttachCase{
            "files of unknown kinds are passed over; a damaged PDF says so",
            MailMessage("Files",
                        Multipart("mixed", {Plain("Three files."),
                                            Attachment("application/zip", "data.bin", "\x01\x02\x03 binary"),
                                            Attachment("application/pdf", "broken.pdf", "%PDF-1.4\n%cut"),
                                            Attachment("application/pdf", "good.pdf", Pdf("Good words"))})),
            {"Three files.\n", "--- good.pdf ---\nGood words"},
            {"data.bin", "binary", "broken.pdf"},
            "broken.pdf not read: damaged",
            0},
        AttachCase{
            "an attachment in the HTML alternative is read though the plain one is shown",
            MailMessage("Apple", Multipart("alternative",
                                           {Plain("Plain words"),
                                            Multipart("mixed", {MimePart("Content-Type: text/html\r\n",
                                                                         "<p>HTML words</p>"),
                                                                Attachment("application/pdf", "offer.pdf",
                                                                           Pdf("Offer for the roof"))})})),
            {"Plain words\n", "--- offer.pdf ---\nOffer for the roof"},
            {"HTML words"},
            "",
            0},
        AttachCase{
            "attachments and forwarded messages in the order they lie",
            MailMessage("Order",
                        Multipart("mixed",
                                  {Plain("Top words."),
                                   Attachment("application/pdf", "first.pdf", Pdf("First document")),
                                   MimePart("Content-Type: message/rfc822\r\n",
                                            "From: carl@roofs.example\r\nSubject: Roof\r\n\r\n"
                                            "Forwarded words\r\n"),
                                   Attachment("application/pdf", "second.pdf", Pdf("Second document"))})),
            {"Top words.\n", "--- first.pdf ---\nFirst document", "\n\nFrom: carl@roofs.example\n",
             "Forwarded words\n", "--- second.pdf ---\nSecond document"},
            {},
            "",
            0}));

// The mail's text, its attachments' included, is held to the one cap.
TEST_F(MailAttachTest, AttachmentsShareTheMailsCap)
{
    // The sizes are chosen so that the cut falls inside the lease. The body is 900 KiB, 921,600
    // bytes, which fits in 1 MiB alone; the lease adds 300 KiB, 307,200 bytes, and takes the sum
    // past 1,048,576. That holds even if each CRLF of the body shrinks to one LF: 883,200 +
    // 307,200 is 1,190,400.
    std::string body;
    while (body.size() < (900u << 10)) body += "body words of the mail\r\n";
    std::string lease;
    while (lease.size() < (300u << 10)) lease += "lease words ";
    // The order matters: the lease has to follow the body to be cut, and the PDF has to come last
    // to find the budget used up.
    std::string mail = MailMessage(
        "Big", Multipart("mixed", {Plain(body),
                                   Attachment("application/vnd.openxmlformats-officedocument."
                                              "wordprocessingml.document",
                                              "lease.docx", MakeDocx({{lease}}, "", "", "", dir)),
                                   Attachment("application/pdf", "after.pdf", Pdf("Words after the cap"))}));
    // Must be set before TextOf is called. GoogleTest makes a new fixture for each test, so the
    // lower budget does not reach the table's cases.
    options.budget.maxTextMiB = 1;
    DocumentText t = TextOf(mail, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_LE(t.text.size(), (size_t)1 << 20);
    // 1000 KiB is more than the 900 KiB body could give by itself, so passing this shows that part
    // of the lease was kept and not dropped whole for being too long.
    EXPECT_GT(t.text.size(), (size_t)1000 << 10);
    EXPECT_NE(t.text.find("--- lease.docx ---\nlease words lease words"), std::string::npos);
    // The small PDF would fit a budget of its own; its absence shows that the attachments draw on
    // what the mail has left.
    EXPECT_EQ(t.text.find("Words after the cap"), std::string::npos);
    // The cut is reported once for the mail as a whole, with no separate word on the lease or the
    // PDF.
    EXPECT_EQ(t.note, "text cut at 1 MiB");
}

}  // namespace
