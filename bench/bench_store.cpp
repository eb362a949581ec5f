// The folder store against its peers: loading a full index against plain
// read() calls of the same blocks, the memory a full index takes, and adding a
// large file against dd with fdatasync.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchfolder.h"
#include "bench/benchutil.h"
#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "platform/dos/dos.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// The 4-byte position of the next block, then the entries of all its slots.
const int kBlockBytes = 4 + FOLDER_SLOTS_PER_BLOCK * INDEX_ENTRY_SIZE;

// The floor for a load: the same blocks read in order, with nothing parsed and no list built. A
// failed open ends the program at the first pread.
double TimePlainReads(const std::string& path, const std::vector<long>& blockPos)
{
    std::vector<unsigned char> buf(kBlockBytes);
    double start = NowSeconds();
    int fd = open(path.c_str(), O_RDONLY);
    long sum = 0;
    for (long pos : blockPos) {
        // The last block is stored at full size too, though 65,535 documents leave its final slot
        // empty, so a short read is an error.
        if (pread(fd, buf.data(), buf.size(), pos) != (ssize_t)buf.size()) std::exit(2);
        // The low byte of the block's first ID: 1 or 129 with 128 slots to a block, so a sum of 0
        // means no index was read.
        sum += buf[4];
    }
    close(fd);
    double t = NowSeconds() - start;
    if (sum == 0) std::exit(2);
    return t;
}

// Extracts the last document of the open folder into a new file, the way
// extraction does: created exclusively, the stored bytes copied out.
double TimeExtract(const std::string& target)
{
    double start = NowSeconds();
    int fd = -1;
    if (DosCreateNew(target.c_str(), &fd) != DOS_CREATE_OK) std::exit(2);
    DosStream* out = DosStreamFromFd(fd, "wb");
    DocNode* node = (DocNode*)GlobalLock(folderState.docTail);
    // The node pointer is used only while the handle is locked.
    CopyResult result = CopyDocumentBytes(node, out);
    GlobalUnlock(folderState.docTail);
    // The close is timed and its result checked, since buffered bytes may reach the file only
    // then.
    if (result != COPY_OK || DosStreamClose(out) != 0) std::exit(2);
    double t = NowSeconds() - start;
    unlink(target.c_str());
    return t;
}

// Heap chunks in use plus the blocks malloc maps separately; large allocations are counted only in
// hblkhd.
size_t HeapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

}  // namespace

int main()
{
    ConsoleSetQuiet(true);
    std::string dir = ScratchDir();
    std::string folder = dir + "/FULL.KOV";
    std::vector<long> blockPos = WriteFullFolder(folder);
    int failed = 0;

    // Measured first, before any load has filled the memory pool.
    size_t before = HeapInUse();
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    if (OpenFolderFile() != 0) return 2;
    double mib = (double)(HeapInUse() - before) / (1024.0 * 1024.0);
    CloseFolder();
    std::printf("%-58s %9.2f MiB (limit 16)  %s\n", "memory of a loaded folder of 65,535 documents", mib,
                mib <= 16.0 ? "ok" : "MISSED");
    failed |= mib > 16.0;

    TimeLoadIndex(folder);  // warm the page cache
    double ours, peer;
    MedianSideBySide(
        5, [&] { return TimeLoadIndex(folder); }, [&] { return TimePlainReads(folder, blockPos); }, &ours, &peer);
    failed |= Verdict("LoadIndex of 65,535 documents vs read() of 512 blocks (s)", ours, peer, 1.2);

    std::string big = dir + "/BIG.DAT";
    WriteRandomFile(big, 256LL << 20);
    double addBest = 1e30, ddBest = 1e30, extractBest = 1e30, cpBest = 1e30;
    for (int round = 0; round < 3; round++) {
        std::string added = dir + "/ADD" + std::to_string(round) + ".KOV";
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", added.c_str());
        if (CreateFolderFile(0) != CREATE_FOLDER_OK) return 2;
        // The same field that named the new folder now names the file to add. It is a full path
        // already, so the chosen directory is emptied.
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", big.c_str());
        chooserState.chosenDirectory[0] = 0;
        // Setting the flags whole leaves SF_DELETE_ADDED off: BIG.DAT is still needed by dd, cp
        // and the later rounds.
        optionState.SettingsFlags = SF_ALL_COLUMNS;
        std::memset(&pendingAdd, 0, sizeof pendingAdd);
        double start = NowSeconds();
        if (AddDocument() != 0) return 2;
        addBest = std::min(addBest, NowSeconds() - start);
        // Must come before CloseFolder: docTail is the document just added, the only one in this
        // new folder.
        extractBest = std::min(extractBest, TimeExtract(dir + "/OUT" + std::to_string(round)));
        CloseFolder();
        unlink(added.c_str());
        std::string copy = dir + "/COPY" + std::to_string(round);
        // fdatasync makes dd wait for the disk. A failed command gives -1, which wins the minimum,
        // and Verdict then prints MISSED.
        double t = TimeCommand("dd if=" + big + " of=" + copy + " bs=1M conv=fdatasync status=none");
        ddBest = std::min(ddBest, t);
        unlink(copy.c_str());
        cpBest = std::min(cpBest, TimeCommand("cp " + big + " " + copy));
        unlink(copy.c_str());
    }
    failed |= Verdict("adding a 256 MiB file vs dd bs=1M conv=fdatasync (s)", addBest, ddBest, 1.5);
    failed |= Verdict("extracting a 256 MiB document vs cp (s)", extractBest, cpBest, 1.5);

    std::system(("rm -rf " + dir).c_str());
    return failed;
}
