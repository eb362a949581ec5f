// The Add Document dialog's reading of a PDF, Office or OpenDocument file:
// Subject and From from its properties, To empty, the header readers never
// tried on it, and autoAccept left as a Word file leaves it; a PDF dated by
// its creation date, else by its text, and a scanned one named by it.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "capture/capture.h"
#include "fixtures.h"
#include "store/store.h"

namespace {

class CaptureFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("content-capture");
        // The text a PDF is dated by is kept in the cache.
        cache.reset(new ScopedEnv("XDG_CACHE_HOME", (dir + "/cache").c_str()));
        winini.reset(new ScopedEnv("QUORVANE_WININI", (dir + "/WIN.INI").c_str()));
    }
    void TearDown() override
    {
        cache.reset();
        winini.reset();
        RemoveTree(dir);
    }
    AddFileResult Read(const std::string& name, const std::string& bytes, int autoAccept)
    {
        WriteFile(dir + "/" + name, bytes);
        pendingAdd.autoAccept = autoAccept;
        DWORD size = 0;
        AddFileResult r = ReadAddFileFields((dir + "/" + name).c_str(), &size);
        EXPECT_EQ(size, bytes.size());
        return r;
    }
    std::string dir;
    std::unique_ptr<ScopedEnv> cache, winini;
};

PdfSpec Invoice()
{
    PdfSpec spec;
    spec.pageLines = {"To: Not A Header\nQuarterly invoice for the garden works"};
    spec.infoTitle = PdfLiteral("Invoice 2026-118");
    spec.infoAuthor = PdfLiteral("Green Gardens Ltd");
    return spec;
}

TEST_F(CaptureFieldsTest, APdfIsReadFromItsProperties)
{
    ASSERT_EQ(Read("invoice.pdf", MakePdf(Invoice()), 1), ADD_FILE_READ);
    EXPECT_STREQ(pendingAdd.subject, "Invoice 2026-118");
    EXPECT_STREQ(pendingAdd.from, "Green Gardens Ltd");
    EXPECT_STREQ(pendingAdd.to, "");
    EXPECT_EQ(pendingAdd.autoAccept, 1);
    // Whatever its name says.
    ASSERT_EQ(Read("INVOICE.DOC", MakePdf(Invoice()), 1), ADD_FILE_READ);
    EXPECT_STREQ(pendingAdd.subject, "Invoice 2026-118");
}

TEST_F(CaptureFieldsTest, OfficeAndOpenDocumentFiles)
{
    Read("lease.docx", MakeDocx({{"x"}}, "Lease renewal", "", "Anna Berg", dir), 1);
    EXPECT_STREQ(pendingAdd.subject, "Lease renewal");
    EXPECT_STREQ(pendingAdd.from, "Anna Berg");
    EXPECT_EQ(pendingAdd.autoAccept, 1);
    Read("minutes.odt", MakeOdt("<text:p>x</text:p>", "Minutes", "", "First Writer", "", dir), 0);
    EXPECT_STREQ(pendingAdd.subject, "Minutes");
    EXPECT_STREQ(pendingAdd.from, "First Writer");
    EXPECT_EQ(pendingAdd.autoAccept, 0);
}

TEST_F(CaptureFieldsTest, ADamagedPdfGetsEmptyFieldsNotHeaderLines)
{
    // Header lines in plain sight, which the text reader would take.
    std::string damaged = "%PDF-1.4\r\nTo: Header To\r\nFrom: Header From\r\nSubject: Header\r\n";
    ASSERT_EQ(Read("damaged.pdf", damaged, 1), ADD_FILE_READ);
    EXPECT_STREQ(pendingAdd.to, "");
    EXPECT_STREQ(pendingAdd.from, "");
    EXPECT_STREQ(pendingAdd.subject, "");
    EXPECT_EQ(pendingAdd.autoAccept, 1);
}

TEST_F(CaptureFieldsTest, OtherFilesStillGoToTheHeaderReaders)
{
    Read("note.txt", "To: Jane Smith\r\nSubject: Lunch\r\n", 1);
    EXPECT_EQ(std::string(pendingAdd.to).substr(0, 10), "Jane Smith");
    EXPECT_EQ(pendingAdd.autoAccept, 0);
    // A zip of no known kind is text as before.
    Read("bundle.zip", MakeZip({{"readme.txt", "To: Inside\r\n", true}}, dir), 1);
    EXPECT_EQ(pendingAdd.autoAccept, 0);
}

struct PdfTextCase {
    const char* what;
    PdfSpec spec;
    bool scanned;          // the page is an image of the lines
    int day, month, year;  // 0 for the file's time
    const char* subject;
};

PdfSpec Page(const char* lines, const std::string& title = "", const std::string& created = "")
{
    PdfSpec spec;
    spec.pageLines = {lines};
    spec.infoTitle = title;
    spec.infoCreationDate = created;
    return spec;
}

const char kLetter[] = "Green Gardens Ltd\nInvoice date: 12 March 2024\nRe: Quarterly invoice for the works";

