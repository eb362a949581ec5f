// kov repair DAMAGED.KOV -o NEW.KOV: salvages into a new folder every
// document whose entry and data are sound, and says what could not be saved.
// The damaged folder is only read; the new one never replaces a file.

#include <cerrno>
#include <cstdio>

#include "platform/user/user.h"
#include "tool/kov.h"

namespace {

// Salvages a damaged folder through a temporary file beside the target, which takes the target's
// name once RepairFolder has written it and it has closed without error. If any of these steps
// fails, the temporary file is removed. Each loss reported by RepairFolder goes through ReportLost
// to standard error, while the totals go to standard output.
void ReportLost(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

const KovOption repairOptions[] = {
    {"output", 'o', "NEW.KOV", "the new folder; an existing file is never replaced"},
};

}  // namespace

const KovCommand kovRepairCommand = {
    "repair",
    KovRepair,
    "DAMAGED.KOV -o NEW.KOV",
    "save every sound document of a damaged folder into a new folder",
    "",
    repairOptions,
    std::size(repairOptions),
    "  Each document whose entry and data are sound is saved with its ID, fields,\n"
    "  date, flags and VolumeRef; each one that is not is named on standard error\n"
    "  with what is wrong. The damaged folder is only read. Exit status 1 when\n"
    "  anything could not be saved (the new folder is written all the same).\n",
    KOV_HELP_COLUMN};

int KovRepair(int argc, char** argv)
{
    const char* target = nullptr;
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        switch (c) {
        case 'o': target = optarg; break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    if (argc - optind != 1 || !target || !target[0])
        return KovUsageError(argv[0], "repair takes DAMAGED.KOV and -o NEW.KOV");
    const char* damagedName = argv[optind];
    DosStream* damaged = DosIsRegularFile(damagedName) ? DosStreamOpen(damagedName, "rb") : nullptr;
    if (!damaged) {
        // An errno that is set is told as it is. With errno 0, an existing path, such as a
        // directory, gives EINVAL and a missing one ENOENT.
        KovHostError(damagedName, DosPathExists(damagedName) && errno == 0 ? EINVAL : errno ? errno : ENOENT);
        return KOV_FAILED;
    }
    // Refuses before any repair work is done; DosMoveIntoPlace can still report DOS_CREATE_EXISTS
    // if the target appears meanwhile.
    if (DosPathExists(target)) {
        DosStreamClose(damaged);
        KovHostError(target, EEXIST);
        return KOV_FAILED;
    }
    char temporary[HOST_PATH_ROOM + 16];
    DosStream* out = KovTemporaryBeside(target, temporary, sizeof temporary);
    if (!out) {
        DosStreamClose(damaged);
        return KOV_FAILED;
    }
    // A lock that cannot be had does not stop the repair; the result is kept so that only a lock
    // taken is released.
    int locked = DosLockShared(damaged) == 0;
    RewriteResult result;
    int written = RepairFolder(damaged, damagedName, out, ReportLost, &result);
    if (locked) DosUnlock(damaged);
    DosStreamClose(damaged);
    // The close counts towards success, since buffered data may fail to reach the file only then.
    int closed = DosStreamClose(out);
    DosCreateResult moved =
        written == 0 && closed == 0 ? DosMoveIntoPlace(temporary, target) : DOS_CREATE_OTHER;
    if (moved != DOS_CREATE_OK) {
        // Taken before DosRemoveFile, which may change errno.
        int reason = errno ? errno : EIO;
        DosRemoveFile(temporary);
        KovHostError(target, moved == DOS_CREATE_EXISTS ? EEXIST : reason);
        return KOV_FAILED;
    }
    std::printf("%s: %d documents saved, %d could not be saved%s\n", target, result.saved, result.lost,
                result.chainCut ? ", and the index past its damage could not be read" : "");
    // The new folder stays in place even when this reports failure.
    return result.lost == 0 && !result.chainCut ? KOV_OK : KOV_FAILED;
}
