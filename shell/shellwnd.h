// What the shell's window and dialog files share among themselves. Other
// folders use shell/shell.h.
#pragma once

#include "platform/win.h"

LRESULT KOVWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SETTINGS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MESSAGEHOOK(int code, WPARAM wParam, LPARAM lParam);

// ---- Index view (indexwnd.cpp) ----------------------------------------------
void PaintIndexView(HWND window);
void ScrollIndexVertically(HWND window, WPARAM code, int thumb);
void ScrollIndexHorizontally(HWND window, WPARAM code);
void SelectIndexRow(HWND window, int y);
// The wheel's distance (WHEEL_DELTA a notch), sideways for a sideways wheel.
void WheelIndexView(HWND window, int delta, bool sideways);
// Up, Down, Page Up, Page Down, Home and End move the selection and keep it
// in view, Left and Right the cell cursor along its columns, scrolling them
// sideways into view; TRUE when the key was one of them.
BOOL IndexKey(HWND window, WPARAM key);
// Both scroll ranges 0 to 0, which hides the bars.
void HideScrollBars(HWND window);
// Where a present column lies in the document line: its first character
// and its width (its header's), 0 wide for no such column.
void IndexColumnSpan(int column, int* start, int* width);
// The fixed font's cell as the view measures it: a character's width and
// the line height.
void MeasureIndexCell(HWND window, int* width, int* height);

// ---- The index view for screen readers (indexspeech.cpp) -------------------
// Shows the window's index view to screen readers as a table of documents.
void ExposeIndexView(HWND window);
// The documents or the columns changed: screen readers read the table anew.
void IndexViewChanged();
// Selects the document at list position `position` (-1 for none) and tells
// screen readers.
void SetIndexSelection(int position);

// ---- Commands (commandwnd.cpp, folderwnd.cpp, addwnd.cpp) -----------------
// A menu command with help mode off; answers as the window procedure does.
LRESULT RunMainCommand(HWND window, WPARAM id, LPARAM lParam);
void NewFolderCommand();
void OpenFolderCommand();
void CloseFolderCommand();
void AddCommand();
void AddDroppedFiles(HDROP drop);
// The title for the open folder, "(read-only)" after a folder that cannot
// be written; "Quorvane" with none.
void ShowOpenFolderTitle();
// Loads the index afresh and repaints when another writer changed the open
// folder since it was read.
void ReloadChangedFolderView();
// The documents the main window has selected and in its first row, by ID,
// to be kept there after a reading of the folder: a command that read it
// afresh while it ran (Find Words) puts them back in place and repaints.
struct IndexPlace {
    WORD selectedId;
    WORD topId;
};
IndexPlace IndexPlaceNow();
void KeepIndexPlace(IndexPlace place);
// The main window became active, or lost it: a folder changed meanwhile is
// read afresh, unless a command is under way (it did so when it began).
void MainWindowActivated(WPARAM state);
// Another writer changed the open folder: it is read afresh now, or, while
// a command is under way, as soon as the command ends.
void FolderChangedCommand();
// Files dropped on the main window, and the double click in the index, as
// commands.
void DropCommand(HDROP drop);
void IndexDoubleClickCommand();
// A key in the index view: the moving keys, Enter as the double click, the
// help keys.
LRESULT MainWindowKey(HWND window, WPARAM key, LPARAM lParam);
// Opens currentFileName as the folder at start-up; on failure shows
// "?Open failed for file %s". TRUE when the folder is open.
BOOL OpenNamedFolder();

// ---- Following the open folder (followwnd.cpp) ------------------------------
// Watches the folder just opened or made, or stops watching when none is
// open; a folder already watched goes on as it is.
void FollowOpenFolder();
void StopFollowingFolder();
// The watch's FolderChangedMessage: starts the short wait that gathers a
// burst of changes.
void FolderChangeNoticed(LPARAM watch);
// WM_TIMER: the wait is over, the folder is read afresh once no other
// writer holds it.
void FollowTimer(WPARAM id);

// ---- Help (helpwnd.cpp) -----------------------------------------------------
void InstallHelpHook();
void StartHelp();
// The main window, shown after the start-up help, takes the keyboard: a
// screen reader is told that the help is there beside it.
void AnnounceStartHelp();
void EndHelp();
LRESULT HelpKey(HWND window, WPARAM key, LPARAM lParam);
LRESULT HelpSetCursor(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT ContextHelp(HWND window, WPARAM id, LPARAM lParam);
void HelpInitMenu();
void HelpIndexCommand();
void UsingHelpCommand();
void HelpRequest(WPARAM which);
