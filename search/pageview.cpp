// The viewer's page view: the page of a PDF, a scan or a picture, drawn by
// the page worker and shown fit to the viewer's width in a window of its
// own, with the words searched for inverted on it; Page Up and Page Down turn
// the pages, + and - zoom, the arrows and the scroll bars move a page
// larger than the window.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "content/content.h"
#include "extract/extract.h"
#include "platform/gdi/gdi.h"
#include "platform/user/accessible.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "search/pageview.h"
#include "search/search.h"
#include "search/searchdlg.h"
#include "state/state.h"
#include "store/store.h"

namespace {

#define PAGE_CLASS "KovPageView"
// The worker's word that a page it drew is ready.
#define WM_PAGEDRAWN (WM_USER + 40)
// Pixels around the page, and what one arrow key or scroll line moves.
#define PAGE_MARGIN 8
#define PAGE_LINE 40
// The width of a page at 96 dpi before one was drawn: a letter's.
#define GUESSED_WIDTH_96 816
#define MOST_DPI 300
// The grey around the page, the class background.
#define PAGE_BACKGROUND RGB(192, 192, 192)
#define LEAST_DPI 24

// The zoom steps, in percent of the width that fits.
const int zoomSteps[] = {50, 75, 100, 125, 150, 200, 300, 400};
const int fitStep = 2;

struct PageViewState {
    HWND dialog;
    HWND window;
    bool shown;  // the page is shown in place of the text
    DWORD dataPos, size;
    char fileName[13];
    char shownName[HOST_NAME_ROOM];
    int pages;  // -2 not counted yet, -1 damaged, 0 none
    int page;
    int zoomStep;
    int scrollX, scrollY;
    int frameWidth;  // the window's width with its scroll bar
    int widthAt96;   // the document's page width at 96 dpi, once drawn
    unsigned ticket;  // the document on show, as the worker's jobs name it
    std::string error;  // why the page is not drawn
    char marks[SEARCH_TEXT_ROOM];
    bool matchCase;
    PageCache cache;
};
PageViewState pageView;

// The window the worker tells of a page drawn: none once the viewer has
// closed, so that no later window given the same handle hears of it.
std::atomic<HWND> drawnTarget{0};

void PostDrawn(void*)
{
    if (HWND window = drawnTarget.load()) PostMessage(window, WM_PAGEDRAWN, 0, 0);
}

// ---- Sizes ------------------------------------------------------------------

int ShownWidth()
{
    int fit = pageView.frameWidth - GetSystemMetrics(SM_CXVSCROLL) - 2 * PAGE_MARGIN;
    return std::max(1, fit * zoomSteps[pageView.zoomStep] / 100);
}

// The resolution at which the page is drawn at the width shown, in steps
// of 4 dpi so that a small change of size draws nothing again.
int WantedDpi()
{
    int dpi = (96 * ShownWidth() / std::max(1, pageView.widthAt96) + 2) / 4 * 4;
    return std::min(MOST_DPI, std::max(LEAST_DPI, dpi));
}

const ViewPage* ShownPage()
{
    const ViewPage* exact =
        FindCachedPage(&pageView.cache, pageView.dataPos, pageView.size, pageView.page, WantedDpi());
    return exact ? exact
                 : FindCachedPage(&pageView.cache, pageView.dataPos, pageView.size, pageView.page, 0, WantedDpi());
}

int ShownHeight(const ViewPage* page)
{
    if (!page) return ShownWidth() * 11 / 8;
    return (int)((long long)ShownWidth() * page->height / std::max(1, page->width));
}

// ---- Texts ------------------------------------------------------------------

void PageNumberText(char* out, size_t room)
{
    if (pageView.pages > 0)
        std::snprintf(out, room, "Page %d of %d", pageView.page, pageView.pages);
    else
        std::snprintf(out, room, "Page %d", pageView.page);
}

// The page as a screen reader hears of it: its number and the document's name.
void DescribePage()
{
    char number[48], description[sizeof number + HOST_NAME_ROOM + 8];
    PageNumberText(number, sizeof number);
    SetDlgItemText(pageView.dialog, IDC_VIEW_PAGENUM, pageView.shown ? number : "");
    std::snprintf(description, sizeof description, "%s, %s", pageView.shownName, number);
    SetAccessibleImage(pageView.window, number, description);
}

// ---- Drawing ----------------------------------------------------------------

void SetScrollBars()
{
    RECT client;
    GetClientRect(pageView.window, &client);
    int across = std::max(0, ShownWidth() + 2 * PAGE_MARGIN - client.right);
    int down = std::max(0, ShownHeight(ShownPage()) + 2 * PAGE_MARGIN - client.bottom);
    pageView.scrollX = std::min(std::max(0, pageView.scrollX), across);
    pageView.scrollY = std::min(std::max(0, pageView.scrollY), down);
    SetScrollRange(pageView.window, SB_HORZ, 0, across, FALSE);
    SetScrollPos(pageView.window, SB_HORZ, pageView.scrollX, TRUE);
    SetScrollRange(pageView.window, SB_VERT, 0, down, FALSE);
    SetScrollPos(pageView.window, SB_VERT, pageView.scrollY, TRUE);
}

void Redraw()
{
    SetScrollBars();
    InvalidateRect(pageView.window, nullptr, TRUE);
}

// Words are marked on the page: the described search's string, or the
// words a word search found.
bool WantsMarks()
{
    return pageView.marks[0] || !NoMarks(ViewedWords());
}

// Which of the page's words show what was searched for.
std::vector<bool> MarkedOnPage(const ViewPage* page)
{
    std::vector<bool> marked = MarkedPageWords(page->words, pageView.marks, pageView.matchCase);
    const WordMarks& found = ViewedWords();
    if (NoMarks(found)) return marked;
    for (size_t i = 0; i < marked.size(); i++) {
        const std::string& text = page->words[i].text;
        marked[i] = marked[i] || !MarkedWords(text.data(), text.size(), found).empty();
    }
    return marked;
}

// The page's words that hold what was searched for, inverted.
void InvertMarks(HDC dc, const ViewPage* page, const RECT& place)
{
    if (!WantsMarks() || page->words.empty()) return;
    std::vector<bool> marked = MarkedOnPage(page);
    int width = place.right - place.left, height = place.bottom - place.top;
    for (size_t i = 0; i < marked.size(); i++) {
        if (!marked[i]) continue;
        const PageWord& word = page->words[i];
        RECT box{place.left + word.left * width / page->width, place.top + word.top * height / page->height,
                 place.left + word.right * width / page->width, place.top + word.bottom * height / page->height};
        InvertRect(dc, &box);
    }
}

void DrawPage(HDC dc, const ViewPage* page, const RECT& place)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = page->width;
    info.bmiHeader.biHeight = -page->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, place.left, place.top, place.right - place.left, place.bottom - place.top, 0, 0, page->width,
                  page->height, page->dib.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    RECT frame{place.left - 1, place.top - 1, place.right + 1, place.bottom + 1};
    FrameRect(dc, &frame, GetStockObject(BLACK_BRUSH));
    InvertMarks(dc, page, place);
}

