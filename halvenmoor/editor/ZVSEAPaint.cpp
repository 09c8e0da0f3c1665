/*
 * Carries out the map editor's brush strokes and lets each be undone and redone. A caller records
 * tile rectangles, Execute then works through the pending ones, and an Execute with nothing
 * pending after a Reverse is a redo. Ground and terrain strokes copy the map points before a run,
 * compare them afterwards and write the stored states back for undo and redo. Clearing units and
 * drawing an area keep records of their own instead: unit records with the index of their owner,
 * and the area's four old edges. They all work on gWorld, and terrain strokes share one
 * process-wide random generator.
 */
#include "halvenmoor/editor/ZVSEAPaint.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/thread/TMTime.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/effects/RTSEffectInstance.h"
#include "halvenmoor/effects/RTSEffectInstanceManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The factors are the reciprocals of the fine and coarse steps (1 / 0.20412414 and 1 / 0.8164966),
// and the outer grades are twice those steps. A change to a step in the header must be carried
// over here, or heights and levels no longer convert back and forth.
constexpr float kFineFactor = 4.8989797f;
constexpr float kCoarseFactor = 1.2247449f;
constexpr float kFineOuterGrade = 0.40824828f;
constexpr float kCoarseOuterGrade = 1.6329931f;

URandom* sScatter = nullptr;

// Made at the first use and then kept, so the sequence runs on from one rectangle and one stroke
// to the next. A seed of 0 is replaced by 1.
URandom& Scatter()
{
    if (sScatter == nullptr) {
        const uint32_t seed = ZVSEAPaintTerrain::sSeedSource != nullptr ? ZVSEAPaintTerrain::sSeedSource() : TMGetTime();
        sScatter = new URandom(seed == 0 ? 1 : seed);
    }
    return *sScatter;
}

// The hook is optional; without one installed this does nothing.
void RequestRenderReset()
{
    const ZVWorldPresentationHooks& hooks = ZVGetWorldPresentationHooks();
    if (hooks.mRequestFrameReset) hooks.mRequestFrameReset();
}

// Heights changed: a camera that ground rose around is lifted out of it
// (else the pick line starts under the ground and meets none of it, and the
// next stroke finds no tile).
void GroundChanged() { gWorld.mCameraControl.GroundChanged(); }

} // namespace

int32_t ZVSEFineLevel(float height) { return int32_t(std::floor(height * kFineFactor + 0.00001f)); }

int32_t ZVSECoarseLevel(float height) { return int32_t(std::floor(height * kCoarseFactor + 0.00001f)); }

// Smoothing ignores the level: its height stays 0 and mSetHeights stays false, so the height must
// not be read as a target in that mode.
ZVSEElevationParameters ZVSEElevationParametersFor(ZVSEElevationMode mode, int32_t level)
{
    ZVSEElevationParameters p;
    switch (mode) {
    case ZVSEElevationMode::kFine:
        p.mHeight = float(level) * kzvSEFineStep;
        p.mOuterGrade = kFineOuterGrade;
        p.mSetHeights = true;
        break;
    case ZVSEElevationMode::kCoarse:
        p.mHeight = float(level) * kzvSECoarseStep;
        p.mOuterGrade = kCoarseOuterGrade;
        // Level 1 is 0.8164966 high and gets 0.4; level 2 is 1.6329932, just over the limit of
        // 1.6329931, and gets 0.26. Level 0 and the negative levels get 0.4 as well.
        p.mFoot = p.mHeight >= kCoarseOuterGrade ? 0.26f : 0.4f;
        p.mSetHeights = true;
        p.mCliffs = true;
        break;
    case ZVSEElevationMode::kSmooth:
        p.mInnerGrade = kFineOuterGrade;
        p.mOuterGrade = kCoarseOuterGrade;
        break;
    }
    return p;
}

// ---- the changed points ------------------------------------------------------------

