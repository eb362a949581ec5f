// The routines run at the end of the program: when WinMain has returned,
// before anything is torn down, and at exit for a program that ends there.
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

std::mutex endLock;
std::vector<void (*)()> endRoutines;
bool runsAtExit = false;

}  // namespace

void AtProgramEnd(void (*routine)())
{
    std::lock_guard<std::mutex> lock(endLock);
    endRoutines.push_back(routine);
    if (!runsAtExit) runsAtExit = std::atexit(RunProgramEnd) == 0;
}

void RunProgramEnd()
{
    for (;;) {
        void (*routine)() = nullptr;
        {
            std::lock_guard<std::mutex> lock(endLock);
            if (endRoutines.empty()) return;
            routine = endRoutines.back();
            endRoutines.pop_back();
        }
        routine();
    }
}
