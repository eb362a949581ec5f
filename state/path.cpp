// The one join of a directory and a name that every chooser, the Add and the
// drop use.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "state/state.h"

namespace {

// A name with its whole path, or on a drive of the drive table, already says
// where it is.
bool StandsAlone(const char* name)
{
    return name[0] == '/' || (std::isalpha((unsigned char)name[0]) && name[1] == ':');
}

}  // namespace

void JoinPath(const char* directory, const char* name, char* out, int room)
{
    size_t length = std::strlen(directory);
    bool endsInSeparator = length > 0 && (directory[length - 1] == '/' || directory[length - 1] == '\\');
    int written = StandsAlone(name) || length == 0 ? std::snprintf(out, (size_t)room, "%s", name)
                                                   : std::snprintf(out, (size_t)room, "%s%s%s", directory,
                                                                   endsInSeparator ? "" : "/", name);
    if (written < 0 || written >= room) out[0] = 0;
}

void AbsolutePath(const char* path, char* out, int room)
{
    if (StandsAlone(path) || path[0] == 0) {
        int written = std::snprintf(out, (size_t)room, "%s", path);
        if (written < 0 || written >= room) out[0] = 0;
        return;
    }
    char here[HOST_PATH_ROOM];
    if (!getcwd(here, sizeof here)) {
        out[0] = 0;
        return;
    }
    while (path[0] == '.' && path[1] == '/') path += 2;
    if (std::strcmp(path, ".") == 0) path = "";
    if (path[0] == 0) {
        std::snprintf(out, (size_t)room, "%s", here);
        return;
    }
    JoinPath(here, path, out, room);
}

void WritePathKey(const char* key, const char* path)
{
    char absolute[HOST_PATH_ROOM];
    AbsolutePath(path, absolute, sizeof absolute);
    if (path[0] && !absolute[0]) return;
    WriteProfileString(PROFILE_SECTION, key, absolute);
}
