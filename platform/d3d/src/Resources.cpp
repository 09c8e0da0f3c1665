// Buffers, textures and surfaces of the device front end.

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/d3d/Formats.h"
#include "platform/d3d/src/DeviceImpl.h"

namespace d3d::detail {

namespace {

// Lower-case hex without padding, so flags of 0x10 are journaled as 0x10 and zero as 0x0.
std::string Hex(uint32_t v)
{
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// A null rectangle stands for the whole surface in the lock calls, so the journal shows it as
// "null" and not as made-up edges.
std::string RectText(const Rect* r)
{
    if (!r) return "null";
    std::ostringstream s;
    s << "(" << r->left << "," << r->top << "," << r->right << "," << r->bottom << ")";
    return s.str();
}

// Whether r lies inside a width x height surface, is not empty and, for block
// formats, lies on 4x4 blocks (the right and bottom edges may end the surface).
bool ValidRect(const Rect& r, uint32_t width, uint32_t height, Format f)
{
    // Negative edges are refused here first, because the next check casts to unsigned, where -1
    // would become a huge number. Equal edges count as empty and fail too.
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top) return false;
    if (uint32_t(r.right) > width || uint32_t(r.bottom) > height) return false;
    if (GetFormatInfo(f).compressed()) {
        if (r.left % 4 || r.top % 4) return false;
        // A right edge off the 4-pixel grid passes only where it is the surface's own edge: 6 is
        // accepted on a level 6 pixels wide but refused on one 16 wide.
        if (r.right % 4 && uint32_t(r.right) != width) return false;
        if (r.bottom % 4 && uint32_t(r.bottom) != height) return false;
    }
    return true;
}

// Byte offset of the rectangle's first pixel in rows of `pitch` bytes.
size_t RectOffset(Format f, const Rect& r, uint32_t pitch)
{
    const FormatInfo& info = GetFormatInfo(f);
    // Rows of a block format are rows of 4x4 blocks. With 8-byte blocks and a pitch of 32, the
    // rectangle starting at (4,4) begins at 1 * 32 + 1 * 8 = byte 40.
    if (info.compressed()) return size_t(r.top / 4) * pitch + size_t(r.left / 4) * info.blockBytes;
    return size_t(r.top) * pitch + size_t(r.left) * (info.bitsPerPixel / 8);
}

// Bytes in one row of the rectangle by itself, as used for packed copies. The pitch of the surface
// around it is usually larger and must not be mixed up with this.
uint32_t RectRowBytes(Format f, const Rect& r) { return RowPitch(f, uint32_t(r.Width())); }
uint32_t RectRows(Format f, const Rect& r) { return RowCount(f, uint32_t(r.Height())); }

// Source and destination advance by their own pitches, which lets a packed buffer be copied into a
// wider surface or back. Bytes between rowBytes and the pitch are left alone. The two areas must
// not overlap, since each row goes through memcpy.
void CopyRows(uint8_t* dst, uint32_t dstPitch, const uint8_t* src, uint32_t srcPitch, uint32_t rowBytes,
              uint32_t rows)
{
    for (uint32_t y = 0; y < rows; ++y) std::memcpy(dst + size_t(y) * dstPitch, src + size_t(y) * srcPitch, rowBytes);
}

}  // namespace

uint32_t RefCounted::ReleaseImpl()
{
    // The count is lowered by compare-and-exchange, not by a plain decrement, so that it can stay
    // at zero. A failed exchange reloads n, and the zero test then runs again on the new value.
    uint32_t n = mRefs.load();
    do {
        if (n == 0) return 0;  // released once too often: ignored
    } while (!mRefs.compare_exchange_weak(n, n - 1));
    // Only the thread that took the count from 1 to 0 gets here, so LastRelease runs once for that
    // drop. It may delete the object, which is why the return uses the local n and no member.
    if (n == 1) LastRelease();
    return n - 1;
}

// ---------------------------------------------------------------- buffers

BufferImpl::BufferImpl(DeviceImpl* device, bool index, const BufferDesc& desc, uint32_t id)
    : mDevice(device), mIndex(index), mDesc(desc), mId(id), mMirror(desc.size, 0)
{
    // The private reference keeps the device object in memory for as long as the buffer exists,
    // even after the program has released the device. The destructor gives it back.
    device->AddPrivateRef();
    device->GetBackend().CreateBuffer(id, desc.size, index);
}

BufferImpl::~BufferImpl()
{
    // The inner scope ends the lock before the private reference is dropped. That reference may be
    // the last one, and the mutex belongs to the device, so it must not still be held at that
    // point.
    DeviceImpl* device = mDevice;
    {
        std::lock_guard lock(device->Mutex());
        device->GetBackend().DeleteBuffer(mId);
        device->OnResourceGone(this, mDesc.pool == Pool::Default, mDesc.size);
    }
    device->ReleasePrivateRef();
}

// Hands out a pointer into the CPU mirror, so reads see everything written earlier. Locks nest:
// each success raises mLockCount, and write locks add their range to a single dirty span that the
// last Unlock sends to the backend.
Result BufferImpl::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags)
{
    std::lock_guard lock(mDevice->Mutex());
    auto args = [&] {
        return std::string(mIndex ? "ib" : "vb") + std::to_string(mId) + ", " + std::to_string(offset) + ", " +
               std::to_string(size) + ", " + Hex(flags);
    };
    // Each return goes through done, so refused and injected failures are journaled as well. The
    // argument text is built only while the journal is on.
    auto done = [&](Result r) { return mDevice->JournalOn() ? mDevice->Log("Lock", args(), r) : r; };
    // An injected failure comes before the argument checks and changes no lock state, so no Unlock
    // is due after it. The caller's pointer is still nulled, as for a real failure.
    if (auto f = mDevice->Injected("Lock")) {
        if (data) *data = nullptr;
        return done(*f);
    }
    if (!data) return done(kErrInvalidCall);
    *data = nullptr;
    // The size is compared with the room left after offset, because offset + size can wrap. For a
    // 100-byte buffer, 50 + 0xFFFFFFF0 would wrap to 34 and look valid. An offset equal to the
    // buffer size is allowed with size 0 and gives an empty lock.
    if (offset > mDesc.size || (size != 0 && size > mDesc.size - offset)) return done(kErrInvalidCall);
    // Size 0 means everything from offset to the end.
    if (size == 0) size = mDesc.size - offset;
    ++mLockCount;
    if (!(flags & Lock::ReadOnly) && size > 0) {
        // The first write lock starts the dirty span and later ones only widen it. Locks of 0..8
        // and 8..16 give 0..16; a gap between two ranges is sent along with them, which the mirror
        // allows because it holds valid bytes there.
        if (!mWriting) {
            mDirtyBegin = offset;
            mDirtyEnd = offset + size;
        } else {
            mDirtyBegin = std::min(mDirtyBegin, offset);
            mDirtyEnd = std::max(mDirtyEnd, offset + size);
        }
        mWriting = true;
    }
    *data = mMirror.data() + offset;
    return done(kOk);
}

