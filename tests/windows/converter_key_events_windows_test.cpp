// Which console input events end the converters' closing key wait.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "platform/key_events_windows.h"
#include "windows_scratch.h"

namespace {

using winsupport::KeyRecord;
using winsupport::OtherRecord;

using os::CountsAsKeyPress;
using os::HasPendingKeyPress;

struct EventCase {
    const char* name;
    INPUT_RECORD event;
    bool counts;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyEvent : public ::testing::TestWithParam<EventCase> {};

TEST_P(KeyEvent, CountsOnlyKeysThatArrive) {
    EXPECT_EQ(CountsAsKeyPress(GetParam().event), GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(
    Events, KeyEvent,
    ::testing::Values(
        EventCase{"letter", KeyRecord(true, 'K', 'k'), true},
        EventCase{"letter_released", KeyRecord(false, 'K', 'k'), false},
        EventCase{"space", KeyRecord(true, VK_SPACE, ' '), true},
        EventCase{"enter", KeyRecord(true, VK_RETURN, '\r'), true},
        EventCase{"escape", KeyRecord(true, VK_ESCAPE, 27), true},
        EventCase{"shifted_letter", KeyRecord(true, 'K', 'K', SHIFT_PRESSED), true},
        EventCase{"ctrl_letter", KeyRecord(true, 'K', 11, LEFT_CTRL_PRESSED), true},
        EventCase{"f1", KeyRecord(true, VK_F1, 0), true},
        EventCase{"f12", KeyRecord(true, VK_F12, 0), true},
        EventCase{"shift_f5", KeyRecord(true, VK_F5, 0, SHIFT_PRESSED), true},
        EventCase{"f1_released", KeyRecord(false, VK_F1, 0), false},
        EventCase{"cursor_up", KeyRecord(true, VK_UP, 0, ENHANCED_KEY), true},
        EventCase{"keypad_cursor_left", KeyRecord(true, VK_LEFT, 0), true},
        EventCase{"ctrl_cursor_right", KeyRecord(true, VK_RIGHT, 0, RIGHT_CTRL_PRESSED), true},
        EventCase{"home", KeyRecord(true, VK_HOME, 0, ENHANCED_KEY), true},
        EventCase{"end", KeyRecord(true, VK_END, 0), true},
        EventCase{"page_up", KeyRecord(true, VK_PRIOR, 0), true},
        EventCase{"page_down", KeyRecord(true, VK_NEXT, 0), true},
        EventCase{"insert", KeyRecord(true, VK_INSERT, 0), true},
        EventCase{"delete", KeyRecord(true, VK_DELETE, 0, ENHANCED_KEY), true},
        EventCase{"keypad_enter_with_alt",
                  KeyRecord(true, VK_RETURN, 0, ENHANCED_KEY | LEFT_ALT_PRESSED), true},
        EventCase{"keypad_slash_with_ctrl", KeyRecord(true, VK_DIVIDE, 0, LEFT_CTRL_PRESSED), true},
        EventCase{"shift_alone", KeyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED), false},
        EventCase{"ctrl_alone", KeyRecord(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED), false},
        EventCase{"alt_alone", KeyRecord(true, VK_MENU, 0, LEFT_ALT_PRESSED), false},
        EventCase{"caps_lock", KeyRecord(true, VK_CAPITAL, 0, CAPSLOCK_ON), false},
        EventCase{"num_lock", KeyRecord(true, VK_NUMLOCK, 0, NUMLOCK_ON), false},
        EventCase{"scroll_lock", KeyRecord(true, VK_SCROLL, 0, SCROLLLOCK_ON), false},
        EventCase{"mouse", OtherRecord(MOUSE_EVENT), false},
        EventCase{"focus", OtherRecord(FOCUS_EVENT), false},
        EventCase{"menu", OtherRecord(MENU_EVENT), false},
        EventCase{"window_size", OtherRecord(WINDOW_BUFFER_SIZE_EVENT), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PendingEvents, AnyCountingEventAmongOthersIsAKeyPress) {
    std::vector<INPUT_RECORD> events{KeyRecord(false, VK_RETURN, '\r'), OtherRecord(FOCUS_EVENT),
                                     KeyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED)};
    EXPECT_FALSE(HasPendingKeyPress(events));
    events.push_back(KeyRecord(true, VK_F1, 0));
    EXPECT_TRUE(HasPendingKeyPress(events));
    EXPECT_FALSE(HasPendingKeyPress({}));
}

}  // namespace
