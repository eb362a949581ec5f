// The test driver: drives windows and dialogs through their widgets as a
// user would, answers message boxes, logs help requests and launches, and
// sets the clock, the volume label and the drive table.
//
// A dialog is answered by a handler set up before the command that opens
// it; handlers run in order, one for each modal dialog that comes up, while
// it is up:
//
//     TestOnDialog([](TestDialog& d) { d.type(802, "LETTERS"); d.click(9991); });
//     TestMenuCommand(mainWindow, 800);
//
// A dialog that comes up with no handler waiting, or that its handler leaves
// open, is cancelled and noted in TestProblems(), so that a test never hangs.
#pragma once

#include <QImage>

#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/win.h"

struct TestMessageBoxEntry {
    HWND owner;
    std::string text;
    std::string caption;  // "Error" for a null caption, as shown
    UINT style;
    // A box shown for real had a title bar with a close box only: no
    // minimize, maximize or help button.
    bool titleAndCloseOnly = false;
};

// A dialog as a handler sees it. Controls are named by their IDs; a control
// that is missing, hidden or disabled is not acted on, and that is noted in
// TestProblems().
struct TestDialog {
    HWND hwnd;
    std::string name;  // the template's name as registered

    // A mouse click on a push button or inside a check box's box.
    void click(int id);
    // Puts the focus in the field, selects its text and types text over it.
    void type(int id, const char* text);
    // A click on a list line; with control held in an extended-selection box
    // it adds the line. In a multiple-selection box every click toggles.
    void select(int id, int line, bool control = false);
    void doubleClick(int id, int line);
    // A key pressed where the focus is (VK_RETURN, VK_ESCAPE, VK_F1 ...).
    void key(int virtualKey, bool shift = false);
    // The close box.
    void close();
    // The window manager's minimize, offered or not; minimized() tells
    // whether the dialog is minimized now.
    void minimize();
    bool minimized() const;
    // The user drags the dialog's frame to width by height pixels, or
    // maximizes it; size() is its size now.
    void resize(int width, int height);
    void maximize();
    std::pair<int, int> size() const;

    std::string caption() const;
    std::string text(int id) const;
    int checked(int id) const;
    std::vector<std::string> lines(int id) const;
    std::vector<int> selection(int id) const;
    bool enabled(int id) const;
    // The control's text is drawn in a fixed-pitch font.
    bool fixedPitch(int id) const;
    // Every line of the list box is shown whole beside its scroll bar.
    bool linesFit(int id) const;
    // How many whole lines the list box shows at once.
    int rowsShown(int id) const;
    // A list box whose lines may be scrolled sideways.
    bool scrollsSideways(int id) const;
    // Each control whose text is not shown whole in one size inside its
    // widget (a label's lines within its box, a button's text clear of its
    // edges, a field's text within its frame, a list's lines beside its
    // scroll bar) and a caption wider than the title bar, one description
    // each ("2 \"Cancel\" 46 > 40"); empty when everything fits.
    std::vector<std::string> cutTexts() const;
    // The tooltip of the control, empty for none.
    std::string toolTip(int id) const;
    // The text the control shows, as drawn (a shortened path with its "…").
    std::string shownText(int id) const;
    // The ID of the control that has the focus, 0 for none.
    int focus() const;
    // The dialog's window asks for a title bar with a close box only.
    bool titleAndCloseOnly() const;
    bool savePng(const char* path) const;
    // Puts a list box's pending lines in and paints the control once, now:
    // what the user sees once the event loop has run.
    void paint(int id) const;
    // The control as it is drawn now, its pending lines in.
    QImage image(int id) const;
};

// Every seam back to its start: handlers, answers and logs emptied, windows
// destroyed, classes and hooks dropped, memory and stream faults off, the
// clock, the volume label and WIN.INI the host's again, the working
// directory the one the tests started in. Turns the driver on.
void TestResetAll();

