/* Two pictures converted into one shared tile set and palette, each with its
   own flat map: the left map fills the left half of BG0, the right map the
   right half, both drawing from the same tiles. */
#include "test_frame.h"
#include "level.h"

#if TILE_BPP != 4 && TILE_BPP != 8
#error "TILE_BPP must be 4 or 8"
#endif
#if leftMapWidth + rightMapWidth > 32 || leftMapHeight > 32 || rightMapHeight > 32
#error "both maps must fit side by side in one screen block"
#endif

#define MAP_SCREEN_BLOCK 24

/* PALETTE_BANK and TILE_OFFSET: the set was converted with --palette-bank
   and --tile-offset, so its tiles go TILE_OFFSET tiles into the character
   block and its palette into bank PALETTE_BANK, as the header must say too;
   what lies before them is filled with pixels and a colour that the
   pictures do not have. */
#if defined PALETTE_BANK && defined TILE_OFFSET
#if levelPalBank != PALETTE_BANK || levelTileOffset != TILE_OFFSET
#error "the header names another palette bank or tile offset than was asked for"
#endif
#define PLACED 1
#define FIRST_TILE TILE_OFFSET
#define FIRST_BANK PALETTE_BANK
#else
#define PLACED 0
#define FIRST_TILE 0
#define FIRST_BANK 0
#endif

static void place_map(const unsigned short* map, u32 width, u32 height, u32 first_column) {
    volatile u16* screen = (volatile u16*)SCREEN_BLOCK(MAP_SCREEN_BLOCK);
    for (u32 row = 0; row < height; ++row)
        for (u32 column = 0; column < width; ++column)
            screen[row * 32 + first_column + column] = map[row * width + column];
}

int main(void) {
#if PLACED
    for (u32 i = 0; i < 256; ++i) BG_PALETTE[i] = 0x7FFF;
    volatile u32* below = (volatile u32*)CHAR_BLOCK(0);
    for (u32 i = 0; i < FIRST_TILE * 2 * TILE_BPP; ++i) below[i] = 0x11111111u;
#endif
    copy_words(CHAR_BLOCK(0) + FIRST_TILE * 8 * TILE_BPP, levelTiles, levelTilesLen);
    copy_halfwords(BG_PALETTE + 16 * FIRST_BANK, levelPal, levelPalLen);
#if PLACED
    BG_PALETTE[0] = levelPal[0]; /* the backdrop */
#endif
    place_map(leftMap, leftMapWidth, leftMapHeight, 0);
    place_map(rightMap, rightMapWidth, rightMapHeight, leftMapWidth);
    REG_BGCNT(0) =
        BGCNT_CHAR_BASE(0) | BGCNT_SCREEN_BASE(MAP_SCREEN_BLOCK) | (TILE_BPP == 8 ? BGCNT_8BPP : 0);
    REG_DISPCNT = DISPCNT_MODE(0) | DISPCNT_BG(0);
    picture_shown();
}
