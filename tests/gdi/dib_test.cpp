// Device-independent bitmaps and filled rectangles drawn through a DC into an
// image, as the viewer draws a document's page.
#include <QImage>
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"

namespace {

// The colour a fresh canvas is filled with. None of the tests draws it, so a pixel that is still
// grey was not touched.
const QRgb kGrey = qRgb(128, 128, 128);

// An image of 40 x 30 pixels with a DC open on it for as long as the canvas lives. The destructor
// ends the DC first, while the image it draws into still exists.
struct Canvas {
    QImage image{40, 30, QImage::Format_RGB32};
    HDC dc;
    Canvas()
    {
        image.fill(kGrey);
        dc = GdiCreateImageDC(&image);
    }
    ~Canvas()
    {
        GdiDeleteImageDC(dc);
    }
    // Reopening gives a new handle, which may differ from the last, so the tests read canvas.dc
    // anew for each call and keep no copy of it.
    QRgb At(int x, int y)
    {
        GdiDeleteImageDC(dc);  // the painter ends: the image holds what was drawn
        QRgb pixel = image.pixel(x, y);
        dc = GdiCreateImageDC(&image);
        return pixel;
    }
};

// A DIB of 3 x 2 pixels, its rows padded to 12 bytes: the top row red,
// green, blue; the bottom row white, black, yellow (as the picture is seen).
struct SmallDib {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    explicit SmallDib(bool topDown)
    {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 3;
        // A negative height says that the rows are stored from the top down, a positive one from
        // the bottom up.
        info.bmiHeader.biHeight = topDown ? -2 : 2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // Each pixel is stored blue, green, red, so 0, 0, 255 is red. Three pixels take 9 bytes
        // and the last 3 are padding. The 0xEE there is no expected colour: a reader that took
        // rows as 9 bytes long would start the second row on it and fail the comparison.
        const BYTE top[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0xEE, 0xEE, 0xEE};
        const BYTE bottom[12] = {255, 255, 255, 0, 0, 0, 0, 255, 255, 0xEE, 0xEE, 0xEE};
        const BYTE* first = topDown ? top : bottom;
        const BYTE* second = topDown ? bottom : top;
        bits.assign(first, first + 12);
        bits.insert(bits.end(), second, second + 12);
    }
};

// Indexed by row from the top and by column, whichever way the rows are stored.
const QRgb kSeen[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                          {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 0)}};

}  // namespace

TEST(GdiStretchDIBits, DrawsEachPixelWhereAskedInEitherRowOrder)
{
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top down" : "bottom up");
        SmallDib dib(topDown);
        Canvas canvas;
        // The answer is the number of source rows taken, here both.
        EXPECT_EQ(StretchDIBits(canvas.dc, 10, 5, 3, 2, 0, 0, 3, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS,
                                SRCCOPY),
                  2);
        for (int row = 0; row < 2; row++)
            for (int column = 0; column < 3; column++)
                EXPECT_EQ(canvas.At(10 + column, 5 + row), kSeen[row][column]) << row << "," << column;
        // Nothing around the place asked for.
        EXPECT_EQ(canvas.At(9, 5), kGrey);
        // The target covers x 10 to 12 and y 5 to 6, so 13 is the first column past it and 7 the
        // first row below.
        EXPECT_EQ(canvas.At(13, 6), kGrey);
        EXPECT_EQ(canvas.At(10, 7), kGrey);
    }
}

TEST(GdiStretchDIBits, StretchesAPartOfTheBitmapOverTheTarget)
{
    // Stored bottom up, yet source row 1 is expected to be the lower row as seen: ySrc counts from
    // the top of the picture here. The answer is 1, the rows of the source, not the 4 rows
    // covered.
    SmallDib dib(false);
    Canvas canvas;
    // The right two pixels of the bottom row, four times as large.
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 8, 4, 1, 1, 2, 1, dib.bits.data(), &dib.info, DIB_RGB_COLORS,
                            SRCCOPY),
              1);
    // Each source pixel becomes a 4 x 4 block: black over x 0 to 3, yellow over x 4 to 7, both
    // over y 0 to 3. Column 8 and row 4 are the first outside.
    EXPECT_EQ(canvas.At(1, 1), kSeen[1][1]);
    EXPECT_EQ(canvas.At(6, 2), kSeen[1][2]);
    EXPECT_EQ(canvas.At(8, 1), kGrey);
    EXPECT_EQ(canvas.At(1, 4), kGrey);
}

TEST(GdiStretchDIBits, RefusesWhatItCannotDrawAndDrawsNothing)
{
    SmallDib dib(true);
    BITMAPINFO eightBit = dib.info;
    eightBit.bmiHeader.biBitCount = 8;
    BITMAPINFO compressed = dib.info;
    compressed.bmiHeader.biCompression = 1;
    // Each case breaks one condition and keeps the others good, so a refusal has one cause. For
    // the first, 1 + 3 = 4 passes the width of 3; the negative source ends at -1 + 2 = 1, well
    // inside, so only its start is wrong.
    struct Case {
        const char* what;
        int xSrc, ySrc, srcWidth, srcHeight;
        const BITMAPINFO* info;
        DWORD rop;
        int width;
    } cases[] = {
        {"source past the right edge", 1, 0, 3, 2, &dib.info, SRCCOPY, 3},
        {"source below the bottom", 0, 1, 3, 2, &dib.info, SRCCOPY, 3},
        {"negative source", -1, 0, 2, 2, &dib.info, SRCCOPY, 3},
        {"empty target", 0, 0, 3, 2, &dib.info, SRCCOPY, 0},
        {"8 bits a pixel", 0, 0, 3, 2, &eightBit, SRCCOPY, 3},
        {"compressed", 0, 0, 3, 2, &compressed, SRCCOPY, 3},
        {"no header", 0, 0, 3, 2, nullptr, SRCCOPY, 3},
        {"another raster operation", 0, 0, 3, 2, &dib.info, 0x00EE0086L, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new canvas for each case, so that a stray pixel is blamed on the case that drew it.
        Canvas canvas;
        EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, c.width, 2, c.xSrc, c.ySrc, c.srcWidth, c.srcHeight,
                                dib.bits.data(), c.info, DIB_RGB_COLORS, c.rop),
                  0);
        EXPECT_EQ(canvas.At(0, 0), kGrey);
    }
    EXPECT_EQ(StretchDIBits(0xBAD, 0, 0, 3, 2, 0, 0, 3, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY),
              0);
}

TEST(GdiRectangles, FillAndFrameStayInsideTheRectangle)
{
    Canvas canvas;
    // Left, top, right, bottom, the last two exclusive: x 5 to 14 and y 5 to 9 are filled.
    RECT rect{5, 5, 15, 10};
    EXPECT_TRUE(FillRect(canvas.dc, &rect, GetStockObject(WHITE_BRUSH)));
    RECT frame{20, 5, 30, 10};
    EXPECT_TRUE(FrameRect(canvas.dc, &frame, GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.At(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.At(14, 9), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.At(15, 9), kGrey);
    EXPECT_EQ(canvas.At(14, 10), kGrey);
    EXPECT_EQ(canvas.At(20, 5), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.At(29, 9), qRgb(0, 0, 0));
    // The frame is only a border: its corners are black, its middle keeps the background.
    EXPECT_EQ(canvas.At(25, 7), kGrey);
    EXPECT_EQ(canvas.At(30, 7), kGrey);
    EXPECT_FALSE(FillRect(0xBAD, &rect, GetStockObject(WHITE_BRUSH)));
}
