// Stencil shadows: models' shadow volumes queued or cached, the two stencil
// passes over them (front faces count up, back faces down) and the one quad
// that darkens the counted pixels.

#include "DX8Rasterizer.h"
#include "DX8ShadowVolumeInterface.h"
#include "corvane/error/ESError.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/util/UMFastMath.h"

// Draws shadows by turning the silhouette edges of models into extruded volumes and counting these
// in the stencil buffer. QueueShadow walks a model and its sub-models, and BuildShadow writes the
// volumes into two dynamic buffers or hands them to the shadow interface for caching. The buffers
// stay locked from one model to the next, and their slot positions tell how much is queued.
// DrawShadows with a colour unlocks, draws and empties the queue; with apply set it then shades
// the counted pixels, so models must be queued before that call.
GEShadowVolumeInterface* DX8Rasterizer::CreateShadowVolumeInterface(GEShadowVolume* volume, unsigned long screen)
{
    if (volume == nullptr || screen >= mDXScreens.size()) return nullptr;
    return new DX8ShadowVolumeInterface(volume, this, screen);
}

// ====================================================================== queue locks

long DX8Rasterizer::FFLockShadowVolumeIndexBuffer(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    DynamicSlot& slot = s.mDynamic[kDX8ShadowIndexBuffer];
    // Returns 1 without locking if there is no buffer or if the screen is lost during a restart;
    // BuildShadow then skips the model.
    if (slot.buffer == nullptr || (GetRestarting() && TestIfScreenIsLost(screen) != 0)) return 1;
    uint8_t* p = nullptr;
    // Offset and size 0 lock the whole buffer, and Discard gives up its old contents. Queued
    // indices must therefore be drawn before this call, and the position starts again at 0.
    const d3d::Result r = static_cast<d3d::IndexBuffer*>(slot.buffer)->Lock(0, 0, &p, d3d::Lock::Discard);
    if (d3d::Failed(r)) {
        ESRecordNativeError(static_cast<unsigned long>(r));
        return 1;
    }
    s.mShadowIndexLock = reinterpret_cast<uint16_t*>(p);
    slot.position = 0;
    return 0;
}

long DX8Rasterizer::FFLockShadowVolumeVertexBuffer(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    DynamicSlot& slot = s.mDynamic[kDX8ShadowVB];
    if (slot.buffer == nullptr || (GetRestarting() && TestIfScreenIsLost(screen) != 0)) return 1;
    uint8_t* p = nullptr;
    // Works as the index lock does. The two buffers are locked separately, so one can be locked
    // while the other has failed.
    const d3d::Result r = static_cast<d3d::VertexBuffer*>(slot.buffer)->Lock(0, 0, &p, d3d::Lock::Discard);
    if (d3d::Failed(r)) {
        ESRecordNativeError(static_cast<unsigned long>(r));
        return 1;
    }
    s.mShadowVertexLock = p;
    slot.position = 0;
    return 0;
}

long DX8Rasterizer::FFUnlockShadowVolumeIndexBuffer(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // A null pointer means not locked, so DrawShadows can call this whether or not anything was
    // queued. The pointer is cleared before the unlock, so the next build locks again whatever the
    // unlock returns.
    if (s.mShadowIndexLock == nullptr) return 0;
    s.mShadowIndexLock = nullptr;
    return UnlockRing(s, kDX8ShadowIndexBuffer);
}

long DX8Rasterizer::FFUnlockShadowVolumeVertexBuffer(unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mShadowVertexLock == nullptr) return 0;
    s.mShadowVertexLock = nullptr;
    return UnlockRing(s, kDX8ShadowVB);
}

// ====================================================================== building

