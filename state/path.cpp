// The one join of a directory and a name that every chooser, the Add and the
// drop use.
#include <cctype>
#include <cstdio>
#include <cstring>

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
    int written = StandsAlone(name) || length == 0
                      ? std::snprintf(out, (size_t)room, "%s", name)
                      : std::snprintf(out, (size_t)room, "%s%s%s", directory, endsInSeparator ? "" : "/", name);
    if (written < 0 || written >= room) out[0] = 0;
}
