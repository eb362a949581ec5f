// The profile: sections and keys of the user's WIN.INI.
//
// WIN.INI is read again on every call, so a change another program (or the
// user's editor) makes is seen at once. A write edits the file line by line:
// only the line of the key written changes (or one line is added), so
// comments, blank lines, line ends, order and every other key stay byte for
// byte as they were. The new text goes to a temporary file in the same
// directory, is synced and renamed over the old one: a crash leaves either the
// old WIN.INI or the new one, never half of it.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/hostdefaults.h"
#include "platform/kernel/kernel.h"

namespace {

enum LineKind { LINE_OTHER, LINE_SECTION, LINE_KEY };

// One line of WIN.INI, as offsets into the file's text.
struct IniLine {
    size_t begin;  // first byte of the line
    size_t end;    // end of its text, before "\r\n" or "\n"
    size_t next;   // first byte of the next line
    LineKind kind;
    std::string name;   // section or key name, blanks trimmed
    size_t valueBegin;  // for a key: where the value may start (after "=" and blanks)
    std::string value;  // for a key: the value, blanks trimmed
    int section;        // index of the section line this line belongs to, -1 before any
};

struct IniText {
    bool exists;
    std::string text;
    std::vector<IniLine> lines;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && IsBlank(text[begin])) begin++;
    while (end > begin && IsBlank(text[end - 1])) end--;
    return text.substr(begin, end - begin);
}