long DX8Rasterizer::QueueShadow(GEModel* model, const GEColor& color, const GEVector& direction, float strength,
                                float distance, unsigned long screen, bool cacheable,
                                std::map<UWideString, unsigned long>* names)
{
    // The result is 0 on every path, so a caller cannot tell a skipped model from a queued one.
    if (model == nullptr || screen >= mDXScreens.size() || DX(screen).mDevice == nullptr) return 0;
    GEShadowVolume* volume = model->GetExistingShadowVolume();
    if (volume == nullptr) {
        // The volume is computed on first use, and the model then holds it for later calls.
        model->ComputeShadowVolume(0);
        volume = model->GetExistingShadowVolume();
    }
    if (volume == nullptr || volume->GetInterfaceMap() == nullptr) return 0;
    GEShadowVolumeInterface* found = volume->GetInterfaceMap()->GetInterface(this, screen);
    // The interface found may be of another kind. Either way the reference from GetInterface is
    // given back, here at once or at the end of the method.
    auto* shadow = dynamic_cast<DX8ShadowVolumeInterface*>(found);
    if (shadow == nullptr) {
        if (found != nullptr) found->Dereference();
        return 0;
    }
    shadow->SetCurrentTime(GetCurrentSceneTime(screen));
    Set3DMode(screen);
    GETransformation world;
    float scale = 1.0f;
    PlaceModel(model, world, scale);
    {
        // Lives to the end of this block, so it covers the recursive calls for the sub-models as
        // well as this model's own volume.
        DX8TransformPush push(&world, scale);
        bool room = true;
        // A model that is not drawn itself still has its sub-models queued.
        if (model->GetShouldDraw())
            room = BuildShadow(model, *shadow, world, scale, direction, distance, color, cacheable, screen);
        // Becomes false only when the cache has no room, and the sub-models are then left out too.
        // They are queued with cacheable false, so only the top model can meet that case.
        if (room)
            for (unsigned long i = 0; i < model->GetSubModelCount(); ++i)
                if (GEModel* sub = model->GetSubModel(i); sub != nullptr)
                    QueueShadow(sub, color, direction, strength, distance, screen, false, names);
    }
    shadow->Dereference();
    return 0;
}

