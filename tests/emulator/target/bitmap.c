/* A full-screen bitmap: mode 3 (BITMAP_MODE=3) shows 15-bit colours straight
   from VRAM, mode 4 (BITMAP_MODE=4) one palette index per pixel. The picture
   is as wide as the screen, so its rows follow each other in VRAM as they do
   in the data block, and the block goes in as one piece. */
#include "test_frame.h"
#include "picture.h"

#if BITMAP_MODE != 3 && BITMAP_MODE != 4
#error "BITMAP_MODE must be 3 or 4"
#endif
#if pictureWidth != 240 || pictureHeight > 160
#error "the picture must be 240 pixels wide and at most 160 high"
#endif

int main(void) {
    load_block(CHAR_BLOCK(0), pictureBitmap, pictureBitmapLen);
#if BITMAP_MODE == 4
    copy_halfwords(BG_PALETTE, picturePal, picturePalLen);
#endif
    REG_DISPCNT = DISPCNT_MODE(BITMAP_MODE) | DISPCNT_BG(2);
    picture_shown();
}
