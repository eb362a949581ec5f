// The drive table: what a drive letter stands for on this host, and paths
// that begin with one. The letters come from WIN.INI's [Drives] section; an
// unlisted A or B is the first removable volume the desktop mounted for the
// user, as a floppy drive was on the original platform.
#include <dirent.h>

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/dos/dos.h"
#include "platform/dos/mounts.h"
#include "platform/kernel/kernel.h"

namespace {

bool DriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool RootOf(char letter, std::string* root)
{
    if (!DriveLetter(letter)) return false;
    char key[2] = {(char)std::toupper((unsigned char)letter), '\0'};
    // One byte more than a host path may hold, so a longer value shows as
    // too long instead of being cut into another path.
    char value[HOST_PATH_ROOM + 1];
    int n = GetProfileString("Drives", key, "", value, sizeof value);
    if (n >= HOST_PATH_ROOM) return false;
    if (n > 0) {
        *root = value;
        return true;
    }
    return (key[0] == 'A' || key[0] == 'B') && FirstRemovableVolume(root);
}

bool CopyOut(const std::string& text, char* out, int room)
{
    if (out == nullptr || room <= 0 || text.size() + 1 > (size_t)room) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The entry of `dir` that `name` means: itself when it exists as written,
// else the first (in byte order) that matches it without regard to case,
// else the name as written.
std::string MatchEntry(const std::string& dir, const std::string& name)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return name;
    std::string best;
    bool exact = false;
    while (dirent* e = readdir(d)) {
        if (name == e->d_name) {
            exact = true;
            break;
        }
        if (strcasecmp(name.c_str(), e->d_name) == 0 && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    closedir(d);
    return exact || best.empty() ? name : best;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

int DosDriveRoot(char letter, char* dir, int room)
{
    std::string root;
    return RootOf(letter, &root) && CopyOut(root, dir, room) ? 1 : 0;
}

int DosDriveLetters(char* letters, int room)
{
    if (letters == nullptr || room <= 0) return 0;
    int n = 0;
    for (char c = 'A'; c <= 'Z' && n < room - 1; c++) {
        std::string root;
        if (RootOf(c, &root)) letters[n++] = c;
    }
    letters[n] = '\0';
    return n;
}

int DosResolvePath(const char* path, char* out, int room)
{
    if (path == nullptr) return 0;
    if (!DriveLetter(path[0]) || path[1] != ':') return CopyOut(path, out, room) ? 1 : 0;
    std::string result;
    if (!RootOf(path[0], &result)) return 0;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    const char* p = path + 2;
    while (*p) {
        if (IsSeparator(*p)) {
            p++;
            continue;
        }
        const char* end = p;
        while (*end && !IsSeparator(*end)) end++;
        std::string name = MatchEntry(result, std::string(p, end));
        if (result != "/") result += '/';
        result += name;
        p = end;
    }
    size_t len = std::strlen(path);
    if (len > 2 && IsSeparator(path[len - 1]) && result.back() != '/') result += '/';
    return CopyOut(result, out, room) ? 1 : 0;
}
