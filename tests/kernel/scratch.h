// Scratch directories and files for the platform tests, and environment
// variables set for one test and put back after it.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Makes and clears away temporary directories, reads and writes whole files byte for byte, and
// sets environment variables for the length of a scope. What MakeScratchDir makes, RemoveTree
// takes down with its contents. Nothing here throws on purpose: an empty string or list is the
// answer for what could not be made or read.
inline std::string MakeScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-test-XXXXXX";
    // mkdtemp replaces the six X in place, so pattern itself becomes the path.
    char* made = mkdtemp(&pattern[0]);
    return made ? pattern : std::string();
}

inline void RemoveTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    // lstat does not follow links, so a link to a directory is unlinked below and its target left
    // alone.
    if (S_ISDIR(st.st_mode)) {
        // A test may have taken these rights away, and without them the entries could not be
        // deleted.
        chmod(path.c_str(), 0700);
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    RemoveTree(path + "/" + e->d_name);
            }
            closedir(d);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

inline void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> DirEntries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Sets (or with NULL unsets) an environment variable until destroyed.
struct ScopedEnv {
    std::string name;
    bool had;
    std::string old;
    ScopedEnv(const char* n, const char* value) : name(n)
    {
        const char* v = std::getenv(n);
        had = v != nullptr;
        // Copied, because the text behind getenv's pointer may change with the setenv below.
        if (had) old = v;
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~ScopedEnv()
    {
        // The flag tells a variable that was set but empty from one that was not set.
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

// An executable shell script, standing in for a host program.
inline void WriteScript(const std::string& path, const std::string& body)
{
    WriteFileText(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
}
