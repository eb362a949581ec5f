// Help: the set-up at start and the tear-down at the end, F1 and Shift+F1
// in the main window and (through the message filter hook) in dialogs, help
// mode with its cursor and context topics, and the Help menu.
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/user/accessible.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"

namespace {

// The topics of KOV.HLP for the menu commands; a command not listed has none.
struct CommandTopic {
    WPARAM id;
    DWORD context;
};

const CommandTopic commandTopics[] = {
    {IDM_NEWFOLDER, 11}, {IDM_OPENFOLDER, 12}, {IDM_CLOSEFOLDER, 13}, {IDM_PRINT, 14},
    {IDM_SETTINGS, 15},  {IDM_EXIT, 29},       {IDM_ABOUT, 30},       {IDM_SEARCH, 31},
    {IDM_FINDWORDS, 32}, {IDM_EXTRACT, 33},    {IDM_ADD, 34},         {IDM_VIEW, 43},
};

void CopyHelpName(char* to, const char* from)
{
    std::snprintf(to, HOST_PATH_ROOM, "%s", from);
}

// The program's directory and a help file's name; a path that does not fit
// would name another file, so the bare name is used instead.
void BuildHelpPath(char* to, const char* directory, const char* name)
{
    int written = std::snprintf(to, HOST_PATH_ROOM, "%s%s", directory, name);
    if (written >= HOST_PATH_ROOM) CopyHelpName(to, name);
}

void EndHelpMode()
{
    helpState.helpMode = 0;
    SetCursor((HCURSOR)GetClassWord(programState.mainWindow, GCW_HCURSOR));
}

void ShowMainHelp(HWND owner)
{
    helpState.helpUsed = 1;
    CopyHelpName(helpState.currentHelpFile, helpState.mainHelpFile);
    WinHelp(owner, helpState.currentHelpFile, HELP_INDEX, 0);
}

}  // namespace

void InstallHelpHook()
{
    helpState.hookProc = MakeProcInstance(reinterpret_cast<FARPROC>(MESSAGEHOOK), programState.appInstance);
    helpState.hook = SetWindowsHook(WH_MSGFILTER, reinterpret_cast<HOOKPROC>(helpState.hookProc));
    helpState.helpCursor = LoadCursor(programState.appInstance, "HelpCursor");
    if (!helpState.helpCursor)
        MessageBox(programState.mainWindow, "Failed to load HelpCurosr", nullptr, MB_OK);
}

void StartHelp()
{
    char module[HOST_PATH_ROOM];
    GetModuleFileName(programState.appInstance, module, sizeof module);
    char* slash = std::strrchr(module, '/');
    if (slash) {
        slash[1] = 0;
    } else {
        module[0] = 0;
    }
    BuildHelpPath(helpState.mainHelpFile, module, "KOV.HLP");
    BuildHelpPath(helpState.notesHelpFile, module, "KOVNOTES.HLP");
    helpState.helpUsed = 1;
    CopyHelpName(helpState.currentHelpFile, "kov_strt.hlp");
    WinHelp(programState.mainWindow, "kov_strt.hlp", HELP_INDEX, 0);
}

void AnnounceStartHelp()
{
    AnnounceText(programState.mainWindow, "Getting Started with Quorvane is open beside this window");
}

void EndHelp()
{
    if (helpState.helpUsed) WinHelp(programState.mainWindow, helpState.currentHelpFile, HELP_QUIT, 0);
    if (!UnhookWindowsHook(WH_MSGFILTER, reinterpret_cast<HOOKPROC>(helpState.hookProc)))
        MessageBox(programState.mainWindow, "Failed to Unhook", nullptr, MB_ICONEXCLAMATION);
    FreeProcInstance(helpState.hookProc);
    helpState.hookProc = nullptr;
    helpState.hook = 0;
}

LRESULT HelpKey(HWND window, WPARAM key, LPARAM lParam)
{
    if (key == VK_ESCAPE) {
        if (helpState.helpMode) EndHelpMode();
    } else if (key == VK_F1 && GetKeyState(VK_SHIFT) < 0) {
        helpState.helpMode = 1;
        SetHelpCursor();
        return DefWindowProc(window, WM_KEYDOWN, key, lParam);
    } else if (key == VK_F1) {
        ShowMainHelp(window);
    }
    return 0;
}

LRESULT HelpSetCursor(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (!helpState.helpMode) return DefWindowProc(window, WM_SETCURSOR, wParam, lParam);
    SetHelpCursor();
    return 1;
}

void HelpInitMenu()
{
    if (helpState.helpMode) SetHelpCursor();
}

LRESULT ContextHelp(HWND window, WPARAM id, LPARAM lParam)
{
    helpState.helpMode = 0;
    for (const CommandTopic& topic : commandTopics) {
        if (topic.id == id) {
            helpState.helpUsed = 1;
            CopyHelpName(helpState.currentHelpFile, helpState.mainHelpFile);
            WinHelp(window, helpState.currentHelpFile, HELP_CONTEXT, topic.context);
            return 0;
        }
    }
    MessageBox(window, "Help not available", nullptr, MB_OK);
    return DefWindowProc(window, WM_COMMAND, id, lParam);
}

void HelpIndexCommand()
{
    ShowMainHelp(programState.mainWindow);
}

void UsingHelpCommand()
{
    CopyHelpName(helpState.currentHelpFile, "WINHELP.HLP");
    helpState.helpUsed = 1;
    WinHelp(programState.mainWindow, "WINHELP.HLP", HELP_INDEX, 0);
}

void HelpRequest(WPARAM which)
{
    if (which == 0) ShowMainHelp(GetFocus());
}

LRESULT MESSAGEHOOK(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && msg && msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_ESCAPE && helpState.helpMode) {
            EndHelpMode();
            return 1;
        }
        if (msg->wParam == VK_F1) {
            if (GetKeyState(VK_SHIFT) < 0) {
                helpState.helpMode = 1;
                SetHelpCursor();
            } else {
                SendMessage(programState.mainWindow, HelpRequestMessage, 0, 0);
            }
            return 1;
        }
    }
    DefHookProc(code, wParam, lParam, &helpState.hook);
    return 0;
}
