#pragma once
// Unit path goals: how one unit may move over the tile map. The plain goal
// searches the whole map with a ZVAIAStarStorage; the bounded goal stays in a
// rectangle with a ZVAIAStarBoundedStorage and always takes the nearest node
// when it cannot arrive. Costs are 10 a straight step and 14 a diagonal one.
//
// The map type needs GetWidth() and IsTileOpen(x, y): whether a tile exists,
// is no edge tile and its terrain may be crossed. On a terrain view the
// units standing on the tile must also let the unit pass.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/pathing/ZVAIAStarMachine.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifier.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"

class ZVComplexUnit;

// What a unit path goal knows of its unit, and its cost constants.
class ZVAIAStarPathfindingGoalBase {
public:
    static constexpr std::uint32_t kStraightCost = 10;
    static constexpr std::uint32_t kDiagonalCost = 14;

    ZVAIAStarPathfindingGoalBase() = default;
    ZVAIAStarPathfindingGoalBase(const ZVAIAStarPathfindingGoalBase&) = delete;
    ZVAIAStarPathfindingGoalBase& operator=(const ZVAIAStarPathfindingGoalBase&) = delete;
    virtual ~ZVAIAStarPathfindingGoalBase()
    {
        ZVAIAStarPathfindingGoalBase::ReleaseModifier();
        SetUnit(nullptr);
    }

    // The unit whose path is sought (one reference held). A new unit
    // clears the point offset and notes its continent, an attack target
    // within 8 tiles (near-target rectangle, the target never counts as an
    // obstacle) and its first estimate mode; null only lets go.
    void SetUnit(ZVComplexUnit* unit);
    ZVComplexUnit* GetUnit() const { return mUnit; }
    // The estimate for this trip (the cost constants back to 14, 10, 10):
    // the rounded distance with factor 15 for a short diagonal trip of a
    // human player's unit at a fast tick rate, else Manhattan.
    long ChooseEstimateMode(const ZVComplexUnit* unit, const U2DPoint<long>& start, const U2DPoint<long>& destination);
    // The same without the trip: the rounded distance for such a unit.
    static long ChooseInitialEstimateMode(const ZVComplexUnit* unit);
    // A unit that stands to fight: its first real goal is an attack and it
    // holds its place (or its status says so).
    static bool IsUnitStationaryForPaths(const ZVComplexUnit* unit);
    std::uint16_t GetContinentID() const { return mContinentID; }
    bool GetNearTarget() const { return mNearTarget; }
    std::int32_t GetIgnoredUnitID() const { return mIgnoredUnitID; }
    const U2DRectangle<long>& GetTargetRect() const { return mTargetRect; }

    virtual void ReleaseModifier()
    {
        if (mModifier != nullptr) {
            mModifier->SetGoal(nullptr);
            mModifier->Dereference();
            mModifier = nullptr;
        }
    }
    virtual void SetModifier(ZVAIPathGoalModifier* modifier)
    {
        ReleaseModifier();
        mModifier = modifier;
        if (modifier != nullptr) {
            modifier->Reference();
            modifier->SetGoal(this);
            mEstimateMode = modifier->GetEstimateMode();
        }
    }
    virtual void PreBlockTiles() = 0;
    // The unit's blocked tiles and estimate mode for this trip. Without a
    // unit the blocked tiles stay as set and the estimate is Manhattan.
    virtual void ConfigureForUnit(const U2DPoint<long>& start, const U2DPoint<long>& destination)
    {
        mDiagonalCost = kDiagonalCost;
        mStraightCost = kStraightCost;
        mEstimateFactor = 10;
        if (mUnit != nullptr) mEstimateMode = ChooseEstimateMode(mUnit, start, destination);
    }

    ZVAIPathGoalModifier* GetModifier() const { return mModifier; }
    long GetEstimateMode() const { return mEstimateMode; }
    void SetEstimateMode(long mode) { mEstimateMode = mode; }
    std::uint32_t GetEstimateFactor() const { return mEstimateFactor; }
    void SetEstimateFactor(std::uint32_t f) { mEstimateFactor = f; }
    float GetPointOffsetX() const { return mPointOffsetX; }
    float GetPointOffsetY() const { return mPointOffsetY; }
    void SetPointOffset(float x, float y)
    {
        mPointOffsetX = x;
        mPointOffsetY = y;
    }
    std::vector<U2DPoint<long>>& BlockedTiles() { return mBlockedTiles; }
    // The point that range-finding modifiers measure from, and whether the
    // search runs in a box around its start (both cleared by the reset).
    U2DPoint<long> mReferencePoint;
    bool mInBoxSearch = false;
    // Moves the search's destination (a modifier that accepts an end node).
    virtual void MoveDestination(const U2DPoint<long>&) {}
    const U2DRectangle<long>& GetStartRect() const { return mStartRect; }

