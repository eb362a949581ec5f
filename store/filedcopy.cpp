// Finding a document of the open folder that holds the same bytes as a file:
// the size first, then the bytes, compared until the first difference.
#include <cstring>
#include <vector>

#include "store/store.h"

namespace {

// The bytes compared at first: most documents of one size differ early, and
// only those that do not are read on in large pieces.
const size_t FIRST_PIECE = 4096;
const size_t PIECE = 1 << 16;

// 1 when `source`, read from its start, holds exactly the `size` stored
// bytes of `node`; `mine` and `stored` hold PIECE bytes each.
int SameStoredBytes(DosStream* source, const DocNode* node, unsigned char* mine, unsigned char* stored)
{
    DosStream* folder = folderState.folderStream;
    if (DosSeek(folder, node->dataPos, SEEK_SET) != 0 || DosSeek(source, 0, SEEK_SET) != 0) return 0;
    size_t piece = FIRST_PIECE;
    for (DWORD left = node->size; left > 0; piece = PIECE) {
        size_t n = left < piece ? left : piece;
        if (DosRead(source, mine, n) != n) return 0;
        if (DosRead(folder, stored, n) != n || std::memcmp(mine, stored, n) != 0) return 0;
        left -= (DWORD)n;
    }
    char extra;
    return DosRead(source, &extra, 1) == 0;
}

// Whether `node` may hold the bytes sought: a document with stored bytes
// of that size (and of that stored name, when one is asked for).
bool MayHoldCopy(const DocNode* node, int64_t size, const char* storedName)
{
    if (node->flags & (FLAG_DELETED | FLAG_EXTERNAL)) return false;
    if ((int64_t)node->size != size) return false;
    return !storedName || std::memcmp(node->fileName, storedName, 12) == 0;
}

}  // namespace

WORD FindFiledCopy(DosStream* source, const char* storedName)
{
    if (!folderState.folderOpen || !folderState.folderStream || !source) return 0;
    int64_t size = DosStreamSize(source);
    if (size <= 0) return 0;
    std::vector<unsigned char> mine(PIECE), stored(PIECE);
    WORD found = 0;
    // Oldest first: the copy told is the document first filed with them.
    DocWalk walk;
    for (DocNode* node = FirstDoc(&walk, folderState.docHead); node && !found; node = NextDoc(&walk))
        if (MayHoldCopy(node, size, storedName) && SameStoredBytes(source, node, mine.data(), stored.data()))
            found = node->docId;
    EndDocWalk(&walk);
    DosClearError(source);
    DosClearError(folderState.folderStream);
    DosSeek(source, 0, SEEK_SET);
    return found;
}
