/*
 * Tests a placed and scaled model, in one frame of its animation, against lines, other models and
 * a viewport. The line and model tests refine by level: bounding spheres first, boxes from level
 * 1, triangle data from level 2. They walk the sub-model tree recursively, handing each node's
 * world transform down as the parent of the next, and a node that misses does not stop its
 * sub-models from being tried. WorldTransform supplies those transforms from the object's scale
 * and physics frame, and the object holds a counted reference to its model.
 */
#include "corvane/graphics/GEPhysicalModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEViewport.h"

namespace {

// Scales this close to zero count as no size at all, and the callers then skip their intersection
// tests.
bool IsZero(float s) { return s >= -0.0001f && s <= 0.0001f; }

// A frame the model has (sub-models may have fewer frames than asked).
unsigned long Frame(const GEModel* model, unsigned long frame)
{
    // Frame 7 of a model with 3 frames becomes 2; a model with no frames gives 0.
    const unsigned long n = model->GetFrameCount();
    return frame < n ? frame : (n > 0 ? n - 1 : 0);
}

GE3DPoint Map(const GETransformation& t, const GE3DPoint& p)
{
    GE3DPoint out;
    t.Apply(p, out);
    return out;
}

// The position of vertex `vertex` in a frame.
const GE3DPoint& Position(const GEModel* m, unsigned long frame, unsigned long vertex)
{
    // A vertex number goes through the frame's own index table, so the same vertex can name a
    // different point in each frame.
    return m->GetPoint(m->GetFrameData(frame)->GetPointIndex(vertex));
}

// Scales W's axes and puts the translation back, so the scale acts about
// the base point.
void ScaleAboutBase(GETransformation& w, float sx, float sy, float sz)
{
    const float x = w.GetX(), y = w.GetY(), z = w.GetZ();
    w.Scale(sx, sy, sz);
    w.SetPosition(x, y, z);
}

// Raises the bottom of the box to the base only when the base lies strictly inside its height: z
// from -2 to 6 with base 0 becomes 0 to 6, while a box from -5 to -1 stays as it is.
void ClipToBase(GEBoundingBox& box, float base)
{
    GE3DPoint lo = box.GetBottomLeftFront();
    if (base > lo.GetZ() && base < box.GetTopRightBack().GetZ()) {
        lo.SetZ(base);
        box.SetBottomLeftFront(lo);
    }
}

bool InSegment(float t) { return t >= 0.0f && t <= 1.0f; }

// An axis-aligned box: touching boxes overlap, as GEBoundingBox counts it.
struct Box {
    float lo[3], hi[3];
    bool Overlaps(const Box& o) const
    {
        // A gap on one axis is enough to separate two boxes.
        for (int k = 0; k < 3; ++k)
            if (o.hi[k] < lo[k] || o.lo[k] > hi[k]) return false;
        return true;
    }
};

Box MakeBox(const GE3DPoint& a, const GE3DPoint& b, const GE3DPoint& c)
{
    Box box;
    const float x[3] = {a.GetX(), b.GetX(), c.GetX()}, y[3] = {a.GetY(), b.GetY(), c.GetY()},
                z[3] = {a.GetZ(), b.GetZ(), c.GetZ()};
    box.lo[0] = std::min({x[0], x[1], x[2]});
    box.lo[1] = std::min({y[0], y[1], y[2]});
    box.lo[2] = std::min({z[0], z[1], z[2]});
    box.hi[0] = std::max({x[0], x[1], x[2]});
    box.hi[1] = std::max({y[0], y[1], y[2]});
    box.hi[2] = std::max({z[0], z[1], z[2]});
    return box;
}

// Boxes filed in a 16 x 16 grid over their x-y extent: a query looks only at
// the boxes of the cells it covers. The answer is the same as comparing with
// every box. The grid is made at the first query that meets the boxes'
// common extent.
class TriangleBoxGrid {
public:
    // Add every box before the first query that reaches File: filing happens once, and a box added
    // later would be in no cell.
    void Add(const Box& b)
    {
        // The first box seeds the extent; merging it with the zeroed mAll would pull the origin
        // in.
        if (mBoxes.empty()) {
            mAll = b;
        } else {
            for (int k = 0; k < 3; ++k) {
                mAll.lo[k] = std::min(mAll.lo[k], b.lo[k]);
                mAll.hi[k] = std::max(mAll.hi[k], b.hi[k]);
            }
        }
        mBoxes.push_back(b);
    }
    bool Overlaps(const Box& q)
    {
        if (mBoxes.empty() || !mAll.Overlaps(q)) return false;
        if (!mFiled) File();
        // A box can be filed in several cells, and the stamp lets each query test it once. Raising
        // the stamp makes all earlier marks stale without clearing mSeen, whose zeros differ from
        // the first stamp, 1.
        ++mStamp;
        int c0[2], c1[2];
        Cells(q, c0, c1);
        for (int y = c0[1]; y <= c1[1]; ++y)
            for (int x = c0[0]; x <= c1[0]; ++x) {
                const size_t cell = static_cast<size_t>(y * kCells + x);
                for (unsigned n = mStart[cell]; n < mStart[cell + 1]; ++n) {
                    const unsigned i = mEntries[n];
                    if (mSeen[i] == mStamp) continue;
                    mSeen[i] = mStamp;
                    if (mBoxes[i].Overlaps(q)) return true;
                }
            }
        return false;
    }

private:
    static constexpr int kCells = 16;

