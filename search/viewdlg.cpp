// The viewer: the text of each document of a ChosenDocs list, one at a time,
// cut into lines that fit its list box; the View command and the double
// click of the index view, which open it.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "extract/extract.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/accessible.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "search/pageview.h"
#include "search/search.h"
#include "search/searchdlg.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// The list on show, locked while the viewer is open, and the 1-based number
// of the document shown.
struct ViewerState {
    HGLOBAL list;
    void* locked;
    WORD count;
    WORD position;
    // The search's string, shown on the pages; null for none.
    const char* marks;
    bool matchCase;
};
ViewerState viewer;

// Measuring and adding the lines, in the system font of the list box.
struct LineSink {
    HDC dc;
    HWND listBox;
    std::vector<char> text;  // a line and its terminator
};

int MeasureLine(const char* text, int length, void* context)
{
    const LineSink* sink = (const LineSink*)context;
    return LOWORD(GetTextExtent(sink->dc, text, length));
}

void AddLine(const char* text, int length, void* context)
{
    LineSink* sink = (LineSink*)context;
    if ((size_t)length >= sink->text.size()) sink->text.resize((size_t)length + 1);
    std::copy(text, text + length, sink->text.begin());
    sink->text[(size_t)length] = 0;
    SendMessage(sink->listBox, LB_ADDSTRING, 0, (LPARAM)sink->text.data());
}

// The document's text lines: as many characters a line as the list box's
// client width beside its scroll bar holds average characters, and never
// more pixels than it has.
void FillTextLines(HWND dialog, const DocNode* node)
{
    LineSink sink;
    sink.listBox = GetDlgItem(dialog, IDC_VIEW_LIST);
    RECT client;
    GetClientRect(sink.listBox, &client);
    // Measured while the box is empty, before its scroll bar shows: the lines
    // are cut to the width left beside the bar, or their ends hide under it.
    client.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (client.right < 1) client.right = 1;
    sink.dc = GetDC(dialog);
    TEXTMETRIC metrics;
    GetTextMetrics(sink.dc, &metrics);
    int width = metrics.tmAveCharWidth > 0 ? client.right / metrics.tmAveCharWidth : client.right;
    sink.text.resize(HOST_PATH_ROOM);
    if (!ViewDocumentLines(node, width, client.right, MeasureLine, &sink, AddLine, &sink)) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "View");
        FailureBox(2);
    }
    ReleaseDC(dialog, sink.dc);
}

// The document at the position: its line above, the caption, its text.
void ShowDocument(HWND dialog)
{
    if (!viewer.locked || viewer.position < 1 || viewer.position > viewer.count) return;
    HGLOBAL handle = ChosenHandles(viewer.locked)[viewer.position - 1];
    const DocNode* node = (const DocNode*)GlobalLock(handle);
    if (!node) return;
    char line[DOC_LINE_ROOM];
    BuildDocumentLine(node, optionState.SettingsFlags, line);
    SetDlgItemText(dialog, IDC_VIEW_LINE, line);
    char caption[48];
    std::snprintf(caption, sizeof caption, "View Document - %d of %d", viewer.position, viewer.count);
    SetWindowText(dialog, caption);
    SendDlgItemMessage(dialog, IDC_VIEW_LIST, LB_RESETCONTENT, 0, 0);
    FillTextLines(dialog, node);
    ShowFirstMarkedLine(GetDlgItem(dialog, IDC_VIEW_LIST));
    PageViewDocument(dialog, node);
    GlobalUnlock(handle);
}

// Opens on the text, so that Enter is Ok and the arrows read the lines.
void OpenViewer(HWND dialog)
{
    // The heading is a document line: its columns line up in the fixed font.
    SendDlgItemMessage(dialog, IDC_VIEW_LINE, WM_SETFONT, TRUE, (LPARAM)GetStockObject(ANSI_FIXED_FONT));
    viewer.list = TakeChosenDocs();
    viewer.locked = viewer.list ? GlobalLock(viewer.list) : nullptr;
    viewer.count = viewer.locked ? *ChosenCount(viewer.locked) : 0;
    viewer.position = 1;
    OpenPageView(dialog, viewer.marks, viewer.matchCase);
    ShowDocument(dialog);
    SetFocus(GetDlgItem(dialog, IDC_VIEW_LIST));
}

// A step changes the caption and the text, not the focus: a screen reader's
// user hears which document came.
void AnnounceDocument(HWND dialog)
{
    char caption[48], line[DOC_LINE_ROOM], said[sizeof caption + DOC_LINE_ROOM + 2];
    GetWindowText(dialog, caption, sizeof caption);
    GetDlgItemText(dialog, IDC_VIEW_LINE, line, sizeof line);
    std::snprintf(said, sizeof said, "%s, %s", caption, line);
    AnnounceText(dialog, said);
}

void Step(HWND dialog, int by)
{
    int position = viewer.position + by;
    if (position < 1 || position > viewer.count) return;
    viewer.position = (WORD)position;
    ShowDocument(dialog);
    AnnounceDocument(dialog);
}

// The viewer owns its list: it goes however the viewer closes.
void CloseViewer(HWND dialog, int outcome)
{
    if (viewer.locked) GlobalUnlock(viewer.list);
    if (viewer.list) GlobalFree(viewer.list);
    viewer = ViewerState{};
    ClosePageView();
    EndDialog(dialog, outcome);
}

BOOL ViewerCommand(HWND dialog, WPARAM id)
{
    switch (id) {
    case IDC_VIEW_PREV: Step(dialog, -1); return TRUE;
    case IDC_VIEW_NEXT: Step(dialog, 1); return TRUE;
    case IDC_AFFIRM: CloseViewer(dialog, VIEW_OK); return TRUE;
    case IDC_CANCELBTN:
    case IDCANCEL: CloseViewer(dialog, VIEW_CANCEL); return TRUE;
    default: return PageViewCommand(dialog, id);
    }
}

// The node at list position `index` (the first for none); 0 when the list
// ends before it, or when a node on the way cannot be reached (shown).
HGLOBAL SelectedDocument(int index)
{
    WORD lockFailed = 0;
    HGLOBAL handle = DocAt(index < 0 ? 0 : index, &lockFailed);
    if (lockFailed) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "Extract");
        FailureBox(1);
    }
    return handle;
}

}  // namespace

BOOL VIEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: OpenViewer(dialog); return FALSE;
    case WM_COMMAND: return ViewerCommand(dialog, wParam);
    case WM_DRAWITEM: return DrawViewedWords((const DRAWITEMSTRUCT*)lParam);
    case WM_SIZE: PlaceViewerControls(dialog, LOWORD(lParam), HIWORD(lParam)); return TRUE;
    default: return FALSE;
    }
}

int RunViewer(HGLOBAL list, const char* marks, bool matchCase)
{
    HandOverChosenDocs(list);
    viewer.marks = marks;
    viewer.matchCase = matchCase;
    int outcome = RunModalDialog("VIEWBOX", VIEW);
    // A viewer that never came up never took the list.
    HandOverChosenDocs(0);
    return outcome;
}

void ViewCommand()
{
    HGLOBAL document = SelectedDocument(indexView.selectedIndex);
    if (!document) return;
    HGLOBAL list = ChosenDocOf(document);
    if (!list) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "View");
        FailureBox(1);
        return;
    }
    RunViewer(list);
}

void IndexDoubleClick()
{
    if (optionState.SettingsFlags & SF_DBLCLK_VIEW)
        ViewCommand();
    else
        ExtractDocument(ExtractSelectedNow);
}
