// Main windows: the menu, the mouse, keys, scroll bars, painting through the
// backing image, dropped files, cursors, message boxes and the message loop.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/fixture.h"

namespace {

// Drives a main window the way a user would, through menu, mouse, keys, scroll bars and dropped
// files, and checks which messages reach it and what they carry. SetUp starts the platform, makes
// the window and empties the shared `messages` log, so a test sees just what it caused. The
// Test... calls play the user, and the log is read back through Received, MessagesTo or Commands.
// A test that has to act inside a message sets `reaction`, whose -1 leaves the message to its
// usual handling. Painting is checked on the pixels of the window's image.
class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        StartPlatformTest();
        window = MakeTestWindow();
        ASSERT_NE(window, 0u);
        messages.clear();
    }
    void TearDown() override
    {
        EXPECT_TRUE(TestProblems().empty()) << TestProblems().front();
    }

    // WM_INITMENU is kept beside WM_COMMAND, in order of arrival, so a test can check that the
    // menu is announced before its command.
    std::vector<std::pair<UINT, WPARAM>> Commands()
    {
        std::vector<std::pair<UINT, WPARAM>> seen;
        for (const Logged& entry : messages)
            if (entry.message == WM_INITMENU || entry.message == WM_COMMAND)
                seen.push_back({entry.message, entry.wParam});
        return seen;
    }

    HWND window = 0;
};

TEST_F(WindowTest, MenuCommandsComeFromPopUpItemsAndFromItemsOfTheBarItself)
{
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, 0u);
    EXPECT_TRUE(TestMenuCommand(window, CMD_NEW));
    EXPECT_TRUE(TestMenuCommand(window, CMD_VIEW));
    EXPECT_FALSE(TestMenuCommand(window, 1234));
    // The unknown id 1234 adds nothing, not even a WM_INITMENU. CMD_VIEW, an item of the bar
    // itself, is announced just like one from a pop-up.
    EXPECT_EQ(Commands(),
              (std::vector<std::pair<UINT, WPARAM>>{
                  {WM_INITMENU, bar}, {WM_COMMAND, CMD_NEW}, {WM_INITMENU, bar}, {WM_COMMAND, CMD_VIEW}}));
    for (const Logged& entry : messages) {
        if (entry.message == WM_COMMAND) {
            EXPECT_EQ(entry.lParam, 0);
        }
    }
}

TEST_F(WindowTest, MnemonicsChooseItemsOfTheBar)
{
    TestMenuKey(window, 's');
    EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, WPARAM>>{{WM_INITMENU, GetMenu(window)},
                                                                {WM_COMMAND, CMD_SEARCH}}));
}

