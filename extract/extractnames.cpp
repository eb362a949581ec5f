// The names an extraction works with: the file name rebuilt from a stored
// name, the proposed target and the External Volume file.
#include <cstdio>
#include <cstring>
#include <string>

#include "extract/extract.h"
#include "platform/dos/dos.h"
#include "platform/kernel/text.h"

namespace {

// Skips the blanks from i and answers where the next word ends.
size_t WordAt(const char* text, size_t length, size_t* i)
{
    while (*i < length && text[*i] == ' ') (*i)++;
    size_t end = *i;
    while (end < length && text[end] != ' ') end++;
    return end;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

}  // namespace

void RebuildFileName(const char* fileName, char* out, int room)
{
    size_t length = strnlen(fileName, 12);
    char name[REBUILT_NAME_ROOM];
    size_t n = 0;
    size_t start = 0;
    size_t end = WordAt(fileName, length, &start);
    if (end - start <= 8) {
        for (size_t i = start; i < end; i++) name[n++] = fileName[i];
        name[n++] = '.';
        size_t second = end;
        size_t secondEnd = WordAt(fileName, length, &second);
        for (size_t i = second; i < secondEnd; i++) name[n++] = fileName[i];
    } else {
        // Eight characters run straight into the extension in the stored form.
        for (size_t i = start; i < start + 8; i++) name[n++] = fileName[i];
        name[n++] = '.';
        for (size_t i = start + 8; i < end && i < start + 11; i++) name[n++] = fileName[i];
    }
    name[n] = 0;
    for (size_t i = 0; i < n; i++)
        if (IsSeparator(name[i])) name[i] = '_';
    // A drive letter in front would make the name stand alone when it is
    // joined to the target directory.
    if (n > 1 && name[1] == ':') name[1] = '_';
    // "." and ".." would name the target's directory or the one above it.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) std::memset(name, '_', n);
    if (room <= 0) return;
    size_t copied = n < (size_t)room - 1 ? n : (size_t)room - 1;
    std::memcpy(out, name, copied);
    out[copied] = 0;
}

void HostFileName(const char* fileName, char* out, int room)
{
    char name[REBUILT_NAME_ROOM];
    RebuildFileName(fileName, name, sizeof name);
    std::string host = TextToUtf8(name);
    size_t length = TextCutLength(host.data(), host.size(), host.size(), room > 0 ? (size_t)room - 1 : 0);
    if (room > 0) std::snprintf(out, (size_t)room, "%.*s", (int)length, host.c_str());
}

void BuildExternalName(int letter, const char* volumeRef, const char* name, char* out, int room)
{
    const char* colon = std::strchr(volumeRef, ':');
    int n = std::snprintf(out, (size_t)room, "%c:%s%s", (char)letter, colon ? colon + 1 : "", name);
    if (n < 0 || n >= room) out[0] = 0;
}

int ResolveExternalName(const char* shown, char* path, int room)
{
    if (!shown[0] || !DosResolvePath(shown, path, room)) {
        path[0] = 0;
        return 0;
    }
    // The volume's own system read NAME. as NAME: a stored name without an
    // extension is rebuilt with the dot.
    size_t length = std::strlen(shown);
    if (DosIsRegularFile(path) || shown[length - 1] != '.') return 1;
    char bare[HOST_PATH_ROOM];
    std::snprintf(bare, sizeof bare, "%.*s", (int)length - 1, shown);
    char barePath[HOST_PATH_ROOM];
    if (DosResolvePath(bare, barePath, sizeof barePath) && DosIsRegularFile(barePath))
        std::snprintf(path, (size_t)room, "%s", barePath);
    return 1;
}
