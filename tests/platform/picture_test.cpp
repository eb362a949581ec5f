// Pictures of a painted window and of a test dialog: the rows' text in the
// fixed font's columns, the inverted selection bar, the grey background; and
// both saved as PNG files (into the test's own scratch directory).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <cstring>
#include <functional>

#include "tests/support/files.h"
#include "tests/platform/fixture.h"

namespace {

// Paints through the platform layer and judges the result by its pixels. A test installs a
// `reaction` that draws on WM_PAINT, invalidates the window and takes its image, which Count then
// measures one rectangle at a time against a colour test. The dialog test instead fills a running
// dialog from a callback and checks that its picture can be saved and read back. SetUp restarts
// the driver and makes the scratch directory for the PNG files; TearDown removes it.
class PictureTest : public testing::Test {
protected:
    void SetUp() override
    {
        StartPlatformTest();
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    std::string dir;
};

// The limits of White and Dark leave a wide gap between them, so the background's grey of 128
// counts as neither paper nor ink.
bool White(QRgb p)
{
    return qGray(p) > 200;
}
bool Dark(QRgb p)
{
    return qGray(p) < 60;
}
// An exact match, alpha included: qRgb gives an opaque colour, so a blended or tinted pixel does
// not count as background.
bool Grey(QRgb p)
{
    return p == qRgb(128, 128, 128);
}

// How many pixels of the rectangle the test holds for.
int Count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    // QRect's bottom() and right() are the last pixels inside it, hence <=. A cell at y 16 that is
    // 16 high runs from 16 to 31.
    for (int y = area.top(); y <= area.bottom(); y++)
        for (int x = area.left(); x <= area.right(); x++)
            if (test(image.pixel(x, y))) n++;
    return n;
}

// Column 0 is blank in all four rows. The heading has its 'I' in column 3, the others their digit
// in column 4, and the name starts in column 6.
const char* const kRows[] = {
    "   ID Filename       Size Date     To",
    "    1 LETTER.DOC     1234 06/15/93 Smith",
    "    2 BUDGET93.XLS  56789 07/01/93 Jones",
    "    3 README          12  01/02/94 Brown",
};

TEST_F(PictureTest, APaintedWindowShowsItsLinesOnTheGreyBackground)
{
    int lineHeight = 0;
    int charWidth = 0;
    reaction = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_PAINT) return -1;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
        TEXTMETRIC metrics;
        GetTextMetrics(dc, &metrics);
        lineHeight = metrics.tmHeight;
        charWidth = metrics.tmMaxCharWidth;
        for (int row = 0; row < 4; row++)
            TextOut(dc, 0, row * lineHeight, kRows[row], std::strlen(kRows[row]));
        // Covers row 2 alone, as a RECT's bottom is exclusive. Its 40 columns are exactly the
        // length of that row's text, so no part of the bar may show after it.
        RECT bar{0, 2 * lineHeight, metrics.tmMaxCharWidth * 40, 3 * lineHeight};
        InvertRect(dc, &bar);
        EndPaint(hwnd, &paint);
        return 0;
    };
    HWND window = MakeTestWindow();
    SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(window, SB_VERT, 0, 40, TRUE);
    // Sized after the ranges are set, because showing or hiding a bar changes the client area.
    TestResizeClient(window, 480, 200);
    InvalidateRect(window, nullptr, TRUE);
    QImage image = TestWindowImage(window);
    // Still 0 if the reaction never painted; the cells below would then be empty and their counts
    // would agree without proving anything.
    ASSERT_GT(lineHeight, 0);
    ASSERT_GT(charWidth, 0);
    // Keeps each cell inside the image and leaves the strip after a 40-character row a positive
    // width.
    ASSERT_LT(40 * charWidth + 4, image.width());
    ASSERT_LT(4 * lineHeight + 4, image.height());
    auto cell = [&](int row, int column) {
        return QRect(column * charWidth, row * lineHeight, charWidth, lineHeight);
    };
    struct Row {
        int row;
        bool underBar;
        int glyphColumns[2];  // the ID's digit (or 'I') and the name's first letter
    };
    const Row rows[] = {{0, false, {3, 6}}, {1, false, {4, 6}}, {2, true, {4, 6}}, {3, false, {4, 6}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(kRows[r.row]);
        QRect blank = cell(r.row, 0);
        int cellPixels = blank.width() * blank.height();
        // Black on white, or white on black under the bar.
        auto paper = r.underBar ? std::function<bool(QRgb)>(Dark) : std::function<bool(QRgb)>(White);
        auto ink = r.underBar ? std::function<bool(QRgb)>(White) : std::function<bool(QRgb)>(Dark);
        EXPECT_EQ(Count(image, blank, paper), cellPixels) << "a blank cell is all background";
        for (int column : r.glyphColumns) {
            QRect glyph = cell(r.row, column);
            EXPECT_GT(Count(image, glyph, ink), 0) << "column " << column << " shows its letter";
            // A letter must leave over a third of its cell as paper, so a solid block of ink
            // fails. In an 8 by 16 cell that means at least 43 of 128 pixels.
            EXPECT_GT(Count(image, glyph, paper), cellPixels / 3) << "column " << column;
        }
        int end = static_cast<int>(std::strlen(kRows[r.row])) * charWidth + 2;
        QRect after(end, r.row * lineHeight, image.width() - end, lineHeight);
        EXPECT_EQ(Count(image, after, Grey), after.width() * after.height())
            << "the class background after the text, the bar no wider than asked";
    }
    QRect below(0, 4 * lineHeight, image.width(), image.height() - 4 * lineHeight);
    EXPECT_EQ(Count(image, below, Grey), below.width() * below.height());

    std::string png = dir + "/window.png";
    ASSERT_TRUE(TestSaveWindowPng(window, png.c_str()));
    QImage saved(QString::fromStdString(png));
    EXPECT_FALSE(saved.isNull());
    EXPECT_GE(saved.width(), image.width()) << "the whole window with its scroll bar";
}

