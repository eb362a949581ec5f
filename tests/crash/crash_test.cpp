// The crash sweep: each writing operation (add, delete, new folder,
// compaction, repair) is ended after its N-th write or sync, for N = 1, 2, ...
// until it completes; once keeping every write, once dropping the writes not
// synced yet (as a power cut may). The files are then loaded, checked, added
// to and extracted: every document filed before is intact, no ID is used
// twice, and the folder is sound or refuses adds with the damage message.
//
// The operation runs in a child process; this executable's own pwrite,
// ftruncate, fdatasync, fsync, rename and renameat2 stand in for the C
// library's, count the steps and end the child at step N.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

struct Crash {
    bool armed = false;
    bool dropUnsynced = false;
    long stopAt = 0;
    long steps = 0;
    std::string dir;                            // the files watched
    std::map<std::string, std::string> before;  // each file when the operation began
    std::map<std::string, std::string> synced;  // each file at its last sync
} crash;

const int kCrashed = 77;

std::string PathOfFd(int fd)
{
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, (size_t)n) : "";
}

std::map<std::string, std::string> FilesOf(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : DirEntries(dir)) files[dir + "/" + name] = ReadFile(dir + "/" + name);
    return files;
}

// The disk as a crash leaves it: every write kept, or each file as it was at
// its last sync (as it was before, or gone when it was made since).
[[noreturn]] void CrashNow()
{
    if (crash.dropUnsynced) {
        for (const auto& file : FilesOf(crash.dir)) {
            auto synced = crash.synced.find(file.first);
            auto before = crash.before.find(file.first);
            if (synced != crash.synced.end()) {
                WriteFile(file.first, synced->second);
            } else if (before != crash.before.end()) {
                WriteFile(file.first, before->second);
            } else {
                unlink(file.first.c_str());
            }
        }
    }
    _exit(kCrashed);
}

// One step done; the crash comes right after the N-th.
void Stepped()
{
    if (crash.armed && ++crash.steps == crash.stopAt) CrashNow();
}

void NoteSync(int fd)
{
    if (!crash.armed) return;
    std::string path = PathOfFd(fd);
    if (path.rfind(crash.dir + "/", 0) == 0) crash.synced[path] = ReadFile(path);
}

// A rename carries what was synced under the old name to the new one.
void NoteRename(const char* from, const char* to)
{
    if (!crash.armed) return;
    std::string a = from[0] == '/' ? from : crash.dir + "/" + from;
    std::string b = to[0] == '/' ? to : crash.dir + "/" + to;
    auto synced = crash.synced.find(a);
    if (synced != crash.synced.end()) {
        crash.synced[b] = synced->second;
        crash.synced.erase(synced);
    } else {
        crash.synced.erase(b);
    }
    crash.before.erase(b);
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t at)
{
    ssize_t done = (ssize_t)syscall(SYS_pwrite64, fd, buf, n, at);
    Stepped();
    return done;
}

extern "C" ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at)
{
    return pwrite(fd, buf, n, at);
}

extern "C" int ftruncate(int fd, off_t length)
{
    int done = (int)syscall(SYS_ftruncate, fd, length);
    Stepped();
    return done;
}

extern "C" int fdatasync(int fd)
{
    int done = (int)syscall(SYS_fdatasync, fd);
    NoteSync(fd);
    Stepped();
    return done;
}

extern "C" int fsync(int fd)
{
    int done = (int)syscall(SYS_fsync, fd);
    NoteSync(fd);
    Stepped();
    return done;
}

extern "C" int rename(const char* from, const char* to)
{
    int done = (int)syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
    if (done == 0) NoteRename(from, to);
    Stepped();
    return done;
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    int done = (int)syscall(SYS_renameat2, fromDir, from, toDir, to, flags);
    if (done == 0) NoteRename(from, to);
    Stepped();
    return done;
}

