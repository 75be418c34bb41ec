/* The little of the GBA hardware that the starter game uses: display and
   background registers, palette, video and object memory, and the BIOS's
   decompression calls. Add what your game needs. */
#ifndef GAME_GBA_H
#define GAME_GBA_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

#define REG_DISPCNT (*(volatile u16*)0x04000000)
#define REG_VCOUNT (*(volatile u16*)0x04000006)
#define REG_BGCNT(n) (*(volatile u16*)(0x04000008 + 2 * (n)))
#define REG_BGHOFS(n) (*(volatile u16*)(0x04000010 + 4 * (n)))
#define REG_BGVOFS(n) (*(volatile u16*)(0x04000012 + 4 * (n)))

#define DISPCNT_MODE(n) (n)
#define DISPCNT_OBJ_1D (1 << 6) /* object tiles follow each other in VRAM */
#define DISPCNT_BG(n) (1 << (8 + (n)))
#define DISPCNT_OBJ (1 << 12)

#define BGCNT_CHAR_BASE(n) ((n) << 2) /* 16 KiB blocks of tile data */
#define BGCNT_8BPP (1 << 7)
#define BGCNT_SCREEN_BASE(n) ((n) << 8) /* 2 KiB blocks of map entries */
#define BGCNT_SIZE(n) ((n) << 14)       /* 0: 32x32, 1: 64x32, 2: 32x64, 3: 64x64 */

#define ATTR0_HIDE (1 << 9)
#define ATTR0_8BPP (1 << 13)
#define ATTR0_SHAPE(n) ((n) << 14) /* 0 square, 1 wide, 2 tall */
#define ATTR1_SIZE(n) ((n) << 14)  /* 0 to 3 */

#define BG_PALETTE ((volatile u16*)0x05000000)
#define OBJ_PALETTE ((volatile u16*)0x05000200)
#define CHAR_BLOCK(n) ((volatile u8*)0x06000000 + 0x4000 * (n))
#define SCREEN_BLOCK(n) ((volatile u8*)0x06000000 + 0x800 * (n))
#define OBJ_VRAM ((volatile u8*)0x06010000)
#define OAM ((volatile u16*)0x07000000)

#define SCREEN_WIDTH 240
#define SCREEN_HEIGHT 160

/* The BIOS decompressors, called by their software interrupt numbers. Each
   reads the 4-byte stream header at `src` (the type byte that lumi's
   <block>Compression define names, and the unpacked size) and writes the
   data to `dst`. The VRAM variants write 16 bits at a time, as video memory
   needs; HuffUnComp writes 32 bits. */
#ifdef __thumb__
#define SWI_CALL(number) "swi " #number
#else
#define SWI_CALL(number) "swi " #number " << 16"
#endif
#define DEFINE_BIOS_DECOMPRESSOR(name, number)                                            \
    static inline void name(const void* src, volatile void* dst) {                        \
        register const void* r0 __asm__("r0") = src;                                      \
        register volatile void* r1 __asm__("r1") = dst;                                   \
        __asm__ volatile(SWI_CALL(number) : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory"); \
    }
DEFINE_BIOS_DECOMPRESSOR(LZ77UnCompWram, 0x11) /* writes bytes: not for VRAM */
DEFINE_BIOS_DECOMPRESSOR(LZ77UnCompVram, 0x12)
DEFINE_BIOS_DECOMPRESSOR(HuffUnComp, 0x13)
DEFINE_BIOS_DECOMPRESSOR(RLUnCompWram, 0x14)
DEFINE_BIOS_DECOMPRESSOR(RLUnCompVram, 0x15)

/* Waits for the start of the next vertical blank, when the picture can
   change without tearing. */
static inline void wait_vblank(void) {
    while (REG_VCOUNT >= SCREEN_HEIGHT) {
    }
    while (REG_VCOUNT < SCREEN_HEIGHT) {
    }
}

#endif
