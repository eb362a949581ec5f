// The crash sweep: each writing operation (add, delete, new folder,
// compaction, repair) is ended after its N-th write or sync, for N = 1, 2, ...
// until it completes. A power cut may then have let any of the writes made
// since a file's last sync reach the disk, in any combination, and none of
// the others: every subset of them is tried (a fixed sample of them when
// there are many). Each disk so left is loaded, checked, added to and
// extracted: every document filed before is intact, no ID is used twice,
// and the folder is sound, never refused as damaged.
//
// The operation runs in a child process; this executable's own pwrite,
// ftruncate, fdatasync, fsync, rename and renameat2 stand in for the C
// library's, count the steps, note the writes not synced yet and end the
// child at step N, handing what it noted to the parent through a pipe.
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

// One write or truncation of a watched file that no sync has covered yet.
struct Unsynced {
    std::string path;
    bool truncate = false;
    long long at = 0;   // the write's offset, or the truncated length
    std::string bytes;  // what was written
};

struct Crash {
    bool armed = false;
    long stopAt = 0;
    long steps = 0;
    int recordFd = -1;                          // where the child hands over what it noted
    std::string dir;                            // the files watched
    std::map<std::string, std::string> before;  // each file when the operation began
    std::map<std::string, std::string> synced;  // each file at its last sync
    std::vector<Unsynced> unsynced;             // in the order they were made
} crash;

const int kCrashed = 77;

std::string PathOfFd(int fd)
{
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, (size_t)n) : "";
}

bool Watched(const std::string& path)
{
    return path.rfind(crash.dir + "/", 0) == 0;
}

std::map<std::string, std::string> FilesOf(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : DirEntries(dir)) files[dir + "/" + name] = ReadFile(dir + "/" + name);
    return files;
}

// A file as the child left it: what its last sync (or the start) put on the
// disk, and what it holds now with every write kept.
struct LeftFile {
    std::string path;
    bool hasBase = false;  // false: made since the start and never synced
    std::string base;
    std::string now;
};

struct CrashRecord {
    std::vector<LeftFile> files;
    std::vector<Unsynced> unsynced;
};

void PutText(std::string* out, const std::string& text)
{
    uint64_t n = text.size();
    out->append((const char*)&n, sizeof n);
    *out += text;
}

bool GetText(const std::string& in, size_t* at, std::string* text)
{
    uint64_t n = 0;
    if (in.size() - *at < sizeof n) return false;
    std::memcpy(&n, in.data() + *at, sizeof n);
    *at += sizeof n;
    if (in.size() - *at < n) return false;
    *text = in.substr(*at, (size_t)n);
    *at += (size_t)n;
    return true;
}

std::string Serialised(const CrashRecord& record)
{
    std::string out;
    PutText(&out, std::to_string(record.files.size()));
    for (const LeftFile& f : record.files) {
        PutText(&out, f.path);
        PutText(&out, f.hasBase ? "1" : "0");
        PutText(&out, f.base);
        PutText(&out, f.now);
    }
    PutText(&out, std::to_string(record.unsynced.size()));
    for (const Unsynced& u : record.unsynced) {
        PutText(&out, u.path);
        PutText(&out, u.truncate ? "1" : "0");
        PutText(&out, std::to_string(u.at));
        PutText(&out, u.bytes);
    }
    return out;
}

bool Deserialise(const std::string& in, CrashRecord* record)
{
    size_t at = 0;
    std::string count, flag, number;
    if (!GetText(in, &at, &count)) return false;
    record->files.resize(std::stoul(count));
    for (LeftFile& f : record->files) {
        if (!GetText(in, &at, &f.path) || !GetText(in, &at, &flag) || !GetText(in, &at, &f.base) ||
            !GetText(in, &at, &f.now))
            return false;
        f.hasBase = flag == "1";
    }
    if (!GetText(in, &at, &count)) return false;
    record->unsynced.resize(std::stoul(count));
    for (Unsynced& u : record->unsynced) {
        if (!GetText(in, &at, &u.path) || !GetText(in, &at, &flag) || !GetText(in, &at, &number) ||
            !GetText(in, &at, &u.bytes))
            return false;
        u.truncate = flag == "1";
        u.at = std::stoll(number);
    }
    return at == in.size();
}

