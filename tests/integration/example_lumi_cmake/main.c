#include <stdio.h>

#include "cast.h"
#include "foe.h"
#include "hero.h"
#include "level.h"
#include "ship.h"
#include "sky.h"

/* Sums of the bytes of each array, so the test can compare them with the raw
   blocks that lumi writes in bin format. */
static unsigned long Sum(const void* data, unsigned long length) {
    const unsigned char* bytes = (const unsigned char*)data;
    unsigned long sum = 0;
    for (unsigned long k = 0; k < length; ++k) sum = sum * 31u + bytes[k];
    return sum;
}

int main(void) {
    printf("%d %d %lu %lu %lu %lu\n", shipWidth, shipHeight, Sum(shipTiles, shipTilesLen),
           Sum(shipPal, shipPalLen), Sum(skyBitmap, skyBitmapLen), Sum(skyPal, skyPalLen));
    /* The shared tile set of the two levels. */
    printf("%lu %lu %lu %lu\n", Sum(levelTiles, levelTilesLen), Sum(levelPal, levelPalLen),
           Sum(level1Map, level1MapLen), Sum(level2Map, level2MapLen));
    /* Two pictures and the one palette they share. */
    printf("%lu %lu %lu\n", Sum(castPal, castPalLen), Sum(heroBitmap, heroBitmapLen),
           Sum(foeBitmap, foeBitmapLen));
    return 0;
}
