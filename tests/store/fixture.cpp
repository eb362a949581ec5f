/*
 * Gives a store test its own temporary directory and freshly reset program state, and wraps the
 * calls that create, fill and reopen a folder. Those calls take their input from globals:
 * folderState.currentFileName names the file to act on, while chooser and pendingAdd supply the
 * directory and text fields of an add. TearDown closes the folder and then requires that no kernel
 * block is left, which makes every test on this fixture a leak check as well. The free functions
 * at the end read, patch and build little-endian file images.
 */
#include "tests/store/fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "state/state.h"

void StoreTest::SetUp()
{
    char pattern[] = "/tmp/quorvane-store-XXXXXX";
    // mkdtemp writes the final name over the X's, so pattern must be a writable array and dir is
    // copied only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    folder = Path("FOLDER.KOV");
    setenv("QUORVANE_WININI", Path("WIN.INI").c_str(), 1);
    KernelResetFaults();
    DosResetFaults();
    ConsoleResetMessageBoxes();
    ConsoleSetQuiet(true);
    std::snprintf(options.folderExtension, sizeof options.folderExtension, ".KOV");
    options.SettingsFlags = SF_ALL_COLUMNS;
    chooser.chosenDirectory[0] = 0;
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
}

void StoreTest::TearDown()
{
    // A fault still armed by the test could otherwise strike while the folder closes.
    KernelResetFaults();
    DosResetFaults();
    CloseFolder();
    EXPECT_EQ(KernelLiveBlocks(), 0);
    std::filesystem::remove_all(dir);
}

std::vector<std::string> StoreTest::Boxes() const
{
    std::vector<std::string> texts;
    for (const ConsoleMessageBox& b : ConsoleMessageBoxes()) texts.push_back(b.text);
    return texts;
}

void StoreTest::NewFolder()
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                  folder.c_str());
    ASSERT_EQ(CreateFolderFile(0), CREATE_FOLDER_OK);
}

int StoreTest::Add(const std::string& name, const std::string& contents, const char* to,
                   const char* from, const char* subject)
{
    WriteFile(Path(name), contents);
    std::snprintf(chooser.chosenDirectory, sizeof chooser.chosenDirectory, "%s", dir.c_str());
    // This overwrites the folder's name, so Reopen has to set it again before opening.
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                  name.c_str());
    std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "%s", to);
    std::snprintf(pendingAdd.from, sizeof pendingAdd.from, "%s", from);
    std::snprintf(pendingAdd.subject, sizeof pendingAdd.subject, "%s", subject);
    pendingAdd.year = 93;
    pendingAdd.month = 3;
    pendingAdd.day = 5;
    return AddDocument();
}

void StoreTest::AddMany(int n)
{
    // A failed ASSERT leaves only this function; the calling test runs on with fewer documents.
    for (int k = 1; k <= n; k++)
        ASSERT_EQ(Add("D" + std::to_string(k) + ".TXT", "doc " + std::to_string(k)), 0) << k;
}

void StoreTest::Reopen()
{
    CloseFolder();
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s",
                  folder.c_str());
    ASSERT_EQ(OpenFolderFile(), 0);
}

std::vector<DocNode> StoreTest::Nodes() const
{
    std::vector<DocNode> nodes;
    // The nodes are copied, so the result stays valid after unlocking. If a lock fails, the list
    // simply ends early.
    for (HGLOBAL h = folderState.docHead; h;) {
        DocNode* node = (DocNode*)GlobalLock(h);
        if (!node) break;
        nodes.push_back(*node);
        // The link has to be read while the node is locked; after the unlock its pointer may no
        // longer be used.
        HGLOBAL next = node->next;
        GlobalUnlock(h);
        h = next;
    }
    return nodes;
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long FileSize(const std::string& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    // -1 stands for a file that is not there, which tests use to show that none was left behind.
    return error ? -1 : (long)size;
}

unsigned U16(const std::string& b, size_t at)
{
    // Without the casts a byte above 0x7F could turn negative and spoil the upper bits. The bytes
    // EF BE give 0xBEEF.
    return (unsigned char)b.at(at) | ((unsigned char)b.at(at + 1) << 8);
}

unsigned long U32(const std::string& b, size_t at)
{
    return U16(b, at) | ((unsigned long)U16(b, at + 2) << 16);
}

void Patch(const std::string& path, long at, const std::string& bytes)
{
    // Opening for both input and output keeps the existing contents, so only the given bytes are
    // overwritten.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(at);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string Le16(unsigned v) { return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)}; }

std::string Le32(unsigned long v) { return Le16(v & 0xFFFF) + Le16((v >> 16) & 0xFFFF); }
