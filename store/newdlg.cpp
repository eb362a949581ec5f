// New Folder (NEW over "NEWBOX"): creates the named folder file with its
// header and first index block, and opens and loads it in place of the open
// folder.
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "state/state.h"
#include "store/storedlg.h"
#include "store/store.h"

namespace {

void InitNewFolder(HWND dialog)
{
    SetWindowText(dialog, "New Folder");
    SetFocus(GetDlgItem(dialog, IDC_NEW_NAME));
}

// An empty name is refused before anything is closed: it would otherwise
// become the hidden file ".KOV". The open folder is closed only once the new
// one exists, so a name that cannot be created keeps it open, under its own
// name.
void CreateNamedFolder(HWND dialog)
{
    char name[HOST_PATH_ROOM];
    GetDlgItemText(dialog, IDC_NEW_NAME, name, sizeof name);
    if (name[0] == 0) {
        ShowQuestionBox(dialog, "No filename Specified.");
        return;
    }
    AddFolderExtension(name, sizeof name);
    char openName[HOST_PATH_ROOM];
    std::snprintf(openName, sizeof openName, "%s", folderState.currentFileName);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
    if (CreateFolderFile(programState.mainWindow) != CREATE_FOLDER_OK) {
        if (folderState.folderOpen)
            std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", openName);
        else
            SetMainTitle(nullptr);
        programState.dialogResult = 0;
        EndDialog(dialog, 0);
        return;
    }
    SetMainTitle(folderState.currentFileName);
    WritePathKey("DefaultFolder", folderState.folderPath);
    programState.dialogResult = 1;
    EndDialog(dialog, 0);
}

}  // namespace

BOOL NEW(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: InitNewFolder(dialog); return FALSE;
    case WM_COMMAND:
        if (wParam == IDC_CANCELBTN || wParam == IDCANCEL) {
            programState.dialogResult = 0;
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (wParam == IDC_AFFIRM) {
            CreateNamedFolder(dialog);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
