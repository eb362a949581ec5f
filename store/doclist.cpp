// The document list of the open folder: loading it from the index blocks,
// walking it and freeing it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "store/bytes.h"
#include "store/chain.h"

FolderState folderState = {0, "", "", "", -1, nullptr, 0, 0, 0, 0, 0, {}, 0, 0, 0};

namespace {

// The handle of each node by its list position, kept beside the links as the
// list grows and freed with it, so that the node on a given row is found at
// once and not by a walk from the head through tens of thousands of locks.
std::vector<HGLOBAL> docPositions;

// A text field of the node as stored, blanks over its width when empty.
void LoadTextField(char* to, const char* from, size_t width)
{
    if (from[0] == 0) {
        std::memset(to, ' ', width);
    } else {
        std::memcpy(to, from, width);
    }
    to[width] = 0;
}

// The node of the entry, read from the slot at slotPos.
void NodeFromEntry(const IndexEntry* e, DWORD slotPos, DocNode* node)
{
    node->docId = e->docId;
    node->entryPos = slotPos;
    node->dataPos = e->dataPos;
    LoadTextField(node->to, e->to, sizeof e->to);
    LoadTextField(node->from, e->from, sizeof e->from);
    LoadTextField(node->subject, e->subject, sizeof e->subject);
    node->year = e->year;
    node->month = e->month;
    node->day = e->day;
    LoadTextField(node->fileName, e->fileName, sizeof e->fileName);
    node->size = e->size;
    node->flags = e->flags;
}

// Shows why a node could not be made; loading stops there.
void ShowNodeFailure(HWND owner, NodeResult result)
{
    if (result == NODE_NO_MEMORY) {
        ShowQuestionBox(owner, "?Global Allocate Failed");
    } else {
        std::snprintf(programState.messageText, sizeof programState.messageText, "Failed to lock");
        FailureBox(2);
    }
}

// The index is read many blocks at a time and its slots become the nodes in
// the memory they were read into: a node lies where its slot was read, 4
// bytes before it, over the slot's own bytes and the reserved end of the
// slot before it (or the block's link), none of them read again; it is made
// from the slot's bytes at its first lock. A folder of 65,535 documents then
// loads with a few reads and no work per node but the checks of its entry.
static_assert(sizeof(DocNode) == INDEX_ENTRY_SIZE, "a node takes the room of its slot");
static_assert(INDEX_ENTRY_USED <= INDEX_ENTRY_SIZE - 4, "the slot's used bytes lie clear of the next node");

// Where the slots of one read came from: the nodes made of them are found
// by their number in the read.
struct ReadOrigin {
    DWORD firstBlockPos;
    DWORD firstPosition;  // the list position of the read's first node
    DWORD slotsPerBlock;
    DWORD blockBytes;
};
std::vector<ReadOrigin> readOrigins;

// Slot k of a read, turned into its node.
void MakeNodeFromSlot(void* context, DWORD k, void* cell)
{
    const ReadOrigin& o = readOrigins[(size_t)(uintptr_t)context];
    BYTE slot[INDEX_ENTRY_SIZE];
    std::memcpy(slot, (BYTE*)cell + 4, sizeof slot);
    IndexEntry e;
    DecodeIndexEntry(slot, &e);
    DocNode* node = (DocNode*)cell;
    DWORD entryPos =
        o.firstBlockPos + k / o.slotsPerBlock * o.blockBytes + 4 + k % o.slotsPerBlock * INDEX_ENTRY_SIZE;
    NodeFromEntry(&e, entryPos, node);
    size_t position = o.firstPosition + k;
    node->prev = position > 0 ? docPositions[position - 1] : 0;
    node->next = position + 1 < docPositions.size() ? docPositions[position + 1] : 0;
}

// Reads grow from one block to this many while the chain runs on from each
// block to the one right after it, as it does in a folder filled in one go.
const int kMostBlocksPerRead = 32;

struct Loader {
    HWND owner;
    EntryRules rules;
    char brokenRule[256];  // what the first entry that broke a rule broke
    ChainWalk walk;
    DWORD nextPos;     // where the chain goes on, 0 at its end
    int blocksToRead;  // how many blocks the next read may take
    DWORD waiting;     // slots of the read that wait to become nodes
};

enum BlockResult { BLOCK_DONE, BLOCK_STOPPED, BLOCK_DAMAGED, BLOCK_BROKEN_RULE };

struct LoadResult {
    FolderDamage damage;
    BlockResult block;
    NodeResult node;  // why a node could not be made (BLOCK_STOPPED)
};

// The fields of a slot the rules look at.
void DecodeEntryExtent(const BYTE* slot, IndexEntry* e)
{
    e->docId = Get16(slot + AT_DOC_ID);
    e->dataPos = Get32(slot + AT_DATA_POS);
    e->size = Get32(slot + AT_SIZE);
    e->flags = Get16(slot + AT_FLAGS);
}

// What the entry of `slot` breaks, into loader->brokenRule. Apart, so that
// the loop of CheckBlock keeps its entry in registers.
__attribute__((noinline)) void TellBrokenRule(Loader* loader, const BYTE* slot)
{
    IndexEntry e;
    DecodeEntryExtent(slot, &e);
    EntryBreaksRules(&loader->rules, &e, loader->brokenRule, sizeof loader->brokenRule);
}

// Checks the used slots of the block read at `block`, up to the first free
// slot or the first that stops loading (counted when it broke a rule, as it
// is kept). *used says how many it counted.
BlockResult CheckBlock(Loader* loader, const BYTE* block, int* used, LoadResult* r)
{
    EntryRules* rules = &loader->rules;
    BYTE* seen = rules->idSeen.data();
    const WORD lastDocId = rules->lastDocId;
    const int64_t fileSize = rules->fileSize;
    WORD highest = rules->highestId;
    int slots = loader->walk.header.slotsPerBlock;
    // The list holds 65,535 nodes at most.
    int room = 0xFFFF - (int)(folderState.docCount + loader->waiting);
    BlockResult result = BLOCK_DONE;
    int i = 0;
    for (; i < slots; i++) {
        const BYTE* slot = block + 4 + (size_t)i * INDEX_ENTRY_SIZE;
        if (Get16(slot) == 0) break;
        if (i >= room) {
            r->damage = DAMAGE_TOO_MANY;
            result = BLOCK_DAMAGED;
            break;
        }
        IndexEntry e;
        DecodeEntryExtent(slot, &e);
        if (seen[e.docId] | !EntryFitsFolder(&e, lastDocId, fileSize)) {
            // The entry that breaks a rule is kept, as what was read, and
            // loading stops after it.
            rules->highestId = highest;
            TellBrokenRule(loader, slot);
            i++;
            result = BLOCK_BROKEN_RULE;
            break;
        }
        seen[e.docId] = 1;
        highest = e.docId > highest ? e.docId : highest;
    }
    if (result != BLOCK_BROKEN_RULE) rules->highestId = highest;
    *used = i;
    return result;
}

// Checks the blocks of one read, from the first on while the chain goes on
// to the block right after and the blocks before were full; the read's
// slots wait in loader->waiting. Notes where the chain goes on.
BlockResult CheckRead(Loader* loader, BYTE* memory, int blocks, DWORD pos, LoadResult* r)
{
    int64_t blockBytes = BlockBytes(&loader->walk);
    loader->nextPos = 0;
    for (int j = 0; j < blocks; j++) {
        BYTE* block = memory + (size_t)j * blockBytes;
        DWORD at = pos + (DWORD)(j * blockBytes);
        if (j > 0 && (r->damage = PassBlock(&loader->walk, at)) != DAMAGE_NONE) return BLOCK_DAMAGED;
        int used;
        BlockResult b = CheckBlock(loader, block, &used, r);
        loader->waiting += (DWORD)used;
        if (b != BLOCK_DONE) return b;
        loader->nextPos = Get32(block);
        bool full = used == loader->walk.header.slotsPerBlock;
        if (!full || loader->nextPos != at + blockBytes) break;
    }
    return BLOCK_DONE;
}

// Turns the waiting slots of a read into nodes at the tail of the list.
NodeResult MakeWaitingNodes(Loader* loader, BYTE* memory, DWORD pos)
{
    DWORD slots = loader->walk.header.slotsPerBlock;
    DWORD blockBytes = (DWORD)BlockBytes(&loader->walk);
    void* origin = (void*)(uintptr_t)readOrigins.size();
    readOrigins.push_back(ReadOrigin{pos, (DWORD)docPositions.size(), slots, blockBytes});
    GlobalRunShape shape = {sizeof(DocNode), INDEX_ENTRY_SIZE, slots, blockBytes, MakeNodeFromSlot, origin};
    GlobalRun run = GlobalAllocRun(memory, loader->waiting, &shape);
    size_t at = docPositions.size();
    docPositions.resize(at + run.made);
    for (DWORD k = 0; k < run.made; k++) docPositions[at + k] = run.first + k;
    // A waiting node takes its links from docPositions when it is made.
    if (run.made > 0) {
        if (!folderState.docHead) folderState.docHead = run.first;
        folderState.docTail = run.first + run.made - 1;
        folderState.docCount = (WORD)(folderState.docCount + run.made);
    }
    bool short_ = run.made < loader->waiting;
    loader->waiting = 0;
    if (!short_) return NODE_OK;
    return run.lockFailed ? NODE_NO_LOCK : NODE_NO_MEMORY;
}

// One read of as many blocks from `pos` on as the chain may run through,
// made into nodes.
BlockResult LoadRead(Loader* loader, DWORD pos, LoadResult* r)
{
    int64_t blockBytes = BlockBytes(&loader->walk);
    if ((r->damage = PassBlock(&loader->walk, pos)) != DAMAGE_NONE) return BLOCK_DAMAGED;
    int64_t room = (loader->walk.fileSize - pos) / blockBytes;
    int blocks = room < loader->blocksToRead ? (int)room : loader->blocksToRead;
    size_t bytes = (size_t)(blocks * blockBytes);
    BYTE* memory = (BYTE*)GlobalRunMemory((DWORD)bytes);
    if (!memory) {
        r->node = NODE_NO_MEMORY;
        return BLOCK_STOPPED;
    }
    if (DosSeek(loader->walk.stream, pos, SEEK_SET) != 0 ||
        DosRead(loader->walk.stream, memory, bytes) != bytes) {
        GlobalFreeRunMemory(memory);
        r->damage = DAMAGE_UNREADABLE;
        return BLOCK_DAMAGED;
    }
    BlockResult b = CheckRead(loader, memory, blocks, pos, r);
    r->node = MakeWaitingNodes(loader, memory, pos);
    if (r->node != NODE_OK) return BLOCK_STOPPED;
    bool onward = loader->nextPos == pos + blocks * blockBytes;
    loader->blocksToRead = onward ? std::min(2 * loader->blocksToRead, kMostBlocksPerRead) : 1;
    return b;
}

// The nodes of every block along the chain, up to the end or the first damage.
LoadResult LoadChain(Loader* loader)
{
    LoadResult r = {DAMAGE_NONE, BLOCK_DONE, NODE_OK};
    r.damage = StartChain(&loader->walk, folderState.folderStream);
    if (r.damage != DAMAGE_HEADER) folderState.slotsPerBlock = loader->walk.header.slotsPerBlock;
    if (r.damage != DAMAGE_NONE) return r;
    StartEntryRules(&loader->rules, &loader->walk);
    loader->blocksToRead = 1;
    DWORD pos = loader->walk.header.firstBlockPos;
    do {
        r.block = LoadRead(loader, pos, &r);
        pos = loader->nextPos;
    } while (r.block == BLOCK_DONE && pos != 0);
    if (r.block == BLOCK_STOPPED) r.damage = DAMAGE_NONE;
    return r;
}

// A new node's block, allocated and locked; on failure nothing is left
// allocated and *result says why.
DocNode* NewLockedNode(HGLOBAL* handle, NodeResult* result)
{
    *handle = GlobalAlloc(GMEM_MOVEABLE, sizeof(DocNode));
    if (!*handle) {
        *result = NODE_NO_MEMORY;
        return nullptr;
    }
    DocNode* node = (DocNode*)GlobalLock(*handle);
    if (!node) {
        GlobalFree(*handle);
        *result = NODE_NO_LOCK;
    }
    return node;
}

}  // namespace

