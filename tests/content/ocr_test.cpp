// Optical character recognition of scans: a PNG and a fax-style TIFF G4 of
// a page of text at 300 dpi, and a PDF whose one page is that image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// Renders this line of words to a grey image once, wraps it as a PNG, a TIFF and a PDF page, and
// looks for its words in the text that OCR makes. The last two tests cover a page with nothing to
// read and a language that cannot be loaded.
const char kLine[] = "Quarterly invoice for the garden works";

std::string Lower(std::string s)
{
    // Going through unsigned char keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
    return s;
}

class OcrTest : public ContentDirTest {
protected:
    // Rendered once for the whole suite; the tests share the image and must not change it.
    static void SetUpTestSuite()
    {
        image = new GreyImage(RenderTextImage(kLine));
    }
    static void TearDownTestSuite()
    {
        delete image;
        image = nullptr;
    }
    // Checks the detected kind first, so a wrong guess is not mistaken for bad recognition. Two
    // phrases in lower case are enough, which leaves room for a misread letter elsewhere.
    void ExpectReads(const std::string& bytes, ContentKind kind)
    {
        ASSERT_EQ(ContentKindOf((const unsigned char*)bytes.data(), bytes.size()), kind);
        DocumentText t = TextOf(bytes, options);
        ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
        EXPECT_EQ(t.ocr, 1);
        std::string text = Lower(t.text);
        EXPECT_NE(text.find("quarterly invoice"), std::string::npos) << t.text;
        EXPECT_NE(text.find("garden works"), std::string::npos) << t.text;
    }
    static GreyImage* image;
};

GreyImage* OcrTest::image = nullptr;

TEST_F(OcrTest, ThePageRendersAt300Dpi)
{
    // 540 by 100 points at 300 dpi.
    EXPECT_EQ(image->width, 2250);
    // 100 * 300 / 72 is 416.67, taken up to a whole pixel.
    EXPECT_EQ(image->height, 417);
}

TEST_F(OcrTest, ReadsAPng)
{
    ExpectReads(EncodePng(*image), KIND_PNG);
}

TEST_F(OcrTest, ReadsATiffG4)
{
    // The bytes sought below are one little-endian directory entry: tag 0x0103, type 3, count 1,
    // value 4. Their length is given because they contain zeros.
    std::string tiff = EncodeTiffG4(*image);
    // Compression tag 259 = 4 (CCITT T.6), as a fax program writes it.
    ASSERT_NE(tiff.find(std::string("\x03\x01\x03\x00\x01\x00\x00\x00\x04\x00", 10)), std::string::npos);
    ExpectReads(tiff, KIND_TIFF);
}

TEST_F(OcrTest, ReadsAPdfPageThatIsOnlyAnImage)
{
    // No page lines are set, so the words can come only from the image.
    PdfSpec spec;
    spec.imagePixels = image->pixels;
    spec.imageWidth = image->width;
    spec.imageHeight = image->height;
    ExpectReads(MakePdf(spec), KIND_PDF);
}

TEST_F(OcrTest, AnEmptyPageIsNotReadByOcr)
{
    PdfSpec spec;
    spec.pageLines = {""};
    unsigned long before = ContentCountsNow().ocrImages;
    DocumentText t = TextOf(MakePdf(spec), options);
    EXPECT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, "");
    // The unchanged counter shows that OCR was not even tried.
    EXPECT_EQ(ContentCountsNow().ocrImages, before);
}

TEST_F(OcrTest, AMissingLanguageIsAReasonNotACrash)
{
    options.ocrLanguages = "zzz";
    DocumentText t = TextOf(EncodePng(*image), options);
    EXPECT_EQ(t.status, TEXT_FAILED);
    EXPECT_NE(t.reason.find("zzz"), std::string::npos) << t.reason;
    EXPECT_EQ(t.failure, TEXT_FAILURE_OCR);
}

}  // namespace
