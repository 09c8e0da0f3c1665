/*
 * Builds and frees the minimap's textures and surfaces and converts points between map tiles and
 * image pixels. The terrain texture is made once by the constructor, while CreateWorldTexture may
 * run again for another rectangle and releases the earlier texture and surface first. World pixels
 * are reached through mWorldPixels, the address of a plain surface that stays locked between
 * LockWorldSurface and UnlockWorldSurface. Surfaces and textures are reference-counted, so each
 * helper that makes one has a matching release.
 */
#include "halvenmoor/world/RTSMiniMap.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

namespace {

constexpr unsigned long kPointFilter = 1;
constexpr unsigned long kLinearFilter = 2;
constexpr unsigned long kNoMipFilter = 0;
constexpr unsigned long kClamp = 0;

// Returns null without a screen or when creation fails. Otherwise the caller holds the surface and
// has to Dereference it.
GESurface* MakeSurface(GEScreen* screen, unsigned long side, bool texture)
{
    if (screen == nullptr) return nullptr;
    GESurfaceDescription d;
    d.mKind = texture ? 1 : 0;
    d.mPixelFormat = kgePixelFormatA8R8G8B8;
    d.mWidth = side;
    d.mHeight = side;
    d.mMipLevelCount = 1;
    GESurface* surface = nullptr;
    if (screen->CreateSurface(d, surface) != 0) return nullptr;
    return surface;
}

// Black with full alpha, through the surface's own clear and, where it can
// be locked, written directly (not every surface clears its memory copy).
void ClearToBlack(GESurface* surface)
{
    GEColor black(0.0f, 0.0f, 0.0f);
    surface->Clear(black, 1.0f);
    if (surface->Lock() != 0) return;
    if (unsigned char* bytes = surface->GetMemoryAddress()) {
        const unsigned long row = surface->GetBytesPerRow();
        for (unsigned long y = 0; y < surface->GetHeight(); ++y) {
            // Rows are stepped in bytes before the cast, because a surface's row may be longer
            // than its width times 4.
            uint32_t* pixels = reinterpret_cast<uint32_t*>(bytes + y * row);
            std::fill(pixels, pixels + surface->GetWidth(), 0xff000000u);
        }
    }
    surface->Unlock();
}

// Takes a reference of its own on the texture, which DropTexture gives back. Null when the surface
// has no screen, the screen has no manager, or the manager makes no texture.
GETexture* MakeTexture(GESurface* surface, unsigned long filter)
{
    GETextureManager* manager = surface->GetParentScreen() != nullptr ? surface->GetParentScreen()->GetTextureManager()
                                                                      : nullptr;
    GETexture* texture = manager != nullptr ? manager->MakeTexture(surface) : nullptr;
    if (texture == nullptr) return nullptr;
    texture->Reference();
    texture->SetStageMinFilterMode(filter, 0);
    texture->SetStageMagFilterMode(filter, 0);
    texture->SetStageMipFilterMode(kNoMipFilter, 0);
    texture->SetStageTextureAddressingMode(kClamp, 0);
    return texture;
}

// Takes the pointer by reference and nulls it, so dropping the same member twice releases it once.
void DropTexture(GETexture*& texture)
{
    if (texture == nullptr) return;
    texture->Dereference();
    texture = nullptr;
}

} // namespace

RTSMiniMapPoint RTSMiniMapApply(const GETransformation& t, float x, float y)
{
    GE3DPoint out;
    t.Apply(GE3DPoint(x, y, 0.0f), out);
    return {out.GetX(), out.GetY()};
}

RTSMiniMap::RTSMiniMap(RTSPlayer* localPlayer, GEScreen* screen) : mShownPlayer(localPlayer), mScreen(screen)
{
    if (GESurface* surface = MakeSurface(screen, kTerrainSide, true)) {
        ClearToBlack(surface);
        mTerrainTexture = MakeTexture(surface, kLinearFilter);
        // Dropped even if MakeTexture failed, since this reference belongs to the constructor and
        // not to the texture.
        surface->Dereference();
    }
    TSScheduler::CreateCriticalSection(mTerrainCriticalSection);
    TSScheduler::CreateCriticalSection(mUnitCriticalSection);
}

RTSMiniMap::~RTSMiniMap()
{
    ReleaseWorldTexture();
    DropTexture(mTerrainTexture);
    if (mUnitCriticalSection != nullptr) TSScheduler::DestroyCriticalSection(mUnitCriticalSection);
    if (mTerrainCriticalSection != nullptr) TSScheduler::DestroyCriticalSection(mTerrainCriticalSection);
}

void RTSMiniMap::ReleaseWorldTexture()
{
    if (mWorldSurface != nullptr) {
        // The lock has to end while the surface is still held; this also nulls mWorldPixels, which
        // would otherwise point into released memory.
        UnlockWorldSurface();
        mWorldSurface->Dereference();
        mWorldSurface = nullptr;
    }
    DropTexture(mWorldTexture);
}

