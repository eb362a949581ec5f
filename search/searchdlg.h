// Search and view in windows: the Search dialog and the Search command, the
// viewer, the View command and the double click of the index view. The main
// window calls these; search.h holds the logic they run.
#pragma once

#include "platform/win.h"

struct WordMarks;

// The outcomes with which the Search dialog ends, apart from Cancel (0).
#define SEARCH_EXTRACT 9994
#define SEARCH_VIEW 9996

// The viewer's outcomes: Ok lets the Search command open Search again.
#define VIEW_OK 0
#define VIEW_CANCEL 9992

// ChosenDocs: a movable block of global memory holding a 16-bit count N and
// then N DocNode handles, in DocList order. On this port handles are 32-bit,
// so they begin at the next 32-bit boundary after the count.
#define CHOSEN_DOCS_FIRST sizeof(HGLOBAL)
#define CHOSEN_DOCS_SIZE(n) (CHOSEN_DOCS_FIRST + (DWORD)(n) * sizeof(HGLOBAL))
// A new list with room for `room` handles and a count of 0; 0 when it cannot
// be had.
HGLOBAL NewChosenDocs(WORD room);
// A list of the one document; 0 when it cannot be had.
HGLOBAL ChosenDocOf(HGLOBAL document);
// The count and the handles of a locked list.
WORD* ChosenCount(void* list);
HGLOBAL* ChosenHandles(void* list);

// The ChosenDocs list that the Search dialog or the View command made, on its
// way to the viewer or to extraction. Answers it (0 when none waits) and
// leaves none: whoever takes it owns it and frees it, the viewer when it
// closes, the Search command after extracting.
HGLOBAL TakeChosenDocs();
// Leaves `list` (a ChosenDocs list, or 0) to be taken; one that still waited
// is freed.
void HandOverChosenDocs(HGLOBAL list);

// "SRCHBOX": finds the documents that hold the string typed, lists them and
// ends with SEARCH_EXTRACT or SEARCH_VIEW and the ChosenDocs list handed over
// (none when nothing was picked), or with 0. Edits SF_LAUNCH,
// SF_SEARCH_INDEX, SF_SEARCH_TEXT and SF_MATCH_CASE and commits them however
// it ends.
BOOL SEARCH(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "VIEWBOX": takes the ChosenDocs list handed over (RunViewer hands it) and
// shows the text of each of its documents, one at a time; frees the list when
// it closes and ends with VIEW_OK or VIEW_CANCEL.
BOOL VIEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the viewer on `list`, a ChosenDocs list it takes over: the list is
// freed however the viewer ends. Answers VIEW_OK or VIEW_CANCEL, -1 when the
// viewer could not be shown. The places of `marks`, the string a search
// found (by case when `matchCase`), are shown on the documents' pages.
int RunViewer(HGLOBAL list, const char* marks = nullptr, bool matchCase = false);

// Menu 4000: Search, then extracting or viewing what was picked; after the
// viewer's Ok, Search again.
void SearchCommand();
// Menu 5000: the selected document (the first for none) in the viewer;
// nothing when there is no document there.
void ViewCommand();
// The double click in the index view: views while SF_DBLCLK_VIEW is set,
// else extracts the selected document at once under its proposed name.
void IndexDoubleClick();

// "FINDBOX", Find Words: a query field and the documents of the open folder
// it finds in the word index, best first, following each key; Enter or a
// double click views one with the words found inverted. The index is
// brought up to date once the window shows and whenever the folder changes.
BOOL FINDWORDS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs it; answers TRUE when the folder was read afresh meanwhile (another
// writer changed it), so that the main window shows its documents anew.
BOOL RunFindWords();

// The words a word search found, inverted over the owner-drawn list line
// `item` where its text shows them.
void InvertMarkedWords(const DRAWITEMSTRUCT* item, const WordMarks& marks);
// The viewer inverts these words in its lines (and on a document's page)
// until EndViewedWords; ViewedWords answers them, none when none are set.
void MarkViewedWords(const WordMarks& marks);
void EndViewedWords();
const WordMarks& ViewedWords();
// WM_DRAWITEM of the viewer's text lines.
BOOL DrawViewedWords(const DRAWITEMSTRUCT* item);
// Scrolls the viewer's text to the first line that shows a word marked and
// puts the caret there.
void ShowFirstMarkedLine(HWND list);
