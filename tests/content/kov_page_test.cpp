// kov page over a folder made by kov itself: the page drawn into a PNG,
// and every refusal told with no file left behind.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <set>

#include "fixtures.h"
#include "tests/content/kovfolder.h"

namespace {

using KovPageTest = KovFolderTest;

// Runs kov page on PDF, TIFF and other documents and judges it by the files it leaves. ReadPng
// loads a written picture back through Leptonica and gives its size and the colour of one pixel,
// which the first test compares with sizes worked out from points and dpi. The second test goes
// through a table of refusals, each aimed at the same existing file, which must keep its content
// while the directory gains nothing.
struct Png {
    int width = 0, height = 0;
    unsigned red = 0, green = 0, blue = 0;  // of the pixel asked
};

// A file that cannot be read gives all zeros, so the size checks of the caller fail; a point
// outside the picture leaves the colours at 0.
Png ReadPng(const std::string& path, int x, int y)
{
    Png out;
    PIX* read = pixRead(path.c_str());
    if (!read) return out;
    PIX* pix = pixConvertTo32(read);
    out.width = (int)pixGetWidth(pix);
    out.height = (int)pixGetHeight(pix);
    l_int32 r = 0, g = 0, b = 0;
    // At 32 bits a pixel is one word, so row y begins y times the words per line into the data.
    // Only the upper bounds are checked: x and y must not be negative.
    if (x < out.width && y < out.height)
        extractRGBValues(pixGetData(pix)[y * pixGetWpl(pix) + x], &r, &g, &b);
    out.red = (unsigned)r, out.green = (unsigned)g, out.blue = (unsigned)b;
    pixDestroy(&pix);
    pixDestroy(&read);
    return out;
}

TEST_F(KovPageTest, DrawsThePageAskedIntoAPng)
{
    // A red square 72 points from the left and 92 from the top.
    Add("letter.pdf",
        PdfOfContent("1 0 0 rg 72 600 100 100 re f 0 g BT /F1 24 Tf 72 720 Td (Dear Anna) Tj ET", 612, 792));
    Add("fax.tif", EncodeTiffG4Pages({RenderTextImage("first"), RenderTextImage("second page")}));
    KovResult r = RunKov(dir, {"page", "F.KOV", "1", "-o", "letter.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Without --dpi the page is drawn at 96: 612 by 792 points become 816 by 1056 pixels. PDF
    // counts y from the bottom, so the square's top edge at 700 lies 92 points below the page's
    // top, and its middle is at (122, 142) points, pixel (162, 189).
    Png png = ReadPng(dir + "/letter.png", 122 * 96 / 72, 142 * 96 / 72);
    EXPECT_EQ(png.width, 816);
    EXPECT_EQ(png.height, 1056);
    // Red alone would not do, as a white page has it in full; the low green tells the square from
    // the paper.
    EXPECT_GT(png.red, 200u);
    EXPECT_LT(png.green, 60u);
    // The second page of the fax at 150 dpi: 540 by 100 points.
    r = RunKov(dir, {"page", "F.KOV", "2", "--page", "2", "--dpi", "150", "--output=fax.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    png = ReadPng(dir + "/fax.png", 0, 0);
    // 100 points at 150 dpi are 208.33 pixels, so either way of rounding is accepted.
    EXPECT_NEAR(png.width, 1125, 1);
    EXPECT_NEAR(png.height, 208, 1);
    EXPECT_EQ(png.red, 255u);
    // An existing file is replaced.
    r = RunKov(dir, {"page", "F.KOV", "2", "-o", "letter.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 540 points at 96 dpi are 720 pixels; the letter drawn here before was 816 wide.
    EXPECT_NEAR(ReadPng(dir + "/letter.png", 0, 0).width, 720, 1);
}

TEST_F(KovPageTest, APageThatCannotBeDrawnIsToldAndWritesNothing)
{
    Add("letter.pdf", PdfOfContent("BT /F1 24 Tf 72 720 Td (Dear Anna) Tj ET", 612, 792));
    Add("note.txt", "Dear Anna,\nthe invoice is paid.\n");
    Add("broken.pdf", "%PDF-1.4\n%cut short");
    Add("gone.pdf", PdfOfContent("", 612, 792));
    ASSERT_EQ(RunKov(dir, {"delete", "F.KOV", "4"}).status, 0);
    WriteFile(dir + "/kept.png", "the file that was there");
    // The files of the test, and the text cache the readers' log goes into.
    std::set<std::string> files;
    for (const std::string& name : DirEntries(dir)) files.insert(name);
    // A set takes the name once even if the directory is there already; the comparison below needs
    // it to exist after each case, the first included.
    files.insert("cache");
    // Status 1 is for a document or page that cannot be drawn, 2 for a command line that is wrong
    // in itself. A null message leaves the wording open, though something must be told. For the
    // page too large, 612 x 2400 / 72 is 20,400 and 792 x 2400 / 72 is 26,400, about 539
    // megapixels.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {"a page past the last", {"1", "--page", "2"}, 1, "kov: F.KOV: document 1 has 1 page\n"},
        {"no document of pages",
         {"2"},
         1,
         "kov: note.txt: no pages to show: it is no PDF, scan or picture\n"},
        {"a damaged document", {"3"}, 1, "kov: broken.pdf: damaged\n"},
        {"a deleted document", {"4"}, 1, "kov: F.KOV: document 4 is deleted: its pages are not available\n"},
        {"no such document", {"9"}, 1, nullptr},
        {"a page too large",
         {"1", "--dpi", "2400"},
         1,
         "kov: letter.pdf: too large: the page would be 20,400 x 26,400 pixels at 2,400 dpi "
         "(more than 100 megapixels)\n"},
        {"a resolution of none", {"1", "--dpi", "0"}, 2, nullptr},
        {"page 0", {"1", "--page", "0"}, 2, nullptr},
        {"no ID", {}, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"page", "F.KOV"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Given in each case, so that where the ID is left out it is the only thing missing.
        args.insert(args.end(), {"-o", "kept.png"});
        KovResult r = RunKov(dir, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.message) {
            EXPECT_EQ(r.err, c.message);
        }
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(ReadFile(dir + "/kept.png"), "the file that was there");
        std::vector<std::string> entries = DirEntries(dir);
        EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), files)
            << "a file was left beside the others";
    }
    KovResult missing = RunKov(dir, {"page", "F.KOV", "9", "-o", "kept.png"});
    EXPECT_NE(missing.err.find("No document 9"), std::string::npos) << missing.err;
    // Without -o there is nowhere to write.
    EXPECT_EQ(RunKov(dir, {"page", "F.KOV", "1"}).status, 2);
}

}  // namespace
