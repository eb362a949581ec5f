// Compacting the open folder in place: the new folder is written into a
// temporary file beside it, synced, and renamed over it while the folder is
// locked, so that the name always holds the old folder or the whole new one
// and no writer files into the old one after it was read.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "store/store.h"

namespace {

int CompactionFailed(int step, int error, const char* name)
{
    NoteStoreError(step, error ? error : EIO, name, "?Compaction failed");
    return -1;
}

// The temporary file beside `name`, open for writing and reading back.
DosStream* CreateBeside(const char* name, char* temporary, int room)
{
    int fd = -1;
    DosStream* out = nullptr;
    if (DosCreateTemporaryBeside(name, temporary, room, &fd) == DOS_CREATE_OK)
        out = DosStreamFromFd(fd, "rb+");
    if (!out && fd >= 0) {
        int reason = errno;
        close(fd);
        DosRemoveFile(temporary);
        errno = reason;
    }
    return out;
}

}  // namespace

int CompactFolderFile(const char* name, bool purgeDeleted, RewriteResult* result)
{
    DosStream* folder = folderState.folderStream;
    char temporary[HOST_PATH_ROOM + 16];
    DosStream* out = CreateBeside(name, temporary, sizeof temporary);
    if (!out) return CompactionFailed(STEP_COMPACT_TEMPORARY, errno, name);
    if (LockFolder(folder) != 0) {
        int reason = errno;
        UnlockFolderThenTell(folder);
        DosStreamClose(out);
        DosRemoveFile(temporary);
        return CompactionFailed(STEP_COMPACT_LOCK, reason, name);
    }
    int step = STEP_NONE;
    errno = 0;
    if (CompactFolder(folder, out, purgeDeleted, result) != 0) step = STEP_COMPACT_WRITE;
    int reason = errno;
    if (DosStreamClose(out) != 0 && step == STEP_NONE) {
        step = STEP_COMPACT_CLOSE;
        reason = errno;
    }
    if (step == STEP_NONE && DosReplaceFile(temporary, name) != 0) {
        step = STEP_COMPACT_REPLACE;
        reason = errno;
    }
    UnlockFolderThenTell(folder);
    if (step == STEP_NONE) return 0;
    DosRemoveFile(temporary);
    return CompactionFailed(step, reason, name);
}
