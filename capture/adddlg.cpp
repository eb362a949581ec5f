// The Add Document dialog (ADDDETAIL over "ADD"): shows what the new index
// entry will hold, fills To, From and Subject from the file, lets the user
// correct them and choose the two add options, and confirms by itself for a
// Word or mail file that arrived with autoAccept.
#include <cstdio>
#include <cstring>

#include "capture/capture.h"
#include "capture/capturedlg.h"
#include "platform/dos/dos.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// The ID AddDocument will give the document: lastDocId + 1, in 16 bits.
// The folder file is read only while one is open; with none (or a header
// that cannot be read) the first ID, 1, is shown.
WORD NextDocumentId()
{
    if (!folderState.folderOpen || !folderState.folderStream) return 1;
    // Under the lock the header is read from the file, not from what the
    // stream read before another writer filed a document.
    DosStream* folder = folderState.folderStream;
    FolderHeader header;
    DosLockShared(folder);
    int failed = ReadFolderHeader(folder, &header);
    DosClearError(folder);
    DosUnlock(folder);
    return failed ? 1 : (WORD)(header.lastDocId + 1);
}

void SetCheck(HWND dialog, int id, WORD bit)
{
    CheckDlgButton(dialog, id, (optionState.pendingSettings & bit) ? BST_CHECKED : BST_UNCHECKED);
}

// A field the reader padded with blanks is shown without them.
void ShowField(HWND dialog, int id, const char* field)
{
    char value[64];
    CopyFieldValue(field, value, sizeof value);
    SetDlgItemText(dialog, id, value);
}

// The field's text as the user left it. One left as it was shown keeps the
// reader's padded value, as much of it as the room takes, so that the
// folder holds the same bytes as when the padding was shown.
void TakeField(HWND dialog, int id, char* field, int room)
{
    char typed[64], shown[64];
    GetDlgItemText(dialog, id, typed, room);
    CopyFieldValue(field, shown, sizeof shown);
    if (std::strcmp(typed, shown) == 0) {
        field[room - 1] = 0;
        return;
    }
    std::memcpy(field, typed, std::strlen(typed) + 1);
}

// Reads the file (a path on a drive letter through the drive table) and
// shows its size, date and fields as far as they could be read; for a file
// that cannot be opened the size stays empty.
void ShowChosenFile(HWND dialog, const char* fullName)
{
    char path[HOST_PATH_ROOM];
    DWORD size = 0;
    AddFileResult read = ADD_FILE_UNOPENED;
    if (DosResolvePath(fullName, path, sizeof path)) {
        // A scan's date and title come from its text, which OCR may take
        // seconds to make.
        HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
        read = ReadAddFileFields(path, &size);
        SetCursor(previous);
    }
    char text[32];
    if (read == ADD_FILE_UNOPENED) {
        SetDlgItemText(dialog, IDC_ADD_SIZE, "");
        return;
    }
    std::snprintf(text, sizeof text, "%lu", (unsigned long)size);
    SetDlgItemText(dialog, IDC_ADD_SIZE, text);
    if (read == ADD_FILE_NO_DATE) return;
    // The folder keeps years since 1900; the user sees and types the full year.
    std::snprintf(text, sizeof text, "%d/%d/%d", pendingAdd.month, pendingAdd.day, pendingAdd.year + 1900);
    SetDlgItemText(dialog, IDC_ADD_DATE, text);
    ShowField(dialog, IDC_ADD_TO, pendingAdd.to);
    ShowField(dialog, IDC_ADD_FROM, pendingAdd.from);
    ShowField(dialog, IDC_ADD_SUBJECT, pendingAdd.subject);
}

// The rooms the folder keeps To, From and Subject in: each field takes at
// most the bytes its room holds (less the terminator), so that the dialog
// never shows a character the folder would not keep.
const int TO_ROOM = (int)sizeof(IndexEntry::to);
const int FROM_ROOM = (int)sizeof(IndexEntry::from);
const int SUBJECT_ROOM = (int)sizeof(IndexEntry::subject);

void LimitFields(HWND dialog)
{
    SendDlgItemMessage(dialog, IDC_ADD_TO, EM_LIMITTEXT, TO_ROOM - 1, 0);
    SendDlgItemMessage(dialog, IDC_ADD_FROM, EM_LIMITTEXT, FROM_ROOM - 1, 0);
    SendDlgItemMessage(dialog, IDC_ADD_SUBJECT, EM_LIMITTEXT, SUBJECT_ROOM - 1, 0);
}

// A year the folder's one byte cannot hold would come back as another, and
// a day its month lacks would be filed as a date that never was: both are
// refused, and the dialog waits with the date field in focus.
bool DateFieldSettled(HWND dialog, const char* date)
{
    int settled = SettleDateField(date);
    if (settled == DATE_SETTLED) return true;
    if (settled == DATE_BAD_YEAR) {
        ShowQuestionBox(dialog, "?Year must be 1900 - 2155, or two digits");
    } else {
        std::snprintf(programState.messageText, sizeof programState.messageText, "?No such date - %s (month/day/year)",
                      date);
        ShowQuestionBox(dialog, programState.messageText);
    }
    SetFocus(GetDlgItem(dialog, IDC_ADD_DATE));
    return false;
}

