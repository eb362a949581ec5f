// File times, the kind of a file and the local clock.
#include <sys/stat.h>

#include <cerrno>

#include <ctime>

#include "platform/dos/dos.h"
#include "platform/dos/seams.h"

namespace {

// Gives file modification times in local time, tells whether a path is a regular file, and gives
// the present local time. DosSetClockSeam sets the two statics below and DosLocalTime alone reads
// them, so file times still come from the host.
bool clockFixed = false;
struct tm fixedClock;

}  // namespace

int DosFileTime(const char* path, struct tm* out)
{
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) return -1;
    time_t when = st.st_mtime;
    return localtime_r(&when, out) ? 0 : -1;
}

int DosStreamFileTime(DosStream* s, struct tm* out)
{
    struct stat st;
    if (s == nullptr || fstat(DosStreamFd(s), &st) != 0) return -1;
    time_t when = st.st_mtime;
    return localtime_r(&when, out) ? 0 : -1;
}

BOOL DosIsRegularFile(const char* path)
{
    struct stat st;
    if (!path) {
        errno = EINVAL;
        return FALSE;
    }
    if (stat(path, &st) != 0) return FALSE;
    if (S_ISREG(st.st_mode)) return TRUE;
    // When stat fails its own errno stands; here the path exists, so a directory gives EISDIR and
    // a FIFO, say, EINVAL.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return FALSE;
}

void DosLocalTime(struct tm* out)
{
    if (clockFixed) {
        *out = fixedClock;
        return;
    }
    time_t now = time(nullptr);
    localtime_r(&now, out);
}

void DosSetClockSeam(const struct tm* now)
{
    clockFixed = now != nullptr;
    if (now) fixedClock = *now;
}
