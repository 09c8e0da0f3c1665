// The rasterizer's screen primitives: bitmaps, lines and points in screen
// space, and textured 3D line strips, all through the screen's dynamic quad
// vertex buffer with the fixed-function vertex shader 0.

#include <cmath>
#include <cstring>

#include "DX8Movie.h"
#include "DX8Rasterizer.h"
#include "corvane/error/ESError.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GEPoint.h"
#include "corvane/graphics/GEPolygonArray.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/thread/TSCriticalSection.h"

namespace {

using RS = d3d::RS;

// The native code goes to the error record, and callers can return the result directly, since it
// is the constant 1 whatever the failure was.
long NativeFailure(d3d::Result r)
{
    ESRecordNativeError(static_cast<unsigned long>(r));
    return 1;
}

// One 64-byte quad vertex: position, normal, diffuse colour, texture
// coordinates; the rest of the vertex is left as the ring holds it.
void WriteQuadVertex(unsigned char* out, float x, float y, float z, float nx, float ny, float nz, uint32_t color,
                     float u, float v)
{
    // Bytes 0 to 23 take position and normal, 24 to 27 the colour, and 32 to 39 the texture
    // coordinates. Bytes 28 to 31 and 40 to 63 are not written, so the fixed offsets must stay in
    // step with the 64-byte stride the draw methods set.
    const float position[6] = {x, y, z, nx, ny, nz};
    std::memcpy(out, position, 24);
    std::memcpy(out + 24, &color, 4);
    const float uv[2] = {u, v};
    std::memcpy(out + 32, uv, 8);
}

// Holds the drawing lock for a scope, so that every early return in the draw methods releases it.
// A null lock is accepted and means no locking. The lock object is borrowed, never deleted here.
class DrawingLock {
public:
    explicit DrawingLock(TSCriticalSection* lock) : mLock(lock)
    {
        if (mLock != nullptr) mLock->Enter();
    }
    ~DrawingLock()
    {
        if (mLock != nullptr) mLock->Leave();
    }
    // A copy would call Leave a second time for a single Enter.
    DrawingLock(const DrawingLock&) = delete;
    DrawingLock& operator=(const DrawingLock&) = delete;

private:
    TSCriticalSection* mLock;
};

// The sign is dropped and halves round up: 0.5 gives 127.5, hence 128, and so does -0.5. Values
// above 1 are not capped but keep their low byte: 2.0 gives 510, hence 254.
uint32_t RoundedByte(float channel)
{
    return static_cast<uint32_t>(std::lround(std::fabs(channel) * 255.0f)) & 0xFFu;
}

} // namespace

long DX8Rasterizer::Draw(GEBitmap* bitmap, unsigned long screen)
{
    if (bitmap == nullptr || bitmap->GetTexture() == nullptr) return 9;
    DrawingLock lock(GetDrawingAccess());
    Set2DMode(screen);
    GEPolygonArray triangles(2);
    // The two triangles share the edge between vertices 1 and 2, so four vertices cover the
    // rectangle.
    triangles.SetVertexIndices(0, 0, 1, 2);
    triangles.SetVertexIndices(1, 2, 1, 3);
    return Draw(triangles, 2, *bitmap->GetVertexArray(), 4, bitmap->GetTexture(), screen);
}

// Shared path for lines and points. It takes no lock itself: the callers hold the drawing lock
// across the whole call, because the dynamic buffer and its position are shared by all batches on
// the screen.
long DX8Rasterizer::DrawScreenVertices(unsigned long primitive, GETexture* texture, unsigned long vertexCount,
                                       unsigned long primitiveCount,
                                       const std::function<void(unsigned char*, unsigned long)>& fill,
                                       unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 9;
    if (vertexCount == 0) return 0;
    Set2DMode(screen);
    SetTexture(texture, screen);
    long result = SetStreamSource(0, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8QuadVB].buffer), 64, screen);
    if (result != 0) return result;
    SetVertexShader(0, screen);
    unsigned char* out = nullptr;
    result = FFLockQuadVB(vertexCount, screen, out);
    if (result != 0) return result;
    // The callback runs only while the buffer is locked and before this method returns, which is
    // why callers may capture plain pointers to their arrays.
    for (unsigned long i = 0; i < vertexCount; ++i) fill(out + 64 * i, i);
    result = FFUnlockQuadVB(screen);
    DynamicSlot& slot = s.mDynamic[kDX8QuadVB];
    const d3d::Result r = s.mDevice->DrawPrimitive(static_cast<d3d::PrimitiveType>(primitive),
                                                   static_cast<uint32_t>(slot.position),
                                                   static_cast<uint32_t>(primitiveCount));
    if (d3d::Failed(r) && result == 0) NativeFailure(r);
    // The draw above uses the position as its first vertex, so it advances only afterwards: a
    // batch of 6 at position 100 is drawn from 100 and leaves 106.
    slot.position += vertexCount;
    return result;
}