    void File()
    {
        mFiled = true;
        for (int k = 0; k < 2; ++k) {
            const float extent = mAll.hi[k] - mAll.lo[k];
            // Cells per unit of length: an extent of 32 gives 0.5. A flat or non-finite extent
            // gives 0, which sends boxes and queries alike to the first cells of that axis, so
            // matches are still found.
            mScale[k] = extent > 0.0f && std::isfinite(extent) ? static_cast<float>(kCells) / extent : 0.0f;
        }
        // Counted, then filled: one array for all cells.
        mStart.assign(kCells * kCells + 1, 0);
        for (const Box& b : mBoxes) {
            int c0[2], c1[2];
            // The filling pass below must get the same cells from Cells as this counting pass, or
            // the entries would not match the slices reserved for them.
            Cells(b, c0, c1);
            for (int y = c0[1]; y <= c1[1]; ++y)
                for (int x = c0[0]; x <= c1[0]; ++x) ++mStart[static_cast<size_t>(y * kCells + x) + 1];
        }
        // Counts were stored one slot ahead, so the running sum turns them into starts: counts 2,
        // 0, 3 are held as 0, 2, 0, 3 and become 0, 2, 2, 5. Cell 2 then owns entries 2 to 4.
        for (size_t c = 1; c < mStart.size(); ++c) mStart[c] += mStart[c - 1];
        mEntries.assign(mStart.back(), 0);
        // A separate write position for each cell, so that mStart keeps the slice starts that
        // queries read.
        std::vector<unsigned> fill(mStart.begin(), mStart.end() - 1);
        for (size_t i = 0; i < mBoxes.size(); ++i) {
            int c0[2], c1[2];
            Cells(mBoxes[i], c0, c1);
            for (int y = c0[1]; y <= c1[1]; ++y)
                for (int x = c0[0]; x <= c1[0]; ++x) mEntries[fill[static_cast<size_t>(y * kCells + x)]++] = static_cast<unsigned>(i);
        }
        mSeen.assign(mBoxes.size(), 0);
    }
    int Cell(float v, int k) const
    {
        const float f = (v - mAll.lo[k]) * mScale[k];
        // Written as a negated test so that NaN also lands in cell 0. The next test clamps large
        // and infinite values before the cast to int, which could not hold them.
        if (!(f > 0.0f)) return 0;
        if (f >= static_cast<float>(kCells - 1)) return kCells - 1;
        return static_cast<int>(f);
    }
    // Cells are widened by one on each side so that rounding never drops a
    // box that touches a cell border.
    void Cells(const Box& b, int c0[2], int c1[2]) const
    {
        // A box whose corners fall in cells 3 and 5 is filed under 2 to 6, and queries widen the
        // same way.
        for (int k = 0; k < 2; ++k) {
            c0[k] = std::max(Cell(b.lo[k], k) - 1, 0);
            c1[k] = std::min(Cell(b.hi[k], k) + 1, kCells - 1);
        }
    }

