// Windows: the window table, window classes, the main window and the widgets
// behind it, and the calls that show, name, enable, focus, measure and end
// any window.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <map>
#include <memory>
#include <strings.h>

#include "platform/gdi/gdi_backend.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Owns each Window from NewWindow until DropWindow erases it. A Window* stays good while other
// entries come and go, but a message sent to a window may end it, so code that goes on after a
// SendMessage looks the handle up again.
std::map<HWND, std::unique_ptr<Window>> windows;
HWND nextHandle = 1;
// Each record sits behind its own pointer because windows keep a raw pointer to it in cls; growth
// of the vector must not move the records.
std::vector<std::unique_ptr<WindowClassRec>> classes;
// The window last noted as having the focus; GetFocus falls back on it when Qt names no focus
// widget of a live window.
HWND lastFocus = 0;
const char kHandleProperty[] = "quorvaneHwnd";
const int kDefaultWidth = 800;
const int kDefaultHeight = 600;

// The low bits hold a repeat count of 1, and bit 30 says the key was already down. A first press
// gives 0x00000001, an automatic repeat 0x40000001; keyReleaseEvent sets bits 30 and 31 as well,
// which makes 0xC0000001.
LPARAM KeyLParam(const QKeyEvent* event)
{
    LPARAM repeat = 1;
    LPARAM previous = event->isAutoRepeat() ? (1L << 30) : 0;
    return repeat | previous;
}

