/* The starter game: a background map scrolling by and an animated sprite,
   both from lumi's outputs of the pictures in art/. Everything it needs to
   know about them comes from the generated headers: the BIOS call that
   unpacks each block (<block>Compression, whatever --compress auto chose),
   the background size (backgroundMapScreenSize), the object shape and size
   and the frames of the sprite sheet (shipObjShape, shipObjSize, shipFrames,
   shipFrameLen, shipFrameTiles). */
#include "background.h"
#include "gba.h"
#include "ship.h"

/* The background's tiles from character block 0 on (56 KiB, 1792 tiles at
   4 bpp), its map from screen block 28 on (room for 4 blocks, a 64x64 map,
   below the end of background VRAM). */
#define MAP_SCREEN_BLOCK 28
/* A sprite frame is shown this many screen refreshes. */
#define FRAME_TIME 8
/* The depth art/background.lumi converts the background at (--bpp): the
   map's entries say nothing about it, the control register must. */
#define BACKGROUND_BPP 4

/* Puts a block into VRAM the way its stream type says: one of the BIOS's
   decompressors, or a copy of the data as stored, in 16-bit units. */
static void load_block(volatile void* dst, const void* block, u32 stored_bytes, u32 type) {
    switch (type) {
        case 0x10:
            LZ77UnCompVram(block, dst);
            break;
        case 0x30:
            RLUnCompVram(block, dst);
            break;
        case 0x24:
        case 0x28:
            HuffUnComp(block, dst);
            break;
        default: {
            volatile u16* out = (volatile u16*)dst;
            const u16* in = (const u16*)block;
            for (u32 i = 0; i < stored_bytes / 2; ++i) out[i] = in[i];
        }
    }
}

static void copy_palette(volatile u16* dst, const unsigned short* colours, u32 bytes) {
    for (u32 i = 0; i < bytes / 2; ++i) dst[i] = colours[i];
}

/* An object's width and height in pixels by its shape and size values. */
static const u8 kObjectWidth[3][4] = {{8, 16, 32, 64}, {16, 32, 32, 64}, {8, 8, 16, 32}};
static const u8 kObjectHeight[3][4] = {{8, 16, 32, 64}, {8, 8, 16, 32}, {16, 32, 32, 64}};

#if !defined(backgroundMapScreenSize)
#error "background.png must convert as a regular map in screen blocks of at most 64x64 entries"
#endif

int main(void) {
    load_block(CHAR_BLOCK(0), backgroundTiles, backgroundTilesLen, backgroundTilesCompression);
    load_block(SCREEN_BLOCK(MAP_SCREEN_BLOCK), backgroundMap, backgroundMapLen,
               backgroundMapCompression);
    copy_palette(BG_PALETTE, backgroundPal, backgroundPalLen);
    REG_BGCNT(0) = BGCNT_CHAR_BASE(0) | BGCNT_SCREEN_BASE(MAP_SCREEN_BLOCK) |
                   BGCNT_SIZE(backgroundMapScreenSize) | (BACKGROUND_BPP == 8 ? BGCNT_8BPP : 0);

    /* All frames go into object VRAM at once; an object shows one of them
       by its first tile number, which counts 32-byte units. A frame's tiles
       of 64 bytes are 8 bpp ones. */
    load_block(OBJ_VRAM, shipTiles, shipTilesLen, shipTilesCompression);
    /* Without --palette-bank the palette written starts at bank 0. */
    copy_palette(OBJ_PALETTE, shipPal, shipPalLen);
    for (u32 object = 0; object < 128; ++object) OAM[object * 4] = ATTR0_HIDE;

    /* The ship in the middle of the screen. */
    const u32 x = (SCREEN_WIDTH - kObjectWidth[shipObjShape][shipObjSize]) / 2;
    const u32 y = (SCREEN_HEIGHT - kObjectHeight[shipObjShape][shipObjSize]) / 2;
    const u16 depth = (u16)(shipFrameLen / shipFrameTiles == 64 ? ATTR0_8BPP : 0);
#ifdef shipPalBank
    const u16 bank = (u16)(shipPalBank << 12); /* 4 bpp: the 16 colours the frames use */
#else
    const u16 bank = 0;
#endif
    volatile u16* ship = OAM;
    ship[0] = (u16)(y | depth | ATTR0_SHAPE(shipObjShape));
    ship[1] = (u16)(x | ATTR1_SIZE(shipObjSize));
    ship[2] = bank;

    REG_DISPCNT = DISPCNT_MODE(0) | DISPCNT_BG(0) | DISPCNT_OBJ | DISPCNT_OBJ_1D;
    for (u32 tick = 0;; ++tick) {
        wait_vblank();
        const u32 frame = tick / FRAME_TIME % shipFrames;
        ship[2] = (u16)(bank | frame * (shipFrameLen / 32));
        /* The view moves a pixel a frame to the right; the hardware wraps it
           around the background, whose size the control register holds. */
        REG_BGHOFS(0) = (u16)tick;
    }
}
