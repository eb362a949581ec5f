// The index view as screen readers read it: one row per document of the
// DocList, the present columns with their header names, each cell the text
// its column of the DocumentLine shows without its padding, the selection,
// and a deleted document marked "deleted". The platform asks when a screen
// reader wants a row; nothing is made before.
#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/user/accessible.h"
#include "platform/user/user.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// Where the last walk ended, so that a screen reader reading row after row
// steps one node instead of walking from the head each time. It belongs to
// the DocList it was taken in: another head, tail or count, or a change of
// the view, drops it.
struct WalkPlace {
    HGLOBAL head;
    HGLOBAL tail;
    int count;
    int position;
    HGLOBAL node;
};
WalkPlace walkPlace;

HGLOBAL Step(HGLOBAL handle, bool forward)
{
    const DocNode* node = (const DocNode*)GlobalLock(handle);
    if (!node) return 0;
    HGLOBAL next = forward ? node->next : node->prev;
    GlobalUnlock(handle);
    return next;
}

// The node at list position `position`, from the nearest of the head, the
// tail and the last place walked to; 0 when there is none.
HGLOBAL NodeAt(int position)
{
    if (!folderState.folderOpen || position < 0 || position >= folderState.docCount) return 0;
    int count = folderState.docCount;
    bool placeHolds = walkPlace.node && walkPlace.head == folderState.docHead &&
                      walkPlace.tail == folderState.docTail && walkPlace.count == count;
    int from = 0;
    HGLOBAL handle = folderState.docHead;
    if (count - 1 - position < position) {
        from = count - 1;
        handle = folderState.docTail;
    }
    if (placeHolds && std::abs(walkPlace.position - position) < std::abs(from - position)) {
        from = walkPlace.position;
        handle = walkPlace.node;
    }
    while (handle && from != position) {
        handle = Step(handle, from < position);
        from += from < position ? 1 : -1;
    }
    if (!handle) return 0;
    walkPlace = WalkPlace{folderState.docHead, folderState.docTail, count, position, handle};
    return handle;
}

// Copies text without its leading and trailing blanks; answers its length.
int CopyTrimmed(const char* text, char* out, int room)
{
    if (room <= 0) return 0;
    while (*text == ' ') text++;
    int length = (int)std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') length--;
    if (length > room - 1) length = room - 1;
    std::memcpy(out, text, (size_t)length);
    out[length] = 0;
    return length;
}

int RowCount(HWND)
{
    return folderState.folderOpen ? folderState.docCount : 0;
}

int ColumnCountOfView(HWND)
{
    return folderState.folderOpen ? ColumnCount(optionState.SettingsFlags) : 0;
}

int ColumnHeader(HWND, int column, char* out, int room)
{
    char header[DOC_LINE_ROOM];
    BuildColumnHeader(optionState.SettingsFlags, column, header);
    return CopyTrimmed(header, out, room);
}

int CellText(HWND, int row, int column, char* out, int room)
{
    HGLOBAL handle = NodeAt(row);
    const DocNode* node = handle ? (const DocNode*)GlobalLock(handle) : nullptr;
    if (!node) return CopyTrimmed("", out, room);
    char text[DOC_LINE_ROOM];
    BuildColumnText(node, optionState.SettingsFlags, column, text);
    GlobalUnlock(handle);
    return CopyTrimmed(text, out, room);
}

int SelectedRow(HWND)
{
    int row = indexView.selectedIndex;
    return folderState.folderOpen && row >= 0 && row < folderState.docCount ? row : -1;
}

int CurrentColumn(HWND)
{
    int column = indexView.cursorColumn;
    return column >= 0 && column < ColumnCount(optionState.SettingsFlags) ? column : 0;
}

int RowDescription(HWND, int row, char* out, int room)
{
    HGLOBAL handle = NodeAt(row);
    const DocNode* node = handle ? (const DocNode*)GlobalLock(handle) : nullptr;
    bool deleted = node && (node->flags & FLAG_DELETED);
    if (node) GlobalUnlock(handle);
    return CopyTrimmed(deleted ? "deleted" : "", out, room);
}

// The cell's rectangle as the last paint laid the view out: the header on
// row 0, the document at topIndex on row 1, each column as wide as its
// header, all moved left by hOffset characters.
BOOL CellRect(HWND window, int row, int column, RECT* rect)
{
    int screenRow = row < 0 ? 0 : row - indexView.topIndex + 1;
    if (screenRow < 0 || screenRow > indexView.visibleRows) return FALSE;
    if (row >= 0 && screenRow == 0) return FALSE;
    int start, width;
    IndexColumnSpan(column, &start, &width);
    if (width == 0) return FALSE;
    int charWidth, lineHeight;
    MeasureIndexCell(window, &charWidth, &lineHeight);
    *rect = RECT{(start - indexView.hOffset) * charWidth, screenRow * lineHeight,
                 (start + width - indexView.hOffset) * charWidth, (screenRow + 1) * lineHeight};
    RECT client;
    GetClientRect(window, &client);
    return rect->right > 0 && rect->left < client.right && rect->top < client.bottom;
}

const AccessibleTableSource indexSource = {
    "Documents", RowCount,      ColumnCountOfView, ColumnHeader, CellText,
    SelectedRow, CurrentColumn, RowDescription,    CellRect,
};

}  // namespace

void ExposeIndexView(HWND window)
{
    walkPlace = WalkPlace{};
    SetAccessibleTable(window, &indexSource);
}

void IndexViewChanged()
{
    walkPlace = WalkPlace{};
    if (programState.mainWindow) NotifyAccessibleTableChanged(programState.mainWindow);
}

void SetIndexSelection(int position)
{
    indexView.selectedIndex = position;
    if (programState.mainWindow) NotifyAccessibleSelection(programState.mainWindow, SelectedRow(programState.mainWindow));
}
