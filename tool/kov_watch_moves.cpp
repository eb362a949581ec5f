// The moves of kov watch inside its inbox. A name of the inbox may lead to
// another file by the time a filed file is put away (a writer renamed a new
// version over it, a link was swapped in), so moving or removing by name
// could put away a file that was never filed. The file is therefore first
// taken aside by one rename into the watch's own directory and checked
// there to be the file that was filed; only then does it go on. Anything
// taken by mistake goes straight back.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "tool/kov_watch.h"

const char* const INBOX_HOLDING = ".kov-watch";

namespace {

std::string Held(const std::string& name)
{
    return std::string(INBOX_HOLDING) + "/" + name;
}

// `from` to `to`, both in the inbox, never over a file there: 0, or -1 with
// errno.
int RenameNoReplace(int inboxFd, const std::string& from, const std::string& to)
{
    if (renameat2(inboxFd, from.c_str(), inboxFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A filesystem without RENAME_NOREPLACE: a link never replaces either,
    // and the old name goes once the link is there.
    if (linkat(inboxFd, from.c_str(), inboxFd, to.c_str(), 0) != 0) return -1;
    unlinkat(inboxFd, from.c_str(), 0);
    return 0;
}

// `name` with "-N" before its extension, the part before it cut (never
// inside a character) so that the whole fits in a file name's 255 bytes; an
// extension too long to leave room before it counts as part of the name.
std::string Numbered(const std::string& name, int n)
{
    std::string suffix = "-" + std::to_string(n);
    std::string stem = name, extension;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot + suffix.size() < NAME_MAX) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    size_t room = NAME_MAX - suffix.size() - extension.size();
    if (stem.size() > room) stem.resize(TextCutLength(stem.data(), stem.size(), room, room));
    return stem + suffix + extension;
}

// `from` into `dir` of the inbox ("" for the inbox itself) under `name`, or
// the first numbered name free there. 1 with *target; else 0 with errno.
int MoveToFreeName(int inboxFd, const std::string& from, const std::string& dir, const std::string& name,
                   std::string* target)
{
    for (int n = 1; n < 100000; n++) {
        std::string candidate = (dir.empty() ? "" : dir + "/") + (n == 1 ? name : Numbered(name, n));
        if (RenameNoReplace(inboxFd, from, candidate) == 0) {
            *target = candidate;
            return 1;
        }
        if (errno != EEXIST) return 0;
    }
    errno = EEXIST;
    return 0;
}

// The held file back to the inbox, errno kept for the caller's report.
void GiveBack(int inboxFd, const std::string& name, std::string* back)
{
    int error = errno;
    if (!MoveToFreeName(inboxFd, Held(name), "", name, back)) *back = Held(name);
    unlinkat(inboxFd, INBOX_HOLDING, AT_REMOVEDIR);
    errno = error;
}

}  // namespace

InboxTake InboxTakeFile(int inboxFd, const std::string& name, dev_t dev, ino_t ino)
{
    if (mkdirat(inboxFd, INBOX_HOLDING, 0700) != 0 && errno != EEXIST) return TAKE_FAILED;
    if (RenameNoReplace(inboxFd, name, Held(name)) != 0) {
        int error = errno;
        unlinkat(inboxFd, INBOX_HOLDING, AT_REMOVEDIR);
        errno = error;
        return TAKE_FAILED;
    }
    struct stat st;
    if (fstatat(inboxFd, Held(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev &&
        st.st_ino == ino)
        return TAKE_DONE;
    std::string back;
    GiveBack(inboxFd, name, &back);
    return TAKE_OTHER_FILE;
}

int InboxMoveTaken(int inboxFd, const char* sub, const std::string& name, std::string* target,
                   std::string* back)
{
    if ((mkdirat(inboxFd, sub, 0777) == 0 || errno == EEXIST) &&
        MoveToFreeName(inboxFd, Held(name), sub, name, target))
        return 1;
    GiveBack(inboxFd, name, back);
    return 0;
}

int InboxRemoveTaken(int inboxFd, const std::string& name, std::string* back)
{
    if (unlinkat(inboxFd, Held(name).c_str(), 0) == 0) return 1;
    GiveBack(inboxFd, name, back);
    return 0;
}

void InboxEndTaking(int inboxFd)
{
    unlinkat(inboxFd, INBOX_HOLDING, AT_REMOVEDIR);
}

void InboxGiveBackHeld(int inboxFd)
{
    int fd = openat(inboxFd, INBOX_HOLDING, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0) close(fd);
        return;
    }
    std::vector<std::string> held;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") held.push_back(e->d_name);
    closedir(d);
    std::string back;
    for (const std::string& name : held) GiveBack(inboxFd, name, &back);
}
