// Creating a new folder file: the exclusive create, the header and the first
// index block.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/user/user.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// The first index block: a zero link and zeroed slots.
int WriteFirstBlock(DosStream* s)
{
    static const BYTE zeros[4 + FOLDER_SLOTS_PER_BLOCK * INDEX_ENTRY_SIZE] = {};
    if (DosWrite(s, zeros, sizeof zeros) != sizeof zeros) return -1;
    return DosError(s) ? -1 : 0;
}

// The temporary file is ours alone, so a folder that could not be written
// whole is removed again rather than left half made.
void DiscardNewFolder(const char* temporary)
{
    DosStreamClose(folderState.folderStream);
    DosRemoveFile(temporary);
    folderState.folderStream = nullptr;
    folderState.folderHandle = -1;
    folderState.folderOpen = 0;
}

CreateFolderResult CreateFailure(HWND owner, DosCreateResult created)
{
    ShowCreateFailure(owner, created, folderState.currentFileName);
    return created == DOS_CREATE_EXISTS     ? CREATE_FOLDER_EXISTS
           : created == DOS_CREATE_TOO_MANY ? CREATE_FOLDER_TOO_MANY
                                            : CREATE_FOLDER_FAILED;
}

}  // namespace

void WriteFolderHeader()
{
    struct tm now;
    DosLocalTime(&now);
    FolderHeader h;
    std::memset(&h, 0, sizeof h);
    h.version = 1;
    h.firstBlockPos = FOLDER_FIRST_BLOCK_POS;
    h.slotsPerBlock = FOLDER_SLOTS_PER_BLOCK;
    h.createdYear = (BYTE)now.tm_year;
    h.createdMonth = (BYTE)now.tm_mon;
    h.createdDay = (BYTE)now.tm_mday;
    if (DosSeek(folderState.folderStream, 0, SEEK_SET) == 0)
        WriteFolderHeaderRecord(folderState.folderStream, &h);
}

// The folder is written and synced under a temporary name beside its own,
// and takes its name only when whole and only when no file has it: a new
// folder cut short by a full disk or a kill never takes or spoils the name.
CreateFolderResult CreateFolderFile(HWND owner)
{
    char path[HOST_PATH_ROOM];
    if (!FolderPathOf(folderState.currentFileName, path, sizeof path))
        return CreateFailure(owner, DOS_CREATE_OTHER);
    if (DosPathExists(path)) {
        errno = EEXIST;
        return CreateFailure(owner, DOS_CREATE_EXISTS);
    }
    char temporary[HOST_PATH_ROOM + 16];
    int fd = -1;
    DosCreateResult created = DosCreateTemporaryBeside(path, temporary, sizeof temporary, &fd);
    if (created != DOS_CREATE_OK) return CreateFailure(owner, created);
    DosStream* stream = DosStreamFromFd(fd, "rb+");
    if (!stream) {
        close(fd);
        DosRemoveFile(temporary);
        return CreateFailure(owner, DOS_CREATE_OTHER);
    }
    // The new folder exists: only now does it take the open one's place.
    CloseFolder();
    folderState.folderOpen = 1;
    folderState.folderStream = stream;
    folderState.folderHandle = fd;
    LockFolder(stream);
    WriteFolderHeader();
    int failed = DosError(stream) || WriteFirstBlock(stream) != 0 || DosSync(stream) != 0;
    int writeError = errno;
    UnlockFolderThenTell(stream);
    if (failed) {
        ShowDiskError(STEP_NEW_FOLDER_WRITE, writeError, folderState.currentFileName);
        DiscardNewFolder(temporary);
        return CREATE_FOLDER_FAILED;
    }
    created = DosMoveIntoPlace(temporary, path);
    if (created != DOS_CREATE_OK) {
        int reason = errno;
        DiscardNewFolder(temporary);
        errno = reason;
        return CreateFailure(owner, created);
    }
    std::snprintf(folderState.folderName, sizeof folderState.folderName, "%s", folderState.currentFileName);
    std::memcpy(folderState.folderPath, path, sizeof path);
    LoadIndexLocked();
    return CREATE_FOLDER_OK;
}

void AddFolderExtension(char* name, int room)
{
    // Only the file's own name counts: a "." in a directory above it is no
    // extension of the folder.
    const char* slash = std::strrchr(name, '/');
    if (std::strchr(slash ? slash + 1 : name, '.')) return;
    size_t length = std::strlen(name);
    std::snprintf(name + length, (size_t)room - length, "%s", optionState.folderExtension);
}
