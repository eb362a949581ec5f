// The test driver (platform/testing.h): handlers for dialogs, answers for
// message boxes, and mouse, key, menu, scroll and drop actions sent to the
// widgets as a user makes them.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <strings.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/kernel/kernel.h"
#include "platform/testing.h"
#include "platform/testing/faults.h"
#include "platform/user/listlines.h"
#include "platform/user/printqueue.h"
#include "platform/user/seams.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

// Qt's own entry for a key from the window system, shortcuts and all; its
// test library sends keys this way.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString& text = QString(),
                                    bool autoRepeat = false, ushort count = 1);

namespace {

// Handlers wait in a queue and are used up from the front, one for each dialog that is still open
// when its turn comes. An empty `expected` accepts any dialog; otherwise the template name is
// compared without regard to case.
struct Handler {
    std::string expected;
    std::function<void(TestDialog&)> run;
};

// Set by the first TestResetAll and left set. It guards the snapshot of the start directory and
// QUORVANE_WININI, so later resets restore what held before the first test and not what the last
// test left behind.
bool active = false;
std::deque<Handler> handlers;
std::vector<std::string> dialogLog;
std::vector<std::string> problems;
// Used up from the front by DriverMessageBox, but only while boxKeys is empty.
std::deque<int> answers;
std::vector<TestMessageBoxEntry> boxes;
std::deque<int> boxKeys;  // keys pressed on boxes shown for real
std::string startDirectory;
std::string savedWinIni;
bool hadWinIni = false;
// Path of the WIN.INI made by TestUseWinIni, empty when there is none. The driver owns that file
// and removes it at the next TestUseWinIni or TestResetAll.
std::string madeWinIni;

std::string NameOf(const Window* dialog)
{
    // Every link is checked, so a NULL window, a window without a template and a template without
    // a name all give "". TestDialogOf relies on this for a handle whose window is gone.
    return dialog && dialog->dialogTemplate && dialog->dialogTemplate->name ? dialog->dialogTemplate->name
                                                                            : "";
}

void Problem(const std::string& text)
{
    problems.push_back(text);
}

// Cancels a dialog nobody answers, and ends it outright if the procedure
// does not take the cancel.
void CloseUnanswered(HWND hwnd)
{
    Window* d = LookupWindow(hwnd);
    if (!d || d->ended) return;
    SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    // Looked up again because the dialog procedure ran inside SendMessage and may have destroyed
    // the window, which would leave the old pointer dangling.
    d = LookupWindow(hwnd);
    if (d && !d->ended) EndDialog(hwnd, -1);
}

void RunHandler(HWND hwnd)
{
    Window* d = LookupWindow(hwnd);
    // The dialog may have ended between being shown and this call. Returning here leaves the queue
    // untouched, so the handler waits for the next dialog.
    if (!d || d->ended) return;
    std::string name = NameOf(d);
    if (handlers.empty()) {
        Problem("dialog " + name + " came up with no handler");
        CloseUnanswered(hwnd);
        return;
    }
    // Copied and popped before it runs. A handler can open another dialog, whose own RunHandler
    // then takes the next entry, and it can queue further handlers, so a reference into the deque
    // would not hold.
    Handler handler = handlers.front();
    handlers.pop_front();
    // A wrong name is noted, but the handler still runs. The queue thus stays in step with the
    // dialogs, and the dialog still has a chance to be closed.
    if (!handler.expected.empty() && strcasecmp(handler.expected.c_str(), name.c_str()) != 0)
        Problem("dialog " + name + " came up where " + handler.expected + " was expected");
    TestDialog dialog{hwnd, name};
    handler.run(dialog);
    // A handler is expected to end its dialog. One that stays open would keep a modal caller
    // waiting, so it is noted and closed here.
    d = LookupWindow(hwnd);
    if (d && !d->ended) {
        Problem("dialog " + name + " was left open by its handler");
        CloseUnanswered(hwnd);
    }
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt wants the button that caused the event apart from the buttons held after it: a move has
    // no cause, a press names the left button and holds it, a release names it but no longer holds
    // it. The event is sent, not posted, so its effects are complete on return.
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

void ClickAt(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, modifiers);
    SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
}

void DoubleClickAt(QWidget* widget, QPoint at)
{
    // The second press of a double click arrives as MouseButtonDblClick and not as another press,
    // so the widget sees move, press, release, double click, release.
    ClickAt(widget, at);
    SendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

QString KeyText(int virtualKey, bool shift)
{
    // Virtual key codes of letters equal their capitals in ASCII, and small letters lie 32 higher:
    // 'Q' is 81, so without shift the text is 113, 'q'. Keys not listed here, such as the arrows,
    // get no text and act by their key code alone.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return QString(QChar(shift ? virtualKey : virtualKey + 32));
    if (virtualKey >= '0' && virtualKey <= '9') return QString(QChar(virtualKey));
    if (virtualKey == VK_SPACE) return QStringLiteral(" ");
    if (virtualKey == VK_RETURN) return QStringLiteral("\r");
    if (virtualKey == VK_ESCAPE) return QString(QChar(27));
    return QString();
}

void SendKey(QWidget* widget, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QApplication::sendEvent(widget, &press);
    // The press may have closed the window. The release is left out only when the widget has no
    // live window behind it and is also hidden; a widget still on screen gets it either way.
    if (!LookupWindow(WindowOfWidget(widget)) && !widget->isVisible()) return;
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// The control a handler acts on: there, shown and enabled, as a user needs.
Window* Usable(const TestDialog& dialog, int id)
{
    Window* control = DialogItem(LookupWindow(dialog.hwnd), id);
    if (!control || !control->widget) {
        Problem("dialog " + dialog.name + " has no control " + std::to_string(id));
        return nullptr;
    }
    // Qt reports a control as hidden or disabled when its parent is, so controls in a hidden or
    // disabled window are refused here too. Both refusals note a problem and return NULL, and the
    // caller then does nothing.
    if (!control->widget->isVisible() || !control->widget->isEnabled()) {
        Problem("control " + std::to_string(id) + " of dialog " + dialog.name + " cannot be used");
        return nullptr;
    }
    return control;
}

void FocusByMouse(Window* control)
{
    // A widget whose policy refuses focus by click leaves the focus where it was, as under a real
    // mouse.
    if (control->widget->focusPolicy() & Qt::ClickFocus) {
        control->widget->setFocus(Qt::MouseFocusReason);
        NoteFocus(control->hwnd);
    }
}

QListView* ListOf(Window* control)
{
    // The kind is checked before the cast, since only the widget of a list box may be treated as a
    // QListView. The flush comes before the list is handed out, so callers read lines and
    // selection after it.
    if (!control || control->control != CK_LISTBOX || !control->widget) return nullptr;
    FlushListBox(control);
    return static_cast<QListView*>(control->widget.data());
}

ListLines* LinesOf(QListView* list)
{
    // Holds only for list boxes of this library, whose model is a ListLines; pass a view from
    // ListOf or one already known to be a CK_LISTBOX.
    return static_cast<ListLines*>(list->model());
}

QPoint LinePoint(QListView* list, int line)
{
    QModelIndex index = list->model()->index(line, 0);
    // The scroll must come first: visualRect answers in viewport coordinates at the current scroll
    // position, so a line out of view would give a point outside the viewport. For the same reason
    // the clicks are sent to the viewport and not to the list.
    list->scrollTo(index);
    return list->visualRect(index).center();
}

QWidget* KeyTarget(Window* w)
{
    // A main window takes its keys in the client widget. Elsewhere the key goes to the focus
    // widget inside the window, or to the window itself when nothing in it has the focus. The
    // answer can be NULL once the widget is gone.
    if (w->kind == WK_MAIN) return w->client;
    QWidget* top = w->widget;
    QWidget* focus = top ? top->focusWidget() : nullptr;
    return focus ? focus : top;
}

bool AsksTitleAndCloseOnly(const QWidget* window)
{
    Qt::WindowFlags flags = window->windowFlags();
    Qt::WindowFlags others = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                             Qt::WindowContextHelpButtonHint | Qt::WindowShadeButtonHint;
    // Without the customize hint the host adds its usual buttons.
    return (flags & Qt::CustomizeWindowHint) && (flags & Qt::WindowTitleHint) &&
           (flags & Qt::WindowCloseButtonHint) && !(flags & others);
}

// ---- Where the driver takes over from the backend ---------------------------------

// The box is shown as the program shows it, and the key is pressed where its
// focus is once it is up; a box the key does not close is closed after a
// while and noted, so that the test never hangs.
int ShowBoxAndPress(HWND owner, LPCSTR text, LPCSTR caption, UINT style, int key)
{
    // DriverMessageBox has just logged this box, so it is the last entry. The index is kept and
    // not a reference, because another box logged meanwhile may move the vector's contents; the
    // bounds check below covers a log cleared in between.
    size_t entry = boxes.size() - 1;
    // ShowMessageBox does not return until the box is closed, so the key has to be queued
    // beforehand. A timer of 0 fires in the box's own event loop, once that is running.
    QTimer::singleShot(0, [key, entry]() {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        if (entry < boxes.size()) boxes[entry].titleAndCloseOnly = AsksTitleAndCloseOnly(box);
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        SendKey(target, QtKeyOf(key), Qt::NoModifier, KeyText(key, false));
    });
    bool closedByKey = true;
    QTimer::singleShot(3000, [&closedByKey]() {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->inherits("QMessageBox")) return;
        closedByKey = false;
        box->reject();
    });
    int answer = ShowMessageBox(owner, text, caption, style);
    if (!closedByKey) Problem(std::string("a message box was not closed by its key: ") + (text ? text : ""));
    return answer;
}

int DriverMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    // Logged before either path is taken, so that ShowBoxAndPress finds its entry at the end. A
    // NULL caption is logged as "Error", the title Windows gives such a box.
    boxes.push_back(TestMessageBoxEntry{owner, text ? text : "", caption ? caption : "Error", style});
    // A queued key wins over queued answers: the box is really shown, its own result is returned,
    // and `answers` stays as it is.
    if (!boxKeys.empty()) {
        int key = boxKeys.front();
        boxKeys.pop_front();
        return ShowBoxAndPress(owner, text, caption, style, key);
    }
    // Without a key the box is not shown and the caller gets its answer at once. After
    // TestAnswerMessageBoxes({IDYES, IDNO}) the first box answers IDYES, the second IDNO and a
    // third IDOK, with no problem noted.
    if (answers.empty()) return IDOK;
    int answer = answers.front();
    answers.pop_front();
    return answer;
}

void DriverDialogShown(Window* dialog)
{
    dialogLog.push_back(NameOf(dialog));
    HWND hwnd = dialog->hwnd;
    // Postponed so that the handler runs from the event loop and not in the middle of showing the
    // dialog. Only the handle is captured, since the Window may be gone by then; RunHandler looks
    // it up again.
    QTimer::singleShot(0, qApp, [hwnd]() { RunHandler(hwnd); });
}

std::vector<std::string> helpLog;

std::string BaseName(const std::string& path)
{
    // Only '/' separates: "/a/b/APP.HLP" gives "APP.HLP", and a name without a slash comes back
    // whole. This keeps the help log independent of where the program is installed.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LogEntry(const std::string& file, UINT command, DWORD data)
{
    // The data value is written only where it tells something: HELP_CONTEXT with 12 gives "APP.HLP
    // HELP_CONTEXT 12", while index and quit leave it out. A command not listed appears as its
    // number followed by the data.
    switch (command) {
    case HELP_INDEX: return file + " HELP_INDEX";
    case HELP_QUIT: return file + " HELP_QUIT";
    case HELP_CONTEXT: return file + " HELP_CONTEXT " + std::to_string(data);
    default: return file + " " + std::to_string(command) + " " + std::to_string(data);
    }
}

BOOL DriverWinHelp(LPCSTR helpFile, UINT command, DWORD data)
{
    helpLog.push_back(LogEntry(BaseName(helpFile ? helpFile : ""), command, data));
    return TRUE;
}

}  // namespace

// ---- The dialog a handler is given ------------------------------------------------

void TestDialog::click(int id)
{
    Window* control = Usable(*this, id);
    if (!control) return;
    QWidget* widget = control->widget;
    QPoint at = widget->rect().center();
    // Qt ignores a click on a check box or radio button beyond its indicator and label, so the
    // centre of a wide control with a short label could miss. The click is aimed at the indicator,
    // which the style places differently for the two kinds.
    if (control->control == CK_CHECKBOX) {
        QStyleOptionButton option;
        option.initFrom(widget);
        bool radio = qobject_cast<QRadioButton*>(widget) != nullptr;
        at = widget->style()
                 ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                  &option, widget)
                 .center();
    }
    // The focus moves before the click, so the control left behind loses it before the command
    // runs. Nothing touches the control after the click, because that click may end the dialog.
    FocusByMouse(control);
    ClickAt(widget, at);
}

