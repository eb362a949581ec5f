// Fonts, text and inverted rectangles drawn through a DC into an image, as
// the index view and the viewer's measuring use them.
#include <QFontInfo>
#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"

namespace {

// Exercises the GDI layer by drawing through a DC onto a QImage and comparing metrics, return
// values and single pixels with what is expected. Most tests make an ImageDC, select a font, take
// the text metrics and derive cell positions from them, so no glyph size is written into the
// tests. The images start in this grey, which differs from the default white background and black
// text, so painted and untouched pixels can be told apart. Created fonts must be deselected before
// they are deleted, and a DC must be deleted before its image goes away.
const QRgb kGrey = qRgb(128, 128, 128);

// Pairs an image with a DC that draws into it. The DC is given the image's address, so the object
// must stay where it is; a copy would also delete the same handle a second time.
struct ImageDC {
    QImage image;
    HDC dc;
    explicit ImageDC(QImage::Format format = QImage::Format_RGB32, int w = 200, int h = 60)
        : image(w, h, format)
    {
        // QImage leaves its pixels uninitialised, and tests that compare two whole images need the
        // same start in both.
        image.fill(kGrey);
        dc = GdiCreateImageDC(&image);
    }
    ~ImageDC()
    {
        // The destructor body runs before the members are destroyed, so the DC goes while its
        // image still exists.
        GdiDeleteImageDC(dc);
    }
};

// A failed call is recorded without ending the test: gtest's ASSERT macros need a function that
// returns void, and this one returns the metrics.
TEXTMETRIC MetricsOf(HDC dc)
{
    TEXTMETRIC tm;
    EXPECT_TRUE(GetTextMetrics(dc, &tm));
    return tm;
}

// Starts from the stock font's full description and changes the italic flag alone, so other
// differences cannot explain a test result. The caller owns the font and must delete it once no DC
// holds it.
HFONT ItalicFixedFont()
{
    LOGFONT lf;
    // GetObject answers the number of bytes it copied, so a short or failed copy shows here.
    EXPECT_EQ(GetObject(GetStockObject(ANSI_FIXED_FONT), sizeof lf, &lf), 50);
    lf.lfItalic = 1;
    return CreateFontIndirect(&lf);
}

int Grey(QRgb pixel)
{
    return qGray(pixel);
}

}  // namespace

TEST(GdiFixedFont, IsTheDejaVuMonoFaceWithWholePixelCells)
{
    HFONT fixed = GetStockObject(ANSI_FIXED_FONT);
    ASSERT_NE(fixed, 0u);
    // QFontInfo reports the font that Qt really matched, not the one asked for, so a machine that
    // substitutes another face fails here.
    EXPECT_EQ(QFontInfo(GdiFontOf(fixed)).family(), QStringLiteral("DejaVu Sans Mono"));
    ImageDC target;
    SelectObject(target.dc, fixed);
    TEXTMETRIC tm = MetricsOf(target.dc);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    // Equal average and maximum widths are what lets the other tests multiply a character count by
    // tmAveCharWidth.
    EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
    EXPECT_EQ(tm.tmOverhang, 0);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the bit set means a variable pitch";
}

