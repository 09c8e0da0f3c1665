// What GEModel derives from its geometry: normals, merged points, bounding
// volumes, height and width, shadow edges, bump-map tangents, tag-point order
// and names, transform-change flags, scale removal, frame-skip compaction and
// the per-draw graphics transform.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GEShadowVolume.h"

namespace {

// A per-vertex sum (GEVector has virtual members, so it is not kept in
// containers).
struct Sum {
    float v[3] = {0.0f, 0.0f, 0.0f};
    void Add(const GEVector& n)
    {
        v[0] += n.GetX();
        v[1] += n.GetY();
        v[2] += n.GetZ();
    }
    // Normalizing discards the length of the sum, so there is no need to divide by the number of
    // contributions: sums of (0, 0, 2) and (0, 0, 8) give the same index.
    unsigned short Quantized() const
    {
        GEVector n(v[0], v[1], v[2]);
        n.Normalize();
        return n.GetQuantizedVersionIndex();
    }
};

// The vertex index of corner k of triangle t of a material at a level.
inline unsigned long Corner(const GEPolygonArray* array, const GEMaterial* m, unsigned long t, int k)
{
    // Stored corner indices are relative to the material's first vertex, so that start is added to
    // get a model-wide vertex index. With a start of 100, corner 1 of triangle 2 reads element 7
    // of the array; a stored 5 there means vertex 105.
    return m->GetVertexStartingIndex() + array->GetData()[3 * t + k];
}

} // namespace

// Height is the largest z of any vertex in frame 0, not top minus bottom, and width is the largest
// distance from the z axis. Each submodel is measured first and its results are then folded into
// the parent's maxima.
void GEModel::ComputeModelHeightAndWidth()
{
    // Starting from the lowest float lets models whose vertices all have negative z give a correct
    // maximum. A model with no frames or vertices keeps this value, which cannot win over a real
    // measurement in a parent.
    float height = -std::numeric_limits<float>::max();
    float widthSquared = -std::numeric_limits<float>::max();
    if (mFrameCount > 0 && !mFrameArrays.empty()) {
        const GETransformation& t = mInternalTransforms[0];
        const GEMFrameArray* frame = mFrameArrays[0];
        for (unsigned long v = 0; v < mVertexCount; ++v) {
            GE3DPoint p;
            t.Apply(mPoints[frame->GetPointIndex(v)], p);
            height = std::max(height, p.GetZ());
            widthSquared = std::max(widthSquared, p.GetX() * p.GetX() + p.GetY() * p.GetY());
        }
    }
    // Squared distances are compared in the loop and the root is taken once: a vertex at x 3, y 4
    // gives 25, then a width of 5. The negative start value is passed through, since its root
    // would be NaN.
    float width = widthSquared >= 0.0f ? std::sqrt(widthSquared) : widthSquared;
    for (GEModel* s : mSubModels) {
        if (s == nullptr) continue;
        s->ComputeModelHeightAndWidth();
        height = std::max(height, s->mModelHeight);
        width = std::max(width, s->mModelWidth);
    }
    mModelHeight = height;
    mModelWidth = width;
}

void GEModel::ComputeBoundingBoxes()
{
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        const GEMFrameArray* frame = mFrameArrays[f];
        // The box is seeded from vertex 0 below, so a model without vertices has to leave before
        // that read; its boxes stay as they were.
        if (mVertexCount == 0) continue;
        GE3DPoint lo = mPoints[frame->GetPointIndex(0)];
        GE3DPoint hi = lo;
        for (unsigned long v = 1; v < mVertexCount; ++v) {
            const GE3DPoint& p = mPoints[frame->GetPointIndex(v)];
            lo.SetXYZ(std::min(lo.GetX(), p.GetX()), std::min(lo.GetY(), p.GetY()), std::min(lo.GetZ(), p.GetZ()));
            hi.SetXYZ(std::max(hi.GetX(), p.GetX()), std::max(hi.GetY(), p.GetY()), std::max(hi.GetZ(), p.GetZ()));
        }
        mBoundingBoxes[f].Define(lo, hi);
    }
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputeBoundingBoxes();
}