    std::vector<Box> mBoxes;
    // One start per cell plus a final total, 257 in all; a cell's slice of mEntries ends where the
    // next begins.
    std::vector<unsigned> mStart;
    // Indices into mBoxes, grouped by cell; a box appears once in each cell it covers.
    std::vector<unsigned> mEntries;
    std::vector<unsigned> mSeen;
    unsigned mStamp = 0;
    Box mAll{};
    float mScale[2] = {0.0f, 0.0f};
    bool mFiled = false;
};

} // namespace

// Takes its own reference to the model, which the destructor gives back; a null model is allowed.
GEPhysicalModel::GEPhysicalModel(GEModel* model, const GETransformation& location, float scale)
    : mLocation(location), mModel(model), mScale(scale)
{
    if (mModel != nullptr) mModel->Reference();
}

GEPhysicalModel::GEPhysicalModel(const GEPhysicalModel& o)
    : mLocation(o.mLocation), mModel(o.mModel), mScale(o.mScale), mPhysicsFrame(o.mPhysicsFrame)
{
    if (mModel != nullptr) mModel->Reference();
}

GEPhysicalModel& GEPhysicalModel::operator=(const GEPhysicalModel& o)
{
    SetModel(o.mModel);
    mLocation = o.mLocation;
    mScale = o.mScale;
    mPhysicsFrame = o.mPhysicsFrame;
    return *this;
}

GEPhysicalModel::~GEPhysicalModel()
{
    if (mModel != nullptr) mModel->Dereference();
}

void GEPhysicalModel::SetModel(GEModel* model)
{
    // The new model is referenced before the old one is released, so setting the same model again,
    // as self-assignment does, never lets go of the last reference in between.
    if (model != nullptr) model->Reference();
    if (mModel != nullptr) mModel->Dereference();
    mModel = model;
}

// Places a node under its parent's world transform. The scale is applied at the root only:
// sub-models inherit it through the parent transform, and applying it again would make a scale of
// 2 into 4 one level down.
void GEPhysicalModel::WorldTransform(const GEModel* model, const GETransformation& parent, GETransformation& out) const
{
    parent.Apply(model->GetInternalTransform(Frame(model, mPhysicsFrame)), out);
    if (model->GetParentModel() == nullptr && mScale != 1.0f) {
        out.Scale(mScale, mScale, mScale);
        // Sets the scaled root at the parent's position, so that the model grows about that point.
        out.SetPosition(parent.GetX(), parent.GetY(), parent.GetZ());
    }
}

// Gives the box of the root model alone, without its sub-models. On false, for a missing model or
// a scale near zero, box is left untouched.
bool GEPhysicalModel::ComputeBoundingBox(GEBoundingBox& box) const
{
    if (IsZero(mScale) || mModel == nullptr) return false;
    GETransformation w(false);
    WorldTransform(mModel, mLocation, w);
    mModel->GetBoundingBox(Frame(mModel, mPhysicsFrame)).Transform(w, box);
    return true;
}

// Read t and t2 only on true: with segment set, the box can be hit and the result still be false
// because t falls outside 0 to 1.
bool GEPhysicalModel::IntersectsBoundingBox(const GE3DLine& line, float& t, float& t2, bool segment,
                                            bool clipToBase) const
{
    GEBoundingBox box;
    if (!ComputeBoundingBox(box)) return false;
    if (clipToBase) ClipToBase(box, mLocation.GetZ());
    if (!box.Intersects(line, t, t2)) return false;
    return !segment || InSegment(t);
}

