// The full name of a file chosen in a chooser: the directory it listed and
// the name typed or picked there.
#include "shell/shell.h"

#include <cstdio>
#include <cstring>

void JoinChosenPath(const char* directory, const char* name, char* out, int room)
{
    // A name typed with its whole path already says where it is; an empty
    // directory leaves the name to the current directory.
    bool standsAlone = name[0] == '/' || directory[0] == 0;
    size_t length = std::strlen(directory);
    const char* separator = length > 0 && directory[length - 1] == '/' ? "" : "/";
    int written = standsAlone ? std::snprintf(out, (size_t)room, "%s", name)
                              : std::snprintf(out, (size_t)room, "%s%s%s", directory, separator, name);
    // A path that does not fit would name another file: nothing is kept.
    if (written < 0 || written >= room) out[0] = 0;
}
