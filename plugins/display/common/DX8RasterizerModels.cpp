// Model drawing: the engine's animated models through the fixed-function
// pipeline (vertices expanded into the 64-byte quad ring and lit by the
// device) or through the model vertex shaders (the model's own buffers when
// it is optimised, else the model stream rings), with the matrices, eye data
// and visibility kept in the caller's cache record between frames.

#include <algorithm>
#include <cstring>

#include "DX8OptimizedModelInterface.h"
#include "DX8Rasterizer.h"
#include "corvane/error/ESError.h"
#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModel.h"

namespace {

using RS = d3d::RS;

// Byte copy, because the destination is a raw vertex pointer at a computed offset and not an array
// of floats. The count is in floats of 4 bytes, so 3 values move 12 bytes.
void PutFloats(unsigned char* out, const float* values, int count) { std::memcpy(out, values, 4 * size_t(count)); }

// Whether a material's ranges lie inside the model's arrays.
bool MaterialFits(const GEModel& model, const GEMaterial& material)
{
    // Both ranges are tested against the arrays of level 0, the level the draw loops use. The
    // second half of each test catches a sum that wraps: in 32 bits, a start of 10 with a length
    // of 4294967290 gives 4, which would pass the upper bound alone.
    const GEPolygonArray* polygons = model.GetPolygonIndexArray(0);
    const unsigned long v0 = material.GetVertexStartingIndex(), vn = material.GetVertexRangeLength();
    const unsigned long p0 = material.GetPolygonStartingIndex(0), pn = material.GetPolygonRangeLength(0);
    return polygons != nullptr && v0 + vn <= model.GetVertexCount() && v0 + vn >= v0 &&
           p0 + pn <= polygons->GetSize() && p0 + pn >= p0;
}

// The current and next frame records, or null when the frames are not there.
bool FramesOf(const GEModel& model, const GEMFrameArray*& current, const GEMFrameArray*& next)
{
    // Only the current frame has to be in range. A next frame past the end falls back to the
    // current one: with 5 frames, current 4 and next 5, both pointers name frame 4 and a blend
    // returns that frame unchanged. The out pointers mean nothing when false is returned.
    const unsigned long frames = model.GetFrameCount();
    const unsigned long c = model.GetGraphicsCurrentFrame(), n = model.GetGraphicsNextFrame();
    if (c >= frames) return false;
    current = model.GetFrameData(c);
    next = n < frames ? model.GetFrameData(n) : current;
    return current != nullptr && next != nullptr;
}

// Saves the rasterizer's ambient settings and applies a material's own while
// it is drawn.
class AmbientOverride {
public:
    // The old settings are read in the initialiser list, before the body changes them. They are
    // captured whether or not the material overrides, but mActive decides if anything is written
    // now or put back later.
    AmbientOverride(GERasterizer& r, const GEMaterial& m, unsigned long screen)
        : mRasterizer(r), mScreen(screen), mActive(m.GetOverrideAmbientLightSettings()),
          mColor(r.GetAmbientColor()), mIntensity(r.GetAmbientIntensity()),
          mModifier(r.GetAmbientIntensityModifier())
    {
        if (!mActive) return;
        r.SetAmbientColor(m.GetAmbientColor(), screen);
        r.SetAmbientIntensity(m.GetAmbientIntensity(), screen);
        // The material's intensity is meant to count as it stands, so the modifier is set to 1
        // while the override lasts.
        r.SetAmbientIntensityModifier(1.0f, screen);
    }
    // Restoring in the destructor covers each way out of a material's loop pass, including a
    // continue after a failed vertex copy, so the next material starts from the caller's ambient
    // settings.
    ~AmbientOverride()
    {
        if (!mActive) return;
        mRasterizer.SetAmbientColor(mColor, mScreen);
        mRasterizer.SetAmbientIntensity(mIntensity, mScreen);
        mRasterizer.SetAmbientIntensityModifier(mModifier, mScreen);
    }
    // A copy would restore the settings a second time, possibly after something else had changed
    // them.
    AmbientOverride(const AmbientOverride&) = delete;
    AmbientOverride& operator=(const AmbientOverride&) = delete;

private:
    GERasterizer& mRasterizer;
    unsigned long mScreen;
    bool mActive;
    // Held by value, since the rasterizer's own colour is overwritten while the override is
    // active.
    GEColor mColor;
    float mIntensity, mModifier;
};

} // namespace

// The matrices and eye data of one model's shader draw.
struct DX8Rasterizer::ModelPlacement {
    // The caller fills world and scale first; ComputeShaderMatrices derives the remaining fields
    // from world, and the cached path loads stored values into some of them.
    GETransformation world;
    GETransformation transposedWorld;
    GETransformation worldViewProjection;
    GETransformation worldView;
    GE3DPoint eyePoint;
    GEVector eyeDirection;
    // Travels beside the matrices as a separate number. VSDrawMaterials hands its reciprocal to
    // the light update: a scale of 2 gives 0.5.
    float scale = 1.0f;
};

