// Movable global and local memory over the C heap.
//
// Each kind of handle has its own table: a vector of compact slots with a free
// list, so a folder of 65,535 documents costs one malloc per block plus 16
// bytes of slot. A handle carries its slot's index in the low 24 bits and, in
// the high byte, its kind and the slot's generation, so a handle kept after
// GlobalFree, or a local handle given to a global call, is refused instead of
// reaching another block.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/seams.h"

namespace {

const DWORD kIndexMask = 0x00FFFFFF;
// Numbers from kRunBase up name the blocks of runs (below).
const DWORD kRunBase = 0x00800000;
const DWORD kMaxSlots = kRunBase - 1;  // index + 1 stays below the runs
const DWORD kLocalKind = 0x80;         // in the handle's high byte
const DWORD kGenerationMask = 0x7F;
const WORD kMaxLocks = 0xFFFF;
const UINT kInvalidFlags = 0x8000;  // GlobalFlags of a handle that names nothing

struct MemSlot {
    void* block;  // NULL while the slot is free
    DWORD size;   // bytes asked for; the next free slot while free
    WORD locks;
    BYTE generation;  // bumped on every free, 7 bits used
};

struct MemTable {
    std::vector<MemSlot> slots;
    DWORD freeHead;  // index + 1 of the first free slot, 0 for none
    DWORD kind;      // 0 for global, kLocalKind for local
    int live;
};

MemTable globalTable = {{}, 0, 0, 0};
MemTable localTable = {{}, 0, kLocalKind, 0};

// Null in the programs; set by the test library.
KernelFaultHook faultHook = nullptr;

bool FaultFires(KernelFaultKind kind)
{
    return faultHook && faultHook(kind);
}

// Small blocks (a DocNode, a search hit) come from a pool of fixed-size cells
// carved out of large chunks, one free list per size class: a folder of
// 65,535 documents then loads without 65,535 trips through malloc, and closes
// without as many frees. Cells of a closed folder are kept for the next one.
// Sanitizer builds take every block from malloc, so that a use after free is
// still caught.
#if defined(__SANITIZE_ADDRESS__)
const size_t kPoolLimit = 0;
#else
const size_t kPoolLimit = 256;
#endif
const size_t kPoolGrain = 16;
const size_t kPoolChunk = 64 * 1024;

struct PoolCell {
    PoolCell* next;
};

PoolCell* poolFree[kPoolLimit / kPoolGrain + 1];

size_t PoolClass(size_t room)
{
    return (room + kPoolGrain - 1) / kPoolGrain;
}

void* PoolAlloc(size_t room)
{
    size_t cls = PoolClass(room);
    if (poolFree[cls] == nullptr) {
        size_t cell = cls * kPoolGrain;
        char* chunk = (char*)std::malloc(kPoolChunk);
        if (chunk == nullptr) return nullptr;
        // Cells go on the list from the chunk's end, so that blocks allocated
        // one after another (a folder's nodes) lie in ascending order and a
        // walk of the list reads memory front to back.
        size_t cells = kPoolChunk / cell;
        for (size_t k = cells; k-- > 0;) {
            PoolCell* c = (PoolCell*)(chunk + k * cell);
            c->next = poolFree[cls];
            poolFree[cls] = c;
        }
    }
    PoolCell* c = poolFree[cls];
    poolFree[cls] = c->next;
    return c;
}

void* BlockAlloc(size_t room, bool zero)
{
    if (room > kPoolLimit) return zero ? std::calloc(1, room) : std::malloc(room);
    void* block = PoolAlloc(room);
    if (block != nullptr && zero) std::memset(block, 0, room);
    return block;
}

void BlockFree(void* block, size_t room)
{
    if (room > kPoolLimit) {
        std::free(block);
        return;
    }
    PoolCell* c = (PoolCell*)block;
    c->next = poolFree[PoolClass(room)];
    poolFree[PoolClass(room)] = c;
}

HANDLE MakeHandle(const MemTable* t, DWORD index, BYTE generation)
{
    return ((t->kind | (generation & kGenerationMask)) << 24) | (index + 1);
}

// The live slot a handle names, or NULL for 0, a handle of the other kind, a
// freed block or a value that was never handed out.
MemSlot* SlotOf(MemTable* t, HANDLE h)
{
    DWORD number = h & kIndexMask;
    DWORD high = h >> 24;
    if (number == 0 || (high & kLocalKind) != t->kind) return nullptr;
    if (number > t->slots.size()) return nullptr;
    MemSlot* slot = &t->slots[number - 1];
    if (slot->block == nullptr) return nullptr;
    if ((slot->generation & kGenerationMask) != (high & kGenerationMask)) return nullptr;
    return slot;
}

HANDLE Alloc(MemTable* t, UINT flags, DWORD bytes)
{
    if (FaultFires(KERNEL_FAULT_ALLOC)) return 0;
    // A block of 0 bytes still gets its own address, so that locking it works.
    size_t room = bytes ? bytes : 1;
    void* block = BlockAlloc(room, (flags & GMEM_ZEROINIT) != 0);
    if (block == nullptr) return 0;
    DWORD index;
    if (t->freeHead != 0) {
        index = t->freeHead - 1;
        t->freeHead = t->slots[index].size;
    } else {
        if (t->slots.size() >= kMaxSlots) {
            BlockFree(block, room);
            return 0;
        }
        index = (DWORD)t->slots.size();
        t->slots.push_back(MemSlot{nullptr, 0, 0, 0});
    }
    MemSlot* slot = &t->slots[index];
    slot->block = block;
    slot->size = bytes;
    slot->locks = 0;
    t->live++;
    return MakeHandle(t, index, slot->generation);
}

void* Lock(MemTable* t, HANDLE h)
{
    if (FaultFires(KERNEL_FAULT_LOCK)) return nullptr;
    MemSlot* slot = SlotOf(t, h);
    if (slot == nullptr || slot->locks == kMaxLocks) return nullptr;
    slot->locks++;
    return slot->block;
}

BOOL Unlock(MemTable* t, HANDLE h)
{
    MemSlot* slot = SlotOf(t, h);
    if (slot == nullptr || slot->locks == 0) return FALSE;
    slot->locks--;
    return slot->locks > 0 ? TRUE : FALSE;
}

// A locked block is not freed: whoever locked it still holds its address, and
// freeing it under them would hand that memory to the next allocation. The
// call fails and answers the handle, as any failed free does.
HANDLE Free(MemTable* t, HANDLE h)
{
    MemSlot* slot = SlotOf(t, h);
    if (slot == nullptr || slot->locks > 0) return h;
    BlockFree(slot->block, slot->size ? slot->size : 1);
    slot->block = nullptr;
    slot->generation = (BYTE)((slot->generation + 1) & kGenerationMask);
    DWORD index = (h & kIndexMask) - 1;
    slot->size = t->freeHead;
    t->freeHead = index + 1;
    t->live--;
    return 0;
}

// The pieces of closed runs are kept for the next ones, as the pool keeps its
// cells: a folder loaded again (after another writer changed it) reads into
// memory that is already there, rather than into fresh pages the host must
// find and clear first. Sanitizer builds give every piece back, so that a
// use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
const size_t kKeptPiecesLimit = 0;
#else
const size_t kKeptPiecesLimit = 64u << 20;
#endif

struct KeptPiece {
    void* memory;
    size_t room;
};
std::vector<KeptPiece> keptPieces;
size_t keptBytes = 0;

// The smallest kept piece of `bytes` or more, else a new one.
void* TakePiece(size_t bytes)
{
    size_t best = keptPieces.size();
    for (size_t i = 0; i < keptPieces.size(); i++)
        if (keptPieces[i].room >= bytes &&
            (best == keptPieces.size() || keptPieces[i].room < keptPieces[best].room))
            best = i;
    if (best == keptPieces.size()) return std::malloc(bytes);
    void* memory = keptPieces[best].memory;
    keptBytes -= keptPieces[best].room;
    keptPieces[best] = keptPieces.back();
    keptPieces.pop_back();
    return memory;
}

void KeepPiece(void* memory)
{
    if (memory == nullptr) return;
    size_t room = malloc_usable_size(memory);
    if (keptBytes + room > kKeptPiecesLimit) {
        std::free(memory);
        return;
    }
    keptPieces.push_back(KeptPiece{memory, room});
    keptBytes += room;
}

// A run's handles take consecutive numbers from kRunBase on, in pages of
// kRunPage, so that the run of a handle is found in one step: a page names
// the run that holds it. The handle's high byte holds the run's generation.
const DWORD kRunPage = 128;
const DWORD kRunPages = (kIndexMask + 1 - kRunBase) / kRunPage;
const BYTE kCellMade = 1;
const BYTE kCellFreed = 2;

struct MemRun {
    char* memory;  // NULL while the run's slot is free
    GlobalRunShape shape;
    DWORD count;
    DWORD firstPage;
    DWORD live;
    BYTE generation;
    std::vector<WORD> locks;  // by block
    std::vector<BYTE> state;  // kCellMade, kCellFreed by block
};

std::vector<MemRun> runs;
std::vector<DWORD> freeRuns;  // indexes of free slots in runs
std::vector<DWORD> pageRun;   // run index + 1 by page, 0 for a free page
DWORD pageHint = 0;           // every page below it is in use
BYTE runGeneration = 0;
int liveRunBlocks = 0;

// The first of `pages` free consecutive pages, kRunPages when there are none.
DWORD FindRunPages(DWORD pages)
{
    DWORD run = 0;
    for (DWORD p = pageHint; p < kRunPages; p++) {
        if (p >= pageRun.size()) pageRun.resize(p + 1, 0);
        run = pageRun[p] ? 0 : run + 1;
        if (run == pages) return p + 1 - pages;
    }
    return kRunPages;
}

struct RunCell {
    MemRun* run;
    DWORD k;
};

// The run block a handle names, run NULL when it names none (a freed one,
// one of an older run, a value never handed out).
RunCell RunCellOf(HANDLE h)
{
    RunCell none = {nullptr, 0};
    DWORD number = h & kIndexMask;
    DWORD high = h >> 24;
    if (number < kRunBase || (high & kLocalKind)) return none;
    DWORD page = (number - kRunBase) / kRunPage;
    if (page >= pageRun.size() || pageRun[page] == 0) return none;
    MemRun* run = &runs[pageRun[page] - 1];
    DWORD k = number - kRunBase - run->firstPage * kRunPage;
    if ((run->generation & kGenerationMask) != (high & kGenerationMask)) return none;
    if (k >= run->count || (run->state[k] & kCellFreed)) return none;
    return RunCell{run, k};
}

bool IsRunHandle(HANDLE h)
{
    return (h & kIndexMask) >= kRunBase;
}

char* CellMemory(const MemRun* run, DWORD k)
{
    const GlobalRunShape& s = run->shape;
    return run->memory + (size_t)(k / s.perGroup) * s.groupStride + (size_t)(k % s.perGroup) * s.cellStride;
}

// The number of blocks the fault seams let the run make.
DWORD BlocksTheSeamsAllow(DWORD count, BOOL* lockFailed)
{
    *lockFailed = FALSE;
    if (!faultHook) return count;
    for (DWORD k = 0; k < count; k++) {
        if (FaultFires(KERNEL_FAULT_ALLOC)) return k;
        if (FaultFires(KERNEL_FAULT_LOCK)) {
            *lockFailed = TRUE;
            return k;
        }
    }
    return count;
}

// A free slot in the run table.
DWORD NewRunIndex()
{
    if (!freeRuns.empty()) {
        DWORD i = freeRuns.back();
        freeRuns.pop_back();
        return i;
    }
    runs.push_back(MemRun{});
    return (DWORD)runs.size() - 1;
}

void FreeRun(MemRun* run)
{
    DWORD pages = (run->count + kRunPage - 1) / kRunPage;
    for (DWORD p = 0; p < pages; p++) pageRun[run->firstPage + p] = 0;
    if (run->firstPage < pageHint) pageHint = run->firstPage;
    freeRuns.push_back((DWORD)(run - runs.data()));
    KeepPiece(run->memory);
    run->memory = nullptr;
    run->locks.clear();
    run->locks.shrink_to_fit();
    run->state.clear();
    run->state.shrink_to_fit();
}

void* RunLock(HANDLE h)
{
    if (FaultFires(KERNEL_FAULT_LOCK)) return nullptr;
    RunCell c = RunCellOf(h);
    if (c.run == nullptr || c.run->locks[c.k] == kMaxLocks) return nullptr;
    char* cell = CellMemory(c.run, c.k);
    if (!(c.run->state[c.k] & kCellMade)) {
        if (c.run->shape.make) c.run->shape.make(c.run->shape.context, c.k, cell);
        c.run->state[c.k] |= kCellMade;
    }
    c.run->locks[c.k]++;
    return cell;
}

BOOL RunUnlock(HANDLE h)
{
    RunCell c = RunCellOf(h);
    if (c.run == nullptr || c.run->locks[c.k] == 0) return FALSE;
    c.run->locks[c.k]--;
    return c.run->locks[c.k] > 0 ? TRUE : FALSE;
}

HANDLE RunFree(HANDLE h)
{
    RunCell c = RunCellOf(h);
    if (c.run == nullptr || c.run->locks[c.k] > 0) return h;
    c.run->state[c.k] |= kCellFreed;
    liveRunBlocks--;
    if (--c.run->live == 0) FreeRun(c.run);
    return 0;
}

}  // namespace

