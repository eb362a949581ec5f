// The option word and the profile keys of the section [KOV]: read once at
// start-up, SETTINGS written back when a dialog commits a change.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/kernel/kernel.h"
#include "state/state.h"

Options options = {0xFFFF, 0xFFFF, "", "", "", ""};
ChooserState chooser;

void ResetOptions()
{
    options = Options{0xFFFF, 0xFFFF, "", "", "", ""};
}

void ResetChooserState()
{
    chooser = ChooserState{};
}

namespace {

// SETTINGS as the program writes it, "%u" text from 0 to 65535; anything
// else counts as absent, so that a mangled value shows every column rather
// than none. Absent, every option is on except the two that would make a
// first Add record a disk label or delete the user's original: a first Add
// files a copy and keeps the file it came from.
WORD ReadSettingsKey()
{
    char text[32];
    GetProfileString(PROFILE_SECTION, "SETTINGS", "", text, sizeof text);
    const char* p = text;
    while (*p == ' ') p++;
    if (!std::isdigit((unsigned char)*p)) return SF_FIRST_START;
    char* end = nullptr;
    unsigned long value = std::strtoul(p, &end, 10);
    while (*end == ' ') end++;
    if (*end != 0 || value > 0xFFFF) return SF_FIRST_START;
    return (WORD)value;
}

}  // namespace

void ReadProfile()
{
    GetProfileString(PROFILE_SECTION, "extexsion", ".DOC", options.addDefaultExtension, SPEC_ROOM);
    GetProfileString(PROFILE_SECTION, "DefaultSpecs", "*.DOC", options.addFileSpec, SPEC_ROOM);
    std::snprintf(options.folderExtension, sizeof options.folderExtension, ".KOV");
    chooser.chooserDirectory[0] = 0;
    options.SettingsFlags = ReadSettingsKey();
    GetProfileString(PROFILE_SECTION, "DefaultFolder", "", options.defaultFolder,
                     sizeof options.defaultFolder);
    GetProfileString(PROFILE_SECTION, "DefaultPath", "", chooser.chooserDirectory,
                     sizeof chooser.chooserDirectory);
    std::snprintf(chooser.chosenDirectory, sizeof chooser.chosenDirectory, "%s", chooser.chooserDirectory);
}

void WriteSettings()
{
    char text[8];
    std::snprintf(text, sizeof text, "%u", (unsigned)options.SettingsFlags);
    WriteProfileString(PROFILE_SECTION, "SETTINGS", text);
}

int CommitPendingSettings()
{
    if (options.pendingSettings == options.SettingsFlags) return 0;
    options.SettingsFlags = options.pendingSettings;
    WriteSettings();
    return 1;
}
