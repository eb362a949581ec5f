// The option word and the profile keys of the section [KOV]: read once at
// start-up, SETTINGS written back when a dialog commits a change.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/kernel/kernel.h"
#include "state/state.h"

Options optionState = {0xFFFF, 0xFFFF, "", "", "", ""};
ChooserState chooserState;

void ResetOptions()
{
    optionState = Options{0xFFFF, 0xFFFF, "", "", "", ""};
}

void ResetChooserState()
{
    chooserState = ChooserState{};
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
    GetProfileString(PROFILE_SECTION, "extexsion", ".DOC", optionState.addDefaultExtension, SPEC_ROOM);
    GetProfileString(PROFILE_SECTION, "DefaultSpecs", "*.DOC", optionState.addFileSpec, SPEC_ROOM);
    std::snprintf(optionState.folderExtension, sizeof optionState.folderExtension, ".KOV");
    chooserState.chooserDirectory[0] = 0;
    optionState.SettingsFlags = ReadSettingsKey();
    GetProfileString(PROFILE_SECTION, "DefaultFolder", "", optionState.defaultFolder,
                     sizeof optionState.defaultFolder);
    GetProfileString(PROFILE_SECTION, "DefaultPath", "", chooserState.chooserDirectory,
                     sizeof chooserState.chooserDirectory);
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", chooserState.chooserDirectory);
}

void WriteSettings()
{
    char text[8];
    std::snprintf(text, sizeof text, "%u", (unsigned)optionState.SettingsFlags);
    WriteProfileString(PROFILE_SECTION, "SETTINGS", text);
}

int CommitPendingSettings()
{
    if (optionState.pendingSettings == optionState.SettingsFlags) return 0;
    optionState.SettingsFlags = optionState.pendingSettings;
    WriteSettings();
    return 1;
}