// What the disk may hold now: each file that is there, its base, and the
// writes since.
CrashRecord RecordNow()
{
    CrashRecord record;
    for (const auto& file : FilesOf(crash.dir)) {
        LeftFile f;
        f.path = file.first;
        f.now = file.second;
        auto synced = crash.synced.find(file.first);
        auto before = crash.before.find(file.first);
        if (synced != crash.synced.end()) {
            f.hasBase = true;
            f.base = synced->second;
        } else if (before != crash.before.end()) {
            f.hasBase = true;
            f.base = before->second;
        }
        record.files.push_back(f);
    }
    std::map<std::string, std::string> now = FilesOf(crash.dir);
    for (const Unsynced& u : crash.unsynced)
        if (now.count(u.path)) record.unsynced.push_back(u);
    return record;
}

void HandOver(int exitCode)
{
    crash.armed = false;
    std::string bytes = Serialised(RecordNow());
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(crash.recordFd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) _exit(1);
        done += (size_t)n;
    }
    _exit(exitCode);
}

// One step done; the crash comes right after the N-th.
void Stepped()
{
    if (crash.armed && ++crash.steps == crash.stopAt) HandOver(kCrashed);
}

void NoteWrite(int fd, bool truncate, long long at, const void* bytes, ssize_t done)
{
    if (!crash.armed || done < 0) return;
    std::string path = PathOfFd(fd);
    if (!Watched(path)) return;
    Unsynced u;
    u.path = path;
    u.truncate = truncate;
    u.at = at;
    if (!truncate) u.bytes.assign((const char*)bytes, (size_t)done);
    crash.unsynced.push_back(u);
}

void NoteSync(int fd)
{
    if (!crash.armed) return;
    std::string path = PathOfFd(fd);
    if (!Watched(path)) return;
    crash.synced[path] = ReadFile(path);
    std::vector<Unsynced> left;
    for (const Unsynced& u : crash.unsynced)
        if (u.path != path) left.push_back(u);
    crash.unsynced = left;
}

