// The windows of printing in the desktop program: the modeless progress
// dialog with its Cancel, the abort procedure that keeps the program alive
// while a page is spooled, and the Print command.
#include <cstdio>

#include "platform/user/user.h"
#include "print/printdlg.h"
#include "resources/KOV.h"
#include "state/state.h"
#include "store/store.h"

// Keeps a modeless progress dialog up while the folder index is printed, with its owner window
// disabled. PrintCommand hands the printWindows table to the print operation; its begin step must
// come first, because it resets printState, the record these callbacks share. While a page is
// spooled, ABORTPROC pumps messages, so a Cancel can reach PRINTING, which sets the aborted flag
// and closes the dialog. ABORTPROC then answers FALSE and Aborted TRUE, and EndPrinting releases
// what is left.
PrintState printState;

namespace {

void SendStatus(WPARAM which, const char* text)
{
    // Sent, not posted: callers pass a local buffer that must live until SetStatus has used the
    // text.
    SendMessage(printState.dialog, PrintStatusMessage, which, (LPARAM)text);
}

// The owner is the window with the focus, the main window when none has it.
HWND BeginPrinting()
{
    // A cancelled job leaves aborted set; without this reset the next job would count as cancelled
    // from the start.
    printState = PrintState{};
    printState.owner = GetFocus();
    if (!printState.owner) printState.owner = programState.mainWindow;
    printState.previousCursor = SetCursor(LoadCursor(0, IDC_WAIT));
    return printState.owner;
}

BOOL OpenPrintDialog(const char* device, const char* driver, const char* port)
{
    EnableWindow(printState.owner, FALSE);
    printState.dialogProc = MakeProcInstance((FARPROC)PRINTING, programState.appInstance);
    if (printState.dialogProc)
        printState.dialog =
            CreateDialog(programState.appInstance, "Print", printState.owner, (DLGPROC)printState.dialogProc);
    if (!printState.dialog) {
        if (printState.dialogProc) FreeProcInstance(printState.dialogProc);
        // Cleared so that EndPrinting does not free the same instance again.
        printState.dialogProc = nullptr;
        EnableWindow(printState.owner, TRUE);
        return FALSE;
    }
    char text[HOST_PATH_ROOM + 16];
    std::snprintf(text, sizeof text, "Print - %s", folderState.folderName);
    SendStatus(IDC_PRINT_CAPTION, text);
    std::snprintf(text, sizeof text, "%s, %s, %s", device, driver, port);
    SendStatus(IDC_PRINT_PRINTER, text);
    SendStatus(IDC_PRINT_PAGE, "Page");
    return TRUE;
}

FARPROC AbortProcedure()
{
    printState.abortProc = MakeProcInstance((FARPROC)ABORTPROC, programState.appInstance);
    return printState.abortProc;
}

void ShowPage(int pageNumber)
{
    if (!printState.dialog) return;
    char text[32];
    std::snprintf(text, sizeof text, "Page %d", pageNumber);
    SendStatus(IDC_PRINT_PAGE, text);
}

BOOL Aborted()
{
    return printState.aborted;
}

// After a Cancel the dialog has enabled the owner and gone already.
void EndPrinting(BOOL closeDialog)
{
    // This runs CancelPrinting before returning, so aborted is already TRUE at the next test and
    // the dialog is not destroyed twice. With no dialog open, the block below still enables the
    // owner.
    if (closeDialog && printState.dialog) SendMessage(printState.dialog, WM_COMMAND, IDC_CANCELBTN, 0);
    if (!printState.aborted) {
        EnableWindow(printState.owner, TRUE);
        if (printState.dialog) DestroyWindow(printState.dialog);
        printState.dialog = 0;
    }
    if (printState.dialogProc) FreeProcInstance(printState.dialogProc);
    if (printState.abortProc) FreeProcInstance(printState.abortProc);
    printState.dialogProc = nullptr;
    printState.abortProc = nullptr;
    SetCursor(printState.previousCursor);
}

void CancelPrinting(HWND dialog)
{
    printState.aborted = TRUE;
    // Enabled before the dialog goes, since a disabled owner could not take the activation back.
    EnableWindow(GetParent(dialog), TRUE);
    DestroyWindow(dialog);
    // The zero makes ShowPage and ABORTPROC pass over the dialog from here on.
    printState.dialog = 0;
}

void SetStatus(HWND dialog, WPARAM which, LPARAM text)
{
    if (which == IDC_PRINT_CAPTION)
        SetWindowText(dialog, (LPCSTR)text);
    else
        SendDlgItemMessage(dialog, which, WM_SETTEXT, 0, text);
}

}  // namespace

const PrintWindows printWindows = {BeginPrinting, OpenPrintDialog, AbortProcedure,
                                   ShowPage,      Aborted,         EndPrinting};

BOOL PRINTING(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED); return TRUE;
    // The command's ID is not looked at, so any command cancels, also the IDCANCEL that
    // IsDialogMessage makes of Escape.
    case WM_COMMAND: CancelPrinting(dialog); return TRUE;
    case PrintStatusMessage: SetStatus(dialog, wParam, lParam); return TRUE;
    default: return FALSE;
    }
}

BOOL ABORTPROC(HDC, int)
{
    MSG msg;
    // The flag is tested first, so no further message is taken once a Cancel was dispatched.
    while (!printState.aborted && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // The quit request belongs to the main loop, which meets it once the job is done.
        if (msg.message == WM_QUIT) {
            // Without the break, the loop would fetch the reposted quit again and never end.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (printState.dialog && IsDialogMessage(printState.dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return !printState.aborted;
}

void PrintCommand()
{
    PrintFolderIndex(&printWindows);
}
