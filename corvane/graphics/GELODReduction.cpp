/*
 * Builds coarser triangle lists for a model by collapsing edges, cheapest first. Each material
 * gets its own working mesh, in which vertices that share a position form one meta-vertex and are
 * collapsed together. The data depends on a fixed order: polygons register with their corners,
 * vertices derive neighbours from polygons, meta-vertices from vertices, and costs come last;
 * CollapseEdge repeats the later steps after each change. ComputeLODReduction carries the same
 * working meshes from level to level and writes out the surviving triangles.
 */
#include "corvane/graphics/GELODReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "corvane/graphics/GEModel.h"

namespace {

GEVector Difference(const GE3DPoint& a, const GE3DPoint& b)
{
    return GEVector(a.GetX() - b.GetX(), a.GetY() - b.GetY(), a.GetZ() - b.GetZ());
}

} // namespace

// Neighbours are derived from the polygon list alone, so that list must be current first. After a
// collapse this rebuild also drops pointers to vertices that were just deleted.
void GELODVertex::UpdateAdjacentVertexList()
{
    mAdjacentVertices.Clear();
    mAdjacentPolygons.ForEach([this](GELODPolygon* p) {
        for (int i = 0; i < 3; ++i) AddAdjacentVertex(p->GetVertex(i));
    });
}

GELODPolygon::GELODPolygon(GELODVertex* a, GELODVertex* b, GELODVertex* c) : mVertices{a, b, c}
{
    ComputeNormal();
    for (GELODVertex* v : mVertices) v->AddAdjacentPolygon(this);
}

void GELODPolygon::ComputeNormal()
{
    const GE3DPoint& p0 = mVertices[0]->GetPosition();
    const GE3DPoint& p1 = mVertices[1]->GetPosition();
    const GE3DPoint& p2 = mVertices[2]->GetPosition();
    Difference(p1, p2).CrossProduct(Difference(p0, p1), mNormal);
    mNormal.Normalize();
}

// Half the length of the cross product of two edges: legs of 3 and 4 at a right angle give 12 / 2
// = 6.
float GELODPolygon::ComputeArea() const
{
    GEVector n;
    Difference(mVertices[1]->GetPosition(), mVertices[0]->GetPosition())
        .CrossProduct(Difference(mVertices[2]->GetPosition(), mVertices[0]->GetPosition()), n);
    return 0.5f * n.GetMagnitude();
}

// Moves one corner and keeps both vertices' polygon lists in step; nothing happens when `from` is
// not a corner. The result may have two corners at one position, which CollapseEdge looks for
// afterwards.
void GELODPolygon::ReplaceVertex(GELODVertex* from, GELODVertex* to)
{
    int corner = -1;
    for (int i = 0; i < 3 && corner < 0; ++i)
        if (mVertices[i] == from) corner = i;
    if (corner < 0) return;
    mVertices[corner] = to;
    from->RemoveAdjacentPolygon(this);
    to->AddAdjacentPolygon(this);
    ComputeNormal();
}

// Positions are compared, not pointers, so a triangle between separate vertices at the same place
// counts too. Three distinct points on one line do not.
bool GELODPolygon::IsDegenerate() const
{
    const GE3DPoint& a = mVertices[0]->GetPosition();
    const GE3DPoint& b = mVertices[1]->GetPosition();
    const GE3DPoint& c = mVertices[2]->GetPosition();
    return a == b || a == c || b == c;
}

// An edge to a neighbour is on the border when a single polygon uses it. Counting covers the
// vertices of both groups, so two triangles that meet through separate vertices at the same
// positions give 2 and are not taken for a border.
bool GELODMetaVertex::GetIsOnBorder() const
{
    for (const GELODMetaVertex* n : mAdjacent.InOrder()) {
        unsigned long count = 0;
        mVertices.ForEach([&](GELODVertex* x) {
            x->GetAdjacentPolygons().ForEach([&](GELODPolygon* p) {
                n->mVertices.ForEach([&](GELODVertex* w) { count += p->HasVertex(w) ? 1 : 0; });
            });
        });
        if (count == 1) return true;
    }
    return false;
}