// The client area of a main window: shows the backing image and turns mouse,
// key and drop events into the window's messages.
class ClientWidget : public QWidget {
public:
    explicit ClientWidget(HWND hwnd) : hwnd_(hwnd)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // The backing image is painted over the client area, so Qt need not clear the background
        // before each paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        Window* w = LookupWindow(hwnd_);
        if (!w) return;
        // The program draws into the backing image first, so that the copy made next already holds
        // what it drew.
        PaintIfNeeded(w);
        ShowBackingImage(w, this);
    }
    void resizeEvent(QResizeEvent*) override
    {
        Window* w = LookupWindow(hwnd_);
        if (!w) return;
        // The image is fitted before WM_SIZE goes out, so a handler that draws at once finds it at
        // the new size, unless a live DC is holding the old one.
        FitBackingImage(w);
        SendMessage(hwnd_, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Buttons other than left and right give message 0, which Mouse drops.
        Mouse(event, event->button() == Qt::LeftButton    ? WM_LBUTTONDOWN
                     : event->button() == Qt::RightButton ? WM_RBUTTONDOWN
                                                          : 0);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        Mouse(event, event->button() == Qt::LeftButton    ? WM_LBUTTONUP
                     : event->button() == Qt::RightButton ? WM_RBUTTONUP
                                                          : 0);
    }
    // Qt reports the second press of a double click as a double click; the
    // first press has already arrived as a button-down.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        Window* w = LookupWindow(hwnd_);
        // Only a class with CS_DBLCLKS hears of double clicks; for others the second press is one
        // more button-down, so fast clicking loses no press.
        bool doubleClicks = w && w->cls && (w->cls->wc.style & CS_DBLCLKS);
        if (event->button() == Qt::LeftButton)
            Mouse(event, doubleClicks ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
        else if (event->button() == Qt::RightButton)
            Mouse(event, doubleClicks ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // WM_SETCURSOR goes ahead of the move it belongs to, so the pointer's shape is settled
        // before the program handles the new position.
        AskCursor(WM_MOUSEMOVE);
        Mouse(event, WM_MOUSEMOVE);
    }
    void enterEvent(QEnterEvent*) override
    {
        AskCursor(WM_MOUSEMOVE);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        QPoint at = event->position().toPoint();
        QPoint delta = event->angleDelta();
        // Some systems turn a wheel held with Shift into a sideways one
        // themselves; the program asks for Shift on its own.
        if (event->modifiers() & Qt::ShiftModifier && delta.y() == 0) delta = QPoint(0, delta.x());
        // A vertical turn wins when both directions are reported. With Shift held, a delta of
        // (120, 0) has just become (0, 120) and goes out as WM_MOUSEWHEEL. The sideways sign is
        // turned round because Qt and WM_MOUSEHWHEEL count opposite directions as positive: -120
        // from Qt is sent as 120.
        if (delta.y())
            Wheel(WM_MOUSEWHEEL, delta.y(), at);
        else if (delta.x())
            Wheel(WM_MOUSEHWHEEL, -delta.x(), at);
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        int key = VirtualKeyOf(event->key());
        // A key without a virtual key code sends nothing. The event is never passed to QWidget, so
        // it stays accepted and a child window's keys do not travel on to its parent as well.
        if (key) SendMessage(hwnd_, WM_KEYDOWN, static_cast<WPARAM>(key), KeyLParam(event));
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        int key = VirtualKeyOf(event->key());
        if (key) SendMessage(hwnd_, WM_KEYUP, static_cast<WPARAM>(key), KeyLParam(event) | (3L << 30));
    }
    // Tab is a key like any other for a main window; from a child window it
    // moves on to the next control.
    bool focusNextPrevChild(bool next) override
    {
        Window* w = LookupWindow(hwnd_);
        // Answering false makes Qt deliver Tab through keyPressEvent instead of moving the focus.
        return w && (w->style & WS_CHILD) ? QWidget::focusNextPrevChild(next) : false;
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        Window* w = LookupWindow(hwnd_);
        if (w && AcceptsDrop(w, event->mimeData())) event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        Window* w = LookupWindow(hwnd_);
        if (w && AcceptsDrop(w, event->mimeData())) event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        Window* w = LookupWindow(hwnd_);
        if (!w || !AcceptsDrop(w, event->mimeData())) return;
        event->acceptProposedAction();
        DropFiles(w, event->mimeData());
    }

private:
    // The delta is held to the range of a signed 16-bit number and travels as its bit pattern:
    // -120 becomes 0xFF88, which the receiver must read back as a signed 16-bit value. Without the
    // limits a very large turn would wrap and change direction.
    void Wheel(UINT message, int delta, QPoint at)
    {
        if (delta > 32767) delta = 32767;
        if (delta < -32768) delta = -32768;
        SendMessage(hwnd_, message, static_cast<WPARAM>(static_cast<uint16_t>(delta)),
                    MAKELPARAM(at.x(), at.y()));
    }
    // Qt's buttons() describes the state after the event, so a button-up message no longer carries
    // the released button among its key flags, while a button-down carries the pressed one.
    void Mouse(QMouseEvent* event, UINT message)
    {
        if (!message) return;
        QPoint at = event->position().toPoint();
        SendMessage(hwnd_, message, MouseKeyState(event->buttons(), event->modifiers()),
                    MAKELPARAM(at.x(), at.y()));
    }
    // The low word says the pointer is over the client area, the high word which mouse message
    // caused the question. A procedure that leaves it to DefWindowProc gets the class cursor.
    void AskCursor(UINT mouseMessage)
    {
        SendMessage(hwnd_, WM_SETCURSOR, static_cast<WPARAM>(hwnd_), MAKELPARAM(HTCLIENT, mouseMessage));
    }

    HWND hwnd_;
};

// The frame of a main window: its close box asks the window to close.
class MainWidget : public QWidget {
public:
    explicit MainWidget(HWND hwnd) : hwnd_(hwnd) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Qt must never close the widget by itself, since the program may refuse. The request
        // travels as WM_SYSCOMMAND, which DefWindowProc turns into WM_CLOSE and then into
        // DestroyWindow; a procedure can stop it at either message.
        event->ignore();
        Window* w = LookupWindow(hwnd_);
        if (!w || w->disabled || w->closeGrayed) return;
        SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    // The program hears when its window comes to the front, as WM_ACTIVATE.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
            // DropWindow leaves the widget to be deleted later, so events can still arrive once
            // the handle has left the table.
            if (LookupWindow(hwnd_))
                SendMessage(hwnd_, WM_ACTIVATE,
                            event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
        }
        return QWidget::event(event);
    }

private:
    HWND hwnd_;
};

class ApplicationFilter : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        return FilterApplicationEvent(target, event);
    }
};