GEOptimizedModelInterface* DX8Rasterizer::CreateOptimizedModelInterface(GEModel* model, unsigned long screen)
{
    // Null is the answer for a missing model or a screen index outside the list; otherwise the
    // caller receives a newly allocated object tied to this rasterizer and screen.
    if (model == nullptr || screen >= mDXScreens.size()) return nullptr;
    return new DX8OptimizedModelInterface(model, this, screen);
}

bool DX8Rasterizer::HasDeviceVertexShader(unsigned long id, unsigned long screen) const
{
    // Numbers 32 to 383 can name a shader with a device handle. Others are refused before
    // mVertexShaders is indexed, so 31 and 384 both return false. The screen index must already be
    // valid.
    if (id < 32 || id >= 384) return false;
    const uint32_t handle = DX(screen).mVertexShaders[id];
    // A slot may hold a vertex format code in place of a created shader. Such a handle is not
    // zero, so it needs its own test.
    return handle != 0 && !IsFormatCodeHandle(handle);
}

long DX8Rasterizer::Draw(GEModel* model, unsigned long screen, bool alwaysVisible, GECachedRenderData* cache)
{
    // These checks come before the drawing access is entered, so the early return has nothing to
    // leave. Past this point the code runs straight down to the matching Leave.
    if (model == nullptr || screen >= mDXScreens.size() || DX(screen).mDevice == nullptr) return 1;
    GetDrawingAccess()->Enter();
    Set3DMode(screen);
    long result;
    // A shader number whose file could not be made keeps the fixed-function
    // format: its vertices must then be the 64-byte ones.
    if (!HasDeviceVertexShader(GetVertexShader(screen), screen)) {
        result = FFDrawModel(model, screen, alwaysVisible, cache);
    } else {
        // The index counts models in the order they are visited, with -1 for the root. Both shader
        // paths take it by reference and raise it once per model, which is how a submodel finds
        // its own cache record.
        long index = -1;
        // Only the root record's flag is looked at. It is set once the root has been drawn visibly
        // through VSDrawModel, so until then a supplied cache still goes through the full path.
        if (cache != nullptr && cache->mCacheValid != 0)
            result = VSDrawCachedModel(model, screen, alwaysVisible, cache, index);
        else
            result = VSDrawModel(model, screen, alwaysVisible, cache, index);
    }
    GetDrawingAccess()->Leave();
    return result;
}

void DX8Rasterizer::PlaceModel(GEModel* model, GETransformation& world, float& scale) const
{
    // With no parent on the stack the model's own transform is already its world transform.
    // Callers must place a model before pushing it, or it would be combined with itself.
    if (sTransformStack.empty()) {
        world = model->GetGraphicsTransform();
        scale = model->GetGraphicsScale();
        return;
    }
    const TransformStack& top = sTransformStack.back();
    // The model's own transform first, then its parent's world.
    top.mTransformation->MultiplyFully(model->GetGraphicsTransform(), world);
    // Scales multiply down the hierarchy: a model of scale 0.5 under a parent of accumulated scale
    // 2 gets 1.
    scale = model->GetGraphicsScale() * top.mScale;
}

// ====================================================================== fixed function

long DX8Rasterizer::FFDrawModel(GEModel* model, unsigned long screen, bool alwaysVisible, GECachedRenderData*)
{
    DX8RScreen& s = DX(screen);
    GETransformation world;
    float scale = 1.0f;
    PlaceModel(model, world, scale);
    // Pushed even when this model is hidden or out of view, because the submodels below are placed
    // relative to the top of the stack. The push object lives until the function returns, which
    // spans the recursion.
    DX8TransformPush push(&world, scale);
    long result = 0;
    if (model->GetShouldDraw()) {
        bool visible = true, clipped = false;
        // With alwaysVisible the test is skipped and the starting values stand: visible, with
        // clipping off.
        if (!alwaysVisible) IsPerspectiveModelVisible(model, scale, &GetViewport(screen), world, visible, clipped);
        if (visible) {
            // The drawing code reads polygon array 0 and the level 0 ranges, so the model is told
            // that level 0 is current.
            model->SetGraphicsCurrentLODIndex(0);
            s.mDevice->SetRenderState(RS::Clipping, clipped ? 1u : 0u);
            s.mDevice->SetTransform(d3d::TransformType::World, DX8ToMatrix(world));
            result = FFDrawMaterials(model, screen);
        }
    }
    // Submodels are visited whatever the outcome for their parent, each making its own visibility
    // test. The first result other than 0 ends the walk and is passed up.
    for (unsigned long i = 0; result == 0 && i < model->GetSubModelCount(); ++i)
        if (GEModel* sub = model->GetSubModel(i); sub != nullptr) result = FFDrawModel(sub, screen, alwaysVisible, nullptr);
    return result;
}

