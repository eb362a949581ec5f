// The program's entry and exit: refusing a second copy, the main window and
// its class, the start-up state, the start-up folder, the message loop and
// the clean-up at the end.
#include <cstdio>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "resources/resources.h"
#include "state/state.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"
#include "store/store.h"

namespace {

// Takes the program from entry to exit: WinMain starts it, runs the message loop until the quit
// request, then shuts it down. Start-up registers the class before creating the window, and sets
// default values before the profile is read and a folder opened. The window handle in
// program.mainWindow is shared by these steps and cleared at the end.
#define CLASS_NAME_ROOM 10
#define FIRST_CAPTION_ROOM 15
#define MAIN_WINDOW_STYLE (WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL)

// Filled by RegisterMainClass and read by CreateMainWindow, so both use the same name; it holds at
// most 9 characters and the ending zero.
char className[CLASS_NAME_ROOM];

BOOL RegisterMainClass(HINSTANCE instance)
{
    LoadString(instance, IDS_CLASSNAME, className, sizeof className);
    WNDCLASS wc = {};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and the double click in the
    // index would do nothing.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = KOVWNDPROC;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "kovICO");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
    wc.lpszMenuName = "kovMenu";
    wc.lpszClassName = className;
    return RegisterClass(&wc) != 0;
}

HWND CreateMainWindow(HINSTANCE instance)
{
    char caption[FIRST_CAPTION_ROOM];
    LoadString(instance, IDS_CAPTION, caption, sizeof caption);
    return CreateWindow(className, caption, MAIN_WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, 0, 0, instance, nullptr);
}

void SetStartValues()
{
    optionState.SettingsFlags = 0xFFFF;
    folderState.docCount = 0;
    folderState.folderOpen = 0;
    ResetIndexView();
    helpState.helpMode = 0;
    helpState.helpUsed = 0;
    programState.dialogResult = 0;
    programState.CurrentDocument = 0;
}

// A folder named on the command line is remembered once it opens; one
// remembered in WIN.INI is only opened.
void OpenStartFolder(LPCSTR cmdLine)
{
    if (cmdLine && cmdLine[0]) {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", cmdLine);
        if (OpenNamedFolder()) WritePathKey("DefaultFolder", folderState.folderPath);
    } else if (optionState.defaultFolder[0]) {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                      optionState.defaultFolder);
        OpenNamedFolder();
    }
}

}  // namespace

BOOL StartQuorvane(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int show)
{
    if (prev) {
        MessageBox(0, "KOV already running", nullptr, MB_ICONEXCLAMATION);
        return FALSE;
    }
    programState.appInstance = instance;
    RegisterResources();
    if (!RegisterMainClass(instance)) return FALSE;
    programState.mainWindow = CreateMainWindow(instance);
    if (!programState.mainWindow) return FALSE;
    ExposeIndexView(programState.mainWindow);
    SetStartValues();
    HideScrollBars(programState.mainWindow);
    InstallHelpHook();
    ReadProfile();
    StopFollowingFolder();
    OpenStartFolder(cmdLine);
    FollowOpenFolder();
    StartHelp();
    ShowOpenFolderTitle();
    ShowWindow(programState.mainWindow, show);
    UpdateWindow(programState.mainWindow);
    AnnounceStartHelp();
    return TRUE;
}

int RunMessageLoop()
{
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return (int)msg.wParam;
}

void ShutDownQuorvane()
{
    StopFollowingFolder();
    CloseFolder();
    EndHelp();
    // Closing the window from its system menu has destroyed it already.
    if (IsWindow(programState.mainWindow) && !DestroyWindow(programState.mainWindow))
        MessageBox(0, "Failed to Destory", nullptr, MB_ICONEXCLAMATION);
    programState.mainWindow = 0;
}

int WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int show)
{
    // A refused or failed start exits with 0, without the loop or the shutdown.
    if (!StartQuorvane(instance, prev, cmdLine, show)) return 0;
    int exitCode = RunMessageLoop();
    ShutDownQuorvane();
    return exitCode;
}
