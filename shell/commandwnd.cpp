// The main window's command table: each menu command ID and the routine
// that runs it; any ID not in the table gets the default handling.
#include "extract/extract.h"
#include "platform/user/user.h"
#include "print/printdlg.h"
#include "resources/KOV.h"
#include "search/searchdlg.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"
#include "store/storedlg.h"

namespace {

void SettingsCommand()
{
    RunModalDialog("Settings", SETTINGS);
}

// The dialog's result is kept for the caller: 1 when a document was found at
// the number typed, 9992 otherwise.
void DeleteCommand()
{
    if (RefuseReadOnlyFolder(programState.mainWindow)) {
        programState.dialogResult = IDC_CANCELBTN;
        return;
    }
    programState.dialogResult = (WORD)RunModalDialog("DELBOX", DELETE);
    if (programState.dialogResult == 1) RepaintIndexView(TRUE);
}

void ExitCommand()
{
    PostQuitMessage(0);
}

void AboutCommand()
{
    RunModalDialog("AboutBox", ABOUT);
}

// The folder may be read afresh while the window is open.
void FindWordsCommand()
{
    IndexPlace place = IndexPlaceNow();
    if (RunFindWords()) KeepIndexPlace(place);
}

void ExtractCommand()
{
    ExtractDocument(ExtractSelected);
}

// A command that reads or writes the open folder first reads it afresh when
// another writer changed it, so that it acts on the documents the file holds.
enum FolderUse { KEEPS_FOLDER, USES_FOLDER };

struct MainCommand {
    WPARAM id;
    void (*run)();
    FolderUse use;
};

const MainCommand mainCommands[] = {
    {IDM_NEWFOLDER, NewFolderCommand, KEEPS_FOLDER},
    {IDM_OPENFOLDER, OpenFolderCommand, KEEPS_FOLDER},
    {IDM_CLOSEFOLDER, CloseFolderCommand, KEEPS_FOLDER},
    {IDM_SETTINGS, SettingsCommand, KEEPS_FOLDER},
    {IDM_DELETE, DeleteCommand, USES_FOLDER},
    {IDM_EXIT, ExitCommand, KEEPS_FOLDER},
    {IDM_ABOUT, AboutCommand, KEEPS_FOLDER},
    {IDM_ADD, AddCommand, USES_FOLDER},
    {IDM_EXTRACT, ExtractCommand, USES_FOLDER},
    {IDM_SEARCH, SearchCommand, USES_FOLDER},
    {IDM_FINDWORDS, FindWordsCommand, USES_FOLDER},
    {IDM_VIEW, ViewCommand, USES_FOLDER},
    {IDM_PRINT, PrintCommand, USES_FOLDER},
    {IDM_HELPINDEX, HelpIndexCommand, KEEPS_FOLDER},
    {IDM_USINGHELP, UsingHelpCommand, KEEPS_FOLDER},
};

// While a command runs its dialogs may hold documents of the list (the hits
// on their way to the viewer), so the list is not replaced under it: a
// change another writer made meanwhile is read as soon as the command ends.
int commandsRunning = 0;
BOOL reloadWhenDone = FALSE;

void RunCommand(void (*run)(), FolderUse use)
{
    commandsRunning++;
    if (use == USES_FOLDER) ReloadChangedFolderView();
    run();
    commandsRunning--;
    if (commandsRunning) return;
    // The command may have opened, made or closed a folder.
    FollowOpenFolder();
    if (!reloadWhenDone) return;
    reloadWhenDone = FALSE;
    RunCommand(ReloadChangedFolderView, KEEPS_FOLDER);
}

HDROP pendingDrop = 0;
void AddPendingDrop()
{
    AddDroppedFiles(pendingDrop);
}

}  // namespace

LRESULT RunMainCommand(HWND window, WPARAM id, LPARAM lParam)
{
    for (const MainCommand& command : mainCommands) {
        if (command.id == id) {
            RunCommand(command.run, command.use);
            return 0;
        }
    }
    return DefWindowProc(window, WM_COMMAND, id, lParam);
}

void DropCommand(HDROP drop)
{
    pendingDrop = drop;
    RunCommand(AddPendingDrop, USES_FOLDER);
}

void MainWindowActivated(WPARAM state)
{
    if (LOWORD(state) == WA_INACTIVE || commandsRunning) return;
    RunCommand(ReloadChangedFolderView, KEEPS_FOLDER);
}

void FolderChangedCommand()
{
    if (commandsRunning) {
        reloadWhenDone = TRUE;
        return;
    }
    RunCommand(ReloadChangedFolderView, KEEPS_FOLDER);
}

void IndexDoubleClickCommand()
{
    RunCommand(IndexDoubleClick, USES_FOLDER);
}

LRESULT MainWindowKey(HWND window, WPARAM key, LPARAM lParam)
{
    if (!helpState.helpMode && IndexKey(window, key)) return 0;
    // Find Words' key, as its menu item shows it.
    if (key == 'F' && GetKeyState(VK_CONTROL) < 0 && !helpState.helpMode)
        return RunMainCommand(window, IDM_FINDWORDS, 0);
    if (key == VK_RETURN && !helpState.helpMode) {
        if (folderState.docCount > 0 && indexView.selectedIndex >= 0) IndexDoubleClickCommand();
        return 0;
    }
    return HelpKey(window, key, lParam);
}