long DX8Rasterizer::FFDrawMaterials(GEModel* model, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const GEPolygonArray* polygons = model->GetPolygonIndexArray(0);
    // At a fraction of exactly 0 only the current frame contributes, so the plain copy is used and
    // the next frame's vertices are never read.
    const bool blended = model->GetFractionalFramePosition() != 0.0f;
    const bool bump = GetLighting(screen) == 2;
    long result = 0;
    for (unsigned long i = 0; i < model->GetMaterialCount(); ++i) {
        GEMaterial* material = model->GetMaterial(i);
        if (material == nullptr || !material->GetShouldDraw()) continue;
        const unsigned long polygonCount = material->GetPolygonRangeLength(0);
        const unsigned long vertexCount = material->GetVertexRangeLength();
        // A material's vertices go into the ring in a single lock, so one that exceeds the
        // capacity is skipped whole. Its triangles have no such limit, since DrawPolygonRuns
        // splits them.
        if (polygonCount == 0 || vertexCount > kDX8QuadVertexCapacity || !MaterialFits(*model, *material)) continue;
        Record(screen)->mScenePolys += polygonCount;
        // Lives for one pass of the loop, so the ambient settings hold for the texture, material
        // and draw calls below and are put back before the next material.
        AmbientOverride ambient(*this, *material, screen);
        SetTexture(material->GetTexture(), screen);
        const GEColor& c = material->GetBrightnessFactoredColor();
        d3d::Material m;
        // The two opacities multiply in the diffuse alpha: a half transparent material on a half
        // transparent model gives 0.5 * 0.5 = 0.25.
        m.diffuse = d3d::ColorValue{c.GetRed(), c.GetGreen(), c.GetBlue(),
                                    material->GetOpacity() * model->GetModelOpacity()};
        m.ambient = d3d::ColorValue{c.GetRed(), c.GetGreen(), c.GetBlue(), 1.0f};
        m.specular = m.emissive = d3d::ColorValue{0.0f, 0.0f, 0.0f, 0.0f};
        m.power = 0.0f;
        s.mDevice->SetMaterial(m);
        unsigned long first;
        if (blended)
            first = bump ? FFBumpmapAndSmoothModelVertices(model, material, screen)
                         : FFCopyAndSmoothModelVertices(model, material, screen);
        else
            first = bump ? FFBumpmapModelVertices(model, material, screen) : FFCopyModelVertices(model, material, screen);
        // A failed copy costs this material only; the loop goes on with the next one and leaves
        // result as it was.
        if (first == kDX8CopyFailed) continue;
        result = SetStreamSource(0, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8QuadVB].buffer), 64, screen);
        // The index returned by the copy is the ring position of the material's first vertex. It
        // goes along as the base vertex so that the triangles address the copy just written.
        DrawPolygonRuns(kDX8FFIndexBuffer, screen, *polygons, material->GetPolygonStartingIndex(0), polygonCount,
                        static_cast<uint32_t>(first), vertexCount);
    }
    return result;
}

void DX8Rasterizer::DrawPolygonRuns(unsigned long slot, unsigned long screen, const GEPolygonArray& polygons,
                                    unsigned long first, unsigned long count, uint32_t baseVertex,
                                    unsigned long vertexCount)
{
    DX8RScreen& s = DX(screen);
    // Splits the triangles into runs that the index ring takes one at a time. With a limit of R, a
    // count of 2R + 5 is drawn as R, R and 5. A count of 0 draws nothing.
    for (unsigned long done = 0; done < count;) {
        const unsigned long run = std::min(count - done, kDX8TrianglesPerRun);
        const unsigned long start = CopyPolygonsToRing(slot, screen, polygons, first + done, run, baseVertex);
        // Without indices the rest of the range cannot be drawn, so the remaining runs are
        // dropped. Runs already issued stay drawn.
        if (start == kDX8CopyFailed) return;
        const d3d::Result r =
            s.mDevice->DrawIndexedPrimitive(d3d::PrimitiveType::TriangleList, 0, static_cast<uint32_t>(vertexCount),
                                            static_cast<uint32_t>(start), static_cast<uint32_t>(run));
        // A failed draw call is recorded but does not stop the loop; later runs are still tried.
        if (d3d::Failed(r)) ESRecordNativeError(static_cast<unsigned long>(r));
        done += run;
    }
}

