// The two file choosers over the template "OpenBox": Open Folder (OPEN) and
// the Add file chooser (ADDOPEN).
#include <cstdio>

#include "platform/user/user.h"
#include "resources/KOV.h"
#include "state/state.h"
#include "store/chooser.h"
#include "store/storedlg.h"
#include "store/store.h"

namespace {

// Open Folder borrows the Add file chooser's pattern and default extension
// while it runs and gives them back when it ends.
char savedFileSpec[SPEC_ROOM];
char savedDefaultExtension[SPEC_ROOM];

void RestoreAddSpecs()
{
    std::snprintf(optionState.addFileSpec, sizeof optionState.addFileSpec, "%s", savedFileSpec);
    std::snprintf(optionState.addDefaultExtension, sizeof optionState.addDefaultExtension, "%s",
                  savedDefaultExtension);
}

void FocusChooserName(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, IDC_OPEN_NAME));
    SelectChooserName(dialog);
}

// The directory of the first listing is the one the chooser last listed (or
// the current one when none is remembered): a folder is looked for where the
// user keeps them, not in the root of the file system.
void InitOpenFolder(HWND dialog)
{
    SetWindowText(dialog, "Open Folder");
    std::snprintf(savedFileSpec, sizeof savedFileSpec, "%s", optionState.addFileSpec);
    std::snprintf(savedDefaultExtension, sizeof savedDefaultExtension, "%s", optionState.addDefaultExtension);
    std::snprintf(optionState.addDefaultExtension, sizeof optionState.addDefaultExtension, ".KOV");
    std::snprintf(optionState.addFileSpec, sizeof optionState.addFileSpec, "*.KOV");
    SetDlgItemText(dialog, IDC_OPEN_LABEL, "Open Folder");
    SetDlgItemText(dialog, IDC_OPEN_NAME, "*.KOV");
    ListFirstChooserDirectory(dialog);
    FocusChooserName(dialog);
}

void AcceptFolder(HWND dialog)
{
    ChooserAccept accepted = AcceptChooserName(dialog);
    if (accepted == CHOOSER_NO_NAME) {
        programState.dialogResult = 0;
    } else if (accepted == CHOOSER_ACCEPTED) {
        EndDialog(dialog, 0);
        RestoreAddSpecs();
        programState.dialogResult = 1;
    }
}

void CancelFolder(HWND dialog)
{
    EndDialog(dialog, 0);
    RestoreAddSpecs();
    programState.dialogResult = 0;
}

BOOL OpenFolderCommand(HWND dialog, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case IDC_CANCELBTN:
    case IDCANCEL: CancelFolder(dialog); return TRUE;
    case IDC_AFFIRM: AcceptFolder(dialog); return TRUE;
    case IDC_OPEN_LIST:
        if (HIWORD(lParam) == LBN_SELCHANGE)
            TakeChooserSelection(dialog);
        else if (HIWORD(lParam) == LBN_DBLCLK)
            AcceptFolder(dialog);
        return TRUE;
    }
    return FALSE;
}

void InitAddChooser(HWND dialog)
{
    pendingAdd.autoAccept = 0;
    SetWindowText(dialog, "Add Document to Folder");
    SetDlgItemText(dialog, IDC_OPEN_NAME, optionState.addFileSpec);
    ListFirstChooserDirectory(dialog);
    FocusChooserName(dialog);
}

// autoAccept tells the Add Document dialog whether the file was taken by a
// double click, which lets it file a Word or mail document at once.
void AcceptDocumentFile(HWND dialog, WORD byDoubleClick)
{
    pendingAdd.autoAccept = byDoubleClick;
    if (AcceptChooserName(dialog) != CHOOSER_ACCEPTED) return;
    // A name typed that names no file is refused here, while the user can
    // still correct it.
    char path[HOST_PATH_ROOM];
    JoinPath(chooserState.chosenDirectory, folderState.currentFileName, path, sizeof path);
    if (RefuseNonDocument(dialog, path[0] ? path : folderState.currentFileName)) {
        FocusChooserName(dialog);
        return;
    }
    EndDialog(dialog, 0);
    programState.dialogResult = 1;
}

BOOL AddChooserCommand(HWND dialog, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case IDC_CANCELBTN:
    case IDCANCEL:
        EndDialog(dialog, 0);
        programState.dialogResult = 0;
        return TRUE;
    case IDC_AFFIRM:
    case IDOK: AcceptDocumentFile(dialog, 0); return TRUE;
    case IDC_OPEN_LIST:
        if (HIWORD(lParam) == LBN_SELCHANGE)
            TakeChooserSelection(dialog);
        else if (HIWORD(lParam) == LBN_DBLCLK)
            AcceptDocumentFile(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL OPEN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: InitOpenFolder(dialog); return FALSE;
    case WM_COMMAND: return OpenFolderCommand(dialog, wParam, lParam);
    }
    return FALSE;
}

BOOL ADDOPEN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: InitAddChooser(dialog); return FALSE;
    case WM_COMMAND: return AddChooserCommand(dialog, wParam, lParam);
    }
    return FALSE;
}
