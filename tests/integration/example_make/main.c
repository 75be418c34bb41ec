#include <stdio.h>

typedef unsigned short u16;

#include "gen/ship.h"
#include "gen/tiles.h"

int main(void) {
    printf("%d %d %u %u\n", ship_WIDTH, ship_HEIGHT, (unsigned)shipData[0], (unsigned)tilesData[0]);
    return 0;
}
