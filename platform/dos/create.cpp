// Exclusive create: the extractor never overwrites a file that exists.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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