void PaintPage(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    const ViewPage* page = ShownPage();
    int width = ShownWidth();
    int left = width + 2 * PAGE_MARGIN <= client.right ? (client.right - width) / 2 : PAGE_MARGIN - pageView.scrollX;
    RECT place{left, PAGE_MARGIN - pageView.scrollY, left + width, PAGE_MARGIN - pageView.scrollY + ShownHeight(page)};
    if (page) {
        DrawPage(dc, page, place);
    } else {
        const char* said = !pageView.error.empty() ? pageView.error.c_str() : "Drawing the page ...";
        SetBkColor(dc, PAGE_BACKGROUND);
        TextOut(dc, PAGE_MARGIN, PAGE_MARGIN, said, (int)std::strlen(said));
    }
    EndPaint(window, &paint);
}

// ---- Asking for pages -------------------------------------------------------

const ViewPage* KeptAtWantedDpi(int page)
{
    return FindCachedPage(&pageView.cache, pageView.dataPos, pageView.size, page, WantedDpi());
}

const ViewPage* KeptAtWantedDpi()
{
    return KeptAtWantedDpi(pageView.page);
}

// A page kept as it is to be shown: at the resolution, with the words to mark.
bool KeptAsShown(int page)
{
    const ViewPage* kept = KeptAtWantedDpi(page);
    return kept && (kept->wordsRead || !WantsMarks());
}

// The page after the one on show, drawn ahead for Page Down while nothing
// else is wanted; 0 for none.
int PageAhead(int page)
{
    return pageView.pages > page && !KeptAsShown(page + 1) ? page + 1 : 0;
}

