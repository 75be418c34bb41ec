// The test pictures as BMP files, the simplest format lumi reads that keeps
// palette indices exactly: 8-bit palette images and 24-bit colour images,
// bottom-up, uncompressed.
#pragma once

#include <string>

#include "lumi/image.h"

namespace gbatest {

// A palette image is written with its palette (at most 256 entries) and its
// indices; any other with its colours, whose alpha a 24-bit file drops.
std::string BmpFileBytes(const lumi::Image& image);

}  // namespace gbatest