// The extent packs the width in its low word and the height in its high word. Widths must grow by
// exactly one advance per character, with no rounding that adds up over a long line.
TEST(GdiFixedFont, ExtentIsCharactersTimesAdvance)
{
    ImageDC target;
    SelectObject(target.dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC tm = MetricsOf(target.dc);
    // In these strings one byte is one character, so size() counts cells. The fifth has 10
    // printable characters and blanks, a tab and 3 bytes that are not valid UTF-8: 14 cells, the
    // tab being one cell like the rest.
    const std::string cases[] = {
        "i", "W", "iiiiiiiiii", "WWWWWWWWWW", "  ID  Name\t\x80\xe9\xff", std::string(124, 'm')};
    for (const std::string& text : cases) {
        DWORD extent = GetTextExtent(target.dc, text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(LOWORD(extent), text.size() * tm.tmAveCharWidth) << text;
        EXPECT_EQ(HIWORD(extent), tm.tmHeight) << text;
    }
}

// Stored bytes are drawn by the one decoding: UTF-8 and Windows-1252 forms of
// a text take the same cells and the same pixels, and a UTF-8 character of
// any script is one cell.
TEST(GdiTextOut, Utf8AndWindows1252FormsDrawAlike)
{
    struct Pair {
        std::string utf8, ansi;
    };
    // The Windows-1252 form has one byte per character and so gives the cell count. The first pair
    // is 13 bytes against 11, the second 13 against 7, and both forms must measure 11 and 7 cells.
    const Pair pairs[] = {{"M\xc3\xbcller Caf\xc3\xa9", "M\xfcller Caf\xe9"},
                          {"\xe2\x82\xac 5 \xe2\x80\x9cq\xe2\x80\x9d", "\x80 5 \x93q\x94"}};
    for (const Pair& p : pairs) {
        ImageDC a, b;
        SelectObject(a.dc, GetStockObject(ANSI_FIXED_FONT));
        SelectObject(b.dc, GetStockObject(ANSI_FIXED_FONT));
        TEXTMETRIC tm = MetricsOf(a.dc);
        int cells = static_cast<int>(p.ansi.size());
        EXPECT_EQ(LOWORD(GetTextExtent(a.dc, p.utf8.data(), static_cast<int>(p.utf8.size()))),
                  cells * tm.tmAveCharWidth);
        ASSERT_TRUE(TextOut(a.dc, 0, 0, p.utf8.data(), static_cast<int>(p.utf8.size())));
        ASSERT_TRUE(TextOut(b.dc, 0, 0, p.ansi.data(), static_cast<int>(p.ansi.size())));
        EXPECT_EQ(a.image, b.image) << p.ansi;
        // Guards against an empty match: two images without letters would also be equal. A row of
        // M with the same number of cells has to look different.
        ImageDC plain;
        SelectObject(plain.dc, GetStockObject(ANSI_FIXED_FONT));
        std::string ascii(p.ansi.size(), 'M');
        ASSERT_TRUE(TextOut(plain.dc, 0, 0, ascii.data(), static_cast<int>(ascii.size())));
        EXPECT_NE(a.image, plain.image);
    }
    ImageDC cjk;
    SelectObject(cjk.dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC tm = MetricsOf(cjk.dc);
    // Two characters of three bytes and an x: 7 bytes, but 3 cells.
    const char han[] = "\xe4\xb8\xad\xe6\x96\x87x";
    EXPECT_EQ(LOWORD(GetTextExtent(cjk.dc, han, 7)), 3 * tm.tmAveCharWidth);
}

// The opaque cell of a text is exactly its extent wide and one line high:
// rows of the index view neither overlap nor leave gaps.
TEST(GdiTextOut, FillsExactlyTheTextCellsWithTheBackground)
{
    ImageDC target;
    SelectObject(target.dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC tm = MetricsOf(target.dc);
    const int x = 7, y = 5, n = 9;
    // Blanks leave no ink, so a pixel inside the cells must be pure background. With an advance of
    // 8, for example, columns 7 to 78 would be white and column 79 grey again.
    ASSERT_TRUE(TextOut(target.dc, x, y, "         ", n));
    const int right = x + n * tm.tmAveCharWidth, bottom = y + tm.tmHeight;
    for (int py = 0; py < target.image.height(); py++)
        for (int px = 0; px < target.image.width(); px++) {
            bool inside = px >= x && px < right && py >= y && py < bottom;
            ASSERT_EQ(target.image.pixel(px, py), inside ? qRgb(255, 255, 255) : kGrey) << px << "," << py;
        }
}

TEST(GdiTextOut, DrawsInTheTextColourOverTheBackgroundColour)
{
    ImageDC target;
    SelectObject(target.dc, GetStockObject(ANSI_FIXED_FONT));
    // The setters answer the colour they replace, which also shows that a fresh DC writes black on
    // white.
    EXPECT_EQ(SetTextColor(target.dc, RGB(64, 64, 64)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(target.dc, RGB(255, 255, 200)), RGB(255, 255, 255));
    TEXTMETRIC tm = MetricsOf(target.dc);
    ASSERT_TRUE(TextOut(target.dc, 0, 0, "MMMM", 4));
    int ink = 0, background = 0;
    for (int py = 0; py < tm.tmHeight; py++)
        for (int px = 0; px < 4 * tm.tmAveCharWidth; px++) {
            QRgb pixel = target.image.pixel(px, py);
            // Smoothed glyph edges give colours between the two, which count as neither; it is
            // enough that both pure colours occur.
            if (pixel == qRgb(64, 64, 64)) ink++;
            if (pixel == qRgb(255, 255, 200)) background++;
            // Blending may round down by one, so a grey of 63 still passes for the text colour 64.
            ASSERT_GE(Grey(pixel), Grey(qRgb(64, 64, 64)) - 1) << "nothing darker than the text colour";
        }
    EXPECT_GT(ink, 0);
    EXPECT_GT(background, 0);
}

TEST(GdiFonts, ItalicVariantOfTheFixedFontKeepsItsCells)
{
    ImageDC plain, slanted;
    HFONT italic = ItalicFixedFont();
    ASSERT_NE(italic, 0u);
    EXPECT_TRUE(QFontInfo(GdiFontOf(italic)).italic());
    SelectObject(plain.dc, GetStockObject(ANSI_FIXED_FONT));
    // The replaced font is kept so that the italic one can be taken out of the DC again;
    // DeleteObject refuses a font that is still selected.
    HFONT previous = SelectObject(slanted.dc, italic);
    TEXTMETRIC plainTm = MetricsOf(plain.dc), italicTm = MetricsOf(slanted.dc);
    EXPECT_EQ(italicTm.tmItalic, 1);
    EXPECT_EQ(plainTm.tmItalic, 0);
    EXPECT_EQ(italicTm.tmHeight, plainTm.tmHeight);
    EXPECT_EQ(italicTm.tmAveCharWidth, plainTm.tmAveCharWidth);
    TextOut(plain.dc, 0, 0, "IIII", 4);
    TextOut(slanted.dc, 0, 0, "IIII", 4);
    EXPECT_NE(plain.image, slanted.image) << "the italic letters are drawn slanted";
    SelectObject(slanted.dc, previous);
    EXPECT_TRUE(DeleteObject(italic));
}

TEST(GdiFonts, HeightAndWeightOfADescription)
{
    LOGFONT base;
    GetObject(GetStockObject(ANSI_FIXED_FONT), sizeof base, &base);
    struct Case {
        int16_t height;
        int16_t weight;
    };
    // The sign of the height picks the rule checked below. For 30 a cell of 28 to 30 passes, as
    // the font must fit without exceeding the height; for -20 the cell less its internal leading
    // must be exactly 20.
    const Case cases[] = {{15, FW_NORMAL}, {30, FW_BOLD}, {48, FW_BOLD}, {-20, FW_NORMAL}};
    for (const Case& c : cases) {
        // A fresh copy in each round keeps one case's height and weight out of the next.
        LOGFONT lf = base;
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        HFONT font = CreateFontIndirect(&lf);
        ASSERT_NE(font, 0u);
        ImageDC target;
        HGDIOBJ previous = SelectObject(target.dc, font);
        TEXTMETRIC tm = MetricsOf(target.dc);
        if (c.height > 0) {
            EXPECT_LE(tm.tmHeight, c.height) << "a positive height is the cell";
            EXPECT_GE(tm.tmHeight, c.height - 2);
        } else {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -c.height) << "a negative one the character";
        }
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
        // Has to come before DeleteObject, which would otherwise answer FALSE.
        SelectObject(target.dc, previous);
        EXPECT_TRUE(DeleteObject(font));
    }
}

TEST(GdiFonts, AFreshDCMeasuresInTheSystemFont)
{
    ImageDC target;
    TEXTMETRIC tm = MetricsOf(target.dc);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the system font has a variable pitch";
    DWORD narrow = GetTextExtent(target.dc, "iiiiiiiiii", 10);
    DWORD wide = GetTextExtent(target.dc, "WWWWWWWWWW", 10);
    // Ten narrow and ten wide letters differ in width, so text in this font has to be measured and
    // cannot be counted in cells.
    EXPECT_LT(LOWORD(narrow), LOWORD(wide));
    EXPECT_EQ(HIWORD(narrow), tm.tmHeight);
    // SelectObject answers the font it replaces, which reveals what a new DC starts with.
    HGDIOBJ first = SelectObject(target.dc, GetStockObject(ANSI_FIXED_FONT));
    EXPECT_EQ(first, GetStockObject(SYSTEM_FONT));
}

TEST(GdiObjects, SelectedFontsCannotBeDeletedAndStockOnesStay)
{
    HFONT italic = ItalicFixedFont();
    {
        // The inner block ends the DC's life, and with it the selection, before the next attempt
        // to delete.
        ImageDC target;
        SelectObject(target.dc, italic);
        EXPECT_FALSE(DeleteObject(italic)) << "still selected";
    }
    EXPECT_TRUE(DeleteObject(italic)) << "free once its DC is gone";
    EXPECT_FALSE(DeleteObject(italic)) << "already deleted";
    HGDIOBJ stock = GetStockObject(ANSI_FIXED_FONT);
    // Deleting a stock object reports success but changes nothing: the same handle comes back and
    // still describes the font.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(ANSI_FIXED_FONT), stock);
    LOGFONT lf;
    EXPECT_EQ(GetObject(stock, sizeof lf, &lf), 50);
}

TEST(GdiObjects, BadHandlesAndArgumentsAreRefused)
{
    ImageDC target;
    char buffer[50];
    // The filler byte shows how far GetObject writes. With room for 10 bytes it fills indexes 0 to
    // 9 and answers 10, so index 10 must keep the filler.
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(GetObject(0xDEAD, sizeof buffer, buffer), 0);
    EXPECT_EQ(GetObject(GetStockObject(ANSI_FIXED_FONT), 10, buffer), 10);
    EXPECT_EQ(buffer[10], 0x5A) << "no byte beyond the room";
    // A brush is a valid object, yet GetObject gives no description for it and answers 0.
    EXPECT_EQ(GetObject(GetStockObject(WHITE_BRUSH), sizeof buffer, buffer), 0);
    EXPECT_EQ(CreateFontIndirect(nullptr), 0u);
    EXPECT_EQ(SelectObject(target.dc, 0xDEAD), 0u);
    EXPECT_EQ(SelectObject(0xDEAD, GetStockObject(ANSI_FIXED_FONT)), 0u);
    EXPECT_EQ(GetStockObject(9), 0u);
    EXPECT_EQ(GetStockObject(-1), 0u);
    EXPECT_FALSE(TextOut(0xDEAD, 0, 0, "x", 1));
    EXPECT_FALSE(TextOut(target.dc, 0, 0, "x", -1));
    EXPECT_FALSE(TextOut(target.dc, 0, 0, nullptr, 3));
    // An empty text counts as success, unlike the negative length and the null pointer before it.
    EXPECT_TRUE(TextOut(target.dc, 0, 0, "", 0));
    EXPECT_EQ(GetTextExtent(target.dc, "x", 0), 0u);
    TEXTMETRIC tm;
    EXPECT_FALSE(GetTextMetrics(0xDEAD, &tm));
    EXPECT_EQ(GdiCreateImageDC(nullptr), 0u);
    // A default-constructed QImage has no pixels, and is refused just as a null pointer is.
    QImage null;
    EXPECT_EQ(GdiCreateImageDC(&null), 0u);
}

TEST(GdiBrushes, StockColours)
{
    EXPECT_EQ(GdiBrushColor(GetStockObject(WHITE_BRUSH)), QColor(255, 255, 255));
    EXPECT_EQ(GdiBrushColor(GetStockObject(BLACK_BRUSH)), QColor(0, 0, 0));
    EXPECT_EQ(GdiBrushColor(GetStockObject(GRAY_BRUSH)), QColor(128, 128, 128));
    HPEN pen = GetStockObject(BLACK_PEN);
    ImageDC target;
    EXPECT_NE(SelectObject(target.dc, pen), 0u) << "answers the DC's first pen";
}

class GdiInvertRect : public testing::TestWithParam<QImage::Format> {};

TEST_P(GdiInvertRect, InvertsOnlyTheRectangleAndTwiceRestores)
{
    ImageDC target(GetParam());
    SelectObject(target.dc, GetStockObject(ANSI_FIXED_FONT));
    SetTextColor(target.dc, RGB(64, 64, 64));
    TextOut(target.dc, 3, 4, "Subject line", 12);
    // A deep copy, since the DC goes on changing the image's own pixels.
    QImage before = target.image.copy();
    // Right and bottom are exclusive: columns 2 to 149 and rows 4 to 18 are inverted.
    RECT bar = {2, 4, 150, 19};
    InvertRect(target.dc, &bar);
    for (int py = 0; py < before.height(); py++)
        for (int px = 0; px < before.width(); px++) {
            QRgb was = before.pixel(px, py), now = target.image.pixel(px, py);
            bool inside = px >= bar.left && px < bar.right && py >= bar.top && py < bar.bottom;
            // A channel v becomes 255 - v, so grey 128 turns to 127 and text 64 to 191. A second
            // inversion gives v back exactly.
            QRgb expected = inside ? qRgb(255 - qRed(was), 255 - qGreen(was), 255 - qBlue(was)) : was;
            ASSERT_EQ(qRgb(qRed(now), qGreen(now), qBlue(now)), expected) << px << "," << py;
            // Alpha must stay out of the inversion: turned from 255 to 0, it would make the bar
            // transparent in the premultiplied format.
            ASSERT_EQ(qAlpha(now), 255);
        }
    InvertRect(target.dc, &bar);
    EXPECT_EQ(target.image, before);
}

INSTANTIATE_TEST_SUITE_P(Formats, GdiInvertRect,
                         testing::Values(QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied));

// A window may hand out a DC from GetDC while another of its DCs lives.
TEST(GdiImageDC, SeveralDCsDrawOnOneImage)
{
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(kGrey);
    HDC first = GdiCreateImageDC(&image);
    HDC second = GdiCreateImageDC(&image);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // The font goes to one DC and the colour to the other, so deleting the first must leave the
    // second able to draw.
    SelectObject(first, GetStockObject(ANSI_FIXED_FONT));
    SetTextColor(second, RGB(64, 64, 64));
    GdiDeleteImageDC(first);
    EXPECT_TRUE(TextOut(second, 0, 0, "    ", 4));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    GdiDeleteImageDC(second);
    HDC again = GdiCreateImageDC(&image);
    EXPECT_NE(again, 0u);
    RECT all = {0, 0, 100, 40};
    // The third DC sees what the second drew: white at the top left becomes black, and the
    // untouched grey 128 in the far corner becomes 127.
    InvertRect(again, &all);
    GdiDeleteImageDC(again);
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(99, 39), qRgb(127, 127, 127));
}
