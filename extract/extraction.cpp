// ExtractDocument, the extraction operation: the Extract dialog, again for
// the same document until a target can be created; the copy under the
// hourglass, with the Mount Volume dialog for a document on an External
// Volume; then the launch.
#include <cstdio>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"

namespace {

// The window that owns the extraction's dialogs: the one that had the focus.
HWND extractOwner;
// The cursor shown before the copy began, while the hourglass shows.
HCURSOR cursorBefore;
bool hourglassShown;

void ShowHourglass()
{
    if (hourglassShown) return;
    cursorBefore = SetCursor(LoadCursor(0, IDC_WAIT));
    hourglassShown = true;
}

void RestoreCursor()
{
    if (hourglassShown) SetCursor(cursorBefore);
    hourglassShown = false;
}

int RunDialog(LPCSTR templateName, DLGPROC proc, LPARAM initParam)
{
    FARPROC instance = MakeProcInstance(reinterpret_cast<FARPROC>(proc), programState.appInstance);
    int result = DialogBoxParam(programState.appInstance, templateName, extractOwner,
                                reinterpret_cast<DLGPROC>(instance), initParam);
    FreeProcInstance(instance);
    return result;
}

// Whatever disk is in the drive named is used: its label is not compared
// with the stored one.
int AskForDrive(const char* name, char* shown, char* path, int room)
{
    int letter = RunDialog("MV", MOUNTVOLUME, 0);
    if (letter < 0) return 0;
    BuildExternalName(letter, extractVolumeRef, name, shown, room);
    ResolveExternalName(shown, path, room);
    ShowHourglass();
    return 1;
}

bool HasDocumentToExtract(int mode)
{
    if (!folderState.folderOpen) return false;
    if (mode == ExtractCurrent) return programState.CurrentDocument != 0;
    int position = indexView.selectedIndex < 0 ? 0 : indexView.selectedIndex;
    return position < folderState.docCount;
}

// The document the dialog confirmed, reached before its target is created
// so that a failure leaves no file behind.
bool ReachCurrentDocument(DocNode* node)
{
    const DocNode* locked = (const DocNode*)GlobalLock(programState.CurrentDocument);
    if (!locked) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "Extract");
        FailureBox(3);
        return false;
    }
    *node = *locked;
    GlobalUnlock(programState.CurrentDocument);
    return true;
}

// Where the copy went, as a full path: the dialog that named it is gone,
// and a name typed relative to the working directory (or none typed at all,
// after a double click) tells the user nothing afterwards.
void TellWhereExtracted()
{
    char full[HOST_PATH_ROOM];
    AbsolutePath(extractTarget.path, full, sizeof full);
    std::snprintf(programState.messageText, sizeof programState.messageText, "Document extracted to %s",
                  full[0] ? full : extractTarget.path);
    MessageBox(extractOwner, programState.messageText, "Extract Document", MB_OK);
}

}  // namespace

int ExtractDocument(int mode)
{
    if (!HasDocumentToExtract(mode)) return 0;
    extractOwner = GetFocus();
    if (!extractOwner) extractOwner = programState.mainWindow;
    DocNode node;
    for (;;) {
        if (RunDialog("EXTRACT", EXDLG, mode) != 1) return 0;
        if (!ReachCurrentDocument(&node)) return -1;
        if (CreateExtractTarget()) break;
        mode = ExtractCurrent;
    }
    char name[REBUILT_NAME_ROOM];
    RebuildFileName(node.fileName, name, sizeof name);
    if (!(node.flags & FLAG_EXTERNAL)) ShowHourglass();
    ExtractCopyResult copied = CopyIntoTarget(&node, name, AskForDrive);
    RestoreCursor();
    if (copied == EXTRACT_CANCELLED) return 0;
    if (copied != EXTRACT_COPIED) return -1;
    if (optionState.SettingsFlags & SF_LAUNCH) LaunchApplication(extractTarget.name, extractTarget.path);
    TellWhereExtracted();
    return 1;
}
