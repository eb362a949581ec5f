// New Folder (NEW over "NEWBOX"): closes the open folder, creates the named
// folder file with its header and first index block, opens and loads it.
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
// become the hidden file ".KOV".
void CreateNamedFolder(HWND dialog)
{
    char name[HOST_PATH_ROOM];
    GetDlgItemText(dialog, IDC_NEW_NAME, name, sizeof name);
    if (name[0] == 0) {
        ShowQuestionBox(dialog, "No filename Specified.");
        return;
    }
    if (folderState.folderOpen) {
        CloseFolder();
        SetMainTitle(nullptr);
    }
    AddFolderExtension(name, sizeof name);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
    if (CreateFolderFile(program.mainWindow) != CREATE_FOLDER_OK) {
        program.dialogResult = 0;
        EndDialog(dialog, 0);
        return;
    }
    SetMainTitle(folderState.currentFileName);
    WriteProfileString(PROFILE_SECTION, "DefaultFolder", folderState.currentFileName);
    program.dialogResult = 1;
    EndDialog(dialog, 0);
}

}  // namespace

BOOL NEW(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitNewFolder(dialog);
        return FALSE;
    case WM_COMMAND:
        if (wParam == IDC_CANCELBTN || wParam == IDCANCEL) {
            program.dialogResult = 0;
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
