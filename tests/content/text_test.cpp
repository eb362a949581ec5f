// The text of PDFs, Office and OpenDocument files and mail: what each kind
// gives, in what order, and what a document whose text cannot be made says.
#include <gtest/gtest.h>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// Adds nothing to its base, whose dir and options the tests use; MailText and MailNesting derive
// from it to take parameters as well.
class TextTest : public ContentDirTest {};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(TextTest, PdfPagesInOrderFromCompressedStreams)
{
    PdfSpec spec;
    // Each string is a page, and the line feed inside the first one makes two lines on the same
    // page, so both the order of pages and the order within a page are tested.
    spec.pageLines = {"Quarterly invoice for the garden works\nDue in thirty days", "Second page: the hedge",
                      "Third page (final)"};
    std::string pdf = MakePdf(spec);
    // Were the words readable in the raw bytes, finding them later would not prove that the
    // streams had been unpacked.
    ASSERT_EQ(pdf.find("Quarterly"), std::string::npos) << "the content must be compressed";
    DocumentText t = TextOf(pdf, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.kind, KIND_PDF);
    EXPECT_EQ(t.ocr, 0);
    size_t a = t.text.find("Quarterly invoice for the garden works");
    size_t b = t.text.find("Due in thirty days");
    size_t c = t.text.find("Second page: the hedge");
    size_t d = t.text.find("Third page (final)");
    // These four must stop the test before the positions are compared: npos is the largest size_t,
    // so a missing last page would still pass c < d, and a missing first line would make substr
    // throw.
    ASSERT_NE(a, std::string::npos) << t.text;
    ASSERT_NE(b, std::string::npos) << t.text;
    ASSERT_NE(c, std::string::npos) << t.text;
    ASSERT_NE(d, std::string::npos) << t.text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    // Lines stay lines, so the viewer and the search see them apart.
    EXPECT_NE(t.text.substr(a, b - a).find('\n'), std::string::npos);
}

TEST_F(TextTest, DocxParagraphsBecomeLines)
{
    // The inner lists are paragraphs and their strings are runs. Runs are joined with nothing
    // between them, so "ware" and "house" must give one word, and a space appears just where a run
    // holds one.
    std::string docx = MakeDocx(
        {{"The ", "ware", "house", " lease"}, {"Rent", "\t", "1200"}, {"Caf\xc3\xa9 & co"}}, "", "", "", dir);
    DocumentText t = TextOf(docx, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, "The warehouse lease\nRent\t1200\nCaf\xc3\xa9 & co\n");
}

TEST_F(TextTest, PresentationSlidesInTheirNumberOrder)
{
    // Gives the least markup that holds one paragraph with one run, so each slide adds exactly one
    // line to the text.
    auto slide = [](const char* words) {
        return std::string(
                   "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree><p:sp><p:txBody>"
                   "<a:p><a:r><a:t>") +
               words + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
    };
    // The slides are stored as 10, 2, 1, and sorting by name would give 1, 10, 2. Neither is the
    // order wanted: the number in the name must be compared as a number, giving 1, 2, 10.
    std::string pptx = MakeZip({{"[Content_Types].xml", "<Types/>", false},
                                {"ppt/slides/slide10.xml", slide("tenth"), false},
                                {"ppt/slides/slide2.xml", slide("second"), false},
                                {"ppt/slides/slide1.xml", slide("first"), false}},
                               dir);
    DocumentText t = TextOf(pptx, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, "first\nsecond\ntenth\n");
}

