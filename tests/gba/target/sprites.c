/* A sprite sheet as objects with one-dimensional tile mapping: every frame of
   SPRITE_WIDTH x SPRITE_HEIGHT pixels becomes one object, the frames placed
   left to right in rows across the screen, 4 pixels apart and 4 pixels from
   the top-left corner. The other objects are hidden. TILE_BPP is 4 or 8.
   PALETTE_BANK (4 bpp, --palette-bank): the frames use that palette bank. */
#include "gba.h"
#include "picture.h"

#if TILE_BPP != 4 && TILE_BPP != 8
#error "TILE_BPP must be 4 or 8"
#endif
#if defined PALETTE_BANK && picturePalBank != PALETTE_BANK
#error "the header names another palette bank than was asked for"
#endif

#define GAP 4
#define FRAME_BYTES (SPRITE_WIDTH * SPRITE_HEIGHT * TILE_BPP / 8)
#define FRAME_COUNT (pictureTilesLen / FRAME_BYTES)
#define FRAMES_PER_ROW ((240 - GAP) / (SPRITE_WIDTH + GAP))

#define ATTR0_HIDE (1 << 9)
#define ATTR0_8BPP (1 << 13)

/* The object shape (attribute 0 bits 14-15) and size (attribute 1 bits
   14-15) of each of the twelve frame sizes. */
struct ObjectShape {
    u16 width, height, shape, size;
};
static const struct ObjectShape kShapes[] = {
    {8, 8, 0, 0},   {16, 16, 0, 1}, {32, 32, 0, 2}, {64, 64, 0, 3}, {16, 8, 1, 0},  {32, 8, 1, 1},
    {32, 16, 1, 2}, {64, 32, 1, 3}, {8, 16, 2, 0},  {8, 32, 2, 1},  {16, 32, 2, 2}, {32, 64, 2, 3},
};

int main(void) {
    const struct ObjectShape* shape = 0;
    for (u32 i = 0; i < sizeof kShapes / sizeof kShapes[0]; ++i)
        if (kShapes[i].width == SPRITE_WIDTH && kShapes[i].height == SPRITE_HEIGHT)
            shape = &kShapes[i];
    if (!shape) picture_shown(); /* an empty screen fails the comparison */

    copy_words(OBJ_VRAM, pictureTiles, pictureTilesLen);
#ifdef PALETTE_BANK
    /* Converted with --palette-bank: the palette goes into bank
       PALETTE_BANK, the other entries a colour the sheet does not have. */
    for (u32 i = 0; i < 256; ++i) OBJ_PALETTE[i] = 0x7FFF;
    copy_halfwords(OBJ_PALETTE + 16 * PALETTE_BANK, picturePal, picturePalLen);
#define PALETTE_BITS (PALETTE_BANK << 12)
#else
    copy_halfwords(OBJ_PALETTE, picturePal, picturePalLen);
#define PALETTE_BITS 0
#endif
    for (u32 object = 0; object < 128; ++object) OAM[object * 4] = ATTR0_HIDE;

    /* Tile numbers count 32-byte units in both depths. */
    const u32 tile_units_per_frame = FRAME_BYTES / 32;
    for (u32 frame = 0; frame < FRAME_COUNT; ++frame) {
        const u32 x = GAP + (frame % FRAMES_PER_ROW) * (SPRITE_WIDTH + GAP);
        const u32 y = GAP + (frame / FRAMES_PER_ROW) * (SPRITE_HEIGHT + GAP);
        volatile u16* attributes = OAM + frame * 4;
        attributes[0] = (u16)(y | (TILE_BPP == 8 ? ATTR0_8BPP : 0) | (shape->shape << 14));
        attributes[1] = (u16)(x | (shape->size << 14));
        attributes[2] = (u16)(frame * tile_units_per_frame | PALETTE_BITS);
    }
    REG_DISPCNT = DISPCNT_MODE(0) | DISPCNT_OBJ | DISPCNT_OBJ_1D;
    picture_shown();
}