// The page on show is drawn when no page of the right resolution is kept,
// or none with the words that are to be marked on it (the user turned on
// before they were read), and then the next; the document's pages are
// counted with it until they are known. With the page on show kept, the
// next is drawn.
void AskForPage()
{
    bool count = pageView.pages == -2;
    int page = pageView.page;
    if (!count && KeptAsShown(page)) page = PageAhead(page);
    if (!page) return;
    PageJob job;
    job.ticket = pageView.ticket;
    job.folderPath = folderState.folderPath;
    job.dataPos = pageView.dataPos;
    job.size = pageView.size;
    job.fileName = pageView.fileName;
    job.page = page;
    job.next = PageAhead(page);
    job.dpi = WantedDpi();
    job.count = count;
    job.words = WantsMarks();
    job.options = ProfileTextOptions();
    DrawPageLater(job, PostDrawn, nullptr);
}

void ShowMode(bool page);

void TakeCount(const PageResult& result)
{
    pageView.pages = result.pages;
    if (result.pages <= 0 && !result.error.empty()) pageView.error = result.error;
    EnableWindow(GetDlgItem(pageView.dialog, IDC_VIEW_PAGEMODE), result.pages > 0);
    if (result.pages <= 0 && pageView.shown) ShowMode(false);
    DescribePage();
}

// What the worker finished: every page drawn is kept, whichever was asked
// for; only the last job's count and failure are the document's.
void TakeDrawnResults()
{
    bool current = false;
    for (PageResult& result : TakeDrawnPages()) {
        bool ours = result.ticket == pageView.ticket;
        if (ours && result.pages != -2) TakeCount(result);
        if (ours && !result.drawn && pageView.error.empty()) pageView.error = result.error;
        if (!result.drawn) continue;
        if (ours)
            pageView.widthAt96 = result.page.width * 96 / std::max(1, result.page.dpi);
        current = current || (ours && result.page.page == pageView.page);
        KeepPage(&pageView.cache, std::move(result.page));
    }
    if (!current) return;
    Redraw();
    // The page's width is known now: it is drawn again at its resolution,
    // or, once it is kept as shown, the next page is drawn ahead (its words,
    // when wanted, follow from the worker unasked).
    if (!KeptAtWantedDpi() || KeptAsShown(pageView.page)) AskForPage();
}

// ---- Moving about -------------------------------------------------------------

void TurnTo(int page)
{
    if (pageView.pages <= 0 || page < 1 || page > pageView.pages || page == pageView.page) return;
    pageView.page = page;
    pageView.scrollY = 0;
    pageView.error.clear();
    DescribePage();
    Redraw();
    AskForPage();
    char said[48];
    PageNumberText(said, sizeof said);
    AnnounceText(pageView.dialog, said);
}

void Zoom(int step)
{
    int now = std::min((int)(sizeof zoomSteps / sizeof zoomSteps[0]) - 1, std::max(0, step));
    if (now == pageView.zoomStep) return;
    pageView.zoomStep = now;
    Redraw();
    AskForPage();
    char said[32];
    std::snprintf(said, sizeof said, "Zoom %d%%", zoomSteps[now]);
    AnnounceText(pageView.dialog, said);
}

void ScrollBy(int across, int down)
{
    pageView.scrollX += across;
    pageView.scrollY += down;
    Redraw();
}

LRESULT PageKey(WPARAM key)
{
    switch (key) {
    case VK_PRIOR: TurnTo(pageView.page - 1); return 0;
    case VK_NEXT: TurnTo(pageView.page + 1); return 0;
    case VK_HOME: TurnTo(1); return 0;
    case VK_END: TurnTo(pageView.pages); return 0;
    case VK_UP: ScrollBy(0, -PAGE_LINE); return 0;
    case VK_DOWN: ScrollBy(0, PAGE_LINE); return 0;
    case VK_LEFT: ScrollBy(-PAGE_LINE, 0); return 0;
    case VK_RIGHT: ScrollBy(PAGE_LINE, 0); return 0;
    case VK_OEM_PLUS: Zoom(pageView.zoomStep + 1); return 0;
    case VK_OEM_MINUS: Zoom(pageView.zoomStep - 1); return 0;
    case '0': Zoom(fitStep); return 0;
    default: return 0;
    }
}

// A new size draws the page anew only while it is shown.
void Resized()
{
    if (!pageView.shown) return;
    SetScrollBars();
    AskForPage();
}