void TestDialog::type(int id, const char* text)
{
    Window* control = Usable(*this, id);
    if (!control) return;
    // Must come before the cast below, which is valid only for a QLineEdit.
    if (control->control != CK_EDIT) {
        Problem("control " + std::to_string(id) + " of dialog " + name + " is not an edit field");
        return;
    }
    auto* edit = static_cast<QLineEdit*>(control->widget.data());
    edit->setFocus(Qt::OtherFocusReason);
    NoteFocus(control->hwnd);
    // With everything selected, the first key replaces the old contents. An empty or NULL text
    // sends no key at all, so the old contents stay, merely selected.
    edit->selectAll();
    QString typed = TextFromBytes(text ? text : "");
    for (QChar c : typed) {
        int key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        // Only ASCII letters and digits have a key code computed here: 'C' becomes Key_A + 2 with
        // Shift, '7' becomes Key_0 + 7. Any other character except the space goes out as
        // Key_unknown and reaches the field through its text alone.
        if (c.isLetter() && c.unicode() < 128) {
            key = Qt::Key_A + (c.toUpper().unicode() - 'A');
            if (c.isUpper()) modifiers = Qt::ShiftModifier;
        } else if (c.isDigit() && c.unicode() < 128) {
            key = Qt::Key_0 + (c.unicode() - '0');
        } else if (c == ' ') {
            key = Qt::Key_Space;
        }
        SendKey(edit, key, modifiers, QString(c));
    }
}

