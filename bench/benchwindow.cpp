/*
 * Prepares program state so that dialogs can run without the real start-up. StartBenchProgram
 * comes first, because its window is the owner that FileIntoNewFolder passes on.
 */
#include "bench/benchwindow.h"

#include <cstdio>

#include "platform/testing.h"
#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

void StartBenchProgram(const char* winIni)
{
    TestResetAll();
    TestUseWinIni(winIni);
    ReadProfile();
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchOwner";
    RegisterClass(&wc);
    programState.mainWindow = CreateWindow("BenchOwner", "Quorvane", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                      CW_USEDEFAULT, 400, 300, 0, 0, 0, nullptr);
}

bool FileIntoNewFolder(const char* dir, const char* name)
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s/F.KOV", dir);
    if (CreateFolderFile(programState.mainWindow) != CREATE_FOLDER_OK) return false;
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir);
    // The folder exists by now, so its name can give way to that of the file, which AddDocument
    // looks for in the chosen directory.
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
    return AddDocument() == 0;
}
