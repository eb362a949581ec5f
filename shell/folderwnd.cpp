// The folder commands of the main window: Open Folder, New Folder and Close
// Folder, the opening of a folder named at start-up, and the window title.
#include <cstdio>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"
#include "store/store.h"
#include "store/storedlg.h"

namespace {

// The program's text, and under it why: the system's reason, or that the
// file is no folder.
void ShowFolderOpenFailure()
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "?Open failed for file %s\n%s",
                  folderState.currentFileName, FolderOpenFailureReason());
    ShowQuestionBox(programState.mainWindow, programState.messageText);
}

// The view of a folder that is no longer open: no rows, no bars, nothing
// selected, so that nothing of the closed folder stays on the screen.
void ShowNoFolder()
{
    HideScrollBars(programState.mainWindow);
    RepaintIndexView(TRUE);
    SetIndexSelection(-1);
}

// The ID of the document at list position `position`, 0 when there is none.
WORD DocIdAt(int position)
{
    HGLOBAL handle = position >= 0 ? DocAt(position) : 0;
    const DocNode* node = handle ? (const DocNode*)GlobalLock(handle) : nullptr;
    if (!node) return 0;
    WORD id = node->docId;
    GlobalUnlock(handle);
    return id;
}

// The keys that bring the chosen folder back at the next start.
void RememberChosenFolder()
{
    WritePathKey("DefaultFolder", folderState.folderPath);
    WritePathKey("DefaultPath", chooserState.chosenDirectory);
}

}  // namespace

void ShowOpenFolderTitle()
{
    if (!folderState.folderOpen) {
        SetMainTitle(nullptr);
        return;
    }
    if (!folderState.readOnly) {
        SetMainTitle(folderState.currentFileName);
        return;
    }
    char name[HOST_PATH_ROOM + 16];
    std::snprintf(name, sizeof name, "%s (read-only)", folderState.currentFileName);
    SetMainTitle(name);
}

void ReloadChangedFolderView()
{
    IndexPlace place = IndexPlaceNow();
    if (ReloadChangedFolder()) KeepIndexPlace(place);
}

IndexPlace IndexPlaceNow()
{
    return IndexPlace{DocIdAt(indexView.selectedIndex), DocIdAt(indexView.topIndex)};
}

void KeepIndexPlace(IndexPlace place)
{
    WORD selectedId = place.selectedId, topId = place.topId;
    // The selected document and the one in the first row stay what they
    // were, wherever the list now holds them; one the list lost leaves its
    // place, moved back inside a shorter list.
    int count = folderState.docCount;
    int selected = selectedId ? DocPosition(selectedId) : -1;
    if (selected < 0) selected = indexView.selectedIndex < count ? indexView.selectedIndex : count - 1;
    int top = topId ? DocPosition(topId) : -1;
    if (top < 0) top = indexView.topIndex < count ? indexView.topIndex : (count > 0 ? count - 1 : 0);
    SetIndexSelection(selected);
    indexView.topIndex = top;
    SetScrollPos(programState.mainWindow, SB_VERT, indexView.topIndex, TRUE);
    RepaintIndexView(TRUE);
}

BOOL OpenNamedFolder()
{
    if (OpenFolderFile() == 0) return TRUE;
    ShowFolderOpenFailure();
    return FALSE;
}

void OpenFolderCommand()
{
    RunModalDialog("OpenBox", OPEN);
    if (!programState.dialogResult) return;
    HCURSOR previousCursor = SetCursor(LoadCursor(0, IDC_WAIT));
    if (folderState.folderOpen) {
        CloseFolder();
        SetMainTitle(nullptr);
    }
    if (OpenFolderFile() != 0) {
        ShowFolderOpenFailure();
        ShowNoFolder();
        SetCursor(previousCursor);
        return;
    }
    RememberChosenFolder();
    ShowOpenFolderTitle();
    ResetIndexScroll();
    RepaintIndexView(TRUE);
    SetIndexSelection(0);
    SetCursor(previousCursor);
}

void NewFolderCommand()
{
    RunModalDialog("NEWBOX", NEW);
    if (programState.dialogResult == 1) {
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
    HideScrollBars(programState.mainWindow);
    RepaintIndexView(TRUE);
    SetIndexSelection(-1);
}
