// What the host answers for profile keys that WIN.INI leaves out: its default
// printer and its opener of files; and the running of the host's print
// programs. Private to platform/.
#pragma once

#include <string>
#include <vector>

// The full path of an executable `name` found on $PATH.
bool FindOnPath(const char* name, std::string* path);
// The host's default print queue, when there is one: from the print
// support the USER backend set (Qt's, in the desktop program), else from
// `lpstat -d`.
bool HostDefaultPrinter(std::string* queue);
// Sets where the default print queue comes from; null goes back to lpstat.
void SetDefaultPrinterSource(bool (*source)(std::string* queue));
// Runs the executable `name` found on $PATH with the arguments, without a
// shell, in the C locale, given a few seconds at most; true when it exited
// with 0. Its standard output lands in output.
bool RunHostProgram(const char* name, const std::vector<std::string>& args, std::string* output);
