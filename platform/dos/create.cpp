// Exclusive create: the extractor never overwrites a file that exists, and a
// new folder is made whole under a temporary name before it takes its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"

DosCreateResult DosCreateNew(const char* path, int* fd)
{
    *fd = -1;
    if (path == nullptr || *path == '\0') return DOS_CREATE_OTHER;
    int made = open(path, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (made >= 0) {
        *fd = made;
        return DOS_CREATE_OK;
    }
    if (errno == EEXIST) return DOS_CREATE_EXISTS;
    if (errno == EMFILE || errno == ENFILE) return DOS_CREATE_TOO_MANY;
    return DOS_CREATE_OTHER;
}

namespace {

// The directory part of a path, "." when it has none.
void DirectoryPart(const char* path, char* dir, size_t room)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(dir, room, ".");
    } else {
        std::snprintf(dir, room, "%.*s", slash == path ? 1 : (int)(slash - path), path);
    }
}

DosCreateResult CreateResultOf(int error)
{
    if (error == EEXIST) return DOS_CREATE_EXISTS;
    if (error == EMFILE || error == ENFILE) return DOS_CREATE_TOO_MANY;
    return DOS_CREATE_OTHER;
}

}  // namespace

namespace {

// The mask of the process, read without changing it for longer than a call.
mode_t CurrentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

DosCreateResult DosCreateTemporaryBeside(const char* path, char* temporary, int room, int* fd)
{
    *fd = -1;
    if (path == nullptr || *path == '\0') return DOS_CREATE_OTHER;
    char dir[4096];
    DirectoryPart(path, dir, sizeof dir);
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    int n = std::snprintf(temporary, (size_t)room, "%s/.%s.XXXXXX", dir, base);
    if (n < 0 || n >= room) {
        errno = ENAMETOOLONG;
        return DOS_CREATE_OTHER;
    }
    int made = mkostemp(temporary, O_CLOEXEC);
    if (made < 0) return CreateResultOf(errno);
    fchmod(made, 0666 & ~CurrentUmask());
    *fd = made;
    return DOS_CREATE_OK;
}

namespace {

void SyncDirectoryOf(const char* path)
{
    char dir[4096];
    DirectoryPart(path, dir, sizeof dir);
    int d = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
}

}  // namespace

int DosReplaceFile(const char* temporary, const char* path)
{
    if (rename(temporary, path) != 0) return -1;
    SyncDirectoryOf(path);
    return 0;
}

DosCreateResult DosMoveIntoPlace(const char* temporary, const char* path)
{
    int moved = renameat2(AT_FDCWD, temporary, AT_FDCWD, path, RENAME_NOREPLACE);
    if (moved != 0 && (errno == ENOSYS || errno == EINVAL)) {
        // A filesystem without renameat2: a hard link never replaces either.
        moved = link(temporary, path);
        if (moved == 0) unlink(temporary);
    }
    if (moved != 0) return CreateResultOf(errno);
    SyncDirectoryOf(path);
    return DOS_CREATE_OK;
}