float GELODMetaVertex::ComputeEdgeCollapseCost(const GELODMetaVertex* v) const
{
    const float length = mVertices.Front()->GetPosition().DistanceTo(v->mVertices.Front()->GetPosition());
    std::vector<const GELODPolygon*> around, sides;
    mVertices.ForEach([&](GELODVertex* x) {
        x->GetAdjacentPolygons().ForEach([&](GELODPolygon* p) { around.push_back(p); });
    });
    for (const GELODPolygon* p : around)
        v->mVertices.ForEach([&](GELODVertex* w) {
            if (p->HasVertex(w)) sides.push_back(p);
        });
    // For each surrounding polygon the best match among the polygons on the edge is found, and the
    // worst of these counts. With unit normals, (1 - dot) / 2 gives 0 for equal directions, 0.5
    // for perpendicular and 1 for opposite ones, so 0.5 on an edge of length 4 costs 2.
    float curvature = 0.0f;
    for (const GELODPolygon* f : around) {
        float m = 1.0f;
        for (const GELODPolygon* s : sides) m = std::min(m, (1.0f - f->GetNormal().DotProduct(s->GetNormal())) * 0.5f);
        curvature = std::max(curvature, m);
    }
    if (!GetIsOnBorder() && sides.size() <= 2) {
        GEVector sum;
        for (const GELODPolygon* s : sides) sum += s->GetNormal();
        if (sum.GetX() < 0.001f && sum.GetY() < 0.001f && sum.GetZ() < 0.001f) curvature = 1.0f;
    } else {
        // On a border, or where more than two polygons share the edge, the cost is the full
        // length, the highest an edge of that length can have.
        curvature = 1.0f;
    }
    return length * curvature;
}

void GELODMetaVertex::DeleteAll(GELODList<GELODMetaVertex*>& metas)
{
    metas.ForEach([](GELODMetaVertex* m) { delete m; });
    metas.Clear();
}

// Groups are matched through their front vertex, which can stand for all members since their
// positions are equal. The old groups are deleted first, so pointers to them are invalid after
// this call.
void GELODMetaVertex::BuildMetaVertexList(const GELODList<GELODVertex*>& vertices, GELODList<GELODMetaVertex*>& metas)
{
    DeleteAll(metas);
    vertices.ForEach([&metas](GELODVertex* x) {
        GELODMetaVertex* home = nullptr;
        metas.ForEach([&](GELODMetaVertex* m) {
            if (home == nullptr && m->mVertices.Front()->GetPosition() == x->GetPosition()) home = m;
        });
        if (home == nullptr) {
            home = new GELODMetaVertex();
            metas.AddFront(home);
        }
        home->AddVertex(x);
    });
    ComputeMetaVertexAdjacencyInfo(metas);
}

void GELODMetaVertex::ComputeMetaVertexAdjacencyInfo(const GELODList<GELODMetaVertex*>& metas)
{
    const std::vector<GELODMetaVertex*> list = metas.InOrder();
    // Which meta-vertex holds each vertex, and the pairs whose vertices meet.
    std::vector<std::pair<const GELODVertex*, size_t>> owner;
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->mVertices.ForEach([&](GELODVertex* v) { owner.emplace_back(v, i); });
    std::sort(owner.begin(), owner.end());
    const auto find = [&owner](const GELODVertex* v) -> long {
        const auto it = std::lower_bound(owner.begin(), owner.end(), std::make_pair(v, size_t(0)));
        return it != owner.end() && it->first == v ? static_cast<long>(it->second) : -1;
    };
    std::set<std::pair<size_t, size_t>> related;
    for (size_t b = 0; b < list.size(); ++b)
        list[b]->mVertices.ForEach([&](GELODVertex* y) {
            y->GetAdjacentVertices().ForEach([&](GELODVertex* x) {
                const long a = find(x);
                if (a >= 0) related.emplace(static_cast<size_t>(a), b);
            });
        });
    // Going by list index adds neighbours in an order independent of memory addresses, which
    // matters because ComputeAllCollapseCosts keeps the first of equal costs. The a != b test
    // drops pairs within one group.
    for (size_t a = 0; a < list.size(); ++a)
        for (size_t b = 0; b < list.size(); ++b)
            if (a != b && related.count({a, b}) != 0) {
                list[a]->AddAdjacentMetaVertex(list[b]);
                list[b]->AddAdjacentMetaVertex(list[a]);
            }
}

void GELODMetaVertex::ComputeAllCollapseCosts(const GELODList<GELODMetaVertex*>& metas)
{
    metas.ForEach([](GELODMetaVertex* u) {
        u->mCost = std::numeric_limits<float>::max();
        u->mTarget = nullptr;
        u->mAdjacent.ForEach([u](GELODMetaVertex* n) {
            const float c = u->ComputeEdgeCollapseCost(n);
            if (c < u->mCost) {
                u->mCost = c;
                u->mTarget = n;
            }
        });
        // A group without neighbours has nothing to move to; cost 0 and no target let it be picked
        // early and simply removed.
        if (u->mTarget == nullptr) u->mCost = 0.0f;
    });
}

