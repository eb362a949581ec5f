// Dialogs from templates: their life, their keys, their controls' messages,
// nesting, modeless dialogs and the message filter hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/platform/fixture.h"

#include <QApplication>
#include <QListView>

namespace {

// Plays the user against modal and modeless dialogs: a handler queued with TestOnDialog clicks and
// types through a TestDialog while DialogBox is still running, and further checks follow once it
// has returned. RecordingDialogProc is the dialog procedure throughout; a test changes its answers
// by setting the shared function reaction, and reads what arrived from the shared list messages.
// The handler has to be queued before the dialog opens and has to bring it to an end, as a rule by
// clicking ID_OK. After each test the fixture fails it if the platform noted a problem.
class DialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        StartPlatformTest();
    }
    void TearDown() override
    {
        // A test that provokes a problem on purpose has to clear it with TestResetAll before it
        // ends, or it fails here.
        EXPECT_TRUE(TestProblems().empty()) << TestProblems().front();
    }
};

// Queues the handler first, because DialogBoxParam returns only when the dialog has ended. The
// result is the value given to EndDialog, and param arrives as the lParam of WM_INITDIALOG. The
// two spellings of the name rely on templates being found without regard to case.
int RunTestBox(std::function<void(TestDialog&)> handler, LPARAM param = 0)
{
    TestOnDialog("TESTBOX", std::move(handler));
    return DialogBoxParam(1, "TestBox", 0, RecordingDialogProc, param);
}

// Keeps the handle after the dialog is gone, so that its messages can be picked out of the log.
HWND dialogSeen = 0;

TEST_F(DialogTest, LifeRunsFromInitDialogToDestroyAndAnswersEndDialogsValue)
{
    int result = RunTestBox(
        [](TestDialog& d) {
            dialogSeen = d.hwnd;
            d.click(ID_OK);
        },
        4711);
    EXPECT_EQ(result, ID_OK);
    std::vector<UINT> order = MessagesTo(dialogSeen, {WM_INITDIALOG, WM_ACTIVATE, WM_COMMAND, WM_DESTROY});
    // WM_ACTIVATE comes twice: once after WM_INITDIALOG as the dialog becomes active, and once
    // after the command, when it is deactivated before it is destroyed.
    EXPECT_EQ(order, (std::vector<UINT>{WM_INITDIALOG, WM_ACTIVATE, WM_COMMAND, WM_ACTIVATE, WM_DESTROY}));
    std::vector<Logged> init = Received(dialogSeen, WM_INITDIALOG);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].lParam, 4711);
    std::vector<Logged> activate = Received(dialogSeen, WM_ACTIVATE);
    EXPECT_EQ(activate.front().wParam, WA_ACTIVE);
    EXPECT_EQ(activate.back().wParam, WA_INACTIVE);
    std::vector<Logged> command = Received(dialogSeen, WM_COMMAND);
    EXPECT_EQ(command[0].wParam, ID_OK);
    EXPECT_EQ(HIWORD(command[0].lParam), BN_CLICKED);
    EXPECT_FALSE(IsWindow(dialogSeen));
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{"TESTBOX"});
}

TEST_F(DialogTest, TrueFromInitDialogFocusesTheFirstTabStopAndFalseLeavesTheProceduresChoice)
{
    int focusedTrue = 0;
    RunTestBox([&](TestDialog& d) {
        focusedTrue = d.focus();
        d.click(ID_OK);
    });
    EXPECT_EQ(focusedTrue, ID_EDIT);

    reaction = [](HWND dialog, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_INITDIALOG) return -1;
        // The procedure sets the focus itself and answers FALSE, so the dialog leaves it on
        // ID_CANCEL. After TRUE it would go to the first tab stop, which is ID_EDIT as the run
        // above shows.
        SetFocus(GetDlgItem(dialog, ID_CANCEL));
        return FALSE;
    };
    int focusedFalse = 0;
    RunTestBox([&](TestDialog& d) {
        focusedFalse = d.focus();
        d.click(ID_OK);
    });
    EXPECT_EQ(focusedFalse, ID_CANCEL);
}

TEST_F(DialogTest, EndDialogDuringInitDialogEndsItUnseen)
{
    reaction = [](HWND dialog, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_INITDIALOG) EndDialog(dialog, 9993);
        return -1;
    };
    TestOnDialog([](TestDialog& d) { d.click(ID_CANCEL); });
    EXPECT_EQ(DialogBox(1, "TESTBOX", 0, RecordingDialogProc), 9993);
    // The handler that would click ID_CANCEL is still waiting in the queue, which shows that the
    // dialog ended before a user could act on it.
    EXPECT_EQ(TestPendingDialogHandlers(), 1);
    EXPECT_TRUE(TestDialogLog().empty());
    // No handler ran to store the handle, so it is taken from the first logged message.
    EXPECT_TRUE(MessagesTo(messages.front().hwnd, {WM_ACTIVATE}).empty());
}

TEST_F(DialogTest, TemplatesAreFoundWithoutRegardToCaseAndAMissingOneFails)
{
    TestOnDialog([](TestDialog& d) { d.click(ID_OK); });
    EXPECT_EQ(DialogBox(1, "innerbox", 0, RecordingDialogProc), ID_OK);
    // No handler is queued for this call. It answers -1 without opening a dialog, so there is none
    // left unanswered for TearDown to report.
    EXPECT_EQ(DialogBox(1, "NOSUCHBOX", 0, RecordingDialogProc), -1);
}

