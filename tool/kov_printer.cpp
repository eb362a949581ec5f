// kov print, as kov itself runs it: the print operation draws through Qt
// Gui's printer devices, which take longer to load than any other command
// takes to run, so it is a program of its own, kov-print, installed among
// the program's helpers (beside kov in the build tree). kov hands the
// command over whole; its output, messages and exit status are the
// helper's own.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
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
    std::vector<char*> args{nullptr, (char*)"print"};
    for (int i = 1; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    // execv comes back only when the helper cannot be started there. The
    // first place is told, unless another one has a helper that fails.
    // Without the program's own place nothing is started: a relative path
    // would be looked for in the current directory.
    std::string tried;
    int error = ENOENT;
    for (size_t i = 0; !dir.empty() && i < sizeof helperPlaces / sizeof helperPlaces[0]; i++) {
        std::string helper = dir + helperPlaces[i] + "/kov-print";
        args[0] = (char*)helper.c_str();
        execv(helper.c_str(), args.data());
        if (tried.empty() || errno != ENOENT) {
            tried = helper;
            error = errno;
        }
    }
    if (tried.empty()) tried = "kov-print";
    std::fprintf(stderr, "kov: print needs its helper %s: %s\n", tried.c_str(), std::strerror(error));
    return KOV_FAILED;
}
