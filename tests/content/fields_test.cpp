// To, From and Subject from the properties of PDFs, Office and OpenDocument
// files: which property wins, how strings are decoded, how values are cut,
// and what a damaged or encrypted file gives.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// Reads a file's bytes into one shared `fields` member, which the tests then check. The same
// struct serves several reads within a test, so a value left from an earlier read would fail the
// later checks for an empty string.
class FieldsTest : public ContentDirTest {
protected:
    int Read(const std::string& bytes)
    {
        // The length travels with the pointer because PDF and zip bytes may hold zeros.
        return ReadContentFields((const unsigned char*)bytes.data(), bytes.size(), &fields);
    }
    ContentFields fields;
};

// Both arguments are tokens in PDF syntax, not plain words: callers wrap the words in PdfLiteral
// or PdfUtf16, which also picks the encoding under test.
PdfSpec InfoPdf(const std::string& title, const std::string& author)
{
    PdfSpec spec;
    spec.pageLines = {"Quarterly invoice for the garden works"};
    spec.infoTitle = title;
    spec.infoAuthor = author;
    return spec;
}

TEST_F(FieldsTest, PdfInfoGivesSubjectAndFrom)
{
    EXPECT_EQ(Read(MakePdf(InfoPdf(PdfLiteral("Invoice 2026-118"), PdfLiteral("Green Gardens Ltd")))), 1);
    EXPECT_EQ(fields.kind, KIND_PDF);
    EXPECT_EQ(fields.kindKnown, 1);
    EXPECT_STREQ(fields.subject, "Invoice 2026-118");
    EXPECT_STREQ(fields.from, "Green Gardens Ltd");
    EXPECT_STREQ(fields.to, "");
}

