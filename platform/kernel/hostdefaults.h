// What the host answers for profile keys that WIN.INI leaves out: its default
// printer and its opener of files. Private to the kernel.
#pragma once

#include <string>

// The full path of an executable `name` found on $PATH.
bool FindOnPath(const char* name, std::string* path);
// The host's default print queue (from `lpstat -d`), when there is one.
bool HostDefaultPrinter(std::string* queue);
