// The data step of an add: finding and opening the source, copying its bytes
// into the folder, or recording where it lies on an External Volume.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user/user.h"
#include "state/state.h"
#include "store/addsource.h"

AddSource addSource;

namespace {

// The caller's open file that the next add files instead of opening the
// source path (AddOpenDocument); nullptr otherwise.
DosStream* givenSource;
// What fills pendingAdd from the source while it is copied
// (AddDocumentReadingFields); nullptr otherwise.
void (*fieldsReader)(DosStream* source);

int IsDrivePath(const char* path)
{
    return std::isalpha((unsigned char)path[0]) && path[1] == ':';
}

// currentFileName in chooserState.chosenDirectory (a name with its whole path
// stands alone); a path on a drive letter resolved through the drive table.
// 0 when it does not fit a host path or names an unknown drive (errno says
// which).
int BuildSourcePath(char* joined, int joinedRoom, char* path)
{
    JoinPath(chooserState.chosenDirectory, folderState.currentFileName, joined, joinedRoom);
    size_t n = std::strlen(joined);
    if (n >= HOST_PATH_ROOM || (n == 0 && folderState.currentFileName[0])) {
        errno = ENAMETOOLONG;
        return 0;
    }
    if (IsDrivePath(joined)) {
        if (DosResolvePath(joined, path, HOST_PATH_ROOM)) return 1;
        errno = ENODEV;  // a drive letter the drive table does not know
        return 0;
    }
    std::memcpy(path, joined, n + 1);
    return 1;
}

// The system's reason goes under the program's text.
void ShowSourceOpenFailure(const char* path, int error)
{
    // A path too long for a host path is still shown, as far as the text holds.
    std::snprintf(programState.messageText, sizeof programState.messageText, "?Open failed for - %.*s",
                  MESSAGE_TEXT_ROOM - 20, path);
    ShowFailure(1, STEP_SOURCE_OPEN, error, path);
}

// The open folder file filed into itself would copy itself without end.
int IsOpenFolder(const char* path)
{
    return DosIsStreamFile(path, folderState.folderStream);
}

// The directory part of a path, "." when it has none.
void DirectoryOf(const char* path, char* dir)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(dir, HOST_PATH_ROOM, ".");
    } else {
        int length = slash == path ? 1 : (int)(slash - path);
        std::snprintf(dir, HOST_PATH_ROOM, "%.*s", length, path);
    }
}

// The directory relative to the mount point of the volume that holds it (the
// highest directory above it on the same device), "" for the mount point.
void MountRelative(const char* dir, char* rel)
{
    char full[PATH_MAX];
    unsigned long long device;
    if (!DosRealPath(dir, full, sizeof full) || !DosDeviceOf(full, &device)) {
        std::snprintf(rel, HOST_PATH_ROOM, "%s", dir[0] == '/' ? dir + 1 : dir);
        return;
    }
    size_t mountLength = std::strlen(full);
    while (mountLength > 1) {
        size_t parentLength = mountLength - 1;
        while (parentLength > 0 && full[parentLength] != '/') parentLength--;
        char parent[PATH_MAX];
        std::snprintf(parent, sizeof parent, "%.*s", parentLength == 0 ? 1 : (int)parentLength, full);
        unsigned long long parentDevice;
        if (!DosDeviceOf(parent, &parentDevice) || parentDevice != device) break;
        mountLength = parentLength == 0 ? 1 : parentLength;
    }
    const char* tail = full + mountLength;
    if (*tail == '/') tail++;
    std::snprintf(rel, HOST_PATH_ROOM, "%s", tail);
}

// The VolumeRef text in the on-disk form of the original: the label, then for
// a document chosen in a directory ":", that directory on its volume
// ("\" separated) and "\".
void BuildVolumeRef(const char* label)
{
    char* ref = addSource.volumeRef;
    std::snprintf(ref, VOLUME_REF_ROOM, "%s", label);
    if (chooserState.chosenDirectory[0] == 0) return;
    char rest[HOST_PATH_ROOM + 2];
    if (IsDrivePath(chooserState.chosenDirectory)) {
        std::snprintf(rest, sizeof rest, "%s", chooserState.chosenDirectory + 2);
    } else {
        char dir[HOST_PATH_ROOM];
        DirectoryOf(addSource.path, dir);
        char rel[HOST_PATH_ROOM];
        MountRelative(dir, rel);
        std::snprintf(rest, sizeof rest, "\\%s", rel);
    }
    for (char* p = rest; *p; p++)
        if (*p == '/') *p = '\\';
    size_t length = std::strlen(ref);
    std::snprintf(ref + length, VOLUME_REF_ROOM - length, ":%s\\", rest);
}

}  // namespace

int GetVolumeLabel(char* label)
{
    char joined[HOST_PATH_ROOM * 2 + 2], path[HOST_PATH_ROOM], dir[HOST_PATH_ROOM];
    if (!BuildSourcePath(joined, sizeof joined, path)) return 0;
    DirectoryOf(path, dir);
    return DosVolumeLabel(dir, label, 13);
}

int RefuseNonDocument(HWND owner, const char* path)
{
    char host[HOST_PATH_ROOM];
    int known = IsDrivePath(path) ? DosResolvePath(path, host, sizeof host) : 1;
    if (known && DosIsRegularFile(IsDrivePath(path) ? host : path)) return 0;
    const char* format = known && errno != ENOENT ? "?Not a file - %s" : "?File not found - %s";
    std::snprintf(programState.messageText, sizeof programState.messageText, format, path);
    ShowQuestionBox(owner, programState.messageText);
    return 1;
}

