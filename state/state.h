// The program's bottom floor: the values every folder reads and the few
// helpers they share. The option word and the profile keys, the choosers'
// directories, the program's own values (the main window, what dialogs hand
// back, the shared message text), the index view's selection and scroll
// place, the help state, the document as the program holds it with its
// DocumentLine, and one helper per kind of message box. Every program folder
// may call what this header lists; it calls only the platform.
#pragma once

#include "platform/dos/dos.h"
#include "platform/win.h"

// ---- The version ----------------------------------------------------------
extern const WORD versionMajor;    // 2
extern const WORD versionMinor;    // 17
extern const WORD versionRelease;  // 1

// ---- The option word and the profile keys of [KOV] ------------------------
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
// The option word of a user without a SETTINGS key (57215).
#define SF_FIRST_START (0xFFFF & ~(SF_DELETE_ADDED | SF_EXTERNAL_VOLUME))

#define PROFILE_SECTION "KOV"
#define SPEC_ROOM 13

struct Options {
    WORD SettingsFlags;                   // the option word in force
    WORD pendingSettings;                 // a dialog's copy until it commits
    char addFileSpec[SPEC_ROOM];          // DefaultSpecs: the Add chooser's pattern
    char addDefaultExtension[SPEC_ROOM];  // extexsion
    char folderExtension[SPEC_ROOM];      // appended to a new folder's bare name
    // DefaultFolder as read at start-up: the folder to open when the command
    // line names none.
    char defaultFolder[HOST_PATH_ROOM];
};
extern Options optionState;
// Every option as before ReadProfile: all bits set, no keys read.
void ResetOptions();

struct ChooserState {
    // The directory the choosers list first: DefaultPath, then the directory
    // of the last Add.
    char chooserDirectory[HOST_PATH_ROOM];
    // The directory of the file chosen in a chooser (or of a dropped file):
    // the document being added lies there under folderState.currentFileName.
    char chosenDirectory[HOST_PATH_ROOM];
};
extern ChooserState chooserState;
void ResetChooserState();

// Reads the keys of [KOV] (start-up) into optionState and chooserState.
void ReadProfile();
// Writes optionState.SettingsFlags to the SETTINGS key.
void WriteSettings();
// A dialog's commit: when pendingSettings differs from SettingsFlags, copies
// it and writes SETTINGS. Answers 1 when it wrote.
int CommitPendingSettings();

// ---- The program's own values ---------------------------------------------
// The program-wide text in which messages are formatted before they are
// shown; callers put the FailureBox's context text here.
#define MESSAGE_TEXT_ROOM (HOST_PATH_ROOM + 256)

struct ProgramState {
    HINSTANCE appInstance;
    // 0 before the main window exists and after it is gone.
    HWND mainWindow;
    // 1 when the user confirmed a dialog and its action was carried out,
    // else 0; the Delete command keeps the Delete dialog's result here.
    WORD dialogResult;
    // The DocNode being worked on: the document the Extract dialog shows and
    // extraction copies, 0 for none. It belongs to the folder's DocList and
    // is never freed through here.
    HGLOBAL CurrentDocument;
    char messageText[MESSAGE_TEXT_ROOM];
};
extern ProgramState programState;
void ResetProgramState();

// The one failure that ends the program (a folder whose end cannot be
// reached while an index block is appended): `text` and a line end on the
// standard error stream, then exit status 1.
[[noreturn]] void EndProgramOnFailure(const char* text);

// ---- The index view -------------------------------------------------------
// Positions run to 65,534 in a folder of 65,535 documents, beyond a 16-bit
// signed value, so the view keeps them as ints. The main window draws it;
// Extract and View read the selection.
struct IndexView {
    int topIndex;       // list position of the document on the first row
    int hOffset;        // characters cut from the left of every line
    int visibleRows;    // document rows under the header (each paint)
    int selectedIndex;  // list position of the selection, -1 for none
    int highlightRow;   // screen row of the drawn bar, 0 for none
    int lineWidth;      // width of a DocumentLine (each paint)
    int clientColumns;  // characters across the client area (each paint)
    int cursorColumn;   // column of the cell cursor on the selected row
};
extern IndexView indexView;
// At the top, nothing selected.
void ResetIndexView();

// ---- Help -----------------------------------------------------------------
struct HelpState {
    WORD helpMode;  // 1 while the next menu command shows its help
    WORD helpUsed;  // 1 once WinHelp was asked to show a file
    char currentHelpFile[HOST_PATH_ROOM];
    char mainHelpFile[HOST_PATH_ROOM];
    char notesHelpFile[HOST_PATH_ROOM];
    HCURSOR helpCursor;  // 0 when the cursor could not be loaded
    HHOOK hook;
    FARPROC hookProc;
};
extern HelpState helpState;
void ResetHelpState();

// Every group above back to its value at the start, as one reset: for a
// fixture that starts each test afresh.
void ResetState();

