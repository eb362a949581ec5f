#include "tests/gui/guifixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shell/shell.h"

namespace {

void PutU16(std::string& s, size_t pos, unsigned v)
{
    s[pos] = (char)(v & 0xFF);
    s[pos + 1] = (char)((v >> 8) & 0xFF);
}

void PutU32(std::string& s, size_t pos, unsigned long v)
{
    for (int i = 0; i < 4; i++) s[pos + i] = (char)((v >> (8 * i)) & 0xFF);
}

void PutText(std::string& s, size_t pos, const std::string& text, size_t width)
{
    for (size_t i = 0; i < width && i < text.size(); i++) s[pos + i] = text[i];
}

const size_t blockSize = 4 + 128 * 128;

}  // namespace

std::vector<TestDocument> NumberedDocuments(int count)
{
    std::vector<TestDocument> docs;
    for (int k = 1; k <= count; k++) {
        std::string n = std::to_string(k);
        std::string base = "DOC" + n;
        base.resize(8, ' ');
        docs.push_back({"To " + n, "From " + n, "Subject " + n, base + "TXT", 0});
    }
    return docs;
}

void GuiTest::SetUp()
{
    TestResetAll();
    char pattern[] = "/tmp/quorvane-gui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    winIni = dir + "/WIN.INI";
    setenv("QUORVANE_WININI", winIni.c_str(), 1);
}

void GuiTest::TearDown()
{
    if (running) ShutDownQuorvane();
    running = false;
    EXPECT_EQ(TestProblems(), std::vector<std::string>{});
    TestResetAll();
    std::filesystem::remove_all(dir);
}

void GuiTest::Start(const char* cmdLine)
{
    std::string line = cmdLine;
    running = StartQuorvane(1, 0, line.data(), SW_SHOWNORMAL) != FALSE;
    ASSERT_TRUE(running);
    TestProcessEvents();
}

void GuiTest::Exit()
{
    ASSERT_TRUE(TestMenuCommand(mainWindow, 700));
    RunMessageLoop();
    ShutDownQuorvane();
    running = false;
}

void GuiTest::WriteFolder(const std::string& name, const std::vector<TestDocument>& docs)
{
    size_t blocks = docs.empty() ? 1 : (docs.size() + 127) / 128;
    std::string file(256 + blocks * blockSize, '\0');
    PutU16(file, 0, 1);
    PutU32(file, 2, 256);
    PutU16(file, 6, 128);
    file[8] = 93;
    file[9] = 2;
    file[10] = 5;
    PutU16(file, 13, (unsigned)docs.size());
    for (size_t b = 0; b + 1 < blocks; b++) PutU32(file, 256 + b * blockSize, 256 + (b + 1) * blockSize);
    for (size_t k = 0; k < docs.size(); k++) {
        const TestDocument& d = docs[k];
        std::string bytes = "Document " + std::to_string(k + 1) + "\n";
        size_t dataPos = file.size();
        file += bytes;
        file += '\x1A';
        size_t slot = 256 + (k / 128) * blockSize + 4 + (k % 128) * 128;
        PutU16(file, slot, (unsigned)(k + 1));
        PutU32(file, slot + 2, dataPos);
        PutText(file, slot + 6, d.to, 20);
        PutText(file, slot + 26, d.from, 20);
        PutText(file, slot + 46, d.subject, 40);
        file[slot + 86] = 93;
        file[slot + 87] = 3;
        file[slot + 88] = 5;
        PutText(file, slot + 89, d.fileName, 12);
        PutU32(file, slot + 101, bytes.size());
        PutU16(file, slot + 105, d.flags);
    }
    WriteTextFile(name, file);
}

void GuiTest::WriteTextFile(const std::string& name, const std::string& text)
{
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << text;
}

std::string GuiTest::ReadWholeFile(const std::string& name) const
{
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long GuiTest::FileSize(const std::string& name) const
{
    std::error_code error;
    auto size = std::filesystem::file_size(dir + "/" + name, error);
    return error ? -1 : (long)size;
}

bool GuiTest::Exists(const std::string& name) const { return std::filesystem::exists(dir + "/" + name); }

std::string GuiTest::ProfileKey(const char* key) const
{
    char value[HOST_PATH_ROOM];
    GetProfileString("KOV", key, "<absent>", value, sizeof value);
    return value;
}

std::string GuiTest::WindowTitle() const
{
    char title[HOST_PATH_ROOM];
    GetWindowText(mainWindow, title, sizeof title);
    return title;
}

std::vector<std::string> GuiTest::Boxes() const
{
    std::vector<std::string> boxes;
    for (const TestMessageBoxEntry& e : TestMessageBoxLog())
        boxes.push_back(e.text + "|" + e.caption + "|" + std::to_string(e.style));
    return boxes;
}

Cell MainWindowCell()
{
    HDC dc = GetDC(mainWindow);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, previous);
    ReleaseDC(mainWindow, dc);
    return Cell{tm.tmMaxCharWidth + tm.tmOverhang, tm.tmHeight};
}
