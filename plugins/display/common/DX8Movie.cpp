/*
 * Plays a movie file through a graph whose video stream ends in a sink that copies decoded frames
 * into one texture, which is then drawn as a bitmap. When a stream connects, SetMediaType records
 * the frame's size and row order and CreateFrameTexture builds the texture and bitmap.
 * DoRenderSample fills the texture and sets mFrameReadyEvent; RenderFrame waits for that event and
 * draws. Both hold mFrameAccess while they use the texture. Play, Pause and Stop return 9 unless
 * Initialize could add the file as a source.
 */
#include "DX8Movie.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "platform/paths/PFPath.h"
#include "platform/sync/PSMessageQueue.h"
#include "platform/sync/PSThread.h"

using platform::movie::FormatType;
using platform::movie::MajorType;
using platform::movie::MediaType;
using platform::movie::SubType;

namespace {
constexpr const char* kSource = "Corvane/Graphics Engine/DX8 Display Plug-ins/Common/DX8Movie";
// The wait of RenderFrame for a new frame, and of Stop for the graph.
constexpr unsigned long kFrameWait = 20;
constexpr int kStopWait = 2000;
} // namespace

bool DX8TextureRenderer::CheckMediaType(const MediaType& type) { return mMovie->CheckMediaType(type) == kdx8MovieOK; }
bool DX8TextureRenderer::SetMediaType(const MediaType& type) { return mMovie->SetMediaType(type) == kdx8MovieOK; }
void DX8TextureRenderer::RenderSample(const uint8_t* bytes, size_t size) { mMovie->DoRenderSample(bytes, size); }

DX8Movie::DX8Movie(const FSFileSpec& file, GEWindow* window, unsigned long message, unsigned long screen,
                   GERasterizer* rasterizer)
    : mRasterizer(rasterizer)
{
    Initialize(file, window, message, screen);
}

void DX8Movie::Initialize(const FSFileSpec& file, GEWindow* window, unsigned long message, unsigned long screen)
{
    mWindow = window;
    // Must be set before a stream connects: CreateFrameTexture looks up its screen and texture
    // manager by this index.
    mScreen = screen;
    if (TSScheduler::CreateCriticalSection(mFrameAccess) != keseOK)
        ESVerify(kSource, 433, "TSScheduler::CreateCriticalSection(this->mFrameAccess) == keseOK");
    if (TSScheduler::CreateEventA(mFrameReadyEvent, false) != keseOK)
        ESVerify(kSource, 434, "TSScheduler::CreateEvent(this->mFrameReadyEvent, false) == keseOK");
    mFrameReadyEvent->Clear();

    mFileName = file.GetVolume();
    mFileName += file.GetDirectory();
    mFileName += file.GetFile();

    mGraph = std::make_unique<platform::movie::Graph>();
    std::string native, error;
    // After a failure here mValidFile stays 0, so Play, Pause and Stop return 9; no sink is made
    // and no notification is set.
    if (!PFPath::ToNative(static_cast<const char*>(mFileName), native) || !mGraph->AddSource(native, error)) return;
    mValidFile = 1;

    // Video goes to the texture; whatever the sink does not take (the sound)
    // is rendered the usual way. The first stream that neither connects nor
    // renders ends the building.
    mRenderer = std::make_unique<DX8TextureRenderer>(this);
    for (unsigned i = 0; i < mGraph->GetStreamCount(); ++i)
        if (!mGraph->Connect(i, mRenderer.get()) && !mGraph->Render(i)) break;

    if (window != nullptr) {
        void* handle = window->GetOSRepresentation();
        const uint32_t thread = PSGetCurrentThreadId();
        const auto id = static_cast<uint32_t>(message);
        const auto self = reinterpret_cast<intptr_t>(this);
        // The message goes to the thread that built the movie and carries the movie's address but
        // no event code; the events themselves are read by ProcessEvent.
        mGraph->SetNotify([handle, thread, id, self] { PSPostWindowMessage(thread, handle, id, 0, self); });
    }
}

