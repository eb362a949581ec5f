// Dialog controls: static texts, icons and frames, group boxes, push
// buttons, plain check boxes, edit fields and list boxes; the messages each
// class takes; GetDlgItem and the item calls.
#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <strings.h>

#include "platform/gdi/gdi_backend.h"
#include "platform/user/listlines.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Pixels a push button keeps between its text and its frame on each side.
const int kButtonClearance = 3;

// Sends the parent WM_COMMAND in the 16-bit layout: the id in wParam, the control's handle in the
// low word of lParam and the notification code in the high word. The callers below touch the
// control no further afterwards, since the parent's handler may do anything with its windows.
void Notify(Window* control, int code)
{
    SendMessage(control->parent, WM_COMMAND, static_cast<WPARAM>(control->id),
                MAKELPARAM(control->hwnd, code));
}

// The extended style wins when both bits are set. The answer is an int that MakeListBox casts back
// to Qt's enum.
int SelectionMode(DWORD style)
{
    if (style & LBS_EXTENDEDSEL) return QAbstractItemView::ExtendedSelection;
    if (style & LBS_MULTIPLESEL) return QAbstractItemView::MultiSelection;
    return QAbstractItemView::SingleSelection;
}

// Asks the style, not the widget. Several list box messages answer LB_ERR depending on this, as
// they have a meaning in one kind of box alone.
bool MultipleSelection(const Window* control)
{
    return (control->controlStyle & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
}

// Sorted list boxes order their lines without regard to case, letters
// taken as capitals: so files come before the bracketed directories and
// drives of a directory listing.
int CompareLines(const QByteArray& a, const QByteArray& b)
{
    for (int i = 0;; i++) {
        // The end of a line counts as -1, below any byte, so a line sorts before its own
        // extensions: "AB" against "ABC" gives -1 - 67 at the third place. The casts to unsigned
        // char keep bytes above 127 from reaching toupper as negative numbers.
        int x = i < a.size() ? std::toupper(static_cast<unsigned char>(a[i])) : -1;
        int y = i < b.size() ? std::toupper(static_cast<unsigned char>(b[i])) : -1;
        // Equal lines leave the loop here too, when both have run out and x and y are -1.
        if (x != y || x < 0) return x - y;
    }
}

// The keys of the original platform's list box on the host's list view: a
// space picks or drops the caret's line and never jumps to the next line
// that begins with a blank, as document lines do; in a multiple-selection
// box a move with Shift held picks every line it passes over.
class ListBoxView : public QListView {
public:
    using QListView::QListView;

protected:
    void keyboardSearch(const QString& search) override
    {
        if (!search.startsWith(QLatin1Char(' '))) QListView::keyboardSearch(search);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        QModelIndex from = currentIndex();
        QListView::keyPressEvent(event);
        QModelIndex to = currentIndex();
        if (selectionMode() != MultiSelection || !(event->modifiers() & Qt::ShiftModifier) ||
            !Moves(event->key()) || !from.isValid() || !to.isValid() || from == to)
            return;
        bool down = from.row() < to.row();
        selectionModel()->select(QItemSelection(down ? from : to, down ? to : from),
                                 QItemSelectionModel::Select);
    }

    // Qt tells a screen reader of the list itself once this returns; the
    // caret's line is told after that, so that the line is what it reads and
    // what a Space then picks.
    void focusInEvent(QFocusEvent* event) override
    {
        QListView::focusInEvent(event);
        QMetaObject::invokeMethod(
            this, [this]() { TellCaretLine(); }, Qt::QueuedConnection);
    }
    // A line made current by the program (the hits of a query as it is
    // typed) while the keyboard is elsewhere is no move of the focus: this
    // Qt's list view tells a screen reader its line has the focus all the
    // same, and the reader leaves the field being typed into. Only a list
    // that has the keyboard tells of its caret.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (hasFocus())
            QListView::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous);
    }

private:
    void TellCaretLine()
    {
        if (!hasFocus() || !currentIndex().isValid() || !QAccessible::isActive()) return;
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(currentIndex().row());
        QAccessible::updateAccessibility(&focus);
    }
    static bool Moves(int key)
    {
        return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
               key == Qt::Key_Home || key == Qt::Key_End;
    }
};

// The cast is unchecked and holds because MakeListBox gives each list a ListLines as its model.
ListLines* LinesOf(QListView* list)
{
    return static_cast<ListLines*>(list->model());
}

