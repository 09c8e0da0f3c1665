/*
 * Runs a grid search in which the storage base holds the nodes, the open and closed sets and the
 * tile flags, while the goal decides passability, cost and when to stop. FindPath either starts
 * afresh (storage reset, goal attached and prepared, start node opened) or resumes a suspended
 * search; both ways lead into one loop that pops a node, expands its eight neighbours and closes
 * it. When the loop ends for good, the goal is told, and the result is either the node that met
 * the end test or the nearest acceptable one. The path getters then walk from that result.
 * mInProgress links the calls: it makes FindPath resume, and saving a search requires it.
 */
#pragma once
// The tile A* machines. ZVAIAStarMachine<Storage, Goal, Map> derives from its
// storage and holds its goal; the goal's tile test, step cost, estimate and
// end test are bound at compile time, only Attach, Prepare and
// OnSearchFinished are virtual. A search may be suspended after a per-call
// node budget and resumed, is capped by a total node budget, and may fall back
// to the node nearest the destination.
//
// The map type needs GetWidth() (tiles per side of the square map); the goal
// kinds name what else they read.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/pathing/ZVAIAStarStorage.h"

// How a machine searches, fixed by its goal.
class ZVComplexUnit;
class ZVAIPathGoalModifier;

// The kind is a compile-time choice: the machine branches on it with if constexpr, so a flood goal
// needs no step cost, estimate, end test or point offsets.
enum class ZVAIAStarSearchKind {
    kUnitPath,     // cost-based, front list, both budgets
    kBoundedPath,  // cost-based, front list, tile cap only, never suspends
    kRegionFlood,  // flood over a stack, no end test, no budgets
};

// Costs add without wrapping: a sum past the largest cost stays there.
inline std::uint32_t ZVAIAddCost(std::uint32_t a, std::uint32_t b)
{
    // Unsigned addition wraps, and a wrapped sum is smaller than either operand. For a =
    // 4294967290 and b = 10, s is 4, which is below a, so UINT32_MAX is returned. Without this a
    // hugely expensive node would sort as one of the cheapest.
    const std::uint32_t s = a + b;
    return s < a ? UINT32_MAX : s;
}

class ZVAIAStarMachineBase {
public:
    explicit ZVAIAStarMachineBase(std::uint32_t pathfinderType) : mPathfinderType(pathfinderType) {}
    // No copies: a goal keeps pointers to its machine and storage, and in a copied machine they
    // would still lead to the source.
    ZVAIAStarMachineBase(const ZVAIAStarMachineBase&) = delete;
    ZVAIAStarMachineBase& operator=(const ZVAIAStarMachineBase&) = delete;
    virtual ~ZVAIAStarMachineBase() = default;

    virtual void Reset() {}
    virtual long GetTileCap() const { return 0; }
    virtual void GetPathAndVisited(std::vector<GE3DPoint>& points, std::vector<U2DPoint<long>>& visited) = 0;
    virtual void GetPathPoints(std::vector<GE3DPoint>& points) = 0;
    virtual void GetPathTiles(std::vector<U2DPoint<long>>& tiles) = 0;
    virtual void GetPathTilesAndVisited(std::vector<U2DPoint<long>>& tiles, std::vector<U2DPoint<long>>& visited) = 0;
    virtual long GetRevsPerUpdate() const { return 0; }
    virtual void FindPath() = 0;
    virtual void SetTileCap(long) {}
    virtual void SetDestination(const U2DPoint<long>& p) = 0;
    virtual void SetDestination(long x, long y) = 0;
    virtual void SetRevsPerUpdate(long) {}
    // Only drops the flag. Nodes and counters stay as they are, and the next FindPath begins a new
    // search instead of resuming.
    virtual void Abort() { mInProgress = false; }
    virtual void SetStart(const U2DPoint<long>& p) = 0;
    virtual void SetStart(long x, long y) = 0;

