// The Extract dialog (EXDLG over "EXTRACT"): shows the index entry of the
// document to extract, proposes a target name in the chosen directory and
// edits Launch to Application, which it commits however it ends.
#include <cstdio>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"

namespace {

void SelectTargetField(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, IDC_EX_TARGET));
    SendDlgItemMessage(dialog, IDC_EX_TARGET, EM_SETSEL, 0, MAKELPARAM(0, 32767));
}

void ShowLaunchMark(HWND dialog)
{
    CheckDlgButton(dialog, IDC_EX_LAUNCH,
                   (optionState.pendingSettings & SF_LAUNCH) ? BST_CHECKED : BST_UNCHECKED);
}

void FailedToReach(int spot)
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "Extract");
    FailureBox(spot);
}

// The selected document becomes programState.CurrentDocument: selectedIndex steps along
// the DocList from its head (none for a negative one), stopping at its end.
// FALSE when a node on the way could not be reached (shown).
BOOL FindSelectedDocument()
{
    WORD lockFailed = 0;
    programState.CurrentDocument = DocAt(indexView.selectedIndex < 0 ? 0 : indexView.selectedIndex, &lockFailed);
    if (lockFailed) {
        FailedToReach(1);
        return FALSE;
    }
    return TRUE;
}

// IDs above 32767 and sizes above 2 GB are shown as the positive numbers
// they are.
void SetNumber(HWND dialog, int id, unsigned long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    SetDlgItemText(dialog, id, text);
}

void SetFieldValue(HWND dialog, int id, const char* field)
{
    char value[64];
    CopyFieldValue(field, value, sizeof value);
    SetDlgItemText(dialog, id, value);
}

void ShowDocument(HWND dialog, const DocNode* node)
{
    SetNumber(dialog, IDC_EX_ID, node->docId);
    char text[HOST_PATH_ROOM];
    RebuildFileName(node->fileName, text, REBUILT_NAME_ROOM);
    SetDlgItemText(dialog, IDC_EX_NAME, text);
    SetNumber(dialog, IDC_EX_SIZE, node->size);
    // The folder keeps years since 1900; the user reads the full year.
    std::snprintf(text, sizeof text, "%i/%i/%i", node->month, node->day, node->year + 1900);
    SetDlgItemText(dialog, IDC_EX_DATE, text);
    SetFieldValue(dialog, IDC_EX_TO, node->to);
    SetFieldValue(dialog, IDC_EX_FROM, node->from);
    SetFieldValue(dialog, IDC_EX_SUBJECT, node->subject);
}

void ProposeTarget(HWND dialog, const DocNode* node)
{
    char name[HOST_NAME_ROOM];
    HostFileName(node->fileName, name, sizeof name);
    char target[HOST_PATH_ROOM];
    JoinPath(chooserState.chosenDirectory, name, target, sizeof target);
    SetDlgItemText(dialog, IDC_EX_TARGET, target);
}

void ConfirmExtract(HWND dialog)
{
    GetDlgItemText(dialog, IDC_EX_TARGET, extractTarget.name, sizeof extractTarget.name);
    CommitPendingSettings();
    EndDialog(dialog, 1);
}

void CancelExtract(HWND dialog)
{
    CommitPendingSettings();
    EndDialog(dialog, 0);
}

void InitExtract(HWND dialog, int mode)
{
    SetWindowText(dialog, "Extract Document");
    optionState.pendingSettings = optionState.SettingsFlags;
    ShowLaunchMark(dialog);
    CheckDlgButton(dialog, IDC_EX_NOTMODIFIED, BST_UNCHECKED);
    if (mode != ExtractCurrent && !FindSelectedDocument()) return;
    if (!programState.CurrentDocument) {
        EndDialog(dialog, 0);
        return;
    }
    const DocNode* locked = (const DocNode*)GlobalLock(programState.CurrentDocument);
    if (!locked) {
        FailedToReach(2);
        return;
    }
    DocNode node = *locked;
    GlobalUnlock(programState.CurrentDocument);
    if (node.flags & FLAG_DELETED) {
        MessageBox(dialog, "Document deleted, text not available", nullptr, MB_ICONEXCLAMATION);
        EndDialog(dialog, 0);
        return;
    }
    ShowDocument(dialog, &node);
    ProposeTarget(dialog, &node);
    SelectTargetField(dialog);
    if (mode == ExtractSelectedNow) ConfirmExtract(dialog);
}

// The focus stays on the box: a keyboard user ticking it goes on from there.
void ToggleLaunch(HWND dialog)
{
    optionState.pendingSettings ^= SF_LAUNCH;
    ShowLaunchMark(dialog);
}

BOOL ExtractCommand(HWND dialog, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case IDC_AFFIRM: ConfirmExtract(dialog); return TRUE;
    case IDC_CANCELBTN:
    case IDCANCEL: CancelExtract(dialog); return TRUE;
    case IDC_EX_LAUNCH:
        if (HIWORD(lParam) != BN_CLICKED) return FALSE;
        ToggleLaunch(dialog);
        return TRUE;
    case IDC_EX_NOTMODIFIED: return HIWORD(lParam) == BN_CLICKED;
    }
    return FALSE;
}

}  // namespace

BOOL EXDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: InitExtract(dialog, (int)lParam); return FALSE;
    case WM_COMMAND: return ExtractCommand(dialog, wParam, lParam);
    }
    return FALSE;
}