void RTSMiniMap::LockWorldSurface()
{
    // Cleared first, so that a failed lock leaves no address from an earlier one.
    mWorldPixels = nullptr;
    mWorldPixelsPerRow = 0;
    if (mWorldSurface == nullptr || mWorldSurface->Lock() != 0) return;
    mWorldPixels = reinterpret_cast<uint32_t*>(mWorldSurface->GetMemoryAddress());
    // Converted to 32-bit pixels: a row of 1024 bytes gives 256, and pixel (x, y) is
    // mWorldPixels[y * mWorldPixelsPerRow + x].
    mWorldPixelsPerRow = static_cast<uint32_t>(mWorldSurface->GetBytesPerRow() / 4);
    if (mWorldPixels == nullptr) mWorldPixelsPerRow = 0;
}

void RTSMiniMap::UnlockWorldSurface()
{
    if (mWorldSurface != nullptr && mWorldPixels != nullptr) mWorldSurface->Unlock();
    mWorldPixels = nullptr;
    mWorldPixelsPerRow = 0;
}

bool RTSMiniMap::CreateWorldTexture(const RTSMiniMapBounds& bounds)
{
    GEScreen* screen = mScreen;
    if (mTerrainTexture != nullptr && mTerrainTexture->GetSurface() != nullptr &&
        mTerrainTexture->GetSurface()->GetParentScreen() != nullptr)
        screen = mTerrainTexture->GetSurface()->GetParentScreen();
    ReleaseWorldTexture();
    const float m = std::max(bounds.GetWidth(), bounds.GetHeight());
    // The larger extent picks the side: 96 x 60 gives 128, exactly 64 still gives 64, and anything
    // above 128 gives 256, even an extent of 400.
    const unsigned long side = m <= 64.0f ? 64 : (m <= 128.0f ? 128 : 256);
    GESurface* texture = MakeSurface(screen, side, true);
    if (texture == nullptr) return false;
    ClearToBlack(texture);
    mWorldTexture = MakeTexture(texture, kPointFilter);
    texture->Dereference();
    if (mWorldTexture == nullptr) return false;
    mWorldSurface = MakeSurface(screen, side, false);
    if (mWorldSurface == nullptr) {
        // Texture and surface exist together or not at all, so a false return leaves both null.
        DropTexture(mWorldTexture);
        return false;
    }
    // ClearToBlack locks and unlocks the surface itself, so it comes before the lasting lock
    // below.
    ClearToBlack(mWorldSurface);
    // The scale follows the rectangle, not the texture side: a width of 160 gives 2.5 although the
    // texture is 256 wide.
    mWorldScaleX = bounds.GetWidth() / 64.0f;
    mWorldScaleY = bounds.GetHeight() / 64.0f;
    LockWorldSurface();
    return true;
}

void RTSMiniMap::AddBattleFlag(float x, float y)
{
    const RTSMiniMapPoint p = RTSMiniMapApply(mWorldTransformation, x, y);
    // Tested before the casts, because -0.5 would truncate to cell 0 and 256 does not fit a
    // uint8_t. Written as a negated whole, it also turns away NaN.
    if (!(p.x >= 0.0f && p.y >= 0.0f && p.x < 256.0f && p.y < 256.0f)) return;
    MapPosition cell;
    cell.x = static_cast<uint8_t>(p.x);
    cell.y = static_cast<uint8_t>(p.y);
    if (cell.x >= mBattleFlagWidth || cell.y >= mBattleFlagHeight || mBattleFlags.empty()) return;
    uint8_t& flag = mBattleFlags[size_t(cell.y) * mBattleFlagWidth + cell.x];
    // Just a cell at 0 is listed; a further hit sets the flag back to 8 without a second entry.
    if (flag == 0) mBattleFlagCells.push_back(cell);
    flag = 8;
}

uint8_t RTSMiniMap::GetBattleFlag(uint32_t x, uint32_t y) const
{
    if (x >= mBattleFlagWidth || y >= mBattleFlagHeight || mBattleFlags.empty()) return 0;
    return mBattleFlags[size_t(y) * mBattleFlagWidth + x];
}

void RTSMiniMap::TerrainPixelToTile(float u, float v, int32_t& x, int32_t& y) const
{
    const RTSMiniMapPoint p = RTSMiniMapApply(mTerrainInverse, u, v);
    // Rounds to the nearest tile, also below zero: -0.6 becomes -1, where a plain cast of the sum
    // would give 0. The result is not limited to the map.
    x = static_cast<int32_t>(std::floor(p.x + 0.5f));
    y = static_cast<int32_t>(std::floor(p.y + 0.5f));
}