NodeResult AppendDocNode(const DocNode* fields)
{
    HGLOBAL handle;
    NodeResult result;
    DocNode* node = NewLockedNode(&handle, &result);
    if (!node) return result;
    *node = *fields;
    node->next = 0;
    node->prev = folderState.docTail;
    if (folderState.docTail) {
        DocNode* tail = (DocNode*)GlobalLock(folderState.docTail);
        if (!tail) {
            GlobalUnlock(handle);
            GlobalFree(handle);
            return NODE_NO_LOCK;
        }
        tail->next = handle;
        GlobalUnlock(folderState.docTail);
    } else {
        folderState.docHead = handle;
    }
    folderState.docTail = handle;
    folderState.docCount++;
    docPositions.push_back(handle);
    GlobalUnlock(handle);
    return NODE_OK;
}

void LoadIndex()
{
    Loader loader = {};
    loader.owner = GetFocus();
    folderState.docHead = 0;
    folderState.docTail = 0;
    folderState.docCount = 0;
    docPositions.clear();
    readOrigins.clear();
    folderState.damaged = 0;
    ForgetSoundFolder();
    ForgetFiledCopies();
    if (!folderState.folderStream) return;
    LoadResult loaded = LoadChain(&loader);
    if (loaded.damage != DAMAGE_NONE) {
        folderState.damaged = 1;
        ShowFolderDamage(loader.owner, folderState.currentFileName, loaded.damage);
    } else if (loaded.block == BLOCK_BROKEN_RULE) {
        folderState.damaged = 1;
        ShowFolderDamageText(loader.owner, folderState.currentFileName, loader.brokenRule);
    } else if (loaded.block == BLOCK_STOPPED) {
        ShowNodeFailure(loader.owner, loaded.node);
    }
}

