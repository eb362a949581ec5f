// The host's mount tables: which block device a filesystem came from, and the
// removable volumes the desktop mounted for the user (under /media/$USER or
// /run/media/$USER). Both tables write a blank in a path as "\040".
#include "platform/dos/mounts.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/seams.h"

namespace {

// Scans the kernel's mount tables line by line and stops at the first match. MountSourceDevice
// goes from a filesystem's device number to the block device behind it; FirstRemovableVolume goes
// from the user's name to a mount point below that user's media directories. Both undo the octal
// escapes before they use a path. The seam redirects only the second.
const char* const kMounts = "/proc/self/mounts";
std::string mountsSeam;

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

std::string UnescapeOctal(const char* text)
{
    std::string out;
    for (const char* p = text; *p; p++) {
        if (p[0] == '\\' && IsOctal(p[1]) && IsOctal(p[2]) && IsOctal(p[3])) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. The 3 added below and the loop's own
            // step pass all four characters.
            out += (char)((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string UserName()
{
    const char* user = std::getenv("USER");
    if (user && *user) return user;
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // The text must be longer than the prefix, so the media directory itself is no volume.
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool MountSourceDevice(dev_t device, dev_t* source)
{
    FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (f == nullptr) return false;
    char line[8192];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        // "id parent major:minor root point options ... - type source super"
        unsigned devMajor = 0, devMinor = 0;
        if (std::sscanf(line, "%*s %*s %u:%u", &devMajor, &devMinor) != 2) continue;
        if (makedev(devMajor, devMinor) != device) continue;
        // The number of optional fields before the dash varies, so the source is found from the
        // separator and not by counting fields.
        const char* dash = std::strstr(line, " - ");
        char type[256], from[4096];
        if (dash == nullptr || std::sscanf(dash, " - %255s %4095s", type, from) != 2) continue;
        struct stat st;
        // A source that is no path to a block device, such as tmpfs, fails here and the search
        // goes on.
        if (stat(UnescapeOctal(from).c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
            *source = st.st_rdev;
            found = true;
        }
    }
    std::fclose(f);
    return found;
}

bool FirstRemovableVolume(std::string* dir)
{
    std::string user = UserName();
    if (user.empty()) return false;
    FILE* f = std::fopen(mountsSeam.empty() ? kMounts : mountsSeam.c_str(), "re");
    if (f == nullptr) return false;
    std::string media = "/media/" + user + "/";
    std::string runMedia = "/run/media/" + user + "/";
    char line[8192];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        // "source point type options dump pass"
        char point[4096];
        if (std::sscanf(line, "%*s %4095s", point) != 1) continue;
        std::string path = UnescapeOctal(point);
        if (StartsWith(path, media) || StartsWith(path, runMedia)) {
            *dir = path;
            found = true;
        }
    }
    std::fclose(f);
    return found;
}

void DosSetMountsSeam(const char* path)
{
    // Null leaves the name empty, and FirstRemovableVolume then reads kMounts again.
    mountsSeam = path ? path : "";
}
