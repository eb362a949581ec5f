// Delete Document (DELETE over "DELBOX"): marks the document whose ID is
// typed as deleted.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/user/accessible.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "store/storedlg.h"
#include "store/store.h"

namespace {

#define DELETE_DONE 1
#define DELETE_NONE IDC_CANCELBTN

// The leading decimal number of the text, as the user typed it: blanks and a
// sign may lead, reading stops at the first non-digit, no digits give 0.
int TypedNumber(const char* text)
{
    long value = std::strtol(text, nullptr, 10);
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return (int)value;
}

// A screen reader hears what was done, in the main window the dialog
// leaves the keyboard to: the screen shows it only as grey italics.
void AnnounceDeleted(int docId)
{
    char text[64];
    std::snprintf(text, sizeof text, "Document %d deleted", docId);
    AnnounceText(programState.mainWindow, text);
}

// Ends with 1 once a document was found at the position, even when its mark
// could not be written (that failure has been shown); with no document
// there, or no folder open, as Cancel.
void DeleteTypedDocument(HWND dialog)
{
    char text[80];
    GetDlgItemText(dialog, IDC_DEL_NUMBER, text, sizeof text);
    int docId = TypedNumber(text);
    // The user typed an ID as the index shows it now, not as it was loaded.
    ReloadChangedFolder();
    int marked = folderState.folderOpen ? MarkDocumentDeleted(docId) : 0;
    EndDialog(dialog, marked == 0 ? DELETE_NONE : DELETE_DONE);
    if (marked == 1) AnnounceDeleted(docId);
}

}  // namespace

// The focus is put in the number field by hand; answering TRUE to
// WM_INITDIALOG would move it on to the first button, Cancel.
BOOL DELETE(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetFocus(GetDlgItem(dialog, IDC_DEL_NUMBER));
        SendDlgItemMessage(dialog, IDC_DEL_NUMBER, EM_SETSEL, 0, MAKELPARAM(0, 32767));
        return FALSE;
    case WM_COMMAND:
        if (wParam == IDC_CANCELBTN || wParam == IDCANCEL) {
            EndDialog(dialog, DELETE_NONE);
            return TRUE;
        }
        if (wParam == IDC_AFFIRM) {
            DeleteTypedDocument(dialog);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