TEST_F(DialogTest, APlainCheckBoxSendsClickedAndChangesNoMark)
{
    // Starting at -1 tells a handler that did not run from a box that is not checked.
    int afterFirst = -1, afterSet = -1, afterSecond = -1, autoAfter = -1;
    RunTestBox([&](TestDialog& d) {
        d.click(ID_PLAIN);
        afterFirst = d.checked(ID_PLAIN);
        // The plain box takes its mark from this message and not from clicks: it reads 0 after the
        // first click, 1 after this, and still 1 after the second click. The automatic box below
        // goes to 1 by a click alone.
        SendDlgItemMessage(d.hwnd, ID_PLAIN, BM_SETCHECK, 1, 0);
        afterSet = d.checked(ID_PLAIN);
        d.click(ID_PLAIN);
        afterSecond = d.checked(ID_PLAIN);
        d.click(ID_AUTO);
        autoAfter = d.checked(ID_AUTO);
        d.click(ID_OK);
    });
    EXPECT_EQ(afterFirst, 0);
    EXPECT_EQ(afterSet, 1);
    EXPECT_EQ(afterSecond, 1);
    EXPECT_EQ(autoAfter, 1);
    int clicks = 0;
    for (const Logged& entry : messages)
        if (entry.message == WM_COMMAND && entry.wParam == ID_PLAIN && HIWORD(entry.lParam) == BN_CLICKED)
            clicks++;
    // One for each click on the plain box; the BM_SETCHECK between them sends no notification.
    EXPECT_EQ(clicks, 2);
}

TEST_F(DialogTest, SharedIdsReachTheControlThatSendsCommands)
{
    int mark = -1;
    RunTestBox([&](TestDialog& d) {
        CheckDlgButton(d.hwnd, ID_SHARED, 1);
        mark = d.checked(ID_SHARED);
        d.click(ID_OK);
    });
    EXPECT_EQ(mark, 1);
}

// One key, or the close box, and the id of the command it has to send.
struct KeyCase {
    const char* name;
    int focusOn;  // 0: leave the focus where the dialog put it
    int key;      // 0: the close box
    WPARAM command;
};

class DialogKeyTest : public DialogTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeyTest, SendsTheCommandTheDialogManagerWould)
{
    const KeyCase& c = GetParam();
    reaction = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_COMMAND) {
            // Makes the id of the first command the dialog's result, so the test can read it from
            // the return value of RunTestBox.
            EndDialog(dialog, wParam);
            return TRUE;
        }
        return -1;
    };
    int result = RunTestBox([&](TestDialog& d) {
        if (c.focusOn) SetFocus(GetDlgItem(d.hwnd, c.focusOn));
        if (c.key)
            d.key(c.key);
        else
            d.close();
    });
    EXPECT_EQ(result, static_cast<int>(c.command)) << c.name;
}

// Enter presses the push button that has the focus, and from an edit field or a list box it
// presses the default button, ID_OK. Escape and the close box send IDCANCEL, even while the focus
// is on ID_OK.
INSTANTIATE_TEST_SUITE_P(Keys, DialogKeyTest,
                         testing::Values(KeyCase{"Enter in the field", ID_EDIT, VK_RETURN, ID_OK},
                                         KeyCase{"Enter on a push button", ID_NESTED, VK_RETURN, ID_NESTED},
                                         KeyCase{"Enter in a list box", ID_SORTED, VK_RETURN, ID_OK},
                                         KeyCase{"Escape", ID_EDIT, VK_ESCAPE, IDCANCEL},
                                         KeyCase{"Escape on a push button", ID_OK, VK_ESCAPE, IDCANCEL},
                                         KeyCase{"close box", 0, 0, IDCANCEL}));

