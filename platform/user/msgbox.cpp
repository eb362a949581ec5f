// Message boxes: a modal QMessageBox with the icon and buttons of the style,
// owned by the owner's window. Under the test driver the box is logged and
// answered instead of shown.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "platform/user/user.h"
#include "platform/user/seams.h"
#include "platform/user/userstate.h"

namespace {

// Ties a Qt button to the ID the caller gets back. The place of a choice in its list also counts:
// it is what the MB_DEFBUTTON styles select by.
struct Choice {
    QMessageBox::StandardButton button;
    int answer;
};

// A type that is not listed, MB_OK among them, gets the single OK, so the list is never empty.
std::vector<Choice> ChoicesOf(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Brings its window back when it is minimized. As a child of that window it is deleted with it, so
// nobody else has to keep the pointer.
class MinimizeGuard : public QObject {
public:
    explicit MinimizeGuard(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized()) {
            QPointer<QWidget> window = window_;
            // A filter runs before the window handles the event, so the restore waits for the next
            // turn of the event loop. The window may be gone by then, hence the QPointer.
            QTimer::singleShot(0, this, [window]() {
                if (!window) return;
                // Clears only the minimized bit; a maximized window comes back maximized.
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->show();
                window->raise();
                window->activateWindow();
            });
        }
        return false;
    }

private:
    QWidget* window_;
};

}  // namespace

void KeepFromMinimizing(QWidget* window)
{
    window->installEventFilter(new MinimizeGuard(window));
}

UserSeams userSeams = {nullptr, nullptr, nullptr};

// Qt::CustomizeWindowHint turns off the default title bar hints, so the window asks only for the
// parts added here.
Qt::WindowFlags DialogWindowFlags(bool title, bool closeBox)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (title) flags |= Qt::WindowTitleHint;
    if (closeBox) flags |= Qt::WindowCloseButtonHint;
    return flags;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    // A set seam takes the whole call; ShowMessageBox itself never looks at it.
    if (userSeams.messageBox) return userSeams.messageBox(owner, text, caption, style);
    return ShowMessageBox(owner, text, caption, style);
}

int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    if (!qApp) return 0;
    EnsureUserStarted();
    Window* w = LookupWindow(owner);
    // The owner may be a control, so the box is parented to the top-level window around it.
    // Without a widget it has no parent.
    QWidget* parent = w && w->widget ? w->widget->window() : nullptr;
    QMessageBox box(IconOf(style), TextFromBytes(caption ? caption : "Error"),
                    TextFromBytes(text ? text : ""), QMessageBox::NoButton, parent);
    std::vector<Choice> choices = ChoicesOf(style);
    QMessageBox::StandardButtons buttons;
    for (const Choice& choice : choices) buttons |= choice.button;
    box.setStandardButtons(buttons);
    // The index counts from 0. MB_YESNO with MB_DEFBUTTON3 gives 2, past its two choices, so no
    // default is set and Qt picks one.
    int defaultIndex = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
    if (defaultIndex < static_cast<int>(choices.size())) box.setDefaultButton(choices[defaultIndex].button);
    box.setWindowModality(Qt::ApplicationModal);
    // After the modality: QMessageBox sets its own flags when that changes.
    box.setWindowFlags(DialogWindowFlags(true, true));
    KeepFromMinimizing(&box);
    // exec runs its own event loop, in which the focus window can be destroyed, so the handle is
    // looked up again before the focus goes back.
    HWND focus = GetFocus();
    int shown = box.exec();
    if (LookupWindow(focus)) SetFocus(focus);
    for (const Choice& choice : choices)
        if (choice.button == shown) return choice.answer;
    // Escape or the close box: the box's Cancel, or its only button.
    for (const Choice& choice : choices)
        if (choice.answer == IDCANCEL) return IDCANCEL;
    return choices.size() == 1 ? choices[0].answer : IDCANCEL;
}