Result BufferImpl::Unlock()
{
    std::lock_guard lock(mDevice->Mutex());
    auto done = [&](Result r) {
        return mDevice->JournalOn()
                   ? mDevice->Log("Unlock", std::string(mIndex ? "ib" : "vb") + std::to_string(mId), r)
                   : r;
    };
    if (auto f = mDevice->Injected("Unlock")) return done(*f);
    if (mLockCount == 0) return done(kErrInvalidCall);
    // Inner unlocks only lower the count. The upload has to come before mWriting is cleared,
    // because SendDirty does nothing once that flag is off. After read-only locks alone the flag
    // was never set, so nothing is sent.
    if (--mLockCount == 0) {
        SendDirty();
        mWriting = false;
    }
    return done(kOk);
}

void BufferImpl::SendDirty()
{
    if (!mWriting || mDirtyEnd <= mDirtyBegin) return;
    // The span is copied into a vector of its own and moved to the backend, so later writes
    // through a lock cannot change the bytes of this upload.
    std::vector<uint8_t> slice(mMirror.begin() + mDirtyBegin, mMirror.begin() + mDirtyEnd);
    mDevice->GetBackend().UploadBuffer(mId, mDirtyBegin, std::move(slice));
    mDevice->CountBufferUpload();
}

// Sends what the open write locks cover without ending them: neither the count nor the span
// changes. It does not take the device mutex itself.
void BufferImpl::FlushLocked()
{
    // The written range stays pending: it is sent again at the unlock.
    if (mLockCount > 0) SendDirty();
}