// A rename carries what was synced under the old name to the new one, and
// the writes not synced yet with it; what the new name held is gone.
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
    std::vector<Unsynced> left;
    for (Unsynced u : crash.unsynced) {
        if (u.path == b) continue;
        if (u.path == a) u.path = b;
        left.push_back(u);
    }
    crash.unsynced = left;
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t at)
{
    ssize_t done = (ssize_t)syscall(SYS_pwrite64, fd, buf, n, at);
    NoteWrite(fd, false, at, buf, done);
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
    NoteWrite(fd, true, length, nullptr, done);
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

// Which of `count` unsynced writes reach the disk: every subset while there
// are few; else none, all, each alone, all but each, each first run of them
// in order, and a fixed sample of others.
std::vector<std::vector<bool>> SubsetsOf(size_t count)
{
    std::vector<std::vector<bool>> subsets;
    if (count <= 5) {
        for (unsigned long m = 0; m < (1ul << count); m++) {
            std::vector<bool> s(count);
            for (size_t i = 0; i < count; i++) s[i] = (m >> i) & 1;
            subsets.push_back(s);
        }
        return subsets;
    }
    for (size_t i = 0; i <= count; i++) {
        std::vector<bool> prefix(count, false), alone(count, false), allBut(count, true);
        for (size_t j = 0; j < i; j++) prefix[j] = true;
        subsets.push_back(prefix);
        if (i == count) break;
        alone[i] = true;
        allBut[i] = false;
        subsets.push_back(alone);
        subsets.push_back(allBut);
    }
    std::mt19937 pick(20270102u + (unsigned)count);
    for (int k = 0; k < 16; k++) {
        std::vector<bool> s(count);
        for (size_t i = 0; i < count; i++) s[i] = pick() & 1;
        subsets.push_back(s);
    }
    return subsets;
}

void Apply(std::string* bytes, const Unsynced& u)
{
    if (u.truncate) {
        bytes->resize((size_t)u.at);
        return;
    }
    size_t end = (size_t)u.at + u.bytes.size();
    if (bytes->size() < end) bytes->resize(end, '\0');
    bytes->replace((size_t)u.at, u.bytes.size(), u.bytes);
}

// Puts on the disk what a crash left when the writes of `reached` got there.
// With all of them the files are as the child left them, which its notes
// must give back: else a write went by a call the sweep does not see.
void LeaveDisk(const std::string& dir, const CrashRecord& record, const std::vector<bool>& reached)
{
    for (const std::string& name : DirEntries(dir)) unlink((dir + "/" + name).c_str());
    bool all = std::find(reached.begin(), reached.end(), false) == reached.end();
    for (const LeftFile& f : record.files) {
        bool there = f.hasBase;
        std::string bytes = f.base;
        for (size_t i = 0; i < record.unsynced.size(); i++) {
            if (record.unsynced[i].path != f.path || !reached[i]) continue;
            Apply(&bytes, record.unsynced[i]);
            there = true;
        }
        if (all) {
            if (there) {
                EXPECT_TRUE(bytes == f.now) << f.path << ": written by a call the sweep does not see";
            }
            WriteFile(f.path, f.now);
        } else if (there) {
            WriteFile(f.path, bytes);
        }
    }
}

std::string WritesReached(const std::vector<bool>& reached)
{
    std::string which;
    for (size_t i = 0; i < reached.size(); i++)
        if (reached[i]) which += (which.empty() ? "" : ",") + std::to_string(i + 1);
    return which.empty() ? "none" : which;
}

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
    // it completes; `verify` looks at each disk the crash may have left.
    void Sweep(const char* what, const std::function<void()>& operation,
               const std::function<void(const std::string& how)>& verify)
    {
        long n = 1;
        for (; n < 10000; n++) {
            Restore();
            int exitCode = -1;
            CrashRecord record;
            ASSERT_NO_FATAL_FAILURE(RunChild(operation, n, &exitCode, &record)) << what << " step " << n;
            std::vector<std::vector<bool>> subsets = SubsetsOf(record.unsynced.size());
            for (const std::vector<bool>& reached : subsets) {
                std::string how = std::string(what) + ", ended after step " + std::to_string(n) +
                                  ", of its " + std::to_string(reached.size()) +
                                  " unsynced writes these reached the disk: " + WritesReached(reached);
                LeaveDisk(dir, record, reached);
                verify(how);
            }
            if (exitCode == 0) break;
            ASSERT_EQ(exitCode, kCrashed) << what << " step " << n;
        }
        EXPECT_GT(n, 1) << what << ": the operation made no write at all";
    }

    void RunChild(const std::function<void()>& operation, long stopAt, int* exitCode, CrashRecord* record)
    {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            ConsoleSetQuiet(true);
            crash.dir = dir;
            crash.before = FilesOf(dir);
            crash.synced.clear();
            crash.unsynced.clear();
            crash.recordFd = pipeFds[1];
            crash.stopAt = stopAt;
            crash.steps = 0;
            crash.armed = true;
            operation();
            HandOver(0);
        }
        close(pipeFds[1]);
        std::string bytes;
        char chunk[65536];
        for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            ASSERT_GT(got, 0);
            bytes.append(chunk, (size_t)got);
        }
        close(pipeFds[0]);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        *exitCode = WEXITSTATUS(status);
        ASSERT_TRUE(Deserialise(bytes, record)) << "the child handed over no record";
    }

    void Restore()
    {
        for (const std::string& name : DirEntries(dir)) unlink((dir + "/" + name).c_str());
        for (const auto& file : start) WriteFile(file.first, file.second);
    }

    // The folder at `path` after a crash: the documents filed before are
    // there with their bytes, no ID twice, the check finds it sound (what
    // the operation left is never damage), and it takes the next add.
    void VerifyFolder(const std::string& path, const std::string& how)
    {
        std::vector<std::string> damages;
        reported = &damages;
        DosStream* s = DosStreamOpen(path.c_str(), "rb");
        ASSERT_NE(s, nullptr) << how;
        CheckFolder(s, path.c_str(), Collect);
        DosStreamClose(s);
        ASSERT_EQ(damages, std::vector<std::string>{}) << how << ": the folder left is damaged";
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
        EXPECT_EQ(AddDocumentNamed(Path("NEXT.TXT")), 0) << how;
        CloseFolder();
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", path.c_str());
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
        CloseFolder();
    }

    int AddDocumentNamed(const std::string& file)
    {
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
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

// A document larger than the stream's buffer reaches the file in many
// writes, any of which may be on the disk when the power goes.
TEST_F(CrashSweep, AnAddOfALargeDocumentLosesNothing)
{
    std::string large;
    for (int k = 0; large.size() < (5 << 20) + 4096; k++)
        large += "line " + std::to_string(k) + " of the report\n";
    WriteFile(Path("LARGE.TXT"), large);
    start = FilesOf(dir);
    Sweep(
        "add of a large document",
        [&] {
            OpenTheFolder();
            AddDocumentNamed(Path("LARGE.TXT"));
        },
        [&](const std::string& how) { VerifyFolder(folder, how); });
}

// An add cut short before left bytes no entry reaches; the next add cuts
// them off before it appends.
TEST_F(CrashSweep, AnAddAfterOneCutShortLosesNothing)
{
    WriteFile(folder, start[folder] + std::string(5000, 'k'));
    start = FilesOf(dir);
    Sweep(
        "add after an add cut short",
        [&] {
            OpenTheFolder();
            AddDocumentNamed(Path("NEXT.TXT"));
        },
        [&](const std::string& how) { VerifyFolder(folder, how); });
}

// A batch syncs its documents' bytes once and their entries once: a crash
// at any step leaves each document of the batch whole or absent, with its
// own bytes, and lastDocId above every ID.
TEST_F(CrashSweep, ABatchOfAddsLosesNothingAndFilesEachWholeOrNot)
{
    OpenTheFolder();
    for (int k = 4; k <= 126; k++) ASSERT_EQ(Add("M" + std::to_string(k) + ".TXT", "m"), 0);
    CloseFolder();
    std::vector<std::string> batch;
    for (int k = 1; k <= 4; k++) {
        batch.push_back("batch document " + std::to_string(k) + std::string(300 * k, 'b'));
        WriteFile(Path("B" + std::to_string(k) + ".TXT"), batch.back());
    }
    start = FilesOf(dir);
    Sweep(
        "a batch of four adds across a new block",
        [&] {
            OpenTheFolder();
            BeginAddBatch();
            for (int k = 1; k <= 4; k++) AddDocumentNamed(Path("B" + std::to_string(k) + ".TXT"));
            EndAddBatch();
        },
        [&](const std::string& how) {
            VerifyFolder(folder, how);
            std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                          folder.c_str());
            ASSERT_EQ(OpenFolderFile(), 0) << how;
            std::vector<DocNode> nodes = Nodes();
            std::string bytes = ReadFile(folder);
            for (size_t k = 126; k < nodes.size(); k++) {
                std::string held = bytes.substr(nodes[k].dataPos, nodes[k].size);
                bool known = held == "the next document";
                for (const std::string& b : batch) known = known || held == b;
                EXPECT_TRUE(known) << how << ": document " << nodes[k].docId << " holds bytes of no file";
            }
            CloseFolder();
        });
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

// Compaction as kov compact runs it: written beside, synced, moved over the
// folder under its lock.
TEST_F(CrashSweep, CompactionLeavesTheOldFolderOrTheNew)
{
    WriteFile(folder, start[folder] + std::string(5000, 'k'));
    start = FilesOf(dir);
    Sweep(
        "compact",
        [&] {
            OpenTheFolder();
            RewriteResult result;
            CompactFolderFile(folder.c_str(), true, &result);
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