bool GEPhysicalModel::Intersects(const GE3DLine& line, unsigned long level, float& t, bool segment,
                                 bool clipToBase) const
{
    return IntersectsLine(mLocation, mModel, mPhysicsFrame, line, level, t, segment, clipToBase);
}

// The result in t comes from the finest test that ran, and it can be overwritten by tests that
// then fail, so it has meaning only on true. At level 2 the search stops at the first triangle hit
// in material order, which need not be the nearest along the line.
bool GEPhysicalModel::IntersectsLine(const GETransformation& parent, const GEModel* m, unsigned long frameAsked,
                                     const GE3DLine& line, unsigned long level, float& t, bool segment,
                                     bool clipToBase) const
{
    if (IsZero(mScale) || m == nullptr) return false;
    const unsigned long frame = Frame(m, frameAsked);
    GETransformation w(false);
    WorldTransform(m, parent, w);
    bool hit = line.Intersects(Map(w, m->GetCenterPoint()), m->GetBoundingRadius(frame) * mScale, t);
    if (hit && segment) hit = InSegment(t);
    // The base is the height of the whole object, not of the sub-model being tested, so clipping
    // uses one plane for the full tree.
    const float base = mLocation.GetZ();
    if (hit && level >= 1) {
        GEBoundingBox box;
        m->GetBoundingBox(frame).Transform(w, box);
        if (clipToBase) ClipToBase(box, base);
        float t2 = 0.0f;
        hit = box.Intersects(line, t, t2);
        if (hit && segment) hit = InSegment(t);
    }
    if (hit && level >= 2) {
        // The sphere and box hits were only filters; from here a triangle must confirm them.
        hit = false;
        const GEPolygonArray* array = m->GetPolygonIndexArray(0);
        for (unsigned long k = 0; k < m->GetMaterialCount() && !hit; ++k) {
            const GEMaterial* material = m->GetMaterial(k);
            const unsigned long first = material->GetPolygonStartingIndex(0);
            // Triangle indices count from the material's first vertex: index 5 in a material
            // starting at 200 means vertex 205.
            const unsigned long vertex0 = material->GetVertexStartingIndex();
            for (unsigned long p = first; p < first + material->GetPolygonRangeLength(0) && !hit; ++p) {
                const GE3DPoint p0 = Map(w, Position(m, frame, vertex0 + array->GetVertexIndex1(p)));
                const GE3DPoint p1 = Map(w, Position(m, frame, vertex0 + array->GetVertexIndex2(p)));
                const GE3DPoint p2 = Map(w, Position(m, frame, vertex0 + array->GetVertexIndex3(p)));
                // Only triangles wholly at or below the base are left out; one that crosses it is
                // tested whole.
                if (clipToBase && p0.GetZ() <= base && p1.GetZ() <= base && p2.GetZ() <= base) continue;
                const GEVector e1(p1.GetX() - p0.GetX(), p1.GetY() - p0.GetY(), p1.GetZ() - p0.GetZ());
                const GEVector e2(p2.GetX() - p0.GetX(), p2.GetY() - p0.GetY(), p2.GetZ() - p0.GetZ());
                GEVector n;
                e1.CrossProduct(e2, n);
                float tp = 0.0f;
                if (!line.Intersects(GE3DPlane(p0, n), tp)) continue;
                t = tp;
                GE3DPoint q;
                line.GetPointAt(tp, q);
                // The corner itself is taken as inside, because a line from p0 to q would have no
                // direction when the two are equal.
                bool inside = q == p0;
                if (!inside) {
                    float a = 0.0f, b = 0.0f;
                    // Draws a line from p0 through q to the opposite edge. The edge must be met at
                    // q or beyond (a >= 1) and between p1 and p2 (b in 0 to 1). With corners
                    // (0,0), (4,0), (0,4), the point (1,1) meets the edge at (2,2), so a = 2, b =
                    // 0.5 and it is inside; (3,3) gives a = 2/3 and is outside.
                    inside = GE3DLine(p0, q).Intersects(GE3DLine(p1, p2), a, b) && a >= 1.0f && b >= 0.0f && b <= 1.0f;
                }
                hit = inside && (!segment || InSegment(tp));
            }
        }
    }
    // Passes frameAsked, not the clamped frame, so that a sub-model with more frames than its
    // parent still uses the one asked for.
    for (unsigned long s = 0; !hit && s < m->GetSubModelCount(); ++s)
        hit = IntersectsLine(w, m->GetSubModel(s), frameAsked, line, level, t, segment, clipToBase);
    return hit;
}

