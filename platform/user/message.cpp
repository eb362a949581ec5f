// Messages: the posted-message queue over the Qt event loop, GetMessage and
// PeekMessage, sending and dispatching.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <deque>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

std::deque<MSG> posted;

// Posted messages to windows are delivered from the Qt loop, whichever loop
// is running: the program's GetMessage loop or a modal dialog's. The quit
// request waits for GetMessage.
class PostedMessagePump : public QObject {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User) return QObject::event(event);
        DeliverPostedMessages();
        return true;
    }
};

PostedMessagePump* Pump()
{
    static PostedMessagePump* pump = new PostedMessagePump;
    return pump;
}

bool TakePosted(MSG* msg)
{
    if (posted.empty()) return false;
    *msg = posted.front();
    posted.pop_front();
    return true;
}

}  // namespace

LRESULT DeliverMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (w->kind) {
    case WK_MAIN: return w->proc ? w->proc(w->hwnd, message, wParam, lParam) : 0;
    case WK_DIALOG: return w->dlgProc ? w->dlgProc(w->hwnd, message, wParam, lParam) : 0;
    case WK_CONTROL: return ControlMessage(w, message, wParam, lParam);
    }
    return 0;
}

void WakePostedMessages()
{
    if (qApp) QCoreApplication::postEvent(Pump(), new QEvent(QEvent::User));
}

void DeliverPostedMessages()
{
    while (!posted.empty() && posted.front().message != WM_QUIT) {
        MSG msg = posted.front();
        posted.pop_front();
        DispatchMessage(&msg);
    }
}

BOOL GetMessage(MSG* msg, HWND, UINT, UINT)
{
    while (!TakePosted(msg)) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return msg->message != WM_QUIT;
}

BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT remove)
{
    if (posted.empty()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (posted.empty()) return FALSE;
    *msg = posted.front();
    if (remove & PM_REMOVE) posted.pop_front();
    return TRUE;
}

// Keys reach windows and controls as Qt delivers them; there is nothing to
// translate.
BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg) return 0;
    Window* w = LookupWindow(msg->hwnd);
    return w ? DeliverMessage(w, msg->message, msg->wParam, msg->lParam) : 0;
}

void PostQuitMessage(int exitCode)
{
    posted.push_back(MSG{0, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, POINT{0, 0}});
    WakePostedMessages();
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = LookupWindow(hwnd);
    return w ? DeliverMessage(w, message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !LookupWindow(hwnd)) return FALSE;
    posted.push_back(MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}});
    WakePostedMessages();
    return TRUE;
}

void ClearPostedMessages()
{
    posted.clear();
}
