// The viewer's page view: a document's page drawn beside its text lines,
// which the viewer's Page button turns to and from. Only the viewer calls it.
#pragma once

#include "platform/win.h"
#include "state/state.h"

// Makes the page window in the viewer, hidden, with the toggle greyed: the
// text view shows first. `marks` is the search's string whose places the
// page shows inverted (null or empty for none), matched by case when
// `matchCase`.
void OpenPageView(HWND dialog, const char* marks, bool matchCase);
// The document at the viewer's position came up: its pages are counted and
// its first page drawn behind the window's back; a document without pages
// greys the toggle and shows its text.
void PageViewDocument(HWND dialog, const DocNode* node);
// The Page button, zooming in and out: TRUE for the commands it handles.
BOOL PageViewCommand(HWND dialog, WPARAM id);
// The page window's procedure.
LRESULT PAGEVIEW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Lets the pages drawn go and forgets the window.
void ClosePageView();
// Places the viewer's controls for a dialog of width by height pixels: the
// text and the page fill what the buttons leave.
void PlaceViewerControls(HWND dialog, int width, int height);
