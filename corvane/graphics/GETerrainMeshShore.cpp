// Shore lines: where the cells' edges cross height 0, joined into segments,
// chained along the coast and given running texture coordinates.

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GETMShoreSegment.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/U2DPolygon.h"

// Segments are deleted tile by tile while neighbours in other tiles may live on, so links that
// point back here are cleared. A neighbour that has since been joined to another segment keeps its
// link.
GETMShoreSegment::~GETMShoreSegment()
{
    if (mPrevious != nullptr && mPrevious->mNext == this) mPrevious->mNext = nullptr;
    if (mNext != nullptr && mNext->mPrevious == this) mNext->mPrevious = nullptr;
}

// Swaps the points but not the links, so a segment is turned before it is linked. The water
// direction does not depend on which end comes first and stays valid.
void GETMShoreSegment::Invert()
{
    std::swap(mStart, mEnd);
}

// Samples the terrain 0.01 to either side of the segment's middle and points the water direction
// at the lower side. A sample off the mesh counts as height 1, that is as land. Equal heights give
// false, and ComputeShoreLines then drops the segment.
bool GETMShoreSegment::ComputeWaterDirection(const GETerrainMesh& mesh)
{
    GE3DPoint middle;
    middle.Interpolate(mStart, mEnd, 0.5f, 0.5f);
    const GEVector along(mEnd.GetX() - mStart.GetX(), mEnd.GetY() - mStart.GetY(), mEnd.GetZ() - mStart.GetZ());
    GEVector n;
    along.CrossProduct(GEVector(0.0f, 0.0f, 1.0f), n);
    n.Normalize();
    const float px1 = middle.GetX() - 0.01f * n.GetX();
    const float py1 = middle.GetY() - 0.01f * n.GetY();
    const float px2 = middle.GetX() + 0.01f * n.GetX();
    const float py2 = middle.GetY() + 0.01f * n.GetY();
    const float z1 = mesh.GetIsValidMeshZPoint(px1, py1) ? mesh.GetMeshZ(px1, py1) : 1.0f;
    const float z2 = mesh.GetIsValidMeshZPoint(px2, py2) ? mesh.GetMeshZ(px2, py2) : 1.0f;
    GEVector direction = z1 < z2 ? -n : n;
    direction.Normalize();
    SetWaterDirection(direction);
    return z1 != z2;
}

// For unit directions this is the cosine of the angle between them: 1 when both face the same way,
// 0.5 at 60 degrees, and 0 from a right angle on or without a neighbour.
float GETMShoreSegment::GetAveragedOpacity(const GETMShoreSegment* other) const
{
    if (other == nullptr) return 0.0f;
    const float dot = GetWaterDirection().DotProduct(other->GetWaterDirection());
    return dot < 0.0f ? 0.0f : dot;
}

void GETMShoreSegment::GetAveragedWaterDirection(const GETMShoreSegment* other, GEVector& out) const
{
    out = GetWaterDirection();
    if (other != nullptr) {
        out += other->GetWaterDirection();
        out.Normalize();
    }
}