    // The trip as the search's first step fixed it, into and out of a
    // suspended search's saved form (the unit and the modifier are not
    // part of it).
    void CollectTrip(ZVAIQueuedSearch& s) const
    {
        const auto tiles = [](const std::vector<U2DPoint<long>>& from) {
            std::vector<std::pair<std::int32_t, std::int32_t>> to;
            for (const U2DPoint<long>& p : from)
                to.emplace_back(static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y));
            return to;
        };
        const auto rect = [](const U2DRectangle<long>& r) {
            return ZVAIQueuedSearchRect{static_cast<std::int32_t>(r.top), static_cast<std::int32_t>(r.left),
                                        static_cast<std::int32_t>(r.right), static_cast<std::int32_t>(r.bottom)};
        };
        s.mBlockedTiles = tiles(mBlockedTiles);
        s.mFootprintTiles = tiles(mFootprintTiles);
        s.mDestinationRect = rect(mDestinationRect);
        s.mStartRect = rect(mStartRect);
        s.mTargetRect = rect(mTargetRect);
        s.mPointOffsetX = mPointOffsetX;
        s.mPointOffsetY = mPointOffsetY;
        s.mIgnoredUnitID = mIgnoredUnitID;
        s.mDiagonalCost = mDiagonalCost;
        s.mStraightCost = mStraightCost;
        s.mEstimateFactor = mEstimateFactor;
        s.mEstimateMode = static_cast<std::int32_t>(mEstimateMode);
        s.mContinentID = mContinentID;
        s.mNearTarget = mNearTarget ? 1 : 0;
        s.mReferenceX = static_cast<std::int32_t>(mReferencePoint.x);
        s.mReferenceY = static_cast<std::int32_t>(mReferencePoint.y);
        s.mInBoxSearch = mInBoxSearch ? 1 : 0;
    }
    void RestoreTrip(const ZVAIQueuedSearch& s)
    {
        const auto tiles = [](const std::vector<std::pair<std::int32_t, std::int32_t>>& from) {
            std::vector<U2DPoint<long>> to;
            for (const auto& [x, y] : from) to.emplace_back(x, y);
            return to;
        };
        const auto rect = [](const ZVAIQueuedSearchRect& r) {
            return U2DRectangle<long>(r.mTop, r.mLeft, r.mRight, r.mBottom);
        };
        mBlockedTiles = tiles(s.mBlockedTiles);
        mFootprintTiles = tiles(s.mFootprintTiles);
        mDestinationRect = rect(s.mDestinationRect);
        mStartRect = rect(s.mStartRect);
        mTargetRect = rect(s.mTargetRect);
        mPointOffsetX = s.mPointOffsetX;
        mPointOffsetY = s.mPointOffsetY;
        mIgnoredUnitID = s.mIgnoredUnitID;
        mDiagonalCost = s.mDiagonalCost;
        mStraightCost = s.mStraightCost;
        mEstimateFactor = s.mEstimateFactor;
        mEstimateMode = s.mEstimateMode;
        mContinentID = s.mContinentID;
        mNearTarget = s.mNearTarget != 0;
        mReferencePoint = U2DPoint<long>(s.mReferenceX, s.mReferenceY);
        mInBoxSearch = s.mInBoxSearch != 0;
    }
    const U2DRectangle<long>& GetDestinationRect() const { return mDestinationRect; }

    // The estimate from (x1, y1) to (x2, y2): mode 0 Manhattan x 10, mode 1
    // squared distance x factor, otherwise the rounded distance x factor.
    std::uint32_t Estimate(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2) const
    {
        const long dx = static_cast<long>(x1) - static_cast<long>(x2);
        const long dy = static_cast<long>(y1) - static_cast<long>(y2);
        if (mEstimateMode == 0) return static_cast<std::uint32_t>((std::labs(dx) + std::labs(dy)) * 10);
        if (mEstimateMode == 1) return static_cast<std::uint32_t>((dx * dx + dy * dy) * static_cast<long>(mEstimateFactor));
        const float s = static_cast<float>(std::sqrt(static_cast<double>(dy * dy + dx * dx)));
        return mEstimateFactor * static_cast<std::uint32_t>(std::floor(s + 0.5f));
    }