void* GlobalRunMemory(DWORD bytes)
{
    return TakePiece(bytes ? bytes : 1);
}

void GlobalFreeRunMemory(void* memory)
{
    KeepPiece(memory);
}

GlobalRun GlobalAllocRun(void* memory, DWORD count, const GlobalRunShape* shape)
{
    GlobalRun result = {0, 0, FALSE};
    DWORD made = BlocksTheSeamsAllow(count, &result.lockFailed);
    DWORD pages = (made + kRunPage - 1) / kRunPage;
    DWORD firstPage = made ? FindRunPages(pages) : kRunPages;
    if (firstPage == kRunPages || !memory || shape->perGroup == 0) {
        KeepPiece(memory);
        return result;
    }
    DWORD index = NewRunIndex();
    MemRun* run = &runs[index];
    run->memory = (char*)memory;
    run->shape = *shape;
    run->count = made;
    run->firstPage = firstPage;
    run->live = made;
    run->generation = runGeneration = (BYTE)((runGeneration + 1) & kGenerationMask);
    run->locks.assign(made, 0);
    run->state.assign(made, 0);
    for (DWORD p = 0; p < pages; p++) pageRun[firstPage + p] = index + 1;
    if (firstPage == pageHint) pageHint += pages;
    liveRunBlocks += (int)made;
    result.first = ((DWORD)run->generation << 24) | (kRunBase + firstPage * kRunPage);
    result.made = made;
    return result;
}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes)
{
    return Alloc(&globalTable, flags, bytes);
}
void* GlobalLock(HGLOBAL mem)
{
    return IsRunHandle(mem) ? RunLock(mem) : Lock(&globalTable, mem);
}
BOOL GlobalUnlock(HGLOBAL mem)
{
    return IsRunHandle(mem) ? RunUnlock(mem) : Unlock(&globalTable, mem);
}
HGLOBAL GlobalFree(HGLOBAL mem)
{
    return IsRunHandle(mem) ? RunFree(mem) : Free(&globalTable, mem);
}

