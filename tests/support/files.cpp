/*
 * File helpers for the tests: scratch directories, whole files read and written as binary strings,
 * and little-endian numbers taken from or turned into such strings. Failures are mostly answered
 * by an empty string, -1 or false, so callers check the result. ScopedEnv and DateFile set up the
 * surroundings of a test, its environment and its file dates.
 */
#include "tests/support/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

std::string MakeTempDir(const std::string& tag)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + "-XXXXXX";
    // mkdtemp replaces the X's inside `pattern` itself, so the same string then holds the real
    // path.
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

void RemoveTree(const std::string& path)
{
    struct stat st;
    // lstat does not follow a symbolic link, so the link is removed and its target left alone. The
    // path is empty when MakeTempDir failed.
    if (path.empty() || lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    // Access is restored first: a directory that cannot be listed could not be emptied, and rmdir
    // refuses one that still has entries.
    chmod(path.c_str(), 0700);
    for (const std::string& name : DirEntries(path)) RemoveTree(path + "/" + name);
    rmdir(path.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

// A dangling symbolic link exists here, while FileSize, which follows links, gives -1 for it.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> DirEntries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

void Patch(const std::string& path, long at, const std::string& bytes)
{
    // Opening for both reading and writing keeps the other bytes; the file must already be there.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(at);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

void WriteScript(const std::string& path, const std::string& body)
{
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
}

unsigned U16(const std::string& b, size_t at)
{
    // The casts keep bytes from 0x80 up from turning negative. Bytes FE 01 give 0x01FE, 510; at()
    // throws when the string is too short.
    return (unsigned char)b.at(at) | ((unsigned char)b.at(at + 1) << 8);
}

unsigned long U32(const std::string& b, size_t at)
{
    return U16(b, at) | ((unsigned long)U16(b, at + 2) << 16);
}

// Bits above the low 16 are dropped: 0x12345 becomes 45 23.
std::string Le16(unsigned v)
{
    return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)};
}

std::string Le32(unsigned long v)
{
    return Le16(v & 0xFFFF) + Le16((v >> 16) & 0xFFFF);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name)
{
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    // Copied at once, since setenv may invalidate the pointer getenv gave.
    if (had_) old_ = v;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

bool DateFile(const std::string& path, int year, int month, int day)
{
    struct tm noon = {};
    // struct tm counts years from 1900 and months from 0, so 1993, 3, 5 is stored as 93, 2, 5.
    noon.tm_year = year - 1900;
    noon.tm_mon = month - 1;
    noon.tm_mday = day;
    noon.tm_hour = 12;
    // Lets mktime work out whether daylight saving time applies on that day.
    noon.tm_isdst = -1;
    time_t when = mktime(&noon);
    struct utimbuf times = {when, when};
    return utime(path.c_str(), &times) == 0;
}
