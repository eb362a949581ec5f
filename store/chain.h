// The walk along a folder's chain of index blocks, shared by the loader, the
// add and the check. Internal to store/.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "store/store.h"

// What stops a walk short. A damaged folder never makes the program read
// outside the file, read a block twice or write into the header.
enum FolderDamage {
    DAMAGE_NONE = 0,
    DAMAGE_HEADER,      // the header cannot be read
    DAMAGE_NO_SLOTS,    // slotsPerBlock is 0
    DAMAGE_IN_HEADER,   // a block overlaps the header
    DAMAGE_OUTSIDE,     // a block does not fit in the file
    DAMAGE_LOOP,        // the chain comes back to a block it has seen
    DAMAGE_UNREADABLE,  // a block cannot be read
    DAMAGE_TOO_MANY,    // more used slots than document IDs
    DAMAGE_FIRST_BLOCK  // a version-1 folder whose first block is not at 256
};

struct ChainWalk {
    DosStream* stream;
    FolderHeader header;
    int64_t fileSize;
    DWORD blockPos;      // the block entered last
    DWORD nextBlockPos;  // its link
    // The blocks passed, as runs of blocks one right after another: the
    // pos of a run's first block to the pos just past its last.
    std::map<DWORD, int64_t> passed;
};

// Reads the header and the file's length; the walk's first block is
// header.firstBlockPos.
FolderDamage StartChain(ChainWalk* walk, DosStream* s);
// Checks the block at `pos`, reads its link and leaves the stream at its
// first slot.
FolderDamage EnterBlock(ChainWalk* walk, DWORD pos);
// The checks of EnterBlock without the read: the block at `pos` lies past
// the header and inside the file, and the walk has not passed it; it counts
// as passed now.
FolderDamage PassBlock(ChainWalk* walk, DWORD pos);
// The rules each used slot must keep that its own bytes, the header and the
// file's length can tell, without another read: the loader, the check and the
// add apply them alike.
struct EntryRules {
    int64_t fileSize;
    WORD lastDocId;
    WORD highestId;            // the highest ID met so far
    std::vector<BYTE> idSeen;  // by ID, 1 when seen
};
void StartEntryRules(EntryRules* rules, const ChainWalk* walk);
// True when the entry keeps the rules the header and the file's length
// make (all but the one against IDs used twice). The loader asks this of
// each slot of a folder of thousands.
inline bool EntryFitsFolder(const IndexEntry* e, WORD lastDocId, int64_t fileSize)
{
    // A document's bytes and trailer, or a VolumeRef's NUL and trailer at the least.
    int64_t end = (e->flags & FLAG_EXTERNAL) ? (int64_t)e->dataPos + 2 : (int64_t)e->dataPos + e->size + 1;
    return (e->docId <= lastDocId) & !(e->flags & ~(FLAG_DELETED | FLAG_EXTERNAL)) & (end <= fileSize);
}
// 1 when the entry breaks a rule, with what is wrong in `what`; else 0, and
// the entry's ID counts as seen.
int EntryBreaksRules(EntryRules* rules, const IndexEntry* e, char* what, size_t room);
// The data an entry points at, read: a document's trailer after its bytes,
// or a VolumeRef text terminated, with its trailer, that stays on its volume.
// 1 when sound, with the end of the record in *end; else 0 and what is
// wrong in `what`.
int EntryDataIsSound(DosStream* s, const IndexEntry* e, char* what, size_t room, int64_t* end);
// What a whole check learns of a sound folder besides its damages.
struct FolderExtent {
    FolderHeader header;
    int64_t fileSize;
    int64_t soundEnd;  // the end of the last record (header, block, data) an entry or the chain reaches
    WORD highestId;
    DWORD lastBlockPos;
};
// CheckFolder, which also tells the extent.
int CheckFolderExtent(DosStream* s, const char* name, void (*report)(const char* text), FolderExtent* extent,
                      void (*progress)(int64_t done, int64_t total) = nullptr);
// A folder compacted by another program is a new file under the old name:
// a write into the file still open here would be lost. 1 then, with the
// message told (called under the exclusive lock, so it is held until the
// lock is gone). The file is told by its device and inode against those of
// what folderPath names now.
int RefuseReplacedFolder();
// The add skips its whole check while the folder is as its last add left it;
// each load starts afresh.
void ForgetSoundFolder();
// What the search for filed copies knows of the DocList, forgotten when the
// list is loaded or freed.
void ForgetFiledCopies();
// The bytes of one block of this folder.
int64_t BlockBytes(const ChainWalk* walk);
// "?Damaged folder NAME: ..." in a box owned by `owner`.
void ShowFolderDamage(HWND owner, const char* folder, FolderDamage damage);
// The same with the text of a broken entry rule.
void ShowFolderDamageText(HWND owner, const char* folder, const char* what);
const char* FolderDamageText(FolderDamage damage);
