// The check of a whole folder file reports every damage it finds, each by
// what is wrong and where.
#include <filesystem>
#include <functional>

#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

// Builds a small folder file, spoils one spot of it and compares the complete list of messages
// from CheckFolder with the expected one. SetUp stores four documents, the second marked deleted
// and the fourth kept as a VolumeRef, and points this variable at the fixture's list. The callback
// Collect receives nothing but a text, so it reaches the list through this pointer, which must be
// set before a check runs.
std::vector<std::string>* reported;

void Collect(const char* text)
{
    reported->push_back(text);
}

class CheckTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
        AddMany(3);
        optionState.SettingsFlags |= SF_EXTERNAL_VOLUME;
        DosSetTestVolumeLabel("ARCHIVE1");
        ASSERT_EQ(Add("EXT.TXT", "external"), 0);
        ASSERT_EQ(MarkDocumentDeleted(2), 1);
        CloseFolder();
        reported = &texts;
    }
    std::vector<std::string> Check()
    {
        // One test checks many times, so texts of an earlier run must not stay in the list.
        texts.clear();
        DosStream* s = DosStreamOpen(folder.c_str(), "rb");
        EXPECT_NE(s, nullptr);
        int damages = CheckFolder(s, "F.KOV", Collect);
        DosStreamClose(s);
        // The returned count has to agree with the number of callbacks made.
        EXPECT_EQ(damages, (int)texts.size());
        return texts;
    }
    std::vector<std::string> texts;
};

TEST_F(CheckTest, ASoundFolderHasNoDamage)
{
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(CheckTest, EachDamageIsReported)
{
    const std::string sound = ReadFile(folder);
    // Slots are 128 bytes long, so these are 388 and 644. A slot starts with its 2-byte ID,
    // followed by the 4-byte file position of its bytes or VolumeRef text.
    const size_t slot2 = 260 + INDEX_ENTRY_SIZE, slot4 = 260 + 3 * INDEX_ENTRY_SIZE;
    const unsigned long data1 = U32(sound, 262), ref4 = U32(sound, slot4 + 2);
    // An ID of 0 frees slot 2, and loading stops there, so each used slot behind it is reported.
    // Writing 256 into the four bytes at 256 links the first index block to itself.
    const struct {
        std::function<void()> damage;
        std::vector<std::string> texts;
    } cases[] = {
        {[&] { Patch(folder, (long)data1 + 5, "x"); },
         {"document 1: the trailer byte after its bytes is missing."}},
        {[&] { Patch(folder, 260 + 101, Le32(0x00FFFFFF)); },
         {"document 1: its 16777215 bytes at 16644 run past the end of the file."}},
        {[&] { Patch(folder, 260 + ENTRY_FLAGS_OFFSET, Le16(0x0011)); },
         {"document 1: its flags 0x0011 hold unknown bits."}},
        {[&] { Patch(folder, (long)slot2, Le16(7)); }, {"document 7: its ID is above lastDocId 4."}},
        {[&] { Patch(folder, (long)slot2, Le16(3)); }, {"ID 3 is used twice."}},
        {[&] { Patch(folder, POS_LAST_DOC_ID, Le16(2)); },
         {"document 3: its ID is above lastDocId 2.", "document 4: its ID is above lastDocId 2."}},
        {[&] { Patch(folder, (long)slot2, Le16(0)); },
         {"the slot at 516 (ID 3) is used after a free slot and is never loaded.",
          "the slot at 644 (ID 4) is used after a free slot and is never loaded."}},
        {[&] { Patch(folder, 2, "\x7e"); },
         {"its first index block is not at 256, where version 1 puts it."}},
        {[&] { Patch(folder, (long)ref4, "DISK:\\..\\..\\etc\\"); },
         {"document 4: its VolumeRef directory leads out of its volume."}},
        {[&] { std::filesystem::resize_file(folder, ref4 + 5); },
         {"document 4: its VolumeRef text is not terminated."}},
        {[&] { Patch(folder, 256, Le32(256)); }, {"its index chain comes back to a block it has passed."}},
    };
    for (const auto& c : cases) {
        // Starting from the sound bytes keeps the damages from adding up.
        WriteFile(folder, sound);
        c.damage();
        std::vector<std::string> expected;
        for (const std::string& t : c.texts) expected.push_back("?Damaged folder F.KOV: " + t);
        EXPECT_EQ(Check(), expected);
    }
}

}  // namespace
