// Writing a folder afresh: repair saves every sound document of a damaged
// folder and names the rest; compaction drops the bytes nothing points at.
// Both keep IDs, fields, dates, flags and VolumeRefs, and write a folder laid
// out as the program writes one.
#include <filesystem>
#include <functional>

#include "platform/console/console.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

// Collect is passed as a plain function pointer and has no argument for a target, so it reaches
// its vector through this pointer. It must point at a living vector before any call that is given
// Collect.
std::vector<std::string>* reported;
void Collect(const char* text)
{
    reported->push_back(text);
}

class RewriteTest : public StoreTest {
protected:
    // Builds one folder with four kinds of entry: a small document, a deleted one of 3000 bytes,
    // an external one and a last one of 5000 bytes. Their IDs run from 1 to 4, and original holds
    // them in that order. The bytes are read after the close, so sound is the finished file.
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
        ASSERT_EQ(Add("ONE.TXT", "one", "Ann", "Bob", "first"), 0);
        ASSERT_EQ(Add("TWO.TXT", std::string(3000, '2')), 0);
        optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
        DosSetTestVolumeLabel("ARCHIVE1");
        ASSERT_EQ(Add("EXT.TXT", "external"), 0);
        // Cleared at once, or LAST.TXT would go external as well and leave no document bytes at
        // the end of the folder to cut.
        optionState.SettingsFlags &= ~SF_EXTERNAL_VOLUME;
        ASSERT_EQ(Add("LAST.TXT", std::string(5000, 'L')), 0);
        ASSERT_EQ(MarkDocumentDeleted(2), 1);
        Reopen();
        original = Nodes();
        CloseFolder();
        sound = ReadFile(folder);
    }
    // Runs `write` from the folder into NEW.KOV; answers its result.
    int Rewrite(const std::function<int(DosStream*, DosStream*)>& write)
    {
        std::remove(Path("NEW.KOV").c_str());
        DosStream* from = DosStreamOpen(folder.c_str(), "rb");
        DosStream* to = DosStreamOpen(Path("NEW.KOV").c_str(), "wb+");
        int result = write(from, to);
        DosStreamClose(from);
        DosStreamClose(to);
        return result;
    }
    std::vector<std::string> Check(const std::string& path)
    {
        std::vector<std::string> texts;
        reported = &texts;
        DosStream* s = DosStreamOpen(path.c_str(), "rb");
        CheckFolder(s, "NEW.KOV", Collect);
        DosStreamClose(s);
        return texts;
    }
    // The nodes of NEW.KOV, and the bytes of each stored document.
    std::vector<DocNode> Open(const std::string& path, std::vector<std::string>* bytes)
    {
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", path.c_str());
        EXPECT_EQ(OpenFolderFile(), 0);
        std::vector<DocNode> nodes = Nodes();
        std::string file = ReadFile(path);
        // Appends to bytes without clearing it, so pass an empty vector; bytes[i] then belongs to
        // the node at i.
        for (const DocNode& n : nodes) bytes->push_back(file.substr(n.dataPos, n.size));
        CloseFolder();
        return nodes;
    }
    // dataPos and size are not compared: a rewrite may move a document, and a purge sets the size
    // of a deleted one to 0.
    static void ExpectSameEntry(const DocNode& a, const DocNode& b)
    {
        EXPECT_EQ(a.docId, b.docId);
        EXPECT_STREQ(a.to, b.to);
        EXPECT_STREQ(a.from, b.from);
        EXPECT_STREQ(a.subject, b.subject);
        EXPECT_STREQ(a.fileName, b.fileName);
        EXPECT_EQ(a.year, b.year);
        EXPECT_EQ(a.month, b.month);
        EXPECT_EQ(a.day, b.day);
        EXPECT_EQ(a.flags, b.flags);
    }
    std::vector<DocNode> original;
    std::string sound;
};