// Finds the edges between a lit and an unlit polygon and adds a quad for each. Returns false only
// if the cache has no room; a model that is skipped, or whose buffers cannot be locked, returns
// true so that its sub-models still get their turn.
bool DX8Rasterizer::BuildShadow(GEModel* model, DX8ShadowVolumeInterface& shadow, const GETransformation& world,
                                float scale, const GEVector& direction, float distance, const GEColor& color,
                                bool cacheable, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    GEShadowVolume* volume = model->GetExistingShadowVolume();
    const unsigned long frames = model->GetFrameCount();
    const unsigned long current = model->GetGraphicsCurrentFrame();
    // A next frame out of range is replaced by the current one, so the blend between frames has no
    // effect.
    const unsigned long next = model->GetGraphicsNextFrame() < frames ? model->GetGraphicsNextFrame() : current;
    if (current >= frames || model->GetFrameData(current) == nullptr ||
        volume->Check(model->GetPolygonCount(0), model->GetVertexCount()) != 0)
        return true;
    GEMFrameArray* currentFrame = model->GetFrameData(current);
    GEMFrameArray* nextFrame = model->GetFrameData(next);
    const float t = model->GetFractionalFramePosition();

    DX8ShadowVolumeRenderData* record = nullptr;
    if (cacheable) {
        const float* m = world.GetData();
        // The key holds what shapes the volume: orientation, light direction, frames, fraction,
        // distance and scale. Position is left out on purpose, so a model that has only moved
        // finds its volume again.
        DX8ShadowVolumeCacheKey key;
        // The middle angle is an arcsine written with an arccosine: for m[6] = 0.5, arccos(-0.5)
        // is 2.0944, and less 1.5708 that leaves 0.5236.
        key.SetOrientation(
            GEOrientation(UMArcTan2(m[1], m[0]), UMArcCos(-m[6]) - 1.5707964f, UMArcTan2(m[2], m[0])));
        key.SetShadowDirection(direction);
        key.SetCurrentFrame(static_cast<uint32_t>(current));
        key.SetNextFrame(static_cast<uint32_t>(model->GetGraphicsNextFrame()));
        key.SetFractionalFrame(t);
        key.SetDistance(distance);
        key.SetScale(scale);
        bool noRoom = false;
        const bool found = shadow.GetCachedShadowVolume(key, record, noRoom);
        if (noRoom) return false;
        if (found && record->GetReadyToRender()) {
            shadow.Fill(record);
            // A translation alone is enough, because the cached points already include the model's
            // rotation.
            GETransformation at;
            at.SetPosition(world.GetX(), world.GetY(), world.GetZ());
            DrawShadows(record->GetIndexBuffer(), record->GetVertexBuffer(), record->GetIndexCount(),
                        record->GetVertexCount(), at, screen);
            return true;
        }
        // An entry that is not ready gives up its old data before the volume is built again below.
        shadow.ReleaseCachedData(record);
    }

    // The direction in model space selects the lit triangles; points go to
    // world space (without the translation for a cached volume, which is
    // drawn where the model stands).
    GETransformation transposed;
    // The transpose of a rotation is its inverse, so one transformed direction can be tested
    // against the untouched model normals.
    world.MakeTranspose(transposed);
    GEVector lightInModel;
    transposed.Apply(direction, lightInModel);
    const GEVector extrusion(direction.GetX() * distance, direction.GetY() * distance, direction.GetZ() * distance);

    // Every edge can give 4 vertices and 6 indices: a cached volume must fit
    // the queue whole, so room for all of them is made first; a volume too
    // large for the queue is built uncached and flushed as it goes.
    const unsigned long edges = volume->GetEdgeCount();
    DynamicSlot& indexSlot = s.mDynamic[kDX8ShadowIndexBuffer];
    DynamicSlot& vertexSlot = s.mDynamic[kDX8ShadowVB];
    // For 100 edges this needs 600 free indices and 400 free vertices. If either is lacking, the
    // queue is drawn without the shading quad and starts again at 0.
    if (indexSlot.position + 6 * edges > kDX8ShadowIndexCapacity ||
        vertexSlot.position + 4 * edges > kDX8ShadowVertexCapacity)
        DrawShadows(color, 0.0f, screen, false);
    // Has to be settled before the points are placed: an uncached volume shares the queue with
    // others and needs its world position.
    if (6 * edges > kDX8ShadowIndexCapacity || 4 * edges > kDX8ShadowVertexCapacity) cacheable = false;
    GETransformation points = world;
    if (cacheable) points.SetPosition(0.0f, 0.0f, 0.0f);

    // Locks only what is not locked yet, so a queue left open by the previous model is continued.
    // It runs again after a flush, because PrepareData needs the new pointers and positions.
    auto lock = [&] {
        if (s.mShadowIndexLock == nullptr && FFLockShadowVolumeIndexBuffer(screen) != 0) return false;
        if (s.mShadowVertexLock == nullptr && FFLockShadowVolumeVertexBuffer(screen) != 0) return false;
        shadow.PrepareData(s.mShadowIndexLock, s.mShadowVertexLock, indexSlot.position, vertexSlot.position);
        // A cached volume is drawn from its own vertex buffer, so its indices count from 0 and not
        // from the queue position.
        if (cacheable) shadow.SetVertexIndexOffset(0);
        return true;
    };
    if (!lock()) return true;
    shadow.SetTemporaryModel(model);
    shadow.SetTemporaryVertexArrayCurrent(currentFrame);
    shadow.SetTemporaryVertexArrayNext(nextFrame);
    shadow.SetBuild(points, extrusion, t, t > 0.0f);

    bool flushed = false;
    const GESVEdge* list = volume->GetEdgeList();
    for (unsigned long e = 0; e < edges; ++e) {
        const GESVEdge& edge = list[e];
        unsigned long lit = 0;
        bool winding = false;
        // An edge is on the silhouette if exactly one of its first two polygons is lit, that is,
        // its normal points against the light. With direction (0, 0, -1) a normal of (0, 0, 1)
        // gives -1 and is lit. Two lit polygons or none make an inner edge. An edge with a single
        // polygon counts when that one is lit.
        for (unsigned short k = 0; k < edge.GetPolygonCount() && k < 2 && lit < 2; ++k) {
            const unsigned short polygon = edge.GetPolygonIndex(k);
            if (polygon >= currentFrame->GetPolyCount()) continue;
            const GEVector& n = currentFrame->GetPolyNormal(polygon);
            if (n.GetX() * lightInModel.GetX() + n.GetY() * lightInModel.GetY() + n.GetZ() * lightInModel.GetZ() <
                0.0f) {
                // The winding is taken from the lit polygon, as it decides which way round the new
                // quad faces.
                if (lit == 0) winding = edge.GetWinding(k);
                ++lit;
            }
        }
        if (lit != 1) continue;
        if (shadow.GetShouldFlushData()) {
            // The positions must include the pending data before the flush, since DrawShadows
            // draws only as much as they state.
            indexSlot.position += shadow.GetIndexCount();
            vertexSlot.position += shadow.GetVertexCount();
            DrawShadows(color, 0.0f, screen, false);
            if (!lock()) return true;
            // Part of the volume has now left the buffers, so what remains can no longer be cached
            // as a whole.
            flushed = true;
        }
        unsigned long v[4];
        shadow.GetVertexIndices(edge.GetVertex1(), v[0], v[2]);
        shadow.GetVertexIndices(edge.GetVertex2(), v[1], v[3]);
        shadow.AddPolygons(v, winding);
    }
    // Queued data moves the positions on so that the next model is appended behind it. A volume
    // that goes to the cache leaves them alone, and the next model writes over the same space.
    if (!cacheable || flushed) {
        indexSlot.position += shadow.GetIndexCount();
        vertexSlot.position += shadow.GetVertexCount();
    } else if (shadow.GetIndexCount() != 0 && shadow.GetVertexCount() != 0) {
        shadow.CacheData(record, s.mShadowIndexLock, s.mShadowVertexLock, screen);
    }
    return true;
}

