// Directory listings in dialogs: DlgDirList fills a list box with the files
// of a directory that match a pattern, its subdirectories as "[name]" and
// the drives of the drive table as "[-a-]", and makes the directory current;
// DlgDirSelect reads the chosen line back as a name, "name/" or "a:".
#include <QWidget>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/gdi/qtext.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Compares character by character and recurses at each star. For "a*c" and "abac", the star tries
// the rests "bac", "ac" and "c", and the last one matches.
bool MatchFrom(const char* pattern, const char* name)
{
    for (; *pattern; pattern++, name++) {
        if (*pattern == '*') {
            while (pattern[1] == '*') pattern++;
            for (const char* rest = name;; rest++) {
                if (MatchFrom(pattern + 1, rest)) return true;
                // The end is tested after the attempt, so a star may also match nothing: "*"
                // accepts an empty name.
                if (!*rest) return false;
            }
        }
        if (!*name) return false;
        if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*pattern)) !=
                                   std::toupper(static_cast<unsigned char>(*name)))
            return false;
    }
    // A used-up pattern matches only if the name is used up too: "ab" does not match "abc".
    return *name == 0;
}

// Patterns match without regard to case; as on the original platform a name
// without an extension also matches as if it ended in "." ("*.*", "*.").
bool Matches(const std::string& pattern, const std::string& name)
{
    // "README" fails "*.*" directly but passes as "README."; "*." accepts it the same way, while
    // "a.txt" fails both tests.
    if (MatchFrom(pattern.c_str(), name.c_str())) return true;
    return name.find('.') == std::string::npos && MatchFrom(pattern.c_str(), (name + ".").c_str());
}

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A listing that fails leaves the current directory where it was.
void GoBackTo(const char* directory)
{
    // An empty string means getcwd failed earlier, so there is no place to return to.
    if (directory[0] && chdir(directory) == 0) return;
}

struct Listing {
    std::vector<std::string> lines;
};

// Reads the current directory, so the caller must chdir first; the bare names given to stat rely
// on it too. Lines keep the order readdir gives, with the drives last. Returns false only if the
// directory cannot be opened.
bool ReadDirectory(const std::string& pattern, UINT types, bool atRoot, Listing* listing)
{
    DIR* dir = opendir(".");
    if (!dir) return false;
    bool hidden = (types & DDL_HIDDEN) != 0;
    // DDL_EXCLUSIVE leaves out the plain files, so only the kinds asked for by other flags are
    // listed.
    bool files = !(types & DDL_EXCLUSIVE);
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == ".") continue;
        if (name == "..") {
            // The parent entry is handled before the hidden test, which would otherwise drop it
            // for its leading dot. The root has no parent to offer.
            if ((types & DDL_DIRECTORY) && !atRoot) listing->lines.push_back("[..]");
            continue;
        }
        if (name[0] == '.' && !hidden) continue;
        struct stat info;
        // stat follows symbolic links, so a link to a directory is listed as a directory and a
        // link with no target is skipped.
        if (stat(name.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // The pattern applies to files alone: subdirectories are listed whatever it is, so the
            // user can still move through them.
            if (types & DDL_DIRECTORY) listing->lines.push_back("[" + name + "]");
        } else if (S_ISREG(info.st_mode) && files && Matches(pattern, name)) {
            listing->lines.push_back(name);
        }
    }
    closedir(dir);
    if (types & DDL_DRIVES) {
        char letters[27];
        int count = DosDriveLetters(letters, sizeof letters);
        for (int i = 0; i < count; i++)
            listing->lines.push_back(std::string("[-") +
                                     static_cast<char>(std::tolower(static_cast<unsigned char>(letters[i]))) +
                                     "-]");
    }
    return true;
}

// The text that stands before the path as its heading ("Files in"),
// without the mark of its mnemonic; empty for none.
std::string PathHeading(Window* dialog, Window* pathText)
{
    for (size_t i = 1; i < dialog->controls.size(); i++) {
        if (dialog->controls[i] != pathText->hwnd) continue;
        Window* before = LookupWindow(dialog->controls[i - 1]);
        if (!before || before->control != CK_TEXT) return std::string();
        std::string heading;
        for (size_t k = 0; k < before->title.size(); k++)
            if (before->title[k] != '&' || (k + 1 < before->title.size() && before->title[k + 1] == '&'))
                heading += before->title[k];
        return heading;
    }
    return std::string();
}