TEST_F(RewriteTest, RepairSavesEverySoundDocumentAndNamesTheRest)
{
    // The first index block starts at 256 and its slots 4 bytes later, at 260. A slot opens with
    // its ID in 2 bytes, and the position of its data follows at offset 2, so this reads where the
    // fourth document starts.
    const unsigned long data4 = U32(sound, 260 + 3 * INDEX_ENTRY_SIZE + 2);
    const long slot2 = 260 + INDEX_ENTRY_SIZE;
    // saved lists IDs in order, lost counts the documents reported. Writing 0 over the second ID
    // makes that slot look free, so document 2 is neither saved nor reported; writing 1 there
    // gives a duplicate, of which the first is kept and the second reported. The byte at
    // FOLDER_FRESH_SIZE + 3 is the one right after the three bytes of "one".
    const struct {
        const char* what;
        std::function<void()> damage;
        std::vector<WORD> saved;
        int lost;
    } cases[] = {
        {"sound", [] {}, {1, 2, 3, 4}, 0},
        {"cut inside the last document",
         [&] { std::filesystem::resize_file(folder, data4 + 10); },
         {1, 2, 3},
         1},
        {"firstBlockPos flipped", [&] { Patch(folder, 2, "\x7e"); }, {1, 2, 3, 4}, 0},
        {"lastDocId below the IDs", [&] { Patch(folder, POS_LAST_DOC_ID, Le16(1)); }, {1, 2, 3, 4}, 0},
        {"an ID twice", [&] { Patch(folder, slot2, Le16(1)); }, {1, 3, 4}, 1},
        {"a slot used after a free one", [&] { Patch(folder, slot2, Le16(0)); }, {1, 3, 4}, 0},
        {"a trailer overwritten", [&] { Patch(folder, FOLDER_FRESH_SIZE + 3, "x"); }, {2, 3, 4}, 1},
    };
    for (const auto& c : cases) {
        WriteFile(folder, sound);
        c.damage();
        std::vector<std::string> lost;
        // Check below points reported at a vector of its own, so it has to be aimed again in each
        // round.
        reported = &lost;
        RewriteResult result;
        ASSERT_EQ(Rewrite([&](DosStream* from, DosStream* to) {
                      return RepairFolder(from, "F.KOV", to, Collect, &result);
                  }),
                  0)
            << c.what;
        EXPECT_EQ(result.lost, c.lost) << c.what;
        EXPECT_EQ((int)lost.size(), c.lost) << c.what;
        for (const std::string& t : lost) EXPECT_EQ(t.rfind("?Not saved from F.KOV: ", 0), 0u) << t;
        EXPECT_EQ(Check(Path("NEW.KOV")), std::vector<std::string>{}) << c.what;
        std::vector<std::string> bytes;
        std::vector<DocNode> nodes = Open(Path("NEW.KOV"), &bytes);
        ASSERT_EQ(nodes.size(), c.saved.size()) << c.what;
        for (size_t i = 0; i < nodes.size(); i++) {
            // IDs start at 1 and indexes at 0, so ID 3 is original[2].
            const DocNode& before = original[c.saved[i] - 1];
            ExpectSameEntry(nodes[i], before);
            EXPECT_EQ(nodes[i].size, before.size);
            if (!(before.flags & FLAG_EXTERNAL)) {
                EXPECT_TRUE(bytes[i] == sound.substr(before.dataPos, before.size)) << c.what << i;
            }
        }
        // Holds even where document 4 was lost or the header said 1, so that a later add does not
        // hand out an ID already used.
        EXPECT_GE(U16(ReadFile(Path("NEW.KOV")), POS_LAST_DOC_ID), 4u) << c.what;
    }
}

TEST_F(RewriteTest, CompactionDropsOrphanedBytesAndWithPurgeTheDeletedOnes)
{
    WriteFile(folder, sound + std::string(70000, 'k'));
    RewriteResult result;
    ASSERT_EQ(
        Rewrite([&](DosStream* from, DosStream* to) { return CompactFolder(from, to, false, &result); }), 0);
    // Equal to the byte: without the purge the deleted document keeps its 3000 bytes, and just the
    // 70000 appended ones go.
    EXPECT_EQ(ReadFile(Path("NEW.KOV")), sound);
    EXPECT_EQ(result.saved, 4);

    ASSERT_EQ(Rewrite([&](DosStream* from, DosStream* to) { return CompactFolder(from, to, true, &result); }),
              0);
    EXPECT_EQ(Check(Path("NEW.KOV")), std::vector<std::string>{});
    EXPECT_EQ(FileSize(Path("NEW.KOV")), (long)sound.size() - 3000);
    std::vector<std::string> bytes;
    std::vector<DocNode> nodes = Open(Path("NEW.KOV"), &bytes);
    // The purge takes the deleted document's bytes but not its entry, so there are still four
    // nodes and the second has size 0.
    ASSERT_EQ(nodes.size(), 4u);
    for (size_t i = 0; i < 4; i++) ExpectSameEntry(nodes[i], original[i]);
    EXPECT_EQ(nodes[1].size, 0u);
    EXPECT_EQ(bytes[0], "one");
    EXPECT_EQ(bytes[3], std::string(5000, 'L'));

    // A damaged folder is not compacted: nothing is written.
    Patch(folder, FOLDER_FRESH_SIZE + 3, "x");
    EXPECT_EQ(
        Rewrite([&](DosStream* from, DosStream* to) { return CompactFolder(from, to, false, &result); }), -1);
    // Opening with wb+ in Rewrite has already made the file, so a refusal shows as an empty file,
    // not a missing one.
    EXPECT_EQ(FileSize(Path("NEW.KOV")), 0);
}

// A folder put in place by a compaction elsewhere is a new file under the
// old name: an add or a delete into the file still open here would be lost,
// so both refuse and the new folder stays as it is.
TEST_F(RewriteTest, AFolderReplacedElsewhereTakesNoWrite)
{
    // The folder is open before the swap, so the store goes on holding the old file while the path
    // names the new one.
    Reopen();
    WriteFile(Path("OTHER.KOV"), sound);
    ASSERT_EQ(DosReplaceFile(Path("OTHER.KOV").c_str(), folder.c_str()), 0);
    ConsoleResetMessageBoxes();
    EXPECT_EQ(Add("NEW.TXT", "new"), -1);
    EXPECT_EQ(MarkDocumentDeleted(1), -1);
    const std::string text = "?Folder " + folder + " was replaced by another program - open it again";
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0], text);
    EXPECT_EQ(ReadFile(folder), sound);
}

}  // namespace