void BufferImpl::ReuploadAll()
{
    // The buffer is recreated under the same id, so the object and its users need no update. The
    // full mirror is then sent, since the new backend buffer has none of the earlier contents.
    mDevice->GetBackend().DeleteBuffer(mId);
    mDevice->GetBackend().CreateBuffer(mId, mDesc.size, mIndex);
    mDevice->GetBackend().UploadBuffer(mId, 0, mMirror);
    mDevice->CountBufferUpload();
}

Result VertexBufferImpl::GetDevice(Device** device)
{
    if (!device) return kErrInvalidCall;
    *device = nullptr;
    // A resource outliving its device's last public reference has no device
    // to give: handing the torn-down one out would tear it down twice.
    if (!Owner()->AddRefIfAlive()) return kErrInvalidCall;
    *device = Owner();
    return kOk;
}

// The description is fixed at construction, so it is copied out without taking the device mutex.
Result VertexBufferImpl::GetDesc(BufferDesc& desc)
{
    desc = Desc();
    return kOk;
}

Result IndexBufferImpl::GetDevice(Device** device)
{
    if (!device) return kErrInvalidCall;
    *device = nullptr;
    // A resource outliving its device's last public reference has no device
    // to give: handing the torn-down one out would tear it down twice.
    if (!Owner()->AddRefIfAlive()) return kErrInvalidCall;
    *device = Owner();
    return kOk;
}

Result IndexBufferImpl::GetDesc(BufferDesc& desc)
{
    desc = Desc();
    return kOk;
}

// ---------------------------------------------------------------- textures

