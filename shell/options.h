// The option word and the profile keys of the section [KOV].
#pragma once

#include "platform/win.h"

#define SF_COL_ID 0x0001
#define SF_COL_NAME 0x0002
#define SF_COL_SIZE 0x0004
#define SF_COL_DATE 0x0008
#define SF_COL_TO 0x0010
#define SF_COL_FROM 0x0020
#define SF_COL_SUBJECT 0x0040
#define SF_DELETE_ADDED 0x0080
#define SF_LAUNCH 0x0100
#define SF_SEARCH_INDEX 0x0200
#define SF_SEARCH_TEXT 0x0400
#define SF_MATCH_CASE 0x0800
#define SF_EXTERNAL_VOLUME 0x2000
#define SF_DBLCLK_EXTRACT 0x4000
#define SF_DBLCLK_VIEW 0x8000
#define SF_ALL_COLUMNS 0x007F

#define PROFILE_SECTION "KOV"
#define SPEC_ROOM 13

extern WORD SettingsFlags;
extern WORD pendingSettings;
extern char addFileSpec[SPEC_ROOM];
extern char addDefaultExtension[SPEC_ROOM];
extern char folderExtension[SPEC_ROOM];
extern char chooserDirectory[HOST_PATH_ROOM];
extern char chosenDirectory[HOST_PATH_ROOM];

// Reads the five keys of [KOV] (start-up).
void ReadProfile();
// Writes SettingsFlags to the SETTINGS key.
void WriteSettings();
// A dialog's commit: when pendingSettings differs from SettingsFlags, copies
// it and writes SETTINGS. Answers 1 when it wrote.
int CommitPendingSettings();
