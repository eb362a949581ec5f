#include "tests/searchdlg/programfixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "shell/shell.h"

namespace {

const size_t blockSize = 4 + 128 * 128;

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

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The y of the middle of a row of the index view: the header is row 0.
int RowY(int index)
{
    HDC dc = GetDC(mainWindow);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, previous);
    ReleaseDC(mainWindow, dc);
    return (index - indexView.topIndex + 1) * tm.tmHeight + tm.tmHeight / 2;
}

}  // namespace

std::vector<FiledDocument> NumberedDocuments(int count)
{
    std::vector<FiledDocument> docs;
    for (int k = 1; k <= count; k++) {
        std::string n = std::to_string(k);
        std::string base = "DOC" + n;
        base.resize(8, ' ');
        docs.push_back({"To " + n, "From " + n, "Subject " + n, base + "TXT", "Document " + n + "\n", 0});
    }
    return docs;
}

void ProgramTest::SetUp()
{
    TestResetAll();
    char pattern[] = "/tmp/quorvane-f2-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("QUORVANE_WININI", Path("WIN.INI").c_str(), 1);
}

void ProgramTest::TearDown()
{
    if (running) ShutDownQuorvane();
    running = false;
    EXPECT_EQ(TestProblems(), std::vector<std::string>{});
    TestResetAll();
    std::filesystem::remove_all(dir);
}

void ProgramTest::WriteFolder(const std::string& name, const std::vector<FiledDocument>& docs)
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
        const FiledDocument& d = docs[k];
        size_t dataPos = file.size();
        file += d.bytes;
        if (d.flags & 0x0002) file += '\0';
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
        PutU32(file, slot + 101, (d.flags & 0x0002) ? 0 : d.bytes.size());
        PutU16(file, slot + 105, d.flags);
    }
    WriteBytes(Path(name), file);
}

void ProgramTest::WriteWinIni(WORD settings, const std::string& more)
{
    WriteBytes(Path("WIN.INI"), "[KOV]\nSETTINGS=" + std::to_string(settings) + "\n" + more);
}

void ProgramTest::Start(const std::string& folder)
{
    std::string line = folder;
    running = StartQuorvane(1, 0, line.data(), SW_SHOWNORMAL) != FALSE;
    ASSERT_TRUE(running);
    TestProcessEvents();
}

bool ProgramTest::Exists(const std::string& name) const
{
    return std::filesystem::exists(Path(name));
}

std::string ProgramTest::ReadFile(const std::string& name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ProgramTest::Boxes() const
{
    std::vector<std::string> boxes;
    for (const TestMessageBoxEntry& e : TestMessageBoxLog()) boxes.push_back(e.text + "|" + std::to_string(e.style));
    return boxes;
}

void ProgramTest::ClickRow(int index)
{
    TestClick(mainWindow, 5, RowY(index));
    TestProcessEvents();
}

void ProgramTest::DoubleClickRow(int index)
{
    TestDoubleClick(mainWindow, 5, RowY(index));
    TestProcessEvents();
}

void SaveShot(const TestDialog& d, const char* name)
{
    const char* shots = std::getenv("QUORVANE_SHOTS");
    if (!shots || !*shots) return;
    d.savePng((std::string(shots) + "/" + name + ".png").c_str());
}

CommandOutput RunCommand(const std::string& command)
{
    CommandOutput out{"", -1};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, got);
    int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}
