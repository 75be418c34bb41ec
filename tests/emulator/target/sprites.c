/* A sprite sheet as objects with one-dimensional tile mapping: every frame of
   SPRITE_WIDTH x SPRITE_HEIGHT pixels becomes one object, the frames placed
   left to right in rows across the screen, 4 pixels apart and 4 pixels from
   the top-left corner. The other objects are hidden. TILE_BPP is 4 or 8.
   The number of frames, their length and the object shape and size are
   lumi's (pictureFrames, pictureFrameLen, pictureObjShape, pictureObjSize):
   a wrong value shows on screen.
   PALETTE_BANK (4 bpp, --palette-bank): the frames use that palette bank. */
#include "test_frame.h"
#include "picture.h"

#if TILE_BPP != 4 && TILE_BPP != 8
#error "TILE_BPP must be 4 or 8"
#endif
#if defined PALETTE_BANK && picturePalBank != PALETTE_BANK
#error "the header names another palette bank than was asked for"
#endif

#define GAP 4
#define FRAMES_PER_ROW ((240 - GAP) / (SPRITE_WIDTH + GAP))

/* lumi's numbers for the sheet must be those of the frame size asked for. */
#if pictureFrameLen != SPRITE_WIDTH * SPRITE_HEIGHT * TILE_BPP / 8
#error "pictureFrameLen is not the size of one frame"
#endif
#if pictureFrameTiles != SPRITE_WIDTH * SPRITE_HEIGHT / 64
#error "pictureFrameTiles is not the number of tiles of one frame"
#endif

int main(void) {
    copy_words(OBJ_VRAM, pictureTiles, pictureTilesLen);
#ifdef PALETTE_BANK
    /* Converted with --palette-bank: the palette goes into bank
       PALETTE_BANK, the other entries a colour the sheet does not have. */
    for (u32 i = 0; i < 256; ++i) OBJ_PALETTE[i] = 0x7FFF;
    copy_halfwords(OBJ_PALETTE + 16 * PALETTE_BANK, picturePal, picturePalLen);
#define PALETTE_BITS (PALETTE_BANK << 12)
#else
    copy_halfwords(OBJ_PALETTE, picturePal, picturePalLen);
#if TILE_BPP == 4
/* The whole palette from entry 0: the frames use the bank the sheet lies
   in, which a --palette file decides. */
#define PALETTE_BITS (picturePalBank << 12)
#else
#define PALETTE_BITS 0
#endif
#endif
    for (u32 object = 0; object < 128; ++object) OAM[object * 4] = ATTR0_HIDE;

    /* Tile numbers count 32-byte units in both depths. */
    const u32 tile_units_per_frame = pictureFrameLen / 32;
    for (u32 frame = 0; frame < pictureFrames; ++frame) {
        const u32 x = GAP + (frame % FRAMES_PER_ROW) * (SPRITE_WIDTH + GAP);
        const u32 y = GAP + (frame / FRAMES_PER_ROW) * (SPRITE_HEIGHT + GAP);
        volatile u16* attributes = OAM + frame * 4;
        attributes[0] = (u16)(y | (TILE_BPP == 8 ? ATTR0_8BPP : 0) | (pictureObjShape << 14));
        attributes[1] = (u16)(x | (pictureObjSize << 14));
        attributes[2] = (u16)(frame * tile_units_per_frame | PALETTE_BITS);
    }
    REG_DISPCNT = DISPCNT_MODE(0) | DISPCNT_OBJ | DISPCNT_OBJ_1D;
    picture_shown();
}