// A static text too narrow for a path shows its two ends and the whole
// path as its tooltip; any other text, slashes and all, is shown as set.
TEST_F(DialogTest, AStaticTextShortensATooLongPathInTheMiddle)
{
    struct Case {
        const char* text;
        bool shortened;
    } cases[] = {
        {"/tmp/a-long-directory/another-long-one/docs", true},
        {"A:/ARCHIVE/A-LONG-DIRECTORY/DOCS", true},
        {"/tmp", false},
        {"     1 n1      txt        40 12/22/26 Ann", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunTestBox([&c](TestDialog& d) {
            SetDlgItemText(d.hwnd, ID_LEFT, c.text);
            // The control still gives back the whole text; the shortening concerns what it shows.
            EXPECT_EQ(c.text, d.text(ID_LEFT));
            std::string shown = d.shownText(ID_LEFT);
            if (c.shortened) {
                std::string text = c.text;
                size_t dots = shown.find("\u2026");
                ASSERT_NE(std::string::npos, dots) << shown;
                EXPECT_EQ(text.substr(0, dots), shown.substr(0, dots));
                std::string tail = shown.substr(dots + std::strlen("\u2026"));
                EXPECT_FALSE(tail.empty());
                EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
                EXPECT_EQ(c.text, d.toolTip(ID_LEFT));
            } else {
                EXPECT_EQ(c.text, shown);
                EXPECT_EQ("", d.toolTip(ID_LEFT));
            }
            d.click(ID_OK);
        });
    }
}

// Its owner waits on a modal dialog: one minimized comes straight back.
TEST_F(DialogTest, AMinimizedModalDialogComesBack)
{
    bool back = false;
    RunTestBox([&back](TestDialog& d) {
        d.minimize();
        // The dialog comes back through the event loop, so events are run until it does, for at
        // most 200 rounds; a dialog that stays minimized fails the test instead of hanging it.
        for (int i = 0; i < 200 && d.minimized(); i++) TestProcessEvents();
        back = !d.minimized() && IsWindowVisible(d.hwnd);
        d.click(ID_OK);
    });
    EXPECT_TRUE(back);
}

TEST_F(DialogTest, GetDlgItemTextCopiesAtMostRoomLessOne)
{
    struct Room {
        int room;
        std::string expected;
        int answer;
    };
    // The answer counts the bytes copied without the closing NUL. Room 4 holds "abc" and the NUL
    // and answers 3; room 7 is the smallest that takes all six letters; room 1 has place for the
    // NUL alone.
    const Room rooms[] = {{1, "", 0}, {4, "abc", 3}, {7, "abcdef", 6}, {8, "abcdef", 6}, {100, "abcdef", 6}};
    RunTestBox([&](TestDialog& d) {
        d.type(ID_EDIT, "abcdef");
        for (const Room& r : rooms) {
            char buffer[128];
            // The filler makes a write past the room visible: the byte at index room has to be an
            // x still. The largest room is 100, so that index stays inside the 128 bytes.
            std::memset(buffer, 'x', sizeof buffer);
            EXPECT_EQ(GetDlgItemText(d.hwnd, ID_EDIT, buffer, r.room), r.answer) << r.room;
            EXPECT_EQ(std::string(buffer), r.expected) << r.room;
            EXPECT_EQ(buffer[r.room], 'x') << "wrote past the room of " << r.room;
        }
        d.click(ID_OK);
    });
}

TEST_F(DialogTest, SelectingAFieldsWholeTextLetsTypingReplaceIt)
{
    std::string replaced, partly;
    LRESULT selection = 0;
    RunTestBox([&](TestDialog& d) {
        SendDlgItemMessage(d.hwnd, ID_EDIT, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("REPORT.TXT"));
        // The low word is the start and the high word the end. An end of 32767 lies past the text
        // and is cut to its length, so the selection reads back as 0 to 10 for the ten characters
        // of REPORT.TXT.
        SendDlgItemMessage(d.hwnd, ID_EDIT, EM_SETSEL, 0, MAKELONG(0, 32767));
        selection = SendDlgItemMessage(d.hwnd, ID_EDIT, EM_GETSEL, 0, 0);
        SetFocus(GetDlgItem(d.hwnd, ID_EDIT));
        // The key code of a letter is its capital; without Shift it types a small x, which
        // replaces the whole selection.
        d.key('X');
        replaced = d.text(ID_EDIT);
        SendDlgItemMessage(d.hwnd, ID_EDIT, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcdef"));
        // Selects the characters from 2 up to but not including 4, the "cd" of "abcdef", so the z
        // typed next leaves "abzef".
        SendDlgItemMessage(d.hwnd, ID_EDIT, EM_SETSEL, 0, MAKELONG(2, 4));
        d.key('Z');
        partly = d.text(ID_EDIT);
        d.click(ID_OK);
    });
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), 10);
    EXPECT_EQ(replaced, "x");
    EXPECT_EQ(partly, "abzef");
}

TEST_F(DialogTest, EditFieldsHaveNoLengthLimitAndKeepAnsiBytes)
{
    std::string longText(40000, 'q');
    std::string back, ansi;
    RunTestBox([&](TestDialog& d) {
        SetDlgItemText(d.hwnd, ID_EDIT, longText.c_str());
        // Larger than the 40000 letters and their NUL, so a shorter result would come from the
        // field and not from the buffer.
        std::vector<char> buffer(50000);
        GetDlgItemText(d.hwnd, ID_EDIT, buffer.data(), static_cast<int>(buffer.size()));
        back = buffer.data();
        // These bytes are not valid UTF-8. The field has to give back the bytes it was set to and
        // not their UTF-8 form.
        SetDlgItemText(d.hwnd, ID_EDIT, "Caf\xE9 M\xFCller");
        ansi = d.text(ID_EDIT);
        d.click(ID_OK);
    });
    EXPECT_EQ(back.size(), longText.size());
    EXPECT_EQ(ansi, "Caf\xE9 M\xFCller");
}