// ====================================================================== drawing

long DX8Rasterizer::DrawShadows(d3d::IndexBuffer* indices, d3d::VertexBuffer* vertices, unsigned long indexCount,
                                unsigned long vertexCount, const GETransformation& world, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr || indices == nullptr || vertices == nullptr || indexCount < 3) return 9;
    // Saved for the end of the method. Texture, streams, indices, shaders and shading colour
    // source are not put back, so later draws must select their own.
    const GEColor ambient = GetAmbientColor();
    const float intensity = GetAmbientIntensity();
    unsigned long source = 0, destination = 0;
    GetBlending(source, destination, screen);
    const unsigned long culling = GetCulling(), zBuffer = GetZBuffer(screen), zCompare = GetZCompare(screen);

    Set3DMode(screen);
    s.mDevice->SetTransform(d3d::TransformType::World, DX8ToMatrix(world));
    s.mDevice->SetRenderState(d3d::RS::Clipping, 1);
    SetTexture(nullptr, screen);
    SetShadingColorSource(1, screen);
    // This result is what the method returns; a failed draw is only recorded.
    const long result = SetStreamSource(0, vertices, 12, screen);
    SetIndices(indices, 0, screen);
    SetVertexShader(1, screen);
    SetPixelShader(0, screen);
    SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), screen);
    SetAmbientIntensity(1.0f, screen);
    SetBlending(0, 1, screen);
    SetZBuffer(2, screen);
    SetZCompare(1, screen);
    SetStencilBufferState(1, screen);
    SetStencilBufferValueReference(1, screen);
    // Seven bits are counted and written; the eighth bit of the stencil value is left alone.
    SetStencilBufferValueMask(127, screen);
    SetStencilBufferValueWriteMask(127, screen);
    SetStencilBufferCompareState(7, screen);
    SetStencilBufferOperationFail(0, screen);
    SetStencilBufferOperationZFail(0, screen);
    // Only faces that pass the depth test count. A pixel inside the volume has the front face
    // before it and the back face behind it, so it keeps 1; a pixel behind the whole volume gets
    // +1 and -1 and ends at 0.
    SetStencilBufferOperationPass(3, screen);
    auto draw = [&] {
        const d3d::Result r =
            s.mDevice->DrawIndexedPrimitive(d3d::PrimitiveType::TriangleList, 0, static_cast<uint32_t>(vertexCount), 0,
                                            static_cast<uint32_t>(indexCount / 3));
        if (d3d::Failed(r)) ESRecordNativeError(static_cast<unsigned long>(r));
    };
    draw();
    SetStencilBufferOperationPass(4, screen);
    SetCulling(2);
    draw();
    SetStencilBufferState(0, screen);
    SetAmbientColor(ambient, screen);
    SetAmbientIntensity(intensity, screen);
    SetBlending(source, destination, screen);
    SetCulling(culling);
    SetZBuffer(zBuffer, screen);
    SetZCompare(zCompare, screen);
    return result;
}

