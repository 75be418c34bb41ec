// Palette banks for 4 bpp art: sixteen banks of sixteen colours, entry 0 of
// each transparent. Every tile draws from one bank, named in its map entry.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumi/diagnostics.h"

namespace lumi {

// For an image with a palette: a tile's bank is the high nibble of its pixels'
// indices, taken over the pixels whose low nibble is not 0 (each bank's entry 0
// is transparent); a tile without such pixels is in bank 0. Throws
// ConversionError naming the tile by its top-left pixel and two banks it
// mixes. `indices` is width x height, both multiples of 8.
std::vector<std::uint8_t> BanksFromIndices(const std::vector<std::uint8_t>& indices,
                                           std::uint32_t width, std::uint32_t height);

// For an image without a palette: the colours each tile uses (opaque ones,
// already merged to 15-bit values) are packed into at most 16 banks of 15.
//
// The method, deterministic: the tiles' distinct colour sets are taken largest
// first (ties in order of first appearance), and each goes into the bank where
// it adds the fewest new colours without passing 15, ties to the lowest bank;
// so a set whose colours a bank holds already joins it at no cost. A set that
// fits no bank opens the next one. Colours join a bank in the order in which
// they first appear in the tile that brings them.
struct BankPacking {
    std::vector<std::vector<std::uint16_t>> banks;  // up to 15 colours each
    std::vector<std::uint8_t> bankOfTile;
};

// `tileColours[k]` are tile k's distinct colours; `tileCorner[k]` its top-left
// pixel for the error message when the tiles need more than 16 banks.
BankPacking PackBanks(const std::vector<std::vector<std::uint16_t>>& tileColours,
                      const std::vector<PixelPosition>& tileCorner);

}  // namespace lumi
