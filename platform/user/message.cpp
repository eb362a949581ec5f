// Messages: the posted-message queue over the Qt event loop, GetMessage and
// PeekMessage, sending and dispatching. Any thread may post; every other
// call belongs to the window's thread.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <deque>
#include <mutex>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

std::deque<MSG> posted;
std::mutex postedLock;  // over `posted`: a worker thread may post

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

// The pump lives on the window's thread, whichever thread posted first.
PostedMessagePump* Pump()
{
    static PostedMessagePump* pump = [] {
        auto* made = new PostedMessagePump;
        made->moveToThread(qApp->thread());
        return made;
    }();
    return pump;
}

bool OnWindowThread()
{
    return !qApp || QThread::currentThread() == qApp->thread();
}

void Post(const MSG& msg)
{
    {
        std::lock_guard<std::mutex> lock(postedLock);
        posted.push_back(msg);
    }
    WakePostedMessages();
}

bool TakePosted(MSG* msg)
{
    std::lock_guard<std::mutex> lock(postedLock);
    if (posted.empty()) return false;
    *msg = posted.front();
    posted.pop_front();
    return true;
}

// The next posted message that is not the quit request.
bool TakeForWindow(MSG* msg)
{
    std::lock_guard<std::mutex> lock(postedLock);
    if (posted.empty() || posted.front().message == WM_QUIT) return false;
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
    MSG msg;
    while (TakeForWindow(&msg)) DispatchMessage(&msg);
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
    bool waiting;
    {
        std::lock_guard<std::mutex> lock(postedLock);
        waiting = !posted.empty();
    }
    if (!waiting) QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::lock_guard<std::mutex> lock(postedLock);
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
    Post(MSG{0, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, POINT{0, 0}});
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = LookupWindow(hwnd);
    return w ? DeliverMessage(w, message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the window's thread may look at the window table; a message from
    // another thread to a window gone meanwhile is dropped as it is delivered.
    if (hwnd && OnWindowThread() && !LookupWindow(hwnd)) return FALSE;
    Post(MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
}

void ClearPostedMessages()
{
    std::lock_guard<std::mutex> lock(postedLock);
    posted.clear();
}
