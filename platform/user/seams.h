// Where the test driver takes over from the Qt USER backend. The driver
// lives in a library that only tests link (platform/testing); it sets these
// when a test turns it on. Null in the programs. Private to platform/.
#pragma once

#include "platform/win.h"

struct Window;

struct UserSeams {
    // Logs the box and answers from the test's queue, instead of showing it.
    int (*messageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
    // A modal dialog came up: the next handler of the test runs in its loop.
    void (*dialogShown)(Window* dialog);
    // Takes the WinHelp call and answers it, instead of the help viewer.
    BOOL (*winHelp)(LPCSTR helpFile, UINT command, DWORD data);
};
extern UserSeams userSeams;  // msgbox.cpp
