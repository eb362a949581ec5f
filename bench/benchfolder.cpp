// A full folder for the benchmarks, written byte by byte. Every document's
// fields are as wide as every other's (the numbers padded with zeros), so
// that a row at the end of the folder draws as many characters as one at
// its top.
#include "bench/benchfolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/benchutil.h"

#include "store/store.h"

namespace {

// The distance between blocks, which lie back to back: a 4-byte link, then the slots.
const int kBlockBytes = 4 + FOLDER_SLOTS_PER_BLOCK * INDEX_ENTRY_SIZE;

// Low byte first: 258 is stored as 2, 1. The caller has sized the vector.
void Put16(std::vector<unsigned char>& b, size_t at, unsigned v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<unsigned char>& b, size_t at, unsigned long v)
{
    for (int i = 0; i < 4; i++) b[at + i] = (v >> (8 * i)) & 0xFF;
}

}  // namespace

// 65,535 is also the highest ID the 16-bit fields can hold.
std::vector<long> WriteFullFolder(const std::string& path)
{
    return WriteFolderOf(path, FULL_FOLDER_DOCS);
}

// Builds the whole file in memory and writes it in one go. IDs run from 1 without gaps, so the
// last ID equals docs, which must not exceed 65,535.
std::vector<long> WriteFolderOf(const std::string& path, int docs)
{
    // Rounds up: with 128 slots, 128 documents take one block and 129 take two.
    int blocks = (docs + FOLDER_SLOTS_PER_BLOCK - 1) / FOLDER_SLOTS_PER_BLOCK;
    size_t indexEnd = FOLDER_HEADER_SIZE + (size_t)blocks * kBlockBytes;
    // Zero-filled, so slots and field bytes not set below stay 0. Each document adds two bytes
    // after the index.
    std::vector<unsigned char> b(indexEnd + (size_t)docs * 2, 0);
    Put16(b, 0, 1);
    Put32(b, 2, FOLDER_FIRST_BLOCK_POS);
    Put16(b, 6, FOLDER_SLOTS_PER_BLOCK);
    Put16(b, POS_LAST_DOC_ID, docs);
    std::vector<long> blockPos;
    for (int k = 0; k < blocks; k++) {
        size_t pos = FOLDER_HEADER_SIZE + (size_t)k * kBlockBytes;
        blockPos.push_back((long)pos);
        // Each block points at the next; 0 in the last one ends the chain.
        Put32(b, pos, k + 1 < blocks ? pos + kBlockBytes : 0);
        for (int s = 0; s < FOLDER_SLOTS_PER_BLOCK; s++) {
            int id = k * FOLDER_SLOTS_PER_BLOCK + s + 1;
            if (id > docs) break;
            size_t e = pos + 4 + (size_t)s * INDEX_ENTRY_SIZE;
            // ID 1 lies right at indexEnd, ID 3 four bytes further on.
            size_t data = indexEnd + (size_t)(id - 1) * 2;
            Put16(b, e, id);
            Put32(b, e + 2, data);
            char text[41];
            std::snprintf(text, sizeof text, "To %05d", id);
            StoreTextField((char*)&b[e + 6], 20, text);
            std::snprintf(text, sizeof text, "From %05d", id);
            StoreTextField((char*)&b[e + 26], 20, text);
            std::snprintf(text, sizeof text, "Subject of document %05d", id);
            StoreTextField((char*)&b[e + 46], 40, text);
            b[e + 86] = 93;
            b[e + 87] = 3;
            b[e + 88] = 5;
            // Exactly 12 bytes without a terminator, filling offsets 89 to 100 up to the next
            // value at 101.
            std::memcpy(&b[e + 89], "LETTER  DOC ", 12);
            Put32(b, e + 101, 1);
            b[data] = 'x';
            b[data + 1] = DOC_TRAILER;
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return blockPos;
}

// Sets the open state by hand instead of calling OpenFolderFile, so that the clock covers
// LoadIndex alone. The count check means that path must hold the full folder, not a shorter one
// from WriteFolderOf.
double TimeLoadIndex(const std::string& path)
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", path.c_str());
    folderState.folderStream = DosStreamOpen(path.c_str(), "rb+");
    folderState.folderOpen = 1;
    double start = NowSeconds();
    LoadIndex();
    double t = NowSeconds() - start;
    if (folderState.docCount != FULL_FOLDER_DOCS) {
        std::fprintf(stderr, "loaded %u documents, expected %d\n", folderState.docCount, FULL_FOLDER_DOCS);
        std::exit(2);
    }
    // Closed after the clock has stopped, so that the next run loads again from the start.
    CloseFolder();
    return t;
}
