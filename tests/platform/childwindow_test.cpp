// A dialog the user can resize, and a painted child window inside a dialog:
// WM_SIZE, MoveWindow, MapDialogRect, the child's painting, keys and end.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <vector>

#include "platform/user/dlgtemplate.h"
#include "tests/platform/fixture.h"

namespace {

// One dialog template and one window class serve all the tests, which run modal dialogs and act on
// them from handlers while DialogBox is still running. The fixture's reaction makes the painted
// child on WM_INITDIALOG and keeps its handle in the shared variable child, which handlers and
// later checks read. Handlers leave what they saw in locals, because after DialogBox returns the
// windows are gone and the message log is what remains. A handler has to be queued with
// TestOnDialog before DialogBox is called, and has to click ID_OK so that the call returns.
const DLGCONTROL kSizingControls[] = {
    {"BUTTON", "OK", ID_OK, DLG_DEFPUSHBUTTON, 150, 100, 40, 14},
    {"LISTBOX", "", ID_MULTI, DLG_LISTBOX | WS_VSCROLL | WS_TABSTOP, 4, 4, 140, 100},
};
const DLGTEMPLATE kSizingBox = {"SIZINGBOX",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
                                10,
                                10,
                                200,
                                120,
                                "Sizing",
                                0,
                                nullptr,
                                kSizingControls,
                                2};

// Is 0 until a dialog has opened. The value outlives the window, so that tests can still pick the
// child's messages out of the log.
HWND child = 0;

// The child paints itself white with a black square; the dialog makes it as
// it opens.
LRESULT ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT all;
        GetClientRect(window, &all);
        // Black inverted gives white, and inverting the small square again gives black, so the
        // picture comes out right only if both calls work. The square covers pixels 2 to 5 each
        // way, since right and bottom are excluded: pixel (3,3) is black and (20,20) white.
        FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
        InvertRect(dc, &all);  // white
        RECT inner{2, 2, 6, 6};
        InvertRect(dc, &inner);  // black again
        EndPaint(window, &paint);
        return 0;
    }
    // Painting is kept out of the log; sizes, keys and WM_DESTROY reach it through this call.
    return RecordingWindowProc(window, message, wParam, lParam);
}

class ChildWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        StartPlatformTest();
        RegisterDialogTemplate(&kSizingBox);
        WNDCLASS wc = {};
        wc.lpfnWndProc = ChildProc;
        wc.lpszClassName = "TestChild";
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        ASSERT_NE(RegisterClass(&wc), 0);
        child = 0;
        reaction = [](HWND dialog, UINT message, WPARAM, LPARAM) -> LRESULT {
            // The check of child keeps a second dialog in the same test from making another one.
            if (message != WM_INITDIALOG || child) return -1;
            // WS_VISIBLE is left out, so the child stays hidden until ShowWindow. Its id is 77,
            // and WS_VSCROLL takes part of its 80 pixels of width from the client area.
            child = CreateWindow("TestChild", "", WS_CHILD | WS_VSCROLL, 10, 12, 80, 60, dialog, 77, 1, nullptr);
            return -1;
        };
    }
    void TearDown() override
    {
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(TestProblems().empty()) << TestProblems().front();
    }
};

std::vector<std::pair<int, int>> Sizes(HWND hwnd)
{
    std::vector<std::pair<int, int>> sizes;
    for (const Logged& entry : Received(hwnd, WM_SIZE))
        sizes.push_back({LOWORD(entry.lParam), HIWORD(entry.lParam)});
    return sizes;
}

}  // namespace

TEST_F(ChildWindowTest, AResizableDialogHearsItsSizeAndNeverShrinksBelowItsTemplate)
{
    std::pair<int, int> made{}, grown{}, shrunk{};
    HWND dialog = 0;
    TestOnDialog("SIZINGBOX", [&](TestDialog& d) {
        dialog = d.hwnd;
        made = d.size();
        d.resize(made.first + 100, made.second + 50);
        grown = d.size();
        // Half the template's size is less than the dialog may have, so it has to stop at the size
        // it was made with.
        d.resize(made.first / 2, made.second / 2);
        shrunk = d.size();
        d.click(ID_OK);
    });
    DialogBox(1, "SizingBox", 0, RecordingDialogProc);
    EXPECT_EQ(grown, std::make_pair(made.first + 100, made.second + 50));
    EXPECT_EQ(shrunk, made);
    std::vector<std::pair<int, int>> sizes = Sizes(dialog);
    ASSERT_FALSE(sizes.empty());
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), grown), sizes.end());
    EXPECT_EQ(sizes.back(), made);
}

