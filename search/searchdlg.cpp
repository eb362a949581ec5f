// The Search dialog and the Search command: the string and the options, the
// list of hits, and the documents picked there, extracted one by one or
// shown in the viewer.
#include <cstdio>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/gdi/gdi.h"
#include "platform/user/accessible.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "search/search.h"
#include "search/searchdlg.h"
#include "state/state.h"
#include "store/store.h"

namespace {

#define NO_MATCH_TEXT ".... No Match ...."
#define NOTHING_PICKED_TEXT \
    "No document picked. Pick one in the list (Space or a click), then View or Extract."
// A hit keeps the low 16 bits of its line: lines run to 65,534 in a full
// folder, and all bits set (-1) mark a hit that has no line.
#define NO_LINE 0xFFFF

// The documents the Search dialog or the View command chose, kept until the
// viewer or the Search command takes them, and the string the Search dialog
// looked for, which the viewer marks on a page.
struct SearchResult {
    HGLOBAL chosenDocs;
    char text[SEARCH_TEXT_ROOM];
    bool matchCase;
};
SearchResult searchResult;

// The check boxes that each show and flip one bit of optionState.pendingSettings.
struct OptionBox {
    int id;
    WORD bit;
};

const OptionBox optionBoxes[] = {
    {IDC_SRCH_INDEX, SF_SEARCH_INDEX},
    {IDC_SRCH_DOCTEXT, SF_SEARCH_TEXT},
    {IDC_SRCH_MATCHCASE, SF_MATCH_CASE},
    {IDC_SRCH_LAUNCH, SF_LAUNCH},
};

void ShowMark(HWND dialog, const OptionBox& box)
{
    SendDlgItemMessage(dialog, box.id, BM_SETCHECK, (optionState.pendingSettings & box.bit) ? 1 : 0, 0);
}

// Ready for a new string: the focus in the Search For field, all of it selected.
void FocusSearchText(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, IDC_SRCH_TEXT));
    SendDlgItemMessage(dialog, IDC_SRCH_TEXT, EM_SETSEL, 0, MAKELONG(0, 32767));
}

void OpenSearch(HWND dialog)
{
    SetWindowText(dialog, "Search");
    // Document lines are columns: they line up only in the fixed font.
    SendDlgItemMessage(dialog, IDC_SRCH_LIST, WM_SETFONT, TRUE, (LPARAM)GetStockObject(ANSI_FIXED_FONT));
    FreeHitList();
    optionState.pendingSettings = optionState.SettingsFlags;
    for (const OptionBox& box : optionBoxes) ShowMark(dialog, box);
}

// One line per hit, in the order found; each hit keeps the line the list box
// gave it. A hit whose document cannot be reached gets no line.
void ListHits(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_SRCH_LIST);
    HLOCAL handle = hitList.head;
    while (handle) {
        SearchHit* hit = (SearchHit*)LocalLock(handle);
        if (!hit) return;
        const DocNode* node = (const DocNode*)GlobalLock(hit->document);
        if (node) {
            char line[DOC_LINE_ROOM];
            BuildDocumentLine(node, optionState.SettingsFlags, line);
            GlobalUnlock(hit->document);
            LRESULT index = SendMessage(list, LB_ADDSTRING, 0, (LPARAM)line);
            if (index >= 0 && index < NO_LINE) hit->line = (int16_t)(WORD)index;
        }
        HLOCAL next = hit->next;
        LocalUnlock(handle);
        handle = next;
    }
}

// A Find that makes the text of PDFs, Office files, mail or scans may take a
// while: meanwhile the caption counts the documents read and the dialog's
// Cancel (or Escape) stops the search instead of closing the dialog.
struct FindInProgress {
    HWND dialog;
    bool running;
    bool cancelled;
};
FindInProgress findInProgress = {0, false, false};

bool ReportFindProgress(size_t done, size_t total, uint64_t, uint64_t, void*)
{
    char caption[64];
    std::snprintf(caption, sizeof caption, "Search - Reading text %zu of %zu", done, total);
    SetWindowText(findInProgress.dialog, caption);
    MSG msg;
    while (!findInProgress.cancelled && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // The quit request belongs to the main loop, which meets it after the search.
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (IsDialogMessage(findInProgress.dialog, &msg)) continue;
        DispatchMessage(&msg);
    }
    return findInProgress.cancelled;
}

