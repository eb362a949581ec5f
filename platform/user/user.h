// USER services: windows, messages, dialogs, controls, message boxes, cursors.
// The program's folders call these; two backends provide them: the Qt one
// (platform_user) for the desktop program and the console one
// (platform_console) for `kov` and for tests of logic without windows.
#pragma once

#include "platform/win.h"

// A modal box with the text. A null caption shows "Error". The console
// backend prints the text on standard error and answers IDOK.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
HWND GetFocus();
void SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);

#ifndef SB_HORZ
#define SB_HORZ 0
#define SB_VERT 1
#endif
