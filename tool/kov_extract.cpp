// kov extract FOLDER ID: copies one document out to a new file, from the
// folder or from the External Volume it lies on. The target is created
// exclusively and never overwrites a file.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/text.h"
#include "platform/user/user.h"
#include "tool/kov.h"

namespace {

// The drive --drive names: a letter (with or without ":") or a directory.
const char* driveOption = "A";

// The External Volume file under a directory given as the drive: the
// directory, the VolumeRef's directory after its first ":" ("\" read as "/")
// and the rebuilt name.
void ExternalName(const char* root, const char* ref, const char* name, char* out, int room)
{
    const char* colon = std::strchr(ref, ':');
    char joined[HOST_PATH_ROOM * 2 + 16];
    std::snprintf(joined, sizeof joined, "%s/%s/%s", root, colon ? colon + 1 : "", name);
    int length = 0;
    for (const char* p = joined; *p && length < room - 1; p++) {
        char c = *p == '\\' ? '/' : *p;
        if (c == '/' && length > 0 && out[length - 1] == '/') continue;
        out[length++] = c;
    }
    out[length] = 0;
}

// A letter goes through the drive table as the Mount Volume dialog's does.
int LocateOnDrive(const char* name, char* shown, char* path, int room)
{
    const char* drive = driveOption;
    bool letter =
        std::isalpha((unsigned char)drive[0]) && (drive[1] == 0 || (drive[1] == ':' && drive[2] == 0));
    if (letter) {
        BuildExternalName(drive[0], extractVolumeRef, name, shown, room);
        ResolveExternalName(shown, path, room);
    } else {
        ExternalName(drive, extractVolumeRef, name, path, room);
        // As through a drive letter: the volume's own system read NAME. as
        // NAME, so a stored name without an extension is also found bare.
        size_t length = std::strlen(name);
        if (!DosIsRegularFile(path) && length > 0 && name[length - 1] == '.') {
            char bare[REBUILT_NAME_ROOM], barePath[HOST_PATH_ROOM];
            std::snprintf(bare, sizeof bare, "%.*s", (int)length - 1, name);
            ExternalName(drive, extractVolumeRef, bare, barePath, sizeof barePath);
            if (DosIsRegularFile(barePath)) std::snprintf(path, (size_t)room, "%s", barePath);
        }
        std::snprintf(shown, (size_t)room, "%s", path);
    }
    return 1;
}

// The document's node copied out of its block; 0 when it cannot be locked.
// Tells that a document's node could not be locked; answers 0.
int LockFailure()
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "Extract");
    FailureBox(2);
    return 0;
}

int ReadNode(HGLOBAL handle, DocNode* node)
{
    DocNode* locked = (DocNode*)GlobalLock(handle);
    if (!locked) return LockFailure();
    *node = *locked;
    GlobalUnlock(handle);
    return 1;
}

int RefuseDeleted()
{
    MessageBox(GetFocus(), "Document deleted, text not available", nullptr, MB_ICONEXCLAMATION);
    return KOV_FAILED;
}

// One document to standard output. The copy needs a file it can seek in
// (standard output may be a pipe), so it goes into a private temporary file
// first, then out, and the file is removed.
int ExtractToStandardOutput(const DocNode* node, const char* name)
{
    char dir[HOST_PATH_ROOM];
    if (!KovPrivateDirectory(dir, sizeof dir)) return KOV_FAILED;
    JoinPath(dir, name, extractTarget.name, sizeof extractTarget.name);
    int status = KOV_FAILED;
    if (CreateExtractTarget() && CopyIntoTarget(node, name, LocateOnDrive) == EXTRACT_COPIED) {
        FILE* in = std::fopen(extractTarget.name, "rb");
        if (in) {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0 && !KovOutputFailed())
                std::fwrite(buffer, 1, n, stdout);
            if (std::ferror(in))
                KovHostError(extractTarget.name, errno);
            else
                status = KOV_OK;
            std::fclose(in);
        } else {
            KovHostError(extractTarget.name, errno);
        }
    }
    std::remove(extractTarget.name);
    rmdir(dir);
    return status;
}