// Queues a line for the end of an unsorted list box; the first one queued
// asks for the flush once the event loop runs again.
LRESULT QueueLine(Window* control, QListView* list, const char* text)
{
    ListLines* lines = LinesOf(list);
    // A flush is asked for when the queue goes from empty to one line; lines that follow join it.
    // If a message flushes the queue earlier, the pending call finds nothing staged and does no
    // harm.
    if (lines->Staged() == 0) {
        HWND hwnd = control->hwnd;
        // With the list as context object, Qt drops the call if the list is destroyed first. The
        // handle is captured and looked up again, so no Window pointer has to stay good until the
        // event loop runs.
        QMetaObject::invokeMethod(
            list,
            [hwnd]() {
                if (Window* w = LookupWindow(hwnd)) FlushListBox(w);
            },
            Qt::QueuedConnection);
    }
    if (!text) text = "";
    return lines->Stage(text, std::strlen(text));
}

// One list box message as its routine sees it: the line count after any
// queued lines went in, and wParam read as a line index.
struct ListCall {
    Window* control;
    QListView* list;
    ListLines* lines;
    // Taken once, before the routine runs: a routine that adds or removes lines must ask lines for
    // the new count.
    int count;
    // Signed, so that -1 can stand for "none", "the end" or "from the top", as each message has
    // it.
    int index;
    // Kept whole beside index for messages that use it as a flag or as a room, such as LB_SETSEL
    // and LB_GETSELITEMS.
    WPARAM wParam;
    LPARAM lParam;

    bool HasLine(int line) const
    {
        return line >= 0 && line < count;
    }
    // A null text reads as an empty one, so the routines can take its length without a check.
    const char* Text() const
    {
        const char* text = reinterpret_cast<const char*>(lParam);
        return text ? text : "";
    }
    QModelIndex Line(int line) const
    {
        return lines->index(line, 0);
    }
    bool Selected(int line) const
    {
        return list->selectionModel()->isSelected(Line(line));
    }
};

