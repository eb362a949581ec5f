// The application shell: the main window, its index view, the values that
// dialogs hand back to the commands, the help state and the version. This
// header is what other folders may call.
#pragma once

#include "platform/win.h"

// ---- The program and its main window --------------------------------------
extern HINSTANCE appInstance;
// 0 before the main window exists and after it is gone.
extern HWND mainWindow;

extern const WORD versionMajor;    // 2
extern const WORD versionMinor;    // 17
extern const WORD versionRelease;  // 1

// The window title: "Quorvane - %s" with the folder's name, "Quorvane" for
// none (a null or empty name).
void SetMainTitle(const char* folderName);

// Runs the named dialog template modally with its procedure, owned by the
// main window, through a procedure instance; answers DialogBox's result.
int RunModalDialog(LPCSTR templateName, DLGPROC proc);

// The full path of a chosen file into `out` (room bytes): the chooser's
// directory, a "/" and the name; a name with its whole path stands alone.
// Empty when the path does not fit.
void JoinChosenPath(const char* directory, const char* name, char* out, int room);

// ---- Values that dialogs hand back ----------------------------------------
// 1 when the user confirmed a dialog and its action was carried out, else 0;
// the Delete command keeps the Delete dialog's result here.
extern WORD dialogResult;
// The DocNode being worked on, or a ChosenDocs list on its way from the
// Search dialog or the View command to the viewer or to extraction.
extern HGLOBAL CurrentDocument;

// ---- The index view -------------------------------------------------------
// Positions run to 65,534 in a folder of 65,535 documents, beyond a 16-bit
// signed value, so the view keeps them as ints.
struct IndexView {
    int topIndex;       // list position of the document on the first row
    int hOffset;        // characters cut from the left of every line
    int visibleRows;    // document rows under the header (each paint)
    int selectedIndex;  // list position of the selection, -1 for none
    int highlightRow;   // screen row of the drawn bar, 0 for none
    int lineWidth;      // width of a DocumentLine (each paint)
    int clientColumns;  // characters across the client area (each paint)
};
extern IndexView indexView;

// Marks the whole client area of the main window for repainting, with the
// background erased when `erase` is TRUE.
void RepaintIndexView(BOOL erase);
// Scrolls the view back to its top and left edge (after a folder is opened
// or created).
void ResetIndexScroll();

// ---- Help -----------------------------------------------------------------
struct HelpState {
    WORD helpMode;          // 1 while the next menu command shows its help
    WORD helpUsed;          // 1 once WinHelp was asked to show a file
    char currentHelpFile[HOST_PATH_ROOM];
    char mainHelpFile[HOST_PATH_ROOM];
    char notesHelpFile[HOST_PATH_ROOM];
    HCURSOR helpCursor;     // 0 when the cursor could not be loaded
    HHOOK hook;
    FARPROC hookProc;
};
extern HelpState helpState;

// WM_SETCURSOR in a dialog that shows the help cursor while help mode is on
// (the Add Document dialog, the About box): TRUE when it set the cursor.
BOOL SetHelpCursorIfHelpMode();

// ---- The whole program ----------------------------------------------------
// WinMain is StartQuorvane, RunMessageLoop and ShutDownQuorvane in turn.
// StartQuorvane answers FALSE when the program is to end at once.
BOOL StartQuorvane(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int show);
// Runs until the quit request; answers its exit code.
int RunMessageLoop();
// Closes the folder, ends help and destroys the main window; once per run.
void ShutDownQuorvane();