// A value in double quotes is read without them, as Windows reads WIN.INI,
// so that a value may begin or end with blanks.
std::string Unquoted(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// What is written for a value: in double quotes when the blanks at its ends
// would otherwise be lost, or when it is itself quoted and would lose them.
std::string Written(const char* value)
{
    std::string v = value;
    bool needsQuotes = !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) ||
                                      (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
    return needsQuotes ? "\"" + v + "\"" : v;
}

bool SameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

void ParseLines(IniText* ini)
{
    const std::string& t = ini->text;
    int section = -1;
    size_t at = 0;
    while (at < t.size()) {
        IniLine line;
        line.begin = at;
        size_t nl = t.find('\n', at);
        line.next = nl == std::string::npos ? t.size() : nl + 1;
        line.end = nl == std::string::npos ? t.size() : nl;
        if (line.end > line.begin && t[line.end - 1] == '\r') line.end--;
        line.kind = LINE_OTHER;
        line.valueBegin = line.end;
        size_t first = line.begin;
        while (first < line.end && IsBlank(t[first])) first++;
        if (first < line.end && t[first] == '[') {
            size_t close = t.find(']', first);
            size_t nameEnd = close == std::string::npos || close > line.end ? line.end : close;
            line.kind = LINE_SECTION;
            line.name = Trimmed(t, first + 1, nameEnd);
            section = (int)ini->lines.size();
        } else if (first < line.end && t[first] != ';') {
            size_t eq = t.find('=', first);
            if (eq != std::string::npos && eq < line.end) {
                line.name = Trimmed(t, first, eq);
                if (!line.name.empty()) {
                    line.kind = LINE_KEY;
                    line.valueBegin = eq + 1;
                    while (line.valueBegin < line.end && IsBlank(t[line.valueBegin])) line.valueBegin++;
                    line.value = Unquoted(Trimmed(t, eq + 1, line.end));
                }
            }
        }
        line.section = line.kind == LINE_SECTION ? -1 : section;
        ini->lines.push_back(line);
        at = line.next;
    }
}

std::string CurrentProfilePath()
{
    const char* own = getenv("QUORVANE_WININI");
    if (own && *own) return own;
    const char* config = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    std::string base = config && config[0] == '/' ? config : UserHomeDirectory() + "/.config";
    return base + "/quorvane/WIN.INI";
}

// The most of WIN.INI that is read: a settings file is a few kilobytes, and
// a name such as /dev/zero must not be read without end.
const size_t kProfileLimit = 1 << 20;

// Why the last read of WIN.INI could not be used, "" when it could.
std::string profileProblem;

bool RefuseIni(int fd, const std::string& why)
{
    if (fd >= 0) close(fd);
    profileProblem = why;
    return false;
}

// Reads WIN.INI. A missing file is an empty one; any other failure answers
// false, so that a write never replaces a file it could not read. Only a
// regular file of at most 1 MiB is read: a FIFO is opened without waiting
// for a writer and refused, as are devices and directories.
bool LoadIni(IniText* ini)
{
    ini->exists = false;
    ini->text.clear();
    ini->lines.clear();
    profileProblem.clear();
    int fd = open(CurrentProfilePath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || RefuseIni(-1, std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) return RefuseIni(fd, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return RefuseIni(fd, "not a regular file");
    if ((uint64_t)st.st_size > kProfileLimit) return RefuseIni(fd, "larger than 1 MiB");
    char chunk[8192];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return RefuseIni(fd, std::strerror(errno));
        if (n == 0) break;
        ini->text.append(chunk, (size_t)n);
        if (ini->text.size() > kProfileLimit) return RefuseIni(fd, "larger than 1 MiB");
    }
    close(fd);
    ini->exists = true;
    ParseLines(ini);
    return true;
}

bool InSection(const IniText& ini, const IniLine& line, const char* section)
{
    return line.section >= 0 && SameName(ini.lines[line.section].name, section);
}

// The first line of `key` in any section named `section`, or -1.
int FindKey(const IniText& ini, const char* section, const char* key)
{
    for (size_t i = 0; i < ini.lines.size(); i++) {
        const IniLine& line = ini.lines[i];
        if (line.kind == LINE_KEY && SameName(line.name, key) && InSection(ini, line, section)) return (int)i;
    }
    return -1;
}

int FindSection(const IniText& ini, const char* section)
{
    for (size_t i = 0; i < ini.lines.size(); i++)
        if (ini.lines[i].kind == LINE_SECTION && SameName(ini.lines[i].name, section)) return (int)i;
    return -1;
}

// Names each ended by a NUL: the keys of a section, or the sections; each
// name once, as first written.
std::string NameList(const IniText& ini, const char* section)
{
    std::vector<std::string> names;
    for (const IniLine& line : ini.lines) {
        bool wanted =
            section ? line.kind == LINE_KEY && InSection(ini, line, section) : line.kind == LINE_SECTION;
        if (!wanted) continue;
        bool seen = false;
        for (const std::string& n : names) seen = seen || SameName(n, line.name.c_str());
        if (!seen) names.push_back(line.name);
    }
    std::string list;
    for (const std::string& n : names) {
        list += n;
        list += '\0';
    }
    return list;
}

// What the host answers for a key WIN.INI does not hold.
bool HostAnswer(const char* section, const char* key, std::string* answer)
{
    if (strcasecmp(section, "windows") == 0 && strcasecmp(key, "device") == 0) {
        std::string queue;
        if (!HostDefaultPrinter(&queue)) return false;
        *answer = queue + ",CUPS," + queue;
        return true;
    }
    if (strcasecmp(section, "Extensions") == 0 && *key) {
        std::string opener;
        if (!FindOnPath("xdg-open", &opener)) return false;
        *answer = std::string("xdg-open ^.") + key;
        return true;
    }
    return false;
}

int CopyCut(const char* text, char* buffer, int room)
{
    int n = (int)std::strlen(text);
    if (n > room - 1) n = room - 1;
    std::memcpy(buffer, text, (size_t)n);
    buffer[n] = '\0';
    return n;
}

// A list of NUL-ended names ends with a second NUL; cut short, its last name is
// cut and still ended by two NULs.
int CopyList(const std::string& list, char* buffer, int room)
{
    if (room < 2) {
        buffer[0] = '\0';
        return 0;
    }
    if ((int)list.size() + 1 <= room) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty() && room > 1) buffer[1] = '\0';
        return (int)list.size();
    }
    std::memcpy(buffer, list.data(), (size_t)room - 2);
    buffer[room - 2] = '\0';
    buffer[room - 1] = '\0';
    return room - 2;
}

bool HasLineBreak(const char* s)
{
    return s && std::strpbrk(s, "\r\n") != nullptr;
}

bool SafeSection(const char* section)
{
    return section && *section && !HasLineBreak(section) && !std::strchr(section, ']');
}

bool SafeKey(const char* key)
{
    if (HasLineBreak(key) || std::strchr(key, '=')) return false;
    const char* first = key;
    while (IsBlank(*first)) first++;
    return *first && *first != '[' && *first != ';';
}

// The line end WIN.INI already uses, so that added lines match it.
const char* LineEnd(const IniText& ini)
{
    size_t nl = ini.text.find('\n');
    return nl != std::string::npos && nl > 0 && ini.text[nl - 1] == '\r' ? "\r\n" : "\n";
}

std::string Replaced(const IniText& ini, int lineIndex, const char* value)
{
    const IniLine& line = ini.lines[lineIndex];
    return ini.text.substr(0, line.valueBegin) + value + ini.text.substr(line.end);
}

