// Adding documents from the main window: the Add command, through the file
// chooser and the Add Document dialog, and files dropped on the window, each
// through the Add Document dialog.
#include <cstdio>

#include "capture/capturedlg.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "search/search.h"
#include "state/state.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"
#include "store/store.h"
#include "store/storedlg.h"

namespace {

// A document can only be filed into an open folder that can be written;
// otherwise the user is told so and nothing else happens.
BOOL FolderIsOpen()
{
    if (!folderState.folderOpen) {
        ShowQuestionBox(programState.mainWindow, "?No folder is open.");
        return FALSE;
    }
    return RefuseReadOnlyFolder(programState.mainWindow) ? FALSE : TRUE;
}

// A dropped file stands alone: its whole path is the name, with no chosen
// directory. FALSE when the path does not fit, so that no other file is opened.
BOOL TakeDroppedPath(HDROP drop, UINT index)
{
    UINT length = DragQueryFile(drop, index, nullptr, 0);
    if (length >= sizeof folderState.currentFileName) return FALSE;
    DragQueryFile(drop, index, folderState.currentFileName, sizeof folderState.currentFileName);
    chooserState.chosenDirectory[0] = 0;
    return TRUE;
}

// The text of the document just filed is made into the cache meanwhile, so
// that the first search or view of it need not wait.
void CacheNewDocumentText()
{
    const DocNode* node = (const DocNode*)GlobalLock(folderState.docTail);
    if (!node) return;
    if (!(node->flags & FLAG_EXTERNAL)) FillTextCacheLater(folderState.folderPath, node->dataPos, node->size);
    GlobalUnlock(folderState.docTail);
}

}  // namespace

void AddCommand()
{
    if (!FolderIsOpen()) return;
    RunModalDialog("OpenBox", ADDOPEN);
    if (!programState.dialogResult) return;
    RunModalDialog("ADD", ADDDETAIL);
    if (!programState.dialogResult) return;
    // A document that was not filed has said why; the list is as it was.
    if (AddDocument() == 0) {
        CacheNewDocumentText();
        RepaintIndexView(TRUE);
    }
    WritePathKey("DefaultPath", chooserState.chosenDirectory);
    std::snprintf(chooserState.chooserDirectory, sizeof chooserState.chooserDirectory, "%s", chooserState.chosenDirectory);
}

void AddDroppedFiles(HDROP drop)
{
    if (!FolderIsOpen()) {
        DragFinish(drop);
        return;
    }
    UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
    int filed = 0;
    for (UINT i = 0; i < count; i++) {
        if (!TakeDroppedPath(drop, i)) break;
        // A directory among the files is skipped; the others are filed.
        if (RefuseNonDocument(programState.mainWindow, folderState.currentFileName)) continue;
        pendingAdd.autoAccept = 1;
        if (RunModalDialog("ADD", ADDDETAIL) != 1) break;
        // A file that was not filed has said why; the next one is still tried.
        if (AddDocument() == 0) {
            CacheNewDocumentText();
            filed++;
        }
    }
    DragFinish(drop);
    if (filed) RepaintIndexView(TRUE);
}
