// The message filter hook chain (WH_MSGFILTER). The newest hook is called
// first; each hands a call on to the one installed before it.
#include <vector>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

struct Hook {
    HHOOK handle;
    HOOKPROC proc;
};

std::vector<Hook> chain;  // oldest first
HHOOK nextHook = 1;

}  // namespace

HHOOK SetWindowsHook(int kind, HOOKPROC proc)
{
    if (kind != WH_MSGFILTER || !proc) return 0;
    if (nextHook == 0) nextHook = 1;
    HHOOK handle = nextHook++;
    chain.push_back(Hook{handle, proc});
    return handle;
}

BOOL UnhookWindowsHook(int kind, HOOKPROC proc)
{
    if (kind != WH_MSGFILTER) return FALSE;
    for (auto it = chain.end(); it != chain.begin();) {
        --it;
        if (it->proc == proc) {
            chain.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HHOOK* next)
{
    if (!next) return 0;
    for (size_t i = 0; i < chain.size(); i++) {
        if (chain[i].handle != *next) continue;
        return i > 0 ? chain[i - 1].proc(code, wParam, lParam) : 0;
    }
    return 0;
}

LRESULT CallMessageFilter(int code, MSG* msg)
{
    if (chain.empty()) return 0;
    return chain.back().proc(code, 0, reinterpret_cast<LPARAM>(msg));
}

void DropAllHooks()
{
    chain.clear();
}
