// How lumi names things it is not told: the outputs' base path, the symbol
// base and the option file that belongs to an image.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumi::run {

// The last component of `path` (after the last '/', and on Windows also '\\').
std::string_view FileNameOf(std::string_view path);

// The file name without its extension: "art/ship.png" -> "ship". A leading
// dot does not start an extension (".png" stays ".png").
std::string_view StemOf(std::string_view path);

// The option file beside an image: "art/ship.png" -> "art/ship.lumi". None
// for an image that is an option file's name itself (art/ship.lumi) and for
// one whose option file's name would be longer than a file system allows
// (kLongestFileName bytes, on Windows UTF-16 units): no such file can exist.
std::optional<std::string> OptionFilePathFor(std::string_view imagePath);

inline constexpr std::size_t kLongestFileName = 255;

// A path an option file names, as the run opens it: a relative `path` is
// taken from the option file's directory ("art/ship.lumi" and "ship.gpl"
// give "art/ship.gpl"); an absolute one (on Windows also one with a drive)
// stays as it is.
std::string PathBeside(std::string_view optionFile, std::string_view path);

// The symbol base for an image: its stem with each byte outside
// [A-Za-z0-9_] replaced by '_', and '_' before a leading digit.
std::string SymbolFromFileName(std::string_view imagePath);

// The outputs' path without extension for an image: its stem inside
// `outputDirectory` ("" or "." for the current directory, no prefix then).
std::string DefaultOutputBase(std::string_view imagePath, std::string_view outputDirectory);

}  // namespace lumi::run