namespace {

// One 64-byte quad vertex: position, normal, colour and the texture
// coordinates of stages 0 to maxStage with the material's offsets and scales.
void WriteQuadVertex(unsigned char* o, const float* position, const float* normal, const GEMVertexArray& data,
                     unsigned long v, const GEMaterial& material, unsigned long maxStage)
{
    PutFloats(o, position, 3);
    PutFloats(o + 12, normal, 3);
    const uint32_t color = data.GetColor(v);
    std::memcpy(o + 24, &color, 4);
    // Texture coordinates start at byte 32 and take 8 bytes per stage. Stage 3 fills bytes 56 to
    // 63, the end of the vertex, so maxStage must not exceed 3.
    for (unsigned long k = 0; k <= maxStage; ++k) {
        const GETextureCoordinate& uv = data.GetUV(v, k);
        // Offset and scale are worked into the coordinate here: an offset of 0.25, a scale of 2
        // and a U of 0.5 write 1.25. The shader path stores the raw coordinate and passes these
        // factors as constants.
        const float out[2] = {material.GetUOffset(k) + material.GetUScale(k) * uv.GetU(),
                              material.GetVOffset(k) + material.GetVScale(k) * uv.GetV()};
        PutFloats(o + 32 + 8 * k, out, 2);
    }
}

void PositionAndNormal(const GEModel& model, const GEMFrameArray& frame, unsigned long v, float* position,
                       float* normal)
{
    // Positions go through the frame's point index into an array shared by the whole model, while
    // normals are read from the frame per vertex. The index is not checked here; PointsFit has to
    // pass first.
    const GE3DPoint& p = model.GetPointArray()[frame.GetPointIndex(v)];
    const GEVector& n = frame.GetNormal(v);
    position[0] = p.GetX();
    position[1] = p.GetY();
    position[2] = p.GetZ();
    normal[0] = n.GetX();
    normal[1] = n.GetY();
    normal[2] = n.GetZ();
}

// Blended between two frames by t; normals are not renormalised.
void BlendedPositionAndNormal(const GEModel& model, const GEMFrameArray& a, const GEMFrameArray& b, float t,
                              unsigned long v, float* position, float* normal)
{
    float pa[3], na[3], pb[3], nb[3];
    PositionAndNormal(model, a, v, pa, na);
    PositionAndNormal(model, b, v, pb, nb);
    for (int i = 0; i < 3; ++i) {
        // Plain linear weights: with t = 0.25, coordinates 4 and 8 give 0.75 * 4 + 0.25 * 8 = 5.
        // At t = 0 the result is frame a.
        position[i] = (1.0f - t) * pa[i] + t * pb[i];
        normal[i] = (1.0f - t) * na[i] + t * nb[i];
    }
}

// Whether every point index of the material's vertices in the frame names a
// point of the model.
bool PointsFit(const GEModel& model, const GEMFrameArray& frame, unsigned long first, unsigned long count)
{
    // The frame's size is checked before the loop, because the loop reads an index for each vertex
    // of the range. An empty range that starts inside the frame passes.
    if (first + count > frame.GetSize()) return false;
    for (unsigned long v = first; v < first + count; ++v)
        if (frame.GetPointIndex(v) >= model.GetPointCount()) return false;
    return true;
}

} // namespace

unsigned long DX8Rasterizer::FFCopyModelVertices(GEModel* model, GEMaterial* material, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const GEMFrameArray *current = nullptr, *next = nullptr;
    const unsigned long first = material->GetVertexStartingIndex(), count = material->GetVertexRangeLength();
    const GEMVertexArray* data = model->GetVertexData();
    // All checks are made before the lock, so a refusal leaves the ring untouched and no lock
    // open.
    if (count == 0 || data == nullptr || !FramesOf(*model, current, next) || !PointsFit(*model, *current, first, count))
        return kDX8CopyFailed;
    unsigned char* out = nullptr;
    if (FFLockQuadVB(count, screen, out) != 0) return kDX8CopyFailed;
    // Limited by the device's highest coordinate set and by the four pairs that fit into the
    // 64-byte vertex.
    const unsigned long maxStage = std::min<unsigned long>(s.mMaxTexCoordIndex, 3);
    for (unsigned long i = 0; i < count; ++i) {
        float p[3], n[3];
        PositionAndNormal(*model, *current, first + i, p, n);
        WriteQuadVertex(out + 64 * i, p, n, *data, first + i, *material, maxStage);
    }
    FFUnlockQuadVB(screen);
    // The position still points at the start of this block, since writing does not move it. It is
    // returned as the base vertex and then advanced by count vertices, not bytes, so the next copy
    // lands behind this one.
    const unsigned long at = s.mDynamic[kDX8QuadVB].position;
    s.mDynamic[kDX8QuadVB].position += count;
    return at;
}

unsigned long DX8Rasterizer::FFCopyAndSmoothModelVertices(GEModel* model, GEMaterial* material, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const GEMFrameArray *current = nullptr, *next = nullptr;
    const unsigned long first = material->GetVertexStartingIndex(), count = material->GetVertexRangeLength();
    const GEMVertexArray* data = model->GetVertexData();
    // Both frames are read for each vertex, so the point indices of both must be valid. When
    // FramesOf falls back to the current frame, the second test merely repeats the first.
    if (count == 0 || data == nullptr || !FramesOf(*model, current, next) ||
        !PointsFit(*model, *current, first, count) || !PointsFit(*model, *next, first, count))
        return kDX8CopyFailed;
    unsigned char* out = nullptr;
    if (FFLockQuadVB(count, screen, out) != 0) return kDX8CopyFailed;
    const unsigned long maxStage = std::min<unsigned long>(s.mMaxTexCoordIndex, 3);
    // The processor does the blending here, and the ring receives one finished vertex for each
    // source vertex. In the shader path both frames are sent and the weights go into a constant.
    const float t = model->GetFractionalFramePosition();
    for (unsigned long i = 0; i < count; ++i) {
        float p[3], n[3];
        BlendedPositionAndNormal(*model, *current, *next, t, first + i, p, n);
        WriteQuadVertex(out + 64 * i, p, n, *data, first + i, *material, maxStage);
    }
    FFUnlockQuadVB(screen);
    const unsigned long at = s.mDynamic[kDX8QuadVB].position;
    s.mDynamic[kDX8QuadVB].position += count;
    return at;
}