protected:
    // Everything back to the defaults; the unit and the modifier go.
    void ResetUnitPart()
    {
        ReleaseModifier();
        SetUnit(nullptr);
        mBlockedTiles.clear();
        mFootprintTiles.clear();
        mDestinationRect = mStartRect = mTargetRect = U2DRectangle<long>();
        mPointOffsetX = mPointOffsetY = 0.0f;
        mIgnoredUnitID = -1;
        mDiagonalCost = kDiagonalCost;
        mStraightCost = kStraightCost;
        mEstimateFactor = 10;
        mEstimateMode = 0;
        mContinentID = 0;
        mNearTarget = false;
        mReferencePoint = U2DPoint<long>();
        mInBoxSearch = false;
    }

    std::vector<U2DPoint<long>> mBlockedTiles;
    std::vector<U2DPoint<long>> mFootprintTiles;
    U2DRectangle<long> mDestinationRect;
    U2DRectangle<long> mStartRect;
    U2DRectangle<long> mTargetRect;
    float mPointOffsetX = 0.0f;
    float mPointOffsetY = 0.0f;
    ZVAIPathGoalModifier* mModifier = nullptr;
    ZVComplexUnit* mUnit = nullptr;
    std::int32_t mIgnoredUnitID = -1;
    std::uint32_t mDiagonalCost = kDiagonalCost;
    std::uint32_t mStraightCost = kStraightCost;
    std::uint32_t mEstimateFactor = 10;
    long mEstimateMode = 0;
    std::uint16_t mContinentID = 0;
    bool mNearTarget = false;
};

// What both unit goals share; Derived supplies TestTile (and the bounded goal
// its bound), bound at compile time.
template <typename Storage, typename Map, typename Derived>
class ZVAIAStarUnitGoal : public ZVAIAStarGoalBase<Storage, Map>, public ZVAIAStarPathfindingGoalBase {
public:
    using Base = ZVAIAStarGoalBase<Storage, Map>;

    // Both tables' Prepare: the rectangles and the blocked tiles of this trip.
    bool Prepare() override
    {
        PreBlockTiles();
        mStartRect = U2DRectangle<long>(this->mStart);
        mStartRect.Inflate(3, true);
        mDestinationRect = U2DRectangle<long>(this->mDestination);
        mDestinationRect.Inflate(3, true);
        return true;
    }
    void PreBlockTiles() override
    {
        ConfigureForUnit(this->mStart, this->mDestination);
        for (std::size_t i = mBlockedTiles.size(); i-- > 0;) {
            const U2DPoint<long>& t = mBlockedTiles[i];
            if (t.x < 0 || t.y < 0) continue;
            this->mStorage->MarkTile(static_cast<std::uint32_t>(t.x), static_cast<std::uint32_t>(t.y), false);
        }
    }
    void ResetGoal()
    {
        this->ResetGoalBase();
        ResetUnitPart();
    }
    void MoveDestination(const U2DPoint<long>& p) override { this->mDestination = p; }

    // The tile test without a bound: the modifier's, else the map's.
    bool TestUnitTile(std::uint32_t x, std::uint32_t y, int flag) const
    {
        const std::uint32_t w = static_cast<std::uint32_t>(this->mMap->GetWidth());
        if (x >= w || y >= w) return false;
        if (mModifier != nullptr) return mModifier->TestTile(x, y, flag);
        if (!this->mMap->IsTileOpen(x, y)) return false;
        if constexpr (std::is_base_of_v<ZVAITerrainView, Map>) return this->mMap->UnitsLetPass(x, y, mUnit);
        return true;
    }

    std::uint32_t GetStepCost(std::uint32_t fx, std::uint32_t fy, std::uint32_t tx, std::uint32_t ty) const
    {
        if (mModifier != nullptr) return mModifier->GetStepCost(fx, fy, tx, ty);
        return (fx != tx && fy != ty) ? mDiagonalCost : mStraightCost;
    }
    std::uint32_t GetEstimate(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2) const
    {
        return Estimate(x1, y1, x2, y2);
    }

    // Arrived on the destination, or next to one that cannot be ended on.
    bool IsSearchDone(std::uint32_t node)
    {
        if (node == 0) return true;
        const ZVAIAStarNode& n = ZVAIAStarNode::At(node);
        const long x = static_cast<long>(n.x), y = static_cast<long>(n.y);
        const long dx = this->mDestination.x, dy = this->mDestination.y;
        if (std::labs(x - dx) > 1 || std::labs(y - dy) > 1) return false;
        if (x == dx && y == dy) return true;
        Derived& self = static_cast<Derived&>(*this);
        if (dx < 0 || dy < 0) return true;  // a destination off the grid fails every test
        const std::uint32_t ux = static_cast<std::uint32_t>(dx), uy = static_cast<std::uint32_t>(dy);
        if (self.TestTile(ux, uy, 1)) return false;
        if (this->mMachine->GetNoCornerCutting() && x != dx && y != dy) {
            const long mx = 2 * x - dx, my = 2 * y - dy;
            if (mx < 0 || my < 0) return false;
            return self.TestTile(static_cast<std::uint32_t>(mx), static_cast<std::uint32_t>(my), 0) &&
                   self.TestTile(ux, uy, 0);
        }
        return true;
    }

