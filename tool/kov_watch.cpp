// kov watch INBOX FOLDER: files every regular file that lands in INBOX, once
// it has settled, and moves it into INBOX/Filed/ (or deletes it) after its
// document is synced into the folder; a file that cannot be filed moves to
// INBOX/Failed/. Scanners and shares write a file in several goes and
// downloads write under a temporary name, so a file is filed only when no
// change has been seen for the settling time, its size and modification time
// stay put, and no process holds it open for writing (a read lease cannot be
// taken while one does; where the watch may take none, the open files of the
// processes it may see tell, and a longer settling time covers the rest).
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "state/state.h"
#include "tool/kov.h"
#include "tool/kov_watch.h"

namespace {

struct WatchOptions {
    double settle = 2.0;  // seconds without a change before a file is filed
    double poll = 0.0;    // seconds between scans; 0: inotify where it works
    bool once = false;
    bool deleteFiled = false;
    bool allowDuplicates = false;
    KovOutput out = {KOV_COLUMNS, false, 0, true, false, true};
};

// What is known of one file of the inbox that waits to be filed.
struct Waiting {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    timespec ctime;
    double lastChange;   // when a change was last seen (monotonic seconds)
    bool foundAtStart;   // there when the watch began: it may be filed already
    WORD filedAs;        // the document it was filed as, should it be looked at again
    bool stuck;          // filed or failed but not moved: left alone until it changes
    bool again;          // to settle and be looked at once more (changed while filed)
    bool unseenWriters;  // no lease, and not every process's open files can be seen
    int openError;       // why it could not be opened for reading, 0 when it could
};

struct Watch {
    WatchOptions o;
    std::string inbox;
    std::string folder;
    int inboxFd = -1;
    dev_t folderDev = 0;  // the folder file, should it lie in the inbox
    ino_t folderIno = 0;
    std::map<std::string, Waiting> waiting;
    int failures = 0;
    bool toldUnseen = false;
};

volatile sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

bool EndsWithNoCase(const char* name, const char* end)
{
    size_t n = std::strlen(name), e = std::strlen(end);
    return n >= e && strcasecmp(name + n - e, end) == 0;
}

// Hidden files and the names that downloads, uploads and office programs
// give a file while they still write it: filed once renamed.
bool NeverFiled(const char* name)
{
    if (name[0] == '.' || std::strncmp(name, "~$", 2) == 0) return true;
    for (const char* partial : {".part", ".filepart", ".crdownload", ".tmp"})
        if (EndsWithNoCase(name, partial)) return true;
    return false;
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameFile(const Waiting& w, const struct stat& st)
{
    return w.dev == st.st_dev && w.ino == st.st_ino && w.size == st.st_size &&
           SameTime(w.mtime, st.st_mtim) && SameTime(w.ctime, st.st_ctim);
}

void Record(Waiting* w, const struct stat& st)
{
    w->dev = st.st_dev;
    w->ino = st.st_ino;
    w->size = st.st_size;
    w->mtime = st.st_mtim;
    w->ctime = st.st_ctim;
}

// The file of the inbox named `name` was seen, by a scan or an event. A
// change (or any event) starts its settling afresh; a file found by the
// first scan has been quiet since it was last changed.
void Notice(Watch* w, const std::string& name, bool event, bool atStart)
{
    struct stat st;
    if (NeverFiled(name.c_str()) || fstatat(w->inboxFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || (st.st_dev == w->folderDev && st.st_ino == w->folderIno)) {
        w->waiting.erase(name);
        return;
    }
    auto found = w->waiting.find(name);
    double now = Now();
    if (found == w->waiting.end()) {
        Waiting fresh = {};
        Record(&fresh, st);
        fresh.lastChange = now;
        if (atStart) {
            timespec real;
            clock_gettime(CLOCK_REALTIME, &real);
            const timespec& changed = st.st_ctim.tv_sec > st.st_mtim.tv_sec ? st.st_ctim : st.st_mtim;
            double age =
                (double)(real.tv_sec - changed.tv_sec) + (double)(real.tv_nsec - changed.tv_nsec) / 1e9;
            if (age > 0) fresh.lastChange = now - age;
            fresh.foundAtStart = true;
        }
        w->waiting[name] = fresh;
        return;
    }
    Waiting& known = found->second;
    if (event || !SameFile(known, st)) {
        if (!SameFile(known, st)) known.stuck = false;
        Record(&known, st);
        known.lastChange = now;
    }
}

// Every file of the inbox noticed; those gone are forgotten. 0 when the
// inbox cannot be read (reported).
int Scan(Watch* w, bool atStart)
{
    int fd = dup(w->inboxFd);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        KovHostError(w->inbox.c_str(), errno);
        return 0;
    }
    rewinddir(d);
    std::map<std::string, bool> present;
    while (dirent* e = readdir(d)) present[e->d_name] = true;
    closedir(d);
    for (auto i = w->waiting.begin(); i != w->waiting.end();)
        i = present.count(i->first) ? std::next(i) : w->waiting.erase(i);
    for (const auto& p : present) Notice(w, p.first, false, atStart);
    return 1;
}

// The name leads to another file than the one looked at (a writer renamed
// a new one over it): that one is looked at afresh, once it has settled.
void LookAgain(Watch* w, const std::string& name, Waiting* waiting)
{
    std::fprintf(stderr, "kov: %s/%s: replaced meanwhile; the file now there is filed once it has settled\n",
                 w->inbox.c_str(), name.c_str());
    waiting->again = true;
}

// A file that could not be put away is left alone until it changes. Given
// back under another name (a new file took its own meanwhile), it is known
// by that name, and the new file is looked at as any other.
void LeaveStuck(Watch* w, const std::string& name, Waiting* waiting, const std::string& back)
{
    w->failures++;
    waiting->stuck = true;
    // Its move aside and back changed its times, which is no change of the
    // file's own.
    struct stat st;
    const std::string& now = back.empty() ? name : back;
    if (fstatat(w->inboxFd, now.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == waiting->dev &&
        st.st_ino == waiting->ino)
        Record(waiting, st);
    if (back.empty() || back == name || back.find('/') != std::string::npos) return;
    std::fprintf(stderr, "kov: %s/%s: it is now %s/%s\n", w->inbox.c_str(), name.c_str(), w->inbox.c_str(),
                 back.c_str());
    w->waiting[back] = *waiting;
    waiting->stuck = false;
    waiting->again = true;
}

// A filed file out of the way: into Filed/, or deleted with --delete, once
// it is known to be the file that was filed; else reported, and the file is
// left alone until it changes.
void PutAway(Watch* w, const std::string& name, Waiting* waiting)
{
    InboxTake taken = InboxTakeFile(w->inboxFd, name, waiting->dev, waiting->ino);
    if (taken == TAKE_OTHER_FILE) {
        LookAgain(w, name, waiting);
        return;
    }
    std::string target, back;
    if (taken == TAKE_DONE && (w->o.deleteFiled ? InboxRemoveTaken(w->inboxFd, name, &back)
                                                : InboxMoveTaken(w->inboxFd, "Filed", name, &target, &back)))
        return;
    std::fprintf(stderr, "kov: %s/%s: filed, but it cannot be %s: %s\n", w->inbox.c_str(), name.c_str(),
                 w->o.deleteFiled ? "deleted" : "moved into Filed/", std::strerror(errno));
    LeaveStuck(w, name, waiting, back);
}

// A file that could not be filed goes to Failed/ with the reason, so that
// it is neither lost nor tried again and again.
void PutFailed(Watch* w, const std::string& name, Waiting* waiting, const std::string& reason)
{
    InboxTake taken = InboxTakeFile(w->inboxFd, name, waiting->dev, waiting->ino);
    if (taken == TAKE_OTHER_FILE) {
        std::fprintf(stderr, "kov: %s/%s: not filed (%s)\n", w->inbox.c_str(), name.c_str(), reason.c_str());
        w->failures++;
        LookAgain(w, name, waiting);
        return;
    }
    std::string target, back;
    if (taken == TAKE_DONE && InboxMoveTaken(w->inboxFd, "Failed", name, &target, &back)) {
        w->failures++;
        std::fprintf(stderr, "kov: %s/%s: not filed (%s): moved to %s\n", w->inbox.c_str(), name.c_str(),
                     reason.c_str(), target.c_str());
        return;
    }
    std::fprintf(stderr, "kov: %s/%s: not filed (%s), and it cannot be moved into Failed/: %s\n",
                 w->inbox.c_str(), name.c_str(), reason.c_str(), std::strerror(errno));
    LeaveStuck(w, name, waiting, back);
}

// The ID of a document of the folder that holds the bytes of the file at
// `fd`, 0 when there is none; with `path`, only one of its stored name.
// Every document of that size is compared, however long ago it was filed,
// so that a file that could not be moved out of the inbox is never filed
// twice.
WORD FiledCopyOf(int fd, const char* path)
{
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DosStream* source = copy >= 0 ? DosStreamFromFd(copy, "rb") : nullptr;
    if (!source) {
        if (copy >= 0) close(copy);
        return 0;
    }
    char stored[12];
    if (path) BuildStoredFileName(path, stored);
    WORD id = FindFiledCopy(source, path ? stored : nullptr);
    DosStreamClose(source);
    return id;
}

// Opens the folder for writing and notes which file it is.
int OpenWatchedFolder(Watch* w)
{
    if (!KovOpenFolder(w->folder.c_str(), true)) return 0;
    struct stat st;
    if (fstat(DosStreamFd(folderState.folderStream), &st) == 0) {
        w->folderDev = st.st_dev;
        w->folderIno = st.st_ino;
    }
    return 1;
}

// A folder file renamed over the one open (a compacted copy, a restore) is
// opened afresh, so that nothing is written into the old one.
int KeepFolderCurrent(Watch* w)
{
    struct stat named;
    if (folderState.folderOpen && stat(w->folder.c_str(), &named) == 0 && named.st_dev == w->folderDev &&
        named.st_ino == w->folderIno) {
        // What other writers filed meanwhile counts as filed before.
        ReloadChangedFolder();
        return 1;
    }
    CloseFolder();
    return OpenWatchedFolder(w);
}

// The program's reason for a refused add, as it noted it.
std::string AddFailureReason()
{
    if (lastStoreError.step == STEP_NONE) return "see above";
    return TextToUtf8(StoreErrorReason(&lastStoreError));
}

// Files the file open at `fd` under the name `path`, with its message
// boxes held back, so that the reason of a refusal is told once, in the line
// that says where the file went; a filed document's warnings are told as
// they would have been.
int FileQuietly(const std::string& path, int fd, std::string* reason)
{
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DosStream* source = copy >= 0 ? DosStreamFromFd(copy, "rb") : nullptr;
    if (!source) {
        *reason = std::strerror(errno);
        if (copy >= 0) close(copy);
        return 0;
    }
    ClearStoreError();
    SetFailureTeller(nullptr);
    HoldMessages();
    int filed = KovFileOpenDocument(path.c_str(), source);
    SetFailureTeller(KovTellError);
    DosStreamClose(source);
    if (!filed) {
        DropHeldMessages();
        *reason = AddFailureReason();
        return 0;
    }
    TellHeldMessages();
    return 1;
}

// Whether the file open at `fd` is still as it was when it settled: a
// writer the watch could not keep out may have written while it was filed.
bool Unchanged(const Waiting* waiting, int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && SameFile(*waiting, st);
}

// The files of one pass taken into a batch, each still open (its lease kept)
// until its document is filed; a file of the same bytes as one taken waits
// for the next batch, since only a filed document shows a copy.
struct Filing {
    std::map<std::string, Waiting>::iterator file;
    int fd;
    off_t size;
    uint64_t hash;  // of its bytes, 0 until needed
};
struct Batch {
    bool open = false;
    std::vector<Filing> taken;
};

// A batch is filed once it holds this many files.
const size_t BATCH_FILES = 512;

// True when a file taken into the batch may hold the bytes of the file at `fd`.
bool MayCopyTaken(Batch* b, int fd, off_t size)
{
    uint64_t h = 0;
    for (Filing& f : b->taken) {
        if (f.size != size) continue;
        if (h == 0) h = KovBytesHash(fd);
        if (f.hash == 0) f.hash = KovBytesHash(f.fd);
        if (h == 0 || f.hash == 0 || f.hash == h) return true;
    }
    return false;
}

// A filed file's record printed, then the file put away; one that changed
// while it was filed is looked at again. Answers whether it is done with.
bool FinishFiled(Watch* w, const std::string& name, Waiting* waiting, int fd, WORD id, const DocNode* node)
{
    std::string path = w->inbox + "/" + name;
    if (node) KovPrintRecord(&w->o.out, node, name.c_str());
    waiting->filedAs = id;
    std::fflush(stdout);
    if (!Unchanged(waiting, fd)) {
        std::fprintf(stderr,
                     "kov: %s: changed while it was filed as document %u; it is filed again once settled\n",
                     path.c_str(), id);
        waiting->again = true;
        return false;
    }
    PutAway(w, name, waiting);
    return !waiting->stuck && !waiting->again;
}

// Files the batch's documents and finishes each file: its record printed
// and the file put away once its document is filed, or moved to Failed/.
// The files done with leave the waiting list.
void FileBatch(Watch* w, Batch* b)
{
    if (!b->open) return;
    std::vector<WORD> ids = EndAddBatch();
    b->open = false;
    size_t filed = 0;
    for (WORD id : ids) filed += id != 0;
    int first = folderState.docCount - (int)filed;
    for (size_t k = 0, n = 0; k < b->taken.size(); k++) {
        Filing& f = b->taken[k];
        Waiting* waiting = &f.file->second;
        bool done;
        if (k < ids.size() && ids[k]) {
            // The batch's nodes end the DocList, in order; one that could
            // not be made leaves its document filed, and unprinted.
            HGLOBAL handle = DocAt(first + (int)n++);
            const DocNode* node = handle ? (const DocNode*)GlobalLock(handle) : nullptr;
            bool itsOwn = node && node->docId == ids[k];
            done = FinishFiled(w, f.file->first, waiting, f.fd, ids[k], itsOwn ? node : nullptr);
            if (node) GlobalUnlock(handle);
        } else {
            PutFailed(w, f.file->first, waiting, AddFailureReason());
            done = !waiting->stuck && !waiting->again;
        }
        fcntl(f.fd, F_SETLEASE, F_UNLCK);
        close(f.fd);
        if (waiting->again) {
            waiting->again = false;
            waiting->lastChange = Now();
        }
        if (done) w->waiting.erase(f.file);
    }
    b->taken.clear();
}

// Files one settled file from `fd`, the file that was checked (the read
// lease on it keeps writers out until it is done), into the batch; answers
// whether it was taken (the batch then owns `fd`). One that cannot be filed
// is put away at once.
bool FileOne(Watch* w, Batch* b, std::map<std::string, Waiting>::iterator file, int fd)
{
    const std::string& name = file->first;
    Waiting* waiting = &file->second;
    std::string path = w->inbox + "/" + name;
    if (waiting->openError) {
        PutFailed(w, name, waiting, std::strerror(waiting->openError));
        return false;
    }
    // Nothing was written, or the writer gave up: no document to file.
    if (waiting->size == 0) {
        PutFailed(w, name, waiting, "empty file");
        return false;
    }
    if (MayCopyTaken(b, fd, waiting->size) || b->taken.size() >= BATCH_FILES || HeldMessagesFull())
        FileBatch(w, b);
    // The folder is looked at again only between batches: a batch holds it
    // locked, so that nobody else writes into it meanwhile.
    if (!b->open && !KeepFolderCurrent(w)) {
        PutFailed(w, name, waiting, "the folder cannot be opened");
        return false;
    }
    if (waiting->foundAtStart || waiting->filedAs) {
        WORD id = FiledCopyOf(fd, path.c_str());
        if (id) {
            std::fprintf(stderr, "kov: %s: filed before as document %u; not filed again\n", path.c_str(), id);
            PutAway(w, name, waiting);
            return false;
        }
    }
    // Any other file of bytes filed already is a copy, filed only when allowed.
    WORD copyOf = w->o.allowDuplicates ? 0 : FiledCopyOf(fd, nullptr);
    if (copyOf) {
        PutFailed(w, name, waiting, "already filed as ID " + std::to_string(copyOf));
        return false;
    }
    if (!b->open) {
        // A folder that takes no batch says why at the add itself.
        HoldMessages();
        b->open = BeginAddBatch() == 0;
        DropHeldMessages();
    }
    std::string reason;
    if (!FileQuietly(path, fd, &reason)) {
        PutFailed(w, name, waiting, reason);
        return false;
    }
    if (!b->open) {
        // Filed alone: the folder took no batch.
        const DocNode* node = (const DocNode*)GlobalLock(folderState.docTail);
        FinishFiled(w, name, waiting, fd, node ? node->docId : 0, node);
        if (node) GlobalUnlock(folderState.docTail);
        return false;
    }
    b->taken.push_back(Filing{file, fd, waiting->size, 0});
    return true;
}

enum Readiness { NOT_YET, READY, GONE };

// A file whose writers may not all be seen waits this many times the
// settling time.
const double UNSEEN_SETTLE_TIMES = 10;

double SettleTime(const Watch* w, const Waiting* waiting)
{
    return waiting->unseenWriters ? w->o.settle * UNSEEN_SETTLE_TIMES : w->o.settle;
}

// Said once a run: a file may have writers the watch cannot see.
void TellUnseenWriters(Watch* w)
{
    if (w->toldUnseen) return;
    w->toldUnseen = true;
    std::fprintf(stderr,
                 "kov: %s: a file the watch may not take a lease on is looked for in the open files of every "
                 "process it may see; as others may write it unseen, such a file is filed once it has been "
                 "quiet for %g seconds (ten times the settling time)\n",
                 w->inbox.c_str(), w->o.settle * UNSEEN_SETTLE_TIMES);
}

// Without a lease (not our file, leases off, a network filesystem) the
// writers are looked for in the open files of the processes we may see; a
// file that others might write unseen waits the longer settling time.
Readiness LookForWriters(Watch* w, Waiting* waiting)
{
    WriterLook look = InboxLookForWriters(waiting->dev, waiting->ino);
    if (look.writing) {
        waiting->lastChange = Now();
        return NOT_YET;
    }
    if (look.unseen && !waiting->unseenWriters) {
        waiting->unseenWriters = true;
        TellUnseenWriters(w);
        if (Now() - waiting->lastChange < SettleTime(w, waiting)) return NOT_YET;
    }
    return READY;
}

// Whether a waiting file has settled: quiet for the settling time, the same
// size and times as when last seen, and open for writing nowhere. The file
// is opened once, and everything is checked on that descriptor, which is
// then the one filed: a file renamed over the name, or a link swapped in,
// is never what gets filed. When READY, *fd holds it open for reading, with
// a read lease where the host grants one, so that no writer opens it while
// it is filed.
Readiness Settled(Watch* w, const std::string& name, Waiting* waiting, int* fd)
{
    if (Now() - waiting->lastChange < SettleTime(w, waiting)) return NOT_YET;
    *fd = openat(w->inboxFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0) {
        // A link or nothing at the name by now: no file of the inbox.
        if (errno == ELOOP || errno == ENOENT) return GONE;
        waiting->openError = errno;
        return READY;  // filed it cannot be: it goes to Failed/
    }
    waiting->openError = 0;
    Readiness r = READY;
    if (fcntl(*fd, F_SETLEASE, F_RDLCK) != 0) {
        bool writing = errno == EAGAIN;  // someone has it open for writing
        if (writing) waiting->lastChange = Now();
        r = writing ? NOT_YET : LookForWriters(w, waiting);
    }
    struct stat st;
    if (r == READY && (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        r = GONE;
    } else if (r == READY && !SameFile(*waiting, st)) {
        Record(waiting, st);
        waiting->lastChange = Now();
        r = NOT_YET;
    }
    if (r != READY) {
        close(*fd);
        *fd = -1;
    }
    return r;
}

void FileSettled(Watch* w)
{
    Batch batch;
    for (auto i = w->waiting.begin(); i != w->waiting.end() && !stopRequested && !KovOutputFailed();) {
        Waiting& waiting = i->second;
        int fd = -1;
        Readiness r = waiting.stuck ? NOT_YET : Settled(w, i->first, &waiting, &fd);
        auto here = i++;
        if (r == READY && FileOne(w, &batch, here, fd)) continue;
        if (fd >= 0) {
            fcntl(fd, F_SETLEASE, F_UNLCK);
            close(fd);
        }
        bool done = r == GONE || (r == READY && !waiting.stuck && !waiting.again);
        if (r == READY && waiting.again) {
            waiting.again = false;
            waiting.lastChange = Now();
        }
        if (done) w->waiting.erase(here);
    }
    FileBatch(w, &batch);
    InboxEndTaking(w->inboxFd);
}

// The seconds until the next waiting file may have settled; -1 when none
// waits.
double NextDeadline(const Watch* w)
{
    double next = -1, now = Now();
    for (const auto& p : w->waiting) {
        if (p.second.stuck) continue;
        double left = p.second.lastChange + SettleTime(w, &p.second) - now;
        if (left < 0) left = 0;
        if (next < 0 || left < next) next = left;
    }
    return next;
}

bool AnyWaiting(const Watch* w)
{
    for (const auto& p : w->waiting)
        if (!p.second.stuck) return true;
    return false;
}

// Filesystems whose changes made elsewhere inotify never reports.
bool NeedsPolling(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return false;
    switch ((unsigned long)fs.f_type) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE: SSHFS, rclone and the like
    case V9FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC: return true;
    default: return false;
    }
}

// A name gone from the inbox is forgotten, unless the same file is back at
// it already (the watch's own move aside and back, of a file it could not
// put away).
void Forget(Watch* w, const std::string& name)
{
    auto found = w->waiting.find(name);
    if (found == w->waiting.end()) return;
    struct stat st;
    if (fstatat(w->inboxFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == found->second.dev &&
        st.st_ino == found->second.ino)
        return;
    w->waiting.erase(found);
}

// Reads the waiting inotify events; 0 when the inbox itself went away.
int ReadEvents(Watch* w, int notify)
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        ssize_t n = read(notify, buffer, sizeof buffer);
        if (n <= 0) return 1;
        for (char* p = buffer; p < buffer + n;) {
            const inotify_event* e = (const inotify_event*)p;
            p += sizeof(inotify_event) + e->len;
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) return 0;
            if (e->mask & IN_Q_OVERFLOW) {
                Scan(w, false);
                continue;
            }
            if (e->len == 0) continue;
            if (e->mask & (IN_DELETE | IN_MOVED_FROM))
                Forget(w, e->name);
            else
                Notice(w, e->name, true, false);
        }
    }
}

int Run(Watch* w)
{
    bool polling = w->o.poll > 0 || NeedsPolling(w->inboxFd);
    double interval = w->o.poll > 0 ? w->o.poll : 2.0;
    int notify = -1;
    if (!polling) {
        notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        uint32_t mask = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_ATTRIB | IN_DELETE |
                        IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        if (notify < 0 || inotify_add_watch(notify, w->inbox.c_str(), mask) < 0) {
            std::fprintf(stderr, "kov: %s: cannot be watched (%s); polling every %g seconds\n",
                         w->inbox.c_str(), std::strerror(errno), interval);
            if (notify >= 0) close(notify);
            notify = -1;
            polling = true;
        }
    }
    // What a watch stopped in the middle of a move left aside is looked at
    // again with the rest.
    InboxGiveBackHeld(w->inboxFd);
    if (!Scan(w, true)) return KOV_FAILED;
    int status = KOV_OK;
    while (!stopRequested && !KovOutputFailed()) {
        FileSettled(w);
        if (w->o.once && !AnyWaiting(w)) break;
        double wait = NextDeadline(w);
        if (polling && (wait < 0 || wait > interval)) wait = interval;
        pollfd p = {notify, POLLIN, 0};
        int timeout = wait < 0 ? -1 : (int)std::ceil(wait * 1000);
        int ready = poll(notify >= 0 ? &p : nullptr, notify >= 0 ? 1 : 0, timeout);
        if (ready < 0 && errno != EINTR) {
            KovHostError("poll", errno);
            status = KOV_FAILED;
            break;
        }
        if (notify >= 0 && ready > 0 && !ReadEvents(w, notify)) {
            std::fprintf(stderr, "kov: %s: the inbox is gone\n", w->inbox.c_str());
            status = KOV_FAILED;
            break;
        }
        if (polling && !Scan(w, false)) {
            status = KOV_FAILED;
            break;
        }
    }
    if (notify >= 0) close(notify);
    if (status == KOV_OK && w->o.once && w->failures) status = KOV_FAILED;
    return status;
}

// A number of seconds, fractions allowed; 0 when the text is none or below
// `least`.
int ParseSeconds(const char* text, double least, double* seconds)
{
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != 0 || !(value >= least) || value > 86400) return 0;
    *seconds = value;
    return 1;
}