// Boxes have to be current before anything else here, because the centre is derived from them and
// the radii are then measured from that centre. One centre serves all frames, while each frame has
// its own radius.
void GEModel::ComputeBoundingVolumes()
{
    ComputeBoundingBoxes();
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputeBoundingVolumes();
    // Submodels are already done at this point, so a parent without frames still updates its
    // children. Leaving here also avoids dividing by a zero frame count.
    if (mFrameCount == 0) return;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        const GE3DPoint& lo = mBoundingBoxes[f].GetBottomLeftFront();
        const GE3DPoint& hi = mBoundingBoxes[f].GetTopRightBack();
        x += lo.GetX() + hi.GetX();
        y += lo.GetY() + hi.GetY();
        z += lo.GetZ() + hi.GetZ();
    }
    // Two corners were summed per frame, hence the factor of two. With x ranges of 0 to 2 and 2 to
    // 6 the sum is 10 and k is 1/4, giving 2.5, the mean of the two box centres 1 and 4.
    const float k = 1.0f / (2.0f * static_cast<float>(mFrameCount));
    mCenter.SetXYZ(x * k, y * k, z * k);
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        const GEMFrameArray* frame = mFrameArrays[f];
        float best = 0.0f;
        for (unsigned long v = 0; v < mVertexCount; ++v)
            best = std::max(best, mCenter.DistanceToSquared(mPoints[frame->GetPointIndex(v)]));
        mBoundingRadii[f] = std::sqrt(best);
    }
}

void GEModel::ComputeInternalTransformChanges()
{
    // A flag of 1 means the frame's transform differs from that of the following frame. The modulo
    // makes the last frame compare with frame 0, so a looping animation is covered.
    // PrepareTransforms reads these flags to decide whether blending is needed.
    for (unsigned long f = 0; f < mFrameCount; ++f)
        mTransformChanges[f] = mInternalTransforms[f] == mInternalTransforms[(f + 1) % mFrameCount] ? 0 : 1;
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputeInternalTransformChanges();
}

namespace {

// The result is deliberately left unnormalized: its length is twice the triangle's area. For
// corners (0,0,0), (2,0,0) and (0,2,0) the length is 4 and the area 2. Callers that need a unit
// normal normalize it themselves.
GEVector FaceVector(const GE3DPoint& a, const GE3DPoint& b, const GE3DPoint& c)
{
    const GEVector ab(b.GetX() - a.GetX(), b.GetY() - a.GetY(), b.GetZ() - a.GetZ());
    const GEVector ac(c.GetX() - a.GetX(), c.GetY() - a.GetY(), c.GetZ() - a.GetZ());
    GEVector n;
    ab.CrossProduct(ac, n);
    return n;
}

} // namespace

// Rebuilds both triangle and vertex normals from the level 0 triangles. A vertex normal sums the
// faces that use that vertex index, so two vertices at the same position but with different
// indices keep separate normals, which preserves hard edges and seams.
void GEModel::ComputeModelNormals()
{
    std::vector<Sum> sums(mVertexCount);
    const GEPolygonArray* array = mPolygonArrays.empty() ? nullptr : mPolygonArrays[0];
    for (unsigned long f = 0; f < mFrameCount && array != nullptr; ++f) {
        if (IsSkipped(f)) continue;
        GEMFrameArray* frame = mFrameArrays[f];
        // The sums are reused from frame to frame and must be cleared, or normals from earlier
        // frames would leak into this one.
        std::fill(sums.begin(), sums.end(), Sum());
        for (const GEMaterial* m : mMaterials) {
            const unsigned long first = m->GetPolygonStartingIndex(0);
            for (unsigned long t = first; t < first + m->GetPolygonRangeLength(0); ++t) {
                const unsigned long i0 = Corner(array, m, t, 0), i1 = Corner(array, m, t, 1), i2 = Corner(array, m, t, 2);
                const GEVector n = FaceVector(mPoints[frame->GetPointIndex(i0)], mPoints[frame->GetPointIndex(i1)],
                                              mPoints[frame->GetPointIndex(i2)]);
                GEVector unit = n;
                unit.Normalize();
                frame->SetPolyNormalIndex(t, unit.GetQuantizedVersionIndex());
                // The raw face vector is added, not the unit one, so larger triangles pull the
                // vertex normal harder towards their own direction. Adding the unit vector would
                // weight all faces equally and change the shading.
                sums[i0].Add(n);
                sums[i1].Add(n);
                sums[i2].Add(n);
            }
        }
        for (unsigned long v = 0; v < mVertexCount; ++v) {
            frame->SetNormalIndex(v, sums[v].Quantized());
        }
    }
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputeModelNormals();
}