// ====================================================================== model stream rings

long DX8Rasterizer::VSLockModelVBs(unsigned long count, bool smoothed, unsigned long screen, unsigned char*& stream0,
                                   unsigned char*& stream1, unsigned char*& stream2)
{
    DX8RScreen& s = DX(screen);
    stream0 = stream1 = stream2 = nullptr;
    // Decided once, before any LockRing call touches the lead slot. With a capacity of 1000 and a
    // position of 900, 100 vertices still fit, while 200 force a discard.
    DynamicSlot& lead = s.mDynamic[kDX8ModelVB0];
    // The three streams share the first one's position and discard choice.
    const bool discard = lead.discardNext || lead.position + count > lead.capacity;
    // The second frame's stream is last in this list, so a copy without smoothing locks just the
    // first two entries. The list of output pointers follows the same order and must stay in step
    // with it.
    const unsigned long slots[3] = {kDX8ModelVB0, kDX8ModelVB2, kDX8ModelVB1};
    unsigned char** outs[3] = {&stream0, &stream2, &stream1};
    const unsigned long n = smoothed ? 3 : 2;
    unsigned long locked = 0;
    for (; locked < n; ++locked) {
        DynamicSlot& slot = s.mDynamic[slots[locked]];
        // The lead slot is locked by now, so its position is the one really in use. Copying it,
        // along with the earlier discard choice, keeps vertex i at the same index in each stream,
        // which a single base vertex requires.
        if (locked > 0) {
            slot.position = lead.position;
            slot.discardNext = discard;
        }
        void* data = nullptr;
        if (LockRing(s, slots[locked], count, screen, data) != 0) break;
        *outs[locked] = static_cast<unsigned char*>(data);
    }
    if (locked == n) return 0;
    // Undoes a partial lock: if the third stream fails, locked is 2 and the first two are
    // released. The caller then gets null pointers and must not call VSUnlockModelVBs.
    for (unsigned long i = 0; i < locked; ++i) UnlockRing(s, slots[i]);
    stream0 = stream1 = stream2 = nullptr;
    return 1;
}

long DX8Rasterizer::VSUnlockModelVBs(bool smoothed, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // Each stream is unlocked even if an earlier one reported an error, and the last error seen is
    // returned. The smoothed flag must match the one given to VSLockModelVBs, or a lock stays open
    // or one never taken is released.
    long result = UnlockRing(s, kDX8ModelVB0);
    if (const long r = UnlockRing(s, kDX8ModelVB2); r != 0) result = r;
    if (smoothed)
        if (const long r = UnlockRing(s, kDX8ModelVB1); r != 0) result = r;
    return result;
}

namespace {

unsigned long CopyToModelStreams(DX8Rasterizer& r, GEModel* model, GEMaterial* material, unsigned long screen,
                                 bool smoothed)
{
    DX8Rasterizer::DX8RScreen& s = r.DX(screen);
    const GEMFrameArray *current = nullptr, *next = nullptr;
    const unsigned long first = material->GetVertexStartingIndex(), count = material->GetVertexRangeLength();
    const GEMVertexArray* data = model->GetVertexData();
    if (count == 0 || data == nullptr || !FramesOf(*model, current, next) ||
        !PointsFit(*model, *current, first, count) || (smoothed && !PointsFit(*model, *next, first, count)))
        return kDX8CopyFailed;
    // The stream for the second frame stays null without smoothing, and the loop writes to it only
    // under the same flag.
    unsigned char *s0 = nullptr, *s1 = nullptr, *s2 = nullptr;
    if (r.VSLockModelVBs(count, smoothed, screen, s0, s1, s2) != 0) return kDX8CopyFailed;
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned long v = first + i;
        float p[3], n[3];
        PositionAndNormal(*model, *current, v, p, n);
        // Streams 0 and 1 share one layout of 24 bytes: position at 0, normal at 12. Vertex 2 of
        // the block therefore starts at byte 48.
        PutFloats(s0 + 24 * i, p, 3);
        PutFloats(s0 + 24 * i + 12, n, 3);
        if (smoothed) {
            PositionAndNormal(*model, *next, v, p, n);
            PutFloats(s1 + 24 * i, p, 3);
            PutFloats(s1 + 24 * i + 12, n, 3);
        }
        const uint32_t color = data->GetColor(v);
        // Colour and the first coordinate pair make up the 12 bytes of stream 2: 4 for the colour,
        // then two floats. They do not depend on the frame, so they are sent once even when two
        // frames are copied.
        std::memcpy(s2 + 12 * i, &color, 4);
        const GETextureCoordinate& uv = data->GetUV(v, 0);
        const float raw[2] = {uv.GetU(), uv.GetV()};
        PutFloats(s2 + 12 * i + 4, raw, 2);
    }
    r.VSUnlockModelVBs(smoothed, screen);
    const unsigned long at = s.mDynamic[kDX8ModelVB0].position;
    // All three positions move together, even when the second frame's stream was not written. A
    // block of 30 vertices at 100 leaves each of them at 130.
    for (unsigned long slot : {kDX8ModelVB0, kDX8ModelVB1, kDX8ModelVB2}) s.mDynamic[slot].position = at + count;
    return at;
}

} // namespace

