// Which console input events end the converters' closing key wait.
#include "platform/key_events_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

using converters::CountsAsKeyPress;
using converters::HasPendingKeyPress;

// Fields not set here stay zero. `character` is 0 for keys that produce none, such as F1, and
// `controlKeys` carries modifier and lock states as well as ENHANCED_KEY.
INPUT_RECORD Key(bool down, WORD virtualKey, char character, DWORD controlKeys = 0) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    r.Event.KeyEvent.uChar.AsciiChar = character;
    r.Event.KeyEvent.dwControlKeyState = controlKeys;
    return r;
}

// Only the type is set and the event's own data stays zero, so these cases show that the type
// alone is enough to rule an event out.
INPUT_RECORD Other(WORD type) {
    INPUT_RECORD r{};
    r.EventType = type;
    return r;
}

// `name` also becomes the last part of the test's name, so it must be unique in the table and use
// only letters, digits and underscores.
struct EventCase {
    const char* name;
    INPUT_RECORD event;
    bool counts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EventCase. Without it a failure would print the record's raw bytes.
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyEvent : public ::testing::TestWithParam<EventCase> {};

// Each case checks one record by itself; how several records in a row are judged is tested in
// PendingEvents.
TEST_P(KeyEvent, CountsOnlyKeysThatArrive) {
    EXPECT_EQ(CountsAsKeyPress(GetParam().event), GetParam().counts);
}

// The character does not decide: "f1" and "shift_alone" both carry 0, yet only F1 counts. Modifier
// and lock keys don't count even when pressed, while other keys count with a modifier held:
// "ctrl_letter" carries 11, the control code of K (75 - 64). Cursor and editing keys appear both
// with and without ENHANCED_KEY, which tells the separate keys from those of the keypad. A new
// kind of key needs its pressed case here, and its released one if that could differ.
INSTANTIATE_TEST_SUITE_P(
    Events, KeyEvent,
    ::testing::Values(
        EventCase{"letter", Key(true, 'K', 'k'), true},
        EventCase{"letter_released", Key(false, 'K', 'k'), false},
        EventCase{"space", Key(true, VK_SPACE, ' '), true},
        EventCase{"enter", Key(true, VK_RETURN, '\r'), true},
        EventCase{"escape", Key(true, VK_ESCAPE, 27), true},
        EventCase{"shifted_letter", Key(true, 'K', 'K', SHIFT_PRESSED), true},
        EventCase{"ctrl_letter", Key(true, 'K', 11, LEFT_CTRL_PRESSED), true},
        EventCase{"f1", Key(true, VK_F1, 0), true}, EventCase{"f12", Key(true, VK_F12, 0), true},
        EventCase{"shift_f5", Key(true, VK_F5, 0, SHIFT_PRESSED), true},
        EventCase{"f1_released", Key(false, VK_F1, 0), false},
        EventCase{"cursor_up", Key(true, VK_UP, 0, ENHANCED_KEY), true},
        EventCase{"keypad_cursor_left", Key(true, VK_LEFT, 0), true},
        EventCase{"ctrl_cursor_right", Key(true, VK_RIGHT, 0, RIGHT_CTRL_PRESSED), true},
        EventCase{"home", Key(true, VK_HOME, 0, ENHANCED_KEY), true},
        EventCase{"end", Key(true, VK_END, 0), true},
        EventCase{"page_up", Key(true, VK_PRIOR, 0), true},
        EventCase{"page_down", Key(true, VK_NEXT, 0), true},
        EventCase{"insert", Key(true, VK_INSERT, 0), true},
        EventCase{"delete", Key(true, VK_DELETE, 0, ENHANCED_KEY), true},
        EventCase{"keypad_enter_with_alt", Key(true, VK_RETURN, 0, ENHANCED_KEY | LEFT_ALT_PRESSED),
                  true},
        EventCase{"keypad_slash_with_ctrl", Key(true, VK_DIVIDE, 0, LEFT_CTRL_PRESSED), true},
        EventCase{"shift_alone", Key(true, VK_SHIFT, 0, SHIFT_PRESSED), false},
        EventCase{"ctrl_alone", Key(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED), false},
        EventCase{"alt_alone", Key(true, VK_MENU, 0, LEFT_ALT_PRESSED), false},
        EventCase{"caps_lock", Key(true, VK_CAPITAL, 0, CAPSLOCK_ON), false},
        EventCase{"num_lock", Key(true, VK_NUMLOCK, 0, NUMLOCK_ON), false},
        EventCase{"scroll_lock", Key(true, VK_SCROLL, 0, SCROLLLOCK_ON), false},
        EventCase{"mouse", Other(MOUSE_EVENT), false},
        EventCase{"focus", Other(FOCUS_EVENT), false}, EventCase{"menu", Other(MENU_EVENT), false},
        EventCase{"window_size", Other(WINDOW_BUFFER_SIZE_EVENT), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The list starts with three records that each fail for a different reason: a key released,
// another event type and a modifier alone.
TEST(PendingEvents, AnyCountingEventAmongOthersIsAKeyPress) {
    std::vector<INPUT_RECORD> events{Key(false, VK_RETURN, '\r'), Other(FOCUS_EVENT),
                                     Key(true, VK_SHIFT, 0, SHIFT_PRESSED)};
    EXPECT_FALSE(HasPendingKeyPress(events));
    // The counting key goes in last, so a check that looked only at the first record would miss
    // it.
    events.push_back(Key(true, VK_F1, 0));
    EXPECT_TRUE(HasPendingKeyPress(events));
    // With no events waiting there is no key press.
    EXPECT_FALSE(HasPendingKeyPress({}));
}

}  // namespace