TEST_F(WindowTest, AGreyedItemCannotBeChosen)
{
    // EnableMenuItem answers the state the item had before the call: enabled here, greyed at the
    // second call.
    EXPECT_EQ(EnableMenuItem(GetMenu(window), CMD_EXIT, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_FALSE(TestMenuCommand(window, CMD_EXIT));
    EXPECT_EQ(EnableMenuItem(GetMenu(window), CMD_EXIT, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_TRUE(TestMenuCommand(window, CMD_EXIT));
}

TEST_F(WindowTest, TheFirstClickOfADoubleClickArrivesAsAButtonDown)
{
    TestDoubleClick(window, 30, 45);
    std::vector<Logged> seen;
    for (const Logged& entry : messages)
        if (entry.message == WM_LBUTTONDOWN || entry.message == WM_LBUTTONUP ||
            entry.message == WM_LBUTTONDBLCLK)
            seen.push_back(entry);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(seen[1].message, WM_LBUTTONUP);
    EXPECT_EQ(seen[2].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(seen[3].message, WM_LBUTTONUP);
    // Entries 0 and 2 are the two presses. Both carry the position in lParam, x low and y high,
    // and the left button as held.
    for (int i : {0, 2}) {
        EXPECT_EQ(LOWORD(seen[i].lParam), 30);
        EXPECT_EQ(HIWORD(seen[i].lParam), 45);
        EXPECT_TRUE(seen[i].wParam & MK_LBUTTON);
    }
}

TEST_F(WindowTest, WithoutDoubleClicksInTheClassBothClicksAreButtonDowns)
{
    // SetUp has already made a window with the default class style, so the platform is reset and
    // started afresh before a window is made without CS_DBLCLKS.
    TestResetAll();
    StartPlatformTest();
    HWND plain = MakeTestWindow(CS_HREDRAW | CS_VREDRAW);
    messages.clear();
    TestDoubleClick(plain, 5, 5);
    EXPECT_EQ(MessagesTo(plain, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST_F(WindowTest, KeysArriveAsVirtualKeysWithTheShiftState)
{
    int shift = 0;
    reaction = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // The state is read while the key message is being handled, as that is the moment a
        // program asks for it. GetKeyState is negative while a key is down, its high bit being the
        // sign of a 16-bit value.
        if (message == WM_KEYDOWN && wParam == VK_F1) shift = GetKeyState(VK_SHIFT);
        return -1;
    };
    TestKey(window, VK_F1, true);
    EXPECT_LT(shift, 0);
    TestKey(window, VK_F1);
    // The second F1 comes without Shift and overwrites the value, so 0 here shows that Shift was
    // let go again.
    EXPECT_EQ(shift, 0);
    TestKey(window, VK_ESCAPE);
    TestKey(window, 'Q');
    TestKey(window, VK_OEM_PLUS);
    TestKey(window, VK_OEM_MINUS);
    std::vector<WPARAM> keys;
    for (const Logged& entry : Received(window, WM_KEYDOWN)) keys.push_back(entry.wParam);
    // Six entries for six keys: the Shift held for the first F1 does not show up as a key message
    // of its own.
    EXPECT_EQ(keys, (std::vector<WPARAM>{VK_F1, VK_F1, VK_ESCAPE, 'Q', VK_OEM_PLUS, VK_OEM_MINUS}));
}

// One user action and the messages it has to cause. `pos` matters for the two thumb codes; the
// other cases leave it 0.
struct ScrollCase {
    int bar;
    int code;
    int pos;
    std::vector<std::pair<WPARAM, int>> sent;  // code and thumb position
};

class ScrollTest : public WindowTest, public testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, UserActionsArriveAsTheirCodesAndTheBarMovesOnlyWhereTheProgramPutsIt)
{
    const ScrollCase& c = GetParam();
    SetScrollRange(window, c.bar, 0, 50, TRUE);
    // The position 10 is what the expected messages carry wherever no thumb is being dragged.
    SetScrollPos(window, c.bar, 10, TRUE);
    messages.clear();
    ASSERT_TRUE(TestScroll(window, c.bar, c.code, c.pos));
    // Tracking alone leaves the thumb held, so a second call lets it go. No second SB_THUMBTRACK
    // is expected, because the thumb is already at that position.
    if (c.code == SB_THUMBTRACK) TestScroll(window, c.bar, SB_THUMBPOSITION, c.pos);
    std::vector<std::pair<WPARAM, int>> sent;
    for (const Logged& entry : messages)
        if (entry.message == (c.bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL))
            sent.push_back({entry.wParam, static_cast<int>(LOWORD(entry.lParam))});
    EXPECT_EQ(sent, c.sent);
    // No handler called SetScrollPos, so even a thumb dragged to 33 or 44 leaves the bar at 10.
    EXPECT_EQ(GetScrollPos(window, c.bar), 10);
}

// A case with SB_THUMBPOSITION is a whole drag. For 44 the window gets SB_THUMBTRACK and
// SB_THUMBPOSITION with 44, then SB_ENDSCROLL with 10, as the bar has gone back to where the
// program last put it.
INSTANTIATE_TEST_SUITE_P(
    Codes, ScrollTest,
    testing::Values(ScrollCase{SB_VERT, SB_LINEUP, 0, {{SB_LINEUP, 10}, {SB_ENDSCROLL, 10}}},
                    ScrollCase{SB_VERT, SB_LINEDOWN, 0, {{SB_LINEDOWN, 10}, {SB_ENDSCROLL, 10}}},
                    ScrollCase{SB_VERT, SB_PAGEUP, 0, {{SB_PAGEUP, 10}, {SB_ENDSCROLL, 10}}},
                    ScrollCase{SB_VERT, SB_PAGEDOWN, 0, {{SB_PAGEDOWN, 10}, {SB_ENDSCROLL, 10}}},
                    ScrollCase{SB_VERT, SB_TOP, 0, {{SB_TOP, 10}, {SB_ENDSCROLL, 10}}},
                    ScrollCase{SB_VERT, SB_BOTTOM, 0, {{SB_BOTTOM, 10}, {SB_ENDSCROLL, 10}}},
                    ScrollCase{SB_VERT,
                               SB_THUMBTRACK,
                               33,
                               {{SB_THUMBTRACK, 33}, {SB_THUMBPOSITION, 33}, {SB_ENDSCROLL, 10}}},
                    ScrollCase{SB_HORZ, SB_LINERIGHT, 0, {{SB_LINERIGHT, 10}, {SB_ENDSCROLL, 10}}},
                    ScrollCase{SB_HORZ,
                               SB_THUMBPOSITION,
                               44,
                               {{SB_THUMBTRACK, 44}, {SB_THUMBPOSITION, 44}, {SB_ENDSCROLL, 10}}}));

TEST_F(WindowTest, AThumbPositionTheProgramTakesStays)
{
    SetScrollRange(window, SB_VERT, 0, 50, TRUE);
    // The counterpart of the cases above: the program itself moves the bar when the thumb is let
    // go, so 27 stays.
    reaction = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_VSCROLL && wParam == SB_THUMBPOSITION)
            SetScrollPos(hwnd, SB_VERT, LOWORD(lParam), TRUE);
        return -1;
    };
    TestScroll(window, SB_VERT, SB_THUMBPOSITION, 27);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 27);
}

TEST_F(WindowTest, ARangeOfZeroToZeroHidesTheBar)
{
    RECT before, hidden;
    GetClientRect(window, &before);
    SetScrollRange(window, SB_VERT, 0, 0, TRUE);
    SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
    EXPECT_FALSE(TestScrollBarVisible(window, SB_VERT));
    EXPECT_FALSE(TestScrollBarVisible(window, SB_HORZ));
    // A hidden bar takes no user action.
    EXPECT_FALSE(TestScroll(window, SB_VERT, SB_LINEDOWN));
    GetClientRect(window, &hidden);
    // The room of the hidden bars goes to the client area: the vertical one gives width, the
    // horizontal one height.
    EXPECT_GT(hidden.right, before.right);
    EXPECT_GT(hidden.bottom, before.bottom);
    SetScrollRange(window, SB_VERT, 0, 7, TRUE);
    EXPECT_TRUE(TestScrollBarVisible(window, SB_VERT));
    // SetScrollPos answers the former position, 0, and 99 is cut to the end of the range, 7.
    EXPECT_EQ(SetScrollPos(window, SB_VERT, 99, TRUE), 0);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 7);
}

QRgb PixelAt(HWND window, int x, int y)
{
    return TestWindowImage(window).pixel(x, y);
}

TEST_F(WindowTest, InvalidatingWithEraseShowsTheClassBackgroundAndWithoutKeepsThePicture)
{
    QRgb grey = PixelAt(window, 300, 300);
    HDC dc = GetDC(window);
    // Right and bottom lie outside the rectangle, so it covers 300 to 309 both ways and the probed
    // pixel 305, 305 is well within.
    RECT box{300, 300, 310, 310};
    InvertRect(dc, &box);
    ReleaseDC(window, dc);
    QRgb inverted = PixelAt(window, 305, 305);
    EXPECT_NE(inverted, grey);
    InvalidateRect(window, nullptr, FALSE);
    // Without erase the picture stays, though the whole window has been marked invalid.
    EXPECT_EQ(PixelAt(window, 305, 305), inverted);
    InvalidateRect(window, &box, TRUE);
    EXPECT_EQ(PixelAt(window, 305, 305), grey);
    // A red of 128 inverts to 127, so the inverted pixel differs by a single step and the
    // comparisons above have to be exact.
    EXPECT_EQ(qRed(grey), 128);
}

TEST_F(WindowTest, InvertingARectangleTwiceRestoresTheImage)
{
    QImage before = TestWindowImage(window);
    HDC dc = GetDC(window);
    RECT bar{0, 16, 200, 32};
    InvertRect(dc, &bar);
    ReleaseDC(window, dc);
    QImage once = TestWindowImage(window);
    EXPECT_NE(once, before);
    // Inverting flips the 24 colour bits and leaves the alpha byte alone. Flipping the same bits
    // twice gives the first value back, which is what the last comparison rests on.
    EXPECT_EQ(once.pixel(5, 20), before.pixel(5, 20) ^ 0x00FFFFFF);
    dc = GetDC(window);
    InvertRect(dc, &bar);
    ReleaseDC(window, dc);
    EXPECT_EQ(TestWindowImage(window), before);
}

TEST_F(WindowTest, PaintingComesWhenPartOfTheWindowIsInvalidAndNotOnceValidated)
{
    RECT paintRect{};
    reaction = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_PAINT) return -1;
        PAINTSTRUCT paint;
        // BeginPaint hands over the invalid rectangle and marks it valid; without it the window
        // would stay invalid and be asked to paint again.
        BeginPaint(hwnd, &paint);
        paintRect = paint.rcPaint;
        EndPaint(hwnd, &paint);
        return 0;
    };
    RECT part{10, 20, 30, 40};
    InvalidateRect(window, &part, FALSE);
    // UpdateWindow sends WM_PAINT at once, so the count can be checked without running a message
    // loop.
    UpdateWindow(window);
    EXPECT_EQ(Received(window, WM_PAINT).size(), 1u);
    EXPECT_EQ(paintRect.left, 10);
    EXPECT_EQ(paintRect.top, 20);
    EXPECT_EQ(paintRect.right, 30);
    EXPECT_EQ(paintRect.bottom, 40);
    InvalidateRect(window, nullptr, TRUE);
    // Validating takes back the request just made, so neither UpdateWindow nor the event loop
    // brings a second WM_PAINT.
    ValidateRect(window, nullptr);
    UpdateWindow(window);
    TestProcessEvents();
    EXPECT_EQ(Received(window, WM_PAINT).size(), 1u);
}