namespace {

// The list box of the dialog with the focus put in it by the mouse, when it
// has that line; else NULL, noted in TestProblems().
QListView* FocusedListWithLine(const TestDialog& dialog, int id, int line)
{
    Window* item = Usable(dialog, id);
    // ListOf passes a NULL item through, so a control refused by Usable is noted twice, once there
    // and once here. The order of the tests below matters, as LinesOf needs a list.
    QListView* list = ListOf(item);
    if (!list || line < 0 || line >= LinesOf(list)->Count()) {
        Problem("dialog " + dialog.name + " has no line " + std::to_string(line) + " in list " +
                std::to_string(id));
        return nullptr;
    }
    FocusByMouse(item);
    return list;
}

}  // namespace

void TestDialog::select(int id, int line, bool control)
{
    // With `control` the Ctrl key is held through the move, the press and the release. A missing
    // line has already been noted by FocusedListWithLine, and no click is sent.
    if (QListView* list = FocusedListWithLine(*this, id, line))
        ClickAt(list->viewport(), LinePoint(list, line), control ? Qt::ControlModifier : Qt::NoModifier);
}

void TestDialog::doubleClick(int id, int line)
{
    if (QListView* list = FocusedListWithLine(*this, id, line))
        DoubleClickAt(list->viewport(), LinePoint(list, line));
}

