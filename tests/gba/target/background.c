/* A tiled background on BG0 in mode 0: the tile set in character block 0,
   the map from screen block 24 on, the palette in the background palette.
   TILE_BPP (4 or 8) sets the tiles' depth. A map in the screen-block layout
   is loaded as one piece (and may be compressed); a flat map is copied row
   by row into the 32-entry rows of one screen block. SCROLL_X and SCROLL_Y
   move the view over maps larger than the screen. */
#include "gba.h"
#include "picture.h"

#if TILE_BPP != 4 && TILE_BPP != 8
#error "TILE_BPP must be 4 or 8"
#endif
#ifndef SCROLL_X
#define SCROLL_X 0
#endif
#ifndef SCROLL_Y
#define SCROLL_Y 0
#endif

#define MAP_SCREEN_BLOCK 24 /* 0xC000: leaves 48 KiB for tiles below it */

int main(void) {
    load_block(CHAR_BLOCK(0), pictureTiles, pictureTilesLen);
    copy_halfwords(BG_PALETTE, picturePal, picturePalLen);
#if MAP_LAYOUT_SCREENBLOCKS
    /* The background size that shows the map whole, as lumi gives it. */
    const u16 size = pictureMapScreenSize;
    load_block(SCREEN_BLOCK(MAP_SCREEN_BLOCK), pictureMap, pictureMapLen);
#else
#if DECODE != DECODE_NONE
#error "a flat map is copied row by row, so it is not compressed here"
#endif
#ifdef pictureMapScreenSize
#error "a flat map has no background size"
#endif
    volatile u16* screen = (volatile u16*)SCREEN_BLOCK(MAP_SCREEN_BLOCK);
    for (u32 row = 0; row < pictureMapHeight; ++row)
        for (u32 column = 0; column < pictureMapWidth; ++column)
            screen[row * 32 + column] = pictureMap[row * pictureMapWidth + column];
    const u16 size = 0;
#endif
    REG_BGCNT(0) = BGCNT_CHAR_BASE(0) | BGCNT_SCREEN_BASE(MAP_SCREEN_BLOCK) | BGCNT_SIZE(size) |
                   (TILE_BPP == 8 ? BGCNT_8BPP : 0);
    REG_BGHOFS(0) = SCROLL_X;
    REG_BGVOFS(0) = SCROLL_Y;
    REG_DISPCNT = DISPCNT_MODE(0) | DISPCNT_BG(0);
    picture_shown();
}
