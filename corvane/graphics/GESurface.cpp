/*
 * Maps format codes 0 to 17 to 16 or 32 bits; the automatic depth choices, 18 and 19, give 0.
 */
#include "corvane/graphics/GESurface.h"

unsigned long GEGetPixelFormatBits(unsigned long format)
{
    switch (format) {
    case 0: case 1: case 12: case 13: case 14: case 15: return 32;
    case 2: case 3: case 4: case 5: case 11: case 16: case 17: return 16;
    case 6: case 7: case 8: case 9: case 10: return 16;
    default: return 0;
    }
}