long DX8Rasterizer::Draw(GELine* lines, unsigned long count, unsigned long screen)
{
    if (lines == nullptr || count == 0) return 0;
    DrawingLock lock(GetDrawingAccess());
    // The ring holds 9000 vertices: longer lists draw their first 4500 lines.
    if (2 * count > kDX8QuadVertexCapacity) count = kDX8QuadVertexCapacity / 2;
    // The whole list is one batch, so the first line's texture applies to all of them.
    return DrawScreenVertices(
        static_cast<unsigned long>(d3d::PrimitiveType::LineList), lines[0].GetTexture(), 2 * count, count,
        [lines](unsigned char* out, unsigned long i) {
            // Two vertices per line: vertex 5 is the second end of lines[2].
            const GEVAVertexData& v = lines[i / 2].GetVertexArray()->GetData()[i % 2];
            WriteQuadVertex(out, v.x + 0.001f, v.y + 0.001f, v.z, v.nx, v.ny, v.nz, v.color, v.u, v.v);
        },
        screen);
}

long DX8Rasterizer::Draw(GEPoint* points, unsigned long count, unsigned long screen)
{
    if (points == nullptr || count == 0) return 0;
    DrawingLock lock(GetDrawingAccess());
    // A point takes one vertex, so the full capacity is available; points beyond it are not drawn.
    if (count > kDX8QuadVertexCapacity) count = kDX8QuadVertexCapacity;
    return DrawScreenVertices(
        static_cast<unsigned long>(d3d::PrimitiveType::PointList), points[0].GetTexture(), count, count,
        [points](unsigned char* out, unsigned long i) {
            const GEVAVertexData& v = points[i].GetVertexArray()->GetData()[0];
            WriteQuadVertex(out, v.x, v.y, v.z, v.nx, v.ny, v.nz, v.color, v.u, v.v);
        },
        screen);
}

// Keeps a running texture coordinate small. Values above -1 and up to 1 inclusive pass unchanged;
// 2.25 becomes 0.25, and -1.25 also becomes 0.25.
float DX8Rasterizer::FoldLineCoordinate(float v)
{
    if (v <= -1.0f) return std::ceil(v) - v;
    if (v > 1.0f) return v - std::floor(v);
    return v;
}

long DX8Rasterizer::Draw3DLine(std::vector<std::pair<GE3DPoint, float>>& points, GETexture* texture, float start,
                               unsigned long screen)
{
    // The colour parameter is a non-const reference, so a named variable is needed; a temporary
    // would not bind.
    GEColor white(1.0f, 1.0f, 1.0f);
    return Draw3DLine(points, texture, start, screen, white);
}

// Each pair holds a point and the texture step from it to the next point, so the last pair's step
// affects no vertex.
long DX8Rasterizer::Draw3DLine(std::vector<std::pair<GE3DPoint, float>>& points, GETexture* texture, float start,
                               unsigned long screen, GEColor& color)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 9;
    // Alpha is fixed at opaque in the top byte: red 1, green 0.5, blue 0 packs to 0xFFFF8000.
    const uint32_t packed = 0xFF000000u | RoundedByte(color.GetRed()) << 16 | RoundedByte(color.GetGreen()) << 8 |
                            RoundedByte(color.GetBlue());
    DrawingLock lock(GetDrawingAccess());
    Set3DMode(screen);
    ResetDeviceTransforms(screen);
    s.mDevice->SetRenderState(RS::Clipping, 1);
    SetTexture(texture, screen);
    long result = SetStreamSource(0, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8QuadVB].buffer), 64, screen);
    if (result != 0) return result;
    SetVertexShader(0, screen);
    d3d::Material material;
    material.diffuse = material.ambient = d3d::ColorValue{color.GetRed(), color.GetGreen(), color.GetBlue(), 1.0f};
    s.mDevice->SetMaterial(material);
    SetShadingColorSource(0, screen);
    const unsigned long count =
        points.size() > kDX8QuadVertexCapacity ? kDX8QuadVertexCapacity : static_cast<unsigned long>(points.size());
    // Tested only after the 3D mode, texture and material are set, so an empty list still changes
    // that state.
    if (count == 0) return 0;
    unsigned char* out = nullptr;
    result = FFLockQuadVB(count, screen, out);
    if (result != 0) return result;
    float v = start;
    for (unsigned long i = 0; i < count; ++i) {
        const GE3DPoint& p = points[i].first;
        WriteQuadVertex(out + 64 * i, p.GetX(), p.GetY(), p.GetZ(), 0.0f, 0.0f, 0.0f, packed, 0.0f, v);
        // With start 0.5 and a first step of 0.75, the second vertex gets 1.25 folded to 0.25.
        v = FoldLineCoordinate(v + points[i].second);
    }
    result = FFUnlockQuadVB(screen);
    DynamicSlot& slot = s.mDynamic[kDX8QuadVB];
    // A strip of n points has n - 1 segments, so a single point draws nothing, though its vertex
    // still uses up a place in the buffer.
    if (count >= 2) {
        const d3d::Result r = s.mDevice->DrawPrimitive(d3d::PrimitiveType::LineStrip,
                                                       static_cast<uint32_t>(slot.position),
                                                       static_cast<uint32_t>(count - 1));
        if (d3d::Failed(r) && result == 0) NativeFailure(r);
    }
    slot.position += count;
    return result;
}

GEMovie* DX8Rasterizer::CreateMovie(const FSFileSpec& file, GEWindow* window, unsigned long message,
                                    unsigned long screen)
{
    // Each call allocates a new movie, and this method keeps no pointer to it.
    return new DX8Movie(file, window, message, screen, this);
}
