// The target of an extraction: created new, filled from the folder file or
// from an External Volume, closed. A target that could not be filled is
// removed again, except where a damaged folder gave only part of the
// document: then the target keeps what there was and the user is told.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "extract/extract.h"
#include "platform/user/user.h"

ExtractTarget extractTarget;
char extractVolumeRef[VOLUME_REF_ROOM];

namespace {

void ShowQuestion()
{
    ShowQuestionBox(GetFocus(), programState.messageText);
}

void ShowDamaged()
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "?Document is damaged - %s",
                  extractTarget.name);
    ShowQuestion();
}

int CloseTarget()
{
    int closed = DosStreamClose(extractTarget.stream);
    extractTarget.stream = nullptr;
    return closed;
}

void DiscardTarget()
{
    CloseTarget();
    DosRemoveFile(extractTarget.path);
}

// An External Volume file is copied up to its end, whatever its size.
CopyResult CopyToEnd(DosStream* source, DosStream* target)
{
    CopyResult result;
    DWORD copied;
    do {
        result = CopyStreamBytes(source, target, 0xFFFFFFFF, &copied);
    } while (result == COPY_OK);
    if (result != COPY_SHORT) return result;
    return DosFlush(target) == 0 ? COPY_OK : COPY_WRITE_FAILED;
}

ExtractCopyResult FinishTarget(CopyResult copied)
{
    if (copied == COPY_READ_FAILED || copied == COPY_WRITE_FAILED) {
        int reason = errno;
        DiscardTarget();
        ShowDiskError(STEP_EXTRACT_COPY, reason, extractTarget.name);
        return EXTRACT_FAILED;
    }
    if (CloseTarget() != 0) {
        int reason = errno;
        DosRemoveFile(extractTarget.path);
        ShowDiskError(STEP_EXTRACT_CLOSE, reason, extractTarget.name);
        return EXTRACT_FAILED;
    }
    if (copied == COPY_SHORT) {
        ShowDamaged();
        return EXTRACT_FAILED;
    }
    return EXTRACT_COPIED;
}

}  // namespace

int CreateExtractTarget()
{
    extractTarget.stream = nullptr;
    extractTarget.path[0] = 0;
    const char* name = extractTarget.name;
    DosCreateResult result = DOS_CREATE_OTHER;
    int fd = -1;
    if (name[0] && DosResolvePath(name, extractTarget.path, sizeof extractTarget.path))
        result = DosCreateNew(extractTarget.path, &fd);
    if (result == DOS_CREATE_OK) {
        extractTarget.stream = DosStreamFromFd(fd, "wb");
        if (extractTarget.stream) return 1;
        close(fd);
        DosRemoveFile(extractTarget.path);
        result = DOS_CREATE_OTHER;
    }
    ShowCreateFailure(GetFocus(), result, extractTarget.name);
    return 0;
}

ExtractCopyResult CopyIntoTarget(const DocNode* node, const char* name, ExternalLocator locate)
{
    if (!(node->flags & FLAG_EXTERNAL)) {
        // The bytes are read under the folder's shared lock, as every reader
        // reads; without one (the host refused it) they are read as before.
        DosStream* folder = folderState.folderStream;
        int locked = DosLockShared(folder) == 0;
        CopyResult copied = CopyDocumentBytes(node, extractTarget.stream);
        if (locked) DosUnlock(folder);
        return FinishTarget(copied);
    }
    if (!ReadVolumeRef(node, extractVolumeRef, sizeof extractVolumeRef)) {
        DiscardTarget();
        ShowDamaged();
        return EXTRACT_FAILED;
    }
    char what[128];
    if (VolumeRefLeavesItsVolume(extractVolumeRef, node->docId, what, sizeof what)) {
        DiscardTarget();
        std::snprintf(programState.messageText, sizeof programState.messageText, "?Damaged folder %s: %s",
                      folderState.folderName, what);
        ShowQuestionBox(GetFocus(), programState.messageText);
        return EXTRACT_FAILED;
    }
    char shown[HOST_PATH_ROOM], path[HOST_PATH_ROOM];
    if (!locate(name, shown, path, HOST_PATH_ROOM)) {
        DiscardTarget();
        return EXTRACT_CANCELLED;
    }
    // A directory, a FIFO or a device is no document to copy.
    DosStream* source = path[0] && DosIsRegularFile(path) ? DosStreamOpen(path, "rb") : nullptr;
    if (!source) {
        DiscardTarget();
        std::snprintf(programState.messageText, sizeof programState.messageText, "Failed to open EXTERNAL file - %s",
                      shown);
        MessageBox(GetFocus(), programState.messageText, nullptr, MB_ICONSTOP);
        return EXTRACT_FAILED;
    }
    CopyResult copied = CopyToEnd(source, extractTarget.stream);
    DosStreamClose(source);
    return FinishTarget(copied);
}
