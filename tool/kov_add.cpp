// kov add FOLDER FILE...: files each FILE as the Add command would, with the
// fields and options given on the command line.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "capture/capture.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

struct AddOptions {
    const char* to;
    const char* from;
    const char* subject;
    const char* date;
    bool external;
    bool deleteAdded;
};

// "M/D/Y", each a 16-bit number, as the Add Document dialog takes them.
int ParseDate(const char* text, int16_t* month, int16_t* day, int16_t* year)
{
    int16_t* parts[3] = {month, day, year};
    const char* p = text;
    for (int k = 0; k < 3; k++) {
        char* end = nullptr;
        long value = std::strtol(p, &end, 10);
        if (end == p || value < INT16_MIN || value > INT16_MAX) return 0;
        if (*end != (k < 2 ? '/' : 0)) return 0;
        *parts[k] = (int16_t)value;
        p = end + 1;
    }
    return 1;
}

// currentFileName is the file's name and chooser.chosenDirectory its directory, as
// the Add file chooser leaves them, so that an External Volume document
// records the directory it lies in.
void ChooseFile(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    const char* backslash = std::strrchr(file, '\\');
    if (backslash > slash) slash = backslash;
    const char* name = slash ? slash + 1 : file;
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name);
    char dir[HOST_PATH_ROOM];
    if (!slash) {
        std::snprintf(dir, sizeof dir, ".");
    } else {
        int length = slash == file ? 1 : (int)(slash - file);
        std::snprintf(dir, sizeof dir, "%.*s", length, file);
    }
    bool onDrive = file[0] != 0 && file[1] == ':';
    char full[PATH_MAX];
    if (!onDrive && realpath(dir, full)) {
        std::snprintf(chooser.chosenDirectory, sizeof chooser.chosenDirectory, "%s", full);
    } else {
        std::snprintf(chooser.chosenDirectory, sizeof chooser.chosenDirectory, "%s", dir);
    }
}

// The fields and date as the Add Document dialog fills them from the file,
// read back as it confirms them (19, 19 and 39 characters), unless the
// options give them.
void DescribeFile(const char* file, const AddOptions* o)
{
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    DWORD size;
    ReadAddFileFields(file, &size);
    PendingAdd read = pendingAdd;
    std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "%.19s", o->to ? o->to : read.to);
    std::snprintf(pendingAdd.from, sizeof pendingAdd.from, "%.19s", o->from ? o->from : read.from);
    std::snprintf(pendingAdd.subject, sizeof pendingAdd.subject, "%.39s",
                  o->subject ? o->subject : read.subject);
    if (o->date)
        ParseDate(o->date, &pendingAdd.month, &pendingAdd.day, &pendingAdd.year);
}

}  // namespace

int KovAdd(int argc, char** argv)
{
    AddOptions o = {nullptr, nullptr, nullptr, nullptr, false, false};
    const char* folder = nullptr;
    std::vector<const char*> files;
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        const char** value = std::strcmp(a, "--to") == 0        ? &o.to
                             : std::strcmp(a, "--from") == 0    ? &o.from
                             : std::strcmp(a, "--subject") == 0 ? &o.subject
                             : std::strcmp(a, "--date") == 0    ? &o.date
                                                                : nullptr;
        if (value) {
            *value = KovOptionValue(argc, argv, &i);
            if (!*value) return KovUsageError("%s takes a value", a);
        } else if (std::strcmp(a, "--external") == 0) {
            o.external = true;
        } else if (std::strcmp(a, "--delete-added") == 0) {
            o.deleteAdded = true;
        } else if (a[0] == '-') {
            return KovUsageError("add does not know '%s'", a);
        } else if (!folder) {
            folder = a;
        } else {
            files.push_back(a);
        }
    }
    if (!folder || files.empty()) return KovUsageError("add takes FOLDER and at least one FILE");
    int16_t m, d, y;
    if (o.date && !ParseDate(o.date, &m, &d, &y)) return KovUsageError("--date takes M/D/Y, such as 3/5/93");
    // As in the Add Document dialog, the two exclude each other.
    if (o.external && o.deleteAdded) return KovUsageError("--external and --delete-added exclude each other");
    options.SettingsFlags &= (WORD) ~(SF_EXTERNAL_VOLUME | SF_DELETE_ADDED);
    if (o.external) options.SettingsFlags |= SF_EXTERNAL_VOLUME;
    if (o.deleteAdded) options.SettingsFlags |= SF_DELETE_ADDED;
    if (!KovOpenFolder(folder, true)) return KOV_FAILED;
    for (const char* file : files) {
        DescribeFile(file, &o);
        ChooseFile(file);
        if (AddDocument() != 0) return KOV_FAILED;
        DocNode* node = (DocNode*)GlobalLock(folderState.docTail);
        if (node) {
            std::printf("%u\t%s\n", (unsigned)node->docId, file);
            GlobalUnlock(folderState.docTail);
        }
    }
    return KOV_OK;
}