DX8Movie::~DX8Movie()
{
    // The streaming thread ends first: nothing delivers frames afterwards.
    if (mGraph) mGraph->SetNotify(nullptr);
    // The graph goes before everything DoRenderSample uses: the texture, the event, the critical
    // section, and the sink itself, which as a member is destroyed after this body.
    mGraph.reset();
    if (mBitmap != nullptr) {
        mBitmap->SetTexture(nullptr);
        mBitmap->Dereference();
        mBitmap = nullptr;
    }
    if (mFrameTexture != nullptr) {
        GETextureManager* textures = mFrameTexture->GetTextureManager();
        mFrameTexture->Dereference();
        if (textures != nullptr) textures->RemoveTexture(mFrameTexture);
        mFrameTexture = nullptr;
    }
    TSScheduler::DestroyEvent(mFrameReadyEvent);
    TSScheduler::DestroyCriticalSection(mFrameAccess);
}

// Without a given rasterizer the active one is looked up on each call; the result can be null.
GERasterizer* DX8Movie::Rasterizer() const
{
    return mRasterizer != nullptr ? mRasterizer : GERasterizer::GetActiveRasterizer();
}

// A format other than VideoInfo gives kdx8MovieInvalidArgument whatever the other fields hold;
// with VideoInfo, a wrong major type or subtype gives kdx8MovieFail. The sink turns both into
// false.
long DX8Movie::CheckMediaType(const MediaType& type) const
{
    if (type.major == MajorType::Video && type.subtype == SubType::RGB24 && type.format == FormatType::VideoInfo)
        return kdx8MovieOK;
    return type.format != FormatType::VideoInfo ? kdx8MovieInvalidArgument : kdx8MovieFail;
}

long DX8Movie::SetMediaType(const MediaType& type)
{
    // Sizes beyond any texture are refused (the power-of-two search and |height|
    // would overflow near 2^31).
    const int64_t height = type.height < 0 ? -int64_t(type.height) : int64_t(type.height);
    if (type.width <= 0 || type.width > kdx8MovieMaxSide || height == 0 || height > kdx8MovieMaxSide)
        return kdx8MovieTypeNotAccepted;
    mWidth = static_cast<unsigned long>(type.width);
    mHeight = static_cast<unsigned long>(height);
    mSourcePitch = static_cast<unsigned long>(platform::movie::Rgb24Pitch(type.width));
    // A negative height means the top row comes first: 720 by -480 is kept as 720, 480 and
    // mTopDown 1.
    mTopDown = type.height < 0 ? 1 : 0;
    return CreateFrameTexture() == 0 ? kdx8MovieOK : kdx8MovieTypeNotAccepted;
}

