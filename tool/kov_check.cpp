// kov check FOLDER: walks the whole folder file and reports every damage.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel/text.h"
#include "platform/user/user.h"
#include "tool/kov.h"

namespace {

void ReportDamage(const char* text)
{
    std::fprintf(stderr, "%s\n", TextToUtf8(text).c_str());
}

}  // namespace

int KovCheck(int argc, char** argv)
{
    int parsed = KovParseHelpOnly(argc, argv);
    if (parsed >= 0) return parsed;
    if (argc - optind != 1) return KovUsageError(argv[0], "check takes one FOLDER");
    const char* folder = argv[optind];
    // The check reads the file itself, not a loaded index, and never writes.
    DosStream* s = DosIsRegularFile(folder) ? DosStreamOpen(folder, "rb") : nullptr;
    if (!s) {
        int fd = open(folder, O_RDONLY | O_NONBLOCK);
        int reason = fd < 0 ? errno : EISDIR;
        if (fd >= 0) close(fd);
        std::snprintf(program.messageText, sizeof program.messageText, "?Open failed for file %s: %s", folder,
                      std::strerror(reason));
        ShowQuestionBox(GetFocus(), program.messageText);
        return KOV_FAILED;
    }
    // Under the shared lock, so that an add going on is never taken for damage.
    int locked = DosLockShared(s) == 0;
    int damages = CheckFolder(s, folder, ReportDamage);
    if (locked) DosUnlock(s);
    DosStreamClose(s);
    if (damages > 0) return KOV_FAILED;
    std::printf("%s: no damage found\n", TextToUtf8(folder).c_str());
    return KOV_OK;
}
