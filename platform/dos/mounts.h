// The host's mount tables, for volume labels and removable drives. Private to
// platform/dos.
#pragma once

#include <sys/types.h>

#include <string>

// The block device that the filesystem with device number `device` was
// mounted from (/proc/self/mountinfo).
bool MountSourceDevice(dev_t device, dev_t* source);
// The first directory mounted under /media/$USER or /run/media/$USER.
bool FirstRemovableVolume(std::string* dir);