// Class names match without regard to case, so "Main" and "MAIN" are one class. A null name finds
// nothing.
WindowClassRec* FindClass(LPCSTR name)
{
    if (!name) return nullptr;
    for (auto& cls : classes)
        if (strcasecmp(cls->name.c_str(), name) == 0) return cls.get();
    return nullptr;
}

// A child window's scroll bars and client area follow its new place at
// once, shown or not; a hidden one hears its size now, as Qt tells only a
// shown widget of its resizing.
void PlaceChildWindow(Window* w, const QRect& place)
{
    w->widget->setGeometry(place);
    // Outside in: the frame places the area of client and bars, which
    // places them.
    QLayout* layouts[] = {w->widget->layout(),
                          w->client->parentWidget() ? w->client->parentWidget()->layout() : nullptr};
    for (QLayout* layout : layouts)
        if (layout) {
            // Qt would otherwise put the layout off to a later event. Dropping the cached sizes
            // and activating now gives the client its new size before the backing image is fitted
            // to it.
            layout->invalidate();
            layout->activate();
        }
    FitBackingImage(w);
    if (!w->widget->isVisible())
        SendMessage(w->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->client->width(), w->client->height()));
}

// Carries the disabled flags over to the widgets without changing any flag. A control is usable
// only when neither it nor its dialog is disabled, so a control disabled on its own stays grey
// when its dialog is enabled again. For a main window the menu bar and the client area are
// switched, not the frame, which is why closeEvent tests the flag itself.
void ApplyEnabled(Window* w)
{
    if (!w->widget) return;
    if (w->kind == WK_MAIN) {
        if (w->menuBar) w->menuBar->setEnabled(!w->disabled);
        if (w->client && w->client->parentWidget()) w->client->parentWidget()->setEnabled(!w->disabled);
    } else if (w->kind == WK_DIALOG) {
        for (HWND c : w->controls)
            if (Window* control = LookupWindow(c))
                if (control->widget) control->widget->setEnabled(!w->disabled && !control->disabled);
    } else {
        Window* dialog = LookupWindow(w->parent);
        w->widget->setEnabled(!w->disabled && !(dialog && dialog->disabled));
    }
}

}  // namespace

// ---- The table --------------------------------------------------------------

Window* NewWindow(WindowKind kind)
{
    // Handles run from 1 to 0xFFFF and start again at 1; 0 is left out because it means no window,
    // and handles in use are passed over. After 0xFFFF comes 1, or 2 if window 1 still lives.
    // Moving on after each window also keeps a freed handle from being given out again at once.
    while (nextHandle == 0 || windows.count(nextHandle))
        nextHandle = nextHandle >= 0xFFFF ? 1 : nextHandle + 1;
    HWND hwnd = nextHandle;
    nextHandle = nextHandle >= 0xFFFF ? 1 : nextHandle + 1;
    auto w = std::make_unique<Window>();
    w->hwnd = hwnd;
    w->kind = kind;
    Window* raw = w.get();
    windows.emplace(hwnd, std::move(w));
    return raw;
}

