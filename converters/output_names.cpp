/*
 * Works on path text alone, without touching the file system: two functions cut names out of paths
 * and two test the resulting stem.
 */
#include "output_names.h"

#include <algorithm>

namespace converters {

std::string MakeDefaultOutputName(std::string_view imagePath) {
    const std::size_t separator = imagePath.find_last_of("/\\");
    const std::size_t componentStart = separator == std::string_view::npos ? 0 : separator + 1;
    // Searching from the last component keeps dots in directories: a.b/ship.v2.pcx gives
    // a.b/ship.h. With no dot the whole path is kept.
    const std::size_t dot = imagePath.find('.', componentStart);
    return std::string(imagePath.substr(0, dot)) + ".h";
}

std::string DeriveIdentifierStem(std::string_view outputPath) {
    const std::size_t separator = outputPath.find_last_of("/\\");
    const std::size_t start = separator == std::string_view::npos ? 1 : separator + 1;
    // An empty path has start 1 and size 0, where substr would throw.
    if (start > outputPath.size()) return {};
    const std::size_t dot = outputPath.find('.', start);
    return std::string(outputPath.substr(start, dot == std::string_view::npos ? dot : dot - start));
}

bool HoldsControlCharacter(std::string_view stem) {
    return std::any_of(stem.begin(), stem.end(), [](char c) {
        // Where char is signed, bytes from 128 up are negative and would pass as below 32 without
        // the cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
}

bool IsIdentifierStem(std::string_view stem) {
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The empty test must come first, since stem[0] needs a character.
    if (stem.empty() || !letter(stem[0])) return false;
    return std::all_of(stem.begin() + 1, stem.end(), [&](char c) { return letter(c) || digit(c); });
}

}  // namespace converters
