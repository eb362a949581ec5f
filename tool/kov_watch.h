// What kov watch does inside its inbox, apart from the watching itself: the
// moves of a filed or failed file, checked to be the file that was filed,
// and the look for a file's writers where no lease tells of them.
#pragma once

#include <sys/types.h>

#include <string>

// The watch's own hidden directory in the inbox, where a file waits between
// leaving its name and reaching Filed/ or Failed/ (or being removed).
extern const char* const INBOX_HOLDING;

enum InboxTake {
    TAKE_DONE,        // the file is held, and it is the one asked for
    TAKE_OTHER_FILE,  // the name leads to another file by now: left there
    TAKE_FAILED       // errno says why
};
// Takes the file that `name` of the inbox leads to aside into the holding
// directory, by one rename, and keeps it there only when it is the file of
// `dev` and `ino`; another file goes back to its name.
InboxTake InboxTakeFile(int inboxFd, const std::string& name, dev_t dev, ino_t ino);
// The held file into the subdirectory `sub` of the inbox (made as the
// user's umask makes directories), under its name or, when that is taken,
// with "-2", "-3" ... before its extension: 1 with *target ("sub/NAME").
// Else 0 with errno, the file given back to the inbox under the name in
// *back (its own, unless another file took it meanwhile).
int InboxMoveTaken(int inboxFd, const char* sub, const std::string& name, std::string* target,
                   std::string* back);
// Removes the held file: 1, or 0 with errno and the file given back as
// InboxMoveTaken gives it back.
int InboxRemoveTaken(int inboxFd, const std::string& name, std::string* back);
// The holding directory, made by the first take, goes once the takes of a
// pass are done (when it is empty), rather than with each file.
void InboxEndTaking(int inboxFd);
// Every file a stopped watch left held goes back to the inbox, under its
// name or one made free as above, to be looked at again.
void InboxGiveBackHeld(int inboxFd);

// What the open files of the processes in /proc tell of a file's writers.
struct WriterLook {
    bool writing;  // a process holds it open for writing
    bool unseen;   // the open files of some processes cannot be looked at
};
WriterLook InboxLookForWriters(dev_t dev, ino_t ino);