Window* LookupWindow(HWND hwnd)
{
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

HWND WindowOfWidget(const QObject* widget)
{
    for (const QObject* o = widget; o; o = o->parent()) {
        QVariant tag = o->property(kHandleProperty);
        if (tag.isValid()) {
            HWND hwnd = tag.toUInt();
            // The nearest tagged ancestor decides. If its window is already gone the answer is 0,
            // and the search does not go on to an outer window.
            return LookupWindow(hwnd) ? hwnd : 0;
        }
    }
    return 0;
}

void TagWidget(QWidget* widget, HWND hwnd)
{
    widget->setProperty(kHandleProperty, static_cast<uint>(hwnd));
}

// Sends no message: DestroyWindow sends WM_DESTROY beforehand, and CreateWindow calls this
// directly when creation fails. The entry is erased last because the steps before it still read w;
// the caller must not use w afterwards.
void DropWindow(Window* w)
{
    HWND hwnd = w->hwnd;
    for (HWND c : w->controls) windows.erase(c);
    KillTimersOf(hwnd);
    EndNotificationsOf(hwnd);
    DropMenusOf(w);
    if (w->widget) {
        // The window disappears at once, but its deletion waits for the event loop, because this
        // may run inside one of the widget's own event handlers.
        w->widget->hide();
        w->widget->deleteLater();
    }
    if (lastFocus == hwnd) lastFocus = 0;
    windows.erase(hwnd);
}

// A copy of the handles, so a caller can destroy windows while walking it. Handles in it may die
// on the way, and each has to be looked up before use.
std::vector<HWND> LiveWindows()
{
    std::vector<HWND> live;
    for (auto& entry : windows) live.push_back(entry.first);
    return live;
}

void EnsureUserStarted()
{
    static ApplicationFilter* filter = nullptr;
    // Before the application object exists nothing is installed and nothing is remembered, so a
    // later call tries again; after that the one filter stays.
    if (filter || !qApp) return;
    filter = new ApplicationFilter;
    qApp->installEventFilter(filter);
}

void NoteFocus(HWND hwnd)
{
    lastFocus = hwnd;
}

void RelayoutMainWindow(Window* w)
{
    // Dialogs and controls leave here, which lets ShowWindow call this for any kind of window.
    if (w->kind != WK_MAIN || !w->widget || !w->client) return;
    if (QWidget* area = w->client->parentWidget())
        if (area->layout()) area->layout()->activate();
    if (w->widget->layout()) w->widget->layout()->activate();
    FitBackingImage(w);
}

void BringToFront(QWidget* widget)
{
    // The offscreen platform of the tests has no stacking to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) widget->raise();
    widget->activateWindow();
}

void DropAllClasses()
{
    // Windows point into these records, so none that still uses its class may be alive at this
    // point.
    classes.clear();
}

// ---- Classes and main windows -------------------------------------------------

ATOM RegisterClass(const WNDCLASS* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    // A name already registered, in whatever case, is refused with 0 and the first registration
    // stays as it was.
    if (FindClass(windowClass->lpszClassName)) return 0;
    auto cls = std::make_unique<WindowClassRec>();
    cls->name = windowClass->lpszClassName;
    cls->wc = *windowClass;
    if (windowClass->lpszMenuName) cls->menuName = windowClass->lpszMenuName;
    // The names were copied above. The caller's pointers are cleared, since its strings need not
    // outlive this call.
    cls->wc.lpszClassName = nullptr;
    cls->wc.lpszMenuName = nullptr;
    classes.push_back(std::move(cls));
    // The atom follows the order of registration: the first class gets 0xC000, the second 0xC001.
    return static_cast<ATOM>(0xC000 + classes.size() - 1);
}

// Enters the window in the table first, then builds and lays out its widgets, and only then sends
// WM_CREATE, so the procedure can already use the handle, the client area and the scroll bars. The
// window is shown last. An unknown class, a missing application object, an unusable parent or a
// refusal by WM_CREATE gives 0.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    WindowClassRec* cls = FindClass(className);
    if (!cls || !qApp) return 0;
    EnsureUserStarted();
    Window* w = NewWindow(WK_MAIN);
    HWND hwnd = w->hwnd;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->style = style;
    w->title = windowName ? windowName : "";

    Window* parentWindow = style & WS_CHILD ? LookupWindow(parent) : nullptr;
    // A child needs a living main window or dialog to sit in; a control cannot hold one. Without
    // WS_CHILD the parent argument is only passed on in the CREATESTRUCT.
    if ((style & WS_CHILD) && (!parentWindow || !parentWindow->widget || parentWindow->kind == WK_CONTROL)) {
        DropWindow(w);
        return 0;
    }
    QWidget* top;
    if (parentWindow) {
        w->parent = parent;
        // For a child window the menu argument carries its id, so no menu is attached to it.
        w->id = static_cast<int>(menu);
        top = new QWidget(parentWindow->kind == WK_MAIN ? parentWindow->client : parentWindow->widget.data());
    } else {
        top = new MainWidget(hwnd);
    }
    w->widget = top;
    TagWidget(top, hwnd);
    QVBoxLayout* layout = new QVBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!parentWindow) {
        // A menu given by the caller wins over the one named in the class.
        if (!menu && !cls->menuName.empty()) menu = LoadMenu(instance, cls->menuName.c_str());
        AttachMenu(w, menu);
        if (w->menuBar) layout->setMenuBar(w->menuBar);
    }

    QWidget* area = new QWidget(top);
    QGridLayout* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    ClientWidget* client = new ClientWidget(hwnd);
    TagWidget(client, hwnd);
    w->client = client;
    grid->addWidget(client, 0, 0);
    if (style & WS_VSCROLL) {
        QScrollBar* bar = new QScrollBar(Qt::Vertical, area);
        grid->addWidget(bar, 0, 1);
        AttachScrollBar(w, SB_VERT, bar);
    }
    if (style & WS_HSCROLL) {
        QScrollBar* bar = new QScrollBar(Qt::Horizontal, area);
        grid->addWidget(bar, 1, 0);
        AttachScrollBar(w, SB_HORZ, bar);
    }
    layout->addWidget(area);

    if (!parentWindow) {
        top->setWindowTitle(TextFromBytes(w->title.c_str()));
        if (cls->wc.hIcon) top->setWindowIcon(IconPixmap(cls->wc.hIcon));
        // Sizes that are the default or not positive become 800 by 600, each dimension on its own.
        // The menu bar and scroll bars lie inside this size, so the client area is smaller. Where
        // x is the default, y is not looked at and the placing is left to the system.
        top->resize(width == CW_USEDEFAULT || width <= 0 ? kDefaultWidth : width,
                    height == CW_USEDEFAULT || height <= 0 ? kDefaultHeight : height);
        if (x != CW_USEDEFAULT) top->move(x, y == CW_USEDEFAULT ? 0 : y);
    }
    if (parentWindow) {
        top->hide();
        PlaceChildWindow(w, QRect(x, y, width > 0 ? width : 1, height > 0 ? height : 1));
    }
    // Qt lays out lazily; doing it now lets the WM_CREATE handler measure and draw at the real
    // client size.
    RelayoutMainWindow(w);

    CREATESTRUCT create{param,      instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                        windowName, className};
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        // The handler may have destroyed the window before answering -1, so the handle is looked
        // up instead of trusting w.
        if (Window* still = LookupWindow(hwnd)) DropWindow(still);
        return 0;
    }
    if (!LookupWindow(hwnd)) return 0;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Child windows go first, then owned dialogs, then the window hears WM_DESTROY and leaves the
