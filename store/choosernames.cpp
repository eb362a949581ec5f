// The choosers' name handling, apart from their dialogs.
#include "store/choosernames.h"

#include <cstdio>
#include <cstring>

#include "state/state.h"

void SplitPath(const char* text, char* directory, int directoryRoom, char* name, int nameRoom)
{
    const char* split = nullptr;
    for (const char* p = text + std::strlen(text); p > text; p--) {
        if (p[-1] == ':' || p[-1] == '/') {
            split = p;
            break;
        }
    }
    if (!split) split = text;
    std::snprintf(directory, (size_t)directoryRoom, "%.*s", (int)(split - text), text);
    std::snprintf(name, (size_t)nameRoom, "%s", split);
}

void AdoptSpecExtension(const char* pattern)
{
    const char* dot = std::strchr(pattern, '.');
    // "*.txt" makes ".txt" the default, while "*" and "*.t?" leave the old one standing.
    if (!dot || std::strpbrk(dot, "*?")) return;
    if (std::strlen(dot) >= sizeof optionState.addDefaultExtension) return;
    std::snprintf(optionState.addDefaultExtension, sizeof optionState.addDefaultExtension, "%s", dot);
}

int AppendDefaultExtension(char* name, int room, const char* extension)
{
    if (std::strchr(name, '.')) return 1;
    size_t length = std::strlen(name);
    // An exact fit is refused because the NUL needs a byte: "memo" and ".txt" need a room of 9.
    if (length + std::strlen(extension) >= (size_t)room) return 0;
    std::memcpy(name + length, extension, std::strlen(extension) + 1);
    return 1;
}