    // The destination the search works with, not the one last set: the setters write to the goal,
    // a new search copies it here, and the nearest-node fallback moves it to the tile it chose.
    const U2DPoint<long>& GetDestination() const { return mDestination; }
    std::uint32_t GetPathfinderType() const { return mPathfinderType; }
    void SetPathfinderType(std::uint32_t type) { mPathfinderType = type; }
    std::int32_t GetRevsCompleted() const { return mRevsCompleted; }
    std::int32_t GetUpdates() const { return mUpdates; }
    bool GetNoCornerCutting() const { return mNoCornerCutting; }
    void SetNoCornerCutting(bool on) { mNoCornerCutting = on; }
    bool GetInProgress() const { return mInProgress; }

    // The counters of a suspended search, into and out of its saved form.
    void CollectCounters(ZVAIQueuedSearch& s) const
    {
        // The machine's destination is saved apart from the goal's, since a setter called during a
        // suspended search changes the goal's alone.
        s.mMachineDestinationX = static_cast<std::int32_t>(mDestination.x);
        s.mMachineDestinationY = static_cast<std::int32_t>(mDestination.y);
        s.mPathfinderType = mPathfinderType;
        s.mRevsCompleted = mRevsCompleted;
        s.mUpdates = mUpdates;
        s.mRevsThisUpdate = mRevsThisUpdate;
        s.mNoCornerCutting = mNoCornerCutting ? 1 : 0;
        s.mInProgress = mInProgress ? 1 : 0;
    }
    void RestoreCounters(const ZVAIQueuedSearch& s)
    {
        mDestination = U2DPoint<long>(s.mMachineDestinationX, s.mMachineDestinationY);
        mPathfinderType = s.mPathfinderType;
        mRevsCompleted = s.mRevsCompleted;
        mUpdates = s.mUpdates;
        mRevsThisUpdate = s.mRevsThisUpdate;
        mNoCornerCutting = s.mNoCornerCutting != 0;
        mInProgress = s.mInProgress != 0;
    }

protected:
    U2DPoint<long> mDestination;
    std::uint32_t mPathfinderType = 0;
    // Counts steps over the whole search, across suspensions: during the first expansion it is 1,
    // and after the Nth it is still N when the tile cap is tested.
    std::int32_t mRevsCompleted = 0;
    std::int32_t mUpdates = 0;
    // Starts at 0 in each call of FindPath that reaches the search loop, unlike mRevsCompleted,
    // and is measured against the goal's mRevsPerUpdate.
    std::int32_t mRevsThisUpdate = 0;
    bool mNoCornerCutting = false;
    bool mInProgress = false;
};

// The base of every tile goal.
template <typename Storage, typename Map>
class ZVAIAStarGoalBase {
public:
    using StorageType = Storage;
    using MapType = Map;

    ZVAIAStarGoalBase() = default;
    ZVAIAStarGoalBase(const ZVAIAStarGoalBase&) = delete;
    ZVAIAStarGoalBase& operator=(const ZVAIAStarGoalBase&) = delete;
    virtual ~ZVAIAStarGoalBase() = default;

    virtual bool IsSpecial() const { return false; }
    // Called once the search has ended, not when it is suspended, and before mUseNearest is read,
    // so an override can still ask for the fallback here.
    virtual void OnSearchFinished(ZVAIAStarMachineBase&) {}
    // FindPath calls this after Attach and after clearing mUseNearest and mPartialPath, so values
    // set here last. It also comes before the start is checked, so a start changed here is the one
    // used.
    virtual bool Prepare() { return true; }
    // The pointers are borrowed, not owned. The tile machine passes itself as both storage and
    // machine, so they stay valid as long as the goal inside it.
    virtual void Attach(const Map* map, Storage* storage, ZVAIAStarMachineBase* machine)
    {
        mMap = map;
        mStorage = storage;
        mMachine = machine;
    }

    // Start and destination zeroed, budgets none, flags clear; the pointers
    // stay.
    void ResetGoalBase()
    {
        mStart = U2DPoint<long>();
        mDestination = U2DPoint<long>();
        mRevsPerUpdate = -1;
        mTileCap = -1;
        mUseNearest = false;
        mNearestWithoutTest = false;
        mPartialPath = false;
    }

