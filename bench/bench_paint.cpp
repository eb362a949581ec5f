// Painting the index view's worth of text, 60 rows of 124 characters, through
// BeginPaint, TextOut and EndPaint against drawing the same strings with
// QPainter straight into an image of the same size.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_backend.h"
#include "platform/testing.h"
#include "platform/user/user.h"

namespace {

const int kRows = 60;
const int kColumns = 124;
const int kPaints = 50;

// Both painters draw these strings. PaintProc indexes all kRows of them, so they must be filled
// before the window is shown and can get its first WM_PAINT.
std::vector<std::string> lines;
// MakeWindow replaces this with the font's real height; both painters step their rows by it.
int lineHeight = 16;

LRESULT PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    for (int row = 0; row < kRows; row++)
        TextOut(dc, 0, row * lineHeight, lines[row].c_str(), static_cast<int>(lines[row].size()));
    EndPaint(hwnd, &paint);
    return 0;
}

HWND MakeWindow(QSize* client)
{
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PaintProc;
    wc.hbrBackground = GetStockObject(GRAY_BRUSH);
    wc.lpszClassName = "BENCHPAINT";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("BENCHPAINT", "bench", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 1, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    HDC dc = GetDC(hwnd);
    // The metrics are those of the font selected in the DC, so the fixed font goes in before they
    // are read.
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    ReleaseDC(hwnd, dc);
    lineHeight = metrics.tmHeight;
    // Room for the whole text grid: a character cell of 8 by 16, for example, gives 992 by 960
    // pixels.
    TestResizeClient(hwnd, metrics.tmMaxCharWidth * kColumns, lineHeight * kRows);
    RECT rect;
    // Read back rather than assumed, so the peer's image has the size the window really got.
    GetClientRect(hwnd, &rect);
    *client = QSize(rect.right, rect.bottom);
    return hwnd;
}

double PaintThroughTheLayer(HWND hwnd)
{
    double start = NowSeconds();
    for (int i = 0; i < kPaints; i++) {
        // TRUE has the background erased too, the counterpart of fillRect in PaintWithQPainter.
        // UpdateWindow then paints at once; without it the invalidations would merge into fewer
        // paints than kPaints.
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    }
    return NowSeconds() - start;
}

double PaintWithQPainter(QImage* image, const QFont& font)
{
    double start = NowSeconds();
    for (int i = 0; i < kPaints; i++) {
        QPainter painter(image);
        // The grey of GRAY_BRUSH, then black text on opaque white, a device context's defaults, so
        // both sides fill the same pixels.
        painter.fillRect(image->rect(), QColor(128, 128, 128));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.setBackground(Qt::white);
        painter.setBackgroundMode(Qt::OpaqueMode);
        // drawText takes the baseline where TextOut takes the top of the line: with a height of 16
        // and an ascent of 12, row 2 goes to y = 44, not 32.
        int ascent = QFontMetrics(font).ascent();
        for (int row = 0; row < kRows; row++)
            painter.drawText(0, row * lineHeight + ascent, QString::fromLatin1(lines[row].c_str()));
    }
    return NowSeconds() - start;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    TestResetAll();
    for (int row = 0; row < kRows; row++) {
        std::string line;
        // The remainder of 0 to 89 keeps every character between '!' and 'z', printable ASCII
        // without spaces; row 1 starts 7 further on, at '('.
        for (int column = 0; column < kColumns; column++)
            line += static_cast<char>('!' + (row * 7 + column) % 90);
        lines.push_back(line);
    }
    QSize client;
    HWND hwnd = MakeWindow(&client);
    QImage image(client, QImage::Format_RGB32);
    QFont font = GdiFontOf(GetStockObject(ANSI_FIXED_FONT));
    PaintThroughTheLayer(hwnd);
    PaintWithQPainter(&image, font);
    // Each call makes kPaints paints, so the division gives seconds for one.
    double ours = BestOf(5, [&] { return PaintThroughTheLayer(hwnd); }) / kPaints;
    double peer = BestOf(5, [&] { return PaintWithQPainter(&image, font); }) / kPaints;
    return Verdict("paint 60 rows of 124 characters", ours, peer, 1.5);
}
