// Marking a document deleted: the FLAG_DELETED bit in its node and in the
// flags word of its slot. Nothing else of the folder changes.
#include <cstdio>

#include "platform/kernel/kernel.h"
#include "store/store.h"

namespace {

void ShowDeleteFailure(const char* text)
{
    std::snprintf(program.messageText, sizeof program.messageText, "%s", text);
    FailureBox(1);
}

// Writes the node's flags word into its slot under the folder's lock and
// syncs it; 1 when it reached the disk.
int WriteDeletedFlags(const DocNode* node)
{
    DosStream* folder = folderState.folderStream;
    DosClearError(folder);
    DosLock(folder);
    int written = 0;
    if (DosSeek(folder, (int64_t)node->entryPos + ENTRY_FLAGS_OFFSET, SEEK_SET) != 0) {
        ShowDeleteFailure("?Delete;Seek Failed.");
    } else if (DosWriteU16(folder, node->flags) != 0 || DosSync(folder) != 0 || DosError(folder)) {
        ShowDeleteFailure("?Delete;Write Failed 32.");
    } else {
        written = 1;
    }
    DosClearError(folder);
    DosUnlock(folder);
    return written;
}

}  // namespace

int MarkDocumentDeleted(int position)
{
    if (position < 1 || position > folderState.docCount) return 0;
    HGLOBAL handle = folderState.docHead;
    for (int i = 1; i < position && handle; i++) {
        DocNode* node = (DocNode*)GlobalLock(handle);
        if (!node) {
            ShowDeleteFailure("?GlobalLock Failed; Delete.");
            return -1;
        }
        HGLOBAL next = node->next;
        GlobalUnlock(handle);
        handle = next;
    }
    if (!handle) return 0;
    DocNode* node = (DocNode*)GlobalLock(handle);
    if (!node) {
        ShowDeleteFailure("?GlobalLock Failed; Delete.");
        return -1;
    }
    node->flags |= FLAG_DELETED;
    int written = folderState.folderStream ? WriteDeletedFlags(node) : 0;
    GlobalUnlock(handle);
    return written ? 1 : -1;
}