// Gives the same triangle normals as ComputeModelNormals but leaves the vertex normals untouched,
// so it suits models whose vertex normals must be preserved.
void GEModel::ComputePolyNormals()
{
    const GEPolygonArray* array = mPolygonArrays.empty() ? nullptr : mPolygonArrays[0];
    for (unsigned long f = 0; f < mFrameCount && array != nullptr; ++f) {
        if (IsSkipped(f)) continue;
        GEMFrameArray* frame = mFrameArrays[f];
        for (const GEMaterial* m : mMaterials) {
            const unsigned long first = m->GetPolygonStartingIndex(0);
            for (unsigned long t = first; t < first + m->GetPolygonRangeLength(0); ++t) {
                GEVector n = FaceVector(mPoints[frame->GetPointIndex(Corner(array, m, t, 0))],
                                        mPoints[frame->GetPointIndex(Corner(array, m, t, 1))],
                                        mPoints[frame->GetPointIndex(Corner(array, m, t, 2))]);
                n.Normalize();
                frame->SetPolyNormalIndex(t, n.GetQuantizedVersionIndex());
            }
        }
    }
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputePolyNormals();
}

namespace {

// A position as a map key: equal floats give equal keys (0 and -0 alike), and
// the order is a total one whatever the values, damaged ones included.
using PointKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// Zero is tested by value because 0 and -0 compare equal but have different bits. The resulting
// order is not numeric: negative values sort after positive ones, as the sign is the top bit. The
// maps here need only a consistent order.
std::uint32_t KeyBits(float v) { return v == 0.0f ? 0u : std::bit_cast<std::uint32_t>(v); }

PointKey KeyOf(const GE3DPoint& p) { return PointKey(KeyBits(p.GetX()), KeyBits(p.GetY()), KeyBits(p.GetZ())); }

} // namespace

// Merges points at identical positions and redirects the frames' vertex indices. Returns 0 on
// success, or 9 if this model or a submodel would still have too many points, in which case
// nothing in the tree has been changed.
long GEModel::ComputeUniquePoints()
{
    std::map<PointKey, unsigned long> seen;
    std::vector<unsigned long> remap(mPointCount);
    std::vector<GE3DPoint> distinct;
    for (unsigned long p = 0; p < mPointCount; ++p) {
        const PointKey key = KeyOf(mPoints[p]);
        // The number offered is the slot the point would take in the distinct list; if the
        // position is already known, emplace keeps the earlier number. Points A, B, A therefore
        // give the list A, B and the remap 0, 1, 0.
        const auto [it, added] = seen.emplace(key, distinct.size());
        if (added) distinct.push_back(mPoints[p]);
        remap[p] = it->second;
    }
    // Indices are 16-bit: more distinct positions cannot be kept.
    if (distinct.size() > kMaxPoints) return 9;
    // All submodels are checked before the first write, so a failure deep in the tree cannot leave
    // some models merged and others not. This is also why the result of the recursive call at the
    // end can be ignored.
    for (GEModel* s : mSubModels)
        if (s != nullptr && s->ComputeUniquePointsCheck() != 0) return 9;
    // Remapped indices refer to the new list, so an index may go through the table only once, and
    // the point list is replaced only after the frames have been updated.
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        if (IsSkipped(f)) continue;
        GEMFrameArray* frame = mFrameArrays[f];
        for (unsigned long v = 0; v < mVertexCount; ++v)
            frame->SetPointIndex(v, static_cast<unsigned short>(remap[frame->GetPointIndex(v)]));
    }
    mPoints = std::move(distinct);
    mPointCount = static_cast<std::uint32_t>(mPoints.size());
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputeUniquePoints();
    return 0;
}

// Dry run for ComputeUniquePoints: it uses the same keys, so it counts the same distinct
// positions, but writes nothing.
long GEModel::ComputeUniquePointsCheck() const
{
    std::map<PointKey, bool> seen;
    for (const GE3DPoint& p : mPoints) seen.emplace(KeyOf(p), true);
    if (seen.size() > kMaxPoints) return 9;
    for (const GEModel* s : mSubModels)
        if (s != nullptr && s->ComputeUniquePointsCheck() != 0) return 9;
    return 0;
}