enum { OPT_SETTLE = 256, OPT_POLL, OPT_ONCE, OPT_DELETE, OPT_FORMAT, OPT_ALLOW_DUPLICATES };

const KovOption watchOptions[] = {
    {"settle", OPT_SETTLE, "S", "seconds without a change before a file is filed (default 2)"},
    {"poll", OPT_POLL, "S",
     "scan INBOX every S seconds instead of asking inotify; done\n"
     "anyway on NFS, SMB/CIFS and FUSE mounts (every 2 seconds)"},
    {"once", OPT_ONCE, nullptr, "file what is there, then end (exit status 1 if any failed)"},
    {"delete", OPT_DELETE, nullptr,
     "delete each file once its document is synced, instead of\n"
     "moving it into Filed/"},
    {"allow-duplicates", OPT_ALLOW_DUPLICATES, nullptr,
     "file a file whose bytes are those of a document filed\n"
     "already (by default it moves into Failed/ with the ID)"},
    {"format", OPT_FORMAT, "FORMAT", "columns (the default), tsv or json (one object per line)"},
};

int ParseWatchOptions(int argc, char** argv, WatchOptions* o)
{
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        switch (c) {
        case OPT_SETTLE:
            if (!ParseSeconds(optarg, 0, &o->settle))
                return KovUsageError(argv[0], "--settle takes seconds, such as 2 or 0.5");
            break;
        case OPT_POLL:
            if (!ParseSeconds(optarg, 0.01, &o->poll))
                return KovUsageError(argv[0], "--poll takes seconds, such as 5 or 0.5");
            break;
        case OPT_ONCE: o->once = true; break;
        case OPT_DELETE: o->deleteFiled = true; break;
        case OPT_ALLOW_DUPLICATES: o->allowDuplicates = true; break;
        case OPT_FORMAT:
            if (!KovParseFormat(optarg, &o->out.format))
                return KovUsageError(argv[0], "--format takes columns, tsv or json");
            break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    return -1;
}

}  // namespace

