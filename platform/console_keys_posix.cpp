#include "platform/console_keys.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ending_signals.h"
#include "platform/standard_streams.h"

namespace os {

namespace {

// Shared with the signal handlers, hence plain globals.
termios g_savedTerminal;
volatile sig_atomic_t g_terminalIsRaw = 0;

termios RawSettings(const termios& from) {
    termios raw = from;
    // Signals stay on, so Ctrl-C still ends the program; the ending-signal
    // handlers restore the terminal first.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void RestoreTerminal() {
    if (g_terminalIsRaw) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
}

// A program stopped from the terminal and continued goes on with its key
// wait, so the terminal gets the key settings back.
void ReapplyRawTerminal() {
    if (!g_terminalIsRaw) return;
    termios raw = RawSettings(g_savedTerminal);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// Reads one byte; waits at most `timeoutMs` when not negative. Empty at the end
// of input or when the wait ran out.
std::optional<unsigned char> ReadByte(int timeoutMs) {
    for (;;) {
        if (timeoutMs >= 0) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            int ready = poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
        }
        unsigned char byte = 0;
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got == 1) return byte;
        if (got < 0 && errno == EINTR) continue;
        return std::nullopt;
    }
}

// The bytes of an escape sequence arrive together; a lone Escape has nothing
// following within this time.
constexpr int kSequenceGapMs = 50;

std::string ReadTerminalKey(unsigned char first) {
    std::string key(1, static_cast<char>(first));
    if (first == 0x1B) {
        std::optional<unsigned char> next = ReadByte(kSequenceGapMs);
        if (!next) return key;
        key += static_cast<char>(*next);
        if (*next == '[') {
            // Control sequence: parameters, then one final byte from @ to ~.
            while (std::optional<unsigned char> b = ReadByte(kSequenceGapMs)) {
                key += static_cast<char>(*b);
                if (*b >= 0x40 && *b <= 0x7E) break;
            }
        } else if (*next == 'O') {
            if (std::optional<unsigned char> b = ReadByte(kSequenceGapMs))
                key += static_cast<char>(*b);
        }
    } else if (first >= 0xC0) {
        // The rest of a multi-byte character belongs to the same key.
        int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
        while (more-- > 0) {
            std::optional<unsigned char> b = ReadByte(kSequenceGapMs);
            if (!b) break;
            key += static_cast<char>(*b);
        }
    }
    return key;
}

}  // namespace

void PrepareKeyboardForEndingSignals() {
    PrepareForEndingSignals();
    RestoreOnEndingSignal(RestoreTerminal, ReapplyRawTerminal);
}

void ClearScreen(std::ostream& console) {
    if (IsConsole(Stream::Output)) console << "\x1b[H\x1b[2J" << std::flush;
}

RawKeyboard::RawKeyboard() {
    if (!IsConsole(Stream::Input) || g_terminalIsRaw) return;
    termios current;
    if (tcgetattr(STDIN_FILENO, &current) != 0) return;
    g_savedTerminal = current;
    termios raw = RawSettings(current);
    g_terminalIsRaw = 1;
    // TCSANOW, not TCSAFLUSH: keys typed before the question are answers too.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) g_terminalIsRaw = 0;
}

RawKeyboard::~RawKeyboard() {
    RestoreTerminal();
    g_terminalIsRaw = 0;
}

std::optional<std::string> NextKey() {
    std::optional<unsigned char> first = ReadByte(-1);
    if (!first) return std::nullopt;
    if (!g_terminalIsRaw) return std::string(1, static_cast<char>(*first));
    return ReadTerminalKey(*first);
}

}  // namespace os
