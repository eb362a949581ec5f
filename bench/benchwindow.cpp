#include "bench/benchwindow.h"

#include "platform/testing.h"
#include "platform/user/user.h"
#include "shell/options.h"
#include "shell/shell.h"

void StartBenchProgram(const char* winIni)
{
    TestResetAll();
    TestUseWinIni(winIni);
    ReadProfile();
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchOwner";
    RegisterClass(&wc);
    mainWindow = CreateWindow("BenchOwner", "Quorvane", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 400, 300, 0, 0, 0, nullptr);
}
