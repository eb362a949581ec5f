// Pages drawn for the eye: a PDF's page against pdftoppm's drawing of the
// same page, the places of its words, the pages of scans and pictures at
// the resolution asked, and the bounds that refuse a hostile page.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// A letter page: a red square, a blue bar and one line of black text.
const char kLetterContent[] =
    "1 0 0 rg 72 600 100 100 re f 0 0 1 rg 300 620 200 20 re f "
    "0 g BT /F1 24 Tf 72 700 Td (Invoice 2027 for the garden) Tj ET";

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Where the bitmap has dark pixels (each channel below 128), right and
// bottom past the last.
Box InkBox(const PageBitmap& b)
{
    Box box;
    for (int y = 0; y < b.height; y++)
        for (int x = 0; x < b.width; x++) {
            const unsigned char* p = &b.rgb[(size_t)y * b.stride + x * 3];
            if (p[0] < 128 && p[1] < 128 && p[2] < 128) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    return box;
}

const unsigned char* Bytes(const std::string& s)
{
    return (const unsigned char*)s.data();
}

// A PDF whose one page is the image, at 300 dpi.
std::string ImagePdf(const GreyImage& image)
{
    PdfSpec spec;
    spec.imagePixels = image.pixels;
    spec.imageWidth = image.width;
    spec.imageHeight = image.height;
    return MakePdf(spec);
}

// `word` is among the words, within the ink of the page's one line and at
// least `pastInk` pixels right of where the line begins.
void ExpectWordOnItsInk(const PageBitmap& page, const std::vector<PageWord>& words, const std::string& word,
                        int pastInk)
{
    auto found = std::find_if(words.begin(), words.end(), [&](const PageWord& w) { return w.text == word; });
    ASSERT_NE(found, words.end()) << word;
    Box ink = InkBox(page);
    EXPECT_GT(found->left, ink.left + pastInk);
    EXPECT_LT(found->right, ink.right);
    EXPECT_GE(found->top, ink.top - 2);
    EXPECT_LE(found->bottom, ink.bottom + 2);
    EXPECT_GT(found->bottom - found->top, 8);
}

class PageTest : public ContentDirTest {
protected:
    int Render(const std::string& doc, int page, int dpi, PageBitmap* out, std::vector<PageWord>* words,
               std::string* error)
    {
        return RenderPageOfBytes(Bytes(doc), doc.size(), page, dpi, out, words, error, options);
    }
    int Count(const std::string& doc, std::string* error)
    {
        return CountPagesOfBytes(Bytes(doc), doc.size(), error, options);
    }
    // pdftoppm's drawing of the first page at `dpi`, as 24-bit RGB.
    PageBitmap Pdftoppm(const std::string& pdf, int dpi)
    {
        WriteFile(dir + "/peer.pdf", pdf);
        std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -png '" + dir + "/peer.pdf' '" +
                          dir + "/peer' 2>/dev/null";
        PageBitmap out;
        if (system(cmd.c_str()) != 0) return out;
        PIX* read = pixRead((dir + "/peer-1.png").c_str());
        if (!read) return out;
        PIX* pix = pixConvertTo32(read);
        pixDestroy(&read);
        out.width = (int)pixGetWidth(pix);
        out.height = (int)pixGetHeight(pix);
        out.stride = out.width * 3;
        out.rgb.resize((size_t)out.stride * out.height);
        for (int y = 0; y < out.height; y++)
            for (int x = 0; x < out.width; x++) {
                l_int32 r, g, b;
                extractRGBValues(pixGetData(pix)[y * pixGetWpl(pix) + x], &r, &g, &b);
                unsigned char* p = &out.rgb[(size_t)y * out.stride + x * 3];
                p[0] = (unsigned char)r, p[1] = (unsigned char)g, p[2] = (unsigned char)b;
            }
        pixDestroy(&pix);
        return out;
    }
};

// Each channel of each pixel against pdftoppm's, on average.
void ExpectLike(const PageBitmap& ours, const PageBitmap& peer)
{
    ASSERT_EQ(ours.width, peer.width);
    ASSERT_EQ(ours.height, peer.height);
    ASSERT_EQ(ours.stride, ours.width * 3);
    double diff[3] = {0, 0, 0};
    for (int y = 0; y < ours.height; y++)
        for (int x = 0; x < ours.width; x++)
            for (int c = 0; c < 3; c++) {
                size_t at = (size_t)y * ours.stride + x * 3 + c;
                diff[c] += std::abs((int)ours.rgb[at] - (int)peer.rgb[at]);
            }
    for (int c = 0; c < 3; c++)
        EXPECT_LT(diff[c] / ((double)ours.width * ours.height), 2.0) << "channel " << c;
}

TEST_F(PageTest, APdfPageIsDrawnAsPdftoppmDrawsIt)
{
    for (int rotate : {0, 90}) {
        SCOPED_TRACE(rotate);
        std::string pdf = PdfOfContent(kLetterContent, 612, 792, rotate);
        PageBitmap ours, peer = Pdftoppm(pdf, 96);
        ASSERT_GT(peer.width, 0) << "pdftoppm gave no page";
        std::string error;
        ASSERT_EQ(Render(pdf, 1, 96, &ours, nullptr, &error), 1) << error;
        EXPECT_EQ(ours.width, rotate ? 1056 : 816);
        EXPECT_EQ(ours.height, rotate ? 816 : 1056);
        ExpectLike(ours, peer);
        if (rotate) continue;
        // The red square's middle, 122 points from the left and 142 from the top.
        const unsigned char* red = &ours.rgb[(size_t)(142 * 96 / 72) * ours.stride + (122 * 96 / 72) * 3];
        EXPECT_GT(red[0], 200);
        EXPECT_LT(red[1], 60);
        EXPECT_LT(red[2], 60);
    }
}

// The words of a PDF's page lie where its text is drawn, at every dpi, on
// a page shown turned too.
TEST_F(PageTest, APdfsWordsLieWhereTheyAreDrawn)
{
    struct Case {
        int dpi, rotate;
        int width;    // of the page drawn
        double left;  // of the word, in points from the left as shown
    } cases[] = {
        // Turned a quarter clockwise, the line's foot (5 points under its
        // baseline, 92 from the top) becomes its left; turned three
        // quarters, its head (18 over the baseline).
        {72, 0, 612, 72},         {96, 0, 816, 72},         {200, 0, 1700, 72},
        {96, 90, 1056, 792 - 97}, {96, 270, 1056, 92 - 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, turned " + std::to_string(c.rotate));
        std::string pdf = PdfOfContent("BT /F1 24 Tf 72 700 Td (Invoice) Tj ET", 612, 792, c.rotate);
        PageBitmap page;
        std::vector<PageWord> words;
        std::string error;
        ASSERT_EQ(Render(pdf, 1, c.dpi, &page, &words, &error), 1) << error;
        EXPECT_EQ(page.width, c.width);
        ASSERT_EQ(words.size(), 1u);
        EXPECT_EQ(words[0].text, "Invoice");
        Box ink = InkBox(page);
        const PageWord& w = words[0];
        // The box holds the ink and is not much larger than the word.
        double slack = 2 + c.dpi / 72.0 * 8;
        EXPECT_LE(w.left, ink.left + 1);
        EXPECT_LE(w.top, ink.top + 1);
        EXPECT_GE(w.right, ink.right - 1);
        EXPECT_GE(w.bottom, ink.bottom - 1);
        EXPECT_LT(ink.left - w.left, slack);
        EXPECT_LT(w.right - ink.right, slack);
        EXPECT_LT(ink.top - w.top, slack);
        EXPECT_LT(w.bottom - ink.bottom, slack);
        EXPECT_NEAR(w.left, c.left * c.dpi / 72.0, 8 * c.dpi / 72.0);
    }
}

// A scan is drawn at its own resolution scaled to the one asked, whatever
// its kind; one that gives none is taken for 300 dpi.
TEST_F(PageTest, ScansOfEveryKindAreScaledToTheDpiAsked)
{
    GreyImage line = RenderTextImage("Quarterly invoice for the garden works");
    struct Case {
        const char* name;
        std::string bytes;
        int expectWidth;
    } cases[] = {
        {"png without a resolution", EncodeImage(line, IFF_PNG, 0), 720},
        {"png", EncodePng(line), 720},
        {"tiff g4", EncodeTiffG4(line), 720},
        {"jpeg", EncodeJpeg(line), 720},
        {"gif", EncodeImage(line, IFF_GIF, 300), 720},
        {"bmp", EncodeImage(line, IFF_BMP, 300), 720},
        {"png of 150 dpi", EncodeImage(line, IFF_PNG, 150), 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(Count(c.bytes, &error), 1) << error;
        PageBitmap page;
        ASSERT_EQ(Render(c.bytes, 1, 96, &page, nullptr, &error), 1) << error;
        EXPECT_NEAR(page.width, c.expectWidth, 1);
        EXPECT_NEAR(page.height, line.height * c.expectWidth / line.width, 1);
        // The line's ink scales with it: it begins half an inch in.
        Box ink = InkBox(page);
        EXPECT_NEAR(ink.left, 36 * c.expectWidth / 540.0, 4);
        EXPECT_LT(Render(c.bytes, 2, 96, &page, nullptr, &error), 1);
        EXPECT_EQ(error, "page 2 of 1");
    }
}

// A picture in colour is drawn in its colours: red on the left, blue on
// the right, whichever its kind.
TEST_F(PageTest, APictureKeepsItsColours)
{
    PIX* pix = pixCreate(300, 100, 32);
    pixSetResolution(pix, 96, 96);
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 300; x++) pixSetRGBPixel(pix, x, y, x < 150 ? 220 : 20, 30, x < 150 ? 30 : 210);
    for (int format : {IFF_PNG, IFF_JFIF_JPEG, IFF_GIF, IFF_BMP}) {
        SCOPED_TRACE(format);
        l_uint8* data = nullptr;
        size_t size = 0;
        ASSERT_EQ(pixWriteMem(&data, &size, pix, format), 0);
        std::string bytes((const char*)data, size);
        lept_free(data);
        PageBitmap page;
        std::string error;
        ASSERT_EQ(Render(bytes, 1, 96, &page, nullptr, &error), 1) << error;
        // A GIF says no resolution: it is taken for 300 dpi.
        ASSERT_EQ(page.width, format == IFF_GIF ? 96 : 300);
        const unsigned char* left = &page.rgb[(page.height / 2) * page.stride + (page.width / 4) * 3];
        const unsigned char* right = &page.rgb[(page.height / 2) * page.stride + (page.width * 3 / 4) * 3];
        EXPECT_NEAR(left[0], 220, 12);
        EXPECT_NEAR(left[2], 30, 12);
        EXPECT_NEAR(right[0], 20, 12);
        EXPECT_NEAR(right[2], 210, 12);
    }
    pixDestroy(&pix);
}

TEST_F(PageTest, EachPageOfATiffIsDrawn)
{
    GreyImage first = RenderTextImage("First page of the fax");
    GreyImage second = RenderTextImage("x");
    std::string tiff = EncodeTiffG4Pages({first, second});
    std::string error;
    ASSERT_EQ(Count(tiff, &error), 2) << error;
    PageBitmap one, two;
    ASSERT_EQ(Render(tiff, 1, 96, &one, nullptr, &error), 1) << error;
    ASSERT_EQ(Render(tiff, 2, 96, &two, nullptr, &error), 1) << error;
    // The second page's one letter is far narrower than the first's line.
    Box a = InkBox(one), b = InkBox(two);
    EXPECT_GT(a.right - a.left, 4 * (b.right - b.left));
    EXPECT_EQ(Render(tiff, 3, 96, &two, nullptr, &error), 0);
    EXPECT_EQ(error, "page 3 of 2");
    EXPECT_TRUE(two.rgb.empty());
    EXPECT_EQ(Render(tiff, 0, 96, &two, nullptr, &error), 0);
    EXPECT_EQ(error, "page 0 of 2");
}

// A scan's page is read by OCR once: its words are kept beside the text
// cache and serve every resolution after; a damaged entry is read anew.
TEST_F(PageTest, AScansWordsAreReadOnceAndKept)
{
    std::string png = EncodePng(RenderTextImage("Quarterly invoice for the garden works"));
    PageBitmap page;
    std::vector<PageWord> first, again;
    std::string error;
    unsigned long before = ContentCountsNow().ocrImages;
    ASSERT_EQ(Render(png, 1, 96, &page, &first, &error), 1) << error;
    ASSERT_EQ(ContentCountsNow().ocrImages, before + 1);
    ASSERT_GE(first.size(), 5u);
    ASSERT_EQ(Render(png, 1, 192, &page, &again, &error), 1) << error;
    EXPECT_EQ(ContentCountsNow().ocrImages, before + 1) << "the page was read again";
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(again[i].text, first[i].text);
        EXPECT_NEAR(again[i].left, 2 * first[i].left, 2);
        EXPECT_NEAR(again[i].bottom, 2 * first[i].bottom, 2);
    }
    std::vector<std::string> kept = DirEntries(dir + "/pagewords");
    ASSERT_EQ(kept.size(), 1u);
    WriteFile(dir + "/pagewords/" + kept[0], "Quorvane page words 1\nmade\tdamaged\n\x01\x02");
    ASSERT_EQ(Render(png, 1, 96, &page, &again, &error), 1) << error;
    EXPECT_EQ(ContentCountsNow().ocrImages, before + 2);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again[0].text, first[0].text);
    // Words read with other languages are not those of the kept entry.
    options.ocrLanguages = "zzz";
    error.clear();
    ASSERT_EQ(Render(png, 1, 96, &page, &again, &error), 1) << error;
    EXPECT_NE(error.find("zzz"), std::string::npos) << error;
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(page.width, 720);
}