const KovCommand kovWatchCommand = {
    "watch",
    KovWatch,
    "INBOX FOLDER [--settle=S] [--poll=S] [--once] [--delete] [--allow-duplicates] [--format=FORMAT]",
    "file every file that lands in the directory INBOX, once it has settled",
    "  Each regular file in INBOX is filed as add files it, once no change was seen\n"
    "  for the settling time, its size and modification time stay the same and no\n"
    "  process holds it open for writing (told by a read lease on the watch's own\n"
    "  user's files; on another's, by the open files in /proc of the processes it may\n"
    "  see, and where some cannot be seen by ten times the settling time, said once);\n"
    "  then it moves into INBOX/Filed/. Hidden files and partial transfers (*.part,\n"
    "  *.filepart, *.crdownload, *.tmp, ~$*) wait until renamed. A file that cannot\n"
    "  be filed, or still empty once settled, moves into INBOX/Failed/, its reason on\n"
    "  standard error. A file is filed from the descriptor it was checked on, and\n"
    "  moved only while its name still leads to it: a new version renamed over it is\n"
    "  filed once settled, a link swapped in is never filed or moved. A file filed by\n"
    "  a watch stopped before it moved the file, or one that could not be moved, is\n"
    "  recognised (a document of the same name, size and bytes, however old) and\n"
    "  moved, not filed again. Any other file whose bytes are those of a document\n"
    "  filed already moves into INBOX/Failed/ (\"already filed as ID 3\"), unless\n"
    "  --allow-duplicates. Each filed document is printed as list prints it, then\n"
    "  the name of the file it was filed from (a last column, the key \"source\").\n",
    watchOptions,
    std::size(watchOptions),
    "",
    KOV_HELP_COLUMN};

