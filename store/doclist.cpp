// The document list of the open folder: loading it from the index blocks,
// walking it and freeing it.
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

// Loading keeps the tail node locked until the next node is linked to it, so
// that each node costs one lock; the last one is unlocked when loading ends.
struct Loader {
    HWND owner;
    DocNode* tail;
    EntryRules rules;
    char brokenRule[256];  // what the first entry that broke a rule broke
};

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

// A node filled from the entry and linked at the tail.
NodeResult LoadNode(Loader* loader, const IndexEntry* e, DWORD slotPos)
{
    HGLOBAL handle;
    NodeResult result;
    DocNode* node = NewLockedNode(&handle, &result);
    if (!node) return result;
    NodeFromEntry(e, slotPos, node);
    node->next = 0;
    node->prev = folderState.docTail;
    if (loader->tail) {
        loader->tail->next = handle;
        GlobalUnlock(folderState.docTail);
    } else {
        folderState.docHead = handle;
    }
    loader->tail = node;
    folderState.docTail = handle;
    folderState.docCount++;
    docPositions.push_back(handle);
    return NODE_OK;
}

enum BlockResult { BLOCK_DONE, BLOCK_STOPPED, BLOCK_DAMAGED, BLOCK_BROKEN_RULE };

// Loads the used slots of the block the walk has entered, up to the first
// free slot. Slots are read a run at a time, front to back without a seek (a
// block of the usual 128 slots in one read), and decoded where the stream
// read them; the whole run lies inside the block, which lies inside the file.
BlockResult LoadBlock(Loader* loader, ChainWalk* walk, FolderDamage* damage, NodeResult* failed)
{
    const int RUN = FOLDER_SLOTS_PER_BLOCK;
    DWORD slotPos = walk->blockPos + 4;
    for (int k = 0; k < walk->header.slotsPerBlock; k += RUN) {
        int slots = walk->header.slotsPerBlock - k < RUN ? walk->header.slotsPerBlock - k : RUN;
        const BYTE* run = DosReadInPlace(walk->stream, (size_t)slots * INDEX_ENTRY_SIZE);
        if (!run) {
            *damage = DAMAGE_UNREADABLE;
            return BLOCK_DAMAGED;
        }
        for (int i = 0; i < slots; i++, slotPos += INDEX_ENTRY_SIZE) {
            const BYTE* slot = run + i * INDEX_ENTRY_SIZE;
            if (Get16(slot) == 0) return BLOCK_DONE;
            if (folderState.docCount == 0xFFFF) {
                *damage = DAMAGE_TOO_MANY;
                return BLOCK_DAMAGED;
            }
            IndexEntry e;
            DecodeIndexEntry(slot, &e);
            NodeResult result = LoadNode(loader, &e, slotPos);
            if (result != NODE_OK) {
                *failed = result;
                return BLOCK_STOPPED;
            }
            // The entry that breaks a rule is kept, as what was read, and
            // loading stops after it.
            if (EntryBreaksRules(&loader->rules, &e, loader->brokenRule, sizeof loader->brokenRule))
                return BLOCK_BROKEN_RULE;
        }
    }
    return BLOCK_DONE;
}

struct LoadResult {
    FolderDamage damage;
    BlockResult block;
    NodeResult node;  // why a node could not be made (BLOCK_STOPPED)
};

// The nodes of every block along the chain, up to the end or the first damage.
LoadResult LoadChain(Loader* loader)
{
    LoadResult r = {DAMAGE_NONE, BLOCK_DONE, NODE_OK};
    ChainWalk walk;
    r.damage = StartChain(&walk, folderState.folderStream);
    if (r.damage != DAMAGE_HEADER) folderState.slotsPerBlock = walk.header.slotsPerBlock;
    StartEntryRules(&loader->rules, &walk);
    DWORD pos = walk.header.firstBlockPos;
    while (r.damage == DAMAGE_NONE) {
        r.damage = EnterBlock(&walk, pos);
        if (r.damage != DAMAGE_NONE) break;
        r.block = LoadBlock(loader, &walk, &r.damage, &r.node);
        if (r.block != BLOCK_DONE || walk.nextBlockPos == 0) break;
        pos = walk.nextBlockPos;
    }
    if (loader->tail) GlobalUnlock(folderState.docTail);
    return r;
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
    Loader loader = {GetFocus(), nullptr, {}, ""};
    folderState.docHead = 0;
    folderState.docTail = 0;
    folderState.docCount = 0;
    docPositions.clear();
    folderState.damaged = 0;
    ForgetSoundFolder();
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