void FreeDocList()
{
    for (HGLOBAL handle : docPositions) GlobalFree(handle);
    folderState.docHead = 0;
    folderState.docTail = 0;
    folderState.docCount = 0;
    docPositions.clear();
    readOrigins.clear();
    ForgetFiledCopies();
}

DocNode* FirstDoc(DocWalk* walk, HGLOBAL first)
{
    walk->handle = first;
    walk->node = first ? (DocNode*)GlobalLock(first) : nullptr;
    walk->lockFailed = first && !walk->node;
    if (!walk->node) walk->handle = 0;
    return walk->node;
}

DocNode* NextDoc(DocWalk* walk)
{
    if (!walk->node) return nullptr;
    HGLOBAL next = walk->node->next;
    EndDocWalk(walk);
    return FirstDoc(walk, next);
}

void EndDocWalk(DocWalk* walk)
{
    if (walk->node) GlobalUnlock(walk->handle);
    walk->handle = 0;
    walk->node = nullptr;
}

HGLOBAL DocAt(int index, WORD* lockFailed)
{
    if (lockFailed) *lockFailed = 0;
    if (index < 0 || (size_t)index >= docPositions.size() || index >= folderState.docCount) return 0;
    DocWalk walk;
    FirstDoc(&walk, docPositions[index]);
    HGLOBAL handle = walk.handle;
    EndDocWalk(&walk);
    if (lockFailed) *lockFailed = walk.lockFailed;
    return handle;
}

// The list position of the document `docId`, -1 when the list holds none.
int DocPosition(WORD docId)
{
    DocWalk walk;
    int position = 0;
    for (DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk), position++) {
        if (node->docId != docId) continue;
        EndDocWalk(&walk);
        return position;
    }
    return -1;
}