TextureImpl::TextureImpl(DeviceImpl* device, uint32_t width, uint32_t height, uint32_t levels,
                         uint32_t usage, Format format, Pool pool, uint32_t id)
    : mDevice(device), mFormat(format), mPool(pool), mUsage(usage), mId(id)
{
    device->AddPrivateRef();
    uint32_t w = width, h = height;
    // Each level halves both sides, rounding down and stopping at 1. A 64x16 texture with seven
    // levels runs 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1. mBytes adds up all levels and is the
    // figure reported to the device on destruction.
    for (uint32_t i = 0; i < levels; ++i) {
        Level l;
        l.width = w;
        l.height = h;
        l.pitch = RowPitch(format, w);
        l.data.assign(LevelBytes(format, w, h), 0);
        mBytes += uint32_t(l.data.size());
        mLevels.push_back(std::move(l));
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    // System-memory textures have no backend object at all. The destructor, UploadRect and
    // ReuploadAll test the same condition and must stay in step with this one.
    if (pool != Pool::SystemMem) {
        TextureSetup setup{width, height, levels, format, (usage & Usage::RenderTarget) != 0};
        device->GetBackend().CreateTexture(id, setup);
        // The GPU copy starts as the (zeroed) mirror.
        for (uint32_t i = 0; i < levels; ++i)
            UploadRect(i, Rect{0, 0, int32_t(mLevels[i].width), int32_t(mLevels[i].height)});
    }
}

TextureImpl::~TextureImpl()
{
    DeviceImpl* device = mDevice;
    {
        std::lock_guard lock(device->Mutex());
        // Level surfaces forward their reference counting to the texture, so none is still
        // referenced when this runs, and the texture is the one to delete them.
        for (Level& l : mLevels) delete l.surface;
        if (mPool != Pool::SystemMem) device->GetBackend().DeleteTexture(mId);
        device->OnResourceGone(this, mPool == Pool::Default, mBytes);
    }
    device->ReleasePrivateRef();
}

Result TextureImpl::GetDevice(Device** device)
{
    if (!device) return kErrInvalidCall;
    *device = nullptr;
    // A resource outliving its device's last public reference has no device
    // to give: handing the torn-down one out would tear it down twice.
    if (!mDevice->AddRefIfAlive()) return kErrInvalidCall;
    *device = mDevice;
    return kOk;
}

// Does not check level; callers must do that first, as GetLevelDesc and GetSurfaceLevel do.
SurfaceDesc TextureImpl::LevelDesc(uint32_t level) const
{
    SurfaceDesc d;
    d.format = mFormat;
    d.type = ResourceType::Surface;
    d.usage = mUsage;
    d.pool = mPool;
    d.width = mLevels[level].width;
    d.height = mLevels[level].height;
    d.size = uint32_t(mLevels[level].data.size());
    return d;
}

Result TextureImpl::GetLevelDesc(uint32_t level, SurfaceDesc& desc)
{
    if (level >= mLevels.size()) return kErrInvalidCall;
    desc = LevelDesc(level);
    return kOk;
}

Result TextureImpl::GetSurfaceLevel(uint32_t level, Surface** surface)
{
    std::lock_guard lock(mDevice->Mutex());
    if (!surface || level >= mLevels.size()) return kErrInvalidCall;
    Level& l = mLevels[level];
    // The surface of a level is created on first request and kept, so repeated calls return the
    // same object. AddRef on it raises the texture's count, which is what keeps both alive for the
    // caller.
    if (!l.surface) l.surface = new SurfaceImpl(mDevice, SurfaceImpl::Kind::TextureLevel, LevelDesc(level), this, level);
    l.surface->AddRef();
    *surface = l.surface;
    return kOk;
}

Result TextureImpl::LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags)
{
    std::lock_guard lock(mDevice->Mutex());
    auto done = [&](Result r) {
        return mDevice->JournalOn() ? mDevice->Log("LockRect", "tex" + std::to_string(mId) + ", " +
                                                                  std::to_string(level) + ", " +
                                                                  RectText(rect) + ", " + Hex(flags),
                                                   r)
                                    : r;
    };
    // Cleared before any check, so that a failed call leaves no old pointer or pitch in the
    // caller's structure.
    locked = LockedRect{};
    if (auto f = mDevice->Injected("LockRect")) return done(*f);
    if (level >= mLevels.size()) return done(kErrInvalidCall);
    // Default-pool textures live in video memory only and cannot be locked.
    if (mPool == Pool::Default) return done(kErrInvalidCall);
    Level& l = mLevels[level];
    // Unlike buffers, a level takes one lock at a time; other levels stay lockable meanwhile.
    if (l.locked) return done(kErrInvalidCall);
    Rect r = rect ? *rect : Rect{0, 0, int32_t(l.width), int32_t(l.height)};
    if (!ValidRect(r, l.width, l.height, mFormat)) return done(kErrInvalidCall);
    l.locked = true;
    // With NoDirtyUpdate the bytes reach the mirror but are not uploaded at the unlock.
    // AddDirtyRect can send them later.
    l.lockWrites = !(flags & (Lock::ReadOnly | Lock::NoDirtyUpdate));
    l.lockRect = r;
    locked.pitch = int32_t(l.pitch);
    // The pointer is at the rectangle's first pixel or block while the pitch is that of the whole
    // level, so the caller steps from row to row with locked.pitch, not with the rectangle's
    // width.
    locked.bits = l.data.data() + RectOffset(mFormat, r, l.pitch);
    return done(kOk);
}