    U2DPoint<long> mStart;
    U2DPoint<long> mDestination;
    Storage* mStorage = nullptr;
    const Map* mMap = nullptr;
    ZVAIAStarMachineBase* mMachine = nullptr;
    // Budget per FindPath call, read only by the kUnitPath kind; -1 means no limit.
    std::int32_t mRevsPerUpdate = -1;
    // Cap on the expansions of the whole search; -1 means no cap. The flood kind does not read it.
    std::int32_t mTileCap = -1;
    bool mUseNearest = false;
    // Lets the fallback take the nearest node without asking TestTile. Unlike mUseNearest,
    // FindPath does not clear it, so it carries over to later searches until the goal is reset.
    bool mNearestWithoutTest = false;
    bool mPartialPath = false;
};

template <typename Storage, typename Goal, typename Map>
class ZVAIAStarMachine : public ZVAIAStarMachineBase, public Storage {
public:
    static constexpr ZVAIAStarSearchKind kKind = Goal::kSearchKind;

    ZVAIAStarMachine(std::uint32_t pathfinderType, const Map* map) : ZVAIAStarMachineBase(pathfinderType), mMap(map) {}
    ~ZVAIAStarMachine() override { this->Storage::Clear(); }

    Goal& GetGoal() { return mGoal; }
    const Goal& GetGoal() const { return mGoal; }
    void SetMap(const Map* map) { mMap = map; }
    const Map* GetMap() const { return mMap; }

    // The storage's sizing reset stays callable beside the machine's own.
    using Storage::Reset;
    void Reset() override
    {
        // The map pointer, the corner setting, the pathfinder type, the counters and the machine's
        // destination are left alone; a new search renews the counters and the destination itself.
        this->Storage::Clear();
        mInProgress = false;
        mGoal.ResetGoal();
    }
    long GetTileCap() const override { return mGoal.mTileCap; }
    long GetRevsPerUpdate() const override { return mGoal.mRevsPerUpdate; }
    void SetTileCap(long n) override { mGoal.mTileCap = static_cast<std::int32_t>(n); }
    void SetRevsPerUpdate(long n) override { mGoal.mRevsPerUpdate = static_cast<std::int32_t>(n); }
    // Takes effect when the next search starts. A suspended search keeps estimating towards the
    // machine's own copy.
    void SetDestination(const U2DPoint<long>& p) override { mGoal.mDestination = p; }
    void SetDestination(long x, long y) override { mGoal.mDestination = U2DPoint<long>(x, y); }
    void SetStart(const U2DPoint<long>& p) override { mGoal.mStart = p; }
    void SetStart(long x, long y) override { mGoal.mStart = U2DPoint<long>(x, y); }

    void GetPathTiles(std::vector<U2DPoint<long>>& tiles) override;
    void GetPathPoints(std::vector<GE3DPoint>& points) override;
    void GetPathTilesAndVisited(std::vector<U2DPoint<long>>& tiles, std::vector<U2DPoint<long>>& visited) override;
    void GetPathAndVisited(std::vector<GE3DPoint>& points, std::vector<U2DPoint<long>>& visited) override;

    void FindPath() override;

    // The cached passability of a tile, asking the goal once per search.
    bool IsTilePassable(std::uint32_t x, std::uint32_t y);

