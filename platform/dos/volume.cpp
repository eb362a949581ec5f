// Volume labels: the label of the filesystem that holds a directory, as udev
// lists it under /dev/disk/by-label. A filesystem whose files do not carry the
// block device's number (btrfs, for one) is found through the mount table,
// whose entry for the files' device names the block device it was mounted from.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/mounts.h"
#include "platform/dos/seams.h"

namespace {

const char* const kByLabel = "/dev/disk/by-label";
std::string labelDirectorySeam;

bool labelFixed = false;
std::string fixedLabel;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// udev writes a blank as "\x20", and so every byte not safe in a file name.
std::string UnescapeUdev(const char* name)
{
    std::string out;
    for (const char* p = name; *p; p++) {
        if (p[0] == '\\' && p[1] == 'x' && HexDigit(p[2]) >= 0 && HexDigit(p[3]) >= 0) {
            out += (char)(HexDigit(p[2]) * 16 + HexDigit(p[3]));
            p += 3;
        } else {
            out += *p;
        }
    }
    return out;
}

bool LabelOfBlockDevice(dev_t device, std::string* label)
{
    std::string labels = labelDirectorySeam.empty() ? kByLabel : labelDirectorySeam;
    DIR* d = opendir(labels.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string link = labels + "/" + e->d_name;
        struct stat st;
        if (stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
            *label = UnescapeUdev(e->d_name);
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

int CopyLabel(const std::string& text, char* label, int room)
{
    size_t n = text.size() < (size_t)room - 1 ? text.size() : (size_t)room - 1;
    std::memcpy(label, text.data(), n);
    label[n] = '\0';
    return 1;
}

}  // namespace

int DosVolumeLabel(const char* dir, char* label, int room)
{
    if (label == nullptr || room <= 0) return 0;
    label[0] = '\0';
    if (labelFixed) return fixedLabel.empty() ? 0 : CopyLabel(fixedLabel, label, room);
    struct stat st;
    if (dir == nullptr || stat(dir, &st) != 0) return 0;
    std::string name;
    dev_t source;
    if (LabelOfBlockDevice(st.st_dev, &name) ||
        (MountSourceDevice(st.st_dev, &source) && LabelOfBlockDevice(source, &name)))
        return CopyLabel(name, label, room);
    return 0;
}

void DosSetVolumeLabelSeam(const char* label)
{
    labelFixed = label != nullptr;
    fixedLabel = label ? label : "";
}

void DosSetLabelDirectorySeam(const char* dir)
{
    labelDirectorySeam = dir ? dir : "";
}
