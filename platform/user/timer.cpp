// Timers: WM_TIMER posted to a window at its interval, over Qt timers.
#include <QTimer>

#include <map>
#include <memory>
#include <utility>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

std::map<std::pair<HWND, UINT>, std::unique_ptr<QTimer>> timers;

// The timer may be the one whose timeout is running now: it goes once the
// loop is back.
void DropTimer(std::unique_ptr<QTimer>& timer)
{
    timer->stop();
    timer.release()->deleteLater();
}

}  // namespace

UINT SetTimer(HWND window, UINT id, UINT elapse)
{
    if (!IsWindow(window)) return 0;
    std::unique_ptr<QTimer>& timer = timers[{window, id}];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout,
                         [window, id] { PostMessage(window, WM_TIMER, id, 0); });
    }
    timer->start(elapse);
    return id;
}

BOOL KillTimer(HWND window, UINT id)
{
    auto found = timers.find({window, id});
    if (found == timers.end()) return FALSE;
    DropTimer(found->second);
    timers.erase(found);
    return TRUE;
}

void KillTimersOf(HWND window)
{
    for (auto t = timers.begin(); t != timers.end();) {
        if (t->first.first == window) {
            DropTimer(t->second);
            t = timers.erase(t);
        } else {
            ++t;
        }
    }
}
