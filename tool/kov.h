// The subcommands of `kov` and what they share. Each subcommand gets the
// arguments after its name and answers the exit status: 0 done, 1 failed,
// 2 bad usage.
#pragma once

#include "platform/win.h"
#include "store/store.h"

#define KOV_OK 0
#define KOV_FAILED 1
#define KOV_USAGE 2

int KovNew(int argc, char** argv);
int KovList(int argc, char** argv);
int KovAdd(int argc, char** argv);
int KovExtract(int argc, char** argv);
int KovDelete(int argc, char** argv);
int KovCheck(int argc, char** argv);
int KovSearch(int argc, char** argv);
int KovView(int argc, char** argv);
int KovPrint(int argc, char** argv);

// "kov: " and the text on standard error, then the hint; answers KOV_USAGE.
int KovUsageError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Puts `path` in currentFileName and opens it as the folder, for writing or
// only for reading; shows "?Open failed for file %s" when it cannot.
int KovOpenFolder(const char* path, bool forWriting);
// A document ID from 1 to 65535; 0 when the text is no such number.
WORD KovParseId(const char* text);
// The node of the open folder with that ID and its list position (from 1);
// shows a message and answers 0 when there is none.
HGLOBAL KovFindDocument(WORD id, int* position);
// The value of an option that takes one ("--to TEXT"), moving *i past it;
// NULL when it is missing.
const char* KovOptionValue(int argc, char** argv, int* i);