long DX8Movie::CreateFrameTexture()
{
    GERasterizer* r = Rasterizer();
    GEScreen* screen = r != nullptr ? r->GetScreen(mScreen) : nullptr;
    GETextureManager* textures = r != nullptr ? r->GetTextureManager(mScreen) : nullptr;
    if (screen == nullptr || textures == nullptr) return 9;
    // The smallest power of two that covers the longer side: 720 by 480 gives 1024. The limit
    // checked in SetMediaType ends the doubling at 2048 at the latest.
    unsigned long c = 1;
    while (c < std::max(mWidth, mHeight)) c *= 2;
    GESurfaceDescription d;
    d.mKind = 1;
    d.mPixelFormat = kgePixelFormatA8R8G8B8;
    d.mWidth = c;
    d.mHeight = c;
    d.mMipLevelCount = 1;
    d.mPixelDepth = 32;
    GESurface* surface = nullptr;
    const long made = screen->CreateSurface(d, surface);
    if (made != 0 || surface == nullptr) return made != 0 ? made : 9;
    GETexture* texture = textures->MakeTexture(surface);
    surface->Dereference();
    if (texture == nullptr) return 9;
    // The movie's own reference, given back in the destructor or when a later type replaces the
    // texture.
    texture->Reference();
    // A new type replaces the old frame texture.
    if (mBitmap != nullptr) {
        mBitmap->SetTexture(nullptr);
        mBitmap->Dereference();
        mBitmap = nullptr;
    }
    if (mFrameTexture != nullptr) {
        mFrameTexture->Dereference();
        textures->RemoveTexture(mFrameTexture);
    }
    mFrameTexture = texture;
    // The frame fills only one corner of the square texture. For 720 by 480 in 1024, u is 0.703125
    // and v is 0.46875, and the bitmap's texture coordinates stop there to leave out the unused
    // rest.
    const float u = static_cast<float>(mWidth) / static_cast<float>(c);
    const float v = static_cast<float>(mHeight) / static_cast<float>(c);
    mTextureRectangle = GERectangle(0.0f, 0.0f, u, v);
    mBitmap = new GEBitmap();
    mBitmap->SetColor(GEColor(1.0f, 1.0f, 1.0f));
    mBitmap->SetLocation(GE2DPoint(0.0f, 0.0f));
    mBitmap->SetOpacity(1.0f);
    mBitmap->SetRotation(0.0f);
    mBitmap->SetTexture(mFrameTexture);
    mBitmap->SetXYScale(u, v);
    mBitmap->SetZ(0.0f);
    mBitmap->SetTextureCoordinates(GETextureCoordinate(0.0f, 0.0f), GETextureCoordinate(u, 0.0f),
                                   GETextureCoordinate(0.0f, v), GETextureCoordinate(u, v));
    return 0;
}

long DX8Movie::DoRenderSample(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || mFrameTexture == nullptr) return 0;
    // A sample shorter than the type's frame is not drawn.
    if (size < static_cast<size_t>(mSourcePitch) * mHeight) return 0;
    // Held until the event is set, so that RenderFrame cannot draw the texture in the middle of
    // the copy.
    TSSectionHold hold(mFrameAccess);
    unsigned char* memory = nullptr;
    unsigned long pitch = 0;
    if (mFrameTexture->Lock(memory, pitch) != 0 || memory == nullptr) return 0;
    for (unsigned long y = 0; y < mHeight; ++y) {
        // Bottom-up samples are turned over here: with mHeight 480, texture row 0 comes from
        // source row 479.
        const unsigned long row = mTopDown != 0 ? y : mHeight - 1 - y;
        const uint8_t* from = bytes + static_cast<size_t>(row) * mSourcePitch;
        unsigned char* to = memory + static_cast<size_t>(y) * pitch;
        for (unsigned long x = 0; x < mWidth; ++x) {
            // Three bytes per pixel become four: pixel 2 is read at offsets 6 to 8 and written at
            // 8 to 10, with opaque alpha at 11.
            to[4 * x] = from[3 * x];
            to[4 * x + 1] = from[3 * x + 1];
            to[4 * x + 2] = from[3 * x + 2];
            to[4 * x + 3] = 255;
        }
    }
    mFrameTexture->SetHasChanged();
    mFrameTexture->Unlock();
    mFrameReadyEvent->Set();
    return 0;
}

