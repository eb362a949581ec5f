// kov check FOLDER: walks the whole folder file and reports every damage.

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
    if (done <= checkedSoFar) return;
    KovProgressStep((uint64_t)(done - checkedSoFar));
    checkedSoFar = done;
}

const KovOption checkOptions[] = {KOV_PROGRESS_OPTIONS};

}  // namespace

const KovCommand kovCheckCommand = {"check",
                                    KovCheck,
                                    "FOLDER [--progress|--no-progress]",
                                    "walk the whole folder file and report every damage",
                                    "",
                                    checkOptions,
                                    std::size(checkOptions),
                                    "",
                                    KOV_HELP_COLUMN};

int KovCheck(int argc, char** argv)
{
    int parsed = KovParseProgressOnly(argc, argv);
    if (parsed >= 0) return parsed;
    if (argc - optind != 1) return KovUsageError(argv[0], "check takes one FOLDER");
    const char* folder = argv[optind];
    // The check reads the file itself, not a loaded index, and never writes.
    DosStream* s = DosIsRegularFile(folder) ? DosStreamOpen(folder, "rb") : nullptr;
    if (!s) {
        KovHostError(folder, errno);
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