void TestDialog::key(int virtualKey, bool shift)
{
    // The key goes to whatever has the focus in the dialog, not to a chosen control. A dialog that
    // is already gone is passed over without noting a problem, unlike in click() and type().
    Window* d = LookupWindow(hwnd);
    if (!d || !d->widget) return;
    SendKey(KeyTarget(d), QtKeyOf(virtualKey), shift ? Qt::ShiftModifier : Qt::NoModifier,
            KeyText(virtualKey, shift));
}

void TestDialog::close()
{
    Window* d = LookupWindow(hwnd);
    // QWidget::close sends a close event, the same path as the close box in the title bar, so the
    // dialog can still refuse.
    if (d && d->widget) d->widget->close();
}

void TestDialog::minimize()
{
    Window* d = LookupWindow(hwnd);
    // The bit is added to the present state, so a maximized window keeps that state underneath.
    if (d && d->widget) d->widget->setWindowState(d->widget->windowState() | Qt::WindowMinimized);
}

void TestDialog::resize(int width, int height)
{
    Window* d = LookupWindow(hwnd);
    if (d && d->widget) d->widget->resize(width, height);
    // Layout follows from events, so they are run here; a handler can then measure the controls
    // straight after the call.
    TestProcessEvents();
}

void TestDialog::maximize()
{
    Window* d = LookupWindow(hwnd);
    if (d && d->widget) d->widget->showMaximized();
    TestProcessEvents();
}

std::pair<int, int> TestDialog::size() const
{
    Window* d = LookupWindow(hwnd);
    if (!d || !d->widget) return {0, 0};
    return {d->widget->width(), d->widget->height()};
}

bool TestDialog::minimized() const
{
    Window* d = LookupWindow(hwnd);
    return d && d->widget && d->widget->isMinimized();
}

std::string TestDialog::caption() const
{
    Window* d = LookupWindow(hwnd);
    return d ? d->title : std::string();
}