TEST_F(ChildWindowTest, MapDialogRectAndMoveWindowPlaceControlsInPixels)
{
    RECT mapped{};
    std::pair<int, int> made{};
    RECT listClient{}, childClient{};
    TestOnDialog("SIZINGBOX", [&](TestDialog& d) {
        // The same 200 x 120 units as kSizingBox, so the mapped rectangle can be compared with the
        // dialog's size in pixels.
        RECT units{0, 0, 200, 120};
        EXPECT_TRUE(MapDialogRect(d.hwnd, &units));
        mapped = units;
        made = d.size();
        HWND list = GetDlgItem(d.hwnd, ID_MULTI);
        EXPECT_TRUE(MoveWindow(list, 0, 0, 50, 40, TRUE));
        GetClientRect(list, &listClient);
        // Drops the sizes logged while the dialog opened; what the child has in the log afterwards
        // comes from the MoveWindow below.
        messages.clear();
        EXPECT_TRUE(MoveWindow(child, 5, 5, 120, 70, TRUE));
        GetClientRect(child, &childClient);
        d.click(ID_OK);
    });
    DialogBox(1, "SizingBox", 0, RecordingDialogProc);
    // The list box keeps its frame inside the 50 x 40 pixels.
    EXPECT_GT(listClient.right, 30);
    EXPECT_LE(listClient.right, 50);
    EXPECT_LE(listClient.bottom, 40);
    // The template's own size in dialog units is the dialog's size.
    EXPECT_EQ(std::make_pair(mapped.right, mapped.bottom), made);
    EXPECT_FALSE(MapDialogRect(child, &mapped));
    // The child's client area is beside its scroll bar, and it heard the size.
    EXPECT_LT(childClient.right, 120);
    EXPECT_EQ(childClient.bottom, 70);
    ASSERT_FALSE(Sizes(child).empty());
    EXPECT_EQ(Sizes(child).back(), std::make_pair(childClient.right, childClient.bottom));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(ChildWindowTest, AChildWindowPaintsTakesKeysAndGoesWithItsDialog)
{
    QImage painted;
    bool shownAtFirst = true;
    HWND parent = 0;
    TestOnDialog("SIZINGBOX", [&](TestDialog& d) {
        shownAtFirst = IsWindowVisible(child);
        ShowWindow(child, SW_SHOW);
        parent = GetParent(child);
        EXPECT_EQ(GetDlgItem(d.hwnd, 77), child);
        EXPECT_EQ(GetDlgCtrlID(child), 77);
        SetFocus(child);
        TestKey(child, VK_NEXT);
        // Taken inside the handler, while the child still exists.
        painted = TestWindowImage(child);
        d.click(ID_OK);
    });
    DialogBox(1, "SizingBox", 0, RecordingDialogProc);
    EXPECT_FALSE(shownAtFirst);
    ASSERT_NE(child, 0u);
    ASSERT_FALSE(painted.isNull());
    EXPECT_EQ(painted.pixel(20, 20), qRgb(255, 255, 255));
    EXPECT_EQ(painted.pixel(3, 3), qRgb(0, 0, 0));
    std::vector<WPARAM> keys;
    for (const Logged& entry : Received(child, WM_KEYDOWN)) keys.push_back(entry.wParam);
    EXPECT_EQ(keys, std::vector<WPARAM>{VK_NEXT});
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(MessagesTo(child, {WM_DESTROY}), std::vector<UINT>{WM_DESTROY});
    EXPECT_NE(parent, 0u);
    EXPECT_EQ(GetDlgItem(parent, 77), 0u);
}

TEST_F(ChildWindowTest, AChildNeedsAParentThatIsThere)
{
    EXPECT_EQ(CreateWindow("TestChild", "", WS_CHILD, 0, 0, 10, 10, 0, 0, 1, nullptr), 0u);
    // A handle that was not given to a window counts as no parent, just like 0 above.
    EXPECT_EQ(CreateWindow("TestChild", "", WS_CHILD, 0, 0, 10, 10, 0xBEEF, 0, 1, nullptr), 0u);
}
