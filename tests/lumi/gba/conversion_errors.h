// Cases of images that ConvertImage refuses, and the check that each is
// refused with its message and, where a pixel is the cause, that pixel.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lumi/gba/convert_image.h"

namespace lumi::testing {

struct ConversionErrorCase {
    const char* name;
    Image image;
    ConversionOptions options;
    std::string message;
    std::optional<PixelPosition> pixel;
};

inline void ExpectConversionErrors(const std::vector<ConversionErrorCase>& cases) {
    for (const ConversionErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Warnings warnings;
        try {
            ConvertImage(c.image, c.options, warnings);
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.pixel(), c.pixel);
        }
    }
}

}  // namespace lumi::testing