// EM_LIMITTEXT counts the bytes the field gives back, UTF-8 for typed text
// and a set text's own bytes while it shows: a character that would pass
// the limit is refused whole, wherever it is typed, and a text set beyond
// the limit shows only what the limit holds.
TEST_F(DialogTest, ALimitedFieldTakesNoMoreBytesThanItsLimit)
{
    struct Limit {
        const char* name;
        // In bytes, where 0 stands for no limit. With 19, "Hausverwaltung M" takes 16, the umlaut
        // 2 and the first l 1, so the second l is refused. "Hausverwaltung Mue" takes 18, so an
        // umlaut would make 20 and is refused, while the x after it still fits.
        int limit;
        const char* set;    // put in with WM_SETTEXT before typing, or null
        const char* typed;  // typed into the empty field, or lower-case letters
                            // pressed at the end of the set text
        std::string shown;  // GetDlgItemText's bytes
    } cases[] = {
        {"a two-byte letter that fits, the next one refused", 19, nullptr, "Hausverwaltung M\xc3\xbcll",
         "Hausverwaltung M\xc3\xbcl"},
        {"a two-byte letter that would pass the limit is refused whole, one byte still fits", 19,
         nullptr, "Hausverwaltung Mue\xc3\xbcx", "Hausverwaltung Muex"},
        {"a letter outside the BMP (four bytes) is refused whole", 6, nullptr, "abc\xf0\x9f\x98\x80xyz", "abcxyz"},
        {"a set text beyond the limit shows what the limit holds", 5, "abcdefgh", nullptr, "abcde"},
        {"a set Windows-1252 text counts its own bytes", 6, "M\xfcller", nullptr, "M\xfcller"},
        {"a Windows-1252 text cut to the limit keeps its own bytes", 5, "M\xfcller", nullptr, "M\xfclle"},
        {"typing after a Windows-1252 text counts the UTF-8 shown", 6, "M\xfc" "ll", "er", "M\xc3\xbclle"},
        {"a letter typed after a set text cut to the limit is refused", 19, "Hausverwaltung M\xc3\xbcll", "l",
         "Hausverwaltung M\xc3\xbcl"},
        {"no limit", 0, nullptr, "Hausverwaltung M\xc3\xbcll und Co", "Hausverwaltung M\xc3\xbcll und Co"},
    };
    for (const Limit& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown;
        RunTestBox([&](TestDialog& d) {
            // Sent before any text goes in, so that a set text is held to the limit as well as a
            // typed one.
            SendDlgItemMessage(d.hwnd, ID_EDIT, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
            if (c.set) SetDlgItemText(d.hwnd, ID_EDIT, c.set);
            if (c.typed && !c.set) d.type(ID_EDIT, c.typed);
            // Typing turns a set Windows-1252 text into the UTF-8 that is shown. The four bytes of
            // "M\xfcll" become five, the e makes six, and the r would pass the limit of 6.
            if (c.typed && c.set) {
                SetFocus(GetDlgItem(d.hwnd, ID_EDIT));
                // Both ends lie past the text, so nothing is selected and the caret stands at the
                // end.
                SendDlgItemMessage(d.hwnd, ID_EDIT, EM_SETSEL, 32767, MAKELONG(32767, 32767));
                // d.key takes key codes, which for letters are the capitals: 'e' becomes 'E' and
                // types a small e. The sum holds for lower-case letters, so other characters
                // cannot be used in a case that has both set and typed.
                for (const char* p = c.typed; *p; p++) d.key(*p - 'a' + 'A');
            }
            char buffer[128];
            GetDlgItemText(d.hwnd, ID_EDIT, buffer, sizeof buffer);
            shown = buffer;
            d.click(ID_OK);
        });
        EXPECT_EQ(shown, c.shown);
    }
}

// A character typed into the middle of a full field is refused; the text
// after the cursor stays.
TEST_F(DialogTest, ALimitedFieldRefusesACharacterTypedInsideIt)
{
    std::string shown;
    RunTestBox([&](TestDialog& d) {
        SendDlgItemMessage(d.hwnd, ID_EDIT, EM_LIMITTEXT, 4, 0);
        SetDlgItemText(d.hwnd, ID_EDIT, "abcd");
        SetFocus(GetDlgItem(d.hwnd, ID_EDIT));
        // Equal ends select nothing, so the key has no text to replace and the field is already at
        // 4 of its 4 bytes.
        SendDlgItemMessage(d.hwnd, ID_EDIT, EM_SETSEL, 0, MAKELONG(2, 2));
        d.key('X');
        shown = d.text(ID_EDIT);
        d.click(ID_OK);
    });
    EXPECT_EQ(shown, "abcd");
}

// Lines added to an unsorted list box answer their indexes at once and come
// back byte for byte, ANSI and UTF-8 alike, whether read in the same message
// or after the event loop has run.
TEST_F(DialogTest, ListBoxLinesKeepTheirBytesAndIndexes)
{
    // Covers plain ASCII, Windows-1252 bytes, a valid UTF-8 sequence and an empty line, which has
    // to keep its index like the others.
    const std::vector<std::string> lines = {"plain", "Caf\xE9 M\xFCller", "na\xC3\xAFve", "", "last"};
    std::vector<std::string> atOnce, later;
    RunTestBox([&](TestDialog& d) {
        for (size_t i = 0; i < lines.size(); i++)
            EXPECT_EQ(SendDlgItemMessage(d.hwnd, ID_MULTI, LB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(lines[i].c_str())),
                      static_cast<LRESULT>(i));
        EXPECT_EQ(SendDlgItemMessage(d.hwnd, ID_MULTI, LB_GETCOUNT, 0, 0), 5);
        for (size_t i = 0; i < lines.size(); i++) {
            char buffer[64] = "";
            SendDlgItemMessage(d.hwnd, ID_MULTI, LB_GETTEXT, static_cast<WPARAM>(i),
                               reinterpret_cast<LPARAM>(buffer));
            atOnce.push_back(buffer);
        }
        // Added after the lines were read back and before events run, so the second reading covers
        // a line that came after the first.
        SendDlgItemMessage(d.hwnd, ID_MULTI, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("after"));
        TestProcessEvents();
        later = d.lines(ID_MULTI);
        d.click(ID_OK);
    });
    EXPECT_EQ(atOnce, lines);
    std::vector<std::string> all = lines;
    all.push_back("after");
    EXPECT_EQ(later, all);
}

// A long run of lines, more than one block of queued bytes and one line
// longer than a block, comes back whole and in order; lines added after the
// run went in carry on its indexes.
TEST_F(DialogTest, ListBoxLongRunsOfLinesKeepTheirOrder)
{
    std::vector<std::string> lines;
    // The tails are 0 to 96 letters long, so neighbouring lines differ in length and a wrong
    // boundary between two lines shows up in the comparison.
    for (int i = 0; i < 3000; i++) lines.push_back("line " + std::to_string(i) + std::string(i % 97, 'x'));
    lines[1500] = std::string(100000, 'L');
    // Other characters past the first eight bytes and in the last few.
    lines[1501] = "after the long one, \x93quoted\x94";
    lines[1502] = "twelve bytes\xC3\xA9";
    lines[2999] = "";
    std::vector<LRESULT> indexes;
    std::vector<std::string> shown;
    std::vector<std::string> texts;  // as the two lines are shown, in UTF-8
    LRESULT count = 0, more = 0, last = 0;
    RunTestBox([&](TestDialog& d) {
        HWND list = GetDlgItem(d.hwnd, ID_MULTI);
        for (const std::string& line : lines)
            indexes.push_back(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
        count = SendMessage(list, LB_GETCOUNT, 0, 0);
        more = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("more"));
        TestProcessEvents();
        last = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("last"));
        shown = d.lines(ID_MULTI);
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* box = qobject_cast<QListView*>(widget);
            // Finds the view of this list box by its number of lines: the 3000 of the run, then
            // "more" and "last".
            if (!box || box->model()->rowCount() != 3002) continue;
            texts.push_back(box->model()->index(1501, 0).data().toString().toStdString());
            texts.push_back(box->model()->index(1502, 0).data().toString().toStdString());
        }
        d.click(ID_OK);
    });
    // Exactly two texts also means that exactly one view matched the line count.
    EXPECT_EQ(texts, (std::vector<std::string>{"after the long one, \xE2\x80\x9Cquoted\xE2\x80\x9D",
                                               "twelve bytes\xC3\xA9"}));
    for (size_t i = 0; i < indexes.size(); i++) ASSERT_EQ(indexes[i], static_cast<LRESULT>(i));
    EXPECT_EQ(count, 3000);
    // Indexes start at 0, so the first line after 3000 others gets 3000. "last" gets 3001,
    // although events ran between the two.
    EXPECT_EQ(more, 3000);
    EXPECT_EQ(last, 3001);
    lines.push_back("more");
    lines.push_back("last");
    // Compared inside EXPECT_TRUE, so a failure prints no lines, one of which is 100000 bytes
    // long.
    EXPECT_TRUE(shown == lines);
    EXPECT_EQ(shown.size(), lines.size());
}

