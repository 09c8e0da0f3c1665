#pragma once
// A screen-space textured quadrilateral that texts use as their background.
// Shared by counted references.

#include "corvane/util/UReferenceCounter.h"

class GEBitmap : public UReferenceCounter {
public:
    GEBitmap() = default;
    ~GEBitmap() override = default;
};