    // A search suspended between two steps into its saved form (counters,
    // the goal's trip and the storage); false when it is not suspended.
    bool CollectSuspended(ZVAIQueuedSearch& s) const
    {
        // A node being expanded is in neither the open nor the closed set, so a snapshot taken
        // with mCurrentNode set would lose it. The loop zeroes it before suspending. On a false
        // result from the storage, s has already been partly filled.
        if (!mInProgress || mMap == nullptr || this->mCurrentNode != 0) return false;
        CollectCounters(s);
        s.mStartX = static_cast<std::int32_t>(mGoal.mStart.x);
        s.mStartY = static_cast<std::int32_t>(mGoal.mStart.y);
        s.mGoalDestinationX = static_cast<std::int32_t>(mGoal.mDestination.x);
        s.mGoalDestinationY = static_cast<std::int32_t>(mGoal.mDestination.y);
        s.mRevsPerUpdate = mGoal.mRevsPerUpdate;
        s.mTileCap = mGoal.mTileCap;
        s.mUseNearest = mGoal.mUseNearest ? 1 : 0;
        s.mNearestWithoutTest = mGoal.mNearestWithoutTest ? 1 : 0;
        s.mPartialPath = mGoal.mPartialPath ? 1 : 0;
        mGoal.CollectTrip(s);
        return this->Storage::CollectSuspended(s);
    }
    // The saved form back into this (reset) machine on its map, for the
    // unit (the goal holds it as its first step left it), carrying the
    // modifier when one is given. False, with the machine reset, when it
    // does not fit the map.
    bool RestoreSuspended(const ZVAIQueuedSearch& s, ZVComplexUnit* unit, ZVAIPathGoalModifier* modifier = nullptr)
    {
        Reset();
        mWidth = mHeight = mMap == nullptr ? 0 : static_cast<std::uint32_t>(mMap->GetWidth());
        if (mWidth == 0) return false;
        // The storage has to be sized for the map before saved nodes and flags are put into it.
        this->Storage::Reset(mWidth, mHeight);
        mGoal.Attach(mMap, static_cast<Storage*>(this), this);
        if (!this->Storage::RestoreSuspended(s)) {
            Reset();
            return false;
        }
        // Comes after the last point of failure, so a failed restore leaves mInProgress false.
        // Once it is restored as true, the next FindPath continues the saved search.
        RestoreCounters(s);
        mGoal.mStart = U2DPoint<long>(s.mStartX, s.mStartY);
        mGoal.mDestination = U2DPoint<long>(s.mGoalDestinationX, s.mGoalDestinationY);
        mGoal.mRevsPerUpdate = s.mRevsPerUpdate;
        mGoal.mTileCap = s.mTileCap;
        mGoal.mUseNearest = s.mUseNearest != 0;
        mGoal.mNearestWithoutTest = s.mNearestWithoutTest != 0;
        mGoal.mPartialPath = s.mPartialPath != 0;
        // As the first step had them: the modifier before the unit, the
        // trip (its estimate mode among it) after both.
        if (modifier != nullptr) mGoal.SetModifier(modifier);
        mGoal.SetUnit(unit);
        mGoal.RestoreTrip(s);
        return true;
    }

private:
    void StartSearch();
    void ContinueSearch();
    void Expand(std::uint32_t node);
    void Relax(std::uint32_t node, std::uint32_t x, std::uint32_t y);
    void ChooseNearestNode();
    std::uint32_t TakeNearestNode();
    std::uint32_t MakeStartNode();
    void PutBack(std::uint32_t node, bool open);

    // Held by value, so the goal's settings outlive a single search and are cleared by Reset.
    Goal mGoal;
    const Map* mMap = nullptr;
    // Both sides are read from the map at each new search or restore and are equal; the bounds
    // tests use mWidth for both axes.
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
};

template <typename Storage, typename Goal, typename Map>
bool ZVAIAStarMachine<Storage, Goal, Map>::IsTilePassable(std::uint32_t x, std::uint32_t y)
{
    // Also catches neighbours left of or above the grid: for x = 0, x - 1 wraps to 4294967295,
    // which is not below any width. Expand relies on this and does no bounds test of its own.
    if (x >= mWidth || y >= mWidth) return false;
    std::uint8_t& flags = this->TileFlags(x, y);
    bool passable;
    // Two bits make three states: neither set means not asked yet, otherwise one of them holds the
    // goal's answer. A goal whose answer changes during a search is therefore not asked again for
    // the same tile.
    if ((flags & (ZVAIAStarStorage::kTilePassable | ZVAIAStarStorage::kTileBlocked)) == 0) {
        passable = mGoal.TestTile(x, y, 0);
        flags |= passable ? ZVAIAStarStorage::kTilePassable : ZVAIAStarStorage::kTileBlocked;
    } else {
        passable = (flags & ZVAIAStarStorage::kTilePassable) != 0;
    }
    this->Touch(x, y);
    return passable;
}

