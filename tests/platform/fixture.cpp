/*
 * Supplies the dialogs, menu, icon and cursor that the platform tests share, and procedures that
 * record what a window or dialog receives. StartPlatformTest empties the shared log and reaction
 * and then registers the resources, so it has to run before a test opens a box or window. From
 * then on each message goes into the log, with a few noisy ones left out, then to the test's
 * reaction if one is set, and last to default handling. Tests read the log back through the two
 * filters at the end.
 */
#include "tests/platform/fixture.h"

#include <algorithm>

#include "platform/user/dlgtemplate.h"
#include "platform/user/menutemplate.h"
#include "platform/user/resource.h"

// Entries stand in order of arrival, for windows and dialogs alike, so readers filter by handle.
std::vector<Logged> messages;
// A result of zero or more is the final answer; a negative one passes the message on to default
// handling. When empty, only the defaults apply.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> reaction;

namespace {

// ID_SHARED appears twice on purpose of the layout, on a group box and on a check box inside it,
// so a lookup by that id alone is ambiguous. The three list boxes differ in style: sorted,
// multiple selection and extended selection.
const DLGCONTROL kTestControls[] = {
    {"STATIC", "Left text", ID_LEFT, DLG_LTEXT, 4, 4, 60, 8},
    {"STATIC", "Centred", ID_CENTRE, DLG_CTEXT, 70, 4, 60, 8},
    {"STATIC", "Right", ID_RIGHT, DLG_RTEXT, 136, 4, 60, 8},
    {"BUTTON", "Frame", ID_FRAME, DLG_GROUPBOX, 4, 14, 140, 40},
    {"STATIC", "&Name", ID_LABEL, DLG_LTEXT, 8, 26, 30, 8},
    {"EDIT", "", ID_EDIT, DLG_EDITTEXT | ES_AUTOHSCROLL, 40, 24, 98, 12},
    {"BUTTON", "Plain box", ID_PLAIN, DLG_CHECKBOX, 8, 40, 60, 10},
    {"BUTTON", "Auto box", ID_AUTO, BS_AUTOCHECKBOX | WS_TABSTOP, 76, 40, 60, 10},
    {"LISTBOX", "", ID_SORTED, DLG_LISTBOX | LBS_SORT | WS_VSCROLL | WS_TABSTOP, 4, 58, 60, 40},
    {"LISTBOX", "", ID_MULTI, DLG_LISTBOX | LBS_MULTIPLESEL | WS_VSCROLL | WS_TABSTOP, 70, 58, 60, 40},
    {"LISTBOX", "", ID_EXTENDED, DLG_LISTBOX | LBS_EXTENDEDSEL | LBS_MULTIPLESEL | WS_TABSTOP, 136, 58, 60,
     40},
    {"BUTTON", "OK", ID_OK, DLG_DEFPUSHBUTTON, 150, 18, 40, 14},
    {"BUTTON", "Cancel", ID_CANCEL, DLG_PUSHBUTTON, 150, 36, 40, 14},
    {"BUTTON", "&Nested", ID_NESTED, DLG_PUSHBUTTON, 4, 102, 40, 14},
    {"BUTTON", "Shared", ID_SHARED, DLG_GROUPBOX, 50, 100, 70, 22},
    {"BUTTON", "Shared box", ID_SHARED, DLG_CHECKBOX, 54, 108, 60, 10},
    {"STATIC", "TESTICO", ID_ICON, DLG_ICON, 160, 100, 16, 16},
};

// The control count is computed from the array, so a control can be added above without touching
// this.
const DLGTEMPLATE kTestBox = {"TESTBOX",
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                              10,
                              10,
                              200,
                              126,
                              "Test Box",
                              8,
                              "MS Sans Serif",
                              kTestControls,
                              static_cast<int>(sizeof kTestControls / sizeof kTestControls[0])};

const DLGCONTROL kInnerControls[] = {
    {"EDIT", "", ID_EDIT, DLG_EDITTEXT, 4, 4, 80, 12},
    {"BUTTON", "OK", ID_OK, DLG_DEFPUSHBUTTON, 4, 20, 40, 14},
};
// The trailing 2 is written by hand and must match the length of kInnerControls. A point size of 0
// goes with a null font name.
const DLGTEMPLATE kInnerBox = {
    "InnerBox", WS_POPUP | WS_CAPTION | WS_SYSMENU, 20, 20, 100, 40, "Inner", 0, nullptr, kInnerControls, 2};

const DLGCONTROL kModelessControls[] = {
    {"STATIC", "Text", 5002, DLG_CTEXT, 5, 5, 155, 10},
    {"BUTTON", "Cancel", ID_CANCEL, DLG_DEFPUSHBUTTON, 65, 30, 35, 15},
};
// Unlike the other two boxes this one carries WS_VISIBLE, so it shows on creation without a
// ShowWindow call.
const DLGTEMPLATE kModeless = {"MODELESS", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                               24,         30,
                               165,        50,
                               "Modeless", 0,
                               nullptr,    kModelessControls,
                               2};

const MENUTEMPLATEITEM kFileItems[] = {
    {MF_STRING, CMD_NEW, "&New Folder ...", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, CMD_EXIT, "E&xit", nullptr, 0},
};
// The popup entry has no command of its own; it points to its items and gives their number, 3,
// which must follow kFileItems.
const MENUTEMPLATEITEM kBarItems[] = {
    {MF_POPUP, 0, "&File", kFileItems, 3},
    {MF_STRING, CMD_VIEW, "&View", nullptr, 0},
    {MF_STRING, CMD_SEARCH, "&Search", nullptr, 0},
};
const MENUTEMPLATE kTestMenu = {"TestMenu", kBarItems, 3};

// One character is one pixel: 8 rows of 16 characters, matching the row count given in kTestIcon.
const char* const kIconRows[] = {
    "################", "#..............#", "#.rrrr....bbbb.#", "#.rrrr....bbbb.#",
    "#..............#", "#....yyyyyy....#", "#..............#", "################",
};
const RESOURCEIMAGE kTestIcon = {"TestIco", 0, 0, kIconRows, 8};

// Rows may differ in length, here from 1 to 5 characters.
const char* const kCursorRows[] = {"#", "##", "#.#", "#..#", "#...#", "####"};
const RESOURCEIMAGE kTestCursor = {"HelpCursor", 0, 0, kCursorRows, 6};

// EndDialog gets the button's id, so DialogBox returns which button closed it. IDOK and IDCANCEL
// are accepted too because the dialog manager sends them for keys such as Escape, whatever ids the
// buttons have.
bool Default(HWND dialog, UINT message, WPARAM wParam)
{
    // TRUE lets the dialog manager put the focus on the first control that takes it.
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND &&
        (wParam == ID_OK || wParam == ID_CANCEL || wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(dialog, wParam);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logging comes before the reaction, so messages the reaction itself causes are recorded after
    // the one that led to them. WM_SETCURSOR is left out of the log but still reaches the
    // reaction.
    if (message != WM_SETCURSOR) messages.push_back(Logged{dialog, message, wParam, lParam});
    if (reaction) {
        LRESULT answer = reaction(dialog, message, wParam, lParam);
        // Zero counts as an answer: a reaction returning 0 to WM_INITDIALOG yields FALSE, while -1
        // leads to the TRUE of Default.
        if (answer >= 0) return static_cast<BOOL>(answer);
    }
    return Default(dialog, message, wParam);
}

LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_SETCURSOR && message != WM_MOUSEMOVE)
        messages.push_back(Logged{window, message, wParam, lParam});
    if (reaction) {
        LRESULT answer = reaction(window, message, wParam, lParam);
        // Since negative means unanswered, a reaction cannot make the window return a negative
        // result, such as -1 from WM_CREATE.
        if (answer >= 0) return answer;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

void StartPlatformTest()
{
    // The reset comes first so that it cannot undo the registrations below.
    TestResetAll();
    messages.clear();
    reaction = nullptr;
    RegisterDialogTemplate(&kTestBox);
    RegisterDialogTemplate(&kInnerBox);
    RegisterDialogTemplate(&kModeless);
    RegisterMenuTemplate(&kTestMenu);
    RegisterIconResource(&kTestIcon);
    RegisterCursorResource(&kTestCursor);
    RegisterString(100, "testwin");
}

HWND MakeTestWindow(UINT classStyle)
{
    WNDCLASS wc = {};
    wc.style = classStyle;
    wc.lpfnWndProc = RecordingWindowProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hIcon = LoadIcon(1, "TESTICO");
    wc.hbrBackground = GetStockObject(GRAY_BRUSH);
    wc.lpszMenuName = "TESTMENU";
    wc.lpszClassName = "TESTWIN";
    RegisterClass(&wc);
    HWND window = CreateWindow("TESTWIN", "Test", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 1, nullptr);
    // Showing, painting and draining the queue happen before returning, so the log already holds
    // the start-up messages. A test interested only in later ones has to clear it first.
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    TestProcessEvents();
    return window;
}

// The result follows the log's order and keeps repeats; the order of wanted is irrelevant. With
// WM_KEYDOWN, WM_CHAR, WM_KEYUP logged and WM_KEYUP, WM_KEYDOWN wanted, it gives WM_KEYDOWN,
// WM_KEYUP.
std::vector<UINT> MessagesTo(HWND hwnd, const std::vector<UINT>& wanted)
{
    std::vector<UINT> seen;
    for (const Logged& entry : messages)
        if (entry.hwnd == hwnd && std::find(wanted.begin(), wanted.end(), entry.message) != wanted.end())
            seen.push_back(entry.message);
    return seen;
}

// Returns copies with their parameters, so they outlast a later clearing of the log; no match
// gives an empty vector.
std::vector<Logged> Received(HWND hwnd, UINT message)
{
    std::vector<Logged> seen;
    for (const Logged& entry : messages)
        if (entry.hwnd == hwnd && entry.message == message) seen.push_back(entry);
    return seen;
}