namespace {

using Chain = GEShoreChain;

enum class Side { None, Front, Behind };

// How s would join next to chain member m, exact point comparisons.
Side Connect(const GETMShoreSegment& s, const GETMShoreSegment& m, bool& invert)
{
    invert = false;
    if (s.GetStart() == m.GetEnd()) return Side::Behind;
    if (s.GetEnd() == m.GetStart()) return Side::Front;
    // Joins that need no turning are tried first. With m from (1, 0) to (2, 0), an s from (1, 0)
    // to (0, 0) goes in front, turned round so that it ends where m starts.
    invert = true;
    if (s.GetStart() == m.GetStart()) return Side::Front;
    if (s.GetEnd() == m.GetEnd()) return Side::Behind;
    invert = false;
    return Side::None;
}

void Link(GETMShoreSegment* first, GETMShoreSegment* second)
{
    first->SetNext(second);
    second->SetPrevious(first);
}

enum class Join { None, BeforeHead, AfterHead, AfterTail, BeforeTail };

// Where s would join the chain, and whether it is turned round first.
Join Decide(const GETMShoreSegment& s, const Chain& chain, bool& invert)
{
    const GETMShoreSegment* head = chain.front();
    const GETMShoreSegment* tail = chain.back();
    Side side = Connect(s, *head, invert);
    if (side == Side::Front) return Join::BeforeHead;
    // Behind the head is a free end only in a chain of one segment; in a longer chain the next
    // segment is already there.
    if (side == Side::Behind && head == tail) return Join::AfterHead;
    side = Connect(s, *tail, invert);
    if (side == Side::Behind) return Join::AfterTail;
    if (side == Side::Front && head == tail) return Join::BeforeTail;
    invert = false;
    return Join::None;
}

void Apply(GETMShoreSegment* s, Chain& chain, Join join, bool invert)
{
    if (invert) s->Invert();
    if (join == Join::BeforeHead || join == Join::BeforeTail) {
        Link(s, chain.front());
        chain.push_front(s);
    } else {
        Link(chain.back(), s);
        chain.push_back(s);
    }
}

// Chains the pool as a sweep would that starts a chain with the pool's last
// segment, then joins the first pool segment (in pool order) that meets a
// chain end (chains tried in order of creation), restarting after every
// join. The ends are indexed by point so that each join looks only at the
// segments and chains that meet there.
class Chainer {
public:
    explicit Chainer(std::vector<GETMShoreSegment*>& pool) : mPool(pool), mAlive(pool.size(), true)
    {
        // Segments are listed by pool index under both end points, so an ordered set of indices is
        // in pool order. The pool is held by reference and must not change during Run.
        for (size_t i = 0; i < mPool.size(); ++i) {
            mSegmentsAt[mPool[i]->GetStart()].push_back(i);
            mSegmentsAt[mPool[i]->GetEnd()].push_back(i);
        }
    }

    std::vector<Chain> Run()
    {
        size_t last = mPool.size();
        size_t left = mPool.size();
        while (left != 0) {
            // mCandidates holds the live segments that can join a chain now. With the pool
            // (0,0)-(1,0), (5,5)-(6,5), (1,0)-(2,0), the third starts a chain, the first is put in
            // front of it and the second starts another chain.
            if (mCandidates.empty()) {
                while (!mAlive[last - 1]) --last;
                const size_t i = last - 1;
                Take(i);
                mChains.emplace_back(1, mPool[i]);
                Touch(mChains.size() - 1, {});
            } else {
                const size_t i = *mCandidates.begin();
                bool invert = false;
                size_t c = 0;
                const Join join = FirstJoin(i, c, invert);
                // The old ends must be read before Apply changes the chain, as Touch needs them to
                // take back the chain's old entries.
                const std::vector<GE3DPoint> before = Ends(mChains[c]);
                Take(i);
                Apply(mPool[i], mChains[c], join, invert);
                Touch(c, before);
            }
            --left;
        }
        return std::move(mChains);
    }

private:
    static std::vector<GE3DPoint> Ends(const Chain& chain)
    {
        // A chain of one segment lists each of its points twice, which is why mChainsAt keeps
        // counts and not just chain numbers.
        return {chain.front()->GetStart(), chain.front()->GetEnd(), chain.back()->GetStart(), chain.back()->GetEnd()};
    }

    void Take(size_t i)
    {
        mAlive[i] = false;
        mCandidates.erase(i);
    }