unsigned long DX8Rasterizer::VSCopyModelToVB(GEModel* model, GEMaterial* material, unsigned long screen)
{
    return CopyToModelStreams(*this, model, material, screen, false);
}

unsigned long DX8Rasterizer::VSCopySmoothedModelToVB(GEModel* model, GEMaterial* material, unsigned long screen)
{
    return CopyToModelStreams(*this, model, material, screen, true);
}

// ====================================================================== vertex shaders

void DX8Rasterizer::ComputeShaderMatrices(ModelPlacement& p, unsigned long screen) const
{
    const DX8RScreen& s = DX(screen);
    const GEViewport& viewport = Record(screen)->mViewport;
    // The world matrix must be set before the call. The transpose comes first because the eye
    // point and the direction below are both passed through it.
    p.world.MakeTranspose(p.transposedWorld);
    s.mViewProjection.MultiplyFully(p.world, p.worldViewProjection);
    viewport.GetCameraInverse().MultiplyFully(p.world, p.worldView);
    const GETransformation& camera = viewport.GetCamera();
    GE3DPoint eye(camera.GetX(), camera.GetY(), camera.GetZ());
    p.transposedWorld.Apply(eye, p.eyePoint);
    GEVector look, model;
    // The camera looks along its own negative Y axis. That axis is turned by the camera and then
    // by the transposed world matrix, and is normalised at the end so the shader gets a unit
    // vector.
    camera.Apply(GEVector(0.0f, -1.0f, 0.0f), look);
    p.transposedWorld.Apply(look, model);
    model.Normalize();
    p.eyeDirection = model;
}

void DX8Rasterizer::LoadShaderMatrices(const ModelPlacement& p, float t, unsigned long screen)
{
    // Weights for the current and next frame, adding up to 1: a fraction of 0.25 gives 0.75 and
    // 0.25.
    float blend[4] = {1.0f - t, t, 0.0f, 0.0f};
    SetVertexShaderConstant(3, blend, 1, screen);
    // Matrices sit four registers apart, from 4 to 19. The world matrix is loaded twice, at 12 and
    // 16, with a different last argument. These numbers are a contract with the shaders and cannot
    // be moved on one side alone.
    SetVertexShaderConstant(4, p.worldViewProjection, screen, false);
    SetVertexShaderConstant(8, p.worldView, screen, false);
    SetVertexShaderConstant(12, p.world, screen, false);
    SetVertexShaderConstant(16, p.world, screen, true);
    SetVertexShaderConstant(20, p.eyePoint, screen);
    SetVertexShaderConstant(21, p.eyeDirection, screen);
}

