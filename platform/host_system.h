// The few facts about the system a program was built for that shape what it
// writes: which system it is (for texts that name its files the way that
// system's users find them), which bytes separate directories in a name and
// whether names ignore letter case. Everything else about the system stays
// behind the platform layer's calls.
#pragma once

#include <string_view>

namespace os {

enum class System { Posix, Windows };

#ifdef _WIN32
inline constexpr System kSystem = System::Windows;
#else
inline constexpr System kSystem = System::Posix;
#endif

// The slash everywhere; on Windows the backslash as well.
inline constexpr std::string_view kDirectorySeparators =
    kSystem == System::Windows ? std::string_view("/\\") : std::string_view("/");

inline constexpr bool IsDirectorySeparator(char c) {
    return kDirectorySeparators.find(c) != std::string_view::npos;
}

// Windows names ignore case: Ship.c and ship.c are one file.
inline constexpr bool kNamesIgnoreCase = kSystem == System::Windows;

}  // namespace os
