#pragma once
// A movie of the display plug-in: the movie layer's graph plays the file;
// its video ends in the plug-in's own sink (DX8TextureRenderer), which copies
// every decoded frame into a texture, and the drawing thread draws that
// texture as a bitmap once a frame with RenderFrame.

#include <cstdint>
#include <memory>

#include "corvane/graphics/GEMovie.h"
#include "corvane/graphics/GERectangle.h"
#include "platform/movie/MovieGraph.h"

class FSFileSpec;
class GEBitmap;
class GERasterizer;
class GETexture;
class GEWindow;
class TSCriticalSection;
class TSEvent;
class DX8Movie;

// Result codes of the sink's media-type checks.
inline constexpr long kdx8MovieOK = 0;
inline constexpr long kdx8MovieInvalidArgument = static_cast<long>(0x80070057u);
inline constexpr long kdx8MovieFail = static_cast<long>(0x80004005u);
inline constexpr long kdx8MovieTypeNotAccepted = static_cast<long>(0x8004022Au);
// The largest side of a movie frame, in pixels.
inline constexpr int32_t kdx8MovieMaxSide = 2048;

// The video sink: forwards to its movie.
class DX8TextureRenderer : public platform::movie::VideoSink {
public:
    explicit DX8TextureRenderer(DX8Movie* movie) : mMovie(movie) {}
    bool CheckMediaType(const platform::movie::MediaType& type) override;
    bool SetMediaType(const platform::movie::MediaType& type) override;
    void RenderSample(const uint8_t* bytes, size_t size) override;

private:
    DX8Movie* mMovie;
};

class DX8Movie : public GEMovie {
public:
    // rasterizer: the one whose screen shows the movie (null: the active one).
    DX8Movie(const FSFileSpec& file, GEWindow* window, unsigned long message, unsigned long screen,
             GERasterizer* rasterizer = nullptr);
    ~DX8Movie() override;

    UWideString GetFilename() override { return mFileName; }
    bool GetHasCompleted() const override { return mHasCompleted != 0; }
    bool GetIsLooping() const override { return mLooping != 0; }
    bool GetIsPaused() const override { return mPaused != 0; }
    bool GetIsPlaying() const override { return mPlaying != 0; }
    bool GetIsValidFile() const override { return mValidFile != 0; }
    long Pause() override;
    long Play() override;
    long ProcessEvent() override;
    long RenderFrame() override;
    long Stop() override;

    // The sink's operations (the streaming thread's, SetMediaType also the
    // caller's while the graph is built).
    long CheckMediaType(const platform::movie::MediaType& type) const;
    long SetMediaType(const platform::movie::MediaType& type);
    long DoRenderSample(const uint8_t* bytes, size_t size);

    // Where a frame of width x height is drawn on a screen of that size: as
    // large as it fits with its shape kept, centred.
    static GERectangle FullScreenPlace(unsigned long width, unsigned long height, unsigned long screenWidth,
                                       unsigned long screenHeight);

    const GERectangle& GetTextureRectangle() const { return mTextureRectangle; }
    GETexture* GetFrameTexture() const { return mFrameTexture; }
    GEBitmap* GetBitmap() const { return mBitmap; }
    unsigned long GetWidth() const { return mWidth; }
    unsigned long GetHeight() const { return mHeight; }
    unsigned long GetSourcePitch() const { return mSourcePitch; }
    bool GetIsTopDown() const { return mTopDown != 0; }

private:
    void Initialize(const FSFileSpec& file, GEWindow* window, unsigned long message, unsigned long screen);
    long CreateFrameTexture();
    GERasterizer* Rasterizer() const;

    GERectangle mTextureRectangle;
    UWideString mFileName;
    std::unique_ptr<platform::movie::Graph> mGraph;
    std::unique_ptr<DX8TextureRenderer> mRenderer;
    GEWindow* mWindow = nullptr;
    GERasterizer* mRasterizer = nullptr;
    GETexture* mFrameTexture = nullptr;
    GEBitmap* mBitmap = nullptr;
    TSCriticalSection* mFrameAccess = nullptr;
    TSEvent* mFrameReadyEvent = nullptr;
    unsigned long mScreen = 0;
    unsigned long mWidth = 0;
    unsigned long mHeight = 0;
    unsigned long mSourcePitch = 0;
    uint8_t mTopDown = 0;
    uint8_t mHasCompleted = 0;
    uint8_t mLooping = 0;
    uint8_t mPaused = 0;
    uint8_t mPlaying = 0;
    uint8_t mValidFile = 0;
};
