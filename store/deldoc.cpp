// Marking a document deleted: the FLAG_DELETED bit in its node and in the
// flags word of its slot. The document is found by its ID, which in a folder
// written without gaps is its place in the list. Nothing else of the folder changes.
#include <cerrno>
#include <cstdio>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "store/chain.h"

namespace {

// Every failure of a delete shows the spot 1; kov learns the step and the
// host's reason from what is noted.
void ShowDeleteFailure(const char* text, int step = STEP_INTERNAL, int error = 0)
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "%s", text);
    FailureBoxOf(1, step, error, "");
}

// Writes the node's flags word into its slot under the folder's lock and
// syncs it; 1 when it reached the disk.
int WriteDeletedFlags(const DocNode* node)
{
    DosStream* folder = folderState.folderStream;
    DosClearError(folder);
    LockFolder(folder);
    int fresh = !FolderChangedElsewhere();
    int written = 0;
    if (RefuseReplacedFolder()) {
        // Nothing is written into a file that is no longer the folder.
    } else if (DosSeek(folder, (int64_t)node->entryPos + ENTRY_FLAGS_OFFSET, SEEK_SET) != 0) {
        ShowDeleteFailure("?Delete;Seek Failed.", STEP_DELETE_SEEK, errno);
    } else if (DosWriteU16(folder, node->flags) != 0 || DosSync(folder) != 0 || DosError(folder)) {
        ShowDeleteFailure("?Delete;Write Failed 32.", STEP_DELETE_WRITE, errno);
    } else {
        written = 1;
    }
    DosClearError(folder);
    if (fresh) NoteFolderStamp();
    UnlockFolderThenTell(folder);
    return written;
}

}  // namespace

int MarkDocumentDeleted(int docId)
{
    if (docId < 1 || docId > 0xFFFF) return 0;
    if (RefuseReadOnlyFolder(GetFocus())) return -1;
    DocWalk walk;
    DocNode* node = FirstDoc(&walk, folderState.docHead);
    while (node && node->docId != docId) node = NextDoc(&walk);
    if (walk.lockFailed) {
        ShowDeleteFailure("?GlobalLock Failed; Delete.");
        return -1;
    }
    if (!node) return 0;
    node->flags |= FLAG_DELETED;
    int written = folderState.folderStream ? WriteDeletedFlags(node) : 0;
    EndDocWalk(&walk);
    return written ? 1 : -1;
}
