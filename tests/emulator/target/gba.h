/* The little of the GBA that the test programs use: the display registers,
   the memory areas, the BIOS decompressors, and the word through which a
   program tells the test that its picture is on screen. */
#ifndef GBA_TEST_GBA_H
#define GBA_TEST_GBA_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;

#define REG_DISPCNT (*(volatile u16*)0x04000000)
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

#define BG_PALETTE ((volatile u16*)0x05000000)
#define OBJ_PALETTE ((volatile u16*)0x05000200)
#define VRAM ((volatile u8*)0x06000000)
#define OBJ_VRAM ((volatile u8*)0x06010000)
#define OAM ((volatile u16*)0x07000000)
#define CHAR_BLOCK(n) (VRAM + 0x4000 * (n))
#define SCREEN_BLOCK(n) (VRAM + 0x800 * (n))

/* Start of EWRAM: room for a block that a byte-writing decompressor unpacks
   before it is copied into VRAM, which takes no single-byte writes. */
#define EWRAM_BUFFER ((u8*)0x02000000)

/* The last word of EWRAM. A program stores PICTURE_SHOWN there once its
   picture is in VRAM and the display is set up; the test runs the emulator
   until it sees the word, then takes the next whole frame. */
#define TEST_STATUS (*(volatile u32*)0x0203FFFC)
#define PICTURE_SHOWN 0x4E574F53u /* any value that memory does not hold by chance */

/* The BIOS decompressors, called by their software interrupt numbers. Each
   reads the 4-byte header at `src` (type and decompressed size) and writes
   the data to `dst`. The BIOS routines may change r0 to r3. */
#ifdef __thumb__
#define SWI_CALL(number) "swi " #number
#else
#define SWI_CALL(number) "swi " #number " << 16"
#endif
#define DEFINE_BIOS_DECOMPRESSOR(name, number)                                            \
    static inline void name(const void* src, void* dst) {                                 \
        register const void* r0 __asm__("r0") = src;                                      \
        register void* r1 __asm__("r1") = dst;                                            \
        __asm__ volatile(SWI_CALL(number) : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory"); \
    }
DEFINE_BIOS_DECOMPRESSOR(LZ77UnCompWram, 0x11) /* writes bytes: not for VRAM */
DEFINE_BIOS_DECOMPRESSOR(LZ77UnCompVram, 0x12) /* writes 16 bits at a time */
DEFINE_BIOS_DECOMPRESSOR(HuffUnComp, 0x13)     /* writes 32 bits at a time */
DEFINE_BIOS_DECOMPRESSOR(RLUnCompWram, 0x14)
DEFINE_BIOS_DECOMPRESSOR(RLUnCompVram, 0x15)

/* Copies whole 32-bit words. The volatile destination keeps the compiler
   from turning the loop into a call of memcpy, which the programs do not
   link, and makes every store a word store, as VRAM needs. */
static inline void copy_words(volatile void* dst, const void* src, u32 bytes) {
    volatile u32* out = (volatile u32*)dst;
    const u32* in = (const u32*)src;
    for (u32 i = 0; i < bytes / 4; ++i) out[i] = in[i];
}

static inline void copy_halfwords(volatile void* dst, const void* src, u32 bytes) {
    volatile u16* out = (volatile u16*)dst;
    const u16* in = (const u16*)src;
    for (u32 i = 0; i < bytes / 2; ++i) out[i] = in[i];
}

/* How a program's data blocks reach VRAM, chosen when the test compiles it
   with -DDECODE=...: copied as stored, or unpacked by one of the BIOS
   routines. The WRAM variants unpack into EWRAM first, then copy. */
#define DECODE_NONE 0
#define DECODE_LZ77_VRAM 1
#define DECODE_LZ77_WRAM 2
#define DECODE_RLE_VRAM 3
#define DECODE_RLE_WRAM 4
#define DECODE_HUFFMAN 5
#ifndef DECODE
#define DECODE DECODE_NONE
#endif

/* The size a block unpacks to: the upper 24 bits of its header. */
static inline u32 unpacked_size(const void* block) {
    return *(const u32*)block >> 8;
}

static inline void load_block(volatile void* dst, const void* block, u32 stored_bytes) {
#if DECODE == DECODE_NONE
    copy_words(dst, block, stored_bytes);
#elif DECODE == DECODE_LZ77_VRAM
    (void)stored_bytes;
    LZ77UnCompVram(block, (void*)dst);
#elif DECODE == DECODE_RLE_VRAM
    (void)stored_bytes;
    RLUnCompVram(block, (void*)dst);
#elif DECODE == DECODE_HUFFMAN
    (void)stored_bytes;
    HuffUnComp(block, (void*)dst);
#elif DECODE == DECODE_LZ77_WRAM || DECODE == DECODE_RLE_WRAM
    (void)stored_bytes;
#if DECODE == DECODE_LZ77_WRAM
    LZ77UnCompWram(block, EWRAM_BUFFER);
#else
    RLUnCompWram(block, EWRAM_BUFFER);
#endif
    /* Whole words: the copy may take up to three bytes past the data. */
    copy_words(dst, EWRAM_BUFFER, (unpacked_size(block) + 3) & ~3u);
#else
#error "unknown DECODE"
#endif
}

__attribute__((noreturn)) static inline void picture_shown(void) {
    TEST_STATUS = PICTURE_SHOWN;
    for (;;) {
    }
}

#endif
