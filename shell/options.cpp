// The option word and the profile keys of the section [KOV]: read once at
// start-up, SETTINGS written back when a dialog commits a change.
#include "shell/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/kernel/kernel.h"
#include "store/store.h"

WORD SettingsFlags = 0xFFFF;
WORD pendingSettings = 0xFFFF;
char addFileSpec[SPEC_ROOM];
char addDefaultExtension[SPEC_ROOM];
char folderExtension[SPEC_ROOM];
char chooserDirectory[HOST_PATH_ROOM];
char chosenDirectory[HOST_PATH_ROOM];

namespace {

// SETTINGS as the program writes it, "%u" text from 0 to 65535; anything
// else counts as absent, so that a mangled value shows every column rather
// than none.
WORD ReadSettingsKey()
{
    char text[32];
    GetProfileString(PROFILE_SECTION, "SETTINGS", "", text, sizeof text);
    const char* p = text;
    while (*p == ' ') p++;
    if (!std::isdigit((unsigned char)*p)) return 0xFFFF;
    char* end = nullptr;
    unsigned long value = std::strtoul(p, &end, 10);
    while (*end == ' ') end++;
    if (*end != 0 || value > 0xFFFF) return 0xFFFF;
    return (WORD)value;
}

}  // namespace

void ReadProfile()
{
    GetProfileString(PROFILE_SECTION, "extexsion", ".DOC", addDefaultExtension, SPEC_ROOM);
    GetProfileString(PROFILE_SECTION, "DefaultSpecs", "*.DOC", addFileSpec, SPEC_ROOM);
    std::snprintf(folderExtension, sizeof folderExtension, ".KOV");
    chooserDirectory[0] = 0;
    SettingsFlags = ReadSettingsKey();
    GetProfileString(PROFILE_SECTION, "DefaultFolder", "", folderState.currentFileName,
                     sizeof folderState.currentFileName);
    GetProfileString(PROFILE_SECTION, "DefaultPath", "", chooserDirectory, sizeof chooserDirectory);
    std::snprintf(chosenDirectory, sizeof chosenDirectory, "%s", chooserDirectory);
}

void WriteSettings()
{
    char text[8];
    std::snprintf(text, sizeof text, "%u", (unsigned)SettingsFlags);
    WriteProfileString(PROFILE_SECTION, "SETTINGS", text);
}

int CommitPendingSettings()
{
    if (pendingSettings == SettingsFlags) return 0;
    SettingsFlags = pendingSettings;
    WriteSettings();
    return 1;
}