// Shows the help cursor, when there is one.
void SetHelpCursor();
// WM_SETCURSOR in a dialog that shows the help cursor while help mode is on
// (the Add Document dialog, the About box): TRUE when it set the cursor.
BOOL SetHelpCursorIfHelpMode();

// ---- The main window's frame ----------------------------------------------
// The window title: "Quorvane - %s" with the folder's name, "Quorvane" for
// none (a null or empty name).
void SetMainTitle(const char* folderName);
// Runs the named dialog template modally with its procedure, owned by the
// main window, through a procedure instance; answers DialogBox's result.
int RunModalDialog(LPCSTR templateName, DLGPROC proc);

// ---- Paths ----------------------------------------------------------------
// The full path of a file named in a directory into `out` (room bytes): the
// directory, a "/" unless it ends in one, and the name. A name that begins
// with "/" or a drive letter ("A:") stands alone, and so does any name when
// the directory is empty (it is then the current directory's). Empty when the
// path does not fit, which would name another file.
void JoinPath(const char* directory, const char* name, char* out, int room);
// `path` made absolute against the current directory ("./" steps dropped); a
// path from "/" or on a drive letter stays as it is. Empty when it does not
// fit or the current directory is unknown.
void AbsolutePath(const char* path, char* out, int room);
// Writes a key of [KOV] that names a place (DefaultFolder, DefaultPath) as an
// absolute path, so that the next start finds it from any directory; an
// empty path is written empty, and one that cannot be made absolute is not
// written.
void WritePathKey(const char* key, const char* path);

// ---- Failures ---------------------------------------------------------------
// Each step of the store and of extraction that can fail on the host, with
// the spot number its "?Disk Error" box shows, so that the number tells which
// step failed. The steps without a "?Disk Error" box (an open, a close, a
// delete, whose boxes keep their own texts and spots, and a compaction) are
// numbered on, apart from the boxes' numbers.
enum StoreStep {
    STEP_NONE = 0,
    STEP_ADD_LOCK = 1,            // the add's lock and its seek to the end
    STEP_ADD_DROP_TAIL = 2,       // cutting off the bytes a killed add left
    STEP_ADD_BLOCK_WRITE = 3,     // a new index block, written and synced
    STEP_ADD_BLOCK_LINK = 4,      // the old last block's link to it
    STEP_ADD_DATA_SEEK = 5,       // the seek to the end before the copy
    STEP_ADD_DATA_WRITE = 6,      // the copy of the document and its trailer
    STEP_ADD_REF_SEEK = 7,        // the seek to the end before a VolumeRef
    STEP_ADD_REF_WRITE = 8,       // the VolumeRef text and its trailer
    STEP_ADD_DATA_SYNC = 9,       // the bytes synced before an entry points at them
    STEP_ADD_ID_WRITE = 10,       // lastDocId, written and synced
    STEP_ADD_ENTRY_WRITE = 11,    // the index entry, written and synced
    STEP_NEW_FOLDER_WRITE = 12,   // a new folder's header and first block
    STEP_EXTRACT_COPY = 13,       // a document's bytes into the target
    STEP_EXTRACT_CLOSE = 14,      // the target closed
    STEP_ADD_INDEX_READ = 15,     // the header and index read before an add
    STEP_FOLDER_OPEN = 20,        // the folder file opened
    STEP_SOURCE_OPEN = 21,        // the document to add opened
    STEP_CREATE_NEW = 22,         // a new file made: an extraction's target, a folder
    STEP_REFUSED = 23,            // what a step was given refused: a damaged, read-only,
                                  // replaced or full folder, a source it cannot take
    STEP_SOURCE_CLOSE = 24,       // the document read for its fields closed
    STEP_DELETE_SEEK = 25,        // the seek to a deleted document's slot
    STEP_DELETE_WRITE = 26,       // its flags word, written and synced
    STEP_COMPACT_TEMPORARY = 30,  // the new folder created beside the old
    STEP_COMPACT_LOCK = 31,       // the folder locked
    STEP_COMPACT_WRITE = 32,      // the new folder written and synced
    STEP_COMPACT_CLOSE = 33,      // the new folder closed
    STEP_COMPACT_REPLACE = 34,    // the new folder put in the old one's place
    STEP_INTERNAL = 40,           // a memory block that cannot be had or locked: the
                                  // program's own, its spot in the FailureBox alone
};

// What failed last: the step (a StoreStep), the host's errno as the failing
// call left it (0 when the host gave none),
// the file it worked on ("" when it is the open folder or none), and the
// program's message as its box shows it, without the system's reason.
struct StoreError {
    int step;
    int hostErrno;
    char file[HOST_PATH_ROOM];
    char text[MESSAGE_TEXT_ROOM];
};
extern StoreError lastStoreError;
// Notes a failure as the last one, without showing anything.
void NoteStoreError(int step, int hostErrno, const char* file, const char* text);
// Nothing failed: for a caller about to run a step whose failure it reports.
void ClearStoreError();
// Where a failure goes instead of its box: kov, which has no windows, tells
// each one on a line of its own. Null (the start) shows the boxes.
typedef void (*FailureTeller)(const StoreError* error);
void SetFailureTeller(FailureTeller teller);
// Why a failure failed, as kov tells it after the file: the host's reason
// where it gave one, else the program's text.
const char* StoreErrorReason(const StoreError* error);

