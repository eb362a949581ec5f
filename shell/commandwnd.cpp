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

void SettingsCommand() { RunModalDialog("Settings", SETTINGS); }

// The dialog's result is kept for the caller: 1 when a document was found at
// the number typed, 9992 otherwise.
void DeleteCommand()
{
    program.dialogResult = (WORD)RunModalDialog("DELBOX", DELETE);
    if (program.dialogResult == 1) RepaintIndexView(TRUE);
}

void ExitCommand() { PostQuitMessage(0); }

void AboutCommand() { RunModalDialog("AboutBox", ABOUT); }

void ExtractCommand() { ExtractDocument(ExtractSelected); }

struct MainCommand {
    WPARAM id;
    void (*run)();
};

const MainCommand mainCommands[] = {
    {IDM_NEWFOLDER, NewFolderCommand},
    {IDM_OPENFOLDER, OpenFolderCommand},
    {IDM_CLOSEFOLDER, CloseFolderCommand},
    {IDM_SETTINGS, SettingsCommand},
    {IDM_DELETE, DeleteCommand},
    {IDM_EXIT, ExitCommand},
    {IDM_ABOUT, AboutCommand},
    {IDM_ADD, AddCommand},
    {IDM_EXTRACT, ExtractCommand},
    {IDM_SEARCH, SearchCommand},
    {IDM_VIEW, ViewCommand},
    {IDM_PRINT, PrintCommand},
    {IDM_HELPINDEX, HelpIndexCommand},
    {IDM_USINGHELP, UsingHelpCommand},
};

}  // namespace

LRESULT RunMainCommand(HWND window, WPARAM id, LPARAM lParam)
{
    for (const MainCommand& command : mainCommands) {
        if (command.id == id) {
            command.run();
            return 0;
        }
    }
    return DefWindowProc(window, WM_COMMAND, id, lParam);
}