template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::FindPath()
{
    // Resuming skips all the setup below, so the map size and cached tile flags of the first call
    // stay in force. Changed budgets do count, because the loop reads them at each step.
    if (mInProgress) {
        ContinueSearch();
        return;
    }
    mUpdates = 0;
    mRevsCompleted = 0;
    mWidth = mHeight = mMap == nullptr ? 0 : static_cast<std::uint32_t>(mMap->GetWidth());
    this->Storage::Reset(mWidth, mHeight);
    mGoal.Attach(mMap, static_cast<Storage*>(this), this);
    // Each search decides its own fallback.
    mGoal.mUseNearest = false;
    mGoal.mPartialPath = false;
    // Must follow the two resets above, or they would wipe out a fallback the goal chooses here.
    mGoal.Prepare();
    // A start off the grid (a unit inside a building, or off the map) is
    // refused: no flag is written and the search ends without a result.
    const U2DPoint<long>& s = mGoal.mStart;
    // A missing map is caught here as well: the width is then 0, and even a start at (0, 0) fails
    // 0 >= 0. This exit does not call OnSearchFinished.
    if (s.x < 0 || s.y < 0 || static_cast<unsigned long>(s.x) >= mWidth || static_cast<unsigned long>(s.y) >= mWidth) {
        mDestination = mGoal.mDestination;
        mInProgress = false;
        return;
    }
    StartSearch();
    ContinueSearch();
}

template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::StartSearch()
{
    const std::uint32_t sx = static_cast<std::uint32_t>(mGoal.mStart.x);
    const std::uint32_t sy = static_cast<std::uint32_t>(mGoal.mStart.y);
    // The answer is not used: a search may begin on a tile the goal calls blocked, as a unit's own
    // tile can be. The call leaves the answer in the tile's flags.
    IsTilePassable(sx, sy);
    // Has to precede the estimate below, which aims at this copy.
    mDestination = mGoal.mDestination;
    const std::uint32_t node = ZVAIAStarNode::Allocate(sx, sy);
    ZVAIAStarNode& n = ZVAIAStarNode::At(node);
    n.mCostSoFar = 0;
    // A flood has nothing to aim at, so every node gets the constant estimate 1 and its total is
    // its step count plus one.
    if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood) {
        n.mEstimate = 1;
        n.mTotalCost = 1;
        this->PushOpen(node);
    } else {
        n.mEstimate = mGoal.GetEstimate(sx, sy, static_cast<std::uint32_t>(mDestination.x),
                                        static_cast<std::uint32_t>(mDestination.y));
        n.mTotalCost = n.mEstimate;
        this->InsertOpen(node);
    }
}

// One call's share of the search: steps until the end test, an empty flood stack, a budget or the
// cap stops it. Unless it was suspended, it then settles the result.
template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::ContinueSearch()
{
    mRevsThisUpdate = 0;
    ++mUpdates;
    // Counts the step about to begin. A break skips the increments at the bottom of the loop, so a
    // resumed search makes up for the missing one here.
    ++mRevsCompleted;
    for (;;) {
        // The node leaves the open set before anything is done with it.
        if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood)
            this->mCurrentNode = this->PopOpen();
        else
            this->mCurrentNode = this->PopBestOpen();
        const std::uint32_t node = this->mCurrentNode;
        if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood) {
            if (node == 0) break;
        } else {
            // There is no separate test for node 0, the sign of an empty open set, so the goal's
            // IsSearchDone must return true for it; otherwise Expand would read node 0. A node
            // that ends the search stays in mCurrentNode, in neither set.
            if (mGoal.IsSearchDone(node)) {
                mInProgress = false;
                break;
            }
        }
        Expand(node);
        this->InsertClosed(node);
        // After the loop a nonzero mCurrentNode means that the end test stopped on that node, so a
        // finished step must clear it.
        this->mCurrentNode = 0;
        if constexpr (kKind == ZVAIAStarSearchKind::kUnitPath) {
            // The counter is raised after this test: with a budget of 10 the first expansion sees
            // 0 and the eleventh sees 10 and suspends. When the cap is reached on the same step,
            // suspension comes first.
            if (mGoal.mRevsPerUpdate != -1 && mRevsThisUpdate >= mGoal.mRevsPerUpdate) {
                mInProgress = true;
                break;
            }
        }
        if constexpr (kKind != ZVAIAStarSearchKind::kRegionFlood) {
            // With a cap of 100 the search stops after the hundredth expansion. mCurrentNode is 0
            // by then, so there is a result only if the fallback is on. The >= also stops a
            // resumed search whose count has already gone past the cap.
            if (mGoal.mTileCap != -1 && mRevsCompleted >= mGoal.mTileCap) {
                mInProgress = false;
                break;
            }
        }
        ++mRevsThisUpdate;
        ++mRevsCompleted;
    }
    // The flood leaves its loop without touching the flag, so it is cleared here for the kinds
    // that do not suspend.
    if constexpr (kKind != ZVAIAStarSearchKind::kUnitPath) mInProgress = false;

    if (mInProgress) return;
    mGoal.OnSearchFinished(*this);
    if (mGoal.mUseNearest) {
        // The node that ended the search is in neither set. Closing it makes it a candidate for
        // the nearest-node choice, which looks only through the two sets.
        if (this->mCurrentNode != 0) {
            this->InsertClosed(this->mCurrentNode);
            this->mCurrentNode = 0;
        }
        ChooseNearestNode();
    } else if (this->mCurrentNode != 0) {
        this->mResultNode = this->mCurrentNode;
    }
}