// A new line goes after the lines that sort with it or before it. The lines
// are in order, so the place is found by halving: a directory of many
// thousand files is listed without comparing each line with all the others.
LRESULT AddSortedLine(const ListCall& c)
{
    QByteArray line(c.Text());
    int low = 0, high = c.count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (CompareLines(QByteArray::fromRawData(c.lines->Bytes(middle), c.lines->Length(middle)), line) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    c.lines->Insert(low, line.constData(), static_cast<size_t>(line.size()));
    return low;
}

// An index of -1, like one equal to the count, appends; one beyond that is refused. The line goes
// where it is asked to go, without regard to LBS_SORT, while AddSortedLine counts on finding the
// lines in order.
LRESULT InsertLine(const ListCall& c)
{
    if (c.index > c.count) return LB_ERR;
    int at = c.index < 0 ? c.count : c.index;
    c.lines->Insert(at, c.Text(), std::strlen(c.Text()));
    return at;
}

LRESULT DeleteLine(const ListCall& c)
{
    if (!c.HasLine(c.index)) return LB_ERR;
    c.lines->Remove(c.index);
    // Asked afresh, because c.count still includes the line just removed.
    return c.lines->Count();
}

LRESULT ResetContent(const ListCall& c)
{
    // The selection and the current index are dropped while the lines they point to still exist;
    // then the lines go.
    c.list->selectionModel()->clear();
    c.lines->Clear();
    return 0;
}

// Selects or deselects one line, or every line for -1 (multiple selection).
LRESULT SetSelection(const ListCall& c)
{
    if (!MultipleSelection(c.control)) return LB_ERR;
    // This message carries the line in lParam and the select flag in wParam, so c.index is of no
    // use here.
    int line = static_cast<int>(c.lParam);
    QItemSelectionModel::SelectionFlags how =
        c.wParam ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    if (line == -1) {
        // One range for the whole box: line by line, each selection would be
        // merged into those before it, which grows with the square of the
        // lines.
        if (c.count > 0)
            c.list->selectionModel()->select(QItemSelection(c.Line(0), c.Line(c.count - 1)), how);
        return 0;
    }
    if (!c.HasLine(line)) return LB_ERR;
    c.list->selectionModel()->select(c.Line(line), how);
    return 0;
}

// Makes a line the current one as a click would in the box's selection mode.
void SetCurrentRow(const ListCall& c, int line)
{
    // Moving the current index as well as the selection keeps the keyboard's starting point on the
    // chosen line.
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::SelectCurrent;
    if (c.list->selectionMode() == QAbstractItemView::SingleSelection)
        how = QItemSelectionModel::ClearAndSelect;
    c.list->selectionModel()->setCurrentIndex(c.Line(line), how);
}

// Selects one line alone and brings it into view (single selection); a
// line out of range clears the selection.
LRESULT SelectOnly(const ListCall& c, int line)
{
    // Clearing comes before the range check on purpose: LB_SETCURSEL with -1 leaves nothing
    // selected and still answers LB_ERR.
    c.list->clearSelection();
    if (!c.HasLine(line)) return LB_ERR;
    SetCurrentRow(c, line);
    c.list->selectionModel()->select(c.Line(line), QItemSelectionModel::Select);
    return line;
}

LRESULT SetCurrentLine(const ListCall& c)
{
    if (MultipleSelection(c.control)) return LB_ERR;
    LRESULT answer = SelectOnly(c, c.index);
    // The view is scrolled for a line that exists; after LB_ERR there is nothing to show.
    if (answer != LB_ERR) c.list->scrollTo(c.Line(c.index));
    return answer;
}

LRESULT IsSelected(const ListCall& c)
{
    if (!c.HasLine(c.index)) return LB_ERR;
    return c.Selected(c.index) ? 1 : 0;
}

// The caret line of a multiple-selection box, the last selected line of a
// single-selection one.
LRESULT CurrentLine(const ListCall& c)
{
    if (MultipleSelection(c.control)) {
        // With no current line Qt gives an invalid index, whose row is -1; that becomes LB_ERR.
        int current = c.list->currentIndex().row();
        return current >= 0 ? current : LB_ERR;
    }
    LRESULT answer = LB_ERR;
    for (int i = 0; i < c.count; i++)
        if (c.Selected(i)) answer = i;
    return answer;
}

// The message tells no buffer size, so the caller must have room for the answer of LB_GETTEXTLEN
// plus one byte for the terminator, which is written here and not taken from the stored line.
LRESULT LineText(const ListCall& c)
{
    if (!c.HasLine(c.index) || !c.lParam) return LB_ERR;
    int length = c.lines->Length(c.index);
    char* out = reinterpret_cast<char*>(c.lParam);
    std::memcpy(out, c.lines->Bytes(c.index), static_cast<size_t>(length));
    out[length] = 0;
    return length;
}

LRESULT LineTextLength(const ListCall& c)
{
    if (!c.HasLine(c.index)) return LB_ERR;
    return c.lines->Length(c.index);
}

// Asks line by line, so the cost grows with the length of the box, not with the size of the
// selection.
LRESULT SelectionCount(const ListCall& c)
{
    if (!MultipleSelection(c.control)) return LB_ERR;
    LRESULT answer = 0;
    for (int i = 0; i < c.count; i++)
        if (c.Selected(i)) answer++;
    return answer;
}

// Copies the selected lines' indexes into lParam, at most wParam of them.
LRESULT SelectedLines(const ListCall& c)
{
    if (!MultipleSelection(c.control)) return LB_ERR;
    int* out = reinterpret_cast<int*>(c.lParam);
    int room = static_cast<int>(c.wParam);
    LRESULT answer = 0;
    for (int i = 0; i < c.count && answer < room && out; i++)
        if (c.Selected(i)) out[answer++] = i;
    return answer;
}

LRESULT TopLine(const ListCall& c)
{
    // The line under the viewport's top left corner. An empty box has none there and answers 0,
    // the same as a box scrolled to its first line.
    QModelIndex top = c.list->indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

LRESULT SetTopLine(const ListCall& c)
{
    if (!c.HasLine(c.index)) return LB_ERR;
    // Lines near the end may not reach the top, since the view does not scroll beyond its range.
    c.list->scrollTo(c.Line(c.index), QAbstractItemView::PositionAtTop);
    return 0;
}

// The line the arrows move from and a screen reader reads, brought into
// view; what is picked stays as it is.
LRESULT SetCaretLine(const ListCall& c)
{
    if (!c.HasLine(c.index)) return LB_ERR;
    c.list->selectionModel()->setCurrentIndex(c.Line(c.index), QItemSelectionModel::NoUpdate);
    c.list->scrollTo(c.Line(c.index));
    return 0;
}

// The first line after `index` (from the top for -1), wrapping round, that
// begins with lParam's text, case ignored.
LRESULT FindLine(const ListCall& c)
{
    const char* prefix = c.Text();
    int length = static_cast<int>(std::strlen(prefix));
    for (int k = 1; k <= c.count; k++) {
        // In a box of 5 lines with index 3 the order is 4, 0, 1, 2, 3, so the starting line itself
        // is tried last; for -1 it is 0 to 4. An empty box does not enter the loop, so the
        // remainder is not taken by zero.
        int i = (c.index < 0 ? k - 1 : c.index + k) % c.count;
        // The length test comes first so that the comparison stays within the bytes of the line.
        // An empty prefix matches the first line tried.
        if (c.lines->Length(i) >= length && strncasecmp(c.lines->Bytes(i), prefix, length) == 0) return i;
    }
    return LB_ERR;
}

// As FindLine, and a single-selection box selects the line found.
LRESULT SelectFoundLine(const ListCall& c)
{
    LRESULT found = FindLine(c);
    if (found != LB_ERR && !MultipleSelection(c.control)) SelectOnly(c, static_cast<int>(found));
    return found;
}

LRESULT ListBoxCall(UINT message, const ListCall& c)
{
    switch (message) {
    case LB_ADDSTRING: return AddSortedLine(c);
    case LB_INSERTSTRING: return InsertLine(c);
    case LB_DELETESTRING: return DeleteLine(c);
    case LB_RESETCONTENT: return ResetContent(c);
    case LB_SETSEL: return SetSelection(c);
    case LB_SETCURSEL: return SetCurrentLine(c);
    case LB_GETSEL: return IsSelected(c);
    case LB_GETCURSEL: return CurrentLine(c);
    case LB_GETTEXT: return LineText(c);
    case LB_GETTEXTLEN: return LineTextLength(c);
    case LB_GETCOUNT: return c.count;
    case LB_GETSELCOUNT: return SelectionCount(c);
    case LB_GETSELITEMS: return SelectedLines(c);
    case LB_GETTOPINDEX: return TopLine(c);
    case LB_SETTOPINDEX: return SetTopLine(c);
    case LB_SETCARETINDEX: return SetCaretLine(c);
    case LB_FINDSTRING: return FindLine(c);
    case LB_SELECTSTRING: return SelectFoundLine(c);
    default: return 0;
    }
}

// Lines added to an unsorted box are queued and go in together; any other
// message first puts the queued lines in. The routines' own changes of the
// selection send no notifications.
LRESULT ListBoxMessage(Window* control, QListView* list, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LB_ADDSTRING && !(control->controlStyle & LBS_SORT))
        return QueueLine(control, list, reinterpret_cast<const char*>(lParam));
    // Lines go in between paints, never while one is drawn.
    if (!control->ownerDrawing) FlushListBox(control);
    ListLines* lines = LinesOf(list);
    ListCall call = {control, list, lines, lines->Count(), static_cast<short>(wParam), wParam, lParam};
    control->programmatic = true;
    LRESULT answer = ListBoxCall(message, call);
    control->programmatic = false;
    return answer;
}

// What the user types lives in the widget, while title keeps the bytes the program last set.
// BytesFromText gives those very bytes back as long as the field still shows them, and UTF-8 once
// it was edited.
QByteArray ControlText(Window* control)
{
    if (control->control == CK_EDIT)
        return BytesFromText(static_cast<QLineEdit*>(control->widget.data())->text(), control->title);
    return QByteArray::fromStdString(control->title);
}

// An absolute host path, or one on a drive ("A:/DOCS"), and nothing else.
bool LooksLikePath(const QString& text)
{
    if (text.contains(QLatin1Char('\n'))) return false;
    if (text.startsWith(QLatin1Char('/'))) return true;
    // A drive needs its slash: "A:/DOCS" and "A:\DOCS" pass, "A:" and "A:DOCS" do not.
    return text.size() >= 3 && text[0].isLetter() && text[1] == QLatin1Char(':') &&
           (text[2] == QLatin1Char('/') || text[2] == QLatin1Char('\\'));
}

// A path is one line: one too long for its static text loses its middle
// ("/tmp/…/docs") and shows whole as the tooltip, so both of its ends stay
// in sight. Other texts wrap as their style says.
void ShowLabelText(Window* control)
{
    auto* label = static_cast<QLabel*>(control->widget.data());
    QString text = TextFromBytes(control->title.c_str());
    // Depends on the label's buddy, so the text has to be shown again if the buddy is set or
    // changed later.
    bool mnemonic = label->buddy() != nullptr && !(control->controlStyle & SS_NOPREFIX);
    DWORD kind = control->controlStyle & 0x0F;
    bool wraps = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
    QFontMetrics metrics(label->font());
    // The label must have its final geometry by now, as the width decides whether a path is
    // shortened; PlaceControl therefore calls this after setting it.
    int room = label->contentsRect().width();
    bool path = LooksLikePath(text);
    if (path && metrics.horizontalAdvance(text) > room) {
        QString shown = metrics.elidedText(text, Qt::ElideMiddle, room);
        // In a path "&" is a plain character, but a label with a buddy takes it for a mnemonic:
        // "/R&D" must be handed over as "/R&&D". Doubling comes after the shortening, so that the
        // width is measured on the text as seen.
        if (mnemonic) shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        label->setWordWrap(false);
        label->setText(shown);
        label->setToolTip(text);
        return;
    }
    label->setWordWrap(wraps && !path);
    label->setText(ShownLabel(text, mnemonic));
    // Removes the tooltip that a shortened path may have left from an earlier text.
    label->setToolTip(QString());
}

void SetControlText(Window* control, const char* text)
{
    control->title = text ? text : "";
    QString shown = TextFromBytes(control->title.c_str());
    QWidget* widget = control->widget;
    if (!widget) return;
    switch (control->control) {
    case CK_TEXT:
        ShowLabelText(control);
        UpdateDialogDescription(LookupWindow(control->parent));
        break;
    case CK_GROUPBOX: static_cast<QGroupBox*>(widget)->setTitle(shown); break;
    case CK_PUSHBUTTON:
    case CK_CHECKBOX: static_cast<QAbstractButton*>(widget)->setText(shown); break;
    case CK_EDIT: static_cast<QLineEdit*>(widget)->setText(shown); break;
    default: break;
    }
}

// Chooses the Qt class by the low four bits of the style and records the control's kind in
// c->control, on which the message code bases its casts. Radio buttons are filed under
// CK_CHECKBOX, so code for that kind may not assume a QCheckBox.
QWidget* MakeButton(Window* c, const QString& text, QWidget* parent)
{
    HWND hwnd = c->hwnd;
    QAbstractButton* button;
    switch (c->controlStyle & 0x0F) {
    case BS_GROUPBOX: {
        c->control = CK_GROUPBOX;
        // Returns early because QGroupBox is no QAbstractButton and has none of the click handling
        // below.
        return new QGroupBox(text, parent);
    }
    case BS_CHECKBOX:
    case BS_3STATE:
        c->control = CK_CHECKBOX;
        button = new PlainButton<QCheckBox>(text, parent);
        static_cast<QCheckBox*>(button)->setTristate((c->controlStyle & 0x0F) == BS_3STATE);
        break;
    case BS_AUTOCHECKBOX:
    case BS_AUTO3STATE:
        c->control = CK_CHECKBOX;
        button = new QCheckBox(text, parent);
        static_cast<QCheckBox*>(button)->setTristate((c->controlStyle & 0x0F) == BS_AUTO3STATE);
        break;
    case BS_RADIOBUTTON:
        c->control = CK_CHECKBOX;
        button = new PlainButton<QRadioButton>(text, parent);
        // Qt would otherwise treat radio buttons of one parent as a group: checking one would
        // uncheck its siblings, and the checked one would refuse to be unchecked by BM_SETCHECK.
        button->setAutoExclusive(false);
        break;
    case BS_AUTORADIOBUTTON:
        c->control = CK_CHECKBOX;
        button = new QRadioButton(text, parent);
        break;
    default: {
        c->control = CK_PUSHBUTTON;
        auto* push = new QPushButton(text, parent);
        // An auto-default button takes over the default mark when it gets the focus. Turned off,
        // the mark follows the style and BM_SETSTYLE.
        push->setAutoDefault(false);
        push->setDefault((c->controlStyle & 0x0F) == BS_DEFPUSHBUTTON);
        button = push;
        break;
    }
    }
    // The original platform set a check box's label 2 pixels or so from its
    // box; the host style's wider gap cuts the end off labels in templates
    // sized for that.
    if (c->control == CK_CHECKBOX) button->setStyleSheet(QStringLiteral("spacing: 2px;"));
    // Qt emits clicked for a press by the user but not for setChecked, so BM_SETCHECK sends the
    // parent no BN_CLICKED. The handle is looked up at each click, and a window that is gone is
    // passed over.
    QObject::connect(button, &QAbstractButton::clicked, button, [hwnd]() {
        if (Window* control = LookupWindow(hwnd)) Notify(control, BN_CLICKED);
    });
    return button;
}

QWidget* MakeStatic(Window* c, const QString& text, QWidget* parent)
{
    DWORD kind = c->controlStyle & 0x0F;
    if (kind == SS_ICON) {
        c->control = CK_ICON;
        auto* label = new QLabel(parent);
        // An icon control's text is the name of its icon. If no picture comes of it the label
        // stays empty.
        QPixmap icon = IconPixmap(LoadIcon(1, c->title.c_str()));
        if (!icon.isNull()) label->setPixmap(icon);
        return label;
    }
    // Relies on the order of the constants: the three filled rectangles come first, then the three
    // outlines, which is also why one comparison with SS_WHITERECT tells them apart below.
    if (kind >= SS_BLACKRECT && kind <= SS_WHITEFRAME) {
        c->control = CK_FRAME;
        auto* frame = new QFrame(parent);
        QColor colour = (kind == SS_BLACKRECT || kind == SS_BLACKFRAME) ? QColor(0, 0, 0)
                        : (kind == SS_GRAYRECT || kind == SS_GRAYFRAME) ? QColor(128, 128, 128)
                                                                        : QColor(255, 255, 255);
        QPalette palette = frame->palette();
        if (kind <= SS_WHITERECT) {
            palette.setColor(QPalette::Window, colour);
            // A child widget does not paint its palette's window colour unless told to.
            frame->setAutoFillBackground(true);
        } else {
            palette.setColor(QPalette::WindowText, colour);
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        }
        frame->setPalette(palette);
        return frame;
    }
    c->control = CK_TEXT;
    // The label has no buddy yet, so the mnemonic marks are taken out; ShowLabelText decides again
    // once the control is placed.
    auto* label = new QLabel(ShownLabel(text, false), parent);
    Qt::Alignment align = kind == SS_CENTER  ? Qt::AlignHCenter
                          : kind == SS_RIGHT ? Qt::AlignRight
                                             : Qt::AlignLeft;
    label->setAlignment(align | Qt::AlignTop);
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    return label;
}

QWidget* MakeEdit(Window* c, const QString& text, QWidget* parent)
{
    c->control = CK_EDIT;
    auto* edit = new QLineEdit(text, parent);
    // No limit of its own: a field takes as much as is typed.
    edit->setMaxLength(INT_MAX);
    edit->setFrame((c->controlStyle & WS_BORDER) != 0);
    DWORD align = c->controlStyle & 0x03;
    edit->setAlignment(align == ES_CENTER  ? Qt::AlignHCenter
                       : align == ES_RIGHT ? Qt::AlignRight
                                           : Qt::AlignLeft);
    if (c->controlStyle & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly((c->controlStyle & ES_READONLY) != 0);
    edit->setCursorPosition(0);
    // What the user types is told as it comes; the program's own WM_SETTEXT
    // is not.
    HWND hwnd = c->hwnd;
    QObject::connect(edit, &QLineEdit::textEdited, edit, [hwnd]() {
        if (Window* control = LookupWindow(hwnd)) Notify(control, EN_CHANGE);
    });
    return edit;
}

QWidget* MakeListBox(Window* c, QWidget* parent)
{
    c->control = CK_LISTBOX;
    HWND hwnd = c->hwnd;
    auto* list = new ListBoxView(parent);
    list->setModel(new ListLines(list));
    list->setSelectionMode(static_cast<QAbstractItemView::SelectionMode>(SelectionMode(c->controlStyle)));
    list->setVerticalScrollBarPolicy((c->controlStyle & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy((c->controlStyle & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                                      : Qt::ScrollBarAlwaysOff);
    list->setFrameShape((c->controlStyle & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setTextElideMode(Qt::ElideNone);
    list->setWordWrap(false);
    if (c->controlStyle & LBS_OWNERDRAWFIXED) DrawLinesForOwner(c, list);
    if (c->controlStyle & LBS_NOTIFY) {
        QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list, [hwnd]() {
            Window* control = LookupWindow(hwnd);
            if (control && !control->programmatic) Notify(control, LBN_SELCHANGE);
        });
        QObject::connect(list, &QAbstractItemView::doubleClicked, list, [hwnd](const QModelIndex&) {
            if (Window* control = LookupWindow(hwnd)) Notify(control, LBN_DBLCLK);
        });
    }
    return list;
}

}  // namespace

// A static text shows "&" as the mark of its mnemonic when it has a control
// to move the focus to, else as nothing ("&&" is an ampersand).
QString ShownLabel(const QString& text, bool mnemonic)
{
    if (mnemonic) return text;
    QString shown;
    // "&File" gives "File": the mark is stepped over and the character after it copied. In "a&&b"
    // the second "&" is that character, so "a&b" results. A lone "&" at the very end has nothing
    // to mark and is dropped.
    for (int i = 0; i < text.size(); i++) {
        if (text[i] == '&' && i + 1 < text.size())
            i++;
        else if (text[i] == '&')
            continue;
        shown += text[i];
    }
    return shown;
}

// Null for a control that is no list box or has lost its widget. Queued lines are not put in by
// this call; whoever needs the full count calls FlushListBox first.
ListLines* ListLinesOf(Window* control)
{
    if (control->control != CK_LISTBOX || !control->widget) return nullptr;
    return LinesOf(static_cast<QListView*>(control->widget.data()));
}

void FlushListBox(Window* control)
{
    ListLines* lines = ListLinesOf(control);
    if (!lines || lines->Staged() == 0) return;
    bool programmatic = control->programmatic;
    control->programmatic = true;
    lines->Commit();
    // A box that has the keyboard has its caret on a line, as one that took
    // the focus with its lines in: the arrows and a screen reader start there.
    auto* list = static_cast<QListView*>(control->widget.data());
    if (list->hasFocus() && !list->currentIndex().isValid() && lines->Count() > 0)
        list->selectionModel()->setCurrentIndex(lines->index(0, 0), QItemSelectionModel::NoUpdate);
    control->programmatic = programmatic;
}

Window* MakeControl(Window* dialog, const DLGCONTROL& control, const QFont& font)
{
    HWND dialogHwnd = dialog->hwnd;
    Window* c = NewWindow(WK_CONTROL);
    dialog = LookupWindow(dialogHwnd);
    c->parent = dialogHwnd;
    c->id = control.id;
    c->controlStyle = control.style;
    c->title = control.text ? control.text : "";
    QString text = TextFromBytes(c->title.c_str());
    QWidget* parent = dialog->widget;
    const char* cls = control.className ? control.className : "";
    QWidget* widget;
    if (strcasecmp(cls, "BUTTON") == 0)
        widget = MakeButton(c, text, parent);
    else if (strcasecmp(cls, "EDIT") == 0)
        widget = MakeEdit(c, text, parent);
    else if (strcasecmp(cls, "LISTBOX") == 0)
        widget = MakeListBox(c, parent);
    else
        widget = MakeStatic(c, text, parent);
    c->widget = widget;
    TagWidget(widget, c->hwnd);
    widget->setFont(font);
    widget->setMouseTracking(true);
    bool focusable = c->control == CK_PUSHBUTTON || c->control == CK_CHECKBOX || c->control == CK_EDIT ||
                     c->control == CK_LISTBOX;
    widget->setFocusPolicy(!focusable ? Qt::NoFocus : IsTabStop(c) ? Qt::StrongFocus : Qt::ClickFocus);
    if (control.style & WS_DISABLED) {
        c->disabled = true;
        widget->setEnabled(false);
    }
    if (c->control == CK_GROUPBOX || c->control == CK_FRAME) widget->lower();
    widget->show();
    return c;
}

void PlaceControl(Window* c, const DLGCONTROL& control, double unitX, double unitY)
{
    QWidget* widget = c->widget;
    if (!widget) return;
    // Each value is cut to whole pixels by itself: with unitX 1.75, an x of 10 lands at 17 and a
    // width of 33 becomes 57.
    QRect place(static_cast<int>(control.x * unitX), static_cast<int>(control.y * unitY),
                static_cast<int>(control.cx * unitX), static_cast<int>(control.cy * unitY));
    // An icon keeps the size of its picture, whatever the template says.
    if (c->control == CK_ICON && widget->sizeHint().isValid()) place.setSize(widget->sizeHint());
    widget->setGeometry(place);
    if (c->control == CK_TEXT) ShowLabelText(c);
}

// Answers by how many pixels the control's text is too wide: above 0 it does not fit, below 0
// there is room left. Kinds without a measured text, and a control with no widget, answer 0.
int TextOverrun(const Window* c)
{
    QWidget* widget = c->widget;
    if (!widget) return 0;
    QFontMetrics metrics(widget->font());
    QStyle* style = widget->style();
    switch (c->control) {
    case CK_TEXT: {
        auto* label = static_cast<QLabel*>(widget);
        QString text = TextFromBytes(c->title.c_str());
        // A path that does not fit is shortened instead.
        if (LooksLikePath(text)) return 0;
        QRect room = label->contentsRect();
        // A text that wraps may take the lines its height holds; one that
        // needs more must grow until it needs fewer.
        if (label->wordWrap()) {
            // The huge height leaves the width as the one limit. In a room of 100 by 32, a text
            // wrapping to 90 by 32 answers -10. If it needed 48 in height, its width on a single
            // line would count instead, say 260 - 100 = 160.
            QRect wrapped = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                 Qt::TextShowMnemonic | Qt::TextWordWrap, label->text());
            // Can still be above 0 when a single word is wider than the room.
            if (wrapped.height() <= room.height()) return wrapped.width() - room.width();
        }
        return metrics.size(Qt::TextShowMnemonic, label->text()).width() - room.width();
    }
    case CK_PUSHBUTTON:
    case CK_CHECKBOX: {
        auto* button = static_cast<QAbstractButton*>(widget);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        bool push = c->control == CK_PUSHBUTTON;
        // The style tells what is left beside the frame or the check mark. For a push button with
        // a text of 60 and contents of 62, the clearance of 3 on each side makes the overrun 4.
        QRect room = style->subElementRect(push ? QStyle::SE_PushButtonContents : QStyle::SE_CheckBoxContents,
                                           &option, button);
        // A button's text keeps clear of its frame.
        int clear = push ? 2 * kButtonClearance : 0;
        return metrics.size(Qt::TextShowMnemonic, button->text()).width() + clear - room.width();
    }
    case CK_GROUPBOX:
        return metrics.size(Qt::TextShowMnemonic, static_cast<QGroupBox*>(widget)->title()).width() +
               2 * kButtonClearance - widget->width();
    default: return 0;
    }
}

bool TakesFocus(const Window* control)
{
    if (control->disabled) return false;
    return control->control == CK_PUSHBUTTON || control->control == CK_CHECKBOX ||
           control->control == CK_EDIT || control->control == CK_LISTBOX;
}

// Every list box is a tab stop here, whatever its template says: the keys
// are the only way to its lines for a user who does not use the mouse.
bool IsTabStop(const Window* control)
{
    return (control->controlStyle & WS_TABSTOP) || control->control == CK_LISTBOX;
}

// Several controls may share an id. If a label and an edit field both have 5, the field is found
// even when the label comes first; labels, icons, frames and group boxes are returned when nothing
// else has the id. A null dialog is accepted, so callers pass LookupWindow's answer on directly.
Window* DialogItem(Window* dialog, int id)
{
    if (!dialog || dialog->kind != WK_DIALOG) return nullptr;
    Window* first = nullptr;
    for (HWND c : dialog->controls) {
        Window* control = LookupWindow(c);
        if (!control || control->id != id) continue;
        bool sendsCommands = control->control != CK_TEXT && control->control != CK_ICON &&
                             control->control != CK_FRAME && control->control != CK_GROUPBOX;
        if (sendsCommands) return control;
        if (!first) first = control;
    }
    return first;
}

LRESULT ControlMessage(Window* control, UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* widget = control->widget;
    if (!widget) return 0;
    switch (message) {
    case WM_SETTEXT: SetControlText(control, reinterpret_cast<const char*>(lParam)); return TRUE;
    case WM_GETTEXT: return CopyTextOut(ControlText(control), reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH: return ControlText(control).size();
    case WM_SETFONT: widget->setFont(GdiFontOf(static_cast<HFONT>(lParam))); return 0;
    default: break;
    }
    switch (control->control) {
    case CK_CHECKBOX: {
        auto* button = static_cast<QAbstractButton*>(widget);
        auto* box = qobject_cast<QCheckBox*>(button);
        if (message == BM_SETCHECK) {
            if (box && box->isTristate())
                box->setCheckState(wParam == 2 ? Qt::PartiallyChecked : wParam ? Qt::Checked : Qt::Unchecked);
            else
                button->setChecked(wParam != 0);
            return 0;
        }
        if (message == BM_GETCHECK) {
            if (box && box->checkState() == Qt::PartiallyChecked) return 2;
            return button->isChecked() ? 1 : 0;
        }
        if (message == BM_GETSTATE) return (button->isChecked() ? 1 : 0) | (button->isDown() ? 4 : 0);
        return 0;
    }
    case CK_PUSHBUTTON:
        if (message == BM_SETSTYLE)
            static_cast<QPushButton*>(widget)->setDefault((wParam & 0x0F) == BS_DEFPUSHBUTTON);
        if (message == BM_GETSTATE) return static_cast<QPushButton*>(widget)->isDown() ? 4 : 0;
        return 0;
    case CK_EDIT: {
        auto* edit = static_cast<QLineEdit*>(widget);
        if (message == EM_SETSEL) {
            int length = static_cast<int>(edit->text().size());
            int start = LOWORD(lParam);
            int end = HIWORD(lParam);
            if (start == 0xFFFF) {
                edit->deselect();
                return TRUE;
            }
            if (end == 0xFFFF || end > length) end = length;
            if (start > length) start = length;
            if (end < start) std::swap(start, end);
            edit->setSelection(start, end - start);
            return TRUE;
        }
        if (message == EM_GETSEL) {
            int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
            int end = edit->hasSelectedText() ? edit->selectionEnd() : start;
            return MAKELONG(start, end);
        }
        if (message == EM_LIMITTEXT) LimitEditBytes(control, edit, static_cast<int>(wParam));
        return 0;
    }
    case CK_LISTBOX: return ListBoxMessage(control, static_cast<QListView*>(widget), message, wParam, lParam);
    default: return 0;
    }
}

HWND GetDlgItem(HWND dialog, int id)
{
    Window* control = DialogItem(LookupWindow(dialog), id);
    if (control) return control->hwnd;
    // A child window the dialog made, known by the ID it was made with.
    for (HWND other : LiveWindows()) {
        Window* child = LookupWindow(other);
        if (child && child->kind == WK_MAIN && dialog && child->parent == dialog && child->id == id) return other;
    }
    return 0;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* control = LookupWindow(hwnd);
    return control && (control->kind == WK_CONTROL || control->parent) ? control->id : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    if (Window* control = DialogItem(LookupWindow(dialog), id))
        ControlMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int room)
{
    Window* control = DialogItem(LookupWindow(dialog), id);
    if (!control) {
        // The caller finds an empty string, not old contents, when the dialog has no such control.
        if (buffer && room > 0) buffer[0] = 0;
        return 0;
    }
    return CopyTextOut(ControlText(control), buffer, room);
}

// Goes straight to ControlMessage. A missing control answers 0, which cannot be told from a real 0
// such as the first line's index.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* control = DialogItem(LookupWindow(dialog), id);
    return control ? ControlMessage(control, message, wParam, lParam) : 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check)
{
    SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

// 0, 1, or 2 for partially checked; a control that is no check box or radio button gives 0.
UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}