std::string LineOf(HWND dialog, int id, int line)
{
    LRESULT length = SendDlgItemMessage(dialog, id, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    if (length == LB_ERR) return "<none>";
    std::string text(static_cast<size_t>(length) + 1, '?');
    LRESULT copied = SendDlgItemMessage(dialog, id, LB_GETTEXT, static_cast<WPARAM>(line),
                                        reinterpret_cast<LPARAM>(&text[0]));
    if (copied != length || text[static_cast<size_t>(length)] != 0) return "<cut>";
    text.resize(static_cast<size_t>(length));
    return text;
}

// The texts a list view shows for the given lines, in UTF-8: the first
// view whose first line shows `first`.
std::vector<std::string> ShownLines(const char* first, std::initializer_list<int> lines)
{
    std::vector<std::string> shown;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* box = qobject_cast<QListView*>(widget);
        if (!box || box->model()->rowCount() == 0) continue;
        // The first line's text tells the views apart. It is read as UTF-8, so callers have to
        // pass a first line that is valid UTF-8, plain ASCII included.
        if (box->model()->index(0, 0).data().toString() != QString::fromUtf8(first)) continue;
        for (int line : lines) shown.push_back(box->model()->index(line, 0).data().toString().toStdString());
        break;
    }
    // Empty when no view matched, which fails the comparison in the calling test.
    return shown;
}

// A box of many lines added in one run is edited line by line: each line
// keeps its own bytes through insertions and deletions in the middle, many
// deletions included, and a selection of every line is counted whole.
TEST_F(DialogTest, ListBoxOfManyLinesKeepsEachLinesBytesThroughEdits)
{
    const int many = 5000;
    std::vector<std::string> lines;
    for (int i = 0; i < many; i++)
        lines.push_back((i % 7 == 3 ? "Caf\xE9 " : "line ") + std::to_string(i) + std::string(i % 13, '.'));
    std::vector<std::string> after;
    std::vector<std::string> shown;
    RunTestBox([&](TestDialog& d) {
        HWND h = d.hwnd;
        for (const std::string& line : lines)
            SendDlgItemMessage(h, ID_MULTI, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETCOUNT, 0, 0), many);
        for (int line : {0, 3, 2500, many - 1}) EXPECT_EQ(LineOf(h, ID_MULTI, line), lines[line]) << line;
        EXPECT_EQ(LineOf(h, ID_MULTI, many), "<none>");

        // An index of -1 applies the selection to every line at once.
        SendDlgItemMessage(h, ID_MULTI, LB_SETSEL, TRUE, -1);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSELCOUNT, 0, 0), many);
        SendDlgItemMessage(h, ID_MULTI, LB_SETSEL, FALSE, 2500);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSELCOUNT, 0, 0), many - 1);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSEL, 2500, 0), 0);
        std::vector<int> selected(many, -1);
        EXPECT_EQ(
            SendDlgItemMessage(h, ID_MULTI, LB_GETSELITEMS, many, reinterpret_cast<LPARAM>(selected.data())),
            many - 1);
        EXPECT_EQ(selected[2499], 2499);
        EXPECT_EQ(selected[2500], 2501);
        EXPECT_EQ(selected[many - 2], many - 1);
        SendDlgItemMessage(h, ID_MULTI, LB_SETSEL, FALSE, -1);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSELCOUNT, 0, 0), 0);

        // A selected line moves up with its text when a line before it goes.
        SendDlgItemMessage(h, ID_MULTI, LB_SETSEL, TRUE, 4000);
        // The answer is the number of lines left. The same deletion is made in the vector lines,
        // which is the model the box is compared with from here on.
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_DELETESTRING, 2500, 0), many - 1);
        lines.erase(lines.begin() + 2500);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSEL, 3999, 0), 1);
        EXPECT_EQ(LineOf(h, ID_MULTI, 3999), lines[3999]);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_INSERTSTRING, 10, reinterpret_cast<LPARAM>("na\xEFve")),
                  10);
        lines.insert(lines.begin() + 10, "na\xEFve");
        // An index of -1 puts the line at the end. The answer is its index, which equals the
        // number of lines before it, so the model grows only after the check.
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>("at the end")),
                  static_cast<LRESULT>(lines.size()));
        lines.push_back("at the end");
        // Most of the lines deleted, one by one from the front and the middle.
        for (int i = 0; i < 3000; i++) {
            int at = i % 2 ? 0 : 1000;
            ASSERT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_DELETESTRING, static_cast<WPARAM>(at), 0),
                      static_cast<LRESULT>(lines.size() - 1));
            lines.erase(lines.begin() + at);
        }
        SendDlgItemMessage(h, ID_MULTI, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("added after"));
        lines.push_back("added after");
        after = d.lines(ID_MULTI);
        shown = ShownLines(lines[0].c_str(), {0, static_cast<int>(lines.size()) - 1});
        d.click(ID_OK);
    });
    EXPECT_TRUE(after == lines);
    EXPECT_EQ(after.size(), lines.size());
    EXPECT_EQ(shown, (std::vector<std::string>{lines.front(), "added after"}));
}