void DX8Rasterizer::VSDrawMaterials(GEModel* model, const ModelPlacement& p, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    const unsigned long shaderClass = GetVertexShaderClass(GetVertexShader(screen));
    // Classes 2 and 4 read a second frame from stream 1, so that stream is bound for them in both
    // the optimised and the ring path.
    const bool twoFrames = shaderClass == 2 || shaderClass == 4;
    const bool smoothedCopy = GetVertexShader(screen) >= 36;
    const GEPolygonArray* polygons = model->GetPolygonIndexArray(0);
    for (unsigned long i = 0; i < model->GetMaterialCount(); ++i) {
        GEMaterial* material = model->GetMaterial(i);
        if (material == nullptr || !material->GetShouldDraw()) continue;
        const unsigned long polygonCount = material->GetPolygonRangeLength(0);
        const unsigned long vertexCount = material->GetVertexRangeLength();
        if (polygonCount == 0 || vertexCount > kDX8ModelVertexCapacity || !MaterialFits(*model, *material)) continue;
        Record(screen)->mScenePolys += polygonCount;
        AmbientOverride ambient(*this, *material, screen);
        SetTexture(material->GetTexture(), screen);
        const GEColor& c = material->GetBrightnessFactoredColor();
        float color[4] = {c.GetRed(), c.GetGreen(), c.GetBlue(), material->GetOpacity() * model->GetModelOpacity()};
        SetVertexShaderConstant(25, color, 1, screen);
        SetPixelShaderConstant(5, color, 1, screen);
        for (unsigned long k = 0; k < 4; ++k) {
            // Stage 0 is loaded in any case, later ones only up to the device's limit. With a
            // highest index of 1, registers 26 and 27 are set and the loop ends at k = 2.
            if (k > 0 && s.mMaxTexCoordIndex < k) break;
            // Scales come first and offsets second in the register, the counterpart of the
            // arithmetic WriteQuadVertex does on the processor.
            float stage[4] = {material->GetUScale(k), material->GetVScale(k), material->GetUOffset(k),
                              material->GetVOffset(k)};
            SetVertexShaderConstant(26 + k, stage, 1, screen);
        }
        UpdateVertexShaderConstants(screen);
        // Lights are moved into the model's own space with the same transposed matrix that the eye
        // data went through, so this has to be repeated for each model that is placed differently.
        UpdateLightsIntoModelSpace(p.transposedWorld, 1.0f / p.scale, screen, true, 0);
        UpdatePixelShaderConstants(screen);

        DX8OptimizedModelInterface* optimized = nullptr;
        if (GEModelInterfaceMap* map = model->GetInterfaceMap(); map != nullptr) {
            GEOptimizedModelInterface* found = map->GetInterface(this, screen);
            optimized = dynamic_cast<DX8OptimizedModelInterface*>(found);
            // An interface of another type is of no use here, so it is dereferenced at once. One
            // of the right type is kept until the end of the pass and dereferenced there.
            if (optimized == nullptr && found != nullptr) found->Dereference();
        }
        if (optimized != nullptr) optimized->Optimize();
        d3d::IndexBuffer* ownIndices = optimized != nullptr ? optimized->GetIndexBuffer(0) : nullptr;
        // The model's own buffers are used only if each one tested here exists; stream 1 counts
        // only for classes that read two frames. Otherwise the material is copied through the
        // rings, so a model that could not be optimised is still drawn.
        const bool own = optimized != nullptr && optimized->GetIsOptimized() && optimized->GetStream0() != nullptr &&
                         optimized->GetStream2() != nullptr && ownIndices != nullptr &&
                         (!twoFrames || optimized->GetStream1() != nullptr);
        if (own) {
            SetStreamSource(0, optimized->GetStream0(), 24, screen);
            if (twoFrames) SetStreamSource(1, optimized->GetStream1(), 24, screen);
            SetStreamSource(2, optimized->GetStream2(), 12, screen);
            if (model->GetIsPreparedForBumpmapping()) {
                if (shaderClass == 3) {
                    SetStreamSource(3, optimized->GetStream3(), 24, screen);
                } else if (shaderClass == 4) {
                    SetStreamSource(3, optimized->GetStream3(), 24, screen);
                    SetStreamSource(4, optimized->GetStream4(), 24, screen);
                }
            }
            // The material's first vertex serves as the base added to each index, so the draw call
            // can give its vertex range as starting at 0.
            SetIndices(ownIndices, static_cast<uint32_t>(material->GetVertexStartingIndex()), screen);
            const d3d::Result r = s.mDevice->DrawIndexedPrimitive(
                d3d::PrimitiveType::TriangleList, 0, static_cast<uint32_t>(vertexCount),
                static_cast<uint32_t>(3 * material->GetPolygonStartingIndex(0)), static_cast<uint32_t>(polygonCount));
            if (d3d::Failed(r)) ESRecordNativeError(static_cast<unsigned long>(r));
        } else {
            const unsigned long first = smoothedCopy ? VSCopySmoothedModelToVB(model, material, screen)
                                                     : VSCopyModelToVB(model, material, screen);
            if (first != kDX8CopyFailed) {
                SetStreamSource(0, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8ModelVB0].buffer), 24, screen);
                if (twoFrames)
                    SetStreamSource(1, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8ModelVB1].buffer), 24, screen);
                SetStreamSource(2, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8ModelVB2].buffer), 12, screen);
                DrawPolygonRuns(kDX8VSIndexBuffer, screen, *polygons, material->GetPolygonStartingIndex(0),
                                polygonCount, static_cast<uint32_t>(first), vertexCount);
            }
        }
        if (optimized != nullptr) optimized->Dereference();
    }
}