std::string TestDialog::text(int id) const
{
    // The vector starts filled with zeros, so the result is an empty string when GetDlgItemText
    // writes nothing.
    std::vector<char> buffer(HOST_PATH_ROOM * 4);
    GetDlgItemText(hwnd, id, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

int TestDialog::checked(int id) const
{
    return static_cast<int>(SendDlgItemMessage(hwnd, id, BM_GETCHECK, 0, 0));
}

std::vector<std::string> TestDialog::lines(int id) const
{
    std::vector<std::string> result;
    QListView* list = ListOf(DialogItem(LookupWindow(hwnd), id));
    if (!list) return result;
    ListLines* lines = LinesOf(list);
    // Built from pointer and length, so a zero byte inside a line does not cut it short. These are
    // the program's bytes, not the Unicode text the list draws.
    for (int i = 0; i < lines->Count(); i++) result.emplace_back(lines->Bytes(i), lines->Length(i));
    return result;
}

std::vector<int> TestDialog::selection(int id) const
{
    std::vector<int> result;
    QListView* list = ListOf(DialogItem(LookupWindow(hwnd), id));
    if (!list) return result;
    // Collected from the first line to the last, so the numbers ascend whatever order the lines
    // were selected in. An empty result stands both for no selection and for a control that is not
    // a list box.
    for (int i = 0; i < LinesOf(list)->Count(); i++)
        if (list->selectionModel()->isSelected(list->model()->index(i, 0))) result.push_back(i);
    return result;
}

void TestDialog::paint(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    if (!control || !control->widget) return;
    if (control->control == CK_LISTBOX) FlushListBox(control);
    // repaint() draws before it returns, where update() would only queue the drawing.
    control->widget->repaint();
}

QImage TestDialog::image(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    if (!control || !control->widget) return QImage();
    if (control->control == CK_LISTBOX) FlushListBox(control);
    return control->widget->grab().toImage();
}

bool TestDialog::enabled(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    return control && control->widget && control->widget->isEnabled();
}

bool TestDialog::fixedPitch(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    // QFontInfo describes the font actually found on this host, not the one asked for, so a
    // proportional substitute is noticed.
    return control && control->widget && QFontInfo(control->widget->font()).fixedPitch();
}

bool TestDialog::linesFit(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    QListView* list = ListOf(control);
    if (!list) return false;
    QFontMetrics metrics(list->font());
    // The viewport leaves out the frame and any scroll bar that takes up room. A line exactly as
    // wide as the viewport still fits, and an empty list fits as well.
    int room = list->viewport()->width();
    ListLines* lines = LinesOf(list);
    for (int i = 0; i < lines->Count(); i++)
        if (metrics.horizontalAdvance(lines->Text(i)) > room) return false;
    return true;
}

int TestDialog::rowsShown(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    QListView* list = ListOf(control);
    if (!list) return 0;
    // An empty list has no row to measure, so the font height stands in for it. The division below
    // counts whole rows only: 100 pixels with rows of 16 give 6.
    int row = LinesOf(list)->Count() > 0 ? list->sizeHintForRow(0) : QFontMetrics(list->font()).height();
    return row > 0 ? list->viewport()->height() / row : 0;
}

bool TestDialog::scrollsSideways(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    auto* area = control ? qobject_cast<QAbstractScrollArea*>(control->widget.data()) : nullptr;
    // Asks the policy, not the moment: a list whose bar appears only when needed counts even while
    // all its lines fit.
    return area && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

namespace {

// Pixels a button keeps clear between its text and its frame on each side.
const int kButtonClearance = 2;

// The width the control's text needs beyond the room it is given, 0 when it
// fits; each kind measured as its style draws it.
int Overrun(const Window* control)
{
    QWidget* widget = control->widget;
    QFontMetrics metrics(widget->font());
    QStyle* style = widget->style();
    switch (control->control) {
    case CK_TEXT: {
        auto* label = static_cast<QLabel*>(widget);
        QRect room = label->contentsRect();
        int flags = Qt::TextShowMnemonic | (label->wordWrap() ? Qt::TextWordWrap : 0);
        // The text is laid out in the label's width with nearly unlimited height, so wrapped lines
        // show as extra height. That is tested first: text 32 high in a label 20 high returns 12.
        // TextShowMnemonic keeps the '&' of a shortcut out of the measure.
        QRect needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, label->text());
        if (needed.height() > room.height()) return needed.height() - room.height();
        return std::max(0, needed.width() - room.width());
    }
    case CK_PUSHBUTTON:
    case CK_CHECKBOX: {
        auto* button = static_cast<QAbstractButton*>(widget);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        bool push = control->control == CK_PUSHBUTTON;
        QRect room = style->subElementRect(push ? QStyle::SE_PushButtonContents : QStyle::SE_CheckBoxContents,
                                           &option, button);
        // Only push buttons get the clearance. A text 50 wide needs 50 + 2 * 2 = 54, so in a room
        // of 48 the overrun is 6. A check box compares its bare text with the room beside its
        // indicator.
        int width =
            metrics.size(Qt::TextShowMnemonic, button->text()).width() + (push ? 2 * kButtonClearance : 0);
        return std::max(0, width - room.width());
    }
    case CK_GROUPBOX: {
        auto* box = static_cast<QGroupBox*>(widget);
        // Compared with the whole width of the box, as the title sits on its frame: a title 96
        // wide needs 100, so a box 90 wide is short by 10.
        return std::max(0, metrics.size(Qt::TextShowMnemonic, box->title()).width() + 2 * kButtonClearance -
                               box->width());
    }
    case CK_EDIT: {
        auto* edit = static_cast<QLineEdit*>(widget);
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom fills only the general options, so the frame width has to be set by hand before
        // the style is asked for the room inside it.
        option.lineWidth =
            edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        QMargins margins = edit->textMargins();
        // QLineEdit keeps two pixels of its own on each side of the text.
        int width = room.width() - margins.left() - margins.right() - 4;
        // displayText is what the field draws, so a password field is measured by its mask
        // characters. With a room of 100 and no margins 96 remain, and a text 110 wide overruns by
        // 14.
        return std::max(0, metrics.horizontalAdvance(edit->displayText()) - width);
    }
    case CK_LISTBOX: {
        auto* list = static_cast<QListView*>(widget);
        ListLines* lines = LinesOf(list);
        // Starting from 0 keeps the negative differences of lines that fit out of the result.
        int worst = 0;
        for (int i = 0; i < lines->Count(); i++)
            worst = std::max(worst, metrics.horizontalAdvance(lines->Text(i)) - list->viewport()->width());
        return worst;
    }
    default: return 0;
    }
}

}  // namespace

std::vector<std::string> TestDialog::cutTexts() const
{
    std::vector<std::string> cut;
    Window* d = LookupWindow(hwnd);
    if (!d || !d->widget) return cut;
    for (HWND c : d->controls) {
        Window* control = LookupWindow(c);
        // Hidden controls are left out, since their text cannot be cut on the screen.
        if (!control || !control->widget || !control->widget->isVisible()) continue;
        int over = Overrun(control);
        // An entry gives the number, the title, the width needed and the width there is: a control
        // 80 wide with an overrun of 6 reads 101 "Cancel" 86 > 80.
        if (over > 0)
            cut.push_back(std::to_string(control->id) + " \"" + control->title + "\" " +
                          std::to_string(control->widget->width() + over) + " > " +
                          std::to_string(control->widget->width()));
    }
    // The window manager's title bar shows the caption in the application
    // font beside an icon and a close box about a title bar high each.
    QFontMetrics title(QApplication::font());
    int needed = title.horizontalAdvance(d->widget->windowTitle()) + 4 * title.height();
    if (needed > d->widget->width())
        cut.push_back("caption \"" + d->title + "\" " + std::to_string(needed) + " > " +
                      std::to_string(d->widget->width()));
    return cut;
}

std::string TestDialog::toolTip(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    return control && control->widget ? control->widget->toolTip().toStdString() : std::string();
}

std::string TestDialog::shownText(int id) const
{
    Window* control = DialogItem(LookupWindow(hwnd), id);
    if (!control || !control->widget) return std::string();
    // Reads the widget itself, where text() asks through GetDlgItemText. A label or button keeps
    // the '&' of its shortcut, an edit field gives what it displays, and other kinds give an empty
    // string.
    if (auto* label = qobject_cast<QLabel*>(control->widget.data())) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control->widget.data()))
        return button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control->widget.data()))
        return edit->displayText().toStdString();
    return std::string();
}