// The factors fx, fy and fz stretch the other model on top of its own scale, for this test only.
bool GEPhysicalModel::Intersects(const GEPhysicalModel* other, const GE3DLine& path, bool tryPath,
                                 unsigned long level, float fx, float fy, float fz) const
{
    if (other == nullptr) return false;
    return IntersectsPlaced(other->mLocation, other->mModel, other->mPhysicsFrame, path, tryPath, level,
                            other->mScale * fx, other->mScale * fy, other->mScale * fz);
}

bool GEPhysicalModel::Intersects(const GETransformation& location, const GEModel* model, unsigned long frame,
                                 float scale, const GE3DLine& path, bool tryPath, unsigned long level, float fx,
                                 float fy, float fz) const
{
    return IntersectsPlaced(location, model, frame, path, tryPath, level, scale * fx, scale * fy, scale * fz);
}

// Walks the other model's tree. Each node is placed once, with its inverse, and IntersectsPair
// then runs this object's whole tree against it.
bool GEPhysicalModel::IntersectsPlaced(const GETransformation& placement, const GEModel* other, unsigned long frame,
                                       const GE3DLine& path, bool tryPath, unsigned long level, float sx, float sy,
                                       float sz) const
{
    if (other == nullptr || mModel == nullptr) return false;
    if (!IsZero(mScale) && !IsZero(sx) && !IsZero(sy) && !IsZero(sz)) {
        GETransformation w(false);
        placement.Apply(other->GetInternalTransform(Frame(other, frame)), w);
        // Scaled at the root only; sub-models get the factors through w and use them afterwards
        // just for the sphere radius and the zero check.
        if (other->GetParentModel() == nullptr && (sx != 1.0f || sy != 1.0f || sz != 1.0f))
            ScaleAboutBase(w, sx, sy, sz);
        // The inverse of axes that are orthogonal but scaled: the transpose
        // with each row divided by its axis' squared length.
        GETransformation v;
        const float* e = w.GetData();
        float* o = v.GetData();
        for (int i = 0; i < 3; ++i) {
            const float squared = e[i] * e[i] + e[4 + i] * e[4 + i] + e[8 + i] * e[8 + i];
            // An axis stretched by 2 has squared length 4, so its entry 2 becomes 2 * 0.25 = 0.5.
            // A collapsed axis gives 0 instead of a division by zero.
            const float k = squared != 0.0f ? 1.0f / squared : 0.0f;
            for (int j = 0; j < 3; ++j) o[4 * i + j] = e[4 * j + i] * k;
            o[4 * i + 3] = 0.0f;
        }
        const GE3DPoint tw(-e[12], -e[13], -e[14]);
        GE3DPoint tv;
        // The inverse's translation is the negated position carried through the inverse axes, so
        // those must be filled in first. With scale 2 and position 10 it is -5: world 14 maps to 7
        // - 5 = 2, and 2 * 2 + 10 is 14 again.
        v.ApplyWithoutTranslation(tw, tv);
        v.SetPosition(tv);
        o[15] = 1.0f;
        // The largest factor keeps the sphere around a model stretched unevenly: factors 1, 1, 3
        // turn radius 2 into 6.
        const float scaleB = std::max({sx, sy, sz});
        if (IntersectsPair(mLocation, mModel, w, v, scaleB, other, frame, level)) return true;
        // The path is not tried for sub-models here, since the line test below walks the tree
        // itself.
        for (unsigned long s = 0; s < other->GetSubModelCount(); ++s)
            if (IntersectsPlaced(w, other->GetSubModel(s), frame, path, false, level, sx, sy, sz)) return true;
    }
    // Reached when the placed models do not meet, or when a scale near zero skipped that test: the
    // path may still cross the other model.
    if (tryPath && other->GetParentModel() == nullptr) {
        // The probe has one uniform scale, and the smallest factor keeps it from exceeding the
        // stretched model on any axis.
        const float s = std::min({sx, sy, sz});
        if (!IsZero(s)) {
            // The cast is needed because the constructor takes a non-const model to count its
            // reference; the probe gives that reference back when it goes out of scope.
            GEPhysicalModel probe(const_cast<GEModel*>(other), placement, s);
            // WorldTransform reads the object's physics frame, not the frame passed to
            // IntersectsLine, so the two must be set alike.
            probe.SetPhysicsFrame(frame);
            float t = 0.0f;
            return probe.IntersectsLine(placement, other, frame, path, level, t, true, false);
        }
    }
    return false;
}