Result TextureImpl::UnlockRect(uint32_t level)
{
    std::lock_guard lock(mDevice->Mutex());
    auto done = [&](Result r) {
        return mDevice->JournalOn()
                   ? mDevice->Log("UnlockRect", "tex" + std::to_string(mId) + ", " + std::to_string(level), r)
                   : r;
    };
    if (auto f = mDevice->Injected("UnlockRect")) return done(*f);
    if (level >= mLevels.size() || !mLevels[level].locked) return done(kErrInvalidCall);
    Level& l = mLevels[level];
    l.locked = false;
    // Sends the rectangle remembered from LockRect and not the whole level.
    if (l.lockWrites) UploadRect(level, l.lockRect);
    return done(kOk);
}

Result TextureImpl::AddDirtyRect(const Rect* rect)
{
    std::lock_guard lock(mDevice->Mutex());
    Rect r0 = rect ? *rect : Rect{0, 0, int32_t(mLevels[0].width), int32_t(mLevels[0].height)};
    if (rect && (r0.left < 0 || r0.top < 0 || r0.right <= r0.left || r0.bottom <= r0.top ||
                 uint32_t(r0.right) > mLevels[0].width || uint32_t(r0.bottom) > mLevels[0].height))
        return kErrInvalidCall;
    for (uint32_t i = 0; i < mLevels.size(); ++i) {
        const Level& l = mLevels[i];
        // The level-0 rectangle is halved once per level and kept at least one pixel in size.
        // (4,2)-(6,3) becomes (1,0)-(2,1) at level 2, where plain shifting would leave it empty.
        Rect r{r0.left >> i, r0.top >> i, std::max(r0.right >> i, (r0.left >> i) + 1),
               std::max(r0.bottom >> i, (r0.top >> i) + 1)};
        // Block formats can only be updated in whole blocks, so the edges move outward: 5..6
        // becomes 4..8. Levels smaller than a block end at their own edge instead, for example
        // 0..2.
        if (GetFormatInfo(mFormat).compressed()) {
            r.left &= ~3;
            r.top &= ~3;
            r.right = std::min(int32_t(l.width), (r.right + 3) & ~3);
            r.bottom = std::min(int32_t(l.height), (r.bottom + 3) & ~3);
        }
        r.right = std::min(r.right, int32_t(l.width));
        r.bottom = std::min(r.bottom, int32_t(l.height));
        UploadRect(i, r);
    }
    return kOk;
}

void TextureImpl::UploadRect(uint32_t level, const Rect& r)
{
    if (mPool == Pool::SystemMem) return;
    const Level& l = mLevels[level];
    uint32_t rowBytes = RectRowBytes(mFormat, r), rows = RectRows(mFormat, r);
    // The rectangle is packed into rows without gaps, so the backend gets rowBytes as the pitch
    // and owns the data. The mirror stays the source for later uploads.
    std::vector<uint8_t> data(size_t(rowBytes) * rows);
    CopyRows(data.data(), rowBytes, l.data.data() + RectOffset(mFormat, r, l.pitch), l.pitch, rowBytes, rows);
    mDevice->GetBackend().UploadTexture(mId, level, r, std::move(data), rowBytes);
    mDevice->CountTextureUpload();
}

void TextureImpl::ReuploadAll()
{
    if (mPool == Pool::SystemMem) return;
    // Same id, new backend object, every level sent again from the mirror. The setup is rebuilt
    // from the stored levels and must match the one made in the constructor.
    mDevice->GetBackend().DeleteTexture(mId);
    TextureSetup setup{mLevels[0].width, mLevels[0].height, uint32_t(mLevels.size()), mFormat,
                       (mUsage & Usage::RenderTarget) != 0};
    mDevice->GetBackend().CreateTexture(mId, setup);
    for (uint32_t i = 0; i < mLevels.size(); ++i)
        UploadRect(i, Rect{0, 0, int32_t(mLevels[i].width), int32_t(mLevels[i].height)});
}

