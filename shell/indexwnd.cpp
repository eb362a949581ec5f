// The index view of the main window: a header and one DocumentLine per
// document in the fixed font, scrolled with the window's bars, and a
// selection bar inverted over the chosen row.
#include <cstdio>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"
#include "store/store.h"

namespace {

#define DELETED_TEXT_COLOUR RGB(64, 64, 64)
// Pixel rows of the line that marks the cell cursor.
#define CELL_CURSOR_HEIGHT 2

struct CharCell {
    int width;
    int height;
};

// The fixed font's cell: its widest character with the overhang, and its height.
CharCell MeasureFixedFont(HDC dc)
{
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    CharCell cell = {tm.tmMaxCharWidth + tm.tmOverhang, tm.tmHeight};
    if (cell.width < 1) cell.width = 1;
    if (cell.height < 1) cell.height = 1;
    return cell;
}

// The italic variant of the fixed font for deleted documents; 0 when it
// cannot be made, reported at every paint that tries.
HFONT MakeItalicFont(HWND window, HFONT fixed)
{
    LOGFONT description;
    HFONT italic = 0;
    if (GetObject(fixed, sizeof description, &description) == sizeof description) {
        description.lfItalic = 1;
        italic = CreateFontIndirect(&description);
    }
    if (!italic) MessageBox(window, "?Can't create font.", nullptr, MB_ICONEXCLAMATION);
    return italic;
}

// Draws a line with its first hOffset characters cut off (characters, not
// bytes: a UTF-8 field is one column per character).
void DrawCutLine(HDC dc, int y, const char* text, int length)
{
    if (indexView.hOffset < 0) return;
    size_t cut = TextCharOffset(text, static_cast<size_t>(length), static_cast<size_t>(indexView.hOffset));
    if (cut >= static_cast<size_t>(length)) return;
    TextOut(dc, 0, y, text + cut, length - static_cast<int>(cut));
}

void InvertRow(HDC dc, CharCell cell, int row)
{
    RECT bar = {0, row * cell.height, cell.width * indexView.lineWidth, (row + 1) * cell.height};
    InvertRect(dc, &bar);
}

// The cell cursor: a line under the current column of the selected row,
// drawn by inverting, so a second call takes it away.
void InvertCellCursor(HDC dc, CharCell cell, int row)
{
    int start, width;
    IndexColumnSpan(indexView.cursorColumn, &start, &width);
    if (width == 0) return;
    RECT line = {(start - indexView.hOffset) * cell.width, (row + 1) * cell.height - CELL_CURSOR_HEIGHT,
                 (start + width - indexView.hOffset) * cell.width, (row + 1) * cell.height};
    InvertRect(dc, &line);
}

// The selection bar with its cell cursor.
void InvertSelection(HDC dc, CharCell cell, int row)
{
    InvertRow(dc, cell, row);
    InvertCellCursor(dc, cell, row);
}

// The scroll bars, set at every paint once the rows and columns are known:
// the horizontal bar hidden while the line fits the window (which also resets
// the offset), the vertical bar while every document fits. Showing or hiding a bar resizes the client area;
// the platform keeps the image this paint draws into until it ends, and then asks for a paint of the new
// size.
void FitBars(HWND window)
{
    int horizontal = indexView.lineWidth;
    if (indexView.lineWidth < indexView.clientColumns) {
        indexView.hOffset = 0;
        horizontal = 0;
    }
    SetScrollRange(window, SB_HORZ, 0, horizontal, TRUE);
    int vertical = indexView.visibleRows > folderState.docCount ? 0 : folderState.docCount;
    SetScrollRange(window, SB_VERT, 0, vertical, TRUE);
}

// Draws the rows from the node on the first row (found by its position, so
// the end of a long list paints as fast as its top); a node that cannot be
// locked ends the rows.
void DrawRows(HDC dc, CharCell cell, HFONT fixed, HFONT italic)
{
    DocWalk walk;
    const DocNode* node = FirstDoc(&walk, DocAt(indexView.topIndex));
    char line[DOC_LINE_ROOM];
    for (int row = 1; row <= indexView.visibleRows && node; row++, node = NextDoc(&walk)) {
        int length = BuildDocumentLine(node, optionState.SettingsFlags, line);
        if (node->flags & FLAG_DELETED) {
            if (italic) SelectObject(dc, italic);
            COLORREF previous = SetTextColor(dc, DELETED_TEXT_COLOUR);
            DrawCutLine(dc, row * cell.height, line, length);
            SetTextColor(dc, previous);
            SelectObject(dc, fixed);
        } else {
            DrawCutLine(dc, row * cell.height, line, length);
        }
    }
    EndDocWalk(&walk);
}

void DrawSelectionBar(HDC dc, CharCell cell)
{
    int first = indexView.topIndex;
    int last = indexView.topIndex + indexView.visibleRows - 1;
    if (indexView.selectedIndex < first || indexView.selectedIndex > last) return;
    indexView.highlightRow = indexView.selectedIndex - indexView.topIndex + 1;
    InvertSelection(dc, cell, indexView.highlightRow);
}

void DrawIndex(HWND window, HDC dc)
{
    HFONT fixed = (HFONT)GetStockObject(ANSI_FIXED_FONT);
    HFONT italic = MakeItalicFont(window, fixed);
    HGDIOBJ previousFont = SelectObject(dc, fixed);
    CharCell cell = MeasureFixedFont(dc);
    RECT client;
    GetClientRect(window, &client);
    indexView.clientColumns = client.right / cell.width;

    char header[DOC_LINE_ROOM];
    indexView.lineWidth = BuildHeaderLine(optionState.SettingsFlags, header);
    indexView.visibleRows = client.bottom / cell.height - 1;
    FitBars(window);

    DrawCutLine(dc, 0, header, indexView.lineWidth);
    DrawRows(dc, cell, fixed, italic);
    DrawSelectionBar(dc, cell);

    SelectObject(dc, previousFont);
    if (italic) DeleteObject(italic);
}

// The largest topIndex that still fills the rows: document count less the
// visible rows, never below 0.
int LastTopIndex()
{
    int last = folderState.docCount - indexView.visibleRows;
    return last < 0 ? 0 : last;
}

int KeepRowsFilled(int top)
{
    if (top + indexView.visibleRows > folderState.docCount)
        top = folderState.docCount - indexView.visibleRows;
    return top < 0 ? 0 : top;
}

int KeepLineFilled(int offset)
{
    if (offset + indexView.clientColumns > indexView.lineWidth)
        offset = indexView.lineWidth - indexView.clientColumns;
    return offset < 0 ? 0 : offset;
}

// The columns scroll just enough to show the column of the cell cursor,
// from its start when it is wider than the window.
void ShowCursorColumn(HWND window)
{
    int start, width;
    IndexColumnSpan(indexView.cursorColumn, &start, &width);
    int offset = indexView.hOffset;
    if (start + width > offset + indexView.clientColumns) offset = start + width - indexView.clientColumns;
    if (start < offset) offset = start;
    if (indexView.lineWidth <= indexView.clientColumns) offset = 0;
    indexView.hOffset = offset < 0 ? 0 : offset;
    SetScrollPos(window, SB_HORZ, indexView.hOffset, TRUE);
}

// Left and Right move the cell cursor along the selected row's columns.
void MoveCellCursor(HWND window, int step)
{
    int last = ColumnCount(optionState.SettingsFlags) - 1;
    int column = indexView.cursorColumn + step;
    if (column > last) column = last;
    if (column < 0) column = 0;
    indexView.cursorColumn = column;
    ShowCursorColumn(window);
    InvalidateRect(window, nullptr, FALSE);
    SetIndexSelection(indexView.selectedIndex);
}

}  // namespace