TEST_F(WindowTest, DroppedFilesArriveAsAnHdropThatAnswersCountAndPaths)
{
    std::vector<std::string> paths;
    // afterFinish starts at 1 so that the 0 expected at the end must come from the call made after
    // DragFinish.
    UINT count = 0, afterFinish = 1, wholeLength = 0;
    std::string cut;
    reaction = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message != WM_DROPFILES) return -1;
        HDROP drop = wParam;
        // The index 0xFFFF asks for the number of files instead of a path.
        count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
        for (UINT i = 0; i < count; i++) {
            char path[HOST_PATH_ROOM];
            DragQueryFile(drop, i, path, sizeof path);
            paths.push_back(path);
        }
        char small[8];
        // Room for 8 leaves 7 characters and the closing null, so "/tmp/first.doc" is cut to
        // "/tmp/fi".
        EXPECT_EQ(DragQueryFile(drop, 0, small, sizeof small), 7u);
        cut = small;
        // Without a buffer the answer is the path's full length, 14 here, not counting the null.
        wholeLength = DragQueryFile(drop, 0, nullptr, 0);
        // The handle is dead from here on, and asking it for the count gives 0.
        DragFinish(drop);
        afterFinish = DragQueryFile(drop, 0xFFFF, nullptr, 0);
        return 0;
    };
    // The window has not yet said that it accepts files, so this drop is refused. Had it arrived,
    // `paths` would hold three entries below.
    EXPECT_FALSE(TestDrop(window, {"/tmp/first.doc"}));
    DragAcceptFiles(window, TRUE);
    EXPECT_TRUE(TestDrop(window, {"/tmp/first.doc", "/tmp/second.txt"}));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/first.doc", "/tmp/second.txt"}));
    EXPECT_EQ(cut, "/tmp/fi");
    EXPECT_EQ(wholeLength, std::strlen("/tmp/first.doc"));
    EXPECT_EQ(afterFinish, 0u);
}