// ---------------------------------------------------------------- surfaces

SurfaceImpl::SurfaceImpl(DeviceImpl* device, Kind kind, const SurfaceDesc& desc, TextureImpl* texture,
                         uint32_t level)
    : mDevice(device), mKind(kind), mDesc(desc), mTexture(texture), mLevel(level)
{
    // An image surface stands alone: it holds its own pixels and a private device reference. The
    // other kinds take their pixels from the texture or the backend and hold no such reference.
    if (kind == Kind::Image) {
        device->AddPrivateRef();
        mMirror.assign(LevelBytes(desc.format, desc.width, desc.height), 0);
    }
    if (kind == Kind::BackBuffer) ReleaseImpl();  // the device owns it; the count is the callers'
}

SurfaceImpl::~SurfaceImpl() = default;

uint32_t SurfaceImpl::AddRef()
{
    return mKind == Kind::TextureLevel ? mTexture->AddRef() : AddRefImpl();
}

uint32_t SurfaceImpl::Release()
{
    return mKind == Kind::TextureLevel ? mTexture->Release() : ReleaseImpl();
}

void SurfaceImpl::LastRelease()
{
    // A back-buffer surface can fall to zero, already in its constructor, and be referenced again
    // later, so it is not deleted here.
    if (mKind != Kind::Image) return;
    // The device pointer is saved first because delete this ends the life of the members. The
    // private reference goes last, since the destructor still runs while the device must exist.
    DeviceImpl* device = mDevice;
    delete this;
    device->ReleasePrivateRef();
}

Result SurfaceImpl::GetDevice(Device** device)
{
    if (!device) return kErrInvalidCall;
    *device = nullptr;
    // A resource outliving its device's last public reference has no device
    // to give: handing the torn-down one out would tear it down twice.
    if (!mDevice->AddRefIfAlive()) return kErrInvalidCall;
    *device = mDevice;
    return kOk;
}

Result SurfaceImpl::GetDesc(SurfaceDesc& desc)
{
    desc = mDesc;
    return kOk;
}

Result SurfaceImpl::LockRect(LockedRect& locked, const Rect* rect, uint32_t flags)
{
    // Forwarded before the mutex is taken and before the injection test, as the texture's method
    // does both itself. The call is thus logged and counted once, and the surface and the texture
    // share one lock state per level.
    if (mKind == Kind::TextureLevel) return mTexture->LockRect(mLevel, locked, rect, flags);
    std::lock_guard lock(mDevice->Mutex());
    auto done = [&](Result r) {
        return mDevice->JournalOn()
                   ? mDevice->Log("LockRect", std::string(mKind == Kind::Image ? "image" : "backbuffer") +
                                                  ", " + RectText(rect) + ", " + Hex(flags),
                                  r)
                   : r;
    };
    locked = LockedRect{};
    if (auto f = mDevice->Injected("LockRect")) return done(*f);
    if (mLocked) return done(kErrInvalidCall);
    Rect r = rect ? *rect : Rect{0, 0, int32_t(mDesc.width), int32_t(mDesc.height)};
    if (!ValidRect(r, mDesc.width, mDesc.height, mDesc.format)) return done(kErrInvalidCall);
    if (mKind == Kind::BackBuffer) {
        if (!(mDevice->Params().flags & PresentFlag::LockableBackBuffer)) return done(kErrInvalidCall);
        // Only the locked rectangle is read back, so the pitch here is the rectangle's own row
        // size and bits starts at its first pixel. An image lock instead uses the pitch of the
        // full surface.
        uint32_t pitch = RectRowBytes(mDesc.format, r);
        mMirror.assign(size_t(pitch) * uint32_t(r.Height()), 0);
        mDevice->GetBackend().ReadBackBuffer(r, mMirror.data(), pitch);
        locked.pitch = int32_t(pitch);
        locked.bits = mMirror.data();
    } else {
        uint32_t pitch = RowPitch(mDesc.format, mDesc.width);
        locked.pitch = int32_t(pitch);
        locked.bits = mMirror.data() + RectOffset(mDesc.format, r, pitch);
    }
    mLocked = true;
    mLockWrites = !(flags & Lock::ReadOnly);
    mLockRect = r;
    return done(kOk);
}

