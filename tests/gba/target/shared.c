/* Two pictures converted into one shared tile set and palette, each with its
   own flat map: the left map fills the left half of BG0, the right map the
   right half, both drawing from the same tiles. */
#include "gba.h"
#include "level.h"

#if TILE_BPP != 4 && TILE_BPP != 8
#error "TILE_BPP must be 4 or 8"
#endif
#if leftMapWidth + rightMapWidth > 32 || leftMapHeight > 32 || rightMapHeight > 32
#error "both maps must fit side by side in one screen block"
#endif

#define MAP_SCREEN_BLOCK 24

static void place_map(const unsigned short* map, u32 width, u32 height, u32 first_column) {
    volatile u16* screen = (volatile u16*)SCREEN_BLOCK(MAP_SCREEN_BLOCK);
    for (u32 row = 0; row < height; ++row)
        for (u32 column = 0; column < width; ++column)
            screen[row * 32 + first_column + column] = map[row * width + column];
}

int main(void) {
    copy_words(CHAR_BLOCK(0), levelTiles, levelTilesLen);
    copy_halfwords(BG_PALETTE, levelPal, levelPalLen);
    place_map(leftMap, leftMapWidth, leftMapHeight, 0);
    place_map(rightMap, rightMapWidth, rightMapHeight, leftMapWidth);
    REG_BGCNT(0) =
        BGCNT_CHAR_BASE(0) | BGCNT_SCREEN_BASE(MAP_SCREEN_BLOCK) | (TILE_BPP == 8 ? BGCNT_8BPP : 0);
    REG_DISPCNT = DISPCNT_MODE(0) | DISPCNT_BG(0);
    picture_shown();
}