// With apply false this only flushes the queue, and colour and strength are not used. The result
// concerns the queued draw alone: it is 9 if nothing was queued, even when the shading quad is
// drawn.
long DX8Rasterizer::DrawShadows(const GEColor& color, float strength, unsigned long screen, bool apply)
{
    if (screen >= mDXScreens.size()) return 9;
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return 9;
    DynamicSlot& indexSlot = s.mDynamic[kDX8ShadowIndexBuffer];
    DynamicSlot& vertexSlot = s.mDynamic[kDX8ShadowVB];
    const bool queued = indexSlot.position != 0 && vertexSlot.position != 0;
    // The queue is unlocked whenever it was locked, so that it is never
    // left locked over a frame.
    FFUnlockShadowVolumeIndexBuffer(screen);
    FFUnlockShadowVolumeVertexBuffer(screen);
    long result = 9;
    // Queued points are already in world space, hence the identity transformation.
    if (queued)
        result = DrawShadows(static_cast<d3d::IndexBuffer*>(indexSlot.buffer),
                             static_cast<d3d::VertexBuffer*>(vertexSlot.buffer), indexSlot.position,
                             vertexSlot.position, GETransformation(), screen);
    indexSlot.position = 0;
    vertexSlot.position = 0;
    if (!apply) return result;

    // Blends from white to the shadow colour: strength 0.5 and red 0.2 give 0.5 + 0.1 = 0.6, while
    // strength 0 gives 1 in each channel.
    const float k = 1.0f - strength;
    const GEColor shade(k + strength * color.GetRed(), k + strength * color.GetGreen(), k + strength * color.GetBlue());
    // Read after the queued draw, which has by then restored its own changes, so these are the
    // caller's settings.
    unsigned long source = 0, destination = 0;
    GetBlending(source, destination, screen);
    const unsigned long lighting = GetLighting(screen), fog = GetFog(screen), culling = GetCulling();
    const unsigned long zCompare = GetZCompare(screen), zBuffer = GetZBuffer(screen);
    const unsigned long alphaTesting = GetAlphaTesting(screen);
    const GEColor ambient = GetAmbientColor();
    const float intensity = GetAmbientIntensity();

    SetStencilBufferState(1, screen);
    // Reference and masks match the counting passes, so the quad is tested against the same seven
    // bits they wrote.
    SetStencilBufferValueReference(1, screen);
    SetStencilBufferValueMask(127, screen);
    SetStencilBufferValueWriteMask(127, screen);
    SetStencilBufferCompareState(2, screen);
    SetStencilBufferOperationFail(0, screen);
    SetStencilBufferOperationZFail(0, screen);
    SetStencilBufferOperationPass(1, screen);
    switch (GetModulateBlendMode(screen)) {
    case 1: SetBlending(8, 0, screen); break;
    case 2: SetBlending(0, 2, screen); break;
    default: SetBlending(4, 5, screen); break;
    }
    SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), screen);
    SetAmbientIntensity(1.0f, screen);
    SetCulling(2);
    SetFog(0, screen);
    SetLighting(0, screen);
    SetZBuffer(0, screen);
    SetZCompare(7, screen);
    SetShadingColorSource(1, screen);
    SetAlphaTesting(0, screen);
    DrawScreenQuad(shade, 1.0f, screen);
    SetStencilBufferState(0, screen);
    SetAlphaTesting(alphaTesting, screen);
    SetAmbientColor(ambient, screen);
    SetAmbientIntensity(intensity, screen);
    SetBlending(source, destination, screen);
    SetCulling(culling);
    SetFog(fog, screen);
    SetLighting(lighting, screen);
    SetZCompare(zCompare, screen);
    SetZBuffer(zBuffer, screen);
    return result;
}
