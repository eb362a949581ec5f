// Printing the folder index: the print operation over the printer DC, and the
// progress dialog and abort procedure that keep it company in the desktop
// program. The main window and `kov print` call these; print.h holds the page
// layout they run.
#pragma once

#include "platform/win.h"

// What the print operation does with windows: note the owner and show the
// wait cursor, open the progress dialog, give the abort procedure, show the
// page in hand, tell whether the user cancelled, and tidy up. `kov`, which
// makes no windows, prints without them.
struct PrintWindows {
    // Notes the owner, clears the abort flag, shows the wait cursor; answers
    // the owner of the message boxes.
    HWND (*begin)();
    // Disables the owner and opens the progress dialog for the printer. FALSE
    // when the dialog could not be made; the owner is then enabled again.
    BOOL (*openDialog)(const char* device, const char* driver, const char* port);
    // The abort procedure for SETABORTPROC; 0 when its instance cannot be made.
    FARPROC (*abortProcedure)();
    void (*showPage)(int pageNumber);
    BOOL (*aborted)();
    // Closes the progress dialog as its Cancel would when `closeDialog` is
    // TRUE (a failure); else, unless the user cancelled, enables the owner and
    // destroys the dialog. Frees the procedure instances and brings back the
    // cursor. Safe whatever was opened.
    void (*end)(BOOL closeDialog);
};

// Prints the index of the open folder on the default printer of WIN.INI's
// [windows] "device" value. "?Can't Print." when there is none or it cannot
// be opened; other failures as the job steps meet them. `windows` may be 0.
// Answers as PrintFolderIndexOn.
int PrintFolderIndex(const PrintWindows* windows);
// The same on the printer named by device, driver and port (driver "PDF"
// writes the file named by port). Answers the number of pages spooled, -1
// when the job failed (shown); a cancelled job answers the pages before it.
int PrintFolderIndexOn(const char* device, const char* driver, const char* port,
                       const PrintWindows* windows);

// The desktop program's windows of one print operation.
struct PrintState {
    BOOL aborted;           // set when the progress dialog is cancelled or closed
    HWND dialog;            // the progress dialog, 0 once it is gone
    HWND owner;             // disabled while printing; owns the dialog and the boxes
    FARPROC dialogProc;     // the procedure instances of PRINTING and ABORTPROC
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
