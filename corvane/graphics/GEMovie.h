/*
 * Declares the abstract interface of a reference-counted movie: a concrete class supplies the
 * playback controls, the state queries and the frame rendering. With the constructors and
 * destructor protected, code holding a GEMovie pointer cannot delete it directly.
 */
#pragma once
// A movie played into a texture, made by the rasterizer's CreateMovie.

#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class GEMovie : public UReferenceCounter {
public:
    virtual UWideString GetFilename() = 0;
    virtual bool GetHasCompleted() const = 0;
    virtual bool GetIsLooping() const = 0;
    virtual bool GetIsPaused() const = 0;
    virtual bool GetIsPlaying() const = 0;
    virtual bool GetIsValidFile() const = 0;
    virtual long Pause() = 0;
    virtual long Play() = 0;
    virtual long ProcessEvent() = 0;
    virtual long RenderFrame() = 0;
    virtual long Stop() = 0;

protected:
    GEMovie() = default;
    GEMovie(const GEMovie&) = default;
    ~GEMovie() override = default;
};
