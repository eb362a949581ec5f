// The folder store's dialogs: New Folder, the two file choosers (Open Folder
// and the Add file chooser) and Delete Document. Each procedure ends its
// dialog with EndDialog; New Folder and the choosers leave their outcome in
// the dialog-result flag, Delete answers 1 or 9992 from DialogBox.
#pragma once

#include "platform/win.h"

// "NEWBOX": asks for a name, closes the open folder, creates, opens and loads
// the new one.
BOOL NEW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "OpenBox" as Open Folder: leaves the chosen folder's name in
// currentFileName and its directory in chooserState.chosenDirectory.
BOOL OPEN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "OpenBox" as the Add file chooser: the same, and autoAccept 1 when the file
// was taken by a double click.
BOOL ADDOPEN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "DELBOX": marks the document whose number is typed as deleted.
BOOL DELETE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Lists chooserState.chooserDirectory with optionState.addFileSpec into the chooser's list box and
// shows optionState.addFileSpec in its name field. FALSE when the directory could not be
// listed (the list and the directory shown are then as they were).
BOOL ListChooserDirectory(HWND dialog);