// Relaxes the passable neighbours of a node, skipping the tile it was reached from, since going
// straight back cannot give a cheaper path.
template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::Expand(std::uint32_t node)
{
    const ZVAIAStarNode& n = ZVAIAStarNode::At(node);
    const std::uint32_t x = n.x;
    const std::uint32_t y = n.y;
    // Marks a node without a parent. The only neighbour this could match is the one diagonally off
    // the corner (0, 0), and IsTilePassable refuses that one anyway.
    std::uint32_t px = UINT32_MAX;
    std::uint32_t py = UINT32_MAX;
    if (n.mParent != 0) {
        px = ZVAIAStarNode::At(n.mParent).x;
        py = ZVAIAStarNode::At(n.mParent).y;
    }
    auto isParent = [&](std::uint32_t tx, std::uint32_t ty) { return tx == px && ty == py; };

    // Orthogonal neighbours, tested first, relaxed in the same order.
    const std::uint32_t ox[4] = {x, x - 1, x + 1, x};
    const std::uint32_t oy[4] = {y - 1, y, y, y + 1};
    bool open[4];
    // All four answers are kept because the diagonal tests below need them, including that of the
    // parent tile. The order of relaxing matters too: the sorted list puts a newcomer ahead of
    // equal costs, so another order can yield another of several equally cheap paths.
    for (int k = 0; k < 4; ++k) open[k] = IsTilePassable(ox[k], oy[k]);
    for (int k = 0; k < 4; ++k)
        if (open[k] && !isParent(ox[k], oy[k])) Relax(node, ox[k], oy[k]);

    // Diagonals; without corner cutting one of the two orthogonal neighbours
    // beside the step must be passable, or the diagonal is not even tested.
    const std::uint32_t dx[4] = {x - 1, x + 1, x + 1, x - 1};
    const std::uint32_t dy[4] = {y - 1, y - 1, y + 1, y + 1};
    // (x - 1, y) or (x, y - 1); (x, y - 1) or (x + 1, y); (x + 1, y) or
    // (x, y + 1); (x, y + 1) or (x - 1, y).
    const int sideA[4] = {1, 0, 2, 3};
    // The numbers index open[] in the order up, left, right, down of ox and oy. For k = 1, the
    // step to (x + 1, y - 1), they are 0 and 2: the tiles (x, y - 1) and (x + 1, y). A change to
    // either order must be made in both tables.
    const int sideB[4] = {0, 2, 3, 1};
    for (int k = 0; k < 4; ++k) {
        // With the flag off, a diagonal depends on its own tile alone, so a step between two
        // blocked orthogonal tiles is allowed.
        if (mNoCornerCutting) {
            if ((open[sideA[k]] || open[sideB[k]]) && !isParent(dx[k], dy[k]) && IsTilePassable(dx[k], dy[k]))
                Relax(node, dx[k], dy[k]);
        } else if (IsTilePassable(dx[k], dy[k]) && !isParent(dx[k], dy[k])) {
            Relax(node, dx[k], dy[k]);
        }
    }
}