// Draws only when a new frame has arrived; if the wait does not succeed, its nonzero code is
// returned and nothing is drawn.
long DX8Movie::RenderFrame()
{
    const long waited = mFrameReadyEvent->Wait(kFrameWait);
    if (waited != 0) return waited;
    // Cleared before the section is entered. A frame finished earlier is already in the texture
    // and is drawn below; one finished later sets the event again for the next call. Clearing
    // after the draw could lose that signal.
    mFrameReadyEvent->Clear();
    TSSectionHold hold(mFrameAccess);
    GERasterizer* r = Rasterizer();
    if (mFrameTexture == nullptr || mBitmap == nullptr || r == nullptr) return 0;
    mFrameTexture->SetStageColorMode(1, 0);
    mFrameTexture->SetStageAlphaMode(1, 0);
    mFrameTexture->SetStageMagFilterMode(2, 0);
    mFrameTexture->SetStageMinFilterMode(2, 0);
    mFrameTexture->SetStageMipFilterMode(0, 0);
    mFrameTexture->SetStageTextureAddressingMode(0, 0);
    mFrameTexture->SetStageColorMode(999, 1);
    const unsigned long s = mScreen;
    r->SetBlending(1, 0, s);
    r->SetLighting(0, s);
    r->SetFog(0, s);
    r->SetCulling(0);
    r->SetZCompare(7, s);
    r->SetStencilBufferState(0, s);
    r->SetTexture(mFrameTexture, s);
    r->SetPixelShader(0, s);
    r->SetVertexShader(0, s);
    // The frame fills the screen (its shape kept), whatever the mode.
    if (s < r->GetScreenCount() && r->GetScreen(s) != nullptr && mFrameTexture->GetSurface() != nullptr) {
        const GEVideoMode& mode = r->GetScreen(s)->GetCapturedVideoMode();
        const GERectangle place = FullScreenPlace(mWidth, mHeight, mode.mWidth, mode.mHeight);
        const float side = static_cast<float>(mFrameTexture->GetSurface()->GetWidth());
        if (side > 0.0f && mWidth > 0 && place.GetRight() > place.GetLeft()) {
            // One factor for both axes keeps the shape. A 720 by 480 frame on a 1024 by 768 screen
            // is placed 1024 wide, so grow is about 1.422 and the scales are 1.0 and about 0.667.
            const float grow = (place.GetRight() - place.GetLeft()) / static_cast<float>(mWidth);
            mBitmap->SetLocation(GE2DPoint(place.GetLeft(), place.GetTop()));
            mBitmap->SetXYScale(mTextureRectangle.GetRight() * grow, mTextureRectangle.GetBottom() * grow);
        }
    }
    r->Draw(mBitmap, s);
    r->SetTexture(nullptr, s);
    return 0;
}

// The smaller ratio decides, so the frame fits both ways: 640 by 480 on 1920 by 1080 compares 3
// with 2.25 and gives 1440 by 1080 at left 240, top 0. With a zero size the frame is returned
// unscaled at the origin, which avoids dividing by zero.
GERectangle DX8Movie::FullScreenPlace(unsigned long width, unsigned long height, unsigned long screenWidth,
                                      unsigned long screenHeight)
{
    if (width == 0 || height == 0 || screenWidth == 0 || screenHeight == 0)
        return GERectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    const double grow = std::min(double(screenWidth) / double(width), double(screenHeight) / double(height));
    const double w = std::floor(double(width) * grow + 0.5), h = std::floor(double(height) * grow + 0.5);
    const double left = std::floor((double(screenWidth) - w) / 2.0), top = std::floor((double(screenHeight) - h) / 2.0);
    return GERectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + w),
                       static_cast<float>(top + h));
}

long DX8Movie::Play()
{
    if (mValidFile == 0) return 9;
    if (!mGraph->Run()) return 1;
    mPlaying = 1;
    return 0;
}

long DX8Movie::Pause()
{
    if (mValidFile == 0) return 9;
    if (!mGraph->Pause()) return 1;
    mPaused = 1;
    mPlaying = 0;
    return 0;
}

long DX8Movie::Stop()
{
    if (mValidFile == 0) return 9;
    if (!mGraph->Stop()) return 1;
    platform::movie::GraphState state;
    // An accepted stop need not have finished yet, so the state is waited for. If it is not
    // Stopped by then, 5 is returned and mPlaying keeps its value.
    if (!mGraph->GetState(kStopWait, state) || state != platform::movie::GraphState::Stopped) return 5;
    mPlaying = 0;
    return 0;
}

long DX8Movie::ProcessEvent()
{
    if (!mGraph) return 0;
    long code = 0;
    // Takes events until the graph has no more to give; codes other than completion are dropped.
    while (mGraph->GetEvent(code, 0))
        if (code == platform::movie::kEventComplete) mHasCompleted = 1;
    return 0;
}