namespace {

std::vector<std::string>* reported;
void Collect(const char* text)
{
    reported->push_back(text);
}

class CrashSweep : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
        for (int k = 1; k <= 3; k++) {
            contents.push_back(std::string(700 * k, (char)('a' + k)));
            ASSERT_EQ(Add("D" + std::to_string(k) + ".TXT", contents.back()), 0);
        }
        CloseFolder();
        WriteFile(Path("NEXT.TXT"), "the next document");
        start = FilesOf(dir);
    }

    // Runs `operation` in a child ended after step N, for N = 1, 2, ... until
    // it completes, in both crash modes; `verify` looks at each outcome.
    void Sweep(const char* what, const std::function<void()>& operation,
               const std::function<void(const std::string& how)>& verify)
    {
        for (bool drop : {false, true}) {
            long n = 1;
            for (; n < 10000; n++) {
                Restore();
                pid_t child = fork();
                if (child == 0) {
                    ConsoleSetQuiet(true);
                    crash.dir = dir;
                    crash.before = FilesOf(dir);
                    crash.synced.clear();
                    crash.dropUnsynced = drop;
                    crash.stopAt = n;
                    crash.steps = 0;
                    crash.armed = true;
                    operation();
                    crash.armed = false;
                    _exit(0);
                }
                int status = -1;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status)) << what << " step " << n;
                std::string how = std::string(what) +
                                  (drop ? ", unsynced writes dropped" : ", every write kept") +
                                  ", ended after step " + std::to_string(n);
                verify(how);
                if (WEXITSTATUS(status) == 0) break;
                ASSERT_EQ(WEXITSTATUS(status), kCrashed) << how;
            }
            EXPECT_GT(n, 1) << what << ": the operation made no write at all";
        }
    }

    void Restore()
    {
        for (const std::string& name : DirEntries(dir)) unlink((dir + "/" + name).c_str());
        for (const auto& file : start) WriteFile(file.first, file.second);
    }

    // The folder at `path` after a crash: the documents filed before are
    // there with their bytes, no ID twice, and it is sound or refuses an add
    // with the damage message; a sound one takes the next add.
    void VerifyFolder(const std::string& path, const std::string& how)
    {
        std::vector<std::string> damages;
        reported = &damages;
        DosStream* s = DosStreamOpen(path.c_str(), "rb");
        ASSERT_NE(s, nullptr) << how;
        CheckFolder(s, path.c_str(), Collect);
        DosStreamClose(s);
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", path.c_str());
        ASSERT_EQ(OpenFolderFile(), 0) << how;
        std::vector<DocNode> nodes = Nodes();
        std::string bytes = ReadFile(path);
        std::vector<bool> seen(0x10000, false);
        for (const DocNode& node : nodes) {
            EXPECT_FALSE(seen[node.docId]) << how << ": ID " << node.docId << " twice";
            seen[node.docId] = true;
        }
        for (size_t k = 0; k < contents.size(); k++) {
            ASSERT_GT(nodes.size(), k) << how;
            EXPECT_EQ(nodes[k].docId, k + 1) << how;
            if (!(nodes[k].flags & FLAG_DELETED) || nodes[k].size > 0) {
                EXPECT_TRUE(bytes.substr(nodes[k].dataPos, nodes[k].size) == contents[k])
                    << how << " doc " << k + 1;
            }
        }
        ConsoleResetMessageBoxes();
        int added = AddDocumentNamed(Path("NEXT.TXT"));
        if (damages.empty()) {
            EXPECT_EQ(added, 0) << how;
            CloseFolder();
            std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                          path.c_str());
            ASSERT_EQ(OpenFolderFile(), 0) << how;
            EXPECT_EQ(Nodes().back().size, 17u) << how;
            EXPECT_TRUE(ReadFile(path).substr(Nodes().back().dataPos, 17) == "the next document") << how;
            std::vector<DocNode> again = Nodes();
            std::string after = ReadFile(path);
            for (size_t k = 0; k < contents.size(); k++) {
                EXPECT_EQ(again[k].docId, nodes[k].docId) << how;
                EXPECT_TRUE(after.substr(again[k].dataPos, again[k].size) ==
                            bytes.substr(nodes[k].dataPos, nodes[k].size))
                    << how << " doc " << k + 1;
            }
            std::vector<std::string> later;
            reported = &later;
            CheckFolder(folderState.folderStream, path.c_str(), Collect);
            EXPECT_EQ(later, std::vector<std::string>{}) << how << ": the add left damage";
        } else {
            EXPECT_EQ(added, -1) << how;
            ASSERT_FALSE(Boxes().empty()) << how;
            EXPECT_NE(Boxes()[0].find("?Damaged folder"), std::string::npos) << how << ": " << Boxes()[0];
        }
        CloseFolder();
    }

    int AddDocumentNamed(const std::string& file)
    {
        std::snprintf(chooser.chosenDirectory, sizeof chooser.chosenDirectory, "%s", dir.c_str());
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                      file.substr(dir.size() + 1).c_str());
        std::memset(&pendingAdd, 0, sizeof pendingAdd);
        return AddDocument();
    }

    void OpenTheFolder()
    {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
        OpenFolderFile();
    }

    std::vector<std::string> contents;
    std::map<std::string, std::string> start;
};