GELODMetaVertex* GELODMetaVertex::GetMinEdgeToCollapse(const GELODList<GELODMetaVertex*>& metas)
{
    GELODMetaVertex* best = nullptr;
    metas.ForEach([&best](GELODMetaVertex* m) {
        if (best == nullptr || m->mCost < best->mCost) best = m;
    });
    return best;
}

// Moves the polygons of `u` to its target group, removes `u`, then rebuilds groups and costs. The
// rebuild deletes every meta-vertex in `metas`, so neither `u` nor any other earlier pointer into
// it may be used afterwards.
void GELODMetaVertex::CollapseEdge(GELODList<GELODPolygon*>& polygons, GELODList<GELODVertex*>& vertices,
                                   GELODList<GELODMetaVertex*>& metas, GELODMetaVertex* u)
{
    if (GELODMetaVertex* v = u->mTarget) {
        for (GELODVertex* x : u->mVertices.InOrder()) {
            // Each vertex goes to a member of the target group it shares an edge with, so where a
            // position holds several vertices, each keeps to its own partner. Without such a
            // neighbour the front one is used.
            GELODVertex* y = nullptr;
            v->mVertices.ForEach([&](GELODVertex* w) {
                if (y == nullptr && x->GetAdjacentVertices().Contains(w)) y = w;
            });
            if (y == nullptr) y = v->mVertices.Front();
            // The polygon list changes as corners move: walk a copy.
            for (GELODPolygon* p : x->GetAdjacentPolygons().InOrder()) p->ReplaceVertex(x, y);
        }
    }
    // Collapsed triangles go before the vertices of `u`, because the test and the list updates
    // here still read their corners.
    for (GELODPolygon* p : polygons.InOrder())
        if (p->IsDegenerate()) {
            polygons.Remove(p);
            for (int i = 0; i < 3; ++i) p->GetVertex(i)->RemoveAdjacentPolygon(p);
            delete p;
        }
    for (GELODVertex* x : u->mVertices.InOrder()) {
        vertices.Remove(x);
        delete x;
    }
    vertices.ForEach([](GELODVertex* x) { x->UpdateAdjacentVertexList(); });
    BuildMetaVertexList(vertices, metas);
    ComputeAllCollapseCosts(metas);
}

// ------------------------------------------------------------ the reduction

