// The test driver's switch: WinHelp and WinExec log instead of acting.
#include "platform/gdi/gdi_backend.h"
#include "platform/kernel/kernel.h"

namespace {
bool testMode = false;
}

void GdiSetTestMode(bool on)
{
    testMode = on;
    KernelSetExecLogging(on);
}

bool GdiTestMode()
{
    return testMode;
}

std::vector<std::string>& GdiWinHelpLog()
{
    static std::vector<std::string> log;
    return log;
}

std::vector<std::string>& GdiWinExecLog()
{
    return KernelExecLog();
}
