// The host's file calls that the program makes outside its streams: removing
// a file, resolving a path, the device and identity of a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"

// Thin wrappers over the host's path and descriptor calls, with no state kept between them.
// Removal answers 0 or -1, the path and device calls 1 or 0, and a stream is compared or
// identified through its descriptor.
int DosRemoveFile(const char* path)
{
    return unlink(path) == 0 ? 0 : -1;
}

int DosRealPath(const char* path, char* out, int room)
{
    char full[PATH_MAX];
    if (!realpath(path, full)) return 0;
    size_t length = std::strlen(full);
    // The length leaves out the terminator: a path of 9 bytes needs a room of 10.
    if (room <= 0 || length >= (size_t)room) return 0;
    std::memcpy(out, full, length + 1);
    return 1;
}

int DosDeviceOf(const char* path, unsigned long long* device)
{
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    *device = (unsigned long long)st.st_dev;
    return 1;
}

BOOL DosIsStreamFile(const char* path, DosStream* s)
{
    struct stat file, open;
    if (!s || stat(path, &file) != 0 || fstat(DosStreamFd(s), &open) != 0) return FALSE;
    return file.st_dev == open.st_dev && file.st_ino == open.st_ino;
}

std::string DosStreamIdentity(DosStream* s)
{
    struct statx st;
    if (!s || statx(DosStreamFd(s), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return std::string();
    std::string id = std::to_string(makedev(st.stx_dev_major, st.stx_dev_minor)) + ":" + std::to_string(st.stx_ino);
    // The birth time tells a file from a later one given the same inode number; a filesystem that
    // reports none leaves device and inode alone.
    if (st.stx_mask & STATX_BTIME)
        id += ":" + std::to_string(st.stx_btime.tv_sec) + "." + std::to_string(st.stx_btime.tv_nsec);
    return id;
}

BOOL DosPathExists(const char* path)
{
    struct stat st;
    // lstat looks at the link itself, so a dangling link exists.
    return lstat(path, &st) == 0 ? TRUE : FALSE;
}
