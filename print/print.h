// Printing the folder index: the splitting of WIN.INI's printer value and the
// layout of the printed pages. This header is what other folders may call.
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
typedef void (*PrintTextOut)(PrintFont font, int x, int y, const char* text, int length,
                             void* context);

// What the texts of a page are laid out from.
struct PrintLayout {
    int lineHeight;             // h
    int linesPerPage;           // N
    WORD columns;               // the column bits of options.SettingsFlags
    const char* folderName;
};

// Lays out page `pageNumber`, whose first document is `first`: the page
// header "KOV 2.17     FOLDER - name   MM/DD/YY HH:MM:SS     Page n" at
// (150, 0) with the date and time of `now`, the column header at (150, h),
// both in the header font, and at most N DocumentLines from `first` on in
// the body font, the k-th at (150, (k + 3) h). Answers the document that
// begins the next page, 0 when the index is done.
HGLOBAL LayOutPrintPage(const PrintLayout* layout, HGLOBAL first, int pageNumber,
                        const struct tm* now, PrintTextOut out, void* context);

// What the print operation does around each page's texts.
struct PrintPageSteps {
    void (*beginPage)(int pageNumber, void* context);   // before the page's texts
    PrintTextOut textOut;
    bool (*endPage)(int pageNumber, void* context);     // false: no further page
    void (*clock)(struct tm* now);                      // read afresh for every page
    void* context;
};

// Lays out the whole index from `first` on, page after page while documents
// remain and endPage allows: an empty DocList gives no page. Answers the
// number of pages laid out.
int LayOutPrintIndex(const PrintLayout* layout, HGLOBAL first, const PrintPageSteps* steps);
