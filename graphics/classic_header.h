// The classic generated header's names and layout, as the converters write it
// and amendo reads it back: the four names every header defines are the
// identifier stem followed by one of these suffixes, and the header opens with
// a box comment of a fixed number of lines.
#pragma once

#include <array>
#include <string_view>

namespace graphics::classic_header {

// The two #defines: STEM_WIDTH and STEM_HEIGHT.
inline constexpr std::string_view kWidthSuffix = "_WIDTH";
inline constexpr std::string_view kHeightSuffix = "_HEIGHT";

// The two u16 arrays: STEMData (the pixel words) and STEMPalette (the colours).
inline constexpr std::string_view kDataSuffix = "Data";
inline constexpr std::string_view kPaletteSuffix = "Palette";

// Every suffix that follows the stem in a name the header defines.
inline constexpr std::array<std::string_view, 4> kNameSuffixes = {kWidthSuffix, kHeightSuffix,
                                                                  kDataSuffix, kPaletteSuffix};

// Lines 1 to this one are the box comment; the defines follow it.
inline constexpr int kCommentLineCount = 4;

}  // namespace graphics::classic_header