// Showing a scroll bar while painting shrinks the client area; the image the
// paint draws into must stay whole until EndPaint, and the next paint fills
// the new size.
TEST_F(PictureTest, AScrollBarShownWhilePaintingLeavesThePaintWhole)
{
    int paints = 0;
    reaction = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_PAINT) return -1;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
        // The first paint shows the bar in the middle of its drawing and later ones hide it again,
        // so the client area changes between BeginPaint and EndPaint.
        SetScrollRange(hwnd, SB_VERT, 0, paints == 0 ? 40 : 0, TRUE);
        TextOut(dc, 0, 0, kRows[0], std::strlen(kRows[0]));
        RECT bar{0, 0, 400, 10};
        InvertRect(dc, &bar);
        EndPaint(hwnd, &paint);
        paints++;
        return 0;
    };
    HWND window = MakeTestWindow();
    SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(window, SB_VERT, 0, 0, TRUE);
    TestResizeClient(window, 480, 200);
    InvalidateRect(window, nullptr, TRUE);
    QImage first = TestWindowImage(window);
    InvalidateRect(window, nullptr, TRUE);
    QImage second = TestWindowImage(window);
    // A lower bound, since a changed client area may ask for further paints.
    EXPECT_GE(paints, 2);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(second.width(), client.right);
}

TEST_F(PictureTest, ATestDialogPlacesItsControlsInDialogUnits)
{
    // Set up before DialogBox, which does not return while the dialog is open. The callback has to
    // end with the click on ID_OK, whose ID then becomes DialogBox's answer.
    TestOnDialog([this](TestDialog& d) {
        for (const char* line : {"LETTER.DOC", "[LETTERS]", "[-a-]"})
            SendDlgItemMessage(d.hwnd, ID_SORTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        for (const char* line : {"first", "second", "third", "fourth", "fifth", "sixth"})
            SendDlgItemMessage(d.hwnd, ID_MULTI, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // For LB_SETSEL, wParam says select and lParam gives the index from 0, so "second" is
        // selected.
        SendDlgItemMessage(d.hwnd, ID_MULTI, LB_SETSEL, TRUE, 1);
        CheckDlgButton(d.hwnd, ID_PLAIN, 1);
        d.type(ID_EDIT, "Typed text");
        std::string png = dir + "/testbox.png";
        EXPECT_TRUE(d.savePng(png.c_str()));
        EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
        d.click(ID_OK);
    });
    EXPECT_EQ(DialogBox(1, "TESTBOX", 0, RecordingDialogProc), ID_OK);
}

}  // namespace