namespace {

// The file at the source path opened for the copy; 0 when refused, reported.
int OpenNamedSource(const char* joined)
{
    // A directory, a FIFO or a device is no document: a FIFO would block the
    // open and a device might never end.
    if (!DosIsRegularFile(addSource.path)) {
        ShowSourceOpenFailure(joined, errno);
        return 0;
    }
    if (IsOpenFolder(addSource.path)) {
        ShowRefusal(GetFocus(), "?A folder cannot be filed into itself.");
        return 0;
    }
    addSource.stream = DosStreamOpen(addSource.path, "rb");
    if (!addSource.stream) {
        ShowSourceOpenFailure(joined, errno);
        return 0;
    }
    return 1;
}

// The caller's open file, read from its start; 0 when it cannot be, reported.
int TakeGivenSource(const char* joined)
{
    if (DosSeek(givenSource, 0, SEEK_SET) != 0) {
        ShowSourceOpenFailure(joined, errno);
        return 0;
    }
    addSource.stream = givenSource;
    addSource.given = true;
    return 1;
}

}  // namespace

int AddOpenDocument(DosStream* source)
{
    givenSource = source;
    int result = AddDocument();
    givenSource = nullptr;
    return result;
}

int AddDocumentReadingFields(void (*readFields)(DosStream* source))
{
    fieldsReader = readFields;
    int result = AddDocument();
    fieldsReader = nullptr;
    return result;
}

int OpenAddSource(WORD flags)
{
    std::memset(&addSource, 0, sizeof addSource);
    addSource.flags = flags;
    char joined[HOST_PATH_ROOM * 2 + 2];
    if (!BuildSourcePath(joined, sizeof joined, addSource.path)) {
        ShowSourceOpenFailure(joined, errno);
        return 0;
    }
    char label[13] = "";
    if ((flags & FLAG_EXTERNAL) && !GetVolumeLabel(label)) {
        NoteStoreError(STEP_REFUSED, 0, "", "Failed to get the Volume Label");
        ShowMessage(GetFocus(), "Failed to get the Volume Label", MB_OKCANCEL);
        return 0;
    }
    if (!(givenSource ? TakeGivenSource(joined) : OpenNamedSource(joined))) return 0;
    int64_t size = DosStreamSize(addSource.stream);
    if (size < 0 || size > 0xFFFFFFFFLL) {
        std::snprintf(programState.messageText, sizeof programState.messageText,
                      "?AddDocument; %.*s is larger than 4 GB.", HOST_PATH_ROOM, joined);
        ShowRefusal(GetFocus(), programState.messageText);
        CloseAddSource();
        return 0;
    }
    addSource.size = (DWORD)size;
    if (flags & FLAG_EXTERNAL) {
        CloseAddSource();
        BuildVolumeRef(label);
    }
    return 1;
}

void CloseAddSource()
{
    if (addSource.stream && !addSource.given) DosStreamClose(addSource.stream);
    addSource.stream = nullptr;
}

namespace {

// The source's bytes appended to the folder: what the fields reader read of
// them in order on its way, then the rest.
CopyResult CopySourceBytes(DosStream* folder, DWORD* size)
{
    *size = 0;
    int64_t read = 0;
    if (fieldsReader) {
        DosCopyReads(addSource.stream, folder, addSource.size);
        fieldsReader(addSource.stream);
        read = DosEndCopyReads(addSource.stream);
        DosClearError(addSource.stream);
        if (read < 0) return COPY_WRITE_FAILED;
        if (DosSeek(addSource.stream, read, SEEK_SET) != 0) return COPY_READ_FAILED;
    }
    DWORD rest = 0;
    CopyResult copied = CopyStreamBytes(addSource.stream, folder, addSource.size - (DWORD)read, &rest);
    *size = (DWORD)read + rest;
    return copied;
}

}  // namespace

int StoreDocumentBytes(StoredData* stored)
{
    DosStream* folder = folderState.folderStream;
    if (DosSeek(folder, 0, SEEK_END) != 0) {
        ShowDiskError(STEP_ADD_DATA_SEEK, errno);
        return 0;
    }
    DWORD pos = (DWORD)DosTell(folder);
    CopyResult copied = CopySourceBytes(folder, &stored->size);
    if (copied == COPY_READ_FAILED || copied == COPY_WRITE_FAILED || DosPutc(folder, DOC_TRAILER) < 0 ||
        DosFlush(folder) != 0 || DosError(folder)) {
        ShowDiskError(STEP_ADD_DATA_WRITE, errno);
        return 0;
    }
    CloseAddSource();
    stored->dataPos = pos;
    return 1;
}

int StoreVolumeRef(StoredData* stored)
{
    DosStream* folder = folderState.folderStream;
    if (DosSeek(folder, 0, SEEK_END) != 0) {
        ShowDiskError(STEP_ADD_REF_SEEK, errno);
        return 0;
    }
    DWORD pos = (DWORD)DosTell(folder);
    size_t length = std::strlen(addSource.volumeRef) + 1;
    if (DosWrite(folder, addSource.volumeRef, length) != length || DosPutc(folder, DOC_TRAILER) < 0 ||
        DosFlush(folder) != 0 || DosError(folder)) {
        ShowDiskError(STEP_ADD_REF_WRITE, errno);
        return 0;
    }
    stored->size = addSource.size;
    stored->dataPos = pos;
    return 1;
}