// A scroll bar's code as the distance it moves.
int ScrollMove(WPARAM code, int pos, int now, int pageSize)
{
    switch (LOWORD(code)) {
    case SB_LINEUP: return -PAGE_LINE;
    case SB_LINEDOWN: return PAGE_LINE;
    case SB_PAGEUP: return -pageSize;
    case SB_PAGEDOWN: return pageSize;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return pos - now;
    default: return 0;
    }
}

void Scrolled(int bar, WPARAM code, LPARAM lParam)
{
    RECT client;
    GetClientRect(pageView.window, &client);
    int pos = (int)(short)LOWORD(lParam);
    if (bar == SB_VERT)
        ScrollBy(0, ScrollMove(code, pos, pageView.scrollY, client.bottom - PAGE_LINE));
    else
        ScrollBy(ScrollMove(code, pos, pageView.scrollX, client.right - PAGE_LINE), 0);
}

}  // namespace

LRESULT PAGEVIEW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: PaintPage(window); return 0;
    case WM_KEYDOWN: return PageKey(wParam);
    case WM_VSCROLL: Scrolled(SB_VERT, wParam, lParam); return 0;
    case WM_HSCROLL: Scrolled(SB_HORZ, wParam, lParam); return 0;
    case WM_MOUSEWHEEL: ScrollBy(0, -(int)(int16_t)wParam * PAGE_LINE / WHEEL_DELTA); return 0;
    case WM_SIZE: Resized(); return 0;
    case WM_PAGEDRAWN: TakeDrawnResults(); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

namespace {

// ---- The toggle ---------------------------------------------------------------

const int pageControls[] = {IDC_VIEW_ZOOMIN, IDC_VIEW_ZOOMOUT, IDC_VIEW_PAGENUM};

void ShowMode(bool page)
{
    pageView.shown = page;
    ShowWindow(GetDlgItem(pageView.dialog, IDC_VIEW_LIST), page ? SW_HIDE : SW_SHOW);
    ShowWindow(pageView.window, page ? SW_SHOW : SW_HIDE);
    for (int id : pageControls) ShowWindow(GetDlgItem(pageView.dialog, id), page ? SW_SHOW : SW_HIDE);
    SetFocus(page ? pageView.window : GetDlgItem(pageView.dialog, IDC_VIEW_LIST));
    DescribePage();
    if (!page) return;
    Redraw();
    AskForPage();
}

void Toggle()
{
    if (!pageView.shown && pageView.pages <= 0) return;
    ShowMode(!pageView.shown);
    char said[64 + HOST_NAME_ROOM];
    char number[48];
    PageNumberText(number, sizeof number);
    if (pageView.shown)
        std::snprintf(said, sizeof said, "Page view, %s, %s", number, pageView.shownName);
    else
        std::snprintf(said, sizeof said, "Text view");
    AnnounceText(pageView.dialog, said);
}

// Registered for each viewer: a class already there stays as it is.
void RegisterPageClass()
{
    WNDCLASS wc = {};
    wc.lpfnWndProc = PAGEVIEW;
    wc.hInstance = programState.appInstance;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(LTGRAY_BRUSH);
    wc.lpszClassName = PAGE_CLASS;
    RegisterClass(&wc);
}

// ---- Placing the controls -----------------------------------------------------

// How a control follows the viewer's size: moved with its right or bottom
// edge, or grown with it.
enum Follow { MOVE_X = 1, MOVE_Y = 2, GROW_X = 4, GROW_Y = 8 };
struct Placed {
    int id;
    RECT units;  // its place in the template
    int follow;
};
const Placed placed[] = {
    {IDC_VIEW_PREV, {234, 18, 249, 28}, MOVE_X},
    {IDC_VIEW_NEXT, {256, 18, 271, 28}, MOVE_X},
    {IDC_AFFIRM, {238, 84, 268, 100}, MOVE_X | MOVE_Y},
    {IDC_CANCELBTN, {238, 106, 268, 122}, MOVE_X | MOVE_Y},
    {IDC_VIEW_LINE, {6, 6, 270, 14}, GROW_X},
    {IDC_VIEW_LIST, {4, 18, 228, 123}, GROW_X | GROW_Y},
    {IDC_VIEW_PAGE, {4, 18, 228, 123}, GROW_X | GROW_Y},
    {IDC_VIEW_PAGEMODE, {238, 34, 268, 48}, MOVE_X},
    {IDC_VIEW_ZOOMIN, {238, 52, 252, 64}, MOVE_X},
    {IDC_VIEW_ZOOMOUT, {254, 52, 268, 64}, MOVE_X},
    {IDC_VIEW_PAGENUM, {232, 66, 278, 82}, MOVE_X},
};
const RECT viewerUnits = {0, 0, 280, 128};

RECT PlaceFor(HWND dialog, const Placed& control, int grownX, int grownY)
{
    RECT at = control.units;
    MapDialogRect(dialog, &at);
    if (control.follow & MOVE_X) at.left += grownX;
    if (control.follow & (MOVE_X | GROW_X)) at.right += grownX;
    if (control.follow & MOVE_Y) at.top += grownY;
    if (control.follow & (MOVE_Y | GROW_Y)) at.bottom += grownY;
    return at;
}

const Placed& PageWindowPlace()
{
    for (const Placed& control : placed)
        if (control.id == IDC_VIEW_PAGE) return control;
    return placed[0];
}

}  // namespace

