// Printing the folder index: the splitting of WIN.INI's printer value, the
// layout of the printed pages and the print operation over a printer DC.
// This header is what other folders may call.
#pragma once

#include <ctime>

#include "platform/win.h"

// The "device" value of [windows] is read with room for 80 bytes, so no piece
// of it is longer.
#define DEVICE_VALUE_ROOM 80

// Splits "device name,driver,port": the device name runs to the first comma,
// blanks included; the driver and the port are the next pieces delimited by
// commas or blanks. Leading delimiters of a piece are skipped. Each output
// has room for DEVICE_VALUE_ROOM bytes. Answers true when all three pieces
// are there.
bool SplitDeviceValue(const char* value, char* device, char* driver, char* port);

// Every text stands this far from the left edge of the page, in device units.
#define PRINT_LEFT_MARGIN 150

// The document lines on one page: the page height in device units divided by
// the line height, rounded down, less 4 (the page and column headers, an
// empty row and a line's room at the bottom); at least 1, so that every page
// moves the index on.
int LinesPerPage(int pageHeight, int lineHeight);

enum PrintFont { PRINT_HEADER_FONT = 0, PRINT_BODY_FONT };
// One text of a page at device position (x, y) in the given font.
typedef void (*PrintTextOut)(PrintFont font, int x, int y, const char* text, int length, void* context);

// What the texts of a page are laid out from.
struct PrintLayout {
    int lineHeight;    // h
    int linesPerPage;  // N
    WORD columns;      // the column bits of optionState.SettingsFlags
    const char* folderName;
};

// Lays out page `pageNumber`, whose first document is `first`: the page
// header "KOV 2.17     FOLDER - name   MM/DD/YY HH:MM:SS     Page n" at
// (150, 0) with the date and time of `now`, the column header at (150, h),
// both in the header font, and at most N DocumentLines from `first` on in
// the body font, the k-th at (150, (k + 3) h). Answers the document that
// begins the next page, 0 when the index is done.
HGLOBAL LayOutPrintPage(const PrintLayout* layout, HGLOBAL first, int pageNumber, const struct tm* now,
                        PrintTextOut out, void* context);

// What the print operation does around each page's texts.
struct PrintPageSteps {
    void (*beginPage)(int pageNumber, void* context);  // before the page's texts
    PrintTextOut textOut;
    bool (*endPage)(int pageNumber, void* context);  // false: no further page
    void (*clock)(struct tm* now);                   // read afresh for every page
    void* context;
};

// Lays out the whole index from `first` on, page after page while documents
// remain and endPage allows: an empty DocList gives no page. Answers the
// number of pages laid out.
int LayOutPrintIndex(const PrintLayout* layout, HGLOBAL first, const PrintPageSteps* steps);

// ---- The print operation ----------------------------------------------------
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
int PrintFolderIndexOn(const char* device, const char* driver, const char* port, const PrintWindows* windows);