// Drops points that no remaining frame refers to and renumbers the rest in their old order. The
// map passed in is tested only for being empty; IsSkipped decides which frames count. Submodels
// are not visited.
void GEModel::RemapPointsForFrameSkipping(std::map<unsigned long, long>& skippedFrames)
{
    if (skippedFrames.empty()) return;
    std::vector<unsigned char> used(mPointCount, 0);
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        if (IsSkipped(f)) continue;
        const GEMFrameArray* frame = mFrameArrays[f];
        for (unsigned long v = 0; v < mVertexCount; ++v)
            if (frame->GetPointIndex(v) < mPointCount) used[frame->GetPointIndex(v)] = 1;
    }
    std::vector<unsigned long> remap(mPointCount, 0);
    std::vector<GE3DPoint> kept;
    for (unsigned long p = 0; p < mPointCount; ++p)
        if (used[p]) {
            // The size before the push is the point's new index. If points 0, 2 and 4 of five are
            // used, they become 0, 1 and 2. Entries for unused points stay 0 and are not read,
            // since no visited frame refers to them.
            remap[p] = kept.size();
            kept.push_back(mPoints[p]);
        }
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        if (IsSkipped(f)) continue;
        GEMFrameArray* frame = mFrameArrays[f];
        for (unsigned long v = 0; v < mVertexCount; ++v)
            if (frame->GetPointIndex(v) < mPointCount)
                frame->SetPointIndex(v, static_cast<unsigned short>(remap[frame->GetPointIndex(v)]));
    }
    mPoints = std::move(kept);
    mPointCount = static_cast<std::uint32_t>(mPoints.size());
}

// Lists each edge of a level once, together with the triangles that share it. A level that does
// not exist gives an empty list.
std::vector<GESVEdge> GEModel::CollectShadowEdges(unsigned long lod) const
{
    std::vector<GESVEdge> edges;
    if (lod >= mLODCount || mPolygonArrays[lod] == nullptr) return edges;
    const GEPolygonArray* array = mPolygonArrays[lod];
    // Edges found so far, by their vertex pair in either order.
    std::map<std::pair<unsigned short, unsigned short>, size_t> index;
    for (const GEMaterial* m : mMaterials) {
        const unsigned long first = m->GetPolygonStartingIndex(lod);
        for (unsigned long t = first; t < first + m->GetPolygonRangeLength(lod); ++t) {
            for (int k = 0; k < 3; ++k) {
                const auto a = static_cast<unsigned short>(Corner(array, m, t, k));
                const auto b = static_cast<unsigned short>(Corner(array, m, t, (k + 1) % 3));
                // Ordering the pair makes 1-2 and 2-1 the same key, so neighbouring triangles find
                // each other's edge whichever way they run along it.
                const auto key = std::minmax(a, b);
                const auto it = index.find({key.first, key.second});
                if (it != index.end()) {
                    GESVEdge& e = edges[it->second];
                    // The flag tells whether this triangle runs along the edge in its stored
                    // direction. Triangle (0, 1, 2) creates the edge 1 to 2; its neighbour (2, 1,
                    // 3) runs from 2 to 1 and is added with false.
                    e.AddPolygon(static_cast<unsigned short>(t), e.GetVertex1() == a);
                } else {
                    GESVEdge e;
                    e.SetVertex1(a);
                    e.SetVertex2(b);
                    e.AddPolygon(static_cast<unsigned short>(t), true);
                    // The edge's index must be taken before the push below; afterwards the size
                    // would already be one too high.
                    index.emplace(std::make_pair(key.first, key.second), edges.size());
                    edges.push_back(e);
                }
            }
        }
    }
    return edges;
}

// Drops this model's reference to any earlier volume before building a new one, so it can be
// called again for another level. A submodel without that level gets a volume with an empty edge
// list.
void GEModel::ComputeShadowVolume(unsigned long lod)
{
    if (mShadowVolume != nullptr) mShadowVolume->Dereference();
    mShadowVolume = new GEShadowVolume();
    mShadowVolume->AddEdgeList(CollectShadowEdges(lod));
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputeShadowVolume(lod);
}

