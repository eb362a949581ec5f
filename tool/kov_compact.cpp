// kov compact FOLDER [--purge-deleted]: rewrites a sound folder without the
// bytes nothing points at (and, when asked, without those of deleted
// documents), as the store's compaction does it. IDs stay.

#include <cerrno>
#include <cstdio>

#include "platform/user/user.h"
#include "tool/kov.h"

namespace {

// Starts at 256, above any character code, so that the long option cannot collide with 'h' in the
// switch on KovGetopt's answer.
enum { OPT_PURGE = 256 };

const KovOption compactOptions[] = {
    {"purge-deleted", OPT_PURGE, nullptr,
     "also leave out the bytes of deleted documents; their entries\n"
     "stay, marked deleted, with size 0"},
};

// Shared by the damage flag seen after opening and the damage found after a failed rewrite; it
// returns the exit status, so that callers can return it directly.
int RefuseDamaged(const char* name)
{
    std::fprintf(stderr,
                 "kov: %s: a damaged folder is not compacted; kov repair %s -o NEW.KOV saves what it can\n",
                 name, name);
    return KOV_FAILED;
}

}  // namespace

const KovCommand kovCompactCommand = {
    "compact",
    KovCompact,
    "FOLDER [--purge-deleted]",
    "rewrite a sound folder without the bytes no document uses",
    "  The bytes left by adds that were killed or failed go, and IDs stay. The new\n"
    "  folder is written beside the old one, synced, and takes its place in one\n"
    "  step while the folder is locked. A damaged folder is refused: repair it first.\n",
    compactOptions,
    std::size(compactOptions),
    "",
    KOV_HELP_COLUMN};

int KovCompact(int argc, char** argv)
{
    bool purge = false;
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        switch (c) {
        case OPT_PURGE: purge = true; break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    if (argc - optind != 1) return KovUsageError(argv[0], "compact takes one FOLDER");
    const char* name = argv[optind];
    if (!KovOpenFolder(name, true)) return KOV_FAILED;
    // Tested before readOnly, so a folder that is both is refused as damaged.
    if (folderState.damaged) return RefuseDamaged(name);
    if (folderState.readOnly) {
        // EACCES is passed outright because the refusal comes from a flag, not from a system call
        // that has just set errno.
        KovHostError(name, EACCES);
        return KOV_FAILED;
    }
    // Measured before the rewrite, for the "was" figure printed at the end.
    int64_t before = DosStreamSize(folderState.folderStream);
    RewriteResult result;
    if (CompactFolderFile(name, purge, &result) != 0) {
        // A failure in the write step may be due to damage in the old folder, so only then is the
        // whole folder walked. The walk gets no reporter, as only its count matters: above 0 the
        // folder is refused as damaged, at 0 the store's own error is told.
        if (lastStoreError.step == STEP_COMPACT_WRITE &&
            CheckFolder(folderState.folderStream, name, nullptr) > 0)
            return RefuseDamaged(name);
        KovTellError(&lastStoreError);
        return KOV_FAILED;
    }
    std::printf("%s: %d documents, %lld bytes, was %lld\n", name, result.saved, (long long)result.bytes,
                (long long)before);
    return KOV_OK;
}