struct StringCase {
    const char* name;
    std::string token;  // the Title as written in the PDF
    const char* utf8;   // what Subject must read
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StringCase. A failing case is then shown by its name instead of a dump of its bytes.
void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one FieldsTest already has.
class PdfStrings : public FieldsTest, public ::testing::WithParamInterface<StringCase> {};

TEST_P(PdfStrings, AreDecodedToUtf8)
{
    Read(MakePdf(InfoPdf(GetParam().token, PdfLiteral("X"))));
    EXPECT_STREQ(fields.subject, GetParam().utf8);
}

// Some literals are split because a hex escape takes in each hex digit that follows: "\x8dB" would
// be one oversized escape, not a quote and a B. The clef, U+1D11E, lies beyond 16 bits, so UTF-16
// writes it as the pair D834 DD1E, and it must come back as one four-byte UTF-8 character.
INSTANTIATE_TEST_SUITE_P(
    Encodings, PdfStrings,
    ::testing::Values(
        StringCase{"pdfdoc latin", PdfLiteral("Caf\xe9 M\xfcller"), "Caf\xc3\xa9 M\xc3\xbcller"},
        StringCase{"pdfdoc dash and quotes",
                   PdfLiteral("A \x84 \x8d"
                              "B\x8e \x92"),
                   "A \xe2\x80\x94 \xe2\x80\x9c"
                   "B\xe2\x80\x9d \xe2\x84\xa2"},
        StringCase{"pdfdoc bullet", PdfLiteral("\x80 item"), "\xe2\x80\xa2 item"},
        StringCase{"utf-16 accents",
                   PdfUtf16("Gr\xc3\xbc\xc3\x9f"
                            "e"),
                   "Gr\xc3\xbc\xc3\x9f"
                   "e"},
        StringCase{"utf-16 cyrillic", PdfUtf16("\xd0\xa1\xd1\x87\xd1\x91\xd1\x82"),
                   "\xd0\xa1\xd1\x87\xd1\x91\xd1\x82"},
        StringCase{"utf-16 surrogate pair", PdfUtf16("Clef \xf0\x9d\x84\x9e"), "Clef \xf0\x9d\x84\x9e"}));

TEST_F(FieldsTest, XmpAnswersWhereInfoIsSilent)
{
    PdfSpec spec = InfoPdf("", "");
    spec.xmp = XmpPacket("Lease renewal", "Anna Berg");
    EXPECT_EQ(Read(MakePdf(spec)), 1);
    // The x-default title, not the first alternative; the first creator.
    EXPECT_STREQ(fields.subject, "Lease renewal");
    EXPECT_STREQ(fields.from, "Anna Berg");

    // Info wins where it speaks; XMP fills only what it leaves empty.
    spec.infoTitle = PdfLiteral("From Info");
    Read(MakePdf(spec));
    EXPECT_STREQ(fields.subject, "From Info");
    EXPECT_STREQ(fields.from, "Anna Berg");
}

TEST_F(FieldsTest, ValuesAreCutToTheFieldsAtACharacterBoundary)
{
    // 25 two-byte letters: Subject keeps 19 of them (38 bytes of its 39);
    // From (19 bytes) keeps 9 letters, never half of the tenth.
    std::string alphas;
    for (int i = 0; i < 25; i++) alphas += "\xce\xb1";
    std::string longSubject(60, 'S');
    Read(MakePdf(InfoPdf(PdfUtf16(alphas), PdfUtf16(alphas))));
    EXPECT_EQ(strlen(fields.from), 18u);
    EXPECT_EQ(std::string(fields.from), alphas.substr(0, 18));
    EXPECT_EQ(strlen(fields.subject), 38u);
    // One-byte letters fill Subject to its full 39 bytes. The padded name shows that outer blanks
    // go and an inner tab becomes a space.
    Read(MakePdf(InfoPdf(PdfLiteral(longSubject), PdfLiteral("  Padded\tName  "))));
    EXPECT_EQ(std::string(fields.subject), longSubject.substr(0, 39));
    EXPECT_STREQ(fields.from, "Padded Name");
}

TEST_F(FieldsTest, OfficeOpenXmlCoreProperties)
{
    // The title wins over the subject property, which is used only when the title is empty, as in
    // the second document. One filled field is enough for `found` to be 1.
    EXPECT_EQ(Read(MakeDocx({{"x"}}, "Lease renewal", "Ignored", "Anna Berg", dir)), 1);
    EXPECT_EQ(fields.kind, KIND_OOXML);
    EXPECT_STREQ(fields.subject, "Lease renewal");
    EXPECT_STREQ(fields.from, "Anna Berg");
    Read(MakeDocx({{"x"}}, "", "Rent & deposit", "", dir));
    EXPECT_STREQ(fields.subject, "Rent & deposit");
    EXPECT_STREQ(fields.from, "");
    EXPECT_EQ(fields.found, 1);
}

TEST_F(FieldsTest, OpenDocumentMeta)
{
    // The first writer wins over the last editor, who stands in only when no first writer is
    // given. Title and subject follow the same order as in Office files.
    EXPECT_EQ(Read(MakeOdt("<text:p>x</text:p>", "Minutes", "", "First Writer", "Last Editor", dir)), 1);
    EXPECT_EQ(fields.kind, KIND_ODF);
    EXPECT_STREQ(fields.subject, "Minutes");
    EXPECT_STREQ(fields.from, "First Writer");
    Read(MakeOdt("<text:p>x</text:p>", "", "Budget 2027", "", "Last Editor", dir));
    EXPECT_STREQ(fields.subject, "Budget 2027");
    EXPECT_STREQ(fields.from, "Last Editor");
}

TEST_F(FieldsTest, AKnownKindWithoutPropertiesFindsNothingButStaysKnown)
{
    EXPECT_EQ(Read(MakePdf(InfoPdf("", ""))), 0);
    EXPECT_EQ(fields.kindKnown, 1);
    EXPECT_EQ(fields.found, 0);
    EXPECT_EQ(fields.reason, "");
    // The content types part alone marks the zip as Office. Having no core properties is not
    // damage, so reason and failure stay empty.
    EXPECT_EQ(Read(MakeZip({{"[Content_Types].xml", "<Types/>", false}}, dir)), 0);
    EXPECT_EQ(fields.kindKnown, 1);
    EXPECT_EQ(fields.reason, "");
    EXPECT_EQ(fields.failure, TEXT_FAILURE_NONE);
}

TEST_F(FieldsTest, DamagedAndEncryptedFilesAreKnownWithEmptyFields)
{
    // The PDF has a real title and author, so the encrypted case shows that neither reaches the
    // fields.
    std::string pdf = MakePdf(InfoPdf(PdfLiteral("Secret title"), PdfLiteral("Someone")));
    std::string docx = MakeDocx({{"x"}}, "Lease renewal", "", "Anna Berg", dir);
    struct {
        const char* name;
        std::string bytes;
        const char* reason;
        int failure;
    } cases[] = {
        {"pdf header only", "%PDF-1.4\n%garbage\n", "damaged", TEXT_FAILURE_DAMAGED},
        {"docx cut in half", docx.substr(0, docx.size() / 2), "damaged", TEXT_FAILURE_DAMAGED},
        {"encrypted pdf", EncryptPdf(pdf, dir), "encrypted", TEXT_FAILURE_ENCRYPTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // EncryptPdf's empty result means qpdf could not be run. The row fails without ending the
        // loop, so later rows still count.
        if (c.bytes.empty()) {
            ADD_FAILURE() << "qpdf is missing: install the Debian package qpdf";
            continue;
        }
        EXPECT_EQ(Read(c.bytes), 0);
        EXPECT_EQ(fields.kindKnown, 1);
        EXPECT_EQ(fields.found, 0);
        EXPECT_EQ(fields.reason, c.reason);
        EXPECT_EQ(fields.failure, c.failure);
        // The bytes were read and the fault lies in them, so there is no host error to report.
        EXPECT_EQ(fields.hostErrno, 0);
        EXPECT_STREQ(fields.subject, "");
        EXPECT_STREQ(fields.from, "");
    }
}

TEST_F(FieldsTest, OtherKindsAreLeftToTheHeaderReaders)
{
    // `kind` can name the format while `kindKnown` stays 0: the latter is set only for kinds whose
    // properties are read here, and 0 leaves the file to the header readers.
    EXPECT_EQ(Read("To: Jane\r\nFrom: Joe\r\nSubject: Lunch\r\n\r\n"), 0);
    EXPECT_EQ(fields.kind, KIND_MAIL);
    EXPECT_EQ(fields.kindKnown, 0);
    EXPECT_EQ(Read(EncodePng(RenderTextImage("x"))), 0);
    EXPECT_EQ(fields.kindKnown, 0);
}

TEST_F(FieldsTest, ReadsAFileByItsPath)
{
    // The .bin name shows that the kind comes from the bytes, not from the extension.
    WriteFile(dir + "/invoice.bin", MakePdf(InfoPdf(PdfLiteral("Invoice 2026-118"), "")));
    EXPECT_EQ(ReadContentFieldsOfFile((dir + "/invoice.bin").c_str(), &fields), 1);
    EXPECT_STREQ(fields.subject, "Invoice 2026-118");
    // A file that cannot be opened says why, in the host's words.
    EXPECT_EQ(ReadContentFieldsOfFile((dir + "/missing.pdf").c_str(), &fields), -1);
    // Unlike a damaged file, which returns 0 with its kind known, an unopened one returns -1 and
    // has no bytes to tell its kind by.
    EXPECT_EQ(fields.kindKnown, 0);
    EXPECT_EQ(fields.failure, TEXT_FAILURE_UNREAD);
    EXPECT_EQ(fields.hostErrno, ENOENT);
    EXPECT_EQ(ContentFailureReason(fields.reason, fields.hostErrno), "unreadable: No such file or directory");
}

}  // namespace