bool ZVSEMapChanges::PointState::operator==(const PointState& o) const
{
    // Floats are compared exactly, so the smallest difference in height makes a point count as
    // changed. A field added to PointState must be added here, in Read and in Write, or its
    // changes go unnoticed or are not put back.
    return mZ == o.mZ && mTileElevation == o.mTileElevation && mTileKind == o.mTileKind && mSVector == o.mSVector &&
           mTVector == o.mTVector && mNormal == o.mNormal && mReferenceCount == o.mReferenceCount &&
           mTextureSet[0] == o.mTextureSet[0] && mTextureSet[1] == o.mTextureSet[1] &&
           std::equal(mFormats, mFormats + 8, o.mFormats) && mFlags == o.mFlags && mHasTile == o.mHasTile;
}

// A point without a vertex or a tile keeps the default values for that half, and mHasTile tells
// Write whether the tile half means anything.
ZVSEMapChanges::PointState ZVSEMapChanges::Read(const ZVMap& map, unsigned long x, unsigned long y)
{
    PointState s;
    const GETMVertex* v = map.GetTerrainMesh()->GetVertex(x, y);
    if (v != nullptr) {
        s.mZ = v->mZ;
        s.mSVector = v->mSVectorIndex;
        s.mTVector = v->mTVectorIndex;
        s.mNormal = v->mNormalIndex;
        s.mReferenceCount = v->mReferenceCount;
        for (int l = 0; l < 2; ++l) {
            s.mTextureSet[l] = v->mTextureSetID[l];
            // Each texture layer takes four places in mFormats, in the order bottom left, bottom
            // right, top left, top right; the top left format of layer 1 is at 4 * 1 + 2 = 6.
            // Write uses the same layout.
            s.mFormats[4 * l + 0] = v->mBottomLeftFormat[l];
            s.mFormats[4 * l + 1] = v->mBottomRightFormat[l];
            s.mFormats[4 * l + 2] = v->mTopLeftFormat[l];
            s.mFormats[4 * l + 3] = v->mTopRightFormat[l];
        }
        s.mFlags = v->mFlags;
    }
    if (const RTSTile* tile = map.GetTileAt(x, y)) {
        s.mHasTile = true;
        s.mTileElevation = tile->GetElevation();
        s.mTileKind = tile->GetTerrainKind();
    }
    return s;
}

void ZVSEMapChanges::Write(ZVMap& map, unsigned long x, unsigned long y, const PointState& s)
{
    GETMVertex* v = map.GetTerrainMesh()->GetVertex(x, y);
    if (v != nullptr) {
        // The layers' texture uses move with their terrains.
        for (int l = 0; l < 2; ++l)
            if (v->mTextureSetID[l] != s.mTextureSet[l]) {
                // This has to come before the ids are overwritten below, because the old id is
                // still needed for the unload. Layers whose terrain stays the same are left out,
                // so their use is not counted again.
                ZVTerrainTable::Load(s.mTextureSet[l]);
                ZVTerrainTable::Unload(v->mTextureSetID[l]);
            }
        v->mZ = s.mZ;
        v->mSVectorIndex = s.mSVector;
        v->mTVectorIndex = s.mTVector;
        v->mNormalIndex = s.mNormal;
        v->mReferenceCount = s.mReferenceCount;
        for (int l = 0; l < 2; ++l) {
            v->mTextureSetID[l] = s.mTextureSet[l];
            v->mBottomLeftFormat[l] = s.mFormats[4 * l + 0];
            v->mBottomRightFormat[l] = s.mFormats[4 * l + 1];
            v->mTopLeftFormat[l] = s.mFormats[4 * l + 2];
            v->mTopRightFormat[l] = s.mFormats[4 * l + 3];
        }
        v->mFlags = s.mFlags;
    }
    // A state read where no tile stood holds only default elevation and kind, which must not be
    // written onto a tile.
    if (RTSTile* tile = map.GetTileAt(x, y); tile != nullptr && s.mHasTile) {
        tile->SetElevation(s.mTileElevation);
        // The base setter: the kind as it was, without the water rule.
        tile->RTSTile::SetTerrainKind(s.mTileKind, int32_t(x), int32_t(y), &map);
    }
}

