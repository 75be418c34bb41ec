// Which console input events give amendo a key, and which key.
#include "platform/console_keys_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

namespace amendo::platform {
namespace {

// Builds a key record in the form the console delivers it. Starting from a zeroed record means
// that a field not set here, such as the scan code, reads as 0.
INPUT_RECORD Key(bool down, WORD virtualKey, char character, DWORD controlKeys = 0,
                 WORD repeats = 1) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = repeats;
    r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    // The character shares a union with its wide form. The record was zeroed first, so for these
    // ASCII characters both forms read as the same value.
    r.Event.KeyEvent.uChar.AsciiChar = character;
    r.Event.KeyEvent.dwControlKeyState = controlKeys;
    return r;
}

// Only the type is set, because the tests using it expect no key whatever the payload says.
INPUT_RECORD Other(WORD type) {
    INPUT_RECORD r{};
    r.EventType = type;
    return r;
}

struct EventCase {
    const char* name;
    INPUT_RECORD event;
    // Has three outcomes: no value when the event is not a key at all, an empty string for a key
    // that carries no character, and otherwise the character itself.
    std::optional<std::string> key;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class ConsoleKeyTest : public ::testing::TestWithParam<EventCase> {};

// Comparing optionals also compares whether they hold a value, so kNoKey and kNoAnswer never pass
// for each other.
TEST_P(ConsoleKeyTest, GivesOneKeyPerKeyDownEvent) {
    EXPECT_EQ(KeyFromEvent(GetParam().event), GetParam().key);
}

const std::optional<std::string> kNoKey;
const std::optional<std::string> kNoAnswer = std::string();

// F1 and Shift both arrive as key-down events with character 0, yet F1 must count as a key and
// Shift must not, so the character alone cannot decide and the virtual key code has to. A repeat
// count of 5 still gives "y", not "yyyyy".
INSTANTIATE_TEST_SUITE_P(
    Events, ConsoleKeyTest,
    ::testing::Values(EventCase{"y", Key(true, 'Y', 'y'), "y"},
                      EventCase{"shifted_Y", Key(true, 'Y', 'Y', SHIFT_PRESSED), "Y"},
                      EventCase{"n", Key(true, 'N', 'n'), "n"},
                      EventCase{"y_released", Key(false, 'Y', 'y'), kNoKey},
                      // Held down, the key still answers once per event.
                      EventCase{"y_repeating", Key(true, 'Y', 'y', 0, 5), "y"},
                      EventCase{"enter", Key(true, VK_RETURN, '\r'), "\r"},
                      EventCase{"escape", Key(true, VK_ESCAPE, 27), "\x1b"},
                      EventCase{"f1", Key(true, VK_F1, 0), kNoAnswer},
                      EventCase{"cursor_up", Key(true, VK_UP, 0, ENHANCED_KEY), kNoAnswer},
                      EventCase{"delete", Key(true, VK_DELETE, 0, ENHANCED_KEY), kNoAnswer},
                      EventCase{"f1_released", Key(false, VK_F1, 0), kNoKey},
                      EventCase{"shift", Key(true, VK_SHIFT, 0, SHIFT_PRESSED), kNoKey},
                      EventCase{"right_shift", Key(true, VK_RSHIFT, 0, SHIFT_PRESSED), kNoKey},
                      EventCase{"ctrl", Key(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED), kNoKey},
                      EventCase{"alt", Key(true, VK_MENU, 0, LEFT_ALT_PRESSED), kNoKey},
                      EventCase{"caps_lock", Key(true, VK_CAPITAL, 0), kNoKey},
                      EventCase{"num_lock", Key(true, VK_NUMLOCK, 0, ENHANCED_KEY), kNoKey},
                      EventCase{"scroll_lock", Key(true, VK_SCROLL, 0), kNoKey},
                      EventCase{"mouse", Other(MOUSE_EVENT), kNoKey},
                      EventCase{"focus", Other(FOCUS_EVENT), kNoKey},
                      EventCase{"menu", Other(MENU_EVENT), kNoKey},
                      EventCase{"window_size", Other(WINDOW_BUFFER_SIZE_EVENT), kNoKey}));

}  // namespace
}  // namespace amendo::platform
