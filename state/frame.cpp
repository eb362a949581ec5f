// What every folder may do to the main window's frame: its title, a modal
// dialog owned by it, and the help cursor over a dialog in help mode.
#include <cstdio>

#include "platform/user/user.h"
#include "state/state.h"

void SetMainTitle(const char* folderName)
{
    if (!programState.mainWindow) return;
    if (!folderName || !folderName[0]) {
        SetWindowText(programState.mainWindow, "Quorvane");
        return;
    }
    char title[HOST_PATH_ROOM + 16];
    std::snprintf(title, sizeof title, "Quorvane - %s", folderName);
    SetWindowText(programState.mainWindow, title);
}

int RunModalDialog(LPCSTR templateName, DLGPROC proc)
{
    FARPROC instance = MakeProcInstance(reinterpret_cast<FARPROC>(proc), programState.appInstance);
    int result =
        DialogBox(programState.appInstance, templateName, programState.mainWindow, reinterpret_cast<DLGPROC>(instance));
    FreeProcInstance(instance);
    return result;
}

void SetHelpCursor()
{
    if (helpState.helpCursor) SetCursor(helpState.helpCursor);
}

BOOL SetHelpCursorIfHelpMode()
{
    if (!helpState.helpMode) return FALSE;
    SetHelpCursor();
    return TRUE;
}