// The same count serves both directions, so the map is taken as square. With no point rows the
// last index becomes -1, and the windowed Begin stops at its own check for zero rows.
void ZVSEMapChanges::Begin(const ZVMap& map)
{
    const long n = long(map.GetTerrainMesh()->GetNumberOfPointRows());
    Begin(map, 0, n - 1, 0, n - 1);
}

void ZVSEMapChanges::Begin(const ZVMap& map, long left, long right, long bottom, long top)
{
    mRows = map.GetTerrainMesh()->GetNumberOfPointRows();
    const long last = long(mRows) - 1;
    // Callers may pass a window that sticks out of the map. With 129 rows, 120 to 136 becomes 120
    // to 128. The inner max keeps the upper limit from falling below 0, as std::clamp needs limits
    // in order.
    mLeft = (unsigned long)std::clamp(left, 0L, std::max(last, 0L));
    mRight = (unsigned long)std::clamp(right, 0L, std::max(last, 0L));
    mBottom = (unsigned long)std::clamp(bottom, 0L, std::max(last, 0L));
    mTop = (unsigned long)std::clamp(top, 0L, std::max(last, 0L));
    mBefore.clear();
    if (mRows == 0 || mLeft > mRight || mBottom > mTop) return;
    // The points are stored row by row from the bottom left; End walks the window in the same
    // order and matches them by position alone.
    mBefore.reserve(size_t(mRight - mLeft + 1) * (mTop - mBottom + 1));
    for (unsigned long y = mBottom; y <= mTop; ++y)
        for (unsigned long x = mLeft; x <= mRight; ++x) mBefore.push_back(Read(map, x, y));
}

void ZVSEMapChanges::End(const ZVMap& map)
{
    // If the number of rows has changed since Begin, the stored points no longer belong to this
    // map and nothing is kept.
    if (map.GetTerrainMesh()->GetNumberOfPointRows() == mRows && !mBefore.empty()) {
        size_t at = 0;
        for (unsigned long y = mBottom; y <= mTop; ++y)
            for (unsigned long x = mLeft; x <= mRight; ++x, ++at) {
                // Row-major: with 129 rows, point x 5, y 2 has index 2 * 129 + 5 = 263. Restore
                // takes it apart again with the same mRows.
                const uint32_t index = uint32_t(size_t(y) * mRows + x);
                const PointState now = Read(map, x, y);
                auto it = mChanges.find(index);
                // A point already known keeps its first state and only gets a new last one. If one
                // run raises it from 0 to 1 and the next from 1 to 2, the pair is 0 and 2, so a
                // single undo goes back to 0. It stays in the map even if a later run returns it
                // to its first state.
                if (it != mChanges.end())
                    it->second.second = now;
                else if (!(now == mBefore[at]))
                    mChanges.emplace(index, std::make_pair(mBefore[at], now));
            }
    }
    mBefore.clear();
    // The window can be the whole map, so its memory is given back instead of being held as long
    // as the action can be undone.
    mBefore.shrink_to_fit();
}

void ZVSEMapChanges::Restore(ZVMap& map, bool before) const
{
    // Indexes made for one map size would point at other places on a map of another size, so
    // nothing is written then.
    if (mRows == 0 || map.GetTerrainMesh()->GetNumberOfPointRows() != mRows) return;
    for (const auto& [index, states] : mChanges)
        Write(map, index % mRows, index / mRows, before ? states.first : states.second);
    // Without changes GetBounds returns its start values, left greater than right, which are no
    // usable rectangle.
    if (mChanges.empty()) return;
    long left, right, bottom, top;
    GetBounds(left, right, bottom, top);
    // Shore segments are not part of the point state, so they are computed again around the
    // changed points, one point wider on each side. The corners go in as top left, then bottom
    // right.
    map.GetTerrainMesh()->ComputeShoreLines(U2DPoint<long>(left - 1, top + 1), U2DPoint<long>(right + 1, bottom - 1));
}

