// The folder store: the records of a folder file, the in-memory document list
// of the open folder, opening and closing, storing and marking documents, and
// creating a folder. This header is what other folders may call.
#pragma once

#include <vector>

#include "platform/dos/dos.h"
#include "platform/win.h"
#include "state/state.h"

// ---- Folder file layout ---------------------------------------------------
#define FOLDER_HEADER_SIZE 256
#define FOLDER_FIRST_BLOCK_POS 256
#define FOLDER_SLOTS_PER_BLOCK 128
#define INDEX_ENTRY_SIZE 128
#define INDEX_ENTRY_USED 107
#define FOLDER_FRESH_SIZE 16644  // header + first block
#define POS_LAST_DOC_ID 13
#define ENTRY_FLAGS_OFFSET 105
#define DOC_TRAILER 0x1A

#define FLAG_DELETED 0x0001
#define FLAG_EXTERNAL 0x0002

struct FolderHeader {
    WORD version;
    DWORD firstBlockPos;
    WORD slotsPerBlock;
    BYTE createdYear;   // years since 1900
    BYTE createdMonth;  // 0 = January
    BYTE createdDay;
    WORD lastDocId;  // at pos 13
};

struct IndexEntry {
    WORD docId;  // 0 marks a free slot
    DWORD dataPos;
    char to[20];
    char from[20];
    char subject[40];
    BYTE year, month, day;
    char fileName[12];
    DWORD size;
    WORD flags;
};

// Record readers and writers over the folder stream, byte by byte,
// little-endian. Each answers 0, or -1 when the stream failed or ended.
int ReadFolderHeader(DosStream* s, FolderHeader* h);               // seeks to 0
int WriteFolderHeaderRecord(DosStream* s, const FolderHeader* h);  // at the current pos
// The one codec of the IndexEntry: its fields to and from the first 107
// bytes (INDEX_ENTRY_USED) of a slot, at their offsets in the slot.
void DecodeIndexEntry(const BYTE* slot, IndexEntry* e);
void EncodeIndexEntry(const IndexEntry* e, BYTE* slot);
// The encoded entry written at the current pos.
int WriteIndexEntryRecord(DosStream* s, const IndexEntry* e);
// A text field as stored: the characters (at most width - 1), a NUL, blanks.
void StoreTextField(char* field, int width, const char* text);
// The 12-character stored file name of a file name or path (without NUL).
void BuildStoredFileName(const char* path, char stored[12]);

// ---- The folder's lock -----------------------------------------------------
// Every write into the folder holds its exclusive lock and every read of it a
// shared one. A box waits for the user, and every other reader or writer
// would wait with it, so what a step under the lock has to tell is held
// (HoldMessages) and told once the lock is gone. 0, or -1 when the host
// refused the lock; either way UnlockFolderThenTell ends it.
int LockFolder(DosStream* folder);
int LockFolderShared(DosStream* folder);
// DosUnlock's answer, after which the boxes held are shown.
int UnlockFolderThenTell(DosStream* folder);

// ---- The document list ----------------------------------------------------
// What tells that another writer changed the open folder.
struct FolderStamp {
    DosFileStamp file;
};
// The DocNode of every document of the open folder, in index order (DocNode
// is in state/state.h).
struct FolderState {
    WORD folderOpen;
    // The name of the file being worked on, in one of three roles, one at a
    // time: the folder to open or create (from the command line, DefaultFolder
    // or a chooser: the name typed or picked there, joined to its directory by
    // the folder commands), then, during an add, the document being added
    // (a name in chooserState.chosenDirectory, or a dropped file's whole path).
    char currentFileName[HOST_PATH_ROOM];
    char folderName[HOST_PATH_ROOM];
    // The open folder's absolute path, taken when it was opened or made. The
    // choosers change the working directory, so the folder is found again
    // (and told from a file put in its place) by this, never by its name.
    char folderPath[HOST_PATH_ROOM];
    int folderHandle;  // descriptor of the folder file, -1 when closed
    DosStream* folderStream;
    HGLOBAL docHead;
    HGLOBAL docTail;
    WORD docCount;
    WORD slotsPerBlock;
    // Set when loading stopped at damage; nothing is added to such a folder.
    WORD damaged;
    // The folder as the DocList last matched it (see ReloadChangedFolder).
    FolderStamp stamp;
    WORD stampKnown;
    // 1 when the folder could be opened for reading only: nothing is
    // filed into it or marked.
    WORD readOnly;
    // Why the last open failed: an errno value, or FOLDER_NOT_A_FOLDER.
    int openError;
};
#define FOLDER_NOT_A_FOLDER (-1)
extern FolderState folderState;

