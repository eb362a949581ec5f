// What every folder may do to the main window's frame: its title, a modal
// dialog owned by it, and the help cursor over a dialog in help mode.
#include <cstdio>

#include "platform/user/user.h"
#include "state/state.h"

void SetMainTitle(const char* folderName)
{
    if (!program.mainWindow) return;
    if (!folderName || !folderName[0]) {
        SetWindowText(program.mainWindow, "Quorvane");
        return;
    }
    char title[HOST_PATH_ROOM + 16];
    std::snprintf(title, sizeof title, "Quorvane - %s", folderName);
    SetWindowText(program.mainWindow, title);
}

int RunModalDialog(LPCSTR templateName, DLGPROC proc)
{
    FARPROC instance = MakeProcInstance(reinterpret_cast<FARPROC>(proc), program.appInstance);
    int result =
        DialogBox(program.appInstance, templateName, program.mainWindow, reinterpret_cast<DLGPROC>(instance));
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
