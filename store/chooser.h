// What the two file choosers' procedures share beyond ListChooserDirectory:
// taking a list line into the name field, and accepting the name field.
// Internal to store/.
#pragma once

#include "platform/win.h"

// A click that changed the list box's selection: the line into the name
// field, a subdirectory or drive followed by the pattern, all of it selected.
void TakeChooserSelection(HWND dialog);

enum ChooserAccept {
    CHOOSER_LISTED = 0,  // a pattern was listed (or refused); the chooser stays
    CHOOSER_NO_NAME,     // the name field was empty, said so; the chooser stays
    CHOOSER_ACCEPTED     // currentFileName and chooserState.chosenDirectory hold the choice
};
// The Open button or a double click: lists a pattern, refuses an empty name,
// or takes the name (with the default extension when it has no ".") and the
// listed directory.
ChooserAccept AcceptChooserName(HWND dialog);

// The first listing of a chooser: chooserState.chooserDirectory, or the current
// directory when that one cannot be listed (a directory remembered from an
// earlier run may be gone, or its volume not mounted).
void ListFirstChooserDirectory(HWND dialog);

// The name field with its whole text selected, as the choosers leave it.
void SelectChooserName(HWND dialog);