TEST_F(TextTest, SpreadsheetStringsOnePerLine)
{
    // The second string is split into two formatted runs, which must come out as the one word
    // "warehouse" on one line.
    std::string strings =
        "<sst xmlns=\"x\" count=\"2\"><si><t>Tenant</t></si>"
        "<si><r><t>ware</t></r><r><t>house</t></r></si></sst>";
    std::string xlsx = MakeZip({{"[Content_Types].xml", "<Types/>", false},
                                {"xl/sharedStrings.xml", strings, false},
                                {"xl/worksheets/sheet1.xml", "<worksheet><v>42</v></worksheet>", false}},
                               dir);
    DocumentText t = TextOf(xlsx, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    // Compared whole, so the sheet's bare 42 must not turn up beside the shared strings.
    EXPECT_EQ(t.text, "Tenant\nwarehouse\n");
}

// A part that says it is UTF-8 yet holds other bytes: each byte that begins
// no character is shown as U+FFFD, in the text and in the fields alike.
TEST_F(TextTest, BytesOfAPartThatAreNoUtf8BecomeReplacementCharacters)
{
    // Five bytes begin no character: E9 is followed by a space and not by a continuation byte, ED
    // A0 80 would encode a surrogate, which UTF-8 forbids, and so counts as three, and the closing
    // C3 has nothing after it. The four bytes from F0 on are a valid character and must pass
    // unchanged.
    const std::string bad = "Caf\xe9 \xed\xa0\x80 \xf0\x9f\x98\x80 ends \xc3";
    const std::string shown =
        "Caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xf0\x9f\x98\x80 ends \xef\xbf\xbd";
    // The same bytes go in as a paragraph and as the subject, so the text and the fields are
    // checked against one expected string.
    std::string docx = MakeDocx({{bad}}, bad, "", "", dir);
    DocumentText t = TextOf(docx, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, shown + "\n");
    ContentFields fields;
    ASSERT_EQ(ReadContentFields((const unsigned char*)docx.data(), docx.size(), &fields), 1);
    EXPECT_EQ(std::string(fields.subject), shown);

    // Bad bytes are put in two more places, an attribute (the sheet's name) and a string written
    // in the cell itself. The name comes out as a line before the cells of its sheet.
    std::string xlsx =
        MakeZip({{"[Content_Types].xml", "<Types/>", false},
                 {"xl/workbook.xml",
                  "<workbook><sheets><sheet name=\"S\xff\" r:id=\"r\"/></sheets></workbook>", false},
                 {"xl/worksheets/sheet1.xml",
                  "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>" + bad +
                      "</t></is></c></row></sheetData></worksheet>",
                  false}},
                dir);
    t = TextOf(xlsx, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, "S\xef\xbf\xbd\n" + shown + "\n");
}

TEST_F(TextTest, OdtParagraphsHeadingsAndSpaces)
{
    // A span must not split a word, a line break ends a line inside its paragraph, and text:c="3"
    // must give three spaces, which XML would not keep apart if they were typed as plain blanks.
    std::string odt = MakeOdt(
        "<text:h>Minutes</text:h><text:p>The <text:span>ware</text:span>house roof"
        "<text:line-break/>leaks</text:p><text:p>A<text:s text:c=\"3\"/>B<text:tab/>C</text:p>",
        "", "", "", "", dir);
    DocumentText t = TextOf(odt, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, "Minutes\nThe warehouse roof\nleaks\nA   B\tC\n");
}

struct MailCase {
    const char* name;
    std::string mail;
    // UTF-8 byte strings, each looked for on its own; their order is not checked here.
    std::vector<std::string> present;
    // Mostly the undecoded forms and the parts to be left out: finding one means that a step of
    // the decoding was skipped.
    std::vector<std::string> absent;
};

void PrintTo(const MailCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parameter comes through WithParamInterface because TextTest is already a gtest fixture;
// TestWithParam would bring in a second Test base.
class MailText : public TextTest, public ::testing::WithParamInterface<MailCase> {};

TEST_P(MailText, BodiesAreDecodedToUtf8)
{
    const MailCase& c = GetParam();
    // Checked first, so that a mail not recognised as one fails here and not as a puzzling status
    // or missing word further down.
    ASSERT_EQ(ContentKindOf((const unsigned char*)c.mail.data(), c.mail.size()), KIND_MAIL);
    DocumentText t = TextOf(c.mail, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    for (const std::string& p : c.present) EXPECT_TRUE(Contains(t.text, p)) << p << " in\n" << t.text;
    for (const std::string& a : c.absent) EXPECT_FALSE(Contains(t.text, a)) << a << " in\n" << t.text;
}

// Ends after a header line, without the blank line that closes the headers: whoever appends to it
// must go on with headers such as Content-Type and then give the blank line.
const std::string kHead =
    "From: Green Gardens <office@gardens.example>\r\nTo: Anna Berg <anna@example.org>\r\n"
    "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= from the garden\r\nMIME-Version: 1.0\r\n";

// Byte 80 is the euro sign in windows-1252, so E2 82 AC in the result shows which table was used;
// by a strict reading of iso-8859-1 it would be a control character. Of the alternative parts just
// the plain one is taken, while a mail with HTML alone gives its words without tags or style
// rules. The expected subject is split after \x9f because a hex escape takes in the hex digits
// that follow, and the "e" of the next word is one.
INSTANTIATE_TEST_SUITE_P(
    Encodings, MailText,
    ::testing::Values(
        MailCase{"base64 windows-1252",
                 kHead +
                     "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: "
                     "base64\r\n\r\n" +
                     Base64("Quarterly invoice: Caf\xe9 terrace \x80 1.200, \x93quoted\x94\r\n") + "\r\n",
                 {"Quarterly invoice: Caf\xc3\xa9 terrace \xe2\x82\xac 1.200, \xe2\x80\x9cquoted\xe2\x80\x9d",
                  "Subject: Gr\xc3\xbc\xc3\x9f"
                  "e from the garden",
                  "Anna Berg"},
                 {"UXVhcnRlcmx5", "\r"}},
        MailCase{"quoted-printable utf-8",
                 kHead + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
                         "quoted-printable\r\n\r\n"
                         "Die Lieferung f=C3=BCr das Lager (warehouse) kommt am Montag, eine sehr lange "
                         "Zei=\r\nle.\r\n",
                 {"Die Lieferung f\xc3\xbcr das Lager (warehouse)", "eine sehr lange Zeile."},
                 {"=C3=BC"}},
        MailCase{"raw bytes in a header read as windows-1252",
                 "From: Caf\xe9 Roma <bar@example.org>\r\nSubject: Men\xfc \x80 5\r\nMIME-Version: 1.0\r\n"
                 "Content-Type: text/plain; charset=utf-8\r\n\r\nWords\r\n",
                 {"From: Caf\xc3\xa9 Roma <bar@example.org>\n", "Subject: Men\xc3\xbc \xe2\x82\xac 5\n"},
                 {"\xe9", "\xfc "}},
        MailCase{"raw bytes after a stray CR in an address header read as windows-1252",
                 "From: a@b.example\r\nTo: Anna Berg <anna@example.org>\r\xf6\xac\x8a\x99ject: x\r\n"
                 "MIME-Version: 1.0\r\n\r\nWords\r\n",
                 {"Anna Berg <anna@example.org>", "\xc3\xb6\xc2\xac\xc5\xa0\xe2\x84\xa2ject", "Words"},
                 {"\xf6\xac\x8a\x99"}},
        MailCase{"latin-1 label read as windows-1252",
                 kHead +
                     "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                     "Price \x80 5, na\xefve\r\n",
                 {"Price \xe2\x82\xac 5, na\xc3\xafve"},
                 {}},
        MailCase{
            "multipart: text parts, plain preferred over html, attachment skipped",
            kHead +
                "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n--outer\r\n"
                "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
                "Content-Type: text/plain; charset=us-ascii\r\n\r\nPlain words here\r\n--alt\r\n"
                "Content-Type: text/html; charset=us-ascii\r\n\r\n<p>Html <b>words</b></p>\r\n--alt--\r\n"
                "--outer\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: "
                "base64\r\n\r\n" +
                Base64("BINARYSTUFF") + "\r\n--outer--\r\n",
            {"Plain words here"},
            {"<p>", "Html", "BINARYSTUFF", "QklOQVJZ"}},
        MailCase{"html only",
                 kHead + "Content-Type: text/html; "
                         "charset=utf-8\r\n\r\n<html><style>p{color:red}</style><p>Dear&nbsp;Anna,</p>"
                         "<p>the <b>warehouse</b> &amp; yard</p></html>\r\n",
                 {"Dear Anna,", "the warehouse & yard"},
                 {"<b>", "color:red"}}));

// Multiparts nested `depth` deep around one text part.
std::string NestedMultiparts(int depth, const std::string& words)
{
    // The first Content-Type completes the mail's own headers, each later one heads a part. Depth
    // 2 gives multipart b0, in it multipart b1, in it the text; depth 0 gives a plain text mail.
    std::string mail = kHead;
    for (int i = 0; i < depth; i++)
        mail += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" +
                std::to_string(i) + "\r\n";
    mail += "Content-Type: text/plain\r\n\r\n" + words + "\r\n";
    // Closed from the innermost outwards, since the end of an outer multipart also ends what lies
    // inside it.
    for (int i = depth - 1; i >= 0; i--) mail += "--b" + std::to_string(i) + "--\r\n";
    return mail;
}

// A message that forwards one that forwards one ..., `count` in all below
// it, the k-th with the subject "level k" and the words "words of level k".
std::string ForwardChain(int count)
{
    std::string mail = kHead + "Content-Type: text/plain\r\n\r\nThe top message\r\n";
    // Holds the message of level k with those below it, and so grows from the inside out.
    std::string tail;
    // Counts down because a level's bytes contain the whole next level, which must be ready by
    // then.
    for (int k = count; k >= 1; k--) {
        std::string inner = "From: Sender " + std::to_string(k) + " <s@example.org>\r\nSubject: level " +
                            std::to_string(k) + "\r\nMIME-Version: 1.0\r\n";
        // Each level has a boundary of its own; with a shared one, an inner delimiter would also
        // be taken for the outer multipart's.
        std::string b = "f" + std::to_string(k);
        // The last message forwards nothing, so it is a plain text mail and not a multipart.
        if (k == count) {
            tail = inner + "Content-Type: text/plain\r\n\r\nwords of level " + std::to_string(k) + "\r\n";
        } else {
            // The tail on the right is still the message of level k + 1; it goes after this
            // level's words, which is why the levels are expected in rising order.
            tail = inner + "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b +
                   "\r\nContent-Type: text/plain\r\n\r\nwords of level " + std::to_string(k) + "\r\n--" + b +
                   "\r\nContent-Type: message/rfc822\r\n\r\n" + tail + "\r\n--" + b + "--\r\n";
        }
    }
    return kHead +
           "Content-Type: multipart/mixed; boundary=\"top\"\r\n\r\n--top\r\n"
           "Content-Type: text/plain\r\n\r\nThe top message\r\n--top\r\n"
           "Content-Type: message/rfc822\r\n\r\n" +
           tail + "\r\n--top--\r\n";
}

// Two strings a level, subject before words, both ends included. The closing line feed matters:
// without it "level 3" would also be found in "level 30".
std::vector<std::string> ChainLevels(int from, int to)
{
    std::vector<std::string> levels;
    for (int k = from; k <= to; k++) {
        levels.push_back("Subject: level " + std::to_string(k) + "\n");
        levels.push_back("words of level " + std::to_string(k) + "\n");
    }
    return levels;
}

// Compared letter for letter with the note, alone or after the note of a cut text, so a change of
// the reader's wording or of its bound must be made here too.
const char* const kTooDeep = "parts nested more than 100 deep not read";

struct NestingCase {
    const char* name;
    std::string mail;
    std::vector<std::string> inOrder;  // found, each after the one before
    std::vector<std::string> absent;
    // The whole note, empty where nothing was left out.
    std::string note;
};

void PrintTo(const NestingCase& c, std::ostream* os)
{
    *os << c.name;
}

class MailNesting : public TextTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(MailNesting, ForwardedMessagesAreReadAndWhatLiesTooDeepIsNoted)
{
    const NestingCase& c = GetParam();
    DocumentText t = TextOf(c.mail, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    // Order is tested here, unlike in MailText, because the words of a forwarded message must
    // follow those of the message that carries it.
    ExpectInOrderAndAbsent(t.text, c.inOrder, c.absent);
    // Parts lying too deep don't make the reading fail: the status is still TEXT_MADE, and the
    // note alone tells that something is missing.
    EXPECT_EQ(t.note, c.note);
}

// The nested rows sit on both sides of the bound: 99 multiparts put the text part at depth 100,
// which is read, and 100 put it at 101, which is noted. At 5,000 the headers must still come out,
// so the nesting may cost the mail no more than its deep parts.
INSTANTIATE_TEST_SUITE_P(
    Parts, MailNesting,
    ::testing::Values(
        NestingCase{"a forwarded old mail without MIME headers, after the words that carry it",
                    kHead +
                        "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n--o\r\n"
                        "Content-Type: text/plain\r\n\r\nPlease see below.\r\n--o\r\n"
                        "Content-Type: message/rfc822\r\n\r\n"
                        "From: Carl Roofer <carl@roofs.example>\r\nSubject: The roof\r\n"
                        "Date: Mon, 4 Jan 2027 09:00:00 +0100\r\n\r\nThe roof leaks at the north end.\r\n"
                        "--o--\r\n",
                    {"Please see below.\n", "\nFrom: Carl Roofer <carl@roofs.example>\n", "Subject: The roof\n",
                     "Date: Mon, 4 Jan 2027 09:00:00 +0100\n", "The roof leaks at the north end.\n"},
                    {},
                    ""},
        NestingCase{"a forwarded message with only HTML is read from its HTML though the carrier has plain text",
                    kHead +
                        "Content-Type: multipart/mixed; boundary=\"o\"\r\n\r\n--o\r\n"
                        "Content-Type: text/plain\r\n\r\nForwarding the offer.\r\n--o\r\n"
                        "Content-Type: message/rfc822\r\n\r\nFrom: shop@example.com\r\nSubject: Offer\r\n"
                        "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                        "<p>Two <b>ladders</b> for the price of one</p>\r\n--o--\r\n",
                    {"Forwarding the offer.\n", "Subject: Offer\n", "Two ladders for the price of one"},
                    {"<b>"},
                    ""},
        NestingCase{"thirty messages, each forwarded in the one before, are all read", ForwardChain(30),
                    [] {
                        // Starts with the carrier's own words, then adds levels 1 to 30, the order
                        // in which the text must hold them.
                        std::vector<std::string> all = {"The top message\n"};
                        for (const std::string& l : ChainLevels(1, 30)) all.push_back(l);
                        return all;
                    }(),
                    {},
                    ""},
        NestingCase{"forty: the words that lie past the depth are noted", ForwardChain(40),
                    [] {
                        // Taking the carrying part, the message and its multipart as a step each,
                        // the words of level k lie 3k + 2 deep: 98 for level 32, but 101 for level
                        // 33. The message of level 33 itself lies at 99, so its subject is still
                        // read although its words are not.
                        std::vector<std::string> read = ChainLevels(1, 32);
                        read.push_back("Subject: level 33\n");
                        return read;
                    }(),
                    {"words of level 33", "level 34"}, kTooDeep},
        NestingCase{"a text part as deep as parts may lie is read", NestedMultiparts(99, "innermost words"),
                    {"innermost words"},
                    {},
                    ""},
        NestingCase{"a text part one level deeper is noted", NestedMultiparts(100, "innermost words"),
                    {"Subject: Gr\xc3\xbc\xc3\x9f"
                     "e from the garden\n"},
                    {"innermost words"},
                    kTooDeep},
        NestingCase{"multiparts nested 5,000 deep", NestedMultiparts(5000, "innermost words"),
                    {"Anna Berg"},
                    {"innermost words"},
                    kTooDeep}));

// A mail cut at its text's cap that also held parts too deep says both.
TEST_F(TextTest, MailCutAtItsCapAlsoNotesWhatLayTooDeep)
{
    // Fifty levels past the bound, so these words can't be read whatever the size of the text.
    std::string deep = NestedMultiparts(150, "innermost words");
    std::string big(3 << 20, 'w');
    // Breaks the 3 MiB into lines of 70 letters and a line feed, 71 bytes each, so the cut falls
    // in text with ordinary lines.
    for (size_t i = 70; i < big.size(); i += 71) big[i] = '\n';
    // The nested mail loses its own head and so begins with a Content-Type, as a part must. It
    // stands before the big part, so that it is met before the text reaches its cap.
    std::string mail = kHead +
                       "Content-Type: multipart/mixed; boundary=\"top\"\r\n\r\n--top\r\n" +
                       deep.substr(kHead.size()) + "\r\n--top\r\nContent-Type: text/plain\r\n\r\n" + big +
                       "\r\n--top--\r\n";
    // A third of what the big part holds. The change stays in this test, as gtest builds a new
    // fixture for each one.
    options.budget.maxTextMiB = 1;
    DocumentText t = TextOf(mail, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    // An upper bound and not an exact size: the cut may fall a little short of 1048576 bytes.
    EXPECT_LE(t.text.size(), (size_t)1 << 20);
    // Neither note replaces the other: the cut comes first, then the depth, joined by a semicolon.
    EXPECT_EQ(t.note, std::string("text cut at 1 MiB; ") + kTooDeep);
    EXPECT_FALSE(Contains(t.text, "innermost words"));
}

TEST_F(TextTest, DamagedDocumentsSayWhyTheyHaveNoText)
{
    std::string docx = MakeDocx({{"x"}}, "", "", "", dir);
    std::string pdf;
    {
        PdfSpec spec;
        spec.pageLines = {"Secret words"};
        pdf = MakePdf(spec);
    }
    std::string locked = EncryptPdf(pdf, dir);
    // Stops here, because an empty result would otherwise go into the table as the encrypted
    // document and fail there for the wrong reason.
    ASSERT_FALSE(locked.empty()) << "qpdf is missing: install the Debian package qpdf";
    // The reason is the exact wording and the failure is the code for it; both are checked, fresh
    // and from the cache. The documents are cut so that their beginning still tells their kind: 40
    // bytes of a PNG hold its 8-byte signature, the 25 bytes of its IHDR chunk and 7 bytes more.
    struct {
        const char* name;
        std::string bytes;
        const char* reason;
        int failure;
    } cases[] = {
        {"pdf without body", "%PDF-1.4\n%garbage\n", "damaged", TEXT_FAILURE_DAMAGED},
        {"pdf cut after its header", pdf.substr(0, 15), "damaged", TEXT_FAILURE_DAMAGED},
        {"docx cut short", docx.substr(0, docx.size() / 2), "damaged", TEXT_FAILURE_DAMAGED},
        {"encrypted pdf", locked, "encrypted", TEXT_FAILURE_ENCRYPTED},
        {"png cut short", EncodePng(RenderTextImage("x")).substr(0, 40), "damaged", TEXT_FAILURE_DAMAGED},
    };
    for (const auto& c : cases) {
        // The checks below are shared by the rows, so this adds the row's name to whatever fails.
        SCOPED_TRACE(c.name);
        DocumentText t = TextOf(c.bytes, options);
        EXPECT_EQ(t.status, TEXT_FAILED);
        EXPECT_EQ(t.reason, c.reason);
        EXPECT_EQ(t.failure, c.failure);
        // The fault lies in the document and not in the host, so no error number may be set, and
        // the reason shown on the next line is then the bare one.
        EXPECT_EQ(t.hostErrno, 0);
        EXPECT_EQ(DocumentTextReason(t), c.reason);
        EXPECT_EQ(t.text, "");
        // Kept by the cache, a failure names the same step when read back.
        EXPECT_EQ(CachedTextOf(c.bytes, options).failure, c.failure);
        // Relies on the call just above, which left the failure in the cache: this second one must
        // be answered from there, with the same code and wording.
        DocumentText cached = CachedTextOf(c.bytes, options);
        EXPECT_EQ(cached.fromCache, 1);
        EXPECT_EQ(cached.failure, c.failure);
        EXPECT_EQ(cached.reason, c.reason);
    }
}

TEST_F(TextTest, PlainTextIsLeftToTheStoredBytes)
{
    // A line that looks like a mail header is not enough to make this a mail. TEXT_BYTES is
    // neither success nor failure: the text stays empty, and the caller is to use the bytes
    // themselves.
    DocumentText t = TextOf("To: Jane\r\nQuarterly invoice\r\n", options);
    EXPECT_EQ(t.status, TEXT_BYTES);
    EXPECT_EQ(t.text, "");
}

}  // namespace
