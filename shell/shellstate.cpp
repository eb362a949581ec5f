// The shell's program-wide values: the main window, the version, the values
// that dialogs hand back, the index view and the help state.
#include "shell/shell.h"

HINSTANCE appInstance = 0;
HWND mainWindow = 0;

const WORD versionMajor = 2;
const WORD versionMinor = 17;
const WORD versionRelease = 1;

WORD dialogResult = 0;
HGLOBAL CurrentDocument = 0;

IndexView indexView = {0, 0, 0, -1, 0, 0, 0};
HelpState helpState = {0, 0, "", "", "", 0, 0, nullptr};