// The words kept are bounded by an eighth of the text cache's bound, the
// oldest going first.
TEST_F(PageTest, TheWordsKeptAreBoundedOldestFirst)
{
    options.cacheMiB = 1;
    std::string kept = dir + "/pagewords";
    ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
    for (int i = 0; i < 20; i++) {
        std::string name = kept + "/old-" + std::to_string(100 + i);
        WriteFile(name, std::string(10000, 'x'));
        struct timeval times[2] = {{1000000 + i, 0}, {1000000 + i, 0}};
        utimes(name.c_str(), times);
    }
    std::string png = EncodePng(RenderTextImage("Quarterly invoice"));
    PageBitmap page;
    std::vector<PageWord> words;
    std::string error;
    ASSERT_EQ(Render(png, 1, 96, &page, &words, &error), 1) << error;
    std::vector<std::string> names = ListDir(kept);
    long total = 0;
    for (const std::string& n : names) total += FileSize(kept + "/" + n);
    EXPECT_LE(total, 128 * 1024);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find("-p1") != n.npos; }),
              1);
    // The newest of the old ones stay, the oldest are gone.
    EXPECT_TRUE(Exists(kept + "/old-119"));
    EXPECT_FALSE(Exists(kept + "/old-100"));
}

// With a text cache of 0 MiB nothing is kept: each showing reads anew.
TEST_F(PageTest, NoWordsAreKeptWithoutACache)
{
    options.cacheMiB = 0;
    std::string png = EncodePng(RenderTextImage("Quarterly invoice"));
    PageBitmap page;
    std::vector<PageWord> words;
    std::string error;
    unsigned long before = ContentCountsNow().ocrImages;
    ASSERT_EQ(Render(png, 1, 96, &page, &words, &error), 1) << error;
    ASSERT_EQ(Render(png, 1, 96, &page, &words, &error), 1) << error;
    EXPECT_EQ(ContentCountsNow().ocrImages, before + 2);
    EXPECT_FALSE(words.empty());
    EXPECT_FALSE(Exists(dir + "/pagewords"));
}

