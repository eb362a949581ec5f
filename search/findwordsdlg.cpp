// Find Words: the documents of the open folder that hold the words typed,
// from its word index, best first, the list following each key; Enter views
// one with the words found inverted.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/spawn.h"
#include "platform/user/accessible.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "search/search.h"
#include "search/searchdlg.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// The query runs once the keys that wait have been read: a burst of keys
// is looked up once, and a key alone at once.
#define FIND_QUERY_DELAY_MS 0
// The window is on the screen before the index is brought up to date.
#define FIND_INDEX_DELAY_MS 50
// A burst of another writer's changes is read once.
#define FIND_FOLDER_DELAY_MS 200
// How often the window asks whether kov has made the index.
#define FIND_INDEXER_POLL_MS 100
#define FIND_HIT_LIMIT 100
#define FIND_SNIPPET_BYTES 160
#define FIND_QUERY_ROOM 1024

struct FindWindow {
    std::vector<WordHit> hits;  // in the list's order
    WordMarks marks;            // the words the hits were found by
    HANDLE watch;               // on the open folder, 0 for none
    bool indexed;               // the index holds the folder as last read
    bool indexerTried;          // kov was asked to make it this time
    bool queryWaiting;          // a key came since the last query
    bool viewing;               // the viewer shows a hit: the list stays
    bool folderRead;            // the folder was read afresh
    std::string told;           // the count last said to a screen reader
};
FindWindow finder;

// The index is made by kov, the command beside this program, in a process
// of its own, so that the window answers its keys meanwhile: making it for
// a large folder takes a while (its documents' texts among it). kov goes on
// when the window closes, and the next window waits for it.
pid_t indexer = -1;

bool IndexerRunning()
{
    if (indexer <= 0) return false;
    if (SpawnWait(indexer, 1) == -1) return true;
    indexer = -1;
    return false;
}

bool StartIndexer()
{
    std::string directory = ProgramDirectory();
    std::string kov = directory + "kov";
    if (directory.empty() || access(kov.c_str(), X_OK) != 0) return false;
    SpawnOptions options;
    // A query for no document: kov brings the index up to date first.
    options.args = {kov, "find", "--limit=1", folderState.folderPath, "--", "id:0"};
    options.output = SPAWN_NULL;
    options.errors = SPAWN_NULL;
    int error = 0;
    indexer = SpawnStart(options, &error);
    return indexer > 0;
}

void SayCount(HWND dialog, const char* text)
{
    SetDlgItemText(dialog, IDC_FIND_COUNT, text);
}

// The text around a hit's words from shortly before the first of them on:
// a text that opens with its header lines would otherwise put the words
// found past the list's right edge, where no key brings them into view.
std::string AroundFirstWord(const std::string& snippet)
{
    const size_t lead = 16;
    std::vector<MarkedSpan> found = MarkedWords(snippet.data(), snippet.size(), finder.marks);
    if (found.empty() || found[0].begin <= lead) return snippet;
    size_t blank = snippet.find(' ', found[0].begin - lead);
    if (blank == std::string::npos || blank >= found[0].begin) return snippet;
    return "..." + snippet.substr(blank + 1);
}

// One hit, one line: its ID, its fields, the text around its words.
std::string HitLine(const WordHit& hit)
{
    char id[8];
    std::snprintf(id, sizeof id, "%5u", (unsigned)hit.docId);
    std::string line = id;
    for (const std::string* field : {&hit.fileName, &hit.to, &hit.from, &hit.subject})
        if (!field->empty()) line += "  " + *field;
    if (!hit.date.empty()) line += "  " + hit.date;
    if (!hit.snippet.empty()) line += "  " + AroundFirstWord(hit.snippet);
    return line;
}

