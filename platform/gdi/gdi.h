// GDI services: stock objects, fonts, text output and measuring, inverted
// rectangles, printer device contexts and the printing escapes. Program code
// draws only through these; window DCs come from BeginPaint and GetDC (user.h).
#pragma once

#include "platform/win.h"

// ---- Objects --------------------------------------------------------------
// ANSI_FIXED_FONT is the host's fixed-pitch font, SYSTEM_FONT the font of
// dialogs and list boxes. Stock objects are never deleted.
HGDIOBJ GetStockObject(int object);
// Copies at most room bytes of the object's description (a font's LOGFONT,
// 50 bytes) into buffer and answers how many it copied, 0 for a bad handle.
int GetObject(HGDIOBJ object, int room, void* buffer);
// Honours the face, height, weight, italic and pitch of the description. A
// font keeps its face's proportions whatever lfWidth says: a printer font made
// from the screen font's description keeps the shape of its letters. Answers
// 0 for a null description.
HFONT CreateFontIndirect(const LOGFONT* font);
// Answers the object of the same kind that was selected before, 0 on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for an unknown handle or an object still selected into a DC.
BOOL DeleteObject(HGDIOBJ object);

// ---- Text -----------------------------------------------------------------
// The metrics of the DC's selected font. The character width of a fixed
// font is its advance: tmAveCharWidth == tmMaxCharWidth.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Draws count bytes of ANSI text with its cell's top left at (x, y), opaque:
// the cell is filled with the DC's background colour.
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
// Width in the low word, height in the high word, of count bytes of text in
// the DC's font.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);
// Both answer the colour they replace; a new DC has black on white.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
// Inverts every pixel of the rectangle; doing it twice restores it.
void InvertRect(HDC dc, const RECT* rect);

// ---- Bitmaps --------------------------------------------------------------
// Draws the rectangle (xSrc, ySrc, srcWidth, srcHeight) of the DIB `bits`
// described by `info` into the rectangle (x, y, width, height) of the DC,
// stretched or shrunk (smoothly) to fit. Source rows count from the top of
// the picture as it is seen, whichever order the DIB lists them in. Takes
// 24-bit BI_RGB bitmaps, DIB_RGB_COLORS and SRCCOPY; answers the number of
// source rows drawn, 0 for anything else (an empty rectangle, a source
// rectangle outside the bitmap, an unknown DC).
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// Fills the rectangle with the brush (a stock brush or the class
// background's); right and bottom are outside it. FALSE for an unknown DC.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Draws the rectangle's outline one pixel wide in the brush's colour.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

// ---- Printer DCs ----------------------------------------------------------
// Driver "PDF" (any case) writes a PDF file named by port; any other driver
// prints to the CUPS queue named by device. Answers 0 when there is no such
// queue or the file's directory cannot be written. Device units are the
// printer's pixels, from the top left of the printable page.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const void* initData);
// Ends a printer job still running as abandoned and releases the DC.
BOOL DeleteDC(HDC dc);
// HORZRES, VERTRES (pixels), HORZSIZE, VERTSIZE (mm), LOGPIXELSX, LOGPIXELSY.
int GetDeviceCaps(HDC dc, int index);
// SETABORTPROC: inData carries the abort procedure, a BOOL (HDC, int) such
// as ABORTPROCFN or the FARPROC that MakeProcInstance made of one, cast to
// LPCSTR. STARTDOC: inData is the job name, count its length. NEWFRAME: calls
// the abort procedure while the page is spooled, then ends the page; fails
// (SP_APPABORT) once the job was abandoned. ENDDOC: finishes the job; after an
// abandoned job it ends quietly and leaves no output. Each answers a value
// above 0 on success, 0 or less on failure.
int Escape(HDC dc, int escape, int count, LPCSTR inData, void* outData);

// ---- A process without windows --------------------------------------------
// Fonts and printer DCs need the GUI application that the desktop program
// makes at its start; a program that makes no windows (`kov`) starts one here,
// on the offscreen platform, so that it needs no display. TRUE when there is
// one to draw with. EndWindowlessGdi ends the one it started, once every DC
// and font is gone.
BOOL StartWindowlessGdi();
void EndWindowlessGdi();