int TestDialog::focus() const
{
    Window* focused = LookupWindow(GetFocus());
    // The parent test leaves out controls of other dialogs. 0 means that no control of this dialog
    // has the focus.
    return focused && focused->kind == WK_CONTROL && focused->parent == hwnd ? focused->id : 0;
}

bool TestDialog::titleAndCloseOnly() const
{
    Window* d = LookupWindow(hwnd);
    return d && d->widget && AsksTitleAndCloseOnly(d->widget);
}

bool TestDialog::savePng(const char* path) const
{
    return TestSaveWindowPng(hwnd, path);
}

// ---- The driver ------------------------------------------------------------------------

void TestResetAll()
{
    if (!active) {
        char here[HOST_PATH_ROOM];
        // If the directory cannot be read, startDirectory stays empty and the return to it further
        // down is skipped.
        if (getcwd(here, sizeof here)) startDirectory = here;
        const char* winIni = std::getenv("QUORVANE_WININI");
        hadWinIni = winIni != nullptr;
        if (winIni) savedWinIni = winIni;
    }
    active = true;
    userSeams.messageBox = DriverMessageBox;
    userSeams.dialogShown = DriverDialogShown;
    UseHostPrintQueues();
    // A dialog inside its own loop is ended, so that the loop can return to its caller; other top
    // windows are destroyed outright. The lookup is repeated for each handle because destroying
    // one window can take others with it.
    for (HWND hwnd : LiveWindows()) {
        Window* w = LookupWindow(hwnd);
        if (w && w->kind == WK_DIALOG && w->loop)
            EndDialog(hwnd, -1);
        else if (w && w->kind != WK_CONTROL)
            DestroyWindow(hwnd);
    }
    // A second pass drops whatever the first one left registered, such as controls and dialogs
    // that were only ended.
    for (HWND hwnd : LiveWindows())
        if (Window* w = LookupWindow(hwnd)) DropWindow(w);
    ClearPostedMessages();
    DropAllHooks();
    DropAllDrops();
    DropAllClasses();
    ResetCursor();
    // Cleared after the windows are gone: closing them runs window procedures, which may show
    // boxes or dialogs and would otherwise leave entries for the next test.
    handlers.clear();
    dialogLog.clear();
    problems.clear();
    answers.clear();
    boxKeys.clear();
    boxes.clear();
    TestLogHelpAndPrograms(true);
    KernelResetFaults();
    DosResetFaults();
    DosSetTestClock(nullptr);
    DosSetTestVolumeLabel(nullptr);
    if (!madeWinIni.empty()) std::remove(madeWinIni.c_str());
    madeWinIni.clear();
    // A variable that was not set at the start is removed again and not set to an empty value.
    if (hadWinIni)
        setenv("QUORVANE_WININI", savedWinIni.c_str(), 1);
    else
        unsetenv("QUORVANE_WININI");
    // Comes after problems.clear(), so a failure to return is still there for the next test to
    // see.
    if (!startDirectory.empty() && chdir(startDirectory.c_str()) != 0)
        Problem("cannot return to " + startDirectory);
    // Frees widgets given to deleteLater during the teardown now, before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::vector<std::string> TestDialogTemplateNames()
{
    std::vector<std::string> names;
    for (const DLGTEMPLATE* dialog : RegisteredDialogTemplates()) names.push_back(dialog->name);
    return names;
}

void TestOnDialog(std::function<void(TestDialog&)> handler)
{
    handlers.push_back(Handler{std::string(), std::move(handler)});
}

void TestOnDialog(const char* templateName, std::function<void(TestDialog&)> handler)
{
    // A NULL name is stored as empty and so accepts any dialog, like the overload without a name.
    handlers.push_back(Handler{templateName ? templateName : "", std::move(handler)});
}

int TestPendingDialogHandlers()
{
    // Not 0 at the end of a test when a dialog it waited for did not come up.
    return static_cast<int>(handlers.size());
}

const std::vector<std::string>& TestDialogLog()
{
    return dialogLog;
}

TestDialog TestDialogOf(HWND dialog)
{
    return TestDialog{dialog, NameOf(LookupWindow(dialog))};
}

const std::vector<std::string>& TestProblems()
{
    return problems;
}

void TestAnswerMessageBoxes(std::initializer_list<int> list)
{
    // Appended, so several calls queue up behind answers not yet used.
    answers.insert(answers.end(), list.begin(), list.end());
}

void TestPressOnMessageBoxes(std::initializer_list<int> keys)
{
    boxKeys.insert(boxKeys.end(), keys.begin(), keys.end());
}

const std::vector<TestMessageBoxEntry>& TestMessageBoxLog()
{
    // This is the live log and not a copy: it grows as boxes appear, and TestResetAll empties it.
    return boxes;
}

void TestLogHelpAndPrograms(bool on)
{
    userSeams.winHelp = on ? DriverWinHelp : nullptr;
    KernelSetExecLogging(on);
    // Both logs are emptied whether logging goes on or off, so read them before switching it off.
    helpLog.clear();
    KernelExecLog().clear();
}

const std::vector<std::string>& TestWinHelpLog()
{
    return helpLog;
}

const std::vector<std::string>& TestWinExecLog()
{
    return KernelExecLog();
}

bool TestMenuCommand(HWND window, int id)
{
    Window* w = LookupWindow(window);
    QAction* action = nullptr;
    QWidget* popup = nullptr;
    // A missing or disabled command answers false and triggers nothing, as a user could not choose
    // it.
    if (!w || !FindMenuCommand(w, id, &action, &popup) || !action->isEnabled()) return false;
    auto* menu = qobject_cast<QMenu*>(popup);
    // Opening the menu first makes QMenu emit aboutToShow, as it does for a user. A command that
    // sits directly in the menu bar has no QMenu and is triggered without this step.
    if (menu) menu->popup(w->widget->mapToGlobal(QPoint(0, 0)));
    action->trigger();
    if (menu) menu->hide();
    return true;
}

void TestMenuKey(HWND window, char letter)
{
    Window* w = LookupWindow(window);
    // The key enters at the native window, where shortcuts are resolved; a widget has that handle
    // only once its native window has been created.
    if (!w || !w->widget || !w->widget->windowHandle()) return;
    QWindow* handle = w->widget->windowHandle();
    // The letter may come in either case: 'f' becomes 'F' and then Key_A + 5. The cast to unsigned
    // char is needed because toupper and tolower are undefined for negative values.
    int key = Qt::Key_A + (std::toupper(static_cast<unsigned char>(letter)) - 'A');
    QString text(QChar(std::tolower(static_cast<unsigned char>(letter))));
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, Qt::AltModifier, text);
    qt_handleKeyEvent(handle, QEvent::KeyRelease, key, Qt::AltModifier, text);
}