// A sorted box takes each line at its place among many, and shows an ANSI
// line decoded while it gives back the bytes it was given.
TEST_F(DialogTest, ASortedListBoxPlacesLinesAmongMany)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; i++) {
        char line[16];
        // 7919 shares no factor with 2000, so each number from 0000 to 1999 comes up exactly once,
        // in mixed order: i = 1 gives k1919. Capital and small k alternate, so the numbers come
        // out in order only if the sorting ignores case.
        std::snprintf(line, sizeof line, "%c%04d", i % 2 ? 'k' : 'K', (i * 7919) % 2000);
        lines.push_back(line);
    }
    std::vector<std::string> sorted, shown;
    LRESULT middle = 0, ansi = 0, front = 0, tieFront = 0, tieMiddle = 0;
    RunTestBox([&](TestDialog& d) {
        HWND h = d.hwnd;
        auto add = [h](const std::string& text) {
            return SendDlgItemMessage(h, ID_SORTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        };
        for (const std::string& line : lines) add(line);
        // Goes right after the line numbered 1000, which stands at index 1000, and so answers
        // 1001. Once "a" has been added in front, it is found at 1002.
        middle = add("k1000a");
        ansi = add("\xC4rger");  // past every letter: its byte is over 'Z'
        // Sorts before every k and moves the other lines down by one, which is why the checks
        // below start the numbers at index 1.
        front = add("a");
        sorted = d.lines(ID_SORTED);
        shown = ShownLines("a", {0, 1002, 2002});
        // A line that sorts with others goes after them, wherever they are.
        tieFront = add("A");
        tieMiddle = add(sorted[1500]);
        d.click(ID_OK);
    });
    EXPECT_EQ(tieFront, 1);
    EXPECT_EQ(tieMiddle, 1502);
    EXPECT_EQ(middle, 1001);
    EXPECT_EQ(ansi, 2001);
    EXPECT_EQ(front, 0);
    ASSERT_EQ(sorted.size(), 2003u);
    EXPECT_EQ(sorted[0], "a");
    // Line i has to hold the number i - 1 with four digits. Adding 10000 and dropping the first
    // digit keeps the zeros in front: i = 8 gives 10007 and then "0007". The first letter is
    // dropped because it may be k or K.
    for (size_t i = 1; i <= 1001; i++)
        ASSERT_EQ(sorted[i].substr(1), std::to_string(10000 + i - 1).substr(1)) << i;
    EXPECT_EQ(sorted[1002], "k1000a");
    EXPECT_EQ(sorted[1003].substr(1), "1001");
    EXPECT_EQ(sorted[2002], "\xC4rger");
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "k1000a", "\xC3\x84rger"}));
}

TEST_F(DialogTest, ListBoxMessagesAnswerAsTheProgramRelies)
{
    RunTestBox([](TestDialog& d) {
        HWND h = d.hwnd;
        auto add = [h](int id, const char* text) {
            return SendDlgItemMessage(h, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        };
        EXPECT_EQ(add(ID_SORTED, "pear"), 0);
        // Goes in front of "pear", which moves to index 1; "banana" then takes index 1 between the
        // two.
        EXPECT_EQ(add(ID_SORTED, "Apple"), 0);
        EXPECT_EQ(add(ID_SORTED, "banana"), 1);
        EXPECT_EQ(d.lines(ID_SORTED), (std::vector<std::string>{"Apple", "banana", "pear"}));
        // A box with single selection has no count of selected lines and answers LB_ERR, not 0 or
        // 1.
        EXPECT_EQ(SendDlgItemMessage(h, ID_SORTED, LB_GETSELCOUNT, 0, 0), LB_ERR);

        for (int i = 0; i < 5; i++) EXPECT_EQ(add(ID_MULTI, i % 2 ? "b" : "a"), i);
        SendDlgItemMessage(h, ID_MULTI, LB_SETSEL, TRUE, 3);
        SendDlgItemMessage(h, ID_MULTI, LB_SETSEL, TRUE, 1);
        SendDlgItemMessage(h, ID_MULTI, LB_SETSEL, TRUE, 4);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSELCOUNT, 0, 0), 3);
        int items[5] = {-1, -1, -1, -1, -1};
        // The lines were selected in the order 3, 1, 4 and come back in ascending order. With room
        // for two, 1 and 3 are written, and the third place keeps its -1 until the call with room
        // for five.
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSELITEMS, 2, reinterpret_cast<LPARAM>(items)), 2);
        EXPECT_EQ(items[0], 1);
        EXPECT_EQ(items[1], 3);
        EXPECT_EQ(items[2], -1);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSELITEMS, 5, reinterpret_cast<LPARAM>(items)), 3);
        EXPECT_EQ(items[2], 4);
        // The caret moves alone: the lines picked stay picked.
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_SETCARETINDEX, 2, 0), 0);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSELCOUNT, 0, 0), 3);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSEL, 2, 0), 0);
        // The five lines have the indexes 0 to 4, so 5 is refused, and the caret stays on 2.
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_SETCARETINDEX, 5, 0), LB_ERR);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETCURSEL, 0, 0), 2);

        SendDlgItemMessage(h, ID_MULTI, LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessage(h, ID_MULTI, LB_GETSELCOUNT, 0, 0), 0);
        EXPECT_EQ(add(ID_MULTI, "again"), 0);
        d.click(ID_OK);
    });
    // Changes the program makes are not notified.
    for (const Logged& entry : messages)
        EXPECT_FALSE(entry.message == WM_COMMAND && HIWORD(entry.lParam) == LBN_SELCHANGE);
}

