// What a screen reader is told of a main window whose client area the
// program paints itself: a table of rows and columns whose texts the program
// gives when asked. Only the desktop program's USER backend has it.
#pragma once

#include "platform/win.h"

// The program's answers for one window. Texts are the program's bytes, shown
// by the same rule as every other text; each copies at most room - 1 bytes,
// terminates and answers how many. Rows and columns count from 0; nothing is
// asked for before it is wanted, so a table of any size costs nothing until a
// screen reader walks it.
struct AccessibleTableSource {
    const char* name;  // the table's own name
    int (*rowCount)(HWND window);
    int (*columnCount)(HWND window);
    int (*columnHeader)(HWND window, int column, char* out, int room);
    int (*cellText)(HWND window, int row, int column, char* out, int room);
    // The selected row, -1 for none.
    int (*selectedRow)(HWND window);
    // The column of the selected row's cell that has the keyboard.
    int (*currentColumn)(HWND window);
    // What sets the row apart besides its cells, empty for nothing.
    int (*rowDescription)(HWND window, int row, char* out, int room);
    // Where the cell is drawn in the client area (row -1 for the column
    // header); FALSE when it is not in view.
    BOOL (*cellRect)(HWND window, int row, int column, RECT* rect);
};

// The window's client area is shown to screen readers as this table (null
// for none). The source must outlive the window or the next call.
void SetAccessibleTable(HWND window, const AccessibleTableSource* source);
// The selection moved to row (-1 for none), or the keyboard to another cell
// of the selected row: screen readers hear of it.
void NotifyAccessibleSelection(HWND window, int row);
// The rows or the columns changed (another folder, other columns, a row
// added or marked): what a screen reader holds of the table is dropped.
void NotifyAccessibleTableChanged(HWND window);

// The window's client area is shown to screen readers as a picture of this
// name and description (the program's bytes), such as a page it draws; a
// later call changes them, and readers hear of the change.
void SetAccessibleImage(HWND window, const char* name, const char* description);

// Says `text` to a screen reader now, wherever the keyboard is: a result the
// user waits for (a search's count, the document a step brought). It comes
// into view in the window as a notification that shows nothing on the
// screen; each one replaces the one before.
void AnnounceText(HWND window, const char* text);