// ---- Message boxes --------------------------------------------------------
// A box waits for the user, and while a folder's lock is held every other
// reader and writer of that folder (kov list, kov watch, a second Quorvane)
// would wait with it. So between HoldMessages and TellHeldMessages no box is
// shown: each one (of ShowMessage and of every helper below) is kept, in
// order, and the outermost TellHeldMessages, called once the lock is gone,
// shows them. A kept box answers IDOK.
void HoldMessages();
void TellHeldMessages();
// Whether the boxes held have filled the room kept for them: a caller that
// holds many steps under one lock (a batch of adds) ends the hold before the
// next box would be lost.
bool HeldMessagesFull();
// Ends a hold with the boxes kept since it began untold: for a caller that
// tells what failed its own way.
void DropHeldMessages();
// Nothing held, no hold: for a fixture that starts each test afresh.
void ResetHeldMessages();
// A box with `text`, no caption and `style`, owned by `owner`, or kept while
// messages are held; MessageBox's answer.
int ShowMessage(HWND owner, const char* text, UINT style);
// A box with `text`, no caption and the question-mark icon, owned by `owner`.
void ShowQuestionBox(HWND owner, const char* text);
// Each helper below notes its failure as lastStoreError, then shows it (or
// hands it to the failure teller).
// Shows "Crash %s -  %d." with programState.messageText and n, owned by the focus
// window, no caption, question-mark icon; noted as STEP_INTERNAL.
void FailureBox(int n);
// FailureBox(n) for a failed step of the host, whose box shows no system's
// reason: noted as failed `step` with the host's `error` (errno as the
// failing call left it) on `file` ("" for the open folder).
void FailureBoxOf(int n, int step, int error, const char* file);
// FailureBox with `spot` and the system's reason for `error` (an errno
// value) on a second line, for a failed open, create, read or write of the
// host; noted as failed `step` on `file`.
void ShowFailure(int spot, int step, int error, const char* file);
// A box with `text` that refuses what the user asked for, noted as
// STEP_REFUSED.
void ShowRefusal(HWND owner, const char* text);
// "?Disk Error" through FailureBox, with the spot number of `step` (a
// StoreStep), noted with the host's `error` (errno as the failing call left
// it) and the file it wrote, when not the open folder.
void ShowDiskError(int step, int error, const char* file = "");
// The box of a failed exclusive create of `name`: "?Open Failed, File already
// exits - %s", "?Open Failed, Too Many open files" or "?Open Failed for file
// - %s", owned by `owner`, with the system's reason (errno as the create left
// it) on a second line.
void ShowCreateFailure(HWND owner, DosCreateResult result, const char* name);

// ---- The document as the program holds it ---------------------------------
// One movable global block per document of the open folder (the DocList).
// Links are handles, 0 meaning none. On this port handles are 32-bit, so the
// links are wider than the original 16-bit handles. The fields are the
// original's; `flags` and `size` stand beside the other numbers so that a
// node takes 128 bytes, the room of its index slot, where loading makes it.
struct DocNode {
    HGLOBAL next;
    HGLOBAL prev;
    WORD docId;
    WORD flags;
    DWORD entryPos;  // pos of the IndexEntry's docId word
    DWORD dataPos;
    DWORD size;
    char to[21];
    char from[21];
    char subject[41];
    int16_t year;  // as stored, or as entered for a node made by an add
    int16_t month;
    int16_t day;
    char fileName[13];
};

// ---- The DocumentLine -----------------------------------------------------
// A document as one line of fixed-width columns, for the columns chosen in
// the option word. Room enough for any line: seven columns, dates of any
// 16-bit value.
#define DOC_LINE_ROOM 192

// The header of the columns in `flags` into `out`; answers the line width
// (the sum of the present columns' header widths, 124 with all seven).
int BuildHeaderLine(WORD flags, char* out);
// The line width alone.
int lineWidth(WORD flags);
// The DocumentLine of `node` for the columns in `flags`; answers its length.
int BuildDocumentLine(const DocNode* node, WORD flags, char* out);
// The columns one at a time, as the header and the DocumentLine show them:
// how many of the seven `flags` has, and the header or the text (with its
// leading blank and its padding) of the present column `column`, counted
// from 0 in the line's order, into `out` (room DOC_LINE_ROOM). Both answer
// the length, 0 for a column that is not there.
int ColumnCount(WORD flags);
int BuildColumnHeader(WORD flags, int column, char* out);
int BuildColumnText(const DocNode* node, WORD flags, int column, char* out);
// A To, From or Subject field as a dialog shows it: its text without the
// blanks that pad it to its width (the document line pads its columns, a
// field's value is what was typed or read), into `out` of `room` bytes.
void CopyFieldValue(const char* field, char* out, int room);