unsigned long GEPhysicalModel::GetCollisionLOD(const GEModel* model)
{
    const unsigned long count = model->GetLODCount();
    // Starts about four fifths of the way through the levels, then steps towards level 0 until one
    // has at least 50 polygons. Five levels start at 4; one level rounds to 1 and is brought back
    // to 0.
    unsigned long l = static_cast<unsigned long>(std::floor(0.8 * static_cast<double>(count) + 0.5));
    if (l >= count) l = count - 1;
    while (l > 0 && model->GetPolygonCount(l) < 50) --l;
    return l;
}

// Walks this object's tree against one fixed node of the other model, so worldB and inverseB pass
// through the recursion unchanged while parentA moves down.
bool GEPhysicalModel::IntersectsPair(const GETransformation& parentA, const GEModel* a, const GETransformation& worldB,
                                     const GETransformation& inverseB, float scaleB, const GEModel* b,
                                     unsigned long frameB, unsigned long level) const
{
    const unsigned long fa = Frame(a, mPhysicsFrame);
    const unsigned long fb = Frame(b, frameB);
    GETransformation wa(false);
    WorldTransform(a, parentA, wa);
    GETransformation wab(false);
    // Takes A straight into B's own space, where B's boxes and vertices can be used as stored.
    inverseB.Apply(wa, wab);
    const GE3DPoint ca = Map(wa, a->GetCenterPoint());
    const GE3DPoint cb = Map(worldB, b->GetCenterPoint());
    const float ra = a->GetBoundingRadius(fa) * mScale;
    const float rb = b->GetBoundingRadius(fb) * scaleB;
    // Squares are compared to avoid a root, and touching spheres count as a hit: radii 2 and 3
    // with centres 5 apart compare 25 with 25.
    bool hit = !((ra + rb) * (ra + rb) < ca.DistanceToSquared(cb));
    if (hit && level >= 1) {
        GEBoundingBox boxA;
        a->GetBoundingBox(fa).Transform(wab, boxA);
        hit = b->GetBoundingBox(fb).Intersects(boxA);
    }
    if (hit && level >= 2) {
        hit = false;
        // At this level the boxes around single triangles are compared, aligned to B's axes, not
        // the triangles themselves, so a hit means that two such boxes meet.
        const unsigned long la = GetCollisionLOD(a), lb = GetCollisionLOD(b);
        const GEPolygonArray* arrayA = a->GetPolygonIndexArray(la);
        const GEPolygonArray* arrayB = b->GetPolygonIndexArray(lb);
        // B's triangle boxes in its own space, made once; whether any box of
        // A's triangles meets any of them does not depend on the order they
        // are compared in, so a grid over B narrows the candidates.
        TriangleBoxGrid boxesB;
        bool built = false;
        // If either index array is null this node counts as a miss, and A's sub-models are still
        // tried.
        for (unsigned long k = 0; arrayA != nullptr && arrayB != nullptr && k < a->GetMaterialCount() && !hit; ++k) {
            const GEMaterial* m = a->GetMaterial(k);
            const unsigned long first = m->GetPolygonStartingIndex(la), v0 = m->GetVertexStartingIndex();
            for (unsigned long p = first; p < first + m->GetPolygonRangeLength(la) && !hit; ++p) {
                const Box box = MakeBox(Map(wab, Position(a, fa, v0 + arrayA->GetVertexIndex1(p))),
                                        Map(wab, Position(a, fa, v0 + arrayA->GetVertexIndex2(p))),
                                        Map(wab, Position(a, fa, v0 + arrayA->GetVertexIndex3(p))));
                // Made only once A has a triangle to compare, and filled completely before the
                // first query, as the grid requires.
                if (!built) {
                    for (unsigned long j = 0; j < b->GetMaterialCount(); ++j) {
                        const GEMaterial* mb = b->GetMaterial(j);
                        const unsigned long fj = mb->GetPolygonStartingIndex(lb), w0 = mb->GetVertexStartingIndex();
                        for (unsigned long q = fj; q < fj + mb->GetPolygonRangeLength(lb); ++q)
                            boxesB.Add(MakeBox(Position(b, fb, w0 + arrayB->GetVertexIndex1(q)),
                                               Position(b, fb, w0 + arrayB->GetVertexIndex2(q)),
                                               Position(b, fb, w0 + arrayB->GetVertexIndex3(q))));
                    }
                    built = true;
                }
                hit = boxesB.Overlaps(box);
            }
        }
    }
    for (unsigned long s = 0; !hit && s < a->GetSubModelCount(); ++s)
        hit = IntersectsPair(wa, a->GetSubModel(s), worldB, inverseB, scaleB, b, frameB, level);
    return hit;
}

