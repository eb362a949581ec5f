// kov list FOLDER: the header line and one DocumentLine per document.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

struct ColumnName {
    const char* name;
    WORD bit;
};

const ColumnName columnNames[] = {
    {"id", SF_COL_ID},     {"name", SF_COL_NAME}, {"size", SF_COL_SIZE},       {"date", SF_COL_DATE},
    {"to", SF_COL_TO},     {"from", SF_COL_FROM}, {"subject", SF_COL_SUBJECT}, {"all", SF_ALL_COLUMNS},
};

// A SETTINGS number, or names joined by ","; 0 when the text is neither.
int ParseColumns(const char* text, WORD* flags)
{
    if (std::isdigit((unsigned char)text[0])) {
        char* end = nullptr;
        unsigned long value = std::strtoul(text, &end, 10);
        if (*end != 0 || value > 0xFFFF) return 0;
        *flags = (WORD)value;
        return 1;
    }
    *flags = 0;
    const char* p = text;
    while (*p) {
        size_t length = std::strcspn(p, ",");
        WORD bit = 0;
        for (const ColumnName& c : columnNames)
            if (std::strlen(c.name) == length && strncasecmp(p, c.name, length) == 0) bit = c.bit;
        if (bit == 0) return 0;
        *flags |= bit;
        p += length;
        if (*p == ',') p++;
    }
    return text[0] != 0;
}

}  // namespace

int KovList(int argc, char** argv)
{
    const char* folder = nullptr;
    WORD columns = options.SettingsFlags;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--columns") == 0) {
            const char* value = KovOptionValue(argc, argv, &i);
            if (!value || !ParseColumns(value, &columns))
                return KovUsageError("--columns takes names such as id,name,size or a number");
        } else if (argv[i][0] == '-' || folder) {
            return KovUsageError("list takes one FOLDER and --columns");
        } else {
            folder = argv[i];
        }
    }
    if (!folder) return KovUsageError("list takes one FOLDER");
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;
    char line[DOC_LINE_ROOM];
    BuildHeaderLine(columns, line);
    std::printf("%s\n", line);
    for (HGLOBAL handle = folderState.docHead; handle;) {
        DocNode* node = (DocNode*)GlobalLock(handle);
        if (!node) break;
        BuildDocumentLine(node, columns, line);
        HGLOBAL next = node->next;
        GlobalUnlock(handle);
        std::printf("%s\n", line);
        handle = next;
    }
    return folderState.damaged ? KOV_FAILED : KOV_OK;
}
