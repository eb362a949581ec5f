// A directory of the user's own and its files: every call goes through the
// directory's descriptor, so a name swapped after the directory was checked
// cannot lead elsewhere, and no call follows a link or waits on a FIFO.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/seams.h"

namespace {

// Opens a directory only if it belongs to the effective user and no one else may write to it, then
// reads, appends to, replaces, lists and removes files by name relative to its descriptor.
// DosOpenOwnDirectory comes first and its descriptor goes to the calls that take dirFd;
// DosOpenOwnFile hands out a second descriptor for the read calls. The caller closes both with
// DosCloseOwn. Here each parent is made in turn, "/a", "/a/b", then "/a/b/c"; failures are ignored
// because the open that follows reports them.
void MakeParents(const char* path)
{
    std::string dir(path);
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
        mkdir(dir.substr(0, slash).c_str(), 0700);
    mkdir(dir.c_str(), 0700);
}

DosOwnResult OpenFailure(int err)
{
    if (err == ENOENT) return DOS_OWN_MISSING;
    // With O_NOFOLLOW and O_DIRECTORY, a link or a plain file in the directory's place ends in one
    // of these two errors.
    if (err == ELOOP || err == ENOTDIR) return DOS_OWN_NOT_DIRECTORY;
    return DOS_OWN_FAILED;
}

DosOwnResult CheckOwnDirectory(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return DOS_OWN_FAILED;
    if (!S_ISDIR(st.st_mode)) return DOS_OWN_NOT_DIRECTORY;
    if (st.st_uid != geteuid()) return DOS_OWN_NOT_OURS;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return DOS_OWN_OPEN;
    return DOS_OWN_OK;
}

int WriteAll(int fd, const void* bytes, size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    for (size_t done = 0; done < n;) {
        ssize_t wrote = write(fd, p + done, n - done);
        // A signal before any byte was written is no failure; a short write moves done on and the
        // loop writes the rest.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return -1;
        done += (size_t)wrote;
    }
    return 0;
}

}  // namespace

DosOwnResult DosOpenOwnDirectory(const char* path, bool make, int* fd)
{
    *fd = -1;
    if (!path || path[0] != '/') return DOS_OWN_MISSING;
    if (make) MakeParents(path);
    int dir = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return OpenFailure(errno);
    // The check runs on the open descriptor, not the path, so what was checked is what the caller
    // gets.
    DosOwnResult result = CheckOwnDirectory(dir);
    if (result != DOS_OWN_OK) {
        close(dir);
        return result;
    }
    *fd = dir;
    return DOS_OWN_OK;
}

int DosOpenOwnFile(int dirFd, const char* name, int64_t limit, int64_t* size, int64_t* modified)
{
    if (DosFaultFires(DOS_FAULT_OWN_READ)) return -1;
    // O_NONBLOCK keeps the open from waiting on a FIFO; the S_ISREG test below then turns it away.
    int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (st.st_uid != geteuid())
        err = EPERM;
    else if (st.st_size > limit)
        err = EFBIG;
    // The reason is kept in err because close may change errno.
    if (err) {
        close(fd);
        errno = err;
        return -1;
    }
    *size = (int64_t)st.st_size;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    if (modified) *modified = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    return fd;
}

int DosReadOwnFile(int fd, void* buffer, size_t n)
{
    if (DosFaultFires(DOS_FAULT_OWN_READ)) return -1;
    char* p = static_cast<char*>(buffer);
    for (size_t done = 0; done < n;) {
        // pread takes its offset from done, so each call reads from the start of the file and
        // leaves the descriptor's position alone.
        ssize_t got = pread(fd, p + done, n - done, (off_t)done);
        if (got < 0 && errno == EINTR) continue;
        // A file that ends before n bytes is a failure, not a short read.
        if (got <= 0) return -1;
        done += (size_t)got;
    }
    return 0;
}