TEST_F(WindowTest, TheDefaultSetCursorShowsTheClassCursorAndSetCursorAnswersTheOneItReplaces)
{
    HCURSOR arrow = LoadCursor(0, IDC_ARROW);
    HCURSOR wait = LoadCursor(0, IDC_WAIT);
    HCURSOR help = LoadCursor(1, "helpcursor");
    ASSERT_NE(help, 0u);
    EXPECT_EQ(LoadCursor(1, "NoSuchCursor"), 0u);
    EXPECT_EQ(GetClassWord(window, GCW_HCURSOR), arrow);
    // The arrow is the cursor shown at the start, and each call answers the cursor set before it:
    // arrow, then wait.
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(SetCursor(help), wait);
    // With the mouse in the client area the default handling puts the class cursor, the arrow,
    // back in place of the help cursor.
    EXPECT_EQ(DefWindowProc(window, WM_SETCURSOR, window, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(TestCurrentCursor(), arrow);
}

TEST_F(WindowTest, MessageBoxesAreLoggedAndAnsweredUnderTheDriver)
{
    // One answer is queued and the first box takes it, although its style offers no Cancel button.
    // The second box finds none left and gets IDOK.
    TestAnswerMessageBoxes({IDCANCEL});
    EXPECT_EQ(MessageBox(window, "?Open failed for file x", nullptr, MB_ICONQUESTION), IDCANCEL);
    EXPECT_EQ(MessageBox(0, "KOV already running", "Quorvane", MB_OKCANCEL | MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(TestMessageBoxLog().size(), 2u);
    const TestMessageBoxEntry& first = TestMessageBoxLog()[0];
    EXPECT_EQ(first.owner, window);
    EXPECT_EQ(first.text, "?Open failed for file x");
    // A null caption is shown as "Error".
    EXPECT_EQ(first.caption, "Error");
    EXPECT_EQ(first.style, MB_ICONQUESTION);
    EXPECT_EQ(TestMessageBoxLog()[1].caption, "Quorvane");
}

TEST_F(WindowTest, ClosingDestroysTheWindowAndTheQuitRequestEndsTheLoop)
{
    reaction = [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_DESTROY) PostQuitMessage(3);
        return -1;
    };
    // The close command leads to WM_CLOSE, whose default handling destroys the window; the
    // reaction to WM_DESTROY then asks to quit with code 3.
    SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(window));
    MSG msg;
    int taken = 0;
    // GetMessage gives 0 for WM_QUIT but still fills in `msg`, so the quit code can be read after
    // the loop.
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        taken++;
    }
    // At most one other message may still be queued ahead of the quit request.
    EXPECT_LE(taken, 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3);
    EXPECT_EQ(MessagesTo(window, {WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    // The window is already gone, so destroying it again fails.
    EXPECT_FALSE(DestroyWindow(window));
}

TEST_F(WindowTest, PostedMessagesReachTheirWindowInOrderWhateverLoopRuns)
{
    PostMessage(window, WM_USER + 1, 1, 0);
    PostMessage(window, WM_USER + 2, 2, 0);
    MSG msg;
    // This takes the first message off the queue without delivering it; DispatchMessage does that.
    // The second is left to TestProcessEvents, and the log must still show both in the order
    // posted.
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    DispatchMessage(&msg);
    TestProcessEvents();
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(MessagesTo(window, {WM_USER + 1, WM_USER + 2}), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

// Four threads post 200 messages each, and each thread uses its own message number, WM_USER + t.
// The order can thus be checked per thread, while the way the threads interleave is left open.
TEST_F(WindowTest, MessagesPostedByOtherThreadsAllArriveOnTheWindowsThreadInTheirOrder)
{
    std::thread::id windowThread = std::this_thread::get_id();
    bool elsewhere = false;
    reaction = [&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message >= WM_USER) elsewhere = elsewhere || std::this_thread::get_id() != windowThread;
        return -1;
    };
    const int each = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; t++)
        posters.emplace_back([this, t] {
            for (int i = 0; i < each; i++) PostMessage(window, static_cast<UINT>(WM_USER + t), static_cast<WPARAM>(i), 0);
        });
    // The window's thread handles nothing while it waits here, so PostMessage has to queue and
    // return without waiting for it.
    for (std::thread& poster : posters) poster.join();
    // This waits for the last thread's messages only; the call after it delivers what is left of
    // the others.
    EXPECT_TRUE(TestWaitFor([&] { return Received(window, WM_USER + 3).size() == each; }));
    TestProcessEvents();
    for (int t = 0; t < 4; t++) {
        std::vector<Logged> got = Received(window, static_cast<UINT>(WM_USER + t));
        ASSERT_EQ(got.size(), static_cast<size_t>(each)) << t;
        for (int i = 0; i < each; i++) EXPECT_EQ(got[static_cast<size_t>(i)].wParam, i);
    }
    EXPECT_FALSE(elsewhere);
}

TEST_F(WindowTest, StringsAreCutToTheirRoom)
{
    char room[4];
    // The answer counts the characters without the null: room for 4 gives 3.
    EXPECT_EQ(LoadString(1, 100, room, sizeof room), 3);
    EXPECT_STREQ(room, "tes");
    char whole[15];
    EXPECT_EQ(LoadString(1, 100, whole, sizeof whole), 7);
    EXPECT_STREQ(whole, "testwin");
    // An unknown id gives 0 and also empties the buffer, which still held "testwin".
    EXPECT_EQ(LoadString(1, 999, whole, sizeof whole), 0);
    EXPECT_STREQ(whole, "");
}

TEST(AnsiPrevTest, StepsBackAndStopsAtTheStart)
{
    const char text[] = "C:\\DATA";
    // From just behind "C:\" it steps back to the backslash; at the start it stays, so a loop
    // using it cannot run off the front.
    EXPECT_EQ(AnsiPrev(text, text + 3), text + 2);
    EXPECT_EQ(AnsiPrev(text, text), text);
}

}  // namespace
