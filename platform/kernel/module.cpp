// Libraries loaded at run time: a part of the program that needs large
// libraries is loaded on its first use, so that a run that never needs it
// never pays for them.
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// Handles are small numbers, as on Windows: a value below 32 is no module.
const UINT kFirstModule = 32;

std::mutex moduleMutex;
std::vector<void*> modules;
std::string problem;

}  // namespace

HINSTANCE LoadLibrary(LPCSTR name)
{
    if (!name || !*name) return 0;
    // Bound now, so that a missing symbol is told here and not as a crash later.
    void* module = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    std::lock_guard<std::mutex> lock(moduleMutex);
    if (!module) {
        const char* why = dlerror();
        problem = why ? why : "cannot be loaded";
        return 0;
    }
    problem.clear();
    for (size_t i = 0; i < modules.size(); i++)
        if (modules[i] == module) return (HINSTANCE)(kFirstModule + i);
    modules.push_back(module);
    return (HINSTANCE)(kFirstModule + modules.size() - 1);
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name)
{
    if (!name) return nullptr;
    void* library = nullptr;
    {
        std::lock_guard<std::mutex> lock(moduleMutex);
        if (module < kFirstModule || module - kFirstModule >= modules.size()) return nullptr;
        library = modules[module - kFirstModule];
    }
    return (FARPROC)dlsym(library, name);
}

const char* LoadLibraryProblem()
{
    std::lock_guard<std::mutex> lock(moduleMutex);
    return problem.empty() ? nullptr : problem.c_str();
}
