// The Add Document dialog's reading of a PDF, Office or OpenDocument file:
// Subject and From from its properties, To empty, the header readers never
// tried on it, and autoAccept left as a Word file leaves it.
#include <gtest/gtest.h>

#include "capture/capture.h"
#include "fixtures.h"
#include "store/store.h"

namespace {

class CaptureFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("content-capture");
    }
    void TearDown() override
    {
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

}  // namespace
