// kov print FOLDER [--pdf FILE]: the folder index printed as the Print
// command prints it, to the printer of WIN.INI (else the default queue that
// Qt's print support knows) or into a PDF file, through the same print
// operation, without its progress dialog.
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/user/printqueue.h"
#include "platform/user/user.h"
#include "print/print.h"
#include "tool/kov.h"

const bool kovPrintHandedOver = false;

int KovPrint(int argc, char** argv)
{
    const char* pdf = nullptr;
    for (int c; (c = KovGetopt(argc, argv)) != -1;) {
        if (c == 'h') return KovCommandHelp(argv[0]);
        if (c != KOV_OPT_PDF) return KovOptionError(argv, c);
        if (!optarg[0]) return KovUsageError(argv[0], "--pdf takes the name of the file to write");
        pdf = optarg;
    }
    if (argc - optind != 1) return KovUsageError(argv[0], "print takes one FOLDER");
    const char* folder = argv[optind];
    UseHostDefaultPrinter();
    if (!KovOpenFolder(folder, false)) return KOV_FAILED;
    if (!StartWindowlessGdi()) {
        ShowQuestionBox(GetFocus(), "?Can't Print.");
        return KOV_FAILED;
    }
    int pages = pdf ? PrintFolderIndexOn("PDF", "PDF", pdf, nullptr) : PrintFolderIndex(nullptr);
    EndWindowlessGdi();
    return pages < 0 ? KOV_FAILED : KOV_OK;
}
