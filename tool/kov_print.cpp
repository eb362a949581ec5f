// kov print FOLDER [--pdf FILE]: the folder index printed as the Print
// command prints it, to the default printer of WIN.INI or into a PDF file,
// through the same print operation, without its progress dialog.
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "print/printdlg.h"
#include "tool/kov.h"

int KovPrint(int argc, char** argv)
{
    const char* folder = nullptr;
    const char* pdf = nullptr;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--pdf") == 0) {
            pdf = KovOptionValue(argc, argv, &i);
            if (!pdf || !*pdf) return KovUsageError("--pdf takes the name of the file to write");
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return KovUsageError("print does not know '%s'", argv[i]);
        } else if (!folder) {
            folder = argv[i];
        } else {
            return KovUsageError("print takes one FOLDER");
        }
    }
    if (!folder) return KovUsageError("print takes a FOLDER");
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;
    if (!StartWindowlessGdi()) {
        ShowQuestionBox(GetFocus(), "?Can't Print.");
        return KOV_FAILED;
    }
    int pages = pdf ? PrintFolderIndexOn("PDF", "PDF", pdf, nullptr) : PrintFolderIndex(nullptr);
    EndWindowlessGdi();
    return pages < 0 ? KOV_FAILED : KOV_OK;
}