    // The first chain, in order of creation, that segment i joins.
    Join FirstJoin(size_t i, size_t& chain, bool& invert) const
    {
        // The set sorts chain numbers, and chains are appended as they are made, so this is the
        // order of creation. Entries whose count fell to 0 stay in the map and are skipped.
        std::set<size_t> chains;
        for (const GE3DPoint& p : {mPool[i]->GetStart(), mPool[i]->GetEnd()}) {
            const auto found = mChainsAt.find(p);
            if (found == mChainsAt.end()) continue;
            for (const auto& [c, count] : found->second)
                if (count > 0) chains.insert(c);
        }
        for (size_t c : chains) {
            const Join join = Decide(*mPool[i], mChains[c], invert);
            if (join != Join::None) {
                chain = c;
                return join;
            }
        }
        return Join::None;
    }

    // Chain c's ends changed from |before|: re-index them and recheck every
    // pool segment at an old or new end.
    void Touch(size_t c, const std::vector<GE3DPoint>& before)
    {
        for (const GE3DPoint& p : before) --mChainsAt[p][c];
        const std::vector<GE3DPoint> after = Ends(mChains[c]);
        for (const GE3DPoint& p : after) ++mChainsAt[p][c];
        // Old ends are rechecked as well: a segment that met the chain there may have lost its
        // place and must leave mCandidates.
        std::set<size_t> recheck;
        for (const auto* points : {&before, &after})
            for (const GE3DPoint& p : *points) {
                const auto found = mSegmentsAt.find(p);
                if (found == mSegmentsAt.end()) continue;
                for (size_t i : found->second)
                    if (mAlive[i]) recheck.insert(i);
            }
        for (size_t i : recheck) {
            size_t chain = 0;
            bool invert = false;
            if (FirstJoin(i, chain, invert) != Join::None) {
                mCandidates.insert(i);
            } else {
                mCandidates.erase(i);
            }
        }
    }

    std::vector<GETMShoreSegment*>& mPool;
    std::vector<bool> mAlive;
    std::vector<Chain> mChains;
    std::set<size_t> mCandidates;
    std::map<GE3DPoint, std::vector<size_t>> mSegmentsAt;
    std::map<GE3DPoint, std::map<size_t, int>> mChainsAt;
};

// The point where the edge a -> b crosses height 0, if it does.
bool Crossing(const GE3DPoint& a, const GE3DPoint& b, GE3DPoint& out)
{
    // The line runs from the end at or above 0 to the one below, whichever way the edge is given.
    // Two tiles that share an edge therefore compute identical points, which the exact comparisons
    // in Connect need. Heights 1 at x = 0 and -3 at x = 1 cross at x = 0.25; an edge from 0 to 1
    // has no crossing.
    const GE3DPoint* from = nullptr;
    const GE3DPoint* to = nullptr;
    if (a.GetZ() >= 0.0f && b.GetZ() < 0.0f) {
        from = &a;
        to = &b;
    } else if (a.GetZ() < 0.0f && b.GetZ() >= 0.0f) {
        from = &b;
        to = &a;
    } else {
        return false;
    }
    const GE3DLine line(*from, GEVector(to->GetX() - from->GetX(), to->GetY() - from->GetY(),
                                        to->GetZ() - from->GetZ()));
    float t = 0.0f;
    if (!line.SolveForZ(0.0f, t, out)) return false;
    // An infinite height gives no usable crossing.
    return std::isfinite(out.GetX()) && std::isfinite(out.GetY());
}

} // namespace

std::vector<GEShoreChain> GEChainShoreSegments(std::vector<GETMShoreSegment*>& pool)
{
    return Chainer(pool).Run();
}

void GETerrainMesh::ComputeShoreLines()
{
    const long n = static_cast<long>(mNumberOfPointRows);
    ComputeShoreLines(U2DPoint<long>(0, 0), U2DPoint<long>(n, n));
}