int ExtractTo(const DocNode* node, const char* target, const char* name)
{
    if (std::strcmp(target, "-") == 0) return ExtractToStandardOutput(node, name);
    std::snprintf(extractTarget.name, sizeof extractTarget.name, "%s", target);
    if (!CreateExtractTarget()) return KOV_FAILED;
    return CopyIntoTarget(node, name, LocateOnDrive) == EXTRACT_COPIED ? KOV_OK : KOV_FAILED;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The name of a document in the directory: its rebuilt name, or, when that is
// taken (there already, or by an earlier document of the run), "-ID" before
// its extension.
std::string NameInDirectory(const std::string& dir, const char* name, WORD id, std::set<std::string>* used)
{
    std::string chosen = name;
    if (used->count(chosen) || Exists(dir + "/" + chosen)) {
        const char* dot = std::strrchr(name, '.');
        size_t base = dot ? (size_t)(dot - name) : chosen.size();
        chosen = chosen.substr(0, base) + "-" + std::to_string(id) + chosen.substr(base);
    }
    used->insert(chosen);
    return chosen;
}

struct ManyOptions {
    const char* dir;
    bool all;
    bool deleted;
    bool driveGiven;
};

// Every document named (or every one) into the directory; each path written
// is printed. A document that cannot be written is reported and the rest go
// on; the status is 1 if any was not written.
int ExtractMany(const ManyOptions* m, const std::vector<WORD>& ids)
{
    std::vector<HGLOBAL> chosen;
    if (m->all) {
        DocWalk walk;
        for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk))
            if (m->deleted || !(node->flags & FLAG_DELETED)) chosen.push_back(walk.handle);
        if (walk.lockFailed) {
            LockFailure();
            return KOV_FAILED;
        }
    }
    int failures = 0;
    for (WORD id : ids) {
        int position = 0;
        HGLOBAL handle = KovFindDocument(id, &position);
        if (handle)
            chosen.push_back(handle);
        else
            failures++;
    }
    uint64_t total = 0;
    for (HGLOBAL handle : chosen) {
        DocNode node;
        if (ReadNode(handle, &node) && !(node.flags & FLAG_EXTERNAL)) total += node.size;
    }
    std::string dir = m->dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::set<std::string> used;
    KovProgressBegin("extract", (long)chosen.size(), total);
    for (HGLOBAL handle : chosen) {
        if (KovOutputFailed()) break;
        DocNode node;
        if (!ReadNode(handle, &node)) return KOV_FAILED;
        KovProgressStep(node.flags & FLAG_EXTERNAL ? 0 : node.size);
        if ((node.flags & FLAG_DELETED) && !m->deleted) {
            RefuseDeleted();
            failures++;
            continue;
        }
        if ((node.flags & FLAG_EXTERNAL) && !m->driveGiven) {
            char ref[VOLUME_REF_ROOM] = "";
            ReadVolumeRef(&node, ref, sizeof ref);
            std::fprintf(stderr,
                         "kov: document %u lies on the External Volume %s; skipped (--drive fetches it)\n",
                         (unsigned)node.docId, TextToUtf8(ref).c_str());
            failures++;
            continue;
        }
        char name[REBUILT_NAME_ROOM];
        RebuildFileName(node.fileName, name, sizeof name);
        char host[HOST_NAME_ROOM];
        HostFileName(node.fileName, host, sizeof host);
        std::string path = dir + "/" + NameInDirectory(dir, host, node.docId, &used);
        if (ExtractTo(&node, path.c_str(), name) != KOV_OK) {
            failures++;
            continue;
        }
        std::printf("%s\n", TextToUtf8(path.c_str()).c_str());
    }
    KovProgressEnd();
    return failures ? KOV_FAILED : KOV_OK;
}

enum { OPT_ALL = 256, OPT_DELETED, OPT_DRIVE };