    bool DestinationPasses(const Derived& self) const
    {
        const U2DPoint<long>& d = this->mDestination;
        if (d.x < 0 || d.y < 0) return false;
        return self.TestTile(static_cast<std::uint32_t>(d.x), static_cast<std::uint32_t>(d.y), 1);
    }

    void OnSearchFinished(ZVAIAStarMachineBase& machine) override
    {
        Derived& self = static_cast<Derived&>(*this);
        const std::uint32_t e = this->mStorage->GetCurrentNode();
        if (e != 0) {
            const ZVAIAStarNode& n = ZVAIAStarNode::At(e);
            if (std::labs(static_cast<long>(n.x) - this->mDestination.x) <= 1 &&
                std::labs(static_cast<long>(n.y) - this->mDestination.y) <= 1) {
                // Arrived beside a destination that cannot be ended on (or
                // on one): the fallback picks the nearest tile that can.
                this->mUseNearest = !DestinationPasses(self);
                this->mPartialPath = this->mNearestWithoutTest;
            }
        } else if (this->mStorage->IsOpenSetEmpty()) {
            this->mUseNearest = true;
            this->mPartialPath = this->mNearestWithoutTest;
        }
        // A search without a cap never counts as having reached one.
        if (!this->mUseNearest && this->mTileCap != -1)
            this->mUseNearest = machine.GetRevsCompleted() >= this->mTileCap;
    }
};

template <typename Map>
class ZVAIAStarPathfindingGoal
    : public ZVAIAStarUnitGoal<ZVAIAStarStorage, Map, ZVAIAStarPathfindingGoal<Map>> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kUnitPath;

    bool TestTile(std::uint32_t x, std::uint32_t y, int flag) const { return this->TestUnitTile(x, y, flag); }
};

template <typename Map>
class ZVAIAStarBoundedPathGoal
    : public ZVAIAStarUnitGoal<ZVAIAStarBoundedStorage, Map, ZVAIAStarBoundedPathGoal<Map>> {
public:
    using UnitGoal = ZVAIAStarUnitGoal<ZVAIAStarBoundedStorage, Map, ZVAIAStarBoundedPathGoal<Map>>;
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kBoundedPath;

    ~ZVAIAStarBoundedPathGoal() override { ReleaseBoundedModifier(); }

    void SetBound(const U2DRectangle<long>& bound) { mBound = bound; }
    const U2DRectangle<long>& GetBound() const { return mBound; }

    bool TestTile(std::uint32_t x, std::uint32_t y, int flag) const
    {
        if (!mBound.Contains(static_cast<long>(x), static_cast<long>(y))) return false;
        return this->TestUnitTile(x, y, flag);
    }
    bool Prepare() override
    {
        UnitGoal::Prepare();
        this->mNearestWithoutTest = true;
        return true;
    }
    bool IsSearchDone(std::uint32_t node)
    {
        const bool done = UnitGoal::IsSearchDone(node);
        if (mBoundedModifier != nullptr && node != 0) {
            const ZVAIAStarNode& n = ZVAIAStarNode::At(node);
            mBoundedModifier->OnEndTest(n.x, n.y, done);
            // A modifier that moved the destination onto this node ends the
            // search here (else it would chase the moved destination).
            if (!done && this->mDestination.x == static_cast<long>(n.x) && this->mDestination.y == static_cast<long>(n.y))
                return true;
        }
        return done;
    }
    void ReleaseModifier() override
    {
        ReleaseBoundedModifier();
        UnitGoal::ReleaseModifier();
    }
    void SetModifier(ZVAIPathGoalModifier* modifier) override
    {
        UnitGoal::SetModifier(modifier);
        if (modifier != nullptr && modifier->IsBoundedModifier()) {
            modifier->Reference();
            mBoundedModifier = modifier;
        }
    }
    void ResetGoal()
    {
        UnitGoal::ResetGoal();
        mBound = U2DRectangle<long>();
    }

private:
    void ReleaseBoundedModifier()
    {
        if (mBoundedModifier != nullptr) {
            mBoundedModifier->Dereference();
            mBoundedModifier = nullptr;
        }
    }

    U2DRectangle<long> mBound;
    ZVAIPathGoalModifier* mBoundedModifier = nullptr;
};