long DX8Rasterizer::VSDrawModel(GEModel* model, unsigned long screen, bool alwaysVisible, GECachedRenderData* cache,
                                long& index)
{
    GECachedRenderData* record = nullptr;
    // Picks where this model's results go. The root writes to the caller's record; a submodel
    // takes the child with its index, which is appended the first time round and reused later. For
    // a root with submodels A and C, where A contains B, the indices are A 0, B 1 and C 2.
    if (cache != nullptr && cache->mUseCache != 0) {
        const long children = static_cast<long>(cache->mChildren.size());
        if (index == -1) {
            record = cache;
        } else if (index == children) {
            cache->mChildren.emplace_back();
            record = &cache->mChildren.back();
        } else if (index >= 0 && index < children) {
            record = &cache->mChildren[static_cast<size_t>(index)];
        } else {
            record = cache;
        }
    }
    ModelPlacement p;
    PlaceModel(model, p.world, p.scale);
    DX8TransformPush push(&p.world, p.scale);
    // Stored before the visibility test, so the record has a current scale even for a model that
    // is not drawn.
    if (record != nullptr) record->mScale = p.scale;
    if (model->GetShouldDraw()) {
        bool visible = true, clipped = true;
        if (!alwaysVisible) IsPerspectiveModelVisible(model, p.scale, &GetViewport(screen), p.world, visible, clipped);
        if (record != nullptr) {
            record->mVisible = visible ? 1 : 0;
            record->mNeedsClipping = clipped ? 1 : 0;
        }
        if (visible) {
            model->SetGraphicsCurrentLODIndex(0);
            DX(screen).mDevice->SetRenderState(RS::Clipping, clipped ? 1u : 0u);
            ComputeShaderMatrices(p, screen);
            LoadShaderMatrices(p, model->GetFractionalFramePosition(), screen);
            if (record != nullptr) {
                record->mWorld = p.world;
                record->mTransposedWorld = p.transposedWorld;
                record->mWorldViewProjection = p.worldViewProjection;
                record->mWorldView = p.worldView;
                record->mEyePoint = p.eyePoint;
                record->mEyeDirection = p.eyeDirection;
                // Set only after the matrices have been stored, so a record whose model has never
                // been visible does not claim to hold them.
                record->mCacheValid = 1;
            }
            VSDrawMaterials(model, p, screen);
        }
    }
    // Raised outside the drawing block, so hidden and culled models use up an index as well.
    // VSDrawCachedModel counts the same way; if the two walks differed, submodels would read each
    // other's records. The record pointer is not used past this point, as the recursion may append
    // children and move the storage.
    ++index;
    long result = 0;
    for (unsigned long i = 0; result == 0 && i < model->GetSubModelCount(); ++i)
        if (GEModel* sub = model->GetSubModel(i); sub != nullptr)
            result = VSDrawModel(sub, screen, alwaysVisible, cache, index);
    return result;
}

long DX8Rasterizer::VSDrawCachedModel(GEModel* model, unsigned long screen, bool alwaysVisible,
                                      GECachedRenderData* cache, long& index)
{
    const long children = static_cast<long>(cache->mChildren.size());
    // Unlike VSDrawModel, this path never adds children. An index without a child record falls
    // back to the root's record.
    GECachedRenderData* record =
        index >= 0 && index < children ? &cache->mChildren[static_cast<size_t>(index)] : cache;
    ModelPlacement p;
    p.scale = record->mScale;
    bool visible, clipped;
    // The stored placement is taken over only when no parent is on the stack. Submodels always
    // find their parent there, because it is pushed before the recursion, so they are placed and
    // tested again on each draw.
    if (sTransformStack.empty()) {
        p.world = record->mWorld;
        p.transposedWorld = record->mTransposedWorld;
        p.worldViewProjection = record->mWorldViewProjection;
        p.worldView = record->mWorldView;
        visible = record->mVisible != 0;
        clipped = record->mNeedsClipping != 0;
    } else {
        // Writes straight into the record and then copies back, so the cache follows a submodel
        // that has moved relative to its parent.
        PlaceModel(model, record->mWorld, record->mScale);
        p.world = record->mWorld;
        p.scale = record->mScale;
        visible = true;
        clipped = false;
        if (!alwaysVisible) IsPerspectiveModelVisible(model, p.scale, &GetViewport(screen), p.world, visible, clipped);
        ComputeShaderMatrices(p, screen);
        record->mTransposedWorld = p.transposedWorld;
        record->mWorldViewProjection = p.worldViewProjection;
        record->mWorldView = p.worldView;
    }
    // Overrides the stored flags too, which may come from a draw in which the visibility test was
    // made and failed.
    if (alwaysVisible) {
        visible = true;
        clipped = false;
    }
    // The eye data always come as stored.
    p.eyePoint = record->mEyePoint;
    p.eyeDirection = record->mEyeDirection;
    // Comes after the stack was examined above, since pushing first would make each model look
    // like a submodel. From here on the submodels see this placement as their parent.
    DX8TransformPush push(&p.world, p.scale);
    if (model->GetShouldDraw() && visible) {
        model->SetGraphicsCurrentLODIndex(0);
        DX(screen).mDevice->SetRenderState(RS::Clipping, clipped ? 1u : 0u);
        LoadShaderMatrices(p, model->GetFractionalFramePosition(), screen);
        VSDrawMaterials(model, p, screen);
    }
    ++index;
    long result = 0;
    for (unsigned long i = 0; result == 0 && i < model->GetSubModelCount(); ++i)
        if (GEModel* sub = model->GetSubModel(i); sub != nullptr)
            result = VSDrawCachedModel(sub, screen, alwaysVisible, cache, index);
    return result;
}