void ListHits(HWND dialog)
{
    SendDlgItemMessage(dialog, IDC_FIND_LIST, LB_RESETCONTENT, 0, 0);
    for (const WordHit& hit : finder.hits)
        SendDlgItemMessage(dialog, IDC_FIND_LIST, LB_ADDSTRING, 0, (LPARAM)HitLine(hit).c_str());
    if (!finder.hits.empty()) SendDlgItemMessage(dialog, IDC_FIND_LIST, LB_SETCURSEL, 0, 0);
}

// The count is the answer a screen reader's user waits for as they type;
// it is said when it changed, not again at each key of a word: the list
// itself says what was found.
void TellCount(HWND dialog)
{
    char text[48];
    size_t n = finder.hits.size();
    if (n == 0)
        std::snprintf(text, sizeof text, "No document");
    else if (n == FIND_HIT_LIMIT)
        std::snprintf(text, sizeof text, "The best %zu documents", n);
    else
        std::snprintf(text, sizeof text, n == 1 ? "%zu document" : "%zu documents", n);
    SayCount(dialog, text);
    if (finder.told == text) return;
    finder.told = text;
    AnnounceText(dialog, text);
}

void ShowIndexing(HWND dialog, UINT delay)
{
    finder.indexed = false;
    finder.indexerTried = false;
    SayCount(dialog, "Indexing...");
    SetTimer(dialog, IDT_FINDINDEX, delay);
}

void RunQuery(HWND dialog)
{
    KillTimer(dialog, IDT_FINDQUERY);
    finder.queryWaiting = false;
    if (!finder.indexed) return;
    char text[FIND_QUERY_ROOM];
    GetDlgItemText(dialog, IDC_FIND_TEXT, text, sizeof text);
    std::vector<WordHit> hits;
    std::string error;
    WordQuery query = {text, FIND_HIT_LIMIT, "", "", FIND_SNIPPET_BYTES};
    query.partial = true;
    int found = text[0] ? FindWords({folderState.folderPath}, query, &hits, &error) : 0;
    // Half a query, as it is being typed: the hits of the last whole one stay.
    if (found == -2) {
        SayCount(dialog, "The words cannot be read yet");
        return;
    }
    if (found == -3) {
        finder.queryWaiting = SetTimer(dialog, IDT_FINDQUERY, FIND_QUERY_DELAY_MS) != 0;
        return;
    }
    if (found == -1) {
        DropWordIndex(folderState.folderPath);
        ShowIndexing(dialog, FIND_INDEX_DELAY_MS);
        return;
    }
    finder.hits.swap(hits);
    WordQueryTerms(text, true, &finder.marks);
    ListHits(dialog);
    if (text[0]) {
        TellCount(dialog);
        return;
    }
    SayCount(dialog, "");
    finder.told.clear();
}

// Here, when kov could not make it: the window waits meanwhile.
void UpdateIndexHere(HWND dialog)
{
    HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
    std::string error;
    finder.indexed = UpdateWordIndex(&error) == 1;
    SetCursor(previous);
    if (finder.indexed) {
        RunQuery(dialog);
        return;
    }
    std::string text = "?Index not made: " + error;
    SayCount(dialog, text.c_str());
    AnnounceText(dialog, text.c_str());
}

// The folder as it is now (read afresh when another writer changed it) in
// the index, then the query again. Never under the viewer, whose document
// must stay where it is; while kov makes the index the timer asks again.
void BringIndexUpToDate(HWND dialog)
{
    if (finder.viewing || IndexerRunning()) return;
    KillTimer(dialog, IDT_FINDINDEX);
    if (!folderState.folderOpen) {
        SayCount(dialog, "No folder is open");
        return;
    }
    if (ReloadChangedFolder()) finder.folderRead = true;
    if (WordIndexIsCurrent()) {
        finder.indexed = true;
        RunQuery(dialog);
        return;
    }
    if (!finder.indexerTried && StartIndexer()) {
        finder.indexerTried = true;
        SetTimer(dialog, IDT_FINDINDEX, FIND_INDEXER_POLL_MS);
        return;
    }
    UpdateIndexHere(dialog);
}