// With no changes, left and bottom come back as 2^30 and right and top as -1; callers check for
// that first.
void ZVSEMapChanges::GetBounds(long& left, long& right, long& bottom, long& top) const
{
    left = bottom = 1L << 30;
    right = top = -1;
    for (const auto& entry : mChanges) {
        const long x = long(entry.first % mRows), y = long(entry.first / mRows);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
}

// ---- the base action ---------------------------------------------------------------

long ZVSEAPaint::Execute()
{
    ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) {
        mPending.clear();
        return 0;
    }
    RequestRenderReset();
    if (mPending.empty()) {
        // A redo: the painting as it was after the last run.
        if (mUndone) mChanges.Restore(*map, false);
        // The action can also be run with nothing pending and nothing undone, when an earlier run
        // has already used up the rectangles; mUndone keeps that run from touching the map.
        if (mUndone && MovesGround()) GroundChanged();
        mUndone = false;
        return 0;
    }
    mUndone = false;
    // With a known reach only the surroundings of the rectangles are copied: tiles 10 to 12 with a
    // reach of 6 give points 4 to 18. A reach of -1, as for elevation, copies the whole map. A
    // reach that is too small would leave changed points out of the undo.
    if (const long reach = GetReach(); reach >= 0) {
        long left = 1L << 30, right = -(1L << 30), bottom = 1L << 30, top = -(1L << 30);
        for (const ZVSETileRectangle& r : mPending) {
            left = std::min(left, long(r.mLeft));
            right = std::max(right, long(r.mRight));
            bottom = std::min(bottom, long(r.mBottom));
            top = std::max(top, long(r.mTop));
        }
        mChanges.Begin(*map, left - reach, right + reach, bottom - reach, top + reach);
    } else {
        mChanges.Begin(*map);
    }
    while (!mPending.empty()) {
        // Taken from the back, so the rectangle recorded last is applied first, and where
        // rectangles overlap the earliest one has the final say.
        const ZVSETileRectangle r = mPending.back();
        mPending.pop_back();
        Apply(*map, r);
    }
    // Finish comes before End so that whatever it changes in the points is recorded as part of the
    // run.
    Finish(*map);
    mChanges.End(*map);
    if (MovesGround() && !mChanges.IsEmpty()) GroundChanged();
    return 0;
}

long ZVSEAPaint::Reverse()
{
    // Rectangles left pending would make the next Execute paint them instead of redoing the
    // stroke.
    mPending.clear();
    if (ZVMap* map = gWorld.GetGameMap()) {
        RequestRenderReset();
        mChanges.Restore(*map, true);
        if (MovesGround()) GroundChanged();
    }
    mUndone = true;
    return 0;
}

// ---- elevation ---------------------------------------------------------------------

bool ZVSEAPaintElevation::AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) return false;
    const GETerrainMesh* mesh = map->GetTerrainMesh();
    const float target = ZVSEElevationParametersFor(mMode, mLevel).mHeight;
    bool any = false, differs = false;
    // Tiles share their corner points, so the points reach one further than the tiles to the right
    // and the top: a single tile at x 4 has the points 4 and 5.
    for (long y = long(top) + 1; y >= long(bottom); --y)
        for (long x = left; x <= long(right) + 1; ++x) {
            if (x < 0 || y < 0) continue;
            const GETMVertex* v = mesh->GetVertex((unsigned long)x, (unsigned long)y);
            if (v == nullptr) continue;
            any = true;
            if (v->mZ != target) differs = true;
        }
    // For smoothing the target is a meaningless 0, so there it is enough that some point lies on
    // the map.
    if (!any || (mMode != ZVSEElevationMode::kSmooth && !differs)) return false;
    mPending.push_back({left, top, right, bottom});
    return true;
}

