// The lock file that tells a second Quorvane that one runs already.
#include "platform/user/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Builds a lock path for each user id and tries to take an exclusive flock on it without waiting.
std::string LockPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* temporary = std::getenv("TMPDIR");
    std::string directory = runtime && runtime[0] ? runtime : temporary && temporary[0] ? temporary : "/tmp";
    return directory + "/quorvane-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

HINSTANCE TakeInstanceLock()
{
    int fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    // The descriptor is left open here because closing it would release the lock; the system does
    // that when the process ends.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    close(fd);
    return 1;
}
