// Palette banks for 4 bpp art: sixteen banks of sixteen colours, entry 0 of
// each transparent. Every tile draws from one bank, named in its map entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumi/diagnostics.h"

namespace lumi {

// For an image with a palette: a tile's bank is the high nibble of its pixels'
// indices, taken over the pixels whose low nibble is not 0 (each bank's entry 0
// is transparent); a tile without such pixels is in bank 0. Throws
// ConversionError naming the tile by its top-left pixel and two banks it
// mixes. `indices` is width x height, both multiples of 8.
std::vector<std::uint8_t> BanksFromIndices(std::span<const std::uint8_t> indices,
                                           std::uint32_t width, std::uint32_t height);

// Without a map nothing names a bank per tile, so the whole image must lie in
// one: its bank by the same rule, or a ConversionError naming the first pixel
// of a second bank and both banks. `indices` is one per pixel, row by row.
std::uint8_t BankOfImage(std::span<const std::uint8_t> indices, std::uint32_t width);

// The highest bank any pixel's index names (0 when none does), without
// asking the pixels to agree: what the palette alone needs.
std::uint8_t HighestBank(std::span<const std::uint8_t> indices);

// The lowest bank any opaque pixel's index names, nothing when no pixel is
// opaque: where the image's banks start when they move to another bank.
std::optional<std::uint8_t> LowestBank(std::span<const std::uint8_t> indices);

// For an image without a palette: the colours each tile uses (opaque ones,
// already merged to 15-bit values) are packed into at most 16 banks of 15.
//
// The method, deterministic. The tiles' distinct colour sets are taken
// largest first (ties in order of first appearance), and each goes into the
// bank where it adds the fewest new colours without passing 15, ties to the
// lowest bank; so a set whose colours a bank holds already joins it at no
// cost. A set that fits no bank opens the next one. Colours join a bank in
// the order in which they first appear in the tile that brings them.
//
// When that first pass uses more banks than the colours need (a 15th of
// their number, or sets that pairwise cannot share a bank), a search for a
// packing in one bank fewer follows, again while it succeeds: overload and
// removal over the sets that lie within no other set. Its banks are numbered
// in the order of their first set in the order above, the colours join as
// above, and every tile goes to the lowest bank that holds all its colours.
// The first pass stands when the search finds nothing better, so the result
// never has more banks than the first pass alone.
struct BankPacking {
    std::vector<std::vector<std::uint16_t>> banks;  // up to 15 colours each
    std::vector<std::uint8_t> bankOfTile;
};

// The packing's failure: `tile()` is the number of the tile that did not fit
// (the pixel is its top-left corner), so a caller packing the tiles of several
// images can tell which image it is in.
class BankPackingError : public ConversionError {
  public:
    BankPackingError(const std::string& message, PixelPosition corner, std::size_t tile)
        : ConversionError(message, corner), tile_(tile) {}
    std::size_t tile() const { return tile_; }

  private:
    std::size_t tile_;
};

// `tileColours[k]` are tile k's distinct colours, in order of first
// appearance; `tileCorner[k]` its top-left pixel for the error message when a
// tile has more than 15 or the tiles need more banks than there are from
// `firstBank` to bank 15 (thrown as BankPackingError). The packing numbers
// its banks from 0; the caller moves them to `firstBank`.
BankPacking PackBanks(const std::vector<std::vector<std::uint16_t>>& tileColours,
                      const std::vector<PixelPosition>& tileCorner, std::uint8_t firstBank = 0);

// The first pass alone, with the same errors: the bound that PackBanks never
// exceeds.
BankPacking PackBanksByFewestAdded(const std::vector<std::vector<std::uint16_t>>& tileColours,
                                   const std::vector<PixelPosition>& tileCorner,
                                   std::uint8_t firstBank = 0);

}  // namespace lumi
