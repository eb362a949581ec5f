// Creating a new folder file: the exclusive create, the header and the first
// index block.
#include <unistd.h>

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

// The created file is ours alone, so a folder that could not be written whole
// is removed again rather than left half made.
void DiscardNewFolder()
{
    DosStreamClose(folderState.folderStream);
    DosRemoveFile(folderState.currentFileName);
    folderState.folderStream = nullptr;
    folderState.folderHandle = -1;
    folderState.folderOpen = 0;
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

CreateFolderResult CreateFolderFile(HWND owner)
{
    int fd = -1;
    DosCreateResult created = DosCreateNew(folderState.currentFileName, &fd);
    if (created != DOS_CREATE_OK) {
        ShowCreateFailure(owner, created, folderState.currentFileName);
        return created == DOS_CREATE_EXISTS     ? CREATE_FOLDER_EXISTS
               : created == DOS_CREATE_TOO_MANY ? CREATE_FOLDER_TOO_MANY
                                                : CREATE_FOLDER_FAILED;
    }
    DosStream* stream = DosStreamFromFd(fd, "rb+");
    if (!stream) {
        close(fd);
        DosRemoveFile(folderState.currentFileName);
        ShowCreateFailure(owner, DOS_CREATE_OTHER, folderState.currentFileName);
        return CREATE_FOLDER_FAILED;
    }
    // The new folder exists: only now does it take the open one's place.
    CloseFolder();
    folderState.folderOpen = 1;
    folderState.folderStream = stream;
    folderState.folderHandle = fd;
    std::snprintf(folderState.folderName, sizeof folderState.folderName, "%s",
                  folderState.currentFileName);
    DosLock(stream);
    WriteFolderHeader();
    int failed = DosError(stream) || WriteFirstBlock(stream) != 0 || DosSync(stream) != 0;
    DosUnlock(stream);
    if (failed) {
        std::snprintf(program.messageText, sizeof program.messageText, "?Disk Error");
        FailureBox(1);
        DiscardNewFolder();
        return CREATE_FOLDER_FAILED;
    }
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
    std::snprintf(name + length, (size_t)room - length, "%s", options.folderExtension);
}