void ZVSEAPaintElevation::Apply(ZVMap& map, const ZVSETileRectangle& r)
{
    const ZVSEElevationParameters p = ZVSEElevationParametersFor(mMode, mLevel);
    long left = r.mLeft, right = r.mRight, top = r.mTop, bottom = r.mBottom;
    // Mind the argument order: SetElevation takes top before bottom, the two cliff calls take
    // bottom before top.
    map.SetElevation(left, right, top, bottom, p.mHeight, p.mInnerGrade, p.mOuterGrade, p.mFoot, p.mSetHeights);
    map.RemoveFlatCliffs(left, right + 1, bottom, top + 1);
    // The cliff pass needs the new heights and covers two points more on each side: tiles 10 to 12
    // have the points 10 to 13, and cliffs are done from 8 to 15. It runs in every mode, with
    // mCliffs passed on as the last argument.
    map.PaintCliffs(left - 2, right + 3, bottom - 2, top + 3, p.mCliffs);
    mLastLeft = left;
    mLastRight = right;
    mLastBottom = bottom;
    mLastTop = top;
    mHasLast = true;
}

void ZVSEAPaintElevation::Finish(ZVMap& map)
{
    if (!mHasLast) return;
    map.GetTerrainMesh()->ComputeShoreLines(U2DPoint<long>(mLastLeft - 1, mLastTop + 1),
                                            U2DPoint<long>(mLastRight + 1, mLastBottom - 1));
}

// ---- terrain -----------------------------------------------------------------------

void ZVSEAPaintTerrain::ResetScatter()
{
    // Deleting a null pointer is harmless, so this may be called before the first use. The next
    // scatter makes a new generator and asks for a seed again.
    delete sScatter;
    sScatter = nullptr;
}

// One tile on the map is enough, and the rectangle is recorded whole, parts off the map included.
// Tiles that already have the terrain count too, since painting them again also scatters objects
// again.
bool ZVSEAPaintTerrain::AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) return false;
    for (long y = top; y >= long(bottom); --y)
        for (long x = left; x <= long(right); ++x)
            if (x >= 0 && y >= 0 && map->GetTileAt((unsigned long)x, (unsigned long)y) != nullptr) {
                mPending.push_back({left, top, right, bottom});
                return true;
            }
    return false;
}

void ZVSEAPaintTerrain::Apply(ZVMap& map, const ZVSETileRectangle& r)
{
    ZVTerrainEntry entry;
    if (!ZVTerrainTable::GetTerrain(mTerrainId, entry)) return;
    // Such a terrain leaves the ground's texture alone, but its objects are still scattered. An id
    // the table does not know was turned away above.
    if (!entry.mNoTexturePainting) map.PaintTerrainRect(r.mLeft, r.mRight, r.mTop, r.mBottom, mTerrainId, true, 0);
    Scatter(map, r);
    map.PaintCliffs(long(r.mLeft) - 2, long(r.mRight) + 3, long(r.mBottom) - 2, long(r.mTop) + 3, false);
}

void ZVSEAPaintTerrain::Scatter(ZVMap& map, const ZVSETileRectangle& r)
{
    ZVTerrainEntry entry;
    if (!ZVTerrainTable::GetTerrain(mTerrainId, entry) || !(entry.mDecorationPercent > 0.0f)) return;
    const std::vector<int32_t> objects(entry.mDecorations.begin(), entry.mDecorations.end());
    // The leading colons are needed: inside this class the plain name means the member function,
    // not the generator.
    URandom& random = ::Scatter();
    for (long y = r.mTop; y >= long(r.mBottom); --y)
        for (long x = r.mLeft; x <= long(r.mRight); ++x) {
            if (x < 0 || y < 0) continue;
            const RTSTile* tile = map.GetTileAt((unsigned long)x, (unsigned long)y);
            if (tile == nullptr) continue;
            // Each tile on the map draws this number, even an occupied one; the second number is
            // drawn only for a free tile that was chosen. With a fixed seed, a change to this
            // order gives other objects. At a density of 30, a draw of 0.295 gives 29 and is
            // taken, and 0.305 gives 30 and is not.
            const double r1 = random.Generate();
            // floor, not rounding: a density of 100 covers every tile.
            if (!(std::floor(r1 * 100.0) < double(entry.mDecorationPercent))) continue;
            const bool occupied = sTileHasUnits != nullptr ? sTileHasUnits(map, int32_t(x), int32_t(y))
                                                            : tile->GetUnitList() != nullptr;
            if (objects.empty() || occupied) continue;
            const double r2 = random.Generate();
            // With 4 objects, a draw of 0.7 gives 2.8 and picks index 2. The min keeps a draw of
            // exactly 1 from reaching past the end.
            const size_t pick = std::min(objects.size() - 1, size_t(std::floor(r2 * double(objects.size()))));
            if (sCanPlace != nullptr && sPlace != nullptr && sCanPlace(objects[pick], int32_t(x), int32_t(y)))
                sPlace(objects[pick], int32_t(x), int32_t(y));
        }
}

