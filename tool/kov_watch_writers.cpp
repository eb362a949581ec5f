// Who holds a file of the inbox open for writing, for a file on which kov
// watch cannot take a read lease (a lease is the owner's alone): the open
// files of every process the watch may look at in /proc, their descriptors
// compared by device and inode and their access mode read from fdinfo.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tool/kov_watch.h"

namespace {

bool IsProcessId(const char* name)
{
    if (!*name) return false;
    for (const char* p = name; *p; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// The open flags of descriptor `fd` of the process whose /proc directory is
// `processFd`, from the "flags:" line of its fdinfo (octal); -1 when they
// cannot be read.
long DescriptorFlags(int processFd, const char* fd)
{
    std::string path = std::string("fdinfo/") + fd;
    int info = openat(processFd, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (info < 0) return -1;
    char text[1024];
    ssize_t n = read(info, text, sizeof text - 1);
    close(info);
    if (n <= 0) return -1;
    text[n] = 0;
    const char* flags = std::strstr(text, "flags:");
    return flags ? std::strtol(flags + 6, nullptr, 8) : -1;
}

bool Denied(int error)
{
    return error == EACCES || error == EPERM;
}

// Looks through the open files of one process; a process gone meanwhile
// holds nothing.
void LookAtProcess(int procFd, const char* pid, dev_t dev, ino_t ino, WriterLook* look)
{
    int processFd = openat(procFd, pid, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (processFd < 0) return;
    int fdDir = openat(processFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = fdDir >= 0 ? fdopendir(fdDir) : nullptr;
    if (!d) {
        if (Denied(errno)) look->unseen = true;
        if (fdDir >= 0) close(fdDir);
        close(processFd);
        return;
    }
    while (dirent* e = readdir(d)) {
        struct stat st;
        if (e->d_name[0] == '.') continue;
        if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) {
            if (Denied(errno)) look->unseen = true;
            continue;
        }
        if (st.st_dev != dev || st.st_ino != ino) continue;
        long flags = DescriptorFlags(processFd, e->d_name);
        if (flags < 0) {
            look->unseen = true;
        } else if ((flags & O_ACCMODE) != O_RDONLY) {
            look->writing = true;
            break;
        }
    }
    closedir(d);
    close(processFd);
}

}  // namespace

WriterLook InboxLookForWriters(dev_t dev, ino_t ino)
{
    WriterLook look = {false, false};
    DIR* proc = opendir("/proc");
    if (!proc) {
        look.unseen = true;
        return look;
    }
    // The watch itself writes no file of the inbox, whatever it inherited.
    std::string self = std::to_string(getpid());
    while (!look.writing) {
        dirent* e = readdir(proc);
        if (!e) break;
        if (IsProcessId(e->d_name) && self != e->d_name)
            LookAtProcess(dirfd(proc), e->d_name, dev, ino, &look);
    }
    closedir(proc);
    return look;
}