int DosReadOwnFileAt(int fd, int64_t offset, void* buffer, size_t n)
{
    if (DosFaultFires(DOS_FAULT_OWN_READ) || offset < 0) return -1;
    char* p = static_cast<char*>(buffer);
    for (size_t done = 0; done < n;) {
        ssize_t got = pread(fd, p + done, n - done, (off_t)(offset + (int64_t)done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return -1;
        done += (size_t)got;
    }
    return 0;
}

namespace {

// Whether the open file is a regular file of ours that begins with `head`.
bool BeginsWith(int fd, const void* head, size_t headLength)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    // A file shorter than the head cannot begin with it, and is refused before anything is read.
    if ((size_t)st.st_size < headLength) return false;
    std::string first(headLength, '\0');
    return DosReadOwnFileAt(fd, 0, &first[0], headLength) == 0 && memcmp(first.data(), head, headLength) == 0;
}

}  // namespace

int DosAppendOwnFile(int dirFd, const char* name, const void* head, size_t headLength, const void* bytes,
                     size_t n, int64_t* at)
{
    if (DosFaultFires(DOS_FAULT_OWN_WRITE)) return -1;
    int fd = openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int failed = 1;
    // The head check, the search for the end and the write all happen under this lock, so
    // appenders that take it cannot interleave or cut off each other's bytes.
    if (flock(fd, LOCK_EX) == 0) {
        // BeginsWith reads with pread and moves nothing; lseek both finds the end and sets the
        // position WriteAll writes from. A wrong head gives -1, and the file stays untouched.
        off_t end = BeginsWith(fd, head, headLength) ? lseek(fd, 0, SEEK_END) : -1;
        if (end >= 0 && WriteAll(fd, bytes, n) == 0) {
            *at = (int64_t)end;
            failed = 0;
        } else if (end >= 0) {
            // Nothing refers to what was written of it: cut it off again.
            (void)!ftruncate(fd, end);
        }
        flock(fd, LOCK_UN);
    }
    if (close(fd) != 0) failed = 1;
    return failed ? -1 : 0;
}

int DosTouchOwnFile(int fd)
{
    struct timespec now[2];
    clock_gettime(CLOCK_REALTIME, &now[0]);
    // Access and modification time get the same instant.
    now[1] = now[0];
    return futimens(fd, now) == 0 ? 0 : -1;
}

void DosCloseOwn(int fd)
{
    if (fd >= 0) close(fd);
}

int DosPlaceOwnFile(int dirFd, const char* temporary, const char* name, const void* bytes, size_t n)
{
    if (DosFaultFires(DOS_FAULT_OWN_WRITE)) return -1;
    // O_EXCL fails if the temporary name is taken, and that return leaves the file already there
    // alone.
    int fd = openat(dirFd, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    int failed = WriteAll(fd, bytes, n) != 0 || DosTouchOwnFile(fd) != 0;
    if (close(fd) != 0) failed = 1;
    // The rename comes after the bytes are written and the file closed, and replaces `name` in one
    // step: a reader opening it finds the old file or the new one, not a part.
    if (!failed && renameat(dirFd, temporary, dirFd, name) == 0) return 0;
    // Keeps the first failure's errno over the clean-up.
    int err = errno;
    unlinkat(dirFd, temporary, 0);
    errno = err;
    return -1;
}

int DosRemoveOwnFile(int dirFd, const char* name)
{
    return unlinkat(dirFd, name, 0) == 0 ? 0 : -1;
}

int DosListOwnDirectory(int dirFd, std::vector<DosOwnListed>* files)
{
    // closedir closes the descriptor it was given, so it gets a duplicate and the caller's dirFd
    // stays open.
    int own = dup(dirFd);
    DIR* d = own >= 0 ? fdopendir(own) : nullptr;
    if (!d) {
        if (own >= 0) close(own);
        return -1;
    }
    // A duplicate shares its position with dirFd, so a second listing would start where the last
    // one ended without this.
    rewinddir(d);
    while (struct dirent* e = readdir(d)) {
        struct stat st;
        // Links are judged as links, so they are left out along with directories, "." and "..".
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        int64_t modified = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
        files->push_back(DosOwnListed{e->d_name, (int64_t)st.st_size, modified});
    }
    closedir(d);
    return 0;
}