// ---- clearing ----------------------------------------------------------------------

namespace {

constexpr int32_t kCameraClass = 359;

// Null for a null unit, for one that is not a ZVUnit and for one without a complex unit; callers
// treat all three as having no parts and no owner.
ZVComplexUnit* FullUnitOf(RTSUnit* unit)
{
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

bool IsCamera(RTSUnit* unit)
{
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    return simple != nullptr && simple->GetClass() != nullptr && simple->GetClass()->mId == kCameraClass;
}

// The unit a part belongs to, through every level (a chain that loops
// stops where it would come back).
RTSUnit* OutermostOwner(RTSUnit* unit)
{
    std::vector<ZVComplexUnit*> seen;
    ZVComplexUnit* full = FullUnitOf(unit);
    while (full != nullptr) {
        ZVComplexUnit* to = full->mAttachedTo.Get();
        // If two units are attached to each other, a walk from the first reaches the second, finds
        // the first already seen and ends at the second.
        if (to == nullptr || std::find(seen.begin(), seen.end(), to) != seen.end()) break;
        seen.push_back(full);
        full = to;
        unit = full;
    }
    return unit;
}

// The effects whose position stands on a tile of the rectangle.
class EffectsOnTiles : public RTSEIMRemoveEffectsScreenBase {
public:
    explicit EffectsOnTiles(const ZVSETileRectangle& r) : mRectangle(r) {}
    bool TestInstance(RTSEffectInstance* instance) override
    {
        if (instance == nullptr) return false;
        // Positions are rounded to the nearest tile, as tile centres lie on whole numbers: 4.4
        // belongs to tile 4 and 4.5 to tile 5.
        const long x = long(std::floor(instance->mWorldPosition.GetX() + 0.5f));
        const long y = long(std::floor(instance->mWorldPosition.GetY() + 0.5f));
        return x >= mRectangle.mLeft && x <= mRectangle.mRight && y >= mRectangle.mBottom && y <= mRectangle.mTop;
    }

private:
    ZVSETileRectangle mRectangle;
};

} // namespace

bool ZVSEAPaintMoutains::AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    mPending.push_back({left, top, right, bottom});
    return true;
}