void PaintIndexView(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    indexView.highlightRow = 0;
    HCURSOR previousCursor = SetCursor(LoadCursor(0, IDC_WAIT));
    if (folderState.folderOpen) DrawIndex(window, dc);
    SetCursor(previousCursor);
    ValidateRect(window, nullptr);
    EndPaint(window, &paint);
}

void ScrollIndexVertically(HWND window, WPARAM code, int thumb)
{
    int top = indexView.topIndex;
    switch (code) {
    case SB_LINEUP: top = top > 0 ? top - 1 : 0; break;
    case SB_LINEDOWN: top = KeepRowsFilled(top + 1); break;
    case SB_PAGEUP: top = top - indexView.visibleRows < 0 ? 0 : top - indexView.visibleRows; break;
    case SB_PAGEDOWN: top = KeepRowsFilled(top + indexView.visibleRows); break;
    case SB_THUMBPOSITION: top = KeepRowsFilled(thumb); break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = LastTopIndex(); break;
    default: break;
    }
    indexView.topIndex = top;
    SetScrollPos(window, SB_VERT, indexView.topIndex, TRUE);
    InvalidateRect(window, nullptr, FALSE);
}

void ScrollIndexHorizontally(HWND window, WPARAM code)
{
    int offset = indexView.hOffset;
    switch (code) {
    case SB_LINELEFT:
        if (offset > 0) offset--;
        break;
    case SB_LINERIGHT: offset = KeepLineFilled(offset + 1); break;
    case SB_PAGELEFT:
        offset = offset - indexView.clientColumns < 0 ? 0 : offset - indexView.clientColumns;
        break;
    case SB_PAGERIGHT: offset = KeepLineFilled(offset + indexView.clientColumns); break;
    default: break;
    }
    indexView.hOffset = offset;
    SetScrollPos(window, SB_HORZ, indexView.hOffset, TRUE);
    InvalidateRect(window, nullptr, FALSE);
}

