/*
 * Wraps Direct3D surfaces and textures as lockable pixel surfaces that can be cleared, copied and
 * scaled. Clears and filtered copies run on the processor: they lock, work through the address and
 * row pitch that Lock stored, and unlock. Plain copies go to the device through CopyRects. A
 * texture surface locks level 0 itself, but also keeps a wrapped surface for each level it could
 * get and hands plain copies to the first of them. Results are 0 for success, 1 for a failed
 * Direct3D call and 9 for a missing surface or a refused format.
 */
#include "DX8Surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEPackColor.h"
#include "corvane/graphics/GERectangle.h"

namespace {

// The exact Direct3D code goes only to the error record; callers see 1 whatever the cause.
long Native(d3d::Result r)
{
    ESRecordNativeError(static_cast<unsigned long>(r));
    return 1;
}

// Cuts toward zero, so 2.9 becomes 2 and -0.5 becomes 0, not -1.
long Trunc(float v) { return static_cast<long>(std::trunc(v)); }

// Fills rows [top, bottom) and columns [left, right) of locked memory with
// the packed value, clipped to the surface.
void Fill(unsigned char* memory, unsigned long pitch, unsigned long width, unsigned long height, unsigned long bits,
          long left, long top, long right, long bottom, uint32_t packed)
{
    // Clipping comes before any address is formed, so the unsigned casts below never see a
    // negative row. An area wholly outside leaves an empty range and writes nothing.
    left = std::max(left, 0L);
    top = std::max(top, 0L);
    right = std::min(right, static_cast<long>(width));
    bottom = std::min(bottom, static_cast<long>(height));
    for (long y = top; y < bottom; ++y) {
        // Rows are found by the pitch, which may be larger than the width times the pixel size.
        unsigned char* row = memory + static_cast<unsigned long>(y) * pitch;
        for (long x = left; x < right; ++x) {
            if (bits == 16) {
                const uint16_t v = static_cast<uint16_t>(packed);
                std::memcpy(row + 2 * x, &v, 2);
            } else {
                std::memcpy(row + 4 * x, &packed, 4);
            }
        }
    }
}

long ClearSurface(GESurface& s, long left, long top, long right, long bottom, const GEColor& color, float opacity)
{
    const unsigned long format = s.GetPixelFormat();
    // Refused before the lock, so there is nothing to undo on this path.
    if (format > 5) return 9;
    const long locked = s.Lock();
    if (locked != 0) return locked;
    Fill(s.GetMemoryAddress(), s.GetBytesPerRow(), s.GetWidth(), s.GetHeight(), s.GetPixelDepth(), left, top, right,
         bottom, GEPackColor(format, color, opacity));
    // The unlock decides the result: if it fails, the clear reports failure although the pixels
    // were written.
    return s.Unlock();
}

long Copy(d3d::Surface* source, GESurface* target, const GERectangle& area, const GE2DPoint* at)
{
    // Null here covers a null target, a target of another surface class and a texture without a
    // level surface.
    d3d::Surface* dest = DX8Surface::TargetOf(target);
    if (dest == nullptr) return 9;
    d3d::Device* device = nullptr;
    // GetDevice adds a reference to the device, which the Release after the copy gives back
    // whether the copy worked or not.
    if (d3d::Failed(source->GetDevice(&device))) return 1;
    d3d::Rect rect;
    rect.left = static_cast<int32_t>(Trunc(area.GetLeft()));
    rect.top = static_cast<int32_t>(Trunc(area.GetTop()));
    rect.right = static_cast<int32_t>(Trunc(area.GetRight()));
    rect.bottom = static_cast<int32_t>(Trunc(area.GetBottom()));
    d3d::Point point;
    if (at != nullptr) {
        point.x = static_cast<int32_t>(Trunc(at->GetX()));
        point.y = static_cast<int32_t>(Trunc(at->GetY()));
    }
    // Without a point, CopyRects places the pixels at the same coordinates they have in the
    // source.
    const d3d::Result r = device->CopyRects(source, &rect, 1, dest, at != nullptr ? &point : nullptr);
    device->Release();
    return d3d::Failed(r) ? Native(r) : 0;
}

// Pixels of 16 bits are widened to 32, so the unpacking code handles both depths through one type.
// The caller must keep x and y inside the surface.
uint32_t ReadPixel(const unsigned char* memory, unsigned long pitch, unsigned long bits, long x, long y)
{
    const unsigned char* p = memory + static_cast<unsigned long>(y) * pitch + static_cast<unsigned long>(x) * (bits / 8);
    if (bits == 16) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Bilinear copy of a source rectangle into a target rectangle of the same
// pixel format. Source reads are clamped to the source surface and target
// writes to the target surface.
long FilterCopy(GESurface& source, GESurface& target, const GERectangle& from, const GERectangle& to)
{
    if (source.GetPixelFormat() > 5 || source.GetPixelFormat() != target.GetPixelFormat() ||
        source.GetPixelDepth() != target.GetPixelDepth())
        return 9;
    const long top = Trunc(to.GetTop()), bottom = Trunc(to.GetBottom());
    const long left = Trunc(to.GetLeft()), right = Trunc(to.GetRight());
    // The scale uses the exact edges, while the loops run over the truncated ones.
    const float w = to.GetRight() - to.GetLeft();
    const float h = to.GetBottom() - to.GetTop();
    // The negated form also stops on NaN sizes. It stands before the locks and the divisions by w
    // and h; an empty target counts as success.
    if (!(w > 0.0f) || !(h > 0.0f)) return 0;
    long result = source.Lock();
    if (result != 0) return result;
    result = target.Lock();
    if (result != 0) return source.Unlock();
    const unsigned long format = source.GetPixelFormat();
    const unsigned long bits = source.GetPixelDepth();
    const long sw = static_cast<long>(source.GetWidth()), sh = static_cast<long>(source.GetHeight());
    const long tw = static_cast<long>(target.GetWidth()), th = static_cast<long>(target.GetHeight());
    const unsigned char* src = source.GetMemoryAddress();
    unsigned char* dst = target.GetMemoryAddress();
    const unsigned long spitch = source.GetBytesPerRow(), tpitch = target.GetBytesPerRow();
    // Only the loop range is clipped, while the position is still measured from the unclipped
    // edge. With left at -10 the first column written is 0 at offset 10, so the visible part keeps
    // its scale and place.
    for (long y = std::max(top, 0L); y < std::min(bottom, th); ++y) {
        // This equals (y - top + 0.5) / h, the centre of the target pixel as a fraction of the
        // height. For h = 2 the rows give 0.25 and 0.75.
        const float v = static_cast<float>(y - top + 1) / h - 1.0f / (2.0f * h);
        for (long x = std::max(left, 0L); x < std::min(right, tw); ++x) {
            const float u = static_cast<float>(x - left + 1) / w - 1.0f / (2.0f * w);
            // Taking off 0.5 turns a position into an index counted from pixel centres. Shrinking
            // 4 columns to 2 gives 0.5 and 2.5, even mixes of columns 0 and 1 and of 2 and 3; at
            // equal size and whole edges the pixels map one to one.
            const float sx = from.GetLeft() + (from.GetRight() - from.GetLeft()) * u - 0.5f;
            const float sy = from.GetTop() + (from.GetBottom() - from.GetTop()) * v - 0.5f;
            // Floor, not truncation, keeps the fractions from going negative. Enlarging 2 columns
            // to 4 starts at -0.25, which gives index -1 and fraction 0.75.
            const long ix = static_cast<long>(std::floor(sx)), iy = static_cast<long>(std::floor(sy));
            const float fx = sx - static_cast<float>(ix), fy = sy - static_cast<float>(iy);
            // The neighbours at ix + 1 and iy + 1, or an index of -1, can lie outside the source,
            // so the border pixel is repeated there. The clamp is to the whole surface and not to
            // the source rectangle, so pixels just beside the rectangle can blend in.
            auto at = [&](long px, long py) {
                return ReadPixel(src, spitch, bits, std::clamp(px, 0L, sw - 1), std::clamp(py, 0L, sh - 1));
            };
            const uint32_t p00 = at(ix, iy), p10 = at(ix + 1, iy), p01 = at(ix, iy + 1), p11 = at(ix + 1, iy + 1);
            uint32_t c[4];
            for (int k = 0; k < 4; ++k) {
                auto channel = [&](uint32_t p) -> float {
                    switch (k) {
                    case 0: return GEUnpackRed(format, p);
                    case 1: return GEUnpackGreen(format, p);
                    case 2: return GEUnpackBlue(format, p);
                    default: return GEUnpackAlpha(format, p);
                    }
                };
                // Channels are blended one by one because packed values cannot be averaged as
                // numbers. The four weights add up to 1, so the result stays between the smallest
                // and largest input; fx = 0.5 and fy = 0 give the mean of p00 and p10.
                const float value = fy * ((1 - fx) * channel(p01) + fx * channel(p11)) +
                                    (1 - fy) * ((1 - fx) * channel(p00) + fx * channel(p10));
                c[k] = static_cast<uint32_t>(std::lround(value));
            }
            const uint32_t packed = GEPackColor(format, c[0], c[1], c[2], c[3]);
            unsigned char* out = dst + static_cast<unsigned long>(y) * tpitch + static_cast<unsigned long>(x) * (bits / 8);
            if (bits == 16) {
                const uint16_t p16 = static_cast<uint16_t>(packed);
                std::memcpy(out, &p16, 2);
            } else {
                std::memcpy(out, &packed, 4);
            }
        }
    }
    target.Unlock();
    return source.Unlock();
}

// Bytes of one level by its format: 64 by 64 pixels take 2,048 in format 6, 4,096 in formats 7 to
// 10, and 8,192 in another format at 16 bits a pixel. The row pitch is not counted.
unsigned long SizeOfLevel(const GESurfaceDescription& d)
{
    const unsigned long pixels = d.mWidth * d.mHeight;
    if (d.mPixelFormat == 6) return pixels / 2;
    if (d.mPixelFormat >= 7 && d.mPixelFormat <= 10) return pixels;
    return pixels * d.mPixelDepth / 8;
}

} // namespace

// ---------------------------------------------------------------- DX8Surface

DX8Surface::DX8Surface(d3d::Surface* surface, const GESurfaceDescription& description, GEScreen* screen)
    : mDescription(description), mSurface(surface), mScreen(screen)
{
    // The wrapper takes a reference of its own, so the caller still has to release the one it
    // holds.
    if (mSurface != nullptr) mSurface->AddRef();
}

DX8Surface::~DX8Surface()
{
    // mLocked is set only after a successful Lock, which needs a surface, so no null check is
    // needed here. The unlock must come before the reference is given up.
    if (mLocked) mSurface->UnlockRect();
    if (mSurface != nullptr) mSurface->Release();
}

// Finds the Direct3D surface behind either class of this file. The pointer is borrowed: no
// reference is added, so it must not be released by the caller.
d3d::Surface* DX8Surface::TargetOf(GESurface* target)
{
    if (target == nullptr) return nullptr;
    if (auto* plain = dynamic_cast<DX8Surface*>(target)) return plain->mSurface;
    if (auto* texture = dynamic_cast<DX8TextureSurface*>(target)) {
        auto* level = texture->GetSurfaceObject();
        return level != nullptr ? level->mSurface : nullptr;
    }
    return nullptr;
}

long DX8Surface::Lock()
{
    if (mSurface == nullptr) return 9;
    d3d::LockedRect locked;
    // The null rectangle locks the whole surface, so the stored address is that of its first
    // pixel.
    const d3d::Result r = mSurface->LockRect(locked, nullptr, 0);
    if (d3d::Failed(r)) return Native(r);
    mMemory = static_cast<unsigned char*>(locked.bits);
    mBytesPerRow = static_cast<unsigned long>(locked.pitch);
    mLocked = true;
    return 0;
}

long DX8Surface::Unlock()
{
    if (mSurface == nullptr) return 9;
    const d3d::Result r = mSurface->UnlockRect();
    // On failure the lock flag and address stay as they were, and the destructor will try the
    // unlock again.
    if (d3d::Failed(r)) return Native(r);
    mLocked = false;
    mMemory = nullptr;
    return 0;
}

unsigned long DX8Surface::GetAllocatedSize() { return SizeOfLevel(mDescription); }

long DX8Surface::Clear(GEColor& color, float opacity)
{
    return ClearSurface(*this, 0, 0, static_cast<long>(GetWidth()), static_cast<long>(GetHeight()), color, opacity);
}

long DX8Surface::Clear(GERectangle& area, GEColor& color, float opacity)
{
    // The right edge is the cut left edge plus the cut width, while top and bottom are cut
    // directly. An area from 1.6 to 4.4 across clears columns 1 and 2.
    const long left = Trunc(area.GetLeft());
    return ClearSurface(*this, left, Trunc(area.GetTop()), left + Trunc(area.GetRight() - area.GetLeft()),
                        Trunc(area.GetBottom()), color, opacity);
}

long DX8Surface::CopyTo(GESurface* target, GERectangle& sourceArea, GE2DPoint& targetPosition)
{
    return Copy(mSurface, target, sourceArea, &targetPosition);
}

long DX8Surface::CopyTo(GESurface* target, GERectangle& sourceArea) { return Copy(mSurface, target, sourceArea, nullptr); }

long DX8Surface::CopyWithFilter(GESurface* target, GERectangle& sourceArea, GERectangle& targetArea)
{
    if (target == nullptr) return 9;
    // A texture target is replaced by its level surface, which is then locked in its place; the
    // second null check covers a texture that has none.
    if (auto* texture = dynamic_cast<DX8TextureSurface*>(target)) target = texture->GetSurfaceObject();
    if (target == nullptr) return 9;
    return FilterCopy(*this, *target, sourceArea, targetArea);
}

// ---------------------------------------------------------------- DX8TextureSurface

DX8TextureSurface::DX8TextureSurface(d3d::Texture* texture, const GESurfaceDescription& description, GEScreen* screen)
    : mDescription(description), mTexture(texture), mScreen(screen)
{
    mTexture->AddRef();
    DetectAttachedSurfaces();
}

DX8TextureSurface::~DX8TextureSurface()
{
    if (mLocked) mTexture->UnlockRect(0);
    // The levels are dereferenced rather than deleted, since they are reference counted. Each
    // holds its own Direct3D reference, so it does not depend on the one this object releases
    // next.
    for (DX8Surface* level : mLevels) level->Dereference();
    mTexture->Release();
}

// Can be run again: the old level objects are given up first, then the list is built anew from the
// texture.
void DX8TextureSurface::DetectAttachedSurfaces()
{
    for (DX8Surface* level : mLevels) level->Dereference();
    mLevels.clear();
    GESurfaceDescription d = mDescription;
    d.mKind = 0;
    const uint32_t count = mTexture->GetLevelCount();
    for (uint32_t i = 0; i < count; ++i) {
        d3d::Surface* surface = nullptr;
        // A level that cannot be fetched is left out, so the list can be shorter than the level
        // count, or empty.
        if (d3d::Failed(mTexture->GetSurfaceLevel(i, &surface))) continue;
        d3d::SurfaceDesc sd;
        // Only the size is read from the level; format and depth come from the texture's
        // description. If the query fails, the size of the previous entry stays.
        if (d3d::Succeeded(surface->GetDesc(sd))) {
            d.mWidth = sd.width;
            d.mHeight = sd.height;
        }
        mLevels.push_back(new DX8Surface(surface, d, mScreen));
        surface->Release(); // the level surface holds its own reference
    }
}

long DX8TextureSurface::Lock()
{
    d3d::LockedRect locked;
    // The first argument is the level, so the address and pitch are valid for level 0 only.
    const d3d::Result r = mTexture->LockRect(0, locked, nullptr, 0);
    if (d3d::Failed(r)) return Native(r);
    mMemory = static_cast<unsigned char*>(locked.bits);
    mBytesPerRow = static_cast<unsigned long>(locked.pitch);
    mLocked = true;
    return 0;
}

long DX8TextureSurface::Unlock()
{
    const d3d::Result r = mTexture->UnlockRect(0);
    if (d3d::Failed(r)) return Native(r);
    // The null rectangle marks the whole texture as changed, not just the part that was written.
    mTexture->AddDirtyRect(nullptr);
    mLocked = false;
    mMemory = nullptr;
    return 0;
}

unsigned long DX8TextureSurface::GetAllocatedSize()
{
    unsigned long total = 0;
    // Adds up the wrapped levels: 4 by 4, 2 by 2 and 1 by 1 at 32 bits make 64 + 16 + 4 = 84
    // bytes.
    for (DX8Surface* level : mLevels) total += level->GetAllocatedSize();
    return total;
}

// Works through this class's Lock, so only level 0 is cleared and the smaller levels keep their
// pixels.
long DX8TextureSurface::Clear(GEColor& color, float opacity)
{
    return ClearSurface(*this, 0, 0, static_cast<long>(GetWidth()), static_cast<long>(GetHeight()), color, opacity);
}

long DX8TextureSurface::Clear(GERectangle& area, GEColor& color, float opacity)
{
    const long left = Trunc(area.GetLeft());
    return ClearSurface(*this, left, Trunc(area.GetTop()), left + Trunc(area.GetRight() - area.GetLeft()),
                        Trunc(area.GetBottom()), color, opacity);
}

long DX8TextureSurface::CopyTo(GESurface* target, GERectangle& sourceArea, GE2DPoint& targetPosition)
{
    // With no level surface there is nothing to copy from, which gives the same 9 as a missing
    // target.
    return mLevels.empty() ? 9 : mLevels[0]->CopyTo(target, sourceArea, targetPosition);
}

long DX8TextureSurface::CopyTo(GESurface* target, GERectangle& sourceArea)
{
    return mLevels.empty() ? 9 : mLevels[0]->CopyTo(target, sourceArea);
}

long DX8TextureSurface::CopyWithFilter(GESurface* target, GERectangle& sourceArea, GERectangle& targetArea)
{
    if (target == nullptr) return 9;
    if (auto* texture = dynamic_cast<DX8TextureSurface*>(target)) target = texture->GetSurfaceObject();
    if (target == nullptr) return 9;
    // The source is read through the texture's own lock, not through a level surface as in the
    // plain copies.
    return FilterCopy(*this, *target, sourceArea, targetArea);
}