void ZVSEAPaintMoutains::Apply(ZVMap& map, const ZVSETileRectangle& r)
{
    // Each owner once, however many tiles it and its parts cover.
    std::vector<RTSUnit*> owners, onTile;
    const long width = long(map.GetWidth()), height = width;
    for (long y = std::min(long(r.mTop), height - 1); y >= std::max(long(r.mBottom), 0L); --y)
        for (long x = std::max(long(r.mLeft), 0L); x <= std::min(long(r.mRight), width - 1); ++x) {
            onTile.clear();
            if (sUnitsOnTile != nullptr) {
                sUnitsOnTile(map, int32_t(x), int32_t(y), onTile);
            } else if (const RTSTile* tile = map.GetTileAt((unsigned long)x, (unsigned long)y)) {
                for (const RTSTUnitList* entry = tile->GetUnitList(); entry != nullptr; entry = entry->mNext)
                    onTile.push_back(entry->mUnit);
            }
            for (RTSUnit* unit : onTile) {
                // A unit waiting for its removal may still be found on its tile; without this
                // check an overlapping rectangle would record it a second time and undo would make
                // it twice.
                if (unit == nullptr || IsCamera(unit) || unit->GetIsQueuedForRemoval()) continue;
                RTSUnit* owner = OutermostOwner(unit);
                if (owner->GetIsQueuedForRemoval() || IsCamera(owner)) continue;
                if (std::find(owners.begin(), owners.end(), owner) == owners.end()) {
                    // The reference keeps the owner alive until its whole family has been handled;
                    // it is released at the end of the loop below.
                    owner->Reference();
                    owners.push_back(owner);
                }
            }
        }
    if (ZVFXManager* effects = gWorld.GetFXManager()) {
        EffectsOnTiles screen(r);
        effects->RemoveEffectInstances(screen);
    }
    for (RTSUnit* owner : owners) {
        // The owner and its parts, each part after the unit it belongs to.
        std::vector<std::pair<RTSUnit*, int32_t>> family{{owner, -1}};
        // The list grows while it is walked, so it is read by index: appending can move the
        // elements and would break iterators. Parts of parts are found this way too, each after
        // its owner, and the search for a unit already listed also ends loops.
        for (size_t i = 0; i < family.size(); ++i)
            if (ZVComplexUnit* full = FullUnitOf(family[i].first))
                for (ZVComplexUnit* part : full->mAttachedUnits)
                    if (part != nullptr && !IsCamera(part) &&
                        std::none_of(family.begin(), family.end(), [&](const auto& f) { return f.first == part; }))
                        family.emplace_back(part, int32_t(i));
        // Owner indexes within the family are shifted to places in mRemoved. With 5 records
        // already there, the owner lands at 5, and its direct part, whose parent is 0 in the
        // family, stores 5.
        const int32_t base = int32_t(mRemoved.size());
        // The whole family is recorded before any of it is detached or removed, while the units
        // still stand as undo should bring them back. Both lists grow together, so one index fits
        // both.
        for (const auto& [unit, parent] : family) {
            mRemoved.push_back({ZVSERecordOf(*unit), parent < 0 ? -1 : base + parent});
            mTargets.push_back(ZVSERefOf(*unit));
        }
        // Parts leave their owners first, the deepest first.
        for (size_t i = family.size(); i-- > 0;) {
            RTSUnit* unit = family[i].first;
            // Held across the detaching and the removal, since either could give up the last other
            // reference.
            unit->Reference();
            if (ZVComplexUnit* full = FullUnitOf(unit); full != nullptr && full->mAttachedTo.Get() != nullptr)
                full->Detach();
            ZVSERemoveUnit(*unit);
            unit->ReleaseReference();
        }
        owner->ReleaseReference();
    }
}

long ZVSEAPaintMoutains::Execute()
{
    ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) {
        mPending.clear();
        return 0;
    }
    RequestRenderReset();
    if (mPending.empty()) {
        // A redo: the units the undo made again go again.
        if (mUndone) {
            std::vector<Removed> removed;
            removed.swap(mRemoved);
            // Backwards, because owners come before their parts in the list and the parts must go
            // first.
            for (size_t i = mTargets.size(); i-- > 0;) {
                RTSUnit* unit = ZVSEFindUnit(mTargets[i]);
                if (unit == nullptr) continue;
                // Recorded afresh, so the next undo brings the unit back as it was just before
                // this redo. A unit that can no longer be found keeps its older record.
                if (i < removed.size()) removed[i].mRecord = ZVSERecordOf(*unit);
                unit->Reference();
                if (ZVComplexUnit* full = FullUnitOf(unit); full != nullptr && full->mAttachedTo.Get() != nullptr)
                    full->Detach();
                ZVSERemoveUnit(*unit);
                unit->ReleaseReference();
            }
            mRemoved.swap(removed);
        }
        mUndone = false;
        return 0;
    }
    if (mUndone) {
        // A stroke going on after an undo starts afresh.
        mRemoved.clear();
        mTargets.clear();
    }
    mUndone = false;
    while (!mPending.empty()) {
        const ZVSETileRectangle r = mPending.back();
        mPending.pop_back();
        Apply(*map, r);
    }
    return 0;
}

