// Boxes held while a folder is locked are shown, all and in order, once the
// outermost hold ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "state/state.h"

namespace {

std::vector<std::string> Shown()
{
    std::vector<std::string> texts;
    for (const ConsoleMessageBox& b : ConsoleMessageBoxes()) texts.push_back(b.text);
    return texts;
}

class HeldMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetState();
        ConsoleResetMessageBoxes();
        ConsoleSetQuiet(true);
    }
    void TearDown() override
    {
        ResetHeldMessages();
    }
};

TEST_F(HeldMessagesTest, NestedHoldsTellEverythingWhenTheOutermostEnds)
{
    HoldMessages();
    ShowQuestionBox(0, "?first");
    HoldMessages();
    ShowDiskError(1, 0);
    TellHeldMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    EXPECT_EQ(ShowMessage(0, "Failed to get the Volume Label", MB_OKCANCEL), IDOK);
    TellHeldMessages();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"?first", "Crash ?Disk Error -  1.",
                                                 "Failed to get the Volume Label"}));
    EXPECT_EQ(ConsoleMessageBoxes()[0].style, (UINT)MB_ICONQUESTION);
    EXPECT_EQ(ConsoleMessageBoxes()[2].style, (UINT)MB_OKCANCEL);
    // No hold: shown at once; an end without a hold tells nothing twice.
    ShowQuestionBox(0, "?now");
    TellHeldMessages();
    EXPECT_EQ(Shown().size(), 4u);
}

TEST_F(HeldMessagesTest, AFloodKeepsTheFirstBoxesWhichSayWhatWentWrongFirst)
{
    HoldMessages();
    for (int k = 0; k < 100; k++) ShowQuestionBox(0, ("?box " + std::to_string(k)).c_str());
    TellHeldMessages();
    std::vector<std::string> shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 100u);
    for (size_t k = 0; k < shown.size(); k++) EXPECT_EQ(shown[k], "?box " + std::to_string(k));
}

// A batch under one lock asks before each step whether another box would
// still be kept, and tells what it holds when not: so it loses none.
TEST_F(HeldMessagesTest, ABatchThatEndsItsHoldWhenFullLosesNoBox)
{
    HoldMessages();
    for (int k = 0; k < 100; k++) {
        if (HeldMessagesFull()) {
            TellHeldMessages();
            HoldMessages();
        }
        ShowQuestionBox(0, ("?box " + std::to_string(k)).c_str());
    }
    TellHeldMessages();
    std::vector<std::string> shown = Shown();
    ASSERT_EQ(shown.size(), 100u);
    for (size_t k = 0; k < shown.size(); k++) EXPECT_EQ(shown[k], "?box " + std::to_string(k));
}

// A dropped hold tells nothing of what it held, also of the holds inside it,
// and the next box shows at once.
TEST_F(HeldMessagesTest, ADroppedHoldTellsNothingOfWhatItHeld)
{
    HoldMessages();
    ShowQuestionBox(0, "?refused");
    HoldMessages();
    ShowDiskError(STEP_ADD_DATA_WRITE, 0);
    TellHeldMessages();
    DropHeldMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    ShowQuestionBox(0, "?now");
    TellHeldMessages();
    EXPECT_EQ(Shown(), std::vector<std::string>{"?now"});
}

// A hold dropped inside another drops only what it held itself: a step
// under a batch's lock tells its failure its own way, and what the batch
// held before it is still told when the lock is gone.
TEST_F(HeldMessagesTest, AHoldDroppedInsideAnotherDropsOnlyItsOwn)
{
    HoldMessages();
    ShowQuestionBox(0, "?before");
    HoldMessages();
    ShowDiskError(STEP_ADD_DATA_WRITE, 0);
    DropHeldMessages();
    ShowQuestionBox(0, "?after");
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    TellHeldMessages();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"?before", "?after"}));
}

}  // namespace
