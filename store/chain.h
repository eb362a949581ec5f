// The walk along a folder's chain of index blocks, shared by the loader, the
// add and the check. Internal to store/.
#pragma once

#include <unordered_set>

#include "store/store.h"

// What stops a walk short. A damaged folder never makes the program read
// outside the file, read a block twice or write into the header.
enum FolderDamage {
    DAMAGE_NONE = 0,
    DAMAGE_HEADER,        // the header cannot be read
    DAMAGE_NO_SLOTS,      // slotsPerBlock is 0
    DAMAGE_IN_HEADER,     // a block overlaps the header
    DAMAGE_OUTSIDE,       // a block does not fit in the file
    DAMAGE_LOOP,          // the chain comes back to a block it has seen
    DAMAGE_UNREADABLE,    // a block cannot be read
    DAMAGE_TOO_MANY       // more used slots than document IDs
};

struct ChainWalk {
    DosStream* stream;
    FolderHeader header;
    int64_t fileSize;
    DWORD blockPos;         // the block entered last
    DWORD nextBlockPos;     // its link
    std::unordered_set<DWORD> seen;
};

// Reads the header and the file's length; the walk's first block is
// header.firstBlockPos.
FolderDamage StartChain(ChainWalk* walk, DosStream* s);
// Checks the block at `pos`, reads its link and leaves the stream at its
// first slot.
FolderDamage EnterBlock(ChainWalk* walk, DWORD pos);
// The bytes of one block of this folder.
int64_t BlockBytes(const ChainWalk* walk);
// "?Damaged folder NAME: ..." in a box owned by `owner`.
void ShowFolderDamage(HWND owner, const char* folder, FolderDamage damage);
const char* FolderDamageText(FolderDamage damage);