DWORD GlobalSize(HGLOBAL mem)
{
    if (IsRunHandle(mem)) {
        RunCell c = RunCellOf(mem);
        return c.run ? c.run->shape.cellBytes : 0;
    }
    MemSlot* slot = SlotOf(&globalTable, mem);
    return slot ? slot->size : 0;
}

UINT GlobalFlags(HGLOBAL mem)
{
    WORD locks;
    if (IsRunHandle(mem)) {
        RunCell c = RunCellOf(mem);
        if (c.run == nullptr) return kInvalidFlags;
        locks = c.run->locks[c.k];
    } else {
        MemSlot* slot = SlotOf(&globalTable, mem);
        if (slot == nullptr) return kInvalidFlags;
        locks = slot->locks;
    }
    return locks > 0xFF ? 0xFF : locks;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes)
{
    return Alloc(&localTable, flags, bytes);
}
void* LocalLock(HLOCAL mem)
{
    return Lock(&localTable, mem);
}
BOOL LocalUnlock(HLOCAL mem)
{
    return Unlock(&localTable, mem);
}
HLOCAL LocalFree(HLOCAL mem)
{
    return Free(&localTable, mem);
}

UINT LocalSize(HLOCAL mem)
{
    MemSlot* slot = SlotOf(&localTable, mem);
    return slot ? (UINT)slot->size : 0;
}

void KernelSetFaultHook(KernelFaultHook hook)
{
    faultHook = hook;
}

int KernelLiveBlocks()
{
    return globalTable.live + localTable.live + liveRunBlocks;
}