// table. A dialog with a running loop is only told to end, as its DialogBox call still has to
// return. Controls are refused, since they go with their dialog.
BOOL DestroyWindow(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    if (!w || w->destroying || w->kind == WK_CONTROL) return FALSE;
    // Makes a second call for the same window, for instance from its own WM_DESTROY handler,
    // return FALSE instead of starting over.
    w->destroying = true;
    for (HWND other : LiveWindows()) {
        Window* owned = LookupWindow(other);
        if (owned && owned->kind == WK_MAIN && owned->parent == hwnd) DestroyWindow(other);
    }
    for (HWND other : LiveWindows()) {
        Window* owned = LookupWindow(other);
        if (!owned || owned->kind != WK_DIALOG || owned->owner != hwnd) continue;
        if (owned->loop)
            EndDialog(other, -1);
        else
            DestroyWindow(other);
    }
    if (w->kind == WK_DIALOG && w->loop) {
        // A modal dialog ends its own loop; DialogBox then takes it down.
        w->destroying = false;
        EndDialog(hwnd, -1);
        return TRUE;
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    w = LookupWindow(hwnd);
    if (!w) return TRUE;
    // The owner and the focus are read before DropWindow, which frees w and clears lastFocus. If
    // the dialog or one of its controls had the focus, its owner is noted as having it, provided
    // the owner still lives.
    HWND owner = w->owner;
    bool hadFocus = lastFocus == hwnd;
    for (HWND c : w->controls) hadFocus = hadFocus || lastFocus == c;
    DropWindow(w);
    if (hadFocus) lastFocus = LookupWindow(owner) ? owner : 0;
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return LookupWindow(hwnd) != nullptr;
}

// The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int show)
{
    Window* w = LookupWindow(hwnd);
    if (!w || !w->widget) return FALSE;
    QWidget* widget = w->widget;
    BOOL wasVisible = widget->isVisible();
    // Controls and child windows know only shown and hidden: any value but SW_HIDE shows them, and
    // the minimized and maximized states do not apply.
    if (w->kind == WK_CONTROL || (w->style & WS_CHILD)) {
        widget->setVisible(show != SW_HIDE);
        RelayoutMainWindow(w);
        return wasVisible;
    }
    switch (show) {
    case SW_HIDE: widget->hide(); return wasVisible;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: widget->showMinimized(); break;
    case SW_SHOWMAXIMIZED: widget->showMaximized(); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: widget->showNormal(); break;
    default: widget->show(); break;
    }
    // These four ways of showing leave the active window alone; the others raise and activate this
    // one. The client area takes the focus only when no widget of the application has it.
    if (show != SW_SHOWNOACTIVATE && show != SW_SHOWNA && show != SW_SHOWMINNOACTIVE && show != SW_MINIMIZE) {
        BringToFront(widget);
        if (w->kind == WK_MAIN && w->client && !QApplication::focusWidget()) {
            w->client->setFocus();
            NoteFocus(hwnd);
        }
    }
    RelayoutMainWindow(w);
    return wasVisible;
}

// WM_PAINT is sent before this returns, so the backing image is up to date at once; Qt copies it
// to the screen with its next paint.
void UpdateWindow(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind != WK_MAIN) return;
    FitBackingImage(w);
    PaintIfNeeded(w);
    if (w->client) w->client->update();
}