void RunFind(HWND dialog)
{
    HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    SetWindowText(dialog, "Search");
    SendDlgItemMessage(dialog, IDC_SRCH_LIST, LB_RESETCONTENT, 0, 0);
    FreeHitList();
    char text[SEARCH_TEXT_ROOM];
    GetDlgItemText(dialog, IDC_SRCH_TEXT, text, sizeof text);
    findInProgress = {dialog, true, false};
    FindProgress progress = {ReportFindProgress, nullptr};
    int found = FindDocuments(text, optionState.pendingSettings, &progress);
    findInProgress.running = false;
    SetWindowText(dialog, "Search");
    ListHits(dialog);
    char caption[48] = NO_MATCH_TEXT;
    if (found > 0) {
        std::snprintf(caption, sizeof caption, "Search - Found %i", found);
        SetWindowText(dialog, caption);
    } else {
        SendDlgItemMessage(dialog, IDC_SRCH_LIST, LB_ADDSTRING, 0, (LPARAM)NO_MATCH_TEXT);
    }
    SetCursor(previous);
    FocusSearchText(dialog);
    // The count or the no-match line is the answer a screen reader's user waits for.
    AnnounceText(dialog, caption);
}

BOOL FlipOption(HWND dialog, int id)
{
    for (const OptionBox& box : optionBoxes) {
        if (box.id == id) {
            optionState.pendingSettings ^= box.bit;
            ShowMark(dialog, box);
            FocusSearchText(dialog);
            return TRUE;
        }
    }
    return FALSE;
}

// The documents of the selected lines, in list order, into a new ChosenDocs
// list of `list`: both the selected line numbers and the hits ascend, so one
// walk pairs them. A line of no hit adds nothing. Answers the count.
WORD CollectPicked(const int* lines, int selected, void* list)
{
    WORD count = 0;
    HGLOBAL* docs = ChosenHandles(list);
    HLOCAL handle = hitList.head;
    for (int k = 0; k < selected && handle; k++) {
        while (handle) {
            SearchHit* hit = (SearchHit*)LocalLock(handle);
            if (!hit) {
                handle = 0;
                break;
            }
            WORD line = (WORD)hit->line;
            bool before = line == NO_LINE || line < (WORD)lines[k];
            bool same = line != NO_LINE && line == (WORD)lines[k];
            if (same) docs[count++] = hit->document;
            HLOCAL next = hit->next;
            LocalUnlock(handle);
            if (!before) {
                if (same) handle = next;
                break;
            }
            handle = next;
        }
    }
    *ChosenCount(list) = count;
    return count;
}

// The picked documents as a ChosenDocs list handed over, none when none was
// picked. Answers how many were picked, or -1 when a block could not
// be had (shown; the dialog stays open). `listFailure` is the text shown when
// the list itself cannot be had.
int PickDocuments(HWND dialog, const char* listFailure)
{
    HandOverChosenDocs(0);
    LRESULT selected = SendDlgItemMessage(dialog, IDC_SRCH_LIST, LB_GETSELCOUNT, 0, 0);
    if (selected <= 0) return 0;
    // The selected line numbers: up to 65,535 of them, more than the 16-bit
    // sizes of the local heap hold, so the block comes from global memory.
    HGLOBAL linesBlock = GlobalAlloc(GMEM_MOVEABLE, (DWORD)selected * sizeof(int));
    int* lines = linesBlock ? (int*)GlobalLock(linesBlock) : nullptr;
    if (!lines) {
        if (linesBlock) GlobalFree(linesBlock);
        std::snprintf(programState.messageText, sizeof programState.messageText, "Seach: ?Local Alloc Failed");
        FailureBox(2);
        return -1;
    }
    int got = (int)SendDlgItemMessage(dialog, IDC_SRCH_LIST, LB_GETSELITEMS, (WPARAM)selected, (LPARAM)lines);
    HGLOBAL list = NewChosenDocs((WORD)selected);
    void* locked = list ? GlobalLock(list) : nullptr;
    if (!locked) {
        if (list) GlobalFree(list);
        GlobalUnlock(linesBlock);
        GlobalFree(linesBlock);
        std::snprintf(programState.messageText, sizeof programState.messageText, "%s", listFailure);
        FailureBox(3);
        return -1;
    }
    WORD count = CollectPicked(lines, got, locked);
    GlobalUnlock(list);
    GlobalUnlock(linesBlock);
    GlobalFree(linesBlock);
    if (count == 0) {
        GlobalFree(list);
        return 0;
    }
    HandOverChosenDocs(list);
    return count;
}

// However the dialog ends, the hits go and the options it changed stay.
void EndSearch(HWND dialog, int outcome)
{
    FreeHitList();
    CommitPendingSettings();
    EndDialog(dialog, outcome);
}

// View or Extract with no document picked would close the dialog for
// nothing: it stays, says how to pick, and the keys go to the list.
void TellNothingPicked(HWND dialog)
{
    ShowMessage(dialog, NOTHING_PICKED_TEXT, MB_OK);
    SetFocus(GetDlgItem(dialog, IDC_SRCH_LIST));
}