TEST_F(DialogTest, ListBoxesNotifyTheUsersChoices)
{
    std::vector<int> picked;
    std::string chosen;
    RunTestBox([&](TestDialog& d) {
        for (const char* line : {"one", "two", "three"})
            SendDlgItemMessage(d.hwnd, ID_MULTI, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        for (const char* line : {"x", "y"})
            SendDlgItemMessage(d.hwnd, ID_SORTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        // Selecting a second line in this box adds to the first, and the selection reads back in
        // line order: 2 and then 0 gives 0, 2.
        d.select(ID_MULTI, 2);
        d.select(ID_MULTI, 0);
        picked = d.selection(ID_MULTI);
        d.doubleClick(ID_SORTED, 1);
        char buffer[16];
        SendDlgItemMessage(d.hwnd, ID_SORTED, LB_GETTEXT,
                           static_cast<WPARAM>(SendDlgItemMessage(d.hwnd, ID_SORTED, LB_GETCURSEL, 0, 0)),
                           reinterpret_cast<LPARAM>(buffer));
        chosen = buffer;
        d.click(ID_OK);
    });
    EXPECT_EQ(picked, (std::vector<int>{0, 2}));
    EXPECT_EQ(chosen, "y");
    std::vector<std::pair<int, int>> notices;
    for (const Logged& entry : messages)
        if (entry.message == WM_COMMAND && (entry.wParam == ID_MULTI || entry.wParam == ID_SORTED))
            notices.push_back({entry.wParam, HIWORD(entry.lParam)});
    EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{{ID_MULTI, LBN_SELCHANGE},
                                                         {ID_MULTI, LBN_SELCHANGE},
                                                         {ID_SORTED, LBN_SELCHANGE},
                                                         {ID_SORTED, LBN_DBLCLK}}));
}

TEST_F(DialogTest, ANestedModalDialogRunsInsideItsOwnerAndHandsBackTheFocus)
{
    HWND outer = 0, inner = 0;
    int innerResult = 0;
    reaction = [&](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_COMMAND && wParam == ID_NESTED) {
            // Runs the inner dialog to its end inside the outer one's WM_COMMAND, so the click on
            // ID_NESTED in the outer handler returns only when the inner dialog is gone.
            innerResult = DialogBox(1, "INNERBOX", dialog, RecordingDialogProc);
            return TRUE;
        }
        return -1;
    };
    TestOnDialog("TESTBOX", [&](TestDialog& d) {
        outer = d.hwnd;
        d.click(ID_NESTED);
        d.click(ID_OK);
    });
    // Queued by name before the outer dialog opens, since DialogBox below does not return until
    // both have ended.
    TestOnDialog("INNERBOX", [&](TestDialog& d) {
        inner = d.hwnd;
        EXPECT_EQ(GetParent(d.hwnd), outer);
        d.type(ID_EDIT, "x");
        // Enter in the field presses the inner dialog's default button, which gives the ID_OK
        // found in innerResult.
        d.key(VK_RETURN);
    });
    EXPECT_EQ(DialogBox(1, "TESTBOX", 0, RecordingDialogProc), ID_OK);
    EXPECT_EQ(innerResult, ID_OK);
    std::vector<WPARAM> outerStates;
    for (const Logged& entry : Received(outer, WM_ACTIVATE)) outerStates.push_back(entry.wParam);
    // Active on opening, inactive while the inner dialog is up, active again when that ends, and
    // inactive before its own end.
    EXPECT_EQ(outerStates, (std::vector<WPARAM>{WA_ACTIVE, WA_INACTIVE, WA_ACTIVE, WA_INACTIVE}));
    EXPECT_EQ(MessagesTo(inner, {WM_INITDIALOG, WM_DESTROY}), (std::vector<UINT>{WM_INITDIALOG, WM_DESTROY}));
    // The log holds each name as its template spells it: INNERBOX was asked for and InnerBox is
    // noted.
    EXPECT_EQ(TestDialogLog(), (std::vector<std::string>{"TESTBOX", "InnerBox"}));
}

TEST_F(DialogTest, ADialogNobodyAnswersIsCancelledAndNoted)
{
    EXPECT_EQ(DialogBox(1, "TESTBOX", 0, RecordingDialogProc), IDCANCEL);
    ASSERT_EQ(TestProblems().size(), 1u);
    EXPECT_NE(TestProblems()[0].find("no handler"), std::string::npos);
    // Clears the problem this test provoked, which TearDown would otherwise count as a failure.
    TestResetAll();
}

