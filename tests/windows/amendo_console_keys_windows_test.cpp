// Which console input events give amendo a key, and which key.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/console_keys_windows.h"
#include "windows_scratch.h"

namespace os {
namespace {

using winsupport::KeyRecord;
using winsupport::OtherRecord;

struct EventCase {
    const char* name;
    INPUT_RECORD event;
    std::optional<std::string> key;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class ConsoleKeyTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(ConsoleKeyTest, GivesOneKeyPerKeyDownEvent) {
    EXPECT_EQ(KeyFromEvent(GetParam().event), GetParam().key);
}

const std::optional<std::string> kNoKey;
const std::optional<std::string> kNoAnswer = std::string();

INSTANTIATE_TEST_SUITE_P(
    Events, ConsoleKeyTest,
    ::testing::Values(EventCase{"y", KeyRecord(true, 'Y', 'y'), "y"},
                      EventCase{"shifted_Y", KeyRecord(true, 'Y', 'Y', SHIFT_PRESSED), "Y"},
                      EventCase{"n", KeyRecord(true, 'N', 'n'), "n"},
                      EventCase{"y_released", KeyRecord(false, 'Y', 'y'), kNoKey},
                      // Held down, the key still answers once per event.
                      EventCase{"y_repeating", KeyRecord(true, 'Y', 'y', 0, 5), "y"},
                      EventCase{"enter", KeyRecord(true, VK_RETURN, '\r'), "\r"},
                      EventCase{"escape", KeyRecord(true, VK_ESCAPE, 27), "\x1b"},
                      EventCase{"f1", KeyRecord(true, VK_F1, 0), kNoAnswer},
                      EventCase{"cursor_up", KeyRecord(true, VK_UP, 0, ENHANCED_KEY), kNoAnswer},
                      EventCase{"delete", KeyRecord(true, VK_DELETE, 0, ENHANCED_KEY), kNoAnswer},
                      EventCase{"f1_released", KeyRecord(false, VK_F1, 0), kNoKey},
                      EventCase{"shift", KeyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED), kNoKey},
                      EventCase{"right_shift", KeyRecord(true, VK_RSHIFT, 0, SHIFT_PRESSED),
                                kNoKey},
                      EventCase{"ctrl", KeyRecord(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED), kNoKey},
                      EventCase{"alt", KeyRecord(true, VK_MENU, 0, LEFT_ALT_PRESSED), kNoKey},
                      EventCase{"caps_lock", KeyRecord(true, VK_CAPITAL, 0), kNoKey},
                      EventCase{"num_lock", KeyRecord(true, VK_NUMLOCK, 0, ENHANCED_KEY), kNoKey},
                      EventCase{"scroll_lock", KeyRecord(true, VK_SCROLL, 0), kNoKey},
                      EventCase{"mouse", OtherRecord(MOUSE_EVENT), kNoKey},
                      EventCase{"focus", OtherRecord(FOCUS_EVENT), kNoKey},
                      EventCase{"menu", OtherRecord(MENU_EVENT), kNoKey},
                      EventCase{"window_size", OtherRecord(WINDOW_BUFFER_SIZE_EVENT), kNoKey}));

}  // namespace
}  // namespace os
