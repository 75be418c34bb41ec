/* A tiled background on BG0 in mode 0: the tile set in character block 0,
   the map from screen block 24 on, the palette in the background palette.
   TILE_BPP (4 or 8) sets the tiles' depth. A map in the screen-block layout
   is loaded as one piece (and may be compressed); a flat map is copied row
   by row into the 32-entry rows of one screen block. SCROLL_X and SCROLL_Y
   move the view over maps larger than the screen; PALETTE_BANK and
   TILE_OFFSET load the palette and the tiles where lumi placed them. */
#include "test_frame.h"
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

/* PALETTE_BANK and TILE_OFFSET: the data was converted with --palette-bank
   and --tile-offset, so the tiles go TILE_OFFSET tiles into the character
   block and the palette into bank PALETTE_BANK, as the header must say too;
   the backdrop takes the colour of the block's first entry. The tiles and
   palette entries before them are filled with pixels and a colour that the
   picture does not have, so an entry that names them shows on screen. */
#if defined PALETTE_BANK && defined TILE_OFFSET
#define PLACED 1
#if picturePalBank != PALETTE_BANK || pictureTileOffset != TILE_OFFSET
#error "the header names another palette bank or tile offset than was asked for"
#endif
#define FIRST_TILE TILE_OFFSET
#define FIRST_BANK PALETTE_BANK
#else
#define PLACED 0
#define FIRST_TILE 0
#define FIRST_BANK 0
#endif
#define TILE_BYTES (8 * TILE_BPP)

int main(void) {
#ifdef TILES_STREAM_TYPE
    /* The case needs the tiles in this kind of stream (the type byte of its
       header); with another the program stops without showing the picture. */
    if (*(const u8*)pictureTiles != TILES_STREAM_TYPE)
        for (;;) {
        }
#endif
#if PLACED
    for (u32 i = 0; i < 256; ++i) BG_PALETTE[i] = 0x7FFF;
    volatile u32* below = (volatile u32*)CHAR_BLOCK(0);
    for (u32 i = 0; i < FIRST_TILE * TILE_BYTES / 4; ++i) below[i] = 0x11111111u;
#endif
    load_block(CHAR_BLOCK(0) + FIRST_TILE * TILE_BYTES, pictureTiles, pictureTilesLen);
    copy_halfwords(BG_PALETTE + 16 * FIRST_BANK, picturePal, picturePalLen);
#if PLACED
    BG_PALETTE[0] = picturePal[0];
#endif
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
