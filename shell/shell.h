// The main window and the whole program: start-up, the message loop and the
// end, and what the main window's command files share with the tests. Every
// value the other folders read lives in state/state.h.
#pragma once

#include "platform/win.h"
#include "state/state.h"

// Marks the whole client area of the main window for repainting, with the
// background erased when `erase` is TRUE: the documents or the columns
// changed, and screen readers are told so.
void RepaintIndexView(BOOL erase);
// Scrolls the view back to its top and left edge (after a folder is opened
// or created).
void ResetIndexScroll();

// ---- The whole program ----------------------------------------------------
// WinMain is StartQuorvane, RunMessageLoop and ShutDownQuorvane in turn.
// StartQuorvane answers FALSE when the program is to end at once.
BOOL StartQuorvane(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int show);
// Runs until the quit request; answers its exit code.
int RunMessageLoop();
// Closes the folder, ends help and destroys the main window; once per run.
void ShutDownQuorvane();
