// Printing the folder index in the desktop program: the progress dialog and
// the abort procedure that keep the print operation (print.h) company, and
// the Print command.
#pragma once

#include "platform/win.h"
#include "print/print.h"

// The desktop program's windows of one print operation.
struct PrintState {
    BOOL aborted;        // set when the progress dialog is cancelled or closed
    HWND dialog;         // the progress dialog, 0 once it is gone
    HWND owner;          // disabled while printing; owns the dialog and the boxes
    FARPROC dialogProc;  // the procedure instances of PRINTING and ABORTPROC
    FARPROC abortProc;
    HCURSOR previousCursor;
};
extern PrintState printState;
extern const PrintWindows printWindows;

// "PRINT", the modeless progress dialog: any command cancels the job.
BOOL PRINTING(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the program's messages while a page is spooled; FALSE once the job is
// cancelled.
BOOL ABORTPROC(HDC dc, int code);

// Menu 600.
void PrintCommand();
