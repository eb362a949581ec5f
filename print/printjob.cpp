// The print operation: the folder index, page after page, on a printer DC,
// with the job steps of the printer driver and the failure messages of each.
// The progress dialog and the abort procedure come in through PrintWindows,
// so that `kov` prints the same pages without any window.
#include <cstdio>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "print/print.h"
#include "state/state.h"
#include "store/store.h"

namespace {

// One job on its printer DC: the two fonts and the one selected.
struct PrintJobFonts {
    HDC dc;
    HFONT header;
    HFONT body;
    PrintFont selected;
    const PrintWindows* windows;
};

HWND BeginPrinting(const PrintWindows* windows)
{
    return windows ? windows->begin() : GetFocus();
}

void EndPrinting(const PrintWindows* windows, BOOL closeDialog)
{
    if (windows) windows->end(closeDialog);
}

void ShowPrintFailure(HWND owner, const char* text, UINT style)
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "%s", text);
    MessageBox(owner, programState.messageText, nullptr, style);
}

void ShowEscapeFailure(HWND owner, const char* escape, int result)
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "Escape %s failed with - %d.", escape,
                  result);
    ShowQuestionBox(owner, programState.messageText);
}

void BeginPage(int pageNumber, void* context)
{
    const PrintJobFonts* job = (const PrintJobFonts*)context;
    if (job->windows) job->windows->showPage(pageNumber);
}

void PrintText(PrintFont font, int x, int y, const char* text, int length, void* context)
{
    PrintJobFonts* job = (PrintJobFonts*)context;
    if (font != job->selected) {
        SelectObject(job->dc, font == PRINT_HEADER_FONT ? job->header : job->body);
        job->selected = font;
    }
    TextOut(job->dc, x, y, text, length);
}

// The page goes to the spooler; a failed page or a cancelled job prints no
// further page.
bool EndPage(int, void* context)
{
    const PrintJobFonts* job = (const PrintJobFonts*)context;
    if (Escape(job->dc, NEWFRAME, 0, nullptr, nullptr) <= 0) return false;
    return !(job->windows && job->windows->aborted());
}

// The header font is the stock fixed font at the printer's own height, bold;
// the body font the same at normal weight.
bool MakePrintFonts(HDC dc, PrintJobFonts* job)
{
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    LOGFONT font;
    std::memset(&font, 0, sizeof font);
    GetObject(GetStockObject(ANSI_FIXED_FONT), sizeof font, &font);
    font.lfHeight = metrics.tmHeight;
    font.lfWeight = FW_BOLD;
    job->header = CreateFontIndirect(&font);
    font.lfWeight = FW_NORMAL;
    job->body = job->header ? CreateFontIndirect(&font) : 0;
    return job->header && job->body;
}

void DeletePrintFonts(PrintJobFonts* job)
{
    if (job->header) DeleteObject(job->header);
    if (job->body) DeleteObject(job->body);
}

// The progress dialog and the abort procedure; FALSE when the job cannot go
// on (everything of it is undone but the DC).
bool OpenProgress(HWND owner, HDC dc, const char* device, const char* driver, const char* port,
                  const PrintWindows* windows)
{
    if (!windows) return true;
    if (!windows->openDialog(device, driver, port)) {
        EndPrinting(windows, FALSE);
        return false;
    }
    FARPROC abortProc = windows->abortProcedure();
    if (!abortProc) {
        EndPrinting(windows, TRUE);
        return false;
    }
    int result = Escape(dc, SETABORTPROC, 0, (LPCSTR)abortProc, nullptr);
    if (result <= 0) {
        ShowEscapeFailure(owner, "SETABORTPROC", result);
        EndPrinting(windows, TRUE);
        return false;
    }
    return true;
}

int RunPrintJob(HWND owner, const char* device, const char* driver, const char* port,
                const PrintWindows* windows)
{
    HDC dc = CreateDC(driver, device, port, nullptr);
    if (!dc) {
        ShowPrintFailure(owner, "?Can't Print.", MB_ICONQUESTION);
        EndPrinting(windows, FALSE);
        return -1;
    }
    if (!OpenProgress(owner, dc, device, driver, port, windows)) {
        DeleteDC(dc);
        return -1;
    }

    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    PrintJobFonts job = {dc, 0, 0, PRINT_HEADER_FONT, windows};
    if (!MakePrintFonts(dc, &job)) {
        ShowPrintFailure(owner, "?Can't create font.", MB_OK);
        EndPrinting(windows, TRUE);
        DeletePrintFonts(&job);
        DeleteDC(dc);
        return -1;
    }
    char jobName[HOST_PATH_ROOM + 16];
    std::snprintf(jobName, sizeof jobName, " KOV - %s", folderState.folderName);
    int result = Escape(dc, STARTDOC, (int)std::strlen(jobName), jobName, nullptr);
    if (result <= 0) {
        ShowEscapeFailure(owner, "STARTDOC", result);
        EndPrinting(windows, TRUE);
        DeletePrintFonts(&job);
        DeleteDC(dc);
        return -1;
    }

    HGDIOBJ kept = SelectObject(dc, job.header);
    PrintLayout layout = {lineHeight, LinesPerPage(GetDeviceCaps(dc, VERTRES), lineHeight),
                          (WORD)(optionState.SettingsFlags & SF_ALL_COLUMNS), folderState.folderName};
    PrintPageSteps steps = {BeginPage, PrintText, EndPage, DosLocalTime, &job};
    int pages = LayOutPrintIndex(&layout, folderState.docHead, &steps);

    result = Escape(dc, ENDDOC, 0, nullptr, nullptr);
    if (result <= 0) {
        ShowEscapeFailure(owner, "ENDDOC", result);
        pages = -1;
    }
    SelectObject(dc, kept);
    DeleteDC(dc);
    DeletePrintFonts(&job);
    EndPrinting(windows, FALSE);
    return pages;
}

}  // namespace

int PrintFolderIndex(const PrintWindows* windows)
{
    HWND owner = BeginPrinting(windows);
    char value[DEVICE_VALUE_ROOM];
    char device[DEVICE_VALUE_ROOM];
    char driver[DEVICE_VALUE_ROOM];
    char port[DEVICE_VALUE_ROOM];
    GetProfileString("windows", "device", "", value, sizeof value);
    if (!SplitDeviceValue(value, device, driver, port)) {
        ShowPrintFailure(owner, "?Can't Print.", MB_ICONQUESTION);
        EndPrinting(windows, FALSE);
        return -1;
    }
    return RunPrintJob(owner, device, driver, port, windows);
}

int PrintFolderIndexOn(const char* device, const char* driver, const char* port, const PrintWindows* windows)
{
    HWND owner = BeginPrinting(windows);
    return RunPrintJob(owner, device, driver, port, windows);
}