// The one description of the document being added (filled by the Add
// Document dialog and the readers, read by AddDocument).
struct PendingAdd {
    char to[21];
    char from[21];
    char subject[41];
    int16_t day;
    int16_t month;
    int16_t year;
    WORD autoAccept;
};
extern PendingAdd pendingAdd;

// Reads the index of the open folder into a new DocList. A damaged folder
// stops loading at the damage with a message naming currentFileName, keeps
// the nodes read so far and sets `damaged`.
void LoadIndex();
// LoadIndex under a shared lock, noting the folder's stamp.
void LoadIndexLocked();
// Another writer (kov) may change the folder at any time. When the folder's
// length or times differ from what the DocList was loaded from,
// loads the index afresh under a shared lock; answers 1 when it did. Called
// before every command that reads or writes the folder.
int ReloadChangedFolder();
// The comparison alone, for a caller that holds a lock: 1 when the folder is
// not what the DocList was loaded from.
int FolderChangedElsewhere();
// Notes the folder as it is now as the DocList's (the caller holds a lock,
// after loading or after a write of its own).
void NoteFolderStamp();
// Frees every DocNode; safe on an empty list.
void FreeDocList();
// ---- Walking the document list ----
// Every walk along the DocList holds one node locked at a time. A node that
// cannot be locked ends the walk, and the walk says so in `lockFailed`; the
// caller decides what to show.
struct DocWalk {
    HGLOBAL handle;   // the node locked now, 0 once the walk has ended
    DocNode* node;    // that node, locked
    WORD lockFailed;  // 1 when the walk ended at a node it could not lock
};
// Starts a walk at `first` (0 for an empty walk): its node locked, or
// nullptr when there is none or it cannot be locked.
DocNode* FirstDoc(DocWalk* walk, HGLOBAL first);
// Unlocks the walk's node and locks the next: nullptr at the end of the list
// or when the next cannot be locked.
DocNode* NextDoc(DocWalk* walk);
// Unlocks the node of a walk left before its end; safe on an ended walk.
void EndDocWalk(DocWalk* walk);
// The node at list position `index` (from 0), found without a walk; 0 when
// there is none or when it cannot be locked (then *lockFailed = 1, when given).
HGLOBAL DocAt(int index, WORD* lockFailed = nullptr);
// The list position of the document `docId`, -1 when the list holds none.
int DocPosition(WORD docId);
// Appends a new node holding `fields` (its links aside) at the tail of the
// DocList and counts it. Nothing is shown; the caller owns the message.
enum NodeResult { NODE_OK = 0, NODE_NO_MEMORY, NODE_NO_LOCK };
NodeResult AppendDocNode(const DocNode* fields);

// Opening and closing: the non-window halves. OpenFolderFile opens
// currentFileName "rb+", sets folderOpen and the stream, loads the index,
// copies the name into folderName and its absolute path into folderPath; 0
// on success, -1 when it cannot be opened or does not begin with a folder
// header (nothing is shown: the caller owns the message,
// FolderOpenFailureReason says why). A folder that can be read but not
// written opens read-only (`readOnly`).
int OpenFolderFile();
// The absolute path a folder named `name` is known by, made against the
// working directory of now, into `path` (room bytes); 1, or 0 with errno set
// when the working directory is unknown or the path does not fit.
int FolderPathOf(const char* name, char* path, int room);
// Why the last open failed, as the system says it ("Permission denied"), or
// that the file is not a folder.
const char* FolderOpenFailureReason();
// With a read-only folder open, shows "?Folder is read-only - %s" owned by
// `owner` and answers 1: the caller changes nothing. Else answers 0.
int RefuseReadOnlyFolder(HWND owner);
// The same over a stream opened "rb", for those that only read the folder
// (a folder on a read-only volume can still be listed and extracted).
int OpenFolderFileForReading();
// Frees the list and closes the stream, only when a folder is open.
void CloseFolder();

