// How lumi's steps report: a failure ends the conversion of one image and
// names its cause (and the pixel, where one is the cause); warnings are kept
// and printed by the run as `lumi: PATH[:X,Y]: message`.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumi {

struct PixelPosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    bool operator==(const PixelPosition&) const = default;
};

// Thrown by the readers and the conversion steps; `what()` is the message
// without the program name or path.
class ConversionError : public std::runtime_error {
  public:
    explicit ConversionError(const std::string& message,
                             std::optional<PixelPosition> pixel = std::nullopt)
        : std::runtime_error(message), pixel_(pixel) {}
    const std::optional<PixelPosition>& pixel() const { return pixel_; }

  private:
    std::optional<PixelPosition> pixel_;
};

// A failure caused by one image of several converted together (a shared
// tile set or palette): `image()` is its place
// in the list, so the message can be reported against that image's file.
// Failures of the set as a whole (too many tiles) are plain ConversionErrors.
class SharedImageError : public ConversionError {
  public:
    SharedImageError(const ConversionError& cause, std::size_t image)
        : ConversionError(cause.what(), cause.pixel()), image_(image) {}
    std::size_t image() const { return image_; }

  private:
    std::size_t image_;
};

struct Warning {
    std::string message;
    std::optional<PixelPosition> pixel;
    // A detail of a warning before it (such as one colour pair of many),
    // printed only with --verbose.
    bool verboseOnly = false;
};

using Warnings = std::vector<Warning>;

}  // namespace lumi
