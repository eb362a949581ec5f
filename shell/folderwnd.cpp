// The folder commands of the main window: Open Folder, New Folder and Close
// Folder, the opening of a folder named at start-up, and the window title.
#include <cstdio>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"
#include "store/store.h"
#include "store/storedlg.h"

namespace {

void ShowOpenFailure()
{
    std::snprintf(messageText, sizeof messageText, "?Open failed for file %s", folderState.currentFileName);
    MessageBox(mainWindow, messageText, nullptr, MB_ICONQUESTION);
}

// The view of a folder that is no longer open: no rows, no bars, nothing
// selected, so that nothing of the closed folder stays on the screen.
void ShowNoFolder()
{
    HideScrollBars(mainWindow);
    RepaintIndexView(TRUE);
    indexView.selectedIndex = -1;
}

// The keys that bring the chosen folder back at the next start.
void RememberChosenFolder()
{
    char path[HOST_PATH_ROOM];
    JoinChosenPath(chosenDirectory, folderState.currentFileName, path, sizeof path);
    if (path[0]) WriteProfileString(PROFILE_SECTION, "DefaultFolder", path);
    WriteProfileString(PROFILE_SECTION, "DefaultPath", chosenDirectory);
}

}  // namespace

void SetMainTitle(const char* folderName)
{
    if (!mainWindow) return;
    if (!folderName || !folderName[0]) {
        SetWindowText(mainWindow, "Quorvane");
        return;
    }
    char title[HOST_PATH_ROOM + 16];
    std::snprintf(title, sizeof title, "Quorvane - %s", folderName);
    SetWindowText(mainWindow, title);
}

BOOL OpenNamedFolder()
{
    if (OpenFolderFile() == 0) return TRUE;
    ShowOpenFailure();
    return FALSE;
}

void OpenFolderCommand()
{
    RunModalDialog("OpenBox", OPEN);
    if (!dialogResult) return;
    HCURSOR previousCursor = SetCursor(LoadCursor(0, IDC_WAIT));
    if (folderState.folderOpen) {
        CloseFolder();
        SetMainTitle(nullptr);
    }
    if (OpenFolderFile() != 0) {
        ShowOpenFailure();
        ShowNoFolder();
        SetCursor(previousCursor);
        return;
    }
    RememberChosenFolder();
    SetMainTitle(folderState.currentFileName);
    ResetIndexScroll();
    RepaintIndexView(TRUE);
    indexView.selectedIndex = 0;
    SetCursor(previousCursor);
}

void NewFolderCommand()
{
    RunModalDialog("NEWBOX", NEW);
    if (dialogResult == 1) {
        SetMainTitle(folderState.currentFileName);
        ResetIndexScroll();
        RepaintIndexView(TRUE);
    } else if (!folderState.folderOpen) {
        ShowNoFolder();
    }
}

void CloseFolderCommand()
{
    SetMainTitle(nullptr);
    CloseFolder();
    HideScrollBars(mainWindow);
    RepaintIndexView(TRUE);
    indexView.selectedIndex = -1;
}