TEST_F(CrashSweep, AddNeverLosesADocumentNorHandsOutAnIdTwice)
{
    Sweep(
        "add",
        [&] {
            OpenTheFolder();
            AddDocumentNamed(Path("NEXT.TXT"));
        },
        [&](const std::string& how) { VerifyFolder(folder, how); });
}

TEST_F(CrashSweep, AnAddThatAppendsABlockLosesNothing)
{
    OpenTheFolder();
    for (int k = 4; k <= 128; k++) ASSERT_EQ(Add("M" + std::to_string(k) + ".TXT", "m"), 0);
    CloseFolder();
    start = FilesOf(dir);
    Sweep(
        "add with a new block",
        [&] {
            OpenTheFolder();
            AddDocumentNamed(Path("NEXT.TXT"));
        },
        [&](const std::string& how) { VerifyFolder(folder, how); });
}

TEST_F(CrashSweep, DeleteMarksOrLeavesTheDocument)
{
    Sweep(
        "delete",
        [&] {
            OpenTheFolder();
            MarkDocumentDeleted(2);
        },
        [&](const std::string& how) { VerifyFolder(folder, how); });
}

TEST_F(CrashSweep, ANewFolderIsWholeOrAbsent)
{
    const std::string fresh = Path("FRESH.KOV");
    Sweep(
        "new folder",
        [&] {
            std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                          fresh.c_str());
            CreateFolderFile(0);
        },
        [&](const std::string& how) {
            if (!Exists(fresh)) return;
            std::string b = ReadFile(fresh);
            EXPECT_EQ(b.size(), (size_t)FOLDER_FRESH_SIZE) << how;
            EXPECT_EQ(b.substr(0, 8), Le16(1) + Le32(256) + Le16(128)) << how;
        });
}

// Compaction as kov compact does it: written beside, synced, moved over the
// folder under its lock.
TEST_F(CrashSweep, CompactionLeavesTheOldFolderOrTheNew)
{
    WriteFile(folder, start[folder] + std::string(5000, 'k'));
    start = FilesOf(dir);
    Sweep(
        "compact",
        [&] {
            OpenTheFolder();
            char temporary[HOST_PATH_ROOM + 16];
            int fd = -1;
            if (DosCreateTemporaryBeside(folder.c_str(), temporary, sizeof temporary, &fd) != DOS_CREATE_OK)
                return;
            DosStream* out = DosStreamFromFd(fd, "rb+");
            DosLock(folderState.folderStream);
            RewriteResult result;
            int written = CompactFolder(folderState.folderStream, out, true, &result);
            if (DosStreamClose(out) == 0 && written == 0) DosReplaceFile(temporary, folder.c_str());
            DosUnlock(folderState.folderStream);
        },
        [&](const std::string& how) { VerifyFolder(folder, how); });
}

// Repair only reads the damaged folder; the new one appears whole or not at all.
TEST_F(CrashSweep, RepairLeavesTheDamagedFolderAloneAndTheNewWholeOrAbsent)
{
    const std::string repaired = Path("NEW.KOV");
    Sweep(
        "repair",
        [&] {
            char temporary[HOST_PATH_ROOM + 16];
            int fd = -1;
            if (DosCreateTemporaryBeside(repaired.c_str(), temporary, sizeof temporary, &fd) != DOS_CREATE_OK)
                return;
            DosStream* out = DosStreamFromFd(fd, "rb+");
            DosStream* in = DosStreamOpen(folder.c_str(), "rb");
            RewriteResult result;
            int written = RepairFolder(in, "FOLDER.KOV", out, nullptr, &result);
            DosStreamClose(in);
            if (DosStreamClose(out) == 0 && written == 0) DosMoveIntoPlace(temporary, repaired.c_str());
        },
        [&](const std::string& how) {
            EXPECT_TRUE(ReadFile(folder) == start[folder]) << how;
            if (Exists(repaired)) VerifyFolder(repaired, how);
        });
}

}  // namespace