// Builds per-vertex S and T vectors, the directions in which texture u and v grow across the
// surface, for each frame that is not skipped. Work is done once: the flag set at the end turns
// later calls into no-ops, for the submodels too.
void GEModel::PrepareForBumpmapping()
{
    if (mPreparedForBumpmapping) return;
    FreeBumpmapArrays();
    mBumpmapArrays.assign(mFrameCount, nullptr);
    const GEPolygonArray* array = mPolygonArrays.empty() ? nullptr : mPolygonArrays[0];
    std::vector<Sum> s(mVertexCount), tv(mVertexCount);
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        if (IsSkipped(f)) continue;
        auto* bump = new GEMBumpmapArray(mVertexCount);
        mBumpmapArrays[f] = bump;
        std::fill(s.begin(), s.end(), Sum());
        std::fill(tv.begin(), tv.end(), Sum());
        const GEMFrameArray* frame = mFrameArrays[f];
        // Corners count from their material's first vertex.
        for (const GEMaterial* m : mMaterials) {
            const unsigned long first = m->GetPolygonStartingIndex(0);
            for (unsigned long t = first; array != nullptr && t < first + m->GetPolygonRangeLength(0); ++t) {
                const unsigned long i[3] = {Corner(array, m, t, 0), Corner(array, m, t, 1), Corner(array, m, t, 2)};
                const GE3DPoint& A = mPoints[frame->GetPointIndex(i[0])];
                const GE3DPoint& B = mPoints[frame->GetPointIndex(i[1])];
                const GE3DPoint& C = mPoints[frame->GetPointIndex(i[2])];
                const GETextureCoordinate& ta = mVertexArray->GetUV(i[0], 0);
                const GETextureCoordinate& tb = mVertexArray->GetUV(i[1], 0);
                const GETextureCoordinate& tc = mVertexArray->GetUV(i[2], 0);
                const float a[3] = {A.GetX(), A.GetY(), A.GetZ()};
                const float b[3] = {B.GetX(), B.GetY(), B.GetZ()};
                const float c[3] = {C.GetX(), C.GetY(), C.GetZ()};
                for (int k = 0; k < 3; ++k) {
                    // Each axis is solved separately by treating position on that axis, u and v as
                    // a 3D space. The triangle's plane there gives the slopes. With positions 0,
                    // 2, 0 and uv (0,0), (1,0), (0,1), the cross product is (1, -2, 0), so
                    // position changes by 2 per unit of u and 0 per unit of v.
                    const GEVector e1(b[k] - a[k], tb.GetU() - ta.GetU(), tb.GetV() - ta.GetV());
                    const GEVector e2(c[k] - a[k], tc.GetU() - ta.GetU(), tc.GetV() - ta.GetV());
                    GEVector cr;
                    e1.CrossProduct(e2, cr);
                    // The x component depends only on the texture coordinates and is twice the
                    // triangle's signed uv area. It is thus the same for all three axes, and a
                    // triangle with almost no uv area adds nothing at all instead of dividing by
                    // nearly zero.
                    if (cr.GetX() >= -0.0001f && cr.GetX() <= 0.0001f) continue;
                    const float ds = -cr.GetY() / cr.GetX();
                    const float dt = -cr.GetZ() / cr.GetX();
                    for (unsigned long v : i) {
                        s[v].v[k] += ds;
                        tv[v].v[k] += dt;
                    }
                }
            }
        }
        for (unsigned long v = 0; v < mVertexCount; ++v) {
            bump->SetSVectorIndex(v, s[v].Quantized());
            bump->SetTVectorIndex(v, tv[v].Quantized());
        }
    }
    // A skipped frame borrows the array of the frame at its stored offset: an entry of 5 with
    // offset -2 gives frame 5 the array of frame 3. Several slots can therefore hold the same
    // pointer. This has to follow the loop that creates the arrays.
    for (const auto& [f, d] : mSkippedFrames) mBumpmapArrays[f] = mBumpmapArrays[f + d];
    for (GEModel* sub : mSubModels)
        if (sub != nullptr) sub->PrepareForBumpmapping();
    mPreparedForBumpmapping = true;
}

