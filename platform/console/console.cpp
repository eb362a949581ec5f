// The console backend of USER for kov, which makes no windows: a message box
// prints its text on standard error, as UTF-8 by the text layer's one
// decoding, and answers as OK would; a window has no focus; timers and file
// watches are never set.
#include "platform/console/console.h"
#include "platform/console/seams.h"

#include <cstdio>

#include "platform/kernel/text.h"
#include "platform/user/user.h"

namespace {
std::vector<ConsoleMessageBox> boxes;
bool quiet = false;
ConsoleBoxHook boxHook = nullptr;
}  // namespace

const std::vector<ConsoleMessageBox>& ConsoleMessageBoxes()
{
    return boxes;
}
void ConsoleResetMessageBoxes()
{
    boxes.clear();
    boxHook = nullptr;
}
void ConsoleSetBoxHook(ConsoleBoxHook hook)
{
    boxHook = hook;
}
void ConsoleSetQuiet(bool q)
{
    quiet = q;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    boxes.push_back({owner, text ? text : "", caption ? caption : "Error", style});
    if (boxHook) boxHook(text ? text : "");
    if (!quiet) {
        std::fprintf(stderr, "%s\n", TextToUtf8(text).c_str());
        std::fflush(stderr);
    }
    return IDOK;
}

HWND GetFocus()
{
    return 0;
}

// Without a message loop nothing could deliver a timer's message or a
// file's change: both answer that they are not there.
UINT SetTimer(HWND, UINT, UINT)
{
    return 0;
}

BOOL KillTimer(HWND, UINT)
{
    return FALSE;
}

HANDLE ChangeNotifyRegister(HWND, UINT, LPCSTR)
{
    return 0;
}

BOOL ChangeNotifyDeregister(HANDLE)
{
    return FALSE;
}
