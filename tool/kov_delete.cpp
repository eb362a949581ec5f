// kov delete FOLDER ID: marks the document deleted, as the Delete dialog does.
#include "tool/kov.h"

const KovCommand kovDeleteCommand = {
    "delete", KovDelete, "FOLDER ID", "mark a document deleted", "", nullptr, 0, "", KOV_HELP_COLUMN};

int KovDelete(int argc, char** argv)
{
    int parsed = KovParseHelpOnly(argc, argv);
    // A negative result means the command goes on; zero or above is already its exit status.
    if (parsed >= 0) return parsed;
    if (argc - optind != 2) return KovUsageError(argv[0], "delete takes FOLDER and ID");
    WORD id = KovParseId(argv[optind + 1]);
    if (id == 0) return KovUsageError(argv[0], "'%s' is no document ID (1 to 65535)", argv[optind + 1]);
    if (!KovOpenFolder(argv[optind], true)) return KOV_FAILED;
    // MarkDocumentDeleted takes the document's position, not its ID, so the lookup comes first;
    // only 1 counts as success.
    int position = 0;
    if (!KovFindDocument(id, &position)) return KOV_FAILED;
    return MarkDocumentDeleted(position) == 1 ? KOV_OK : KOV_FAILED;
}