// Composes the draw matrix from the pre-model transform, the animation frame, the uniform scale
// and finally the post-model transform. Out-of-range frame numbers fall back to frame 0 for the
// current frame and to the current frame for the next.
void GEModel::PrepareTransforms()
{
    const unsigned long current = mGraphicsCurrentFrame < mFrameCount ? mGraphicsCurrentFrame : 0;
    const unsigned long next = mGraphicsNextFrame < mFrameCount ? mGraphicsNextFrame : current;
    const float t = mFractionalFramePosition;
    GETransformation frame = mInternalTransforms.empty() ? GETransformation() : mInternalTransforms[current];
    // Without a change flag, or exactly on a frame, the stored transform is used as it is, which
    // saves the quaternion work.
    if (!mTransformChanges.empty() && mTransformChanges[current] != 0 && t != 0.0f) {
        const GETransformation& a = mInternalTransforms[current];
        const GETransformation& b = mInternalTransforms[next];
        GEQuaternion qa(a), qb(b), q;
        qa.Slerp(qb, t, q);
        q.ConvertTo(frame);
        // A quaternion carries rotation only, so the position is blended separately and linearly,
        // after the conversion. At t = 0.25, x values of 0 and 8 give 2.
        frame.SetPosition((1.0f - t) * a.GetX() + t * b.GetX(), (1.0f - t) * a.GetY() + t * b.GetY(),
                          (1.0f - t) * a.GetZ() + t * b.GetZ());
    }
    GETransformation m(false);
    frame.Apply(mGraphicsPreModelTransform, m);
    float* e = m.GetData();
    // Only the 3x3 part is scaled; elements 12 to 14 are left alone, so resizing does not move the
    // model. The last column is then set to the 0, 0, 0, 1 of an affine matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) e[4 * r + c] *= mGraphicsScale;
    e[3] = e[7] = e[11] = 0.0f;
    e[15] = 1.0f;
    mGraphicsPostModelTransform.Apply(m, mGraphicsTransform);
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->PrepareTransforms();
}

// A cached matrix replaces the calculation for this model only; submodels have no entry in it and
// still compute their own. When storing, the matrix is computed first and then copied. A null
// cache means a plain calculation.
void GEModel::PrepareTransforms(GECachedRenderData* cache)
{
    if (cache != nullptr && cache->mUseCachedTransform) {
        mGraphicsTransform = cache->mTransform;
        for (GEModel* s : mSubModels)
            if (s != nullptr) s->PrepareTransforms();
        return;
    }
    PrepareTransforms();
    if (cache != nullptr && cache->mStoreTransform) {
        cache->mTransform = mGraphicsTransform;
        cache->mTransformStored = true;
    }
}