void GEModel::ComputeLODReduction(unsigned long n)
{
    if (n < 2) return;
    struct Working {
        GELODList<GELODVertex*> vertices;
        GELODList<GELODPolygon*> polygons;
        GELODList<GELODMetaVertex*> metas;
    };
    // Level 0 is the source and stays. Later arrays are deleted before the resize, which would
    // lose their pointers when the count shrinks, and nulled after it because it keeps the stale
    // ones.
    for (unsigned long l = 1; l < mPolygonArrays.size(); ++l) delete mPolygonArrays[l];
    mPolygonArrays.resize(n, nullptr);
    for (unsigned long l = 1; l < n; ++l) mPolygonArrays[l] = nullptr;
    mLODCount = static_cast<std::uint32_t>(n);
    // New materials replace the old ones to hold ranges for n levels. Only level 0 is copied here;
    // the others are set as each level is written. The name must survive, as it decides the
    // collapse weight below.
    for (GEMaterial*& old : mMaterials) {
        auto* m = new GEMaterial(n);
        m->SetColor(old->GetColor());
        m->SetName(old->GetName());
        m->SetOpacity(old->GetOpacity());
        m->SetPolygonStartingIndex(old->GetPolygonStartingIndex(0), 0);
        m->SetPolygonRangeLength(old->GetPolygonRangeLength(0), 0);
        m->SetVertexStartingIndex(old->GetVertexStartingIndex());
        m->SetVertexRangeLength(old->GetVertexRangeLength());
        m->SetTextureIndex(old->GetTextureIndex());
        old->Dereference();
        old = m;
    }
    std::vector<Working> work(mMaterials.size());
    const GEPolygonArray* level0 = mPolygonArrays[0];
    for (size_t k = 0; k < mMaterials.size(); ++k) {
        const GEMaterial* m = mMaterials[k];
        const unsigned long s = m->GetVertexStartingIndex();
        std::vector<GELODVertex*> byIndex(m->GetVertexRangeLength());
        for (unsigned long i = 0; i < byIndex.size(); ++i) {
            // Positions come from the first frame alone. Indices are relative to the material:
            // with a vertex start of 100, corner 3 reads entry 103 of the frame but stays 3 in the
            // working mesh.
            byIndex[i] = new GELODVertex(mPoints[mFrameArrays[0]->GetPointIndex(s + i)], i);
            work[k].vertices.AddFront(byIndex[i]);
        }
        const unsigned long first = m->GetPolygonStartingIndex(0);
        for (unsigned long t = first; t < first + m->GetPolygonRangeLength(0); ++t) {
            const unsigned long a = level0->GetVertexIndex1(t), b = level0->GetVertexIndex2(t),
                                c = level0->GetVertexIndex3(t);
            // A corner outside its material's vertices has no working vertex.
            if (a >= byIndex.size() || b >= byIndex.size() || c >= byIndex.size()) continue;
            work[k].polygons.AddFront(new GELODPolygon(byIndex[a], byIndex[b], byIndex[c]));
        }
        work[k].vertices.ForEach([](GELODVertex* v) { v->UpdateAdjacentVertexList(); });
        GELODMetaVertex::BuildMetaVertexList(work[k].vertices, work[k].metas);
        GELODMetaVertex::ComputeAllCollapseCosts(work[k].metas);
    }
    const auto total = [&work] {
        size_t t = 0;
        for (const Working& w : work) t += w.polygons.Size();
        return t;
    };
    for (unsigned long l = 1; l < n; ++l) {
        // Targets fall evenly: 1000 polygons with n = 4 aim at 750, 500 and 250. A share that
        // rounds down to 0 becomes 1.
        size_t target = static_cast<size_t>(static_cast<double>(mPolygonCount) * static_cast<double>(n - l) /
                                            static_cast<double>(n));
        if (target == 0) target = 1;
        // One collapse can remove several triangles, so the count may end below the target. Each
        // pass removes one meta-vertex, so the loop ends even when the target cannot be reached.
        while (total() > target) {
            long best = -1;
            float bestCost = 0.0f;
            GELODMetaVertex* bestMeta = nullptr;
            for (size_t k = 0; k < work.size(); ++k) {
                if (work[k].metas.IsEmpty()) continue;
                GELODMetaVertex* candidate = GELODMetaVertex::GetMinEdgeToCollapse(work[k].metas);
                // Doubling the cost holds this material's detail longer: an edge of cost 3
                // competes as 6, so one of cost 5 elsewhere goes first. A cost of 0 gains nothing.
                const float weight = mMaterials[k]->GetName() == "player color" ? 2.0f : 1.0f;
                const float cost = candidate->GetMinEdgeToCollapseCost() * weight;
                if (best < 0 || cost < bestCost) {
                    best = static_cast<long>(k);
                    bestCost = cost;
                    bestMeta = candidate;
                }
            }
            if (best < 0) break;
            Working& w = work[static_cast<size_t>(best)];
            GELODMetaVertex::CollapseEdge(w.polygons, w.vertices, w.metas, bestMeta);
        }
        const size_t count = total();
        if (count > 0) {
            auto* array = new GEPolygonArray(count);
            unsigned long written = 0;
            for (size_t k = 0; k < work.size(); ++k) {
                // The start is taken before the loop below advances `written`: materials with 10,
                // 0 and 5 polygons start at 0, 10 and 10.
                mMaterials[k]->SetPolygonStartingIndex(written, l);
                mMaterials[k]->SetPolygonRangeLength(work[k].polygons.Size(), l);
                work[k].polygons.ForEach([&](GELODPolygon* p) {
                    array->SetVertexIndices(written++, p->GetVertex(0)->GetIndex(), p->GetVertex(1)->GetIndex(),
                                            p->GetVertex(2)->GetIndex());
                });
            }
            mPolygonArrays[l] = array;
        } else {
            // The last collapse can leave no triangles at all. Such a level repeats the one before
            // it, and the ranges are copied too because they index into that array.
            mPolygonArrays[l] = new GEPolygonArray(mPolygonArrays[l - 1]);
            for (GEMaterial* m : mMaterials) {
                m->SetPolygonStartingIndex(m->GetPolygonStartingIndex(l - 1), l);
                m->SetPolygonRangeLength(m->GetPolygonRangeLength(l - 1), l);
            }
        }
    }
    // Every level continued from these meshes, so they are freed only now.
    for (Working& w : work) {
        w.polygons.ForEach([](GELODPolygon* p) { delete p; });
        w.vertices.ForEach([](GELODVertex* v) { delete v; });
        GELODMetaVertex::DeleteAll(w.metas);
    }
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->ComputeLODReduction(n);
}
