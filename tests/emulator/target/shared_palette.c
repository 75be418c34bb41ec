/* Two sprites and a background that share one 4 bpp palette, gamePal: it is
   loaded as both the background and the object palette. The field's flat map
   fills BG0 from screen block 24; the hero (16x16) and the enemy (16x32) are
   one object each, at HERO_X, HERO_Y and ENEMY_X, ENEMY_Y, each in the
   palette bank its sheet lies in. */
#include "enemy.h"
#include "field.h"
#include "game.h"
#include "test_frame.h"
#include "hero.h"

#define MAP_SCREEN_BLOCK 24
#define ATTR0_TALL (2 << 14)

int main(void) {
    copy_halfwords(BG_PALETTE, gamePal, gamePalLen);
    copy_halfwords(OBJ_PALETTE, gamePal, gamePalLen);
    copy_words(CHAR_BLOCK(0), fieldTiles, fieldTilesLen);
    volatile u16* screen = (volatile u16*)SCREEN_BLOCK(MAP_SCREEN_BLOCK);
    for (u32 row = 0; row < fieldMapHeight; ++row)
        for (u32 column = 0; column < fieldMapWidth; ++column)
            screen[row * 32 + column] = fieldMap[row * fieldMapWidth + column];

    copy_words(OBJ_VRAM, heroTiles, heroTilesLen);
    copy_words(OBJ_VRAM + heroTilesLen, enemyTiles, enemyTilesLen);
    for (u32 object = 0; object < 128; ++object) OAM[object * 4] = ATTR0_HIDE;
    OAM[0] = HERO_Y; /* square */
    OAM[1] = HERO_X | ATTR1_SIZE(1);
    OAM[2] = (u16)(heroPalBank << 12);
    OAM[4] = ENEMY_Y | ATTR0_TALL;
    OAM[5] = ENEMY_X | ATTR1_SIZE(2);
    OAM[6] = (u16)(heroTilesLen / 32 | enemyPalBank << 12);

    REG_BGCNT(0) = BGCNT_CHAR_BASE(0) | BGCNT_SCREEN_BASE(MAP_SCREEN_BLOCK);
    REG_DISPCNT = DISPCNT_MODE(0) | DISPCNT_BG(0) | DISPCNT_OBJ | DISPCNT_OBJ_1D;
    picture_shown();
}
