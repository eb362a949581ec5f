// The Add Document dialog: shows the ID, name, size and date of the file to
// add and its To, From and Subject, lets the user correct them, and leaves
// them in pendingAdd (and its two options in optionState.SettingsFlags) for AddDocument.
#pragma once

#include "platform/win.h"

// "ADD". The caller sets chooserState.chosenDirectory, currentFileName and autoAccept.
// Ends with 1 when confirmed (by the user or by autoAccept), 0 when
// cancelled; the same value is left in the dialog-result flag.
BOOL ADDDETAIL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
