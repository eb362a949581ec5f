// Reading a stored document back out of the folder file: its bytes, or the
// VolumeRef text of an External Volume document.
#include <cstdio>
#include <cstring>

#include "store/store.h"

namespace {

// Large enough that a big document moves at the speed of the disk.
const size_t COPY_CHUNK = 1 << 20;
// One buffer serves every CopyStreamBytes call, so two copies must not run at the same time.
BYTE copyBuffer[COPY_CHUNK];

}  // namespace

CopyResult CopyStreamBytes(DosStream* from, DosStream* to, DWORD count, DWORD* copied)
{
    *copied = 0;
    while (*copied < count) {
        DWORD left = count - *copied;
        size_t want = left < COPY_CHUNK ? left : COPY_CHUNK;
        size_t got = DosRead(from, copyBuffer, want);
        if (got > 0 && DosWrite(to, copyBuffer, got) != got) return COPY_WRITE_FAILED;
        *copied += (DWORD)got;
        // A read shorter than asked ends the copy, and the error mark tells a failed read from a
        // source that simply ended. StoreDocumentBytes goes on after COPY_SHORT, with *copied as
        // the document's size.
        if (got < want) return DosError(from) ? COPY_READ_FAILED : COPY_SHORT;
    }
    return COPY_OK;
}

CopyResult CopyDocumentBytes(const DocNode* node, DosStream* target)
{
    DosStream* folder = folderState.folderStream;
    DosClearError(folder);
    CopyResult result = COPY_READ_FAILED;
    if (DosSeek(folder, node->dataPos, SEEK_SET) == 0) {
        DWORD copied;
        result = CopyStreamBytes(folder, target, node->size, &copied);
    }
    // Buffered bytes may fail to reach the target only here, so a copy that seemed complete can
    // still become COPY_WRITE_FAILED; an earlier failure keeps its own result.
    if (DosFlush(target) != 0 && result == COPY_OK) result = COPY_WRITE_FAILED;
    DosSeek(folder, 0, SEEK_END);
    return result;
}

int ReadVolumeRef(const DocNode* node, char* text, int room)
{
    DosStream* folder = folderState.folderStream;
    DosClearError(folder);
    int found = 0;
    if (DosSeek(folder, node->dataPos, SEEK_SET) == 0) {
        for (int i = 0; i < room && !found; i++) {
            int c = DosGetc(folder);
            if (c < 0) break;
            text[i] = (char)c;
            found = c == 0;
        }
    }
    // Without a NUL inside the room the text is emptied, so that the caller is not left with an
    // unterminated piece.
    if (!found && room > 0) text[0] = 0;
    DosSeek(folder, 0, SEEK_END);
    return found;
}

int VolumeRefLeavesItsVolume(const char* ref, WORD docId, char* what, size_t room)
{
    const char* dir = std::strchr(ref, ':');
    if (!dir) return 0;
    // "VOL:\A\..\B" yields the parts "", "A" and "..", and is refused at the last; a part such as
    // "..." has length 3 and passes.
    for (const char* p = dir + 1; *p;) {
        size_t n = std::strcspn(p, "\\/");
        if (n == 2 && p[0] == '.' && p[1] == '.') {
            std::snprintf(what, room, "document %u: its VolumeRef directory leads out of its volume.", docId);
            return 1;
        }
        p += n;
        if (*p) p++;
    }
    return 0;
}
