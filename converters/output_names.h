// The names a run derives from its paths: the default output path from the
// image path, and the identifier stem that every name in the header begins
// with from the output path.
#pragma once

#include <string>
#include <string_view>

namespace converters {

// The image path's last component cut at its first dot, plus ".h": the header
// lands beside the image (art/ship.pcx gives art/ship.h).
std::string MakeDefaultOutputName(std::string_view imagePath);

// The output path's last component up to its first dot. A path without a
// directory loses its first character (pic.h gives ic); amendo puts that
// character back. Both / and \ separate directories.
std::string DeriveIdentifierStem(std::string_view outputPath);

// A byte 0 to 31 or 127 in the stem would break the header's lines.
bool HoldsControlCharacter(std::string_view stem);

// Whether the stem makes valid C identifiers: [A-Za-z_][A-Za-z0-9_]* in ASCII.
bool IsIdentifierStem(std::string_view stem);

}  // namespace converters