TEST_F(DialogTest, AModelessDialogTakesItsMessagesAndCanBeDestroyedFromItsOwnCommand)
{
    reaction = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_INITDIALOG) {
            // Greys Close in the system menu; that is why d.close() further down leaves the window
            // standing.
            EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED);
            return TRUE;
        }
        if (message == 5001) {
            // In this test, message 5001 carries the id of a control in wParam and a pointer to
            // its new text in lParam. The pointer has to stay valid until the message is handled,
            // which string literals do.
            SetDlgItemText(dialog, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        }
        if (message == WM_COMMAND) {
            // Destroys the dialog while its own command is still being handled, so the click that
            // sent the command has to return without touching a window that is gone.
            DestroyWindow(dialog);
            return TRUE;
        }
        return -1;
    };
    HWND dialog = CreateDialog(1, "Modeless", 0, RecordingDialogProc);
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(IsWindowVisible(dialog));
    SendMessage(dialog, 5001, 5002, reinterpret_cast<LPARAM>("Page 2"));
    TestDialog d = TestDialogOf(dialog);
    EXPECT_EQ(d.text(5002), "Page 2");

    MSG posted{dialog, 5001, 5002, reinterpret_cast<LPARAM>("Page 3"), 0, POINT{0, 0}};
    // TRUE means that the message was the dialog's and has been delivered, as the new text shows,
    // so a message loop must not dispatch it again. The next message belongs to no window and is
    // left to the caller.
    EXPECT_TRUE(IsDialogMessage(dialog, &posted));
    EXPECT_EQ(d.text(5002), "Page 3");
    MSG other{0, WM_PAINT, 0, 0, 0, POINT{0, 0}};
    EXPECT_FALSE(IsDialogMessage(dialog, &other));

    d.close();  // Close is greyed
    EXPECT_TRUE(IsWindow(dialog));
    d.click(ID_CANCEL);
    EXPECT_FALSE(IsWindow(dialog));
    // Runs whatever the destruction left in the queue, so a message that came late or twice would
    // show in the comparison below.
    TestProcessEvents();
    EXPECT_EQ(MessagesTo(dialog, {WM_COMMAND, WM_DESTROY}), (std::vector<UINT>{WM_COMMAND, WM_DESTROY}));
}

// Filled by OlderHook alone, so it shows just those messages that NewerHook passed on.
std::vector<std::pair<int, WPARAM>> hookCalls;
HHOOK olderHook = 0;
HHOOK newerHook = 0;

LRESULT OlderHook(int code, WPARAM, LPARAM lParam)
{
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    hookCalls.push_back({code, msg->wParam});
    // A result other than 0 eats the message: the dialog does not see Escape and stays open.
    return msg->wParam == VK_ESCAPE ? 1 : 0;
}

LRESULT NewerHook(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) return 1;
    // Hands the message to the hook that was set before this one. Without this call OlderHook
    // would get nothing while NewerHook is in place.
    return DefHookProc(code, wParam, lParam, &newerHook);
}

TEST_F(DialogTest, TheHookSeesADialogsKeysFirstAndEatsThoseItAnswers)
{
    hookCalls.clear();
    olderHook = SetWindowsHook(WH_MSGFILTER, OlderHook);
    newerHook = SetWindowsHook(WH_MSGFILTER, NewerHook);
    ASSERT_NE(olderHook, 0u);
    ASSERT_NE(newerHook, olderHook);
    std::string typed;
    int result = RunTestBox([&](TestDialog& d) {
        d.key(VK_F1);  // eaten by the newer hook
        d.key(VK_F1, true);
        d.key(VK_ESCAPE);  // eaten by the older one, through DefHookProc
        d.type(ID_EDIT, "ab");
        typed = d.text(ID_EDIT);
        d.click(ID_OK);
    });
    EXPECT_EQ(result, ID_OK);
    EXPECT_EQ(typed, "ab");
    // Both F1 presses ended in NewerHook and are absent. The letters appear as the key codes 'A'
    // and 'B', although the text typed is "ab".
    EXPECT_EQ(hookCalls, (std::vector<std::pair<int, WPARAM>>{
                             {MSGF_DIALOGBOX, VK_ESCAPE}, {MSGF_DIALOGBOX, 'A'}, {MSGF_DIALOGBOX, 'B'}}));
    for (const Logged& entry : messages) {
        if (entry.message == WM_COMMAND) {
            // Escape was eaten, so it must not have sent the cancel command.
            EXPECT_NE(entry.wParam, IDCANCEL);
        }
    }

    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, NewerHook));
    // The hook has just been removed, so a second removal finds nothing and fails.
    EXPECT_FALSE(UnhookWindowsHook(WH_MSGFILTER, NewerHook));
    EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, OlderHook));
    // With both hooks gone, Escape reaches the dialog again and cancels it.
    EXPECT_EQ(RunTestBox([](TestDialog& d) { d.key(VK_ESCAPE); }), IDCANCEL);
}

TEST_F(DialogTest, ShiftHeldWithAKeyShowsInGetKeyState)
{
    int shiftDuringF1 = 0, shiftDuringPlain = 0;
    SetWindowsHook(WH_MSGFILTER, [](int, WPARAM, LPARAM lParam) -> LRESULT {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        // Eats F1, so the key does nothing in the dialog and what is left to look at is the state
        // of Shift.
        return msg->wParam == VK_F1 ? 1 : 0;
    });
    reaction = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // Read while the command of the plain Return is being handled, when the Shift held with F1
        // must no longer count.
        if (message == WM_COMMAND && wParam == ID_NESTED) shiftDuringPlain = GetKeyState(VK_SHIFT);
        return -1;
    };
    RunTestBox([&](TestDialog& d) {
        d.key(VK_F1, true);
        shiftDuringF1 = GetKeyState(VK_SHIFT);
        SetFocus(GetDlgItem(d.hwnd, ID_NESTED));
        d.key(VK_RETURN);
        d.click(ID_OK);
    });
    // GetKeyState sets the high bit of its 16-bit result while a key is down, which makes the
    // value negative.
    EXPECT_LT(shiftDuringF1, 0);
    EXPECT_EQ(shiftDuringPlain, 0);
}

}  // namespace