TEST_F(CaptureFieldsTest, APdfIsDatedByItsTextAndAScannedOneNamedByIt)
{
    // One hour east of UTC, for the zones of the creation dates.
    ScopedZone zone("CET-1");
    const std::string april1 = PdfLiteral("D:20240331233000-02'00'");  // 02:30 on 1 April here
    const PdfTextCase cases[] = {
        // The day a PDF was made wins over the day its text names; a scan's
        // letter names the day it was written, not the day of the scan,
        // which stays when the letter names none.
        {"a text PDF with its creation date", Page(kLetter, "", april1), false, 1, 4, 124, ""},
        {"a scanned PDF with its creation date", Page(kLetter, "", april1), true, 12, 3, 124,
         "Quarterly invoice for the works"},
        {"a scanned PDF with its creation date, its text without a date",
         Page("Quarterly invoice for the works", "", april1), true, 1, 4, 124, "Quarterly invoice for the works"},
        {"a PDF made on a day without a zone", Page("Quarterly invoice", "", PdfLiteral("D:20240331233000")),
         false, 31, 3, 124, ""},
        {"a PDF whose creation date is no date", Page(kLetter, "", PdfLiteral("D:2024-13-45")), false, 12, 3,
         124, ""},
        {"a PDF made on a broken writer's zero", Page(kLetter, "", PdfLiteral("D:19700101000000Z")), false,
         12, 3, 124, ""},
        {"a PDF dated all zeros, its text without a date",
         Page("Quarterly invoice", "", PdfLiteral("D:0000")), false, 0, 0, 0, ""},
        // A PDF made by a program: its text dates it, and its lines are no
        // title to guess.
        {"a text PDF without a title", Page(kLetter), false, 12, 3, 124, ""},
        {"a text PDF with a title", Page(kLetter, PdfLiteral("Invoice 118")), false, 12, 3, 124,
         "Invoice 118"},
        {"a scanned PDF", Page(kLetter), true, 12, 3, 124, "Quarterly invoice for the works"},
        {"a PDF without a date", Page("Quarterly invoice"), false, 0, 0, 0, ""},
    };
    for (const PdfTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        PdfSpec spec = c.spec;
        if (c.scanned) {
            GreyImage page = RenderPdfPage(MakePdf(spec));
            spec.pageLines.clear();
            spec.imagePixels = page.pixels;
            spec.imageWidth = page.width;
            spec.imageHeight = page.height;
        }
        ASSERT_EQ(Read("letter.pdf", MakePdf(spec), 1), ADD_FILE_READ);
        time_t now = time(nullptr);
        struct tm today;
        localtime_r(&now, &today);
        EXPECT_EQ(pendingAdd.day, c.day ? c.day : today.tm_mday);
        EXPECT_EQ(pendingAdd.month, c.month ? c.month : today.tm_mon + 1);
        EXPECT_EQ(pendingAdd.year, c.year ? c.year : today.tm_year);
        EXPECT_STREQ(pendingAdd.subject, c.subject);
        EXPECT_EQ(pendingAdd.autoAccept, 1);
    }
}

// The text the Add made of a scan is the one the later search or viewer
// reads: the page is read by OCR once.
TEST_F(CaptureFieldsTest, AScanIsReadByOcrOnceForTheAddAndAfter)
{
    std::string png = EncodePng(RenderTextImage("Invoice of 12 March 2024"));
    unsigned long before = ContentCountsNow().ocrImages;
    ASSERT_EQ(Read("scan.png", png, 0), ADD_FILE_READ);
    EXPECT_EQ(pendingAdd.day, 12);
    EXPECT_EQ(pendingAdd.month, 3);
    EXPECT_EQ(pendingAdd.year, 124);
    EXPECT_EQ(ContentCountsNow().ocrImages, before + 1);
    DocumentText later =
        CachedDocumentText((const unsigned char*)png.data(), png.size(), ProfileTextOptions());
    EXPECT_EQ(later.status, TEXT_MADE);
    EXPECT_EQ(later.fromCache, 1);
    EXPECT_EQ(ContentCountsNow().ocrImages, before + 1);
}

// The Add reads a long document's first pages only; what it cached of them
// is never taken for the whole text later.
TEST_F(CaptureFieldsTest, TheAddsTextOfALongDocumentIsNotTheWholeText)
{
    PdfSpec spec;
    spec.pageLines = {"Invoice of 12 March 2024", "Terms", "Prices", "Lighthouse keeper"};
    std::string pdf = MakePdf(spec);
    ASSERT_EQ(Read("long.pdf", pdf, 1), ADD_FILE_READ);
    EXPECT_EQ(pendingAdd.day, 12);
    unsigned long loads = ContentCountsNow().pdfLoads;
    DocumentText whole =
        CachedDocumentText((const unsigned char*)pdf.data(), pdf.size(), ProfileTextOptions());
    ASSERT_EQ(whole.status, TEXT_MADE) << whole.reason;
    EXPECT_EQ(whole.fromCache, 0);
    EXPECT_EQ(ContentCountsNow().pdfLoads, loads + 1);
    EXPECT_NE(whole.text.find("Lighthouse keeper"), std::string::npos) << whole.text;
    EXPECT_EQ(whole.note, "");
}

}  // namespace
