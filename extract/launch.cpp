// Starting the application of an extracted file's extension, as the
// [Extensions] section of WIN.INI names it.
#include <cstdio>
#include <cstring>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"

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

// How long a launched program is watched: xdg-open that finds no
// application for a file ends within a tenth of a second; a program still
// running after this is taken as started.
const int LAUNCH_SETTLE_MS = 1000;

// WinExec's answer for a program that could not be started, in words.
const char* LaunchFailureReason(UINT started)
{
    switch (started) {
    case 2:
    case 3: return "program not found";
    case 5: return "not allowed to run";
    case 11: return "not a program";
    default: return "cannot be started";
    }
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

int LaunchApplication(const char* target, const char* path)
{
    char commandLine[ENTRY_ROOM + HOST_PATH_ROOM + 4];
    if (!BuildLaunchCommand(target, path, commandLine, sizeof commandLine)) return 0;
    int status;
    UINT started = WinExecWatched(commandLine, SW_SHOWNORMAL, LAUNCH_SETTLE_MS, &status);
    if (started > 31 && status <= 0) return 1;
    char why[48];
    if (started <= 31)
        std::snprintf(why, sizeof why, "%s", LaunchFailureReason(started));
    else if (status > 128)
        std::snprintf(why, sizeof why, "ended by signal %d", status - 128);
    else
        std::snprintf(why, sizeof why, "exit status %d", status);
    std::snprintf(programState.messageText, sizeof programState.messageText, "?Launch Failed - %s: %s", commandLine, why);
    ShowQuestionBox(GetFocus(), programState.messageText);
    return -1;
}
