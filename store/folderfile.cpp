// Opening and closing the folder file: the halves that need no window.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "store/store.h"

namespace {

// A file that does not begin with a folder header (any other file chosen by
// mistake) is not a folder at all; a folder damaged further on still is one
// and opens with its damage reported.
bool HasFolderHeader(DosStream* stream)
{
    FolderHeader header;
    bool folder = DosStreamSize(stream) >= FOLDER_HEADER_SIZE && ReadFolderHeader(stream, &header) == 0 &&
                  header.version == 1 && header.firstBlockPos != 0;
    DosClearError(stream);
    return folder;
}

// Noted for whoever reports the open, with the host's reason (none for a
// file that is no folder: FolderOpenFailureReason says that).
void NoteOpenFailure(int error)
{
    folderState.openError = error;
    if (error == 0) return;
    char text[MESSAGE_TEXT_ROOM];
    std::snprintf(text, sizeof text, "?Open failed for file %s", folderState.currentFileName);
    NoteStoreError(STEP_FOLDER_OPEN, error == FOLDER_NOT_A_FOLDER ? 0 : error, folderState.currentFileName,
                   text);
}

// Opens currentFileName; a folder that cannot be written but can be read
// opens read-only when `mayReadOnly`. The file opened is the one its
// absolute path names now, the path the folder is known by from then on.
int OpenFolderStream(const char* mode, bool mayReadOnly)
{
    NoteOpenFailure(0);
    char path[HOST_PATH_ROOM];
    if (!FolderPathOf(folderState.currentFileName, path, sizeof path)) {
        NoteOpenFailure(errno);
        return -1;
    }
    // A FIFO or a device would open and then block or never end.
    if (!DosIsRegularFile(path)) {
        NoteOpenFailure(errno);
        return -1;
    }
    WORD readOnly = std::strcmp(mode, "rb") == 0;
    DosStream* stream = DosStreamOpen(path, mode);
    if (!stream && mayReadOnly && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        stream = DosStreamOpen(path, "rb");
        readOnly = 1;
    }
    if (!stream) {
        NoteOpenFailure(errno);
        return -1;
    }
    if (!HasFolderHeader(stream)) {
        DosStreamClose(stream);
        NoteOpenFailure(FOLDER_NOT_A_FOLDER);
        return -1;
    }
    folderState.folderStream = stream;
    folderState.folderHandle = DosStreamFd(stream);
    folderState.folderOpen = 1;
    folderState.readOnly = readOnly;
    std::snprintf(folderState.folderName, sizeof folderState.folderName, "%s", folderState.currentFileName);
    std::memcpy(folderState.folderPath, path, sizeof path);
    LoadIndexLocked();
    return 0;
}

}  // namespace

int FolderPathOf(const char* name, char* path, int room)
{
    errno = name[0] ? ENAMETOOLONG : ENOENT;
    AbsolutePath(name, path, room);
    return path[0] != 0;
}

int OpenFolderFile()
{
    return OpenFolderStream("rb+", true);
}

int OpenFolderFileForReading()
{
    return OpenFolderStream("rb", false);
}

const char* FolderOpenFailureReason()
{
    if (folderState.openError == FOLDER_NOT_A_FOLDER) return "The file is not a folder.";
    return std::strerror(folderState.openError);
}

int RefuseReadOnlyFolder(HWND owner)
{
    if (!folderState.folderOpen || !folderState.readOnly) return 0;
    std::snprintf(programState.messageText, sizeof programState.messageText, "?Folder is read-only - %s",
                  folderState.folderName);
    ShowRefusal(owner, programState.messageText);
    return 1;
}

void CloseFolder()
{
    if (!folderState.folderOpen) return;
    FreeDocList();
    DosStreamClose(folderState.folderStream);
    folderState.folderStream = nullptr;
    folderState.folderHandle = -1;
    folderState.folderOpen = 0;
    folderState.folderPath[0] = 0;
    folderState.damaged = 0;
    folderState.readOnly = 0;
}
