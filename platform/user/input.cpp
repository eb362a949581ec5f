// Keys and the mouse: virtual-key codes, the key state, and the application's
// event filter that gives the message filter hook the keys of modal dialogs
// and message boxes first, takes Enter and Escape as the dialog manager
// does, and asks dialogs for their cursor.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>

#include <set>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Notes keys and modifiers as events pass through the application's filter, and answers key state
// queries from those notes. FilterApplicationEvent stores the modifiers of a key or mouse event,
// then enters a pressed key in keysDown, and only then offers the key to the hook, so a hook that
// calls GetKeyState finds it down already. Shift, Control and Alt are read from the latest
// modifiers, other keys from the set. Both directions of key translation share one table.
Qt::KeyboardModifiers modifiers;
std::set<int> keysDown;

struct KeyPair {
    int qt;
    int vk;
};

const KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},   {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},  {Qt::Key_Alt, VK_MENU},      {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},     {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},        {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},      {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Plus, VK_OEM_PLUS}, {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Minus, VK_OEM_MINUS},
};

// Qt hands a key first to the focus widget of its window and then, while it
// is ignored, to each parent in turn; the hook sees it once, at the first.
bool FirstReceiver(QWidget* widget)
{
    QWidget* top = widget->window();
    QWidget* focus = top->focusWidget();
    return widget == (focus ? focus : top);
}

// Bit 0 is a repeat count of one and bit 30 says the key was down before, so a held key gives
// 0x40000001.
LPARAM KeyLParam(const QKeyEvent* event)
{
    return 1 | (event->isAutoRepeat() ? (1L << 30) : 0);
}

// True means the key is used up and must not reach the widget. A key without a virtual code passes
// by, unseen by the hook.
bool FilterDialogKey(Window* dialog, QWidget* widget, QKeyEvent* key)
{
    int vk = VirtualKeyOf(key->key());
    if (!vk) return false;
    HWND hwnd = dialog->hwnd;
    if (dialog->loop) {
        HWND from = WindowOfWidget(widget);
        MSG msg{from ? from : hwnd, WM_KEYDOWN, static_cast<WPARAM>(vk), KeyLParam(key), 0, POINT{0, 0}};
        if (CallMessageFilter(MSGF_DIALOGBOX, &msg)) return true;
        // The hook may have destroyed the dialog, so the pointer is fetched again by handle. With
        // the dialog gone, the key counts as taken.
        dialog = LookupWindow(hwnd);
        if (!dialog) return true;
    }
    if (vk == VK_RETURN || vk == VK_ESCAPE) {
        DialogKey(dialog, vk);
        return true;
    }
    return false;
}

// A zero answer from the dialog means that it chose no cursor, and the arrow is set. Where the
// widget has no window of its own, wParam names the dialog itself.
void AskDialogCursor(Window* dialog, QWidget* widget)
{
    HWND under = WindowOfWidget(widget);
    HWND hwnd = dialog->hwnd;
    if (!SendMessage(hwnd, WM_SETCURSOR, static_cast<WPARAM>(under ? under : hwnd),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)))
        SetCursor(ArrowCursor());
}

}  // namespace

// Letters, digits and F1 to F12 run in sequence on both sides, so an offset does: Key_C is two
// past Key_A and gives 'C'. Zero means the key has no code here.
int VirtualKeyOf(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
    for (const KeyPair& pair : kKeys)
        if (pair.qt == qtKey) return pair.vk;
    return 0;
}

int QtKeyOf(int virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z') return Qt::Key_A + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9') return Qt::Key_0 + (virtualKey - '0');
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return Qt::Key_F1 + (virtualKey - VK_F1);
    for (const KeyPair& pair : kKeys)
        if (pair.vk == virtualKey) return pair.qt;
    return 0;
}

void NoteModifiers(Qt::KeyboardModifiers now)
{
    modifiers = now;
}

WPARAM MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers now)
{
    WPARAM state = 0;
    if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
    if (buttons & Qt::RightButton) state |= MK_RBUTTON;
    if (now & Qt::ShiftModifier) state |= MK_SHIFT;
    if (now & Qt::ControlModifier) state |= MK_CONTROL;
    return state;
}

// A key that is down gives -128, so a caller can test the sign. The low toggle bit stays clear,
// for Caps Lock too.
int GetKeyState(int virtualKey)
{
    bool down;
    switch (virtualKey) {
    case VK_SHIFT: down = modifiers & Qt::ShiftModifier; break;
    case VK_CONTROL: down = modifiers & Qt::ControlModifier; break;
    case VK_MENU: down = modifiers & Qt::AltModifier; break;
    default: down = keysDown.count(virtualKey) > 0; break;
    }
    return down ? -128 : 0;
}

// A dialog's control that gets the focus otherwise than by the mouse (the
// first control as the dialog opens, the program's SetFocus) shows its focus
// ring, as a Tab would have left it: keyboard users see where they are from
// the start.
void ShowFocusRing(QObject* target, Qt::FocusReason reason)
{
    if (!target->isWidgetType() || reason == Qt::MouseFocusReason) return;
    QWidget* widget = static_cast<QWidget*>(target);
    Window* top = LookupWindow(WindowOfWidget(widget->window()));
    if (!top || top->kind != WK_DIALOG || widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    widget->update();
}

bool FilterApplicationEvent(QObject* target, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: NoteModifiers(static_cast<QInputEvent*>(event)->modifiers()); break;
    case QEvent::FocusIn:
        if (HWND hwnd = WindowOfWidget(target)) NoteFocus(hwnd);
        ShowFocusRing(target, static_cast<QFocusEvent*>(event)->reason());
        return false;
    default: break;
    }
    if (!target->isWidgetType()) return false;
    QWidget* widget = static_cast<QWidget*>(target);
    QWidget* top = widget->window();
    // A message box is a window of its own, though its owner's dialog is its
    // parent: its keys are its own, never the dialog's beneath.
    bool messageBox = qobject_cast<QMessageBox*>(top) != nullptr;
    Window* dialog = messageBox ? nullptr : LookupWindow(WindowOfWidget(top));
    if (dialog && dialog->kind != WK_DIALOG) dialog = nullptr;

    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FirstReceiver(widget) && !key->isAutoRepeat()) keysDown.erase(VirtualKeyOf(key->key()));
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!FirstReceiver(widget)) return false;
        if (int vk = VirtualKeyOf(key->key())) keysDown.insert(vk);
        if (dialog) return FilterDialogKey(dialog, widget, key);
        if (messageBox) {
            MSG msg{0, WM_KEYDOWN, static_cast<WPARAM>(VirtualKeyOf(key->key())), KeyLParam(key),
                    0, POINT{0, 0}};
            return msg.wParam && CallMessageFilter(MSGF_MESSAGEBOX, &msg);
        }
        return false;
    }
    if (dialog && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove))
        AskDialogCursor(dialog, widget);
    return false;
}