void OpenFindWindow(HWND dialog)
{
    finder = FindWindow{};
    // Keys past what a query holds are refused, so that the hits are always
    // those of the words the field shows.
    SendDlgItemMessage(dialog, IDC_FIND_TEXT, EM_LIMITTEXT, FIND_QUERY_ROOM - 1, 0);
    if (!folderState.folderOpen) {
        SayCount(dialog, "No folder is open");
        return;
    }
    finder.watch = ChangeNotifyRegister(dialog, FindFolderChangedMessage, folderState.folderPath);
    ShowIndexing(dialog, FIND_INDEX_DELAY_MS);
}

void QueryChanged(HWND dialog)
{
    finder.queryWaiting = SetTimer(dialog, IDT_FINDQUERY, FIND_QUERY_DELAY_MS) != 0;
}

// The chosen hit (the first when none is), as a list of one for the viewer;
// 0 when there is none or the folder no longer holds it.
HGLOBAL ChosenHit(HWND dialog)
{
    int line = (int)SendDlgItemMessage(dialog, IDC_FIND_LIST, LB_GETCURSEL, 0, 0);
    if (line < 0) line = 0;
    if ((size_t)line >= finder.hits.size()) return 0;
    HGLOBAL document = DocAt(DocPosition(finder.hits[(size_t)line].docId));
    if (!document) return 0;
    HGLOBAL list = ChosenDocOf(document);
    if (!list) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "Find Words");
        FailureBox(1);
    }
    return list;
}

void ViewHit(HWND dialog)
{
    if (finder.queryWaiting) RunQuery(dialog);
    HGLOBAL list = ChosenHit(dialog);
    if (!list) return;
    MarkViewedWords(finder.marks);
    finder.viewing = true;
    RunViewer(list);
    finder.viewing = false;
    EndViewedWords();
    SetFocus(GetDlgItem(dialog, IDC_FIND_LIST));
}

void CloseFindWindow(HWND dialog)
{
    KillTimer(dialog, IDT_FINDQUERY);
    KillTimer(dialog, IDT_FINDINDEX);
    if (finder.watch) ChangeNotifyDeregister(finder.watch);
    finder.watch = 0;
    finder.hits.clear();
    finder.marks = WordMarks{};
    EndDialog(dialog, 0);
}

BOOL FindCommand(HWND dialog, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case IDC_FIND_TEXT:
        if (HIWORD(lParam) == EN_CHANGE) QueryChanged(dialog);
        return TRUE;
    case IDC_FIND_LIST:
        if (HIWORD(lParam) == LBN_DBLCLK) ViewHit(dialog);
        return TRUE;
    case IDC_AFFIRM: ViewHit(dialog); return TRUE;
    case IDC_CANCELBTN:
    case IDCANCEL: CloseFindWindow(dialog); return TRUE;
    default: return FALSE;
    }
}

BOOL FindTimer(HWND dialog, WPARAM id)
{
    if (id == IDT_FINDQUERY) RunQuery(dialog);
    if (id == IDT_FINDINDEX) BringIndexUpToDate(dialog);
    return TRUE;
}

}  // namespace

BOOL FINDWORDS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: OpenFindWindow(dialog); return TRUE;
    case WM_COMMAND: return FindCommand(dialog, wParam, lParam);
    case WM_TIMER: return FindTimer(dialog, wParam);
    case FindFolderChangedMessage: ShowIndexing(dialog, FIND_FOLDER_DELAY_MS); return TRUE;
    case WM_DRAWITEM: InvertMarkedWords((const DRAWITEMSTRUCT*)lParam, finder.marks); return TRUE;
    default: return FALSE;
    }
}

BOOL RunFindWords()
{
    RunModalDialog("FINDBOX", FINDWORDS);
    BOOL read = finder.folderRead;
    finder = FindWindow{};
    return read;
}