void ExtractPicked(HWND dialog)
{
    int picked = PickDocuments(dialog, "Search: ?Global Alloc Failed");
    if (picked > 0) EndSearch(dialog, SEARCH_EXTRACT);
    if (picked == 0) TellNothingPicked(dialog);
}

void ViewPicked(HWND dialog)
{
    int picked = PickDocuments(dialog, "Search: ?Local Alloc Failed");
    GetDlgItemText(dialog, IDC_SRCH_TEXT, searchResult.text, sizeof searchResult.text);
    searchResult.matchCase = (optionState.pendingSettings & SF_MATCH_CASE) != 0;
    if (picked > 0) EndSearch(dialog, SEARCH_VIEW);
    if (picked == 0) TellNothingPicked(dialog);
}

BOOL SearchCommandOf(HWND dialog, WPARAM id, LPARAM lParam)
{
    if (findInProgress.running) {
        // Only Cancel means anything while a Find runs: it stops the Find.
        if (id == IDC_CANCELBTN || id == IDCANCEL) findInProgress.cancelled = true;
        return TRUE;
    }
    switch (id) {
    case IDC_SRCH_FIND: RunFind(dialog); return TRUE;
    case IDC_SRCH_NOTMODIFIED: FocusSearchText(dialog); return TRUE;
    case IDC_SRCH_LIST:
        if (HIWORD(lParam) == LBN_DBLCLK) ExtractPicked(dialog);
        return TRUE;
    case IDC_AFFIRM: ExtractPicked(dialog); return TRUE;
    case IDC_SRCH_VIEW: ViewPicked(dialog); return TRUE;
    case IDC_CANCELBTN:
    case IDCANCEL: EndSearch(dialog, 0); return TRUE;
    default: return FlipOption(dialog, id);
    }
}

// Each picked document in turn becomes the current one and is extracted; a
// cancelled extraction does not stop the others. The list goes afterwards.
void ExtractChosen(HGLOBAL list)
{
    for (int k = 0;; k++) {
        void* locked = GlobalLock(list);
        if (!locked) break;
        HGLOBAL document = k < *ChosenCount(locked) ? ChosenHandles(locked)[k] : 0;
        GlobalUnlock(list);
        if (!document) break;
        programState.CurrentDocument = document;
        ExtractDocument(ExtractCurrent);
    }
    programState.CurrentDocument = 0;
    GlobalFree(list);
}

}  // namespace

HGLOBAL TakeChosenDocs()
{
    HGLOBAL list = searchResult.chosenDocs;
    searchResult.chosenDocs = 0;
    return list;
}

void HandOverChosenDocs(HGLOBAL list)
{
    if (searchResult.chosenDocs) GlobalFree(searchResult.chosenDocs);
    searchResult.chosenDocs = list;
}

HGLOBAL NewChosenDocs(WORD room)
{
    HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE, CHOSEN_DOCS_SIZE(room));
    void* locked = list ? GlobalLock(list) : nullptr;
    if (!locked) {
        if (list) GlobalFree(list);
        return 0;
    }
    *ChosenCount(locked) = 0;
    GlobalUnlock(list);
    return list;
}

HGLOBAL ChosenDocOf(HGLOBAL document)
{
    HGLOBAL list = NewChosenDocs(1);
    void* locked = list ? GlobalLock(list) : nullptr;
    if (!locked) {
        if (list) GlobalFree(list);
        return 0;
    }
    *ChosenCount(locked) = 1;
    ChosenHandles(locked)[0] = document;
    GlobalUnlock(list);
    return list;
}

WORD* ChosenCount(void* list)
{
    return (WORD*)list;
}

HGLOBAL* ChosenHandles(void* list)
{
    return (HGLOBAL*)((BYTE*)list + CHOSEN_DOCS_FIRST);
}

BOOL SEARCH(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: OpenSearch(dialog); return TRUE;
    case WM_COMMAND: return SearchCommandOf(dialog, wParam, lParam);
    default: return FALSE;
    }
}

void SearchCommand()
{
    for (;;) {
        int outcome = RunModalDialog("SRCHBOX", SEARCH);
        HGLOBAL list = TakeChosenDocs();
        if (outcome == SEARCH_EXTRACT && list) {
            ExtractChosen(list);
            return;
        }
        if (outcome != SEARCH_VIEW || !list) {
            if (list) GlobalFree(list);
            return;
        }
        if (RunViewer(list, searchResult.text, searchResult.matchCase) != VIEW_OK) return;
    }
}