bool GEPhysicalModel::Intersects(const GEViewport& viewport) const
{
    if (mModel == nullptr) return false;
    // The walk takes a non-const viewport, so it works on a copy and the caller's object is left
    // alone.
    GEViewport copy(viewport);
    return IntersectsViewport(mLocation, mModel, copy);
}

bool GEPhysicalModel::IntersectsViewport(const GETransformation& parent, const GEModel* m, GEViewport& viewport) const
{
    const unsigned long frame = Frame(m, mPhysicsFrame);
    GETransformation w(false);
    WorldTransform(m, parent, w);
    // The centre is taken into camera space, where y is the depth compared with the clipping
    // distances.
    const GE3DPoint k = Map(viewport.GetCameraInverse(), Map(w, m->GetCenterPoint()));
    const float r = m->GetBoundingRadius(frame) * mScale;
    // The sphere need only reach into the depth range: with front distance 1, radius 2 and depth
    // -0.5, its far side is at 1.5 and it passes.
    bool visible = viewport.GetFrontClippingDistance() <= k.GetY() + r && k.GetY() - r <= viewport.GetRearClippingDistance();
    const GE3DPlane* planes[4] = {&viewport.GetLeftPlane(), &viewport.GetRightPlane(), &viewport.GetTopPlane(),
                                  &viewport.GetBottomPlane()};
    for (const GE3DPlane* plane : planes) {
        if (!visible) break;
        const GEVector& n = plane->GetNormal();
        // Moves the centre by the radius along the plane's normal: a centre 3 below a plane with
        // radius 4 ends up 1 above and is kept. A sphere near a corner can pass every plane and
        // still lie just out of view.
        visible = plane->IsPointOnOrAbovePlane(
            GE3DPoint(k.GetX() + r * n.GetX(), k.GetY() + r * n.GetY(), k.GetZ() + r * n.GetZ()));
    }
    if (visible) return true;
    // Sub-models can reach beyond their parent's sphere, so they are tried even when that sphere
    // is out of view.
    for (unsigned long s = 0; s < m->GetSubModelCount(); ++s)
        if (IntersectsViewport(w, m->GetSubModel(s), viewport)) return true;
    return false;
}