void TestOnDialog(std::function<void(TestDialog&)> handler);
// The same, noting in TestProblems() when a dialog of another name comes up.
void TestOnDialog(const char* templateName, std::function<void(TestDialog&)> handler);
int TestPendingDialogHandlers();
// The template names of the modal dialogs that came up, in order.
const std::vector<std::string>& TestDialogLog();
// A modeless dialog (or any dialog) to act on directly.
TestDialog TestDialogOf(HWND dialog);
const std::vector<std::string>& TestProblems();
// The names of every registered dialog template.
std::vector<std::string> TestDialogTemplateNames();

// Message boxes are logged and answered from this queue, IDOK once it is empty.
void TestAnswerMessageBoxes(std::initializer_list<int> answers);
const std::vector<TestMessageBoxEntry>& TestMessageBoxLog();
// The next boxes are shown for real, each answered by pressing the next key
// where its focus is (VK_RETURN, VK_ESCAPE, VK_SPACE), as a user would; they
// are logged too. A box its key leaves open is closed after a while and noted
// in TestProblems().
void TestPressOnMessageBoxes(std::initializer_list<int> keys);

// WinHelp calls ("KOV.HLP HELP_CONTEXT 31": the file's last path component,
// the command, and for HELP_CONTEXT the topic) and WinExec command lines (as
// given), logged in place of showing help or starting a program while the
// driver is on. Off, both act as in the programs; either way the logs are
// emptied.
void TestLogHelpAndPrograms(bool on);
const std::vector<std::string>& TestWinHelpLog();
const std::vector<std::string>& TestWinExecLog();

// ---- Main windows -----------------------------------------------------------
// Opens the item's menu and chooses the item, as a mouse would; FALSE when
// the window has no such item or it is greyed.
bool TestMenuCommand(HWND window, int id);
// Alt and the mnemonic letter of a menu-bar item.
void TestMenuKey(HWND window, char letter);
// Mouse clicks at client coordinates.
void TestClick(HWND window, int x, int y, bool shift = false);
void TestDoubleClick(HWND window, int x, int y);
// A scroll bar action: SB_LINEUP ... SB_BOTTOM; SB_THUMBTRACK drags the
// thumb to pos and holds it, SB_THUMBPOSITION drags there and lets go.
// FALSE when the bar is missing or hidden.
bool TestScroll(HWND window, int bar, int code, int pos = 0);
bool TestScrollBarVisible(HWND window, int bar);
// Where the bar draws its thumb (the shown bar's value), -1 for a missing
// or hidden bar, -2 while the drawn thumb is away from the value (a drag).
int TestScrollBarShownPos(HWND window, int bar);
// A key pressed in the window's client area, Shift or Ctrl held when asked.
void TestKey(HWND window, int virtualKey, bool shift = false, bool control = false);
// The mouse wheel over the client area turned by `delta` (WHEEL_DELTA a
// notch, positive away from the user; with `sideways` a sideways wheel,
// positive to the right), Shift held when asked.
void TestWheel(HWND window, int delta, bool shift = false, bool sideways = false);
// Local files dropped on the client area; FALSE when the window takes none.
bool TestDrop(HWND window, const std::vector<std::string>& paths);
// The window goes to the back and comes to the front again, as when the
// user returns to it from another program.
void TestActivate(HWND window);
// Makes the client area width by height pixels.
void TestResizeClient(HWND window, int width, int height);
// The client area's backing image, painted up to date.
QImage TestWindowImage(HWND window);
// A main window with its menu and scroll bars, or a dialog, as a PNG.
bool TestSaveWindowPng(HWND window, const char* path);
HCURSOR TestCurrentCursor();
// Lets the event loop run what is pending: paints, posted messages.
void TestProcessEvents();
// Runs the event loop until the condition holds, for at most timeoutMs
// milliseconds; answers whether it came to hold.
bool TestWaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// ---- The host ---------------------------------------------------------------
// A fixed clock (NULL: the host's) and volume label (NULL: the host's, "":
// none anywhere).
void TestSetClock(const struct tm* now);
void TestSetVolumeLabel(const char* label);
// A WIN.INI of this text for the rest of the test ([Drives] A=/some/dir ...).
// Answers its path.
std::string TestUseWinIni(const char* contents);