void SelectIndexRow(HWND window, int y)
{
    HDC dc = GetDC(window);
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    CharCell cell = MeasureFixedFont(dc);
    int row = y / cell.height;
    if (y >= 0 && row >= 1 && row <= indexView.visibleRows &&
        indexView.topIndex + row - 1 < folderState.docCount) {
        if (indexView.highlightRow != 0) InvertSelection(dc, cell, indexView.highlightRow);
        InvertSelection(dc, cell, row);
        indexView.highlightRow = row;
        SetIndexSelection(indexView.topIndex + row - 1);
    }
    SelectObject(dc, previousFont);
    ReleaseDC(window, dc);
}

// The wheel scrolls as the bars' arrows do, three lines a notch; with Shift,
// or a sideways wheel, it scrolls the columns. Parts of a notch (fine
// wheels, touchpads) add up until they make one.
void WheelIndexView(HWND window, int delta, bool sideways)
{
    static int pending = 0;
    static bool pendingSideways = false;
    // Positive is up, or left: a sideways wheel counts to the right.
    int step = sideways ? -delta : delta;
    if (GetKeyState(VK_SHIFT) < 0) sideways = !sideways;
    if (sideways != pendingSideways) pending = 0;
    pendingSideways = sideways;
    pending += step;
    while (pending >= WHEEL_DELTA || pending <= -WHEEL_DELTA) {
        bool back = pending > 0;
        pending += back ? -WHEEL_DELTA : WHEEL_DELTA;
        for (int line = 0; line < 3; line++) {
            if (sideways)
                ScrollIndexHorizontally(window, back ? SB_LINELEFT : SB_LINERIGHT);
            else
                ScrollIndexVertically(window, back ? SB_LINEUP : SB_LINEDOWN, 0);
        }
    }
}

// The selection as the keys move it, kept in view: the rows scroll just
// enough to show it.
void MoveIndexSelection(HWND window, int selected)
{
    int count = folderState.docCount;
    if (count == 0) return;
    if (selected < 0) selected = 0;
    if (selected >= count) selected = count - 1;
    int rows = indexView.visibleRows > 0 ? indexView.visibleRows : 1;
    if (selected < indexView.topIndex) indexView.topIndex = selected;
    if (selected > indexView.topIndex + rows - 1) indexView.topIndex = KeepRowsFilled(selected - rows + 1);
    SetScrollPos(window, SB_VERT, indexView.topIndex, TRUE);
    InvalidateRect(window, nullptr, FALSE);
    SetIndexSelection(selected);
}

BOOL IndexKey(HWND window, WPARAM key)
{
    int selected = indexView.selectedIndex;
    int page = indexView.visibleRows > 1 ? indexView.visibleRows : 1;
    switch (key) {
    case VK_UP: MoveIndexSelection(window, selected < 0 ? 0 : selected - 1); return TRUE;
    case VK_DOWN: MoveIndexSelection(window, selected + 1); return TRUE;
    case VK_PRIOR: MoveIndexSelection(window, (selected < 0 ? 0 : selected) - page); return TRUE;
    case VK_NEXT: MoveIndexSelection(window, (selected < 0 ? 0 : selected) + page); return TRUE;
    case VK_HOME: MoveIndexSelection(window, 0); return TRUE;
    case VK_END: MoveIndexSelection(window, folderState.docCount - 1); return TRUE;
    case VK_LEFT: MoveCellCursor(window, -1); return TRUE;
    case VK_RIGHT: MoveCellCursor(window, 1); return TRUE;
    }
    return FALSE;
}

void HideScrollBars(HWND window)
{
    SetScrollRange(window, SB_VERT, 0, 0, TRUE);
    SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
}

void RepaintIndexView(BOOL erase)
{
    if (programState.mainWindow) InvalidateRect(programState.mainWindow, nullptr, erase);
    if (erase) IndexViewChanged();
}

void ResetIndexScroll()
{
    indexView.topIndex = 0;
    indexView.hOffset = 0;
    indexView.cursorColumn = 0;
    if (!programState.mainWindow) return;
    SetScrollPos(programState.mainWindow, SB_VERT, 0, TRUE);
    SetScrollPos(programState.mainWindow, SB_HORZ, 0, TRUE);
}

void IndexColumnSpan(int column, int* start, int* width)
{
    char header[DOC_LINE_ROOM];
    *start = 0;
    for (int c = 0; c < column; c++) *start += BuildColumnHeader(optionState.SettingsFlags, c, header);
    *width = BuildColumnHeader(optionState.SettingsFlags, column, header);
}

void MeasureIndexCell(HWND window, int* width, int* height)
{
    HDC dc = GetDC(window);
    HGDIOBJ previousFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    CharCell cell = MeasureFixedFont(dc);
    SelectObject(dc, previousFont);
    ReleaseDC(window, dc);
    *width = cell.width;
    *height = cell.height;
}