int KovWatch(int argc, char** argv)
{
    Watch w;
    w.o.out.columns = optionState.SettingsFlags;
    int status = ParseWatchOptions(argc, argv, &w.o);
    if (status >= 0) return status;
    if (argc - optind != 2) return KovUsageError(argv[0], "watch takes INBOX and FOLDER");
    w.inbox = argv[optind];
    w.folder = argv[optind + 1];
    while (w.inbox.size() > 1 && w.inbox.back() == '/') w.inbox.pop_back();
    w.inboxFd = open(w.inbox.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (w.inboxFd < 0) {
        KovHostError(w.inbox.c_str(), errno);
        return KOV_FAILED;
    }
    // The watch decides what becomes of a filed file, never the option word.
    optionState.SettingsFlags &= (WORD) ~(SF_EXTERNAL_VOLUME | SF_DELETE_ADDED);
    if (!OpenWatchedFolder(&w)) {
        close(w.inboxFd);
        return KOV_FAILED;
    }
    struct sigaction stop = {};
    stop.sa_handler = RequestStop;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
    // A lease broken by a writer signals its holder; the lease is given back
    // at once after the add, so the signal itself is not needed.
    signal(SIGIO, SIG_IGN);
    KovBeginRecords(&w.o.out);
    std::fflush(stdout);
    status = Run(&w);
    KovEndRecords(&w.o.out);
    close(w.inboxFd);
    return status;
}
