#pragma once
// Resources of a device: vertex and index buffers, textures and surfaces.
//
// Every resource keeps a copy of its contents in system memory (its mirror):
// locks hand out pointers into the mirror and unlocking sends what was written
// to the GPU. Managed resources therefore survive a device reset; default-pool
// resources must still be released before Reset, as the API requires.

#include <cstdint>

#include "platform/d3d/Types.h"
#include "platform/d3d/Unknown.h"

namespace d3d {

class Device;

class Resource : public Unknown {
public:
    // The owning device, with a reference added.
    virtual Result GetDevice(Device** device) = 0;
    virtual ResourceType GetType() = 0;
};

// Buffer lock rules (vertex and index buffers):
// - Lock(offset, size, ...) locks [offset, offset + size); size 0 means up to the
//   end. A range outside the buffer is kInvalidCall.
// - Lock::Discard (dynamic buffers only; ignored on others) declares the whole
//   old contents unneeded; Lock::NoOverwrite promises not to touch data that
//   earlier draws use. Both give the mirror itself, so data outside the range
//   keeps its value. Lock::ReadOnly does not upload anything at unlock.
// - Locks nest: every Lock needs an Unlock; Unlock of an unlocked buffer is
//   kErrInvalidCall. The bytes written go to the GPU at the last Unlock, and
//   also before any draw that reads the buffer while it is still locked, so a
//   buffer may stay locked across draws.
class VertexBuffer : public Resource {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetDesc(BufferDesc& desc) = 0;
};

class IndexBuffer : public Resource {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual Result GetDesc(BufferDesc& desc) = 0;
};

// A 2D image: a level of a texture, an image surface in system memory, or the
// back buffer.
// - LockRect (rect null: the whole surface) gives the pitch and the address of
//   the rectangle's first pixel (for DXT formats the rectangle must lie on 4x4
//   blocks). A surface is locked once at a time: a second LockRect is
//   kErrInvalidCall, as is UnlockRect of an unlocked surface.
// - A texture level's unlock sends the locked rectangle to the GPU (unless
//   Lock::ReadOnly or Lock::NoDirtyUpdate was given).
// - The back buffer can be locked only when the presentation parameters asked
//   for a lockable back buffer; a lock reads the back buffer in its format;
//   the unlock writes the rectangle back (unless read-only).
class Surface : public Unknown {
public:
    virtual Result GetDevice(Device** device) = 0;
    virtual Result GetDesc(SurfaceDesc& desc) = 0;
    virtual Result LockRect(LockedRect& locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

// A mip-mapped 2D texture. Levels run from 0 (the full size) down; each level
// halves the previous size, down to 1 pixel.
class Texture : public Resource {
public:
    virtual uint32_t GetLevelCount() = 0;
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc& desc) = 0;
    // The level as a surface; the surface holds a reference on the texture.
    virtual Result GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    virtual Result LockRect(uint32_t level, LockedRect& locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
    // Sends the rectangle of every level (null: everything) to the GPU again, for
    // data written through locks with Lock::NoDirtyUpdate.
    virtual Result AddDirtyRect(const Rect* rect) = 0;
};

}  // namespace d3d