void SetWindowText(HWND hwnd, LPCSTR text)
{
    Window* w = LookupWindow(hwnd);
    if (!w) return;
    if (w->kind == WK_CONTROL) {
        ControlMessage(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
        return;
    }
    // The title is kept as the program's own bytes and decoded only for display, so GetWindowText
    // gives back exactly what was set. A null text counts as an empty one.
    w->title = text ? text : "";
    if (w->widget) w->widget->setWindowTitle(TextFromBytes(w->title.c_str()));
    if (w->kind == WK_DIALOG) FitDialogCaption(w);
}

// For an unknown window the buffer still becomes an empty string when it has room. A control gets
// the room held between 0 and 0xFFFF: -1 becomes 0 and 70000 becomes 65535.
int GetWindowText(HWND hwnd, LPSTR buffer, int room)
{
    Window* w = LookupWindow(hwnd);
    if (!w) {
        if (buffer && room > 0) buffer[0] = 0;
        return 0;
    }
    if (w->kind == WK_CONTROL)
        return static_cast<int>(ControlMessage(w, WM_GETTEXT,
                                               static_cast<WPARAM>(room < 0        ? 0
                                                                   : room > 0xFFFF ? 0xFFFF
                                                                                   : room),
                                               reinterpret_cast<LPARAM>(buffer)));
    return CopyTextOut(QByteArray::fromStdString(w->title), buffer, room);
}

int GetWindowTextLength(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    if (w->kind == WK_CONTROL) return static_cast<int>(ControlMessage(w, WM_GETTEXTLENGTH, 0, 0));
    // Counts bytes without the terminator, not characters: an "é" in UTF-8 counts as 2.
    return static_cast<int>(w->title.size());
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system, so they are masked
        // off before the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETCURSOR:
        // FALSE says the cursor was not set; TRUE below says it was.
        if (static_cast<short>(LOWORD(lParam)) != HTCLIENT) return FALSE;
        SetCursor(w->kind == WK_MAIN && w->cls && w->cls->wc.hCursor ? w->cls->wc.hCursor : ArrowCursor());
        return TRUE;
    case WM_PAINT: {
        // A program that does not paint still has to have its invalid region taken back, which
        // BeginPaint does; otherwise the area would go on asking for WM_PAINT.
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_GETTEXT: return GetWindowText(hwnd, reinterpret_cast<LPSTR>(lParam), wParam);
    case WM_GETTEXTLENGTH: return GetWindowTextLength(hwnd);
    case WM_SETTEXT: SetWindowText(hwnd, reinterpret_cast<LPCSTR>(lParam)); return TRUE;
    default: return 0;
    }
}

HWND GetParent(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    // A dialog's owner may have gone before it, so the handle is given only while it is still in
    // the table.
    if (w->kind == WK_DIALOG) return LookupWindow(w->owner) ? w->owner : 0;
    return w->parent;
}

// The result is the former state, TRUE if the window was disabled, not a sign of success. Only
// this window's own flag changes; ApplyEnabled works out what that means for the widgets.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = LookupWindow(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = w->disabled;
    w->disabled = !enable;
    ApplyEnabled(w);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    return w && !w->disabled;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    return w && w->widget && w->widget->isVisible();
}