void PlaceViewerControls(HWND dialog, int width, int height)
{
    RECT all = viewerUnits;
    MapDialogRect(dialog, &all);
    int grownX = std::max(0, width - all.right), grownY = std::max(0, height - all.bottom);
    for (const Placed& control : placed) {
        HWND window = GetDlgItem(dialog, control.id);
        if (!window) continue;
        RECT at = PlaceFor(dialog, control, grownX, grownY);
        if (control.id == IDC_VIEW_PAGE) pageView.frameWidth = at.right - at.left;
        MoveWindow(window, at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
    }
}

void OpenPageView(HWND dialog, const char* marks, bool matchCase)
{
    RegisterPageClass();
    ClosePageView();
    pageView.dialog = dialog;
    pageView.widthAt96 = GUESSED_WIDTH_96;
    pageView.zoomStep = fitStep;
    pageView.matchCase = matchCase;
    std::snprintf(pageView.marks, sizeof pageView.marks, "%s", marks ? marks : "");
    RECT at = PlaceFor(dialog, PageWindowPlace(), 0, 0);
    pageView.frameWidth = at.right - at.left;
    pageView.window = CreateWindow(PAGE_CLASS, "", WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, at.left,
                                   at.top, at.right - at.left, at.bottom - at.top, dialog, IDC_VIEW_PAGE,
                                   programState.appInstance, nullptr);
    drawnTarget = pageView.window;
    for (int id : pageControls) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

void PageViewDocument(HWND dialog, const DocNode* node)
{
    if (!pageView.window) return;
    pageView.dataPos = node->dataPos;
    pageView.size = node->size;
    std::memcpy(pageView.fileName, node->fileName, sizeof pageView.fileName);
    pageView.fileName[sizeof pageView.fileName - 1] = 0;
    HostFileName(node->fileName, pageView.shownName, sizeof pageView.shownName);
    pageView.ticket++;
    pageView.page = 1;
    pageView.scrollX = pageView.scrollY = 0;
    pageView.error.clear();
    pageView.widthAt96 = GUESSED_WIDTH_96;
    // Only a document of bytes the folder holds has pages.
    bool bytes = !(node->flags & (FLAG_DELETED | FLAG_EXTERNAL)) && node->size > 0;
    pageView.pages = bytes ? -2 : 0;
    EnableWindow(GetDlgItem(dialog, IDC_VIEW_PAGEMODE), FALSE);
    if (!bytes && pageView.shown) ShowMode(false);
    DescribePage();
    if (pageView.shown) Redraw();
    if (bytes) AskForPage();
}

BOOL PageViewCommand(HWND, WPARAM id)
{
    switch (id) {
    case IDC_VIEW_PAGEMODE: Toggle(); return TRUE;
    case IDC_VIEW_ZOOMIN: Zoom(pageView.zoomStep + 1); return TRUE;
    case IDC_VIEW_ZOOMOUT: Zoom(pageView.zoomStep - 1); return TRUE;
    default: return FALSE;
    }
}

void ClosePageView()
{
    // A page still being drawn goes to a window that is no more.
    ClearPageCache(&pageView.cache);
    ForgetPageDocument();
    drawnTarget = 0;
    pageView.window = 0;
    pageView.dialog = 0;
    pageView.shown = false;
    pageView.ticket++;
}