// A document to add must be a file that is there: for a path that names
// nothing shows "?File not found - %s", for a directory or any other
// non-file "?Not a file - %s", owned by `owner`, and answers 1. Answers 0
// for a regular file.
int RefuseNonDocument(HWND owner, const char* path);
// Files one document (reads pendingAdd, currentFileName, chooserState.chosenDirectory,
// optionState.SettingsFlags). 0 when filed, -1 when not. Everything that can refuse the
// add (the source, the volume label, a damaged or full folder, the 4 GB
// limit) is settled before anything is written; the file is locked while it
// is written and synced before 0 is answered.
int AddDocument();
// Many documents filed as one batch: between BeginAddBatch and EndAddBatch
// the folder stays locked, and each AddDocument that answers 0 has taken its
// document, whose bytes wait to be synced with those of the others. The
// batch syncs its bytes and lastDocId once, then its entries once, so that
// no entry points at bytes not yet on disk, and only then are its documents
// filed and in the DocList. BeginAddBatch answers 0, or -1 when nothing can
// be added (reported). EndAddBatch answers the ID of each document taken,
// in order, once it is filed; 0 for one that was not (reported).
int BeginAddBatch();
std::vector<WORD> EndAddBatch();
// AddDocument of a document the caller holds open in `source`, a regular
// file (not the open folder) read from its start: what is filed is that
// file's bytes, never those of whatever currentFileName names by then, which
// gives the stored name alone. `source` stays open and the caller's, and so
// does its removal: Delete Added File removes nothing here.
int AddOpenDocument(DosStream* source);
// AddDocument whose pendingAdd fields are filled while the document is
// filed: `readFields` reads them from the opened source, and the bytes it
// reads in order from the start are copied into the folder as they come, so
// that a document read whole for its fields is read once. Not for an
// External Volume document, which is not copied.
int AddDocumentReadingFields(void (*readFields)(DosStream* source));
// Appends a zeroed block and links it from the block at lastBlockPos; the new
// block's pos, or 0 when it could not be written (reported, nothing linked).
DWORD addindexblock(DWORD lastBlockPos);
// The label of the volume that holds the document being added (the chosen
// directory, else the directory of currentFileName, else the current one)
// into `label` (13 bytes); 1 when found.
int GetVolumeLabel(char* label);
// Room for a VolumeRef text and its NUL: a label, ":" and a host directory.
#define VOLUME_REF_ROOM (HOST_PATH_ROOM + 32)

// The ID of the first document of the open folder whose stored bytes are
// exactly those of `source` (a file read from its start), 0 when there is
// none: the sizes are compared first, then the bytes up to the first
// difference. With `storedName` (12 characters, as BuildStoredFileName makes
// them) only a document of that stored name counts. External Volume
// documents hold no bytes, and deleted ones are no longer filed: neither
// counts. `source` is left at its start.
WORD FindFiledCopy(DosStream* source, const char* storedName = nullptr);

// Marks the document whose ID is `docId` as deleted, in its node and in its
// slot. 1 when it was marked, 0 when there is no such document, -1 when one
// was found but the mark failed (already reported).
int MarkDocumentDeleted(int docId);

