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

// The progress line moves by the bytes the walk has passed since last told.
int64_t checkedSoFar = 0;

void ReportDamage(const char* text)
{
    std::fprintf(stderr, "%s\n", TextToUtf8(text).c_str());
}

void CheckProgress(int64_t done, int64_t)
{
    if (done > checkedSoFar) KovProgressStep((uint64_t)(done - checkedSoFar));
    if (done > checkedSoFar) checkedSoFar = done;
}

enum { OPT_PROGRESS = 256, OPT_NO_PROGRESS };

// -h, --progress and --no-progress; answers -1 to go on, else the status.
int ParseCheckOptions(int argc, char** argv)
{
    static const option checkOptions[] = {{"progress", no_argument, nullptr, OPT_PROGRESS},
                                          {"no-progress", no_argument, nullptr, OPT_NO_PROGRESS},
                                          {"help", no_argument, nullptr, 'h'},
                                          {nullptr, 0, nullptr, 0}};
    for (int c; (c = KovGetopt(argc, argv, "h", checkOptions)) != -1;) {
        if (c == 'h') return KovCommandHelp(argv[0]);
        if (c == OPT_PROGRESS)
            kovProgressMode = KOV_PROGRESS_ON;
        else if (c == OPT_NO_PROGRESS)
            kovProgressMode = KOV_PROGRESS_OFF;
        else
            return KovOptionError(argv, c);
    }
    return -1;
}

}  // namespace

int KovCheck(int argc, char** argv)
{
    int parsed = ParseCheckOptions(argc, argv);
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
    int64_t size = DosStreamSize(s);
    checkedSoFar = 0;
    KovProgressBegin("check", 1, size > 0 ? (uint64_t)size : 0);
    int damages = CheckFolder(s, folder, ReportDamage, CheckProgress);
    CheckProgress(size, size);
    KovProgressEnd();
    if (locked) DosUnlock(s);
    DosStreamClose(s);
    if (damages > 0) return KOV_FAILED;
    std::printf("%s: no damage found\n", TextToUtf8(folder).c_str());
    return KOV_OK;
}
