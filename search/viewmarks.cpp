// The words a word search found, inverted where a list line shows them: in
// the viewer's text lines and in the Find Words window's hits.
#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "search/search.h"
#include "search/searchdlg.h"

namespace {

// The words the viewer marks while a word search shows it a document.
WordMarks viewMarks;

// The pixels from the line's start to `bytes` of it, in the DC's font.
int ExtentOf(HDC dc, const char* line, size_t bytes)
{
    return LOWORD(GetTextExtent(dc, line, (int)bytes));
}

}  // namespace

void InvertMarkedWords(const DRAWITEMSTRUCT* item, const WordMarks& marks)
{
    if (NoMarks(marks)) return;
    LRESULT length = SendMessage(item->hwndItem, LB_GETTEXTLEN, (WPARAM)item->itemID, 0);
    if (length <= 0) return;
    std::vector<char> line((size_t)length + 1);
    SendMessage(item->hwndItem, LB_GETTEXT, (WPARAM)item->itemID, (LPARAM)line.data());
    for (const MarkedSpan& word : MarkedWords(line.data(), (size_t)length, marks)) {
        RECT mark = item->rcItem;
        mark.left = item->rcItem.left + ExtentOf(item->hDC, line.data(), word.begin);
        mark.right = std::min<int>(item->rcItem.right,
                                   item->rcItem.left + ExtentOf(item->hDC, line.data(), word.begin + word.length));
        if (mark.left >= mark.right) break;
        InvertRect(item->hDC, &mark);
    }
}

void MarkViewedWords(const WordMarks& marks)
{
    viewMarks = marks;
}

void EndViewedWords()
{
    viewMarks = WordMarks{};
}

const WordMarks& ViewedWords()
{
    return viewMarks;
}

BOOL DrawViewedWords(const DRAWITEMSTRUCT* item)
{
    InvertMarkedWords(item, viewMarks);
    return TRUE;
}

void ShowFirstMarkedLine(HWND list)
{
    if (NoMarks(viewMarks)) return;
    int count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
    std::vector<char> line;
    for (int i = 0; i < count; i++) {
        LRESULT length = SendMessage(list, LB_GETTEXTLEN, (WPARAM)i, 0);
        if (length <= 0) continue;
        line.resize((size_t)length + 1);
        SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)line.data());
        if (MarkedWords(line.data(), (size_t)length, viewMarks).empty()) continue;
        // The caret there too: the arrows go on from the words found, and a
        // screen reader reads their line first.
        SendMessage(list, LB_SETCARETINDEX, (WPARAM)i, 0);
        SendMessage(list, LB_SETTOPINDEX, (WPARAM)i, 0);
        return;
    }
}
