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
    char self[HOST_PATH_ROOM];
    int length = GetModuleFileName(0, self, sizeof self);
    std::string dir(self, (size_t)length);
    dir = dir.substr(0, dir.rfind('/') + 1);
    std::vector<char*> args{nullptr, (char*)"print"};
    for (int i = 1; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    // execv comes back only when the helper cannot be started there. The
    // first place is told, unless another one has a helper that fails.
    std::string tried;
    int error = ENOENT;
    for (const char* place : helperPlaces) {
        std::string helper = dir + place + "/kov-print";
        args[0] = (char*)helper.c_str();
        execv(helper.c_str(), args.data());
        if (tried.empty() || errno != ENOENT) {
            tried = helper;
            error = errno;
        }
    }
    std::fprintf(stderr, "kov: print needs its helper %s: %s\n", tried.c_str(), std::strerror(error));
    return KOV_FAILED;
}
