// kov print, as kov itself runs it: the print operation draws through Qt
// Gui's printer devices, which take longer to load than any other command
// takes to run, so it is a program of its own, kov-print, installed among
// the program's helpers (beside kov in the build tree). kov hands the
// command over whole and waits for it; its output, messages and exit
// status are the helper's own.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/spawn.h"
#include "tool/kov.h"

const bool kovPrintHandedOver = true;

namespace {

// Where kov-print lies, seen from the directory of kov itself.
const char* const helperPlaces[] = {
#ifdef KOV_HELPERS_FROM_BIN
    KOV_HELPERS_FROM_BIN,
#endif
    ".",
};

}  // namespace

int KovPrint(int argc, char** argv)
{
    std::string dir = ProgramDirectory();
    SpawnOptions helper;
    helper.args = {"", "print"};
    helper.args.insert(helper.args.end(), argv + 1, argv + argc);
    helper.input = helper.output = helper.errors = SPAWN_INHERIT;
    // The first place is told, unless another one has a helper that fails
    // to start. Without the program's own place nothing is started: a
    // relative path would be looked for in the current directory.
    std::string tried;
    int error = ENOENT;
    for (size_t i = 0; !dir.empty() && i < sizeof helperPlaces / sizeof helperPlaces[0]; i++) {
        helper.args[0] = dir + helperPlaces[i] + "/kov-print";
        SpawnResult ran = Spawn(helper);
        if (!ran.error) return ran.status < 0 ? KOV_FAILED : ran.status;
        if (tried.empty() || ran.error != ENOENT) {
            tried = helper.args[0];
            error = ran.error;
        }
    }
    if (tried.empty()) tried = "kov-print";
    std::fprintf(stderr, "kov: print needs its helper %s: %s\n", tried.c_str(), std::strerror(error));
    return KOV_FAILED;
}