std::string Inserted(const IniText& ini, int sectionLine, const char* key, const char* value)
{
    // After the last key of the section, or after its header when it has none,
    // so that comments heading the next section stay with that section.
    size_t after = (size_t)sectionLine;
    for (size_t i = (size_t)sectionLine + 1; i < ini.lines.size(); i++) {
        if (ini.lines[i].kind == LINE_SECTION) break;
        if (ini.lines[i].kind == LINE_KEY) after = i;
    }
    const IniLine& line = ini.lines[after];
    std::string eol = LineEnd(ini);
    std::string entry = std::string(key) + "=" + value;
    // The last line, without a line end of its own: a lone CR there is made
    // a whole CR LF, so that the value before it stays as it read.
    if (line.next == ini.text.size() && ini.text.back() != '\n')
        return ini.text + (ini.text.back() == '\r' ? "\n" : eol) + entry + eol;
    return ini.text.substr(0, line.next) + entry + eol + ini.text.substr(line.next);
}

std::string Appended(const IniText& ini, const char* section, const char* key, const char* value)
{
    std::string eol = LineEnd(ini);
    std::string text = ini.text;
    if (!text.empty() && text.back() != '\n') text += eol;
    if (!ini.lines.empty() && ini.lines.back().end > ini.lines.back().begin) text += eol;
    return text + "[" + section + "]" + eol + key + "=" + value + eol;
}

// The text without the lines for which `drop` says so.
template <typename Drop>
std::string Without(const IniText& ini, Drop drop)
{
    std::string text;
    for (size_t i = 0; i < ini.lines.size(); i++)
        if (!drop(i)) text.append(ini.text, ini.lines[i].begin, ini.lines[i].next - ini.lines[i].begin);
    return text;
}

bool MakeDirectories(const std::string& dir)
{
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) == 0) return true;
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash))) return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

// Replaces WIN.INI by `text` atomically: a temporary file beside it, synced,
// then renamed over it. A WIN.INI that is a symbolic link is replaced at the
// file it points to, so that the link stays.
bool ReplaceFile(const std::string& text)
{
    std::string path = CurrentProfilePath();
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (realpath(path.c_str(), real)) path = real;
    }
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (!MakeDirectories(dir)) return false;
    mode_t mode;
    if (stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temp = path + ".XXXXXX";
    int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

}  // namespace

const char* ProfileProblem()
{
    return profileProblem.empty() ? nullptr : profileProblem.c_str();
}

const char* ProfilePath()
{
    static std::string path;
    path = CurrentProfilePath();
    return path.c_str();
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, char* buffer, int room)
{
    if (buffer == nullptr || room <= 0) return 0;
    IniText ini;
    bool loaded = LoadIni(&ini);
    if (section == nullptr || key == nullptr)
        return CopyList(loaded ? NameList(ini, section) : std::string(), buffer, room);
    int line = loaded ? FindKey(ini, section, key) : -1;
    if (line >= 0) return CopyCut(ini.lines[line].value.c_str(), buffer, room);
    std::string answer;
    if (HostAnswer(section, key, &answer)) return CopyCut(answer.c_str(), buffer, room);
    return CopyCut(defaultText ? defaultText : "", buffer, room);
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue)
{
    IniText ini;
    if (section == nullptr || key == nullptr || !LoadIni(&ini)) return (UINT)defaultValue;
    int line = FindKey(ini, section, key);
    if (line < 0) return (UINT)defaultValue;
    // The leading decimal digits, in the 16 bits of the result as the original
    // platform's arithmetic kept them; no digits read as 0.
    UINT n = 0;
    for (const char* p = ini.lines[line].value.c_str(); *p >= '0' && *p <= '9'; p++)
        n = (UINT)(n * 10 + (UINT)(*p - '0'));
    return n;
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!SafeSection(section) || (key && !SafeKey(key)) || HasLineBreak(value)) return FALSE;
    IniText ini;
    if (!LoadIni(&ini)) return FALSE;
    std::string text;
    if (key == nullptr) {
        text = Without(ini, [&](size_t i) {
            const IniLine& l = ini.lines[i];
            return l.kind == LINE_SECTION ? SameName(l.name, section) : InSection(ini, l, section);
        });
    } else if (value == nullptr) {
        text = Without(ini, [&](size_t i) {
            const IniLine& l = ini.lines[i];
            return l.kind == LINE_KEY && SameName(l.name, key) && InSection(ini, l, section);
        });
    } else {
        int line = FindKey(ini, section, key);
        int sectionLine = FindSection(ini, section);
        std::string written = Written(value);
        if (line >= 0)
            text = Replaced(ini, line, written.c_str());
        else if (sectionLine >= 0)
            text = Inserted(ini, sectionLine, key, written.c_str());
        else
            text = Appended(ini, section, key, written.c_str());
    }
    if (text == ini.text) return TRUE;
    return ReplaceFile(text) ? TRUE : FALSE;
}