long ZVSEAPaintMoutains::Reverse()
{
    mPending.clear();
    // Empty references keep the list in step with mRemoved even where a unit cannot be made.
    mTargets.assign(mRemoved.size(), ZVSEUnitRef{});
    std::vector<ZVUnit*> made(mRemoved.size(), nullptr);
    for (size_t i = 0; i < mRemoved.size(); ++i) {
        made[i] = ZVSEMakeUnit(mRemoved[i].mRecord);
        if (made[i] != nullptr) mTargets[i] = ZVSERefOf(*made[i]);
    }
    // The parts join their owners again.
    for (size_t i = 0; i < mRemoved.size(); ++i) {
        const int32_t parent = mRemoved[i].mAttachedTo;
        // A part whose owner could not be made is left standing by itself.
        if (made[i] == nullptr || parent < 0 || size_t(parent) >= made.size() || made[size_t(parent)] == nullptr)
            continue;
        ZVComplexUnit* owner = made[size_t(parent)]->GetComplexUnit();
        ZVComplexUnit* part = made[i]->GetComplexUnit();
        if (owner != nullptr && part != nullptr) owner->AttachUnit(part);
    }
    mUndone = true;
    return 0;
}

// ---- areas -------------------------------------------------------------------------

ZVSEAPaintArea::ZVSEAPaintArea(uint32_t area, int32_t x, int32_t y)
    : ZVAction(true), mArea(area), mX1(x), mY1(y), mX2(x), mY2(y), mLeft(float(x)), mRight(float(x)),
      mBottom(float(y)), mTop(float(y))
{
}

void ZVSEAPaintArea::SetSecondCorner(int32_t x, int32_t y)
{
    // The second corner starts out equal to the first, so a click without a drag queues nothing
    // and leaves the area as it is.
    if (x == mX2 && y == mY2) return;
    mX2 = x;
    mY2 = y;
    // The first corner stays fixed while the drag may go in any direction: from 8, 3 to 5, 9 gives
    // left 5, right 8, bottom 3 and top 9.
    mLeft = float(std::min(mX1, mX2));
    mRight = float(std::max(mX1, mX2));
    mBottom = float(std::min(mY1, mY2));
    mTop = float(std::max(mY1, mY2));
    ZVActionQueue::Add(this);
}

long ZVSEAPaintArea::Execute()
{
    // The area is looked up by its id at each run, so no pointer to it is held; if it is gone,
    // nothing happens.
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ZVSMArea* area = scenario != nullptr ? scenario->GetArea(mArea) : nullptr;
    if (area == nullptr) return 0;
    // One drag runs this many times. Only the first run stores the old edges, otherwise undo would
    // go back to a step in the middle of the drag.
    if (!mHadArea) {
        mOld[0] = area->mLeft;
        mOld[1] = area->mRight;
        mOld[2] = area->mBottom;
        mOld[3] = area->mTop;
        mHadArea = true;
    }
    area->mLeft = mLeft;
    area->mRight = mRight;
    area->mBottom = mBottom;
    area->mTop = mTop;
    // Has to follow the new edges, so that nothing cached for the old rectangle stays in use.
    area->ResetCache();
    return 0;
}

long ZVSEAPaintArea::Reverse()
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ZVSMArea* area = scenario != nullptr ? scenario->GetArea(mArea) : nullptr;
    if (area == nullptr || !mHadArea) return 0;
    area->mLeft = mOld[0];
    area->mRight = mOld[1];
    area->mBottom = mOld[2];
    area->mTop = mOld[3];
    area->ResetCache();
    // The next Execute, a redo, stores the old edges again, and a second undo without one in
    // between does nothing.
    mHadArea = false;
    return 0;
}
