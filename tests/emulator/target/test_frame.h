/* What the test programs add to the starter game's hardware header: the
   EWRAM buffer a byte-writing decompressor unpacks into, the word through
   which a program tells the test that its picture is on screen, and the
   block loading that each test compiles for one decoding. */
#ifndef GBA_TEST_FRAME_H
#define GBA_TEST_FRAME_H

#include "gba.h"

/* Start of EWRAM: room for a block that a byte-writing decompressor unpacks
   before it is copied into VRAM, which takes no single-byte writes. */
#define EWRAM_BUFFER ((u8*)0x02000000)

/* The last word of EWRAM. A program stores PICTURE_SHOWN there once its
   picture is in VRAM and the display is set up; the test runs the emulator
   until it sees the word, then takes the next whole frame. */
#define TEST_STATUS (*(volatile u32*)0x0203FFFC)
#define PICTURE_SHOWN 0x4E574F53u /* any value that memory does not hold by chance */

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