void TestClick(HWND window, int x, int y, bool shift)
{
    Window* w = LookupWindow(window);
    if (!w || !w->client) return;
    ClickAt(w->client, QPoint(x, y), shift ? Qt::ShiftModifier : Qt::NoModifier);
}

void TestDoubleClick(HWND window, int x, int y)
{
    Window* w = LookupWindow(window);
    if (!w || !w->client) return;
    DoubleClickAt(w->client, QPoint(x, y));
}

bool TestScroll(HWND window, int bar, int code, int pos)
{
    Window* w = LookupWindow(window);
    if (!w || w->kind != WK_MAIN) return false;
    QScrollBar* scrollBar = bar == SB_VERT ? w->vbar.bar : bar == SB_HORZ ? w->hbar.bar : nullptr;
    // isHidden asks about the bar itself, so a bar counts even while the window around it is not
    // on the screen. A `bar` other than SB_VERT or SB_HORZ gives no scroll bar and ends here as
    // well.
    if (!scrollBar || scrollBar->isHidden()) return false;
    switch (code) {
    case SB_LINEUP: scrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case SB_LINEDOWN: scrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case SB_PAGEUP: scrollBar->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case SB_PAGEDOWN: scrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case SB_TOP: scrollBar->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case SB_BOTTOM: scrollBar->triggerAction(QAbstractSlider::SliderToMaximum); break;
    case SB_THUMBTRACK:
        // The slider stays down after a track, as during a drag, so several tracks can follow one
        // another until SB_THUMBPOSITION lets go.
        scrollBar->setSliderDown(true);
        scrollBar->setSliderPosition(pos);
        break;
    case SB_THUMBPOSITION:
        // Works alone or after tracking: the slider is pressed if it is not yet down, moved, and
        // then released. The move must come before the release, so that the final position is what
        // gets reported.
        if (!scrollBar->isSliderDown()) scrollBar->setSliderDown(true);
        scrollBar->setSliderPosition(pos);
        scrollBar->setSliderDown(false);
        break;
    default: return false;
    }
    return true;
}

bool TestScrollBarVisible(HWND window, int bar)
{
    Window* w = LookupWindow(window);
    if (!w || w->kind != WK_MAIN) return false;
    QScrollBar* scrollBar = bar == SB_VERT ? w->vbar.bar : bar == SB_HORZ ? w->hbar.bar : nullptr;
    return scrollBar && !scrollBar->isHidden();
}

int TestScrollBarShownPos(HWND window, int bar)
{
    Window* w = LookupWindow(window);
    if (!w || w->kind != WK_MAIN) return -1;
    QScrollBar* scrollBar = bar == SB_VERT ? w->vbar.bar : bar == SB_HORZ ? w->hbar.bar : nullptr;
    if (!scrollBar || scrollBar->isHidden()) return -1;
    // -1 means there is no visible bar, -2 that the slider and the value disagree. A slider
    // dragged to 40 while the value is still 10 gives -2.
    return scrollBar->sliderPosition() == scrollBar->value() ? scrollBar->value() : -2;
}