Result SurfaceImpl::UnlockRect()
{
    if (mKind == Kind::TextureLevel) return mTexture->UnlockRect(mLevel);
    std::lock_guard lock(mDevice->Mutex());
    auto done = [&](Result r) { return mDevice->JournalOn() ? mDevice->Log("UnlockRect", "surface", r) : r; };
    if (auto f = mDevice->Injected("UnlockRect")) return done(*f);
    if (!mLocked) return done(kErrInvalidCall);
    mLocked = false;
    if (mKind == Kind::BackBuffer) {
        // A read-only lock leaves the back buffer as it is. Otherwise the whole locked rectangle
        // is written, including pixels the caller did not touch.
        if (mLockWrites)
            mDevice->GetBackend().WriteBackBuffer(mLockRect, mMirror, RectRowBytes(mDesc.format, mLockRect));
        // The copy is valid for one lock only, as drawing can change the back buffer afterwards.
        // The next lock reads it again.
        mMirror.clear();
        mMirror.shrink_to_fit();
    }
    return done(kOk);
}

// Copies a rectangle out to dst in rows of pitch bytes, whatever the surface kind. It neither
// checks r nor takes the device mutex, so the caller must pass a rectangle that fits.
void SurfaceImpl::Read(const Rect& r, uint8_t* dst, uint32_t pitch)
{
    const uint32_t rowBytes = RectRowBytes(mDesc.format, r), rows = RectRows(mDesc.format, r);
    switch (mKind) {
    case Kind::TextureLevel: {
        auto& l = mTexture->GetLevel(mLevel);
        CopyRows(dst, pitch, l.data.data() + RectOffset(mDesc.format, r, l.pitch), l.pitch, rowBytes, rows);
        break;
    }
    case Kind::Image: {
        uint32_t p = RowPitch(mDesc.format, mDesc.width);
        CopyRows(dst, pitch, mMirror.data() + RectOffset(mDesc.format, r, p), p, rowBytes, rows);
        break;
    }
    case Kind::BackBuffer: mDevice->GetBackend().ReadBackBuffer(r, dst, pitch); break;
    }
}

void SurfaceImpl::Write(const Rect& r, const uint8_t* src, uint32_t pitch)
{
    const uint32_t rowBytes = RectRowBytes(mDesc.format, r), rows = RectRows(mDesc.format, r);
    switch (mKind) {
    case Kind::TextureLevel: {
        auto& l = mTexture->GetLevel(mLevel);
        CopyRows(l.data.data() + RectOffset(mDesc.format, r, l.pitch), l.pitch, src, pitch, rowBytes, rows);
        // Writing the mirror is not enough for a texture level: the same rectangle has to go to
        // the backend as well. For a system-memory texture this call returns at once.
        mTexture->UploadRect(mLevel, r);
        break;
    }
    case Kind::Image: {
        uint32_t p = RowPitch(mDesc.format, mDesc.width);
        CopyRows(mMirror.data() + RectOffset(mDesc.format, r, p), p, src, pitch, rowBytes, rows);
        break;
    }
    case Kind::BackBuffer: {
        // Repacked because the caller's pitch may be wider than the rectangle and the backend
        // takes over the vector.
        std::vector<uint8_t> data(size_t(rowBytes) * rows);
        CopyRows(data.data(), rowBytes, src, pitch, rowBytes, rows);
        mDevice->GetBackend().WriteBackBuffer(r, std::move(data), rowBytes);
        break;
    }
    }
}

}  // namespace d3d::detail