// Offers a neighbour the path through the given node. A flood keeps the first path that reaches a
// tile; the other kinds keep the cheapest.
template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::Relax(std::uint32_t node, std::uint32_t x, std::uint32_t y)
{
    if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood) {
        const std::uint8_t flags = this->GetTileFlags(x, y);
        // Each tile enters the flood once. As the open set is a stack, mCostSoFar is the length of
        // the way the tile was first found, not necessarily the shortest.
        if ((flags & (ZVAIAStarStorage::kTileOpen | ZVAIAStarStorage::kTileClosed)) != 0) return;
        const std::uint32_t fresh = ZVAIAStarNode::Allocate(x, y);
        ZVAIAStarNode& f = ZVAIAStarNode::At(fresh);
        f.mParent = node;
        f.mCostSoFar = ZVAIAddCost(ZVAIAStarNode::At(node).mCostSoFar, 1);
        f.mEstimate = 1;
        f.mTotalCost = ZVAIAddCost(f.mCostSoFar, 1);
        this->PushOpen(fresh);
    } else {
        const ZVAIAStarNode& n = ZVAIAStarNode::At(node);
        const std::uint32_t g = ZVAIAddCost(n.mCostSoFar, mGoal.GetStepCost(n.x, n.y, x, y));
        const std::uint32_t o = this->FindOpen(x, y);
        const std::uint32_t c = this->FindClosed(x, y);
        // On equal cost the older path stays, which saves a reposition. With 40 stored, a new cost
        // of 40 is dropped and 39 goes on.
        if (o != 0 && ZVAIAStarNode::At(o).mCostSoFar <= g) return;
        if (c != 0) {
            if (ZVAIAStarNode::At(c).mCostSoFar <= g) return;
            // Reached more cheaply: the tile is opened again.
            this->RemoveClosed(c);
            ZVAIAStarNode::Release(c);
        }
        if (o != 0) {
            ZVAIAStarNode& on = ZVAIAStarNode::At(o);
            on.mCostSoFar = g;
            on.mParent = node;
            const std::uint32_t total = ZVAIAddCost(g, on.mEstimate);
            // The new total is passed along because the node still carries the old one. Although g
            // has dropped, both totals can be equal when they are held at the largest cost; the
            // node's place in the order is then still right.
            if (on.mTotalCost != total) this->RepositionOpen(o, total);
            return;
        }
        const std::uint32_t fresh = ZVAIAStarNode::Allocate(x, y);
        ZVAIAStarNode& f = ZVAIAStarNode::At(fresh);
        f.mParent = node;
        f.mCostSoFar = g;
        f.mEstimate = mGoal.GetEstimate(x, y, static_cast<std::uint32_t>(mDestination.x),
                                        static_cast<std::uint32_t>(mDestination.y));
        f.mTotalCost = ZVAIAddCost(g, f.mEstimate);
        this->InsertOpen(fresh);
    }
}

// The fallback's last resort, used when no node of either set is acceptable. The node goes into
// neither set; the caller records it as both the result and the current node.
template <typename Storage, typename Goal, typename Map>
std::uint32_t ZVAIAStarMachine<Storage, Goal, Map>::MakeStartNode()
{
    const std::uint32_t node = ZVAIAStarNode::Allocate(static_cast<std::uint32_t>(mGoal.mStart.x),
                                                       static_cast<std::uint32_t>(mGoal.mStart.y));
    ZVAIAStarNode& n = ZVAIAStarNode::At(node);
    n.mCostSoFar = 0;
    n.mEstimate = 1;
    n.mTotalCost = 1;
    return node;
}

// Undoes a take. The flag must name the set the node came from, or its tile would end up in the
// wrong set.
template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::PutBack(std::uint32_t node, bool open)
{
    if (open) {
        if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood)
            this->PushOpen(node);
        else
            this->InsertOpen(node);
    } else {
        this->InsertClosed(node);
    }
}

// Both calls remove their candidate from its set, so the loser must go back. The lower total cost
// wins and a tie goes to the open node: with 30 on both sides the closed node is put back.
template <typename Storage, typename Goal, typename Map>
std::uint32_t ZVAIAStarMachine<Storage, Goal, Map>::TakeNearestNode()
{
    const std::uint32_t a = this->TakeNearestOpen(mDestination);
    const std::uint32_t b = this->TakeNearestClosed(mDestination);
    if (a == 0) return b;
    if (b == 0) return a;
    if (ZVAIAStarNode::At(a).mTotalCost <= ZVAIAStarNode::At(b).mTotalCost) {
        PutBack(b, false);
        return a;
    }
    PutBack(a, true);
    return b;
}

