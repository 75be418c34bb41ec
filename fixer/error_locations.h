// Every address the fatal error report can show, in one table, so each
// failing step has an address of its own and a bug report names the step.
#pragma once

#include <cstdint>

#include "fatal_error.h"

namespace amendo::location {

inline constexpr std::uint16_t kSegment = 0x1F3A;

// The steps on an open file, added to the address of the file's opening.
inline constexpr std::uint16_t kReadStep = 0x0010;
inline constexpr std::uint16_t kWriteStep = 0x0020;
inline constexpr std::uint16_t kCloseStep = 0x0030;
// Only for the output when it is replaced by a new file.
inline constexpr std::uint16_t kCreateNewStep = 0x0040;
inline constexpr std::uint16_t kSyncStep = 0x0050;
inline constexpr std::uint16_t kRenameStep = 0x0060;
inline constexpr std::uint16_t kSyncDirectoryStep = 0x0070;

constexpr ErrorLocation AtStep(ErrorLocation opening, std::uint16_t step) {
    return {opening.segment, static_cast<std::uint16_t>(opening.offset + step)};
}

inline constexpr ErrorLocation kOpenInput{kSegment, 0x0100};
inline constexpr ErrorLocation kCreateTemporary{kSegment, 0x0200};
inline constexpr ErrorLocation kReadPastEnd{kSegment, 0x02C4};
inline constexpr ErrorLocation kReopenTemporary{kSegment, 0x0300};
inline constexpr ErrorLocation kOpenOutput{kSegment, 0x0400};
inline constexpr ErrorLocation kDeleteTemporary{kSegment, 0x0500};
inline constexpr ErrorLocation kControlByteInName{kSegment, 0x0600};
inline constexpr ErrorLocation kShortInputName{kSegment, 0x0A17};
inline constexpr ErrorLocation kOutOfMemory{kSegment, 0x0F00};

}  // namespace amendo::location