// Creation of a new folder. The result of the exclusive create:
enum CreateFolderResult {
    CREATE_FOLDER_OK = 0,
    CREATE_FOLDER_EXISTS,
    CREATE_FOLDER_TOO_MANY,
    CREATE_FOLDER_FAILED
};
// Creates currentFileName new and, once it exists, closes the open folder and
// opens the new one in its place (folderOpen, stream, folderName,
// folderPath), writes the header and first block and loads the index. When the file cannot be
// created, shows the creation message owned by `owner` and the open folder
// stays open; when it cannot be written, it is removed and no folder is open.
CreateFolderResult CreateFolderFile(HWND owner);
// Writes the FolderHeader of a new folder at pos 0 of the folder stream.
void WriteFolderHeader();
// Appends optionState.folderExtension to a new folder's name that holds no ".".
void AddFolderExtension(char* name, int room);

// ---- Reading a document back ----------------------------------------------
enum CopyResult { COPY_OK = 0, COPY_SHORT, COPY_READ_FAILED, COPY_WRITE_FAILED };
// Copies up to `count` bytes from the current pos of `from` to the current pos
// of `to` in large chunks; *copied says how many. COPY_SHORT when `from`
// ends first.
CopyResult CopyStreamBytes(DosStream* from, DosStream* to, DWORD count, DWORD* copied);
// Copies the `size` bytes at the node's dataPos from the folder file into
// `target` and flushes it; COPY_SHORT when the folder ends first (what was
// there is copied). The folder stream is left at its end.
CopyResult CopyDocumentBytes(const DocNode* node, DosStream* target);
// The VolumeRef text of an External Volume document into `text` (room bytes);
// 1 when read with its NUL, 0 when the folder ends first or it is too long.
int ReadVolumeRef(const DocNode* node, char* text, int room);
// A VolumeRef whose directory holds a ".." component would lead an extract
// out of the volume to any file of the host: 1 then, with what is wrong
// (the check's text, after "?Damaged folder NAME: ") in `what`.
int VolumeRefLeavesItsVolume(const char* ref, WORD docId, char* what, size_t room);

// ---- Writing a folder afresh ----------------------------------------------
// Both write into `target`, a new, empty file open for reading and writing,
// a folder laid out as the program writes one (readable by every version),
// keeping IDs, fields, dates, flags and VolumeRefs, and sync it; 0 when it
// is written whole, -1 when a write failed (the caller discards it).
struct RewriteResult {
    int saved;      // documents written
    int lost;       // entries that could not be saved
    int chainCut;   // the index chain ended at damage: what lay past it is unknown
    int64_t bytes;  // the new file's length
};
// Every document of `damaged` whose entry and data are sound; each one that
// is not, and damage that hides what lies past it, is told to `report` with
// "?Not saved from NAME: " and the check's text.
int RepairFolder(DosStream* damaged, const char* name, DosStream* target, void (*report)(const char* text),
                 RewriteResult* result);
// Every document of a sound folder, its data one after another without the
// bytes no entry points at; with `purgeDeleted`, a deleted document keeps its
// entry, marked, with size 0 and no bytes. -1 also when the folder is damaged
// (nothing is written then).
int CompactFolder(DosStream* folder, DosStream* target, bool purgeDeleted, RewriteResult* result);
// Compacts the open folder, `name` as it was opened: CompactFolder into a new
// file beside it, which takes the folder's name in one step while the folder
// is locked. 0 when it did; -1 when the folder is unchanged, the step that
// failed (STEP_COMPACT_...) and the host's errno noted as lastStoreError.
int CompactFolderFile(const char* name, bool purgeDeleted, RewriteResult* result);

// ---- Checking a folder ----------------------------------------------------
// Walks the whole folder file and hands each damage it finds, as one text, to
// `report`; answers the number of damages. `name` names the folder in them.
// `progress`, when given, is told after each index block how far into the
// file the walk has come.
int CheckFolder(DosStream* s, const char* name, void (*report)(const char* text),
                void (*progress)(int64_t done, int64_t total) = nullptr);
// The header, the number of index blocks in the chain and the file's length;
// 0, or -1 when the header or the chain is damaged (what was counted is kept).
int ReadFolderSummary(DosStream* s, FolderHeader* header, int* blocks, int64_t* fileSize);
