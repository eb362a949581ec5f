// The About box: the program's name, icon and version, and the release
// notes behind its New button.
#include <cstdio>

#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"

namespace {

void OpenAbout(HWND dialog)
{
    SetWindowText(dialog, "About KOV");
    char version[32];
    std::snprintf(version, sizeof version, "Version %d.%d.%d", versionMajor, versionMinor, versionRelease);
    SetDlgItemText(dialog, IDC_ABOUT_VERSION, version);
}

void ShowReleaseNotes()
{
    helpState.helpUsed = 1;
    std::snprintf(helpState.currentHelpFile, sizeof helpState.currentHelpFile, "%s", helpState.notesHelpFile);
    WinHelp(GetFocus(), helpState.notesHelpFile, HELP_INDEX, 0);
}

// Leaving the box also closes whatever help it or the start had opened.
void CloseAbout(HWND dialog)
{
    if (helpState.helpUsed) {
        WinHelp(dialog, helpState.notesHelpFile, HELP_QUIT, 0);
        helpState.helpUsed = 0;
    }
    EndDialog(dialog, 0);
}

BOOL AboutCommand(HWND dialog, WPARAM id)
{
    switch (id) {
    case IDC_ABOUT_NEW: ShowReleaseNotes(); return TRUE;
    case IDC_AFFIRM:
    case IDCANCEL: CloseAbout(dialog); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: OpenAbout(dialog); return TRUE;
    case WM_ACTIVATE: SetFocus(GetDlgItem(dialog, IDC_AFFIRM)); return FALSE;
    case WM_SETCURSOR: return SetHelpCursorIfHelpMode();
    case WM_COMMAND: return AboutCommand(dialog, wParam);
    default: return FALSE;
    }
}