namespace {

// The length of one of the first three rows is the scale along that axis: a row of (3, 4, 0) has a
// scale of 5.
float RowLength(const GETransformation& t, int row)
{
    const float* e = t.GetData() + 4 * row;
    return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

} // namespace

// Moves the scale of one frame out of the transform and into the geometry. The factors passed in
// are those accumulated from the parents, so a row length of 2 under a parent factor of 3
// stretches this model's data by 6, and 6 is handed on to the submodels.
void GEModel::RemoveModelScale(unsigned long f, const GETransformation& parent, float sx, float sy, float sz)
{
    GETransformation& own = mInternalTransforms[f];
    GETransformation w(false);
    // The composed transform must be taken before the rows of own are normalized below, because
    // the new position and the submodels both need it with the scale still included.
    parent.Apply(own, w);
    const float s0 = RowLength(own, 0) * sx;
    const float s1 = RowLength(own, 1) * sy;
    const float s2 = RowLength(own, 2) * sz;
    GETransformation scale;
    scale.SetScale(s0, s1, s2);
    // Points and centre are shared by all frames, so they are scaled once, during frame 0. Doing
    // it for each frame would multiply the scale in again every time.
    if (f == 0) {
        GE3DPoint c;
        scale.Apply(mCenter, c);
        mCenter = c;
        for (GE3DPoint& p : mPoints) {
            GE3DPoint q;
            scale.Apply(p, q);
            p = q;
        }
    }
    // A sphere cannot stretch unevenly, so the largest factor is used to keep the scaled points
    // inside it.
    mBoundingRadii[f] *= std::max(s0, std::max(s1, s2));
    GEBoundingBox box;
    mBoundingBoxes[f].Transform(scale, box);
    mBoundingBoxes[f] = box;
    if (!IsSkipped(f)) {
        GEMFrameArray* frame = mFrameArrays[f];
        for (unsigned long v = 0; v < mVertexCount; ++v) {
            const GEVector& n = frame->GetNormal(v);
            GEVector m(n.GetX() * s0, n.GetY() * s1, n.GetZ() * s2);
            m.Normalize();
            frame->SetNormalIndex(v, m.GetQuantizedVersionIndex());
        }
        for (unsigned long i = 0; i < mTagPointCount; ++i) {
            GE3DPoint q;
            scale.Apply(mTagPoints[f][i], q);
            mTagPoints[f][i] = q;
        }
    }
    float* e = own.GetData();
    // Lengths are measured before any element is divided, since measuring again midway through a
    // row would give a different divisor. A row of zero length is left alone to avoid dividing by
    // zero.
    const float lengths[3] = {RowLength(own, 0), RowLength(own, 1), RowLength(own, 2)};
    for (int r = 0; r < 3; ++r)
        if (lengths[r] != 0.0f)
            for (int c = 0; c < 3; ++c) e[4 * r + c] /= lengths[r];
    own.SetPosition(w.GetX() - parent.GetX(), w.GetY() - parent.GetY(), w.GetZ() - parent.GetZ());
    for (GEModel* s : mSubModels)
        if (s != nullptr && f < s->mFrameCount) s->RemoveModelScale(f, w, s0, s1, s2);
}

void GEModel::RemoveScale()
{
    const GETransformation identity;
    for (unsigned long f = 0; f < mFrameCount; ++f) RemoveModelScale(f, identity, 1.0f, 1.0f, 1.0f);
    SetGraphicsCurrentFrame(0);
}

// Selection sort on the first character of each name, compared as signed, so bytes from 0x80 up
// come before ASCII. Names and the points of each frame that is not skipped are swapped together,
// as both are addressed by the same index.
void GEModel::SortTagPoints()
{
    for (unsigned long i = 0; i < mTagPointCount; ++i) {
        unsigned long best = i;
        for (unsigned long j = i + 1; j < mTagPointCount; ++j)
            if (static_cast<signed char>(mTagPointNames[j][0]) < static_cast<signed char>(mTagPointNames[best][0]))
                best = j;
        if (best == i) continue;
        std::swap(mTagPointNames[i], mTagPointNames[best]);
        for (unsigned long f = 0; f < mFrameCount; ++f)
            if (!IsSkipped(f)) std::swap(mTagPoints[f][i], mTagPoints[f][best]);
    }
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->SortTagPoints();
}

// Renumbers tag names that end in an underscore and a number, counting from 1 for each base name
// in list order, so sorting has to come first. Names without such an ending are left as they are.
void GEModel::ValidateTagPoints()
{
    SortTagPoints();
    std::vector<GEMTagPointData*> list;
    GetTagPointData(list);
    std::map<std::string, int> changed;
    for (GEMTagPointData* d : list) {
        UWideString& name = d->mModel->mTagPointNames[d->mIndex];
        const std::string text(static_cast<const char*>(name));
        const size_t cut = text.rfind('_');
        if (cut != std::string::npos) {
            int number = 0;
            // The parsed number only shows that digits follow the underscore; its value is not
            // used. Tag_Gun_07 has the base tag_gun and becomes tag_gun_01 if it is the first with
            // that base. The lower-cased base is also what gets written back.
            if (std::sscanf(text.c_str() + cut + 1, "%d", &number) == 1) {
                std::string base = text.substr(0, cut);
                for (char& c : base)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                const int n = ++changed[base];
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "_%.2d", n);
                name = (base + buffer).c_str();
            }
        }
        // The list entries belong to this function once GetTagPointData has filled the list, so
        // each is deleted whether or not its name changed.
        delete d;
    }
}

// Returns false as soon as a level 0 triangle has two corners at the same position in some frame.
// Positions are compared, not indices, so different points with equal coordinates count too.
// Models without triangles pass.
bool GEModel::Verify()
{
    const GEPolygonArray* array = mPolygonArrays.empty() ? nullptr : mPolygonArrays[0];
    for (unsigned long f = 0; f < mFrameCount && array != nullptr; ++f) {
        const GEMFrameArray* frame = mFrameArrays[f];
        for (const GEMaterial* m : mMaterials) {
            const unsigned long first = m->GetPolygonStartingIndex(0);
            for (unsigned long t = first; t < first + m->GetPolygonRangeLength(0); ++t) {
                const GE3DPoint& a = mPoints[frame->GetPointIndex(Corner(array, m, t, 0))];
                const GE3DPoint& b = mPoints[frame->GetPointIndex(Corner(array, m, t, 1))];
                const GE3DPoint& c = mPoints[frame->GetPointIndex(Corner(array, m, t, 2))];
                if (a == b || b == c || a == c) return false;
            }
        }
    }
    for (GEModel* s : mSubModels)
        if (s != nullptr && !s->Verify()) return false;
    return true;
}