// The words of a scan, and of a PDF page that is only a scanned image, are
// read by OCR, in the pixels of the page drawn; those read while the text
// was made serve the page shown later, which is not read again.
TEST_F(PageTest, AScansWordsAreReadWithTheirPlacesOnce)
{
    GreyImage line = RenderTextImage("Quarterly invoice for the garden works");
    struct Case {
        const char* name;
        std::string bytes;
        int page;
        const char* word;
        int pastInk;  // how far right of the line's start the word begins, at least
    } cases[] = {
        {"png", EncodePng(line), 1, "invoice", 40},
        {"second page of a tiff", EncodeTiffG4Pages({RenderTextImage("first"), line}), 2, "garden", 200},
        {"pdf of an image", ImagePdf(line), 1, "garden", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageBitmap page;
        std::vector<PageWord> words;
        std::string error;
        unsigned long before = ContentCountsNow().ocrImages;
        ASSERT_EQ(Render(c.bytes, c.page, 96, &page, &words, &error), 1) << error;
        EXPECT_EQ(ContentCountsNow().ocrImages, before + 1);
        EXPECT_EQ(page.width, 720);
        ExpectWordOnItsInk(page, words, c.word, c.pastInk);

        // The readers hand the words over; the cache keeps them.
        RemoveTree(dir + "/pagewords");
        DocumentText made = TextOf(c.bytes, options);
        ASSERT_EQ(made.ocrWords.size(), 1u + (c.page == 2));
        EXPECT_EQ(made.ocrWords.back().page, c.page);
        EXPECT_FALSE(Exists(dir + "/pagewords"));
        DocumentText text = CachedTextOf(c.bytes, options);
        ASSERT_EQ(text.status, TEXT_MADE) << text.reason;
        EXPECT_TRUE(text.ocrWords.empty());
        before = ContentCountsNow().ocrImages;
        ASSERT_EQ(Render(c.bytes, c.page, 96, &page, &words, &error), 1) << error;
        EXPECT_EQ(ContentCountsNow().ocrImages, before) << "the page was read again";
        ExpectWordOnItsInk(page, words, c.word, c.pastInk);
    }
}

// Patches the width and height tags of a classic little-endian TIFF's
// first directory.
std::string WithTiffSize(std::string tiff, unsigned long width, unsigned long height)
{
    unsigned long dir = U32(tiff, 4);
    unsigned count = U16(tiff, dir);
    for (unsigned i = 0; i < count; i++) {
        size_t entry = dir + 2 + i * 12;
        unsigned tag = U16(tiff, entry);
        if (tag != 256 && tag != 257) continue;
        std::string value = Le32(tag == 256 ? width : height);
        tiff.replace(entry + 2, 2, Le16(4));
        tiff.replace(entry + 8, 4, value);
    }
    return tiff;
}

TEST_F(PageTest, AHostilePageIsRefusedWithTheReason)
{
    std::string tiff = EncodeTiffG4Pages({RenderTextImage("one"), RenderTextImage("two")});
    struct Case {
        const char* name;
        std::string bytes;
        int page, dpi;
        long maxPages;
        const char* reason;
    } cases[] = {
        {"a page of 100000 points square", PdfOfContent("", 100000, 100000), 1, 96, 2000,
         "too large: the page would be 133,334 x 133,334 pixels at 96 dpi (more than 100 megapixels)"},
        {"a letter page at 2400 dpi", PdfOfContent("", 612, 792), 1, 2400, 2000,
         "too large: the page would be 20,400 x 26,400 pixels at 2,400 dpi (more than 100 megapixels)"},
        {"a scan that says it is 100000 pixels square", WithTiffSize(tiff, 100000, 100000), 1, 96, 2000,
         "too large: an image of 100,000 x 100,000 pixels (more than 100 megapixels)"},
        {"a page past the pages drawn", tiff, 2, 96, 1, "too large: pages past the first 1 are not drawn"},
        {"a resolution of none", PdfOfContent("", 612, 792), 1, 0, 2000,
         "no resolution of 0 dpi (1 to 2,400)"},
        {"a cut PDF", PdfOfContent(kLetterContent, 612, 792).substr(0, 200), 1, 96, 2000, "damaged"},
        {"a cut TIFF", tiff.substr(0, 300), 1, 96, 2000, "damaged"},
        {"plain text", "Dear Anna,\nthe invoice is paid.\n", 1, 96, 2000, "no pages to show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.budget.maxPages = c.maxPages;
        PageBitmap page;
        std::vector<PageWord> words;
        std::string error;
        EXPECT_EQ(Render(c.bytes, c.page, c.dpi, &page, &words, &error), 0);
        EXPECT_EQ(error, c.reason);
        EXPECT_TRUE(page.rgb.empty());
        EXPECT_EQ(page.width, 0);
        EXPECT_TRUE(words.empty());
    }
}

std::string ThreePagePdf()
{
    PdfSpec spec;
    spec.pageLines = {"one", "two", "three"};
    return MakePdf(spec);
}

TEST_F(PageTest, PagesAreCountedOrTheDamageTold)
{
    struct Case {
        const char* name;
        std::string bytes;
        int pages;
        const char* reason;
    } cases[] = {
        {"a PDF of one page", PdfOfContent(kLetterContent, 612, 792), 1, ""},
        {"a PDF of three pages", ThreePagePdf(), 3, ""},
        {"plain text", "Dear Anna,\n", 0, ""},
        {"nothing", "", 0, ""},
        {"a text that begins BM", "BM is my name, and this is no bitmap at all", 0, ""},
        {"a cut PDF", PdfOfContent(kLetterContent, 612, 792).substr(0, 100), -1, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(Count(c.bytes, &error), c.pages);
        EXPECT_EQ(error, c.reason);
    }
}

// The viewer draws pages off its window's thread while the text cache's
// worker reads other documents: drawings at once on several threads are
// each the drawing of one alone.
TEST_F(PageTest, PagesDrawnOnSeveralThreadsAtOnceAreEachWhole)
{
    std::vector<std::string> docs = {PdfOfContent(kLetterContent, 612, 792),
                                     EncodeTiffG4Pages({RenderTextImage("first"), RenderTextImage("second")}),
                                     EncodePng(RenderTextImage("Quarterly invoice"))};
    std::vector<PageBitmap> alone(docs.size());
    std::vector<size_t> words(docs.size());
    for (size_t i = 0; i < docs.size(); i++) {
        std::vector<PageWord> w;
        std::string error;
        ASSERT_EQ(Render(docs[i], 1, 96, &alone[i], i == 0 ? &w : nullptr, &error), 1) << error;
        words[i] = w.size();
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; round++) {
                size_t i = (size_t)(t + round) % docs.size();
                PageBitmap page;
                std::vector<PageWord> w;
                std::string error;
                int drawn = RenderPageOfBytes(Bytes(docs[i]), docs[i].size(), 1, 96, &page,
                                              i == 0 ? &w : nullptr, &error, options);
                if (!drawn || page.rgb != alone[i].rgb || w.size() != words[i]) wrong++;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Through the folder's stream, from where the document lies in it; a
// failure names the document.
TEST_F(PageTest, AStoredDocumentIsDrawnFromItsPlaceInTheFolder)
{
    std::string pdf = PdfOfContent(kLetterContent, 612, 792);
    std::string folder = std::string(1000, 'x') + pdf + "trailing bytes";
    WriteFile(dir + "/folder.kov", folder);
    DosStream* s = DosStreamOpen((dir + "/folder.kov").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    std::string error;
    EXPECT_EQ(CountDocumentPages(s, 1000, (DWORD)pdf.size(), "LETTER.PDF", &error, options), 1) << error;
    PageBitmap page;
    EXPECT_EQ(
        RenderDocumentPage(s, 1000, (DWORD)pdf.size(), "LETTER.PDF", 1, 96, &page, nullptr, &error, options),
        1)
        << error;
    EXPECT_EQ(page.width, 816);
    EXPECT_EQ(
        RenderDocumentPage(s, 1000, (DWORD)pdf.size(), "LETTER.PDF", 2, 96, &page, nullptr, &error, options),
        0);
    EXPECT_EQ(error, "LETTER.PDF: page 2 of 1");
    EXPECT_EQ(RenderDocumentPage(s, 1000, (DWORD)folder.size(), "LETTER.PDF", 1, 96, &page, nullptr, &error,
                                 options),
              0);
    EXPECT_EQ(error, "LETTER.PDF: its bytes cannot be read from the folder");
    DosStreamClose(s);
}

}  // namespace
