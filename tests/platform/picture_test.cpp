// Pictures of a test dialog and of a painted window, saved under /tmp for a
// person to look at: controls where their dialog units put them, the fixed
// font's columns lined up, the grey background.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

#include "tests/platform/fixture.h"

namespace {

class PictureTest : public testing::Test {
protected:
    void SetUp() override { StartPlatformTest(); }
};

const char* const kRows[] = {
    "   ID Filename       Size Date     To",
    "    1 LETTER.DOC     1234 06/15/93 Smith",
    "    2 BUDGET93.XLS  56789 07/01/93 Jones",
    "    3 README          12  01/02/94 Brown",
};

TEST_F(PictureTest, APaintedWindowShowsItsLinesOnTheGreyBackground)
{
    int lineHeight = 0;
    reaction = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_PAINT) return -1;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
        TEXTMETRIC metrics;
        GetTextMetrics(dc, &metrics);
        lineHeight = metrics.tmHeight;
        for (int row = 0; row < 4; row++) TextOut(dc, 0, row * lineHeight, kRows[row], std::strlen(kRows[row]));
        RECT bar{0, 2 * lineHeight, metrics.tmMaxCharWidth * 40, 3 * lineHeight};
        InvertRect(dc, &bar);
        EndPaint(hwnd, &paint);
        return 0;
    };
    HWND window = MakeTestWindow();
    SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(window, SB_VERT, 0, 40, TRUE);
    TestResizeClient(window, 480, 200);
    InvalidateRect(window, nullptr, TRUE);
    QImage image = TestWindowImage(window);
    ASSERT_GT(lineHeight, 0);
    EXPECT_EQ(image.pixel(470, 190), qRgb(128, 128, 128));
    EXPECT_TRUE(TestSaveWindowPng(window, "/tmp/quorvane-window.png"));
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
    EXPECT_GE(paints, 2);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(second.width(), client.right);
}

TEST_F(PictureTest, ATestDialogPlacesItsControlsInDialogUnits)
{
    TestOnDialog([](TestDialog& d) {
        for (const char* line : {"LETTER.DOC", "[LETTERS]", "[-a-]"})
            SendDlgItemMessage(d.hwnd, ID_SORTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        for (const char* line : {"first", "second", "third", "fourth", "fifth", "sixth"})
            SendDlgItemMessage(d.hwnd, ID_MULTI, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        SendDlgItemMessage(d.hwnd, ID_MULTI, LB_SETSEL, TRUE, 1);
        CheckDlgButton(d.hwnd, ID_PLAIN, 1);
        d.type(ID_EDIT, "Typed text");
        EXPECT_TRUE(d.savePng("/tmp/quorvane-testbox.png"));
        d.click(ID_OK);
    });
    EXPECT_EQ(DialogBox(1, "TESTBOX", 0, RecordingDialogProc), ID_OK);
}

}  // namespace