// Tries candidates from the nearest on until one is accepted. A rejected node leaves both sets, so
// the loop runs out of candidates and ends at the start node at the latest.
template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::ChooseNearestNode()
{
    this->mResultNode = 0;
    for (;;) {
        const std::uint32_t node = TakeNearestNode();
        if (node == 0) {
            const std::uint32_t start = MakeStartNode();
            this->mResultNode = start;
            this->mCurrentNode = start;
            break;
        }
        const ZVAIAStarNode& n = ZVAIAStarNode::At(node);
        // Passes 1 where the search passes 0, and asks the goal directly, so the cached flags are
        // neither read nor changed.
        if (mGoal.mNearestWithoutTest || mGoal.TestTile(n.x, n.y, 1)) {
            this->mResultNode = node;
            this->mCurrentNode = node;
            // Moved only once a node is accepted, because the candidates are measured against this
            // destination. The goal's own destination keeps the tile first asked for; if the start
            // node is used instead, this one stays too.
            mDestination = U2DPoint<long>(static_cast<long>(n.x), static_cast<long>(n.y));
            break;
        }
        // Out of both sets, but a node chosen later may lead back through it.
        this->Discard(node);
    }
    mInProgress = false;
}

// Appends to the vector without clearing it, as the other getters do; a flood has no path and adds
// nothing.
template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::GetPathTiles(std::vector<U2DPoint<long>>& tiles)
{
    if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood) {
        (void)tiles;
    } else {
        std::uint32_t x, y;
        for (bool more = this->BeginPathWalk(x, y); more; more = this->NextPathTile(x, y))
            tiles.emplace_back(static_cast<long>(x), static_cast<long>(y));
    }
}

template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::GetPathPoints(std::vector<GE3DPoint>& points)
{
    if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood) {
        (void)points;
    } else {
        const float ox = mGoal.GetPointOffsetX();
        const float oy = mGoal.GetPointOffsetY();
        std::uint32_t x, y;
        // Height is left at 0. With offsets of 0.5, tile (12, 7) would become the point (12.5,
        // 7.5, 0).
        for (bool more = this->BeginPathWalk(x, y); more; more = this->NextPathTile(x, y))
            points.emplace_back(static_cast<float>(x) + ox, static_cast<float>(y) + oy, 0.0f);
    }
}

template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::GetPathTilesAndVisited(std::vector<U2DPoint<long>>& tiles,
                                                                 std::vector<U2DPoint<long>>& visited)
{
    if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood) {
        (void)tiles;
        (void)visited;
    } else {
        GetPathTiles(tiles);
        // The step count serves as a guess at the number of closed tiles. A negative count is
        // taken as 0, since cast to size_t it would ask for an enormous reserve.
        visited.reserve(visited.size() + static_cast<std::size_t>(mRevsCompleted < 0 ? 0 : mRevsCompleted));
        // Every closed tile, whichever closed set holds them.
        this->ForEachClosed([&](std::uint32_t i) {
            visited.emplace_back(static_cast<long>(ZVAIAStarNode::At(i).x), static_cast<long>(ZVAIAStarNode::At(i).y));
        });
    }
}

template <typename Storage, typename Goal, typename Map>
void ZVAIAStarMachine<Storage, Goal, Map>::GetPathAndVisited(std::vector<GE3DPoint>& points,
                                                            std::vector<U2DPoint<long>>& visited)
{
    if constexpr (kKind == ZVAIAStarSearchKind::kRegionFlood) {
        (void)points;
        (void)visited;
    } else {
        GetPathPoints(points);
        auto add = [&](std::uint32_t i) {
            visited.emplace_back(static_cast<long>(ZVAIAStarNode::At(i).x), static_cast<long>(ZVAIAStarNode::At(i).y));
        };
        // For unit paths the tiles still open are listed too, ahead of the closed ones;
        // GetPathTilesAndVisited reports closed tiles alone.
        if constexpr (kKind == ZVAIAStarSearchKind::kUnitPath) this->ForEachOpen(add);
        this->ForEachClosed(add);
    }
}
