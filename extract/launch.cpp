// Starting the application of an extracted file's extension, as the
// [Extensions] section of WIN.INI names it.
#include <cstdio>
#include <cstring>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"

namespace {

// An [Extensions] entry is read into this room, as the original did.
const int ENTRY_ROOM = 80;

// The file name: the target after its last separator.
const char* FileNameOf(const char* target)
{
    const char* name = target;
    for (const char* p = target; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

}  // namespace

int BuildLaunchCommand(const char* target, const char* argument, char* commandLine, int room)
{
    const char* dot = std::strchr(FileNameOf(target), '.');
    if (!dot) return 0;
    char extension[HOST_PATH_ROOM];
    std::snprintf(extension, sizeof extension, "%.*s", (int)std::strcspn(dot + 1, " "), dot + 1);
    if (!extension[0]) return 0;
    char entry[ENTRY_ROOM];
    GetProfileString("Extensions", extension, "", entry, sizeof entry);
    const char* program = entry + std::strspn(entry, " ");
    int programLength = (int)std::strcspn(program, " ");
    if (programLength == 0) return 0;
    // The program would take a name beginning with "-" for an option, and
    // blanks before the name would be lost between the two words.
    const char* prefix = argument[0] == '-' || argument[0] == ' ' || argument[0] == '\t' ? "./" : "";
    int n = std::snprintf(commandLine, (size_t)room, "%.*s %s%s", programLength, program, prefix, argument);
    return n >= 0 && n < room;
}

void LaunchApplication(const char* target, const char* path)
{
    char commandLine[ENTRY_ROOM + HOST_PATH_ROOM + 4];
    if (BuildLaunchCommand(target, path, commandLine, sizeof commandLine))
        WinExec(commandLine, SW_SHOWNORMAL);
}