// The ID of a document of the open folder that holds the chosen file's
// bytes, 0 when there is none or the file cannot be read (the add says why).
WORD FiledCopyOfChosenFile()
{
    char name[HOST_PATH_ROOM * 2 + 2], path[HOST_PATH_ROOM];
    JoinPath(chooserState.chosenDirectory, folderState.currentFileName, name, sizeof name);
    if (!DosResolvePath(name, path, sizeof path) || !DosIsRegularFile(path)) return 0;
    DosStream* file = DosStreamOpen(path, "rb");
    if (!file) return 0;
    WORD id = FindFiledCopy(file);
    DosStreamClose(file);
    return id;
}

// A file whose bytes are filed already is filed again only when the user
// says Yes; No leaves the dialog open, to Cancel or to file it after all.
bool CopyAccepted(HWND dialog)
{
    WORD id = FiledCopyOfChosenFile();
    if (!id) return true;
    std::snprintf(programState.messageText, sizeof programState.messageText,
                  "?Already filed as ID %u - file it again?", (unsigned)id);
    if (ShowMessage(dialog, programState.messageText, MB_YESNO | MB_ICONQUESTION) == IDYES) return true;
    SetFocus(GetDlgItem(dialog, IDC_CANCELBTN));
    return false;
}

void ConfirmAdd(HWND dialog)
{
    char date[250];
    GetDlgItemText(dialog, IDC_ADD_DATE, date, sizeof date);
    if (!DateFieldSettled(dialog, date)) return;
    if (!CopyAccepted(dialog)) return;
    TakeField(dialog, IDC_ADD_TO, pendingAdd.to, TO_ROOM);
    TakeField(dialog, IDC_ADD_FROM, pendingAdd.from, FROM_ROOM);
    TakeField(dialog, IDC_ADD_SUBJECT, pendingAdd.subject, SUBJECT_ROOM);
    programState.dialogResult = 1;
    CommitPendingSettings();
    EndDialog(dialog, 1);
}

void InitAddDocument(HWND dialog)
{
    pendingAdd.to[0] = 0;
    pendingAdd.from[0] = 0;
    pendingAdd.subject[0] = 0;
    SetWindowText(dialog, "Add Document to Folder");
    LimitFields(dialog);
    optionState.pendingSettings = optionState.SettingsFlags;
    SetCheck(dialog, IDC_ADD_DELETE, SF_DELETE_ADDED);
    SetCheck(dialog, IDC_ADD_EXTERNAL, SF_EXTERNAL_VOLUME);
    char text[HOST_PATH_ROOM * 2 + 2];
    std::snprintf(text, sizeof text, "%u", (unsigned)NextDocumentId());
    SetDlgItemText(dialog, IDC_ADD_ID, text);
    // The same name AddDocument will copy.
    JoinPath(chooserState.chosenDirectory, folderState.currentFileName, text, sizeof text);
    SetDlgItemText(dialog, IDC_ADD_NAME, text);
    ShowChosenFile(dialog, text);
    if (pendingAdd.autoAccept) ConfirmAdd(dialog);
}

// The two options exclude each other: marking one clears the other, while
// clearing one leaves the other as it is.
void ToggleAddOption(HWND dialog, int id, WORD bit, int otherId, WORD otherBit)
{
    if (optionState.pendingSettings & bit) {
        optionState.pendingSettings &= (WORD)~bit;
    } else {
        optionState.pendingSettings |= bit;
        optionState.pendingSettings &= (WORD)~otherBit;
    }
    SetCheck(dialog, id, bit);
    SetCheck(dialog, otherId, otherBit);
}

BOOL AddDocumentCommand(HWND dialog, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case IDC_AFFIRM: ConfirmAdd(dialog); return TRUE;
    case IDC_CANCELBTN:
    case IDCANCEL:
        programState.dialogResult = 0;
        EndDialog(dialog, 0);
        return TRUE;
    case IDC_ADD_DELETE:
        if (HIWORD(lParam) != BN_CLICKED) return FALSE;
        ToggleAddOption(dialog, IDC_ADD_DELETE, SF_DELETE_ADDED, IDC_ADD_EXTERNAL, SF_EXTERNAL_VOLUME);
        return TRUE;
    case IDC_ADD_EXTERNAL:
        if (HIWORD(lParam) != BN_CLICKED) return FALSE;
        ToggleAddOption(dialog, IDC_ADD_EXTERNAL, SF_EXTERNAL_VOLUME, IDC_ADD_DELETE, SF_DELETE_ADDED);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL ADDDETAIL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: InitAddDocument(dialog); return TRUE;
    case WM_SETCURSOR: return SetHelpCursorIfHelpMode();
    case WM_COMMAND: return AddDocumentCommand(dialog, wParam, lParam);
    }
    return FALSE;
}
