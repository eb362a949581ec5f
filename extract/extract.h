// Extraction: copying a stored document out of the open folder, or from the
// External Volume it lies on, into a new file, and starting the application
// of its extension on it. This header is what other folders may call.
#pragma once

#include "platform/win.h"
#include "resources/KOV.h"
#include "store/store.h"

// ---- Extracting a document --------------------------------------------------
// What ExtractDocument acts on and whether its dialog waits for the user.
enum ExtractMode {
    // The selected document of the main window; the dialog waits.
    ExtractSelected = EXTRACT_SELECTED,
    // The selected document under its proposed name; the dialog confirms
    // itself (the double click).
    ExtractSelectedNow = EXTRACT_SELECTED_NOW,
    // programState.CurrentDocument as the caller set it; the dialog waits (each document
    // picked in Search, and the retry after a target that could not be made).
    ExtractCurrent = EXTRACT_CURRENT
};

// Runs the whole extraction of one document: the Extract dialog, the new
// target file, the copy (asking for the drive of an External Volume
// document) and the launch, then a box with the full path written. With no
// document to act on (no folder, an empty folder, a selection past the end,
// no programState.CurrentDocument) nothing happens.
// Answers 1 when the document was copied, 0 when nothing was (cancelled,
// deleted, nothing to act on), -1 on a failure already shown. The dialogs and
// boxes belong to the window that has the focus.
int ExtractDocument(int mode);

// "EXTRACT": shows the document's index entry and proposes the target name;
// edits SF_LAUNCH and commits it on OK and on Cancel. The mode comes as the
// initialisation value. Ends with 1 when confirmed, the target name then in
// extractTarget.name; 0 when cancelled or the document is deleted.
BOOL EXDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// "MV": asks for the drive that holds the volume named by
// extractVolumeRef. Ends with the character code of the letter typed (in the
// case typed), -1 when cancelled.
BOOL MOUNTVOLUME(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Names ------------------------------------------------------------------
// Room for a name rebuilt from a 12-character stored name.
#define REBUILT_NAME_ROOM 16

// The file name rebuilt from a stored name: its first blank-separated word;
// when that has at most 8 characters, the word, "." and the second word
// (nothing when there is none); when longer, its first 8 characters, "." and
// at most 3 more of it. LETTER  DOC gives LETTER.DOC, BUDGET93XLS gives
// BUDGET93.XLS, README gives README. A stored name is foreign input: the
// result is one path component ("/" and "\" as "_", never "." or "..") that
// names a file in the directory it is joined to (no drive letter: "C:" as "C_").
void RebuildFileName(const char* fileName, char* out, int room);
// The host file name of a stored name: the rebuilt name written as UTF-8 by
// the text layer's one rule (a Windows-1252 "caf\xe9.txt" becomes UTF-8
// "café.txt"), for the targets extraction creates. The External Volume file
// keeps the rebuilt name's own bytes: that is how the volume names it.
#define HOST_NAME_ROOM (3 * REBUILT_NAME_ROOM)
void HostFileName(const char* fileName, char* out, int room);

// The External Volume file as the original names it: the drive letter, ":",
// the VolumeRef text after its first ":" (nothing without one) and the name.
// The text after the letter keeps the volume's "\" separators.
void BuildExternalName(int letter, const char* volumeRef, const char* name, char* out, int room);
// The host path of such a name through the drive table into `path`; a name
// ending in "." also finds the file without the dot, as the volume's own
// system did. 0 (path empty) when the drive is unknown.
int ResolveExternalName(const char* shown, char* path, int room);

// ---- The copy ---------------------------------------------------------------
// The file being extracted into: the name as the user confirmed it, the host
// path created for it (a name on a drive letter resolved through the drive
// table) and its stream while it is open.
struct ExtractTarget {
    char name[HOST_PATH_ROOM];
    char path[HOST_PATH_ROOM];
    DosStream* stream;
};
extern ExtractTarget extractTarget;

// The VolumeRef text of the External Volume document being extracted, which
// the Mount Volume dialog shows.
extern char extractVolumeRef[VOLUME_REF_ROOM];

// Creates extractTarget.name new (never over an existing file) and opens its
// stream. On failure shows "?Open Failed, File already exits - %s", "?Open
// Failed, Too Many open files" or "?Open Failed for file - %s" (question-mark
// icon) and answers 0; 1 when created.
int CreateExtractTarget();

// Where an External Volume document's file lies, asked once its VolumeRef
// text is in extractVolumeRef: the name shown in messages into `shown` and
// the host path into `path` (empty when the drive is unknown), both of room
// bytes. Answers 1 to go on, 0 when the user cancelled.
typedef int (*ExternalLocator)(const char* name, char* shown, char* path, int room);

enum ExtractCopyResult {
    EXTRACT_COPIED = 0,  // every byte is in the target, which is closed
    EXTRACT_CANCELLED,   // the locator cancelled; the target is removed
    EXTRACT_FAILED       // shown; the target removed, or kept with what a
                         // damaged folder held
};

// Copies the document into the created target and closes it: from the folder
// file, or from the file `locate` names for an External Volume document
// (`name` is the rebuilt name). A folder that ends before the document's size
// stops the copy and shows "?Document is damaged - %s" with the target name;
// the target keeps what was copied. The folder stream is left at its end.
ExtractCopyResult CopyIntoTarget(const DocNode* node, const char* name, ExternalLocator locate);

// ---- Launching --------------------------------------------------------------
// The command line that starts the application of the target's extension (the
// text after the first "." of its file name, up to a blank) as [Extensions]
// gives it: the first word of the entry, a blank and `argument`. 0 when there
// is nothing to launch (no ".", no entry, an empty one).
int BuildLaunchCommand(const char* target, const char* argument, char* commandLine, int room);
// Starts the application on the extracted file when there is one for its
// extension. A launch that fails (a program that cannot be started, or one
// that ends at once with a nonzero status, as xdg-open does when it finds no
// application) shows "?Launch Failed - COMMAND: REASON" ("exit status 3",
// "program not found"). Answers 1 when launched, 0 when there is nothing to
// launch, -1 when the launch failed (shown).
int LaunchApplication(const char* target, const char* path);
