// Every damage the check reports makes the folder refuse adds, in the program
// and in kov, with the check's own text, and the file stays byte for byte as
// it was; the loader finds by itself what needs no read beyond the index.
#include <filesystem>
#include <functional>

#include "platform/console/console.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/kovrun.h"
#include "tests/support/storefixture.h"

namespace {

// Spoils a folder file in one way per case and follows that damage through CheckFolder, loading,
// an add in the program, and the add and list commands of kov. SetUp stores two plain documents, a
// VolumeRef and a long plain one, then keeps the file's bytes in `sound`, from which each case
// starts. The message from CheckFolder is the reference that the other steps are held to. Collect
// passes texts on through this pointer, which Check sets to its own local list for each run.
std::vector<std::string>* reported;
void Collect(const char* text)
{
    reported->push_back(text);
}

struct Damage {
    const char* what;
    std::function<void(const std::string& folder)> make;
    std::string text;  // what the check says, after "?Damaged folder NAME: "
    bool loaderSees;   // found by loading alone
};

class DamageTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
        ASSERT_EQ(Add("ONE.TXT", "one"), 0);
        ASSERT_EQ(Add("TWO.TXT", "two"), 0);
        optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
        DosSetTestVolumeLabel("ARCHIVE1");
        ASSERT_EQ(Add("EXT.TXT", "external"), 0);
        // Cleared again so that LAST.TXT and the adds in the tests are stored as bytes rather than
        // as VolumeRefs.
        optionState.SettingsFlags &= ~SF_EXTERNAL_VOLUME;
        ASSERT_EQ(Add("LAST.TXT", std::string(5000, 'L')), 0);
        CloseFolder();
        sound = ReadFile(folder);
        // The kov runs name this file as the one to add, so it has to exist in the test's
        // directory.
        WriteFile(Path("NEW.TXT"), "new");
    }
    std::vector<std::string> Check()
    {
        std::vector<std::string> texts;
        reported = &texts;
        DosStream* s = DosStreamOpen(folder.c_str(), "rb");
        // The real path is passed as the name, so the texts can be compared with those of the
        // program and of kov.
        CheckFolder(s, folder.c_str(), Collect);
        DosStreamClose(s);
        return texts;
    }
    std::string sound;
};

TEST_F(DamageTest, EveryDamageRefusesAddsAndLeavesTheFileAsItWas)
{
    const unsigned long ref3 = U32(sound, 260 + 2 * INDEX_ENTRY_SIZE + 2);
    const long slot2 = 260 + INDEX_ENTRY_SIZE;
    const unsigned long data4 = U32(sound, 260 + 3 * INDEX_ENTRY_SIZE + 2);
    // The damages the loader sees show in the header, the slots and the file size. The other three
    // need a look at a trailer byte, at a VolumeRef text, or at slots behind the free one where
    // loading stops. The cut at 2000 falls inside the 5000 bytes of document 4, because the three
    // documents before it take up only a few bytes.
    const Damage cases[] = {
        {"lastDocId below the IDs", [](const std::string& f) { Patch(f, POS_LAST_DOC_ID, Le16(2)); },
         "document 3: its ID is above lastDocId 2.", true},
        {"cut inside the last document",
         [](const std::string& f) { std::filesystem::resize_file(f, FOLDER_FRESH_SIZE + 2000); },
         "document 4: its 5000 bytes at " + std::to_string(data4) + " run past the end of the file.", true},
        {"firstBlockPos flipped", [](const std::string& f) { Patch(f, 2, "\x7e"); },
         "its first index block is not at 256, where version 1 puts it.", true},
        {"an ID twice", [slot2](const std::string& f) { Patch(f, slot2, Le16(1)); }, "ID 1 is used twice.",
         true},
        {"unknown flag bits",
         [slot2](const std::string& f) { Patch(f, slot2 + ENTRY_FLAGS_OFFSET, Le16(0x0100)); },
         "document 2: its flags 0x0100 hold unknown bits.", true},
        {"a trailer overwritten", [](const std::string& f) { Patch(f, FOLDER_FRESH_SIZE + 3, "x"); },
         "document 1: the trailer byte after its bytes is missing.", false},
        {"a VolumeRef leading out of its volume",
         [ref3](const std::string& f) { Patch(f, (long)ref3, "DISK:\\..\\..\\etc\\"); },
         "document 3: its VolumeRef directory leads out of its volume.", false},
        {"a slot used after a free one", [slot2](const std::string& f) { Patch(f, slot2, Le16(0)); },
         "the slot at 516 (ID 3) is used after a free slot and is never loaded.", false},
    };
    for (const Damage& c : cases) {
        WriteFile(folder, sound);
        c.make(folder);
        // Taken after the damage: a refused add must keep the damaged bytes, not bring back the
        // sound ones.
        const std::string damaged = ReadFile(folder);
        const std::string message = "?Damaged folder " + folder + ": " + c.text;
        std::vector<std::string> checked = Check();
        ASSERT_FALSE(checked.empty()) << c.what;
        // Only the first text is compared, since one damage can give several: freeing slot 2
        // reports the slot at 516 and also the one at 644.
        EXPECT_EQ(checked[0], message) << c.what;

        ConsoleResetMessageBoxes();
        Reopen();
        EXPECT_EQ(folderState.damaged, c.loaderSees ? 1 : 0) << c.what;
        if (c.loaderSees) {
            EXPECT_EQ(Boxes(), std::vector<std::string>{message}) << c.what;
        }
        // Drops the loader's message, so that the box counted below comes from the add alone.
        ConsoleResetMessageBoxes();
        EXPECT_EQ(Add("NEW.TXT", "new"), -1) << c.what;
        std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        // After a damage the loader saw, the add's box need only name the folder; otherwise it
        // must carry the check's exact text.
        EXPECT_NE(boxes[0].find("?Damaged folder " + folder), std::string::npos) << c.what;
        if (!c.loaderSees) {
            EXPECT_EQ(boxes[0], message) << c.what;
        }
        EXPECT_EQ(ReadFile(folder), damaged) << c.what;
        // The program lets go of the folder before kov works on the same file.
        CloseFolder();

        KovResult added = RunKov(dir, {"add", folder, "NEW.TXT"});
        EXPECT_EQ(added.status, 1) << c.what;
        EXPECT_NE(added.err.find(message), std::string::npos) << c.what << added.err;
        EXPECT_EQ(ReadFile(folder), damaged) << c.what;
        // Listing fails just for what loading finds; a folder with one of the other damages can
        // still be listed though it takes no adds.
        KovResult listed = RunKov(dir, {"list", folder});
        EXPECT_EQ(listed.status, c.loaderSees ? 1 : 0) << c.what;
    }
}

// A crash between the write of lastDocId and the write of the slot leaves
// lastDocId above the highest ID: a gap, which is sound, and the next ID
// follows lastDocId.
TEST_F(DamageTest, AGapAboveTheHighestIdIsSoundAndTheNextIdFollowsIt)
{
    // The highest ID in use is 4, so the next document would get 5 if IDs followed the slots; it
    // must get 10.
    Patch(folder, POS_LAST_DOC_ID, Le16(9));
    EXPECT_EQ(Check(), std::vector<std::string>{});
    Reopen();
    EXPECT_EQ(folderState.damaged, 0);
    ASSERT_EQ(Add("NEW.TXT", "new"), 0);
    // Loading anew makes the ID below come from the file, not from the list in memory.
    Reopen();
    EXPECT_EQ(Nodes().back().docId, 10);
    EXPECT_EQ(U16(ReadFile(folder), POS_LAST_DOC_ID), 10u);
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

}  // namespace