void GETerrainMesh::ComputeShoreLines(U2DPoint<long> a, U2DPoint<long> b)
{
    const long n = static_cast<long>(mNumberOfPointRows);
    // The corners may come in any order, and the upper bounds are exclusive. With n = 8, (5, 2)
    // and (-1, 4) cover x 0 to 4 and y 2 to 3.
    a.x = std::max(a.x, 0L);
    a.y = std::max(a.y, 0L);
    b.x = std::max(b.x, 0L);
    b.y = std::max(b.y, 0L);
    const long x0 = std::min(a.x, b.x);
    const long x1 = std::min(std::max(a.x, b.x), n);
    const long y0 = std::min(a.y, b.y);
    const long y1 = std::min(std::max(a.y, b.y), n);

    std::vector<GETMShoreSegment*> pool;
    auto corner = [&](long x, long y) { return GE3DPoint(float(x), float(y), HeightOr(x, y, 0.01f)); };
    for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x) {
            GETMVertex* v = GetVertex(x, y);
            if (v == nullptr) continue;
            // New segments are linked after the whole sweep, so these deletions cannot leave them
            // with links to freed ones.
            for (unsigned i = 0; i < v->mShoreSegmentCount; ++i) delete v->mShoreSegments[i];
            delete[] v->mShoreSegments;
            v->mShoreSegments = nullptr;
            v->mShoreSegmentCount = 0;

            const GE3DPoint p00 = corner(x, y);
            const GE3DPoint p01 = corner(x, y + 1);
            const GE3DPoint p11 = corner(x + 1, y + 1);
            const GE3DPoint p10 = corner(x + 1, y);
            // The diagonal stands between the edges of the two triangles, so a shore that crosses
            // it gives its crossings in order. In tile (0, 0), heights 1, -1, -1, 1 at p00, p01,
            // p11, p10 give (0, 0.5), (0.5, 0.5) and (1, 0.5), and so two segments.
            const GE3DPoint* const edges[5][2] = {{&p00, &p01}, {&p01, &p11}, {&p11, &p00}, {&p11, &p10}, {&p10, &p00}};
            GE3DPoint crossings[5];
            unsigned count = 0;
            for (const auto& edge : edges) {
                if (Crossing(*edge[0], *edge[1], crossings[count])) ++count;
            }
            std::vector<GETMShoreSegment*> own;
            for (unsigned i = 0; i + 1 < count; ++i) {
                auto* s = new GETMShoreSegment;
                s->SetStartAndEnd(crossings[i], crossings[i + 1]);
                if (s->ComputeWaterDirection(*this)) {
                    pool.push_back(s);
                    own.push_back(s);
                } else {
                    delete s;
                }
            }
            // The vertex owns its segments, which are freed on the next sweep over this tile; the
            // pool and the chains just borrow them.
            if (!own.empty()) {
                v->mShoreSegments = new GETMShoreSegment*[own.size()];
                std::copy(own.begin(), own.end(), v->mShoreSegments);
                v->mShoreSegmentCount = static_cast<uint8_t>(own.size());
            }
        }
    }

    std::vector<Chain> chains = GEChainShoreSegments(pool);

    for (const Chain& chain : chains) {
        float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
        for (GETMShoreSegment* s : chain) {
            s->SetStartCoord0(GETextureCoordinate(s0, t0));
            s->SetStartCoord1(GETextureCoordinate(s1, t1));
            // Coordinates run on from segment to segment and are wrapped after the end is set, so
            // no segment is stretched across a wrap. Two lengths of 1.5 take s0 to -0.75 and -1.5,
            // and the next segment starts at -0.5, the same place in a repeating texture.
            const float length = s->GetStart().DistanceTo(s->GetEnd());
            s0 = s0 - length * 0.5f;
            s1 = s1 + length * 0.5f;
            t0 = t0 - 0.05f;
            t1 = t1 - 0.05f;
            s->SetEndCoord0(GETextureCoordinate(s0, t0));
            s->SetEndCoord1(GETextureCoordinate(s1, t1));
            while (s0 < -1.0f) s0 += 1.0f;
            while (s1 >= 1.0f) s1 -= 1.0f;
            while (t0 < -1.0f) t0 += 1.0f;
            while (t1 < -1.0f) t1 += 1.0f;
        }
    }
}