void TestKey(HWND window, int virtualKey, bool shift, bool control)
{
    Window* w = LookupWindow(window);
    if (!w) return;
    QWidget* target = KeyTarget(w);
    Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    if (control) modifiers |= Qt::ControlModifier;
    // With Ctrl held the text is left empty, so that Ctrl and a letter act as a command and are
    // not typed into the field.
    if (target) SendKey(target, QtKeyOf(virtualKey), modifiers, control ? QString() : KeyText(virtualKey, shift));
}

void TestWheel(HWND window, int delta, bool shift, bool sideways)
{
    Window* w = LookupWindow(window);
    if (!w || !w->client) return;
    QPoint at = w->client->rect().center();
    // Qt counts a positive angle as up or left. A delta of 120, one notch, thus scrolls up as (0,
    // 120) and sideways to the right as (-120, 0). The pixel delta stays empty, as with an
    // ordinary wheel.
    QPoint angle = sideways ? QPoint(-delta, 0) : QPoint(0, delta);
    Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QWheelEvent wheel(QPointF(at), QPointF(w->client->mapToGlobal(at)), QPoint(), angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->client, &wheel);
    TestProcessEvents();
}

bool TestDrop(HWND window, const std::vector<std::string>& paths)
{
    Window* w = LookupWindow(window);
    if (!w || !w->client) return false;
    QMimeData data;
    QList<QUrl> urls;
    // As a file manager hands them over: the path's bytes percent-encoded.
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/")));
    data.setUrls(urls);
    QPoint at = w->client->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->client, &enter);
    // A window that refuses the drag gets no drop, just as the host would not deliver one.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->client, &drop);
    bool taken = drop.isAccepted();
    TestProcessEvents();
    return taken;
}

void TestActivate(HWND window)
{
    Window* w = LookupWindow(window);
    if (!w || !w->widget) return;
    // The deactivation goes first, so that a window already active sees a change too. Both events
    // go straight to the widget and do not ask the window manager.
    QEvent leave(QEvent::WindowDeactivate);
    QApplication::sendEvent(w->widget, &leave);
    QEvent enter(QEvent::WindowActivate);
    QApplication::sendEvent(w->widget, &enter);
    TestProcessEvents();
}

void TestResizeClient(HWND window, int width, int height)
{
    Window* w = LookupWindow(window);
    if (!w || !w->client || !w->widget) return;
    // What the window has beyond its client area, menu and scroll bars included. A window of 640 x
    // 480 with a client of 620 x 430 has 20 x 50, so a client of 300 x 200 needs 320 x 250.
    QSize frame = w->widget->size() - w->client->size();
    w->widget->resize(frame + QSize(width, height));
    RelayoutMainWindow(w);
}

QImage TestWindowImage(HWND window)
{
    Window* w = LookupWindow(window);
    if (!w || w->kind != WK_MAIN) return QImage();
    // The image must have its size before anything is painted into it. The copy returned at the
    // end stays as it is when the window paints again.
    FitBackingImage(w);
    PaintIfNeeded(w);
    return w->backing.copy();
}

bool TestSaveWindowPng(HWND window, const char* path)
{
    Window* w = LookupWindow(window);
    if (!w || !w->widget || !path) return false;
    if (w->kind == WK_MAIN) {
        FitBackingImage(w);
        PaintIfNeeded(w);
    }
    return w->widget->grab().save(QString::fromLocal8Bit(path), "PNG");
}

HCURSOR TestCurrentCursor()
{
    return CurrentCursor();
}

void TestProcessEvents()
{
    // Handling one event can post another, so a single pass may leave work behind; the fixed
    // number of rounds keeps a window that repaints without end from hanging the test. Deferred
    // deletes are sent separately because processEvents may hold them back for an outer loop.
    for (int round = 0; round < 3; round++) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool TestWaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is asked before the deadline, so one that already holds succeeds even with a
    // timeout of 0, and it is tried once more after the last batch of events. It can run many
    // times and should have no side effects.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void TestSetClock(const struct tm* now)
{
    DosSetTestClock(now);
}

void TestSetVolumeLabel(const char* label)
{
    DosSetTestVolumeLabel(label);
}

std::string TestUseWinIni(const char* contents)
{
    if (!madeWinIni.empty()) std::remove(madeWinIni.c_str());
    // An unset and an empty TMPDIR both lead to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-test-winini-XXXXXX";
    // mkstemp writes the chosen name over the X characters, so it needs a writable buffer that
    // ends in a zero byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        Problem("cannot make a WIN.INI");
        return std::string();
    }
    std::string text = contents ? contents : "";
    // A short write counts as a failure. It is noted, but the file stays in use, so the test goes
    // on and the problem shows up in TestProblems(). NULL contents make an empty file.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) Problem("cannot write the WIN.INI");
    madeWinIni = name.data();
    setenv("QUORVANE_WININI", madeWinIni.c_str(), 1);
    return madeWinIni;
}
