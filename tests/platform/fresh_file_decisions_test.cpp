// What happens to whatever already has the temporary file's name. Links are
// judged here as plain data: making one and deleting it for real is not safe
// everywhere (under wine, deleting a link deletes its target).
#include "platform/fresh_file_decisions.h"

#include <gtest/gtest.h>

namespace os {
namespace {

struct EntryCase {
    const char* label;
    FoundEntry entry;
    EntryAction action;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.label;
}

class ExistingEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ExistingEntryTest, DecidesWithoutFollowingTheEntry) {
    EXPECT_EQ(ActionForExistingEntry(GetParam().entry), GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ExistingEntryTest,
    ::testing::Values(
        EntryCase{
            "plain file left by an earlier run", {false, false, false}, EntryAction::RemoveEntry},
        EntryCase{"the input itself", {false, false, true}, EntryAction::FailAlreadyOpen},
        // A link to the open input is still only a link: it goes, the input stays.
        EntryCase{"link to a file", {true, false, false}, EntryAction::RemoveEntry},
        EntryCase{"link to a directory", {true, true, false}, EntryAction::RemoveEntry},
        EntryCase{"the input opened through the link itself",
                  {true, false, true},
                  EntryAction::FailAlreadyOpen},
        EntryCase{"real directory", {false, true, false}, EntryAction::FailAccess}));

TEST(RetryCreationTest, OnlyANameThatIsStillThereIsWaitedFor) {
    EXPECT_TRUE(RetryCreation(CreationRefusal::NameExists, true));
    // Gone again by the time it is looked at: made and removed by another run.
    EXPECT_TRUE(RetryCreation(CreationRefusal::NameExists, false));
    EXPECT_TRUE(RetryCreation(CreationRefusal::AccessDenied, true));
    // Access refused with nothing under the name: the directory refuses.
    EXPECT_FALSE(RetryCreation(CreationRefusal::AccessDenied, false));
    EXPECT_FALSE(RetryCreation(CreationRefusal::Other, true));
    EXPECT_FALSE(RetryCreation(CreationRefusal::Other, false));
}

}  // namespace
}  // namespace os