// Qt's answer comes first. The noted window covers the times when no widget has the focus, for
// instance while the application is not active.
HWND GetFocus()
{
    if (QWidget* focus = QApplication::focusWidget())
        if (HWND hwnd = WindowOfWidget(focus)) return hwnd;
    return LookupWindow(lastFocus) ? lastFocus : 0;
}

HWND SetFocus(HWND hwnd)
{
    HWND previous = GetFocus();
    Window* w = LookupWindow(hwnd);
    if (!w) return previous;
    QWidget* target = w->kind == WK_MAIN ? w->client : w->widget.data();
    if (target) target->setFocus(Qt::OtherFocusReason);
    // Noted even if Qt cannot give the focus yet, as in a window that is not active, so that
    // GetFocus then names the window the program chose. The result is the holder before the call.
    NoteFocus(hwnd);
    return previous;
}

void GetClientRect(HWND hwnd, RECT* rect)
{
    if (!rect) return;
    *rect = RECT{0, 0, 0, 0};
    Window* w = LookupWindow(hwnd);
    if (!w || !w->widget) return;
    QSize size;
    if (w->kind == WK_MAIN) {
        // A layout still pending would give the old size.
        RelayoutMainWindow(w);
        size = w->client ? w->client->size() : QSize();
    } else if (w->kind == WK_CONTROL && w->control == CK_LISTBOX) {
        // Until the list box is first shown its viewport is not laid out; its
        // client area is then the inside of its frame (WM_INITDIALOG measures it).
        auto* area = static_cast<QAbstractScrollArea*>(w->widget.data());
        size = area->isVisible() ? area->viewport()->size() : area->contentsRect().size();
    } else {
        size = w->widget->size();
    }
    rect->right = size.width();
    rect->bottom = size.height();
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    Window* w = LookupWindow(hwnd);
    if (!w || !w->widget) return FALSE;
    // Width and height are at least 1, so a size of 0 or less never reaches the widget.
    QRect place(x, y, width > 0 ? width : 1, height > 0 ? height : 1);
    if (w->kind == WK_MAIN && (w->style & WS_CHILD))
        PlaceChildWindow(w, place);
    else
        w->widget->setGeometry(place);
    if (repaint) w->widget->update();
    return TRUE;
}

WORD GetClassWord(HWND hwnd, int index)
{
    Window* w = LookupWindow(hwnd);
    if (!w) return 0;
    // Dialogs and controls have no class record; they answer only for the cursor, with the arrow.
    if (w->kind != WK_MAIN || !w->cls) return index == GCW_HCURSOR ? static_cast<WORD>(ArrowCursor()) : 0;
    switch (index) {
    case GCW_HCURSOR: return static_cast<WORD>(w->cls->wc.hCursor);
    case GCW_HICON: return static_cast<WORD>(w->cls->wc.hIcon);
    case GCW_HBRBACKGROUND: return static_cast<WORD>(w->cls->wc.hbrBackground);
    case GCW_STYLE: return static_cast<WORD>(w->cls->wc.style);
    default: return 0;
    }
}

// Writes to the record shared by all windows of the class, not to this window alone. DefWindowProc
// reads the cursor from there each time, so a new one counts from the next WM_SETCURSOR. The
// result is the former value, or 0 for an index not listed here.
WORD SetClassWord(HWND hwnd, int index, WORD value)
{
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind != WK_MAIN || !w->cls) return 0;
    WORD old = GetClassWord(hwnd, index);
    switch (index) {
    case GCW_HCURSOR: w->cls->wc.hCursor = value; break;
    case GCW_HICON: w->cls->wc.hIcon = value; break;
    case GCW_HBRBACKGROUND: w->cls->wc.hbrBackground = value; break;
    case GCW_STYLE: w->cls->wc.style = value; break;
    default: return 0;
    }
    return old;
}
