// Movable global and local memory over the C heap.
//
// Each kind of handle has its own table: a vector of compact slots with a free
// list, so a folder of 65,535 documents costs one malloc per block plus 16
// bytes of slot. A handle carries its slot's index in the low 24 bits and, in
// the high byte, its kind and the slot's generation, so a handle kept after
// GlobalFree, or a local handle given to a global call, is refused instead of
// reaching another block.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/seams.h"

namespace {

const DWORD kIndexMask = 0x00FFFFFF;
const DWORD kMaxSlots = kIndexMask;  // index + 1 must fit in 24 bits
const DWORD kLocalKind = 0x80;       // in the handle's high byte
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

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes)
{
    return Alloc(&globalTable, flags, bytes);
}
void* GlobalLock(HGLOBAL mem)
{
    return Lock(&globalTable, mem);
}
BOOL GlobalUnlock(HGLOBAL mem)
{
    return Unlock(&globalTable, mem);
}
HGLOBAL GlobalFree(HGLOBAL mem)
{
    return Free(&globalTable, mem);
}

DWORD GlobalSize(HGLOBAL mem)
{
    MemSlot* slot = SlotOf(&globalTable, mem);
    return slot ? slot->size : 0;
}

UINT GlobalFlags(HGLOBAL mem)
{
    MemSlot* slot = SlotOf(&globalTable, mem);
    if (slot == nullptr) return kInvalidFlags;
    return slot->locks > 0xFF ? 0xFF : slot->locks;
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
    return globalTable.live + localTable.live;
}
