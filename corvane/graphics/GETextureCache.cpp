/*
 * Counts up from 1 through one atomic, so concurrent callers get different numbers.
 */
#include "corvane/graphics/GETextureCache.h"

unsigned long GETextureCacheNextMadeNumber()
{
    static std::atomic<unsigned long> next{1};
    return next++;
}