// The list is named by the directory it lists, with the heading the path
// stands under ("Files in /home/me"), so that a screen reader says where it
// is on coming to the list and hears when it moves to another directory.
void NameListByDirectory(HWND dialog, int listBox, int staticPath, const char* directory)
{
    Window* d = LookupWindow(dialog);
    Window* list = d ? DialogItem(d, listBox) : nullptr;
    Window* pathText = d && staticPath ? DialogItem(d, staticPath) : nullptr;
    if (!list || !list->widget) return;
    std::string heading = pathText ? PathHeading(d, pathText) : std::string();
    std::string name = heading.empty() ? directory : heading + " " + directory;
    list->widget->setAccessibleName(TextFromBytes(name.c_str()));
}

}  // namespace

int DlgDirList(HWND dialog, LPSTR path, int listBox, int staticPath, UINT types)
{
    std::string given = path && path[0] ? path : "*";
    char resolved[HOST_PATH_ROOM];
    if (!DosResolvePath(given.c_str(), resolved, sizeof resolved)) return FALSE;
    std::string full = resolved;
    size_t slash = full.rfind('/');
    std::string directory = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? full : full.substr(slash + 1);
    if (pattern.empty()) {
        pattern = "*";
    } else if (!HasWildcard(pattern) && IsDirectory(directory + pattern)) {
        directory += pattern + "/";
        pattern = "*";
    }

    char previous[HOST_PATH_ROOM];
    if (!getcwd(previous, sizeof previous)) previous[0] = 0;
    if (!directory.empty() && chdir(directory.c_str()) != 0) return FALSE;
    char current[HOST_PATH_ROOM];
    Listing listing;
    if (!getcwd(current, sizeof current) ||
        !ReadDirectory(pattern, types, std::strcmp(current, "/") == 0, &listing)) {
        GoBackTo(previous);
        return FALSE;
    }

    if (listBox) {
        SendDlgItemMessage(dialog, listBox, LB_RESETCONTENT, 0, 0);
        for (const std::string& line : listing.lines)
            SendDlgItemMessage(dialog, listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    if (staticPath) SetDlgItemText(dialog, staticPath, current);
    if (listBox) NameListByDirectory(dialog, listBox, staticPath, current);
    // The path is left holding the bare pattern, where it fits.
    if (path && pattern.size() <= std::strlen(path)) std::strcpy(path, pattern.c_str());
    return TRUE;
}

// TRUE means the line is a directory or a drive, FALSE a plain file or a failure. The two are told
// apart by the buffer, which is emptied first and stays empty when no line can be read.
BOOL DlgDirSelectEx(HWND dialog, LPSTR buffer, int room, int listBox)
{
    if (!buffer || room <= 0) return FALSE;
    buffer[0] = 0;
    LRESULT line = SendDlgItemMessage(dialog, listBox, LB_GETCURSEL, 0, 0);
    int selected = 0;
    // In a multiple-selection list box LB_GETCURSEL does not give the selected line, so the first
    // selected index, if there is one, replaces it.
    if (SendDlgItemMessage(dialog, listBox, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&selected)) == 1)
        line = selected;
    if (line < 0) return FALSE;
    LRESULT length = SendDlgItemMessage(dialog, listBox, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    if (length < 0) return FALSE;
    std::string text(static_cast<size_t>(length), '\0');
    SendDlgItemMessage(dialog, listBox, LB_GETTEXT, static_cast<WPARAM>(line),
                       reinterpret_cast<LPARAM>(&text[0]));
    std::string chosen;
    BOOL place = FALSE;
    // Drives are tested first because "[-c-]" also fits the bracket test below; it becomes "c:".
    if (text.size() == 5 && text.compare(0, 2, "[-") == 0 && text.compare(3, 2, "-]") == 0) {
        chosen = std::string(1, text[2]) + ":";
        place = TRUE;
    } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        // "[docs]" becomes "docs/" and "[..]" becomes "../", ready to have a pattern appended or
        // to be passed back to DlgDirList.
        chosen = text.substr(1, text.size() - 2) + "/";
        place = TRUE;
    } else {
        chosen = text;
    }
    CopyTextOut(QByteArray::fromStdString(chosen), buffer, room);
    return place;
}

BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int listBox)
{
    // No size is passed in, so the buffer must have room for HOST_PATH_ROOM bytes; callers with a
    // smaller one need DlgDirSelectEx.
    return DlgDirSelectEx(dialog, buffer, HOST_PATH_ROOM, listBox);
}
