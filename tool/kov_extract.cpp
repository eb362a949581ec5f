// kov extract FOLDER ID: copies one document out to a new file, from the
// folder or from the External Volume it lies on. The target is created
// exclusively and never overwrites a file.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "extract/extract.h"
#include "platform/kernel/kernel.h"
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
    bool letter = std::isalpha((unsigned char)drive[0]) &&
                  (drive[1] == 0 || (drive[1] == ':' && drive[2] == 0));
    if (letter) {
        BuildExternalName(drive[0], extractVolumeRef, name, shown, room);
        ResolveExternalName(shown, path, room);
    } else {
        ExternalName(drive, extractVolumeRef, name, path, room);
        std::snprintf(shown, (size_t)room, "%s", path);
    }
    return 1;
}

int ExtractTo(const DocNode* node, const char* target, const char* name)
{
    std::snprintf(extractTarget.name, sizeof extractTarget.name, "%s", target);
    if (!CreateExtractTarget()) return KOV_FAILED;
    return CopyIntoTarget(node, name, LocateOnDrive) == EXTRACT_COPIED ? KOV_OK : KOV_FAILED;
}

}  // namespace

int KovExtract(int argc, char** argv)
{
    const char* positional[2] = {nullptr, nullptr};
    int count = 0;
    const char* target = nullptr;
    const char* drive = "A";
    for (int i = 0; i < argc; i++) {
        const char* a = argv[i];
        if (std::strcmp(a, "-o") == 0 || std::strcmp(a, "--drive") == 0) {
            const char* value = KovOptionValue(argc, argv, &i);
            if (!value || !value[0]) return KovUsageError("%s takes a value", a);
            if (a[1] == 'o') target = value;
            else drive = value;
        } else if (a[0] == '-' || count == 2) {
            return KovUsageError("extract takes FOLDER, ID, -o TARGET and --drive DRIVE");
        } else {
            positional[count++] = a;
        }
    }
    if (count != 2) return KovUsageError("extract takes FOLDER and ID");
    WORD id = KovParseId(positional[1]);
    if (id == 0) return KovUsageError("'%s' is no document ID (1 to 65535)", positional[1]);
    if (!KovOpenFolder(positional[0], false)) return KOV_FAILED;
    int position = 0;
    HGLOBAL handle = KovFindDocument(id, &position);
    if (!handle) return KOV_FAILED;
    DocNode node;
    DocNode* locked = (DocNode*)GlobalLock(handle);
    if (!locked) {
        std::snprintf(program.messageText, sizeof program.messageText, "Extract");
        FailureBox(2);
        return KOV_FAILED;
    }
    node = *locked;
    GlobalUnlock(handle);
    if (node.flags & FLAG_DELETED) {
        MessageBox(GetFocus(), "Document deleted, text not available", nullptr, MB_ICONEXCLAMATION);
        return KOV_FAILED;
    }
    char name[REBUILT_NAME_ROOM];
    RebuildFileName(node.fileName, name, sizeof name);
    driveOption = drive;
    return ExtractTo(&node, target ? target : name, name);
}
