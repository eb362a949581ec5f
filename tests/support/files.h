// Files made and read by the tests: a temporary directory of the test's own,
// whole files written and read back, bytes patched in place, and the
// little-endian numbers of the folder format.
#pragma once

#include <string>
#include <vector>

// Makes a fresh directory under $TMPDIR (or /tmp) whose name begins with
// `tag`; answers its path, or "" when it could not be made.
std::string MakeTempDir(const std::string& tag);
// Removes a file or a whole tree, also one whose directories were made
// unreadable by the test.
void RemoveTree(const std::string& path);

void WriteFile(const std::string& path, const std::string& bytes);
// The whole file, "" when it cannot be read.
std::string ReadFile(const std::string& path);
// The size in bytes, -1 when the file is not there.
long FileSize(const std::string& path);
bool Exists(const std::string& path);
// The names in a directory, without "." and "..", in no set order.
std::vector<std::string> DirEntries(const std::string& dir);
// Overwrites bytes of a file in place.
void Patch(const std::string& path, long at, const std::string& bytes);
// Sets the file's access and modification times to noon, local time, of the
// day (`year` in full); false when they cannot be set.
bool DateFile(const std::string& path, int year, int month, int day);
// An executable shell script, standing in for a host program.
void WriteScript(const std::string& path, const std::string& body);

unsigned U16(const std::string& bytes, size_t at);
unsigned long U32(const std::string& bytes, size_t at);
std::string Le16(unsigned v);
std::string Le32(unsigned long v);

// Sets (or with nullptr unsets) an environment variable until destroyed.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_;
    std::string old_;
};
