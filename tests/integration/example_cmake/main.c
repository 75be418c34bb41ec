#include <stdio.h>

typedef unsigned short u16;

#include "fixed/sprite.h"
#include "fixed/tiles.h"
#include "gen/ship.h"
#include "gen/ship_tiles.h"

int main(void) {
    unsigned sum = 0;
    for (unsigned i = 0; i < sizeof shipData / sizeof shipData[0]; ++i) sum += shipData[i];
    printf("%d %d %u %u %u %u\n", ship_WIDTH, ship_HEIGHT, sum, (unsigned)ship_tilesData[0],
           (unsigned)spritePalette[1], (unsigned)tilesData[0]);
    return 0;
}
