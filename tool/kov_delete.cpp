// kov delete FOLDER ID: marks the document deleted, as the Delete dialog does.
#include "tool/kov.h"

int KovDelete(int argc, char** argv)
{
    if (argc != 2 || argv[0][0] == '-') return KovUsageError("delete takes FOLDER and ID");
    WORD id = KovParseId(argv[1]);
    if (id == 0) return KovUsageError("'%s' is no document ID (1 to 65535)", argv[1]);
    if (!KovOpenFolder(argv[0], true)) return KOV_FAILED;
    int position = 0;
    if (!KovFindDocument(id, &position)) return KOV_FAILED;
    return MarkDocumentDeleted(position) == 1 ? KOV_OK : KOV_FAILED;
}
