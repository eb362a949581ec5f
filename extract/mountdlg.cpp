// The Mount Volume dialog (MOUNTVOLUME over "MV"): names the volume an
// External Volume document lies on and asks for the drive that holds it.
#include "extract/extract.h"
#include "platform/user/user.h"

namespace {

// A drive letter as typed: only its first character counts.
const int DRIVE_FIELD_ROOM = 128;

void SelectDriveField(HWND dialog)
{
    SetFocus(GetDlgItem(dialog, IDC_MV_DRIVE));
    SendDlgItemMessage(dialog, IDC_MV_DRIVE, EM_SETSEL, 0, MAKELPARAM(0, 32767));
}

void InitMount(HWND dialog)
{
    SetWindowText(dialog, "Mount Volume");
    SetDlgItemText(dialog, IDC_MV_VOLUME, extractVolumeRef);
    SetDlgItemText(dialog, IDC_MV_DRIVE, "A");
    SelectDriveField(dialog);
}

bool IsDriveLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void ConfirmDrive(HWND dialog)
{
    char text[DRIVE_FIELD_ROOM];
    GetDlgItemText(dialog, IDC_MV_DRIVE, text, sizeof text);
    if (IsDriveLetter(text[0])) {
        EndDialog(dialog, text[0]);
        return;
    }
    MessageBox(dialog, "Drive letters must be A - Z", nullptr, MB_ICONEXCLAMATION);
    SelectDriveField(dialog);
}

}  // namespace

BOOL MOUNTVOLUME(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG: InitMount(dialog); return FALSE;
    case WM_COMMAND:
        if (wParam == IDC_AFFIRM) {
            ConfirmDrive(dialog);
            return TRUE;
        }
        if (wParam == IDC_CANCELBTN || wParam == IDCANCEL) {
            EndDialog(dialog, -1);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
