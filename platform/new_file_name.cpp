#include <algorithm>
#include <chrono>
#include <random>

#include "platform/output_replacement.h"

namespace os {

std::string NewFileName(std::string_view base, std::string_view random) {
    const std::size_t added = kNewFileMark.size() + random.size();
    std::size_t keep = base.size();
    if (keep + added > kLongestName) {
        keep = kLongestName > added ? kLongestName - added : 0;
        // Not inside a character: UTF-8 continuation bytes are 10xxxxxx.
        while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    }
    std::string name(base.substr(0, keep));
    name += kNewFileMark;
    name += random;
    return name;
}

std::string RandomSuffix() {
    static std::mt19937_64 random([] {
        std::random_device device;
        int local = 0;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
               static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&local));
    }());
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(kRandomCharacters, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

}  // namespace os
