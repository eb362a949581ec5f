// Finding a document of the open folder that holds the same bytes as a file:
// the size first, then a hash of the first bytes, then the bytes, compared
// until the first difference.
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/kernel/kernel.h"
#include "store/chain.h"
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

// The documents of the list by size, each with a hash of its first bytes
// once a file of its size was sought: a search then compares the bytes of
// only those few whose first bytes hash alike, and each document's first
// bytes are read once, so that filing many documents of one size stays
// linear. Made afresh with each DocList, and grown as documents are appended.
struct FiledHead {
    int position;
    uint64_t head;  // 0 until it is needed
};
std::unordered_map<DWORD, std::vector<FiledHead>> filedBySize;
int filedIndexed = 0;  // the list positions covered

// A 64-bit FNV-1a hash of up to FIRST_PIECE bytes read from the current
// pos of `s` (never 0).
uint64_t HeadHash(DosStream* s, int64_t size, unsigned char* buffer)
{
    size_t n = size < (int64_t)FIRST_PIECE ? (size_t)size : FIRST_PIECE;
    size_t got = DosRead(s, buffer, n);
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < got; i++) h = (h ^ buffer[i]) * 0x100000001b3ull;
    return h | 1;
}

// The documents appended since the last search, by size.
void IndexNewDocuments()
{
    for (; filedIndexed < folderState.docCount; filedIndexed++) {
        HGLOBAL handle = DocAt(filedIndexed);
        const DocNode* node = handle ? (const DocNode*)GlobalLock(handle) : nullptr;
        if (!node) break;
        filedBySize[node->size].push_back(FiledHead{filedIndexed, 0});
        GlobalUnlock(handle);
    }
}

// The ID of the first document of those of the source's size that holds
// its bytes, 0 when there is none.
WORD FindAmongSize(DosStream* source, std::vector<FiledHead>* same, const char* storedName, int64_t size)
{
    std::vector<unsigned char> mine(PIECE), stored(PIECE);
    uint64_t head = HeadHash(source, size, mine.data());
    for (FiledHead& f : *same) {
        HGLOBAL handle = DocAt(f.position);
        DocNode* node = handle ? (DocNode*)GlobalLock(handle) : nullptr;
        if (!node) continue;
        WORD found = 0;
        if (MayHoldCopy(node, size, storedName)) {
            if (f.head == 0 && DosSeek(folderState.folderStream, node->dataPos, SEEK_SET) == 0)
                f.head = HeadHash(folderState.folderStream, size, stored.data());
            if (f.head == head && SameStoredBytes(source, node, mine.data(), stored.data()))
                found = node->docId;
        }
        GlobalUnlock(handle);
        if (found) return found;
    }
    return 0;
}

}  // namespace

void ForgetFiledCopies()
{
    filedBySize.clear();
    filedIndexed = 0;
}

WORD FindFiledCopy(DosStream* source, const char* storedName)
{
    if (!folderState.folderOpen || !folderState.folderStream || !source) return 0;
    int64_t size = DosStreamSize(source);
    if (size <= 0 || size > 0xFFFFFFFFLL) return 0;
    IndexNewDocuments();
    auto same = filedBySize.find((DWORD)size);
    // Oldest first: the copy told is the document first filed with them.
    WORD found = 0;
    if (same != filedBySize.end() && DosSeek(source, 0, SEEK_SET) == 0)
        found = FindAmongSize(source, &same->second, storedName, size);
    DosClearError(source);
    DosClearError(folderState.folderStream);
    DosSeek(source, 0, SEEK_SET);
    return found;
}