const KovOption extractOptions[] = {
    {nullptr, 'o', "TARGET",
     "the file to create (default: the stored name, in the current\n"
     "directory); \"-\" writes to standard output"},
    {"directory", 'd', "DIR",
     "write each document into DIR under its stored name; a\n"
     "name already there, or used earlier in the run, gets -ID\n"
     "before its extension (QUARTERL-17.PDF); each path written\n"
     "is printed"},
    {"all", OPT_ALL, nullptr, "every document (with -d)"},
    {"deleted", OPT_DELETED, nullptr,
     "include the deleted documents with --all, and extract a\n"
     "deleted one named by its ID"},
    {"drive", OPT_DRIVE, "DRIVE",
     "for External Volume documents: a drive letter looked up in\n"
     "[Drives] of WIN.INI, or the directory where the volume is\n"
     "mounted (default for one document: drive A; with -d such\n"
     "documents are reported and skipped without it)"},
    KOV_PROGRESS_OPTIONS,
};

}  // namespace

const KovCommand kovExtractCommand = {"extract",
                                      KovExtract,
                                      "FOLDER ID [-o TARGET] | FOLDER ID... -d DIR | FOLDER --all -d DIR",
                                      "copy documents out to new files",
                                      "",
                                      extractOptions,
                                      std::size(extractOptions),
                                      "  An existing file is never overwritten.\n",
                                      KOV_HELP_COLUMN};

int KovExtract(int argc, char** argv)
{
    const char* target = nullptr;
    ManyOptions m = {nullptr, false, false, false};
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        if (KovProgressOption(c)) continue;
        switch (c) {
        case 'o': target = optarg; break;
        case 'd': m.dir = optarg; break;
        case OPT_ALL: m.all = true; break;
        case OPT_DELETED: m.deleted = true; break;
        case OPT_DRIVE:
            driveOption = optarg;
            m.driveGiven = true;
            break;
        case 'h': return KovCommandHelp(argv[0]);
        default: return KovOptionError(argv, c);
        }
    }
    if ((target && !target[0]) || (m.dir && !m.dir[0]) || !driveOption[0])
        return KovUsageError(argv[0], "-o, -d and --drive take a value");
    if (argc - optind < 1) return KovUsageError(argv[0], "extract takes FOLDER and ID");
    const char* folder = argv[optind];
    std::vector<WORD> ids;
    for (int i = optind + 1; i < argc; i++) {
        WORD id = KovParseId(argv[i]);
        if (id == 0) return KovUsageError(argv[0], "'%s' is no document ID (1 to 65535)", argv[i]);
        ids.push_back(id);
    }
    bool many = m.dir || m.all || ids.size() > 1;
    if (m.all && !ids.empty()) return KovUsageError(argv[0], "--all takes no ID");
    if (!m.all && ids.empty()) return KovUsageError(argv[0], "extract takes FOLDER and ID");
    if (many && !m.dir) return KovUsageError(argv[0], "more than one document goes into a directory: -d DIR");
    if (many && target) return KovUsageError(argv[0], "-o names one document's file; -d DIR takes many");
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;
    if (many) {
        struct stat st;
        if (stat(m.dir, &st) != 0) {
            KovHostError(m.dir, errno);
            return KOV_FAILED;
        }
        if (!S_ISDIR(st.st_mode)) {
            KovHostError(m.dir, ENOTDIR);
            return KOV_FAILED;
        }
        return ExtractMany(&m, ids);
    }
    int position = 0;
    HGLOBAL handle = KovFindDocument(ids[0], &position);
    if (!handle) return KOV_FAILED;
    DocNode node;
    if (!ReadNode(handle, &node)) return KOV_FAILED;
    if ((node.flags & FLAG_DELETED) && !m.deleted) return RefuseDeleted();
    char name[REBUILT_NAME_ROOM];
    RebuildFileName(node.fileName, name, sizeof name);
    char host[HOST_NAME_ROOM];
    HostFileName(node.fileName, host, sizeof host);
    return ExtractTo(&node, target ? target : host, name);
}
