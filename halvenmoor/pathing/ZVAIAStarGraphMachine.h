/*
 * Runs a search over numbered graph objects in slices: FindPath starts or resumes it, and each
 * slice pops an open node, relaxes its neighbours and files it as closed. The machine joins three
 * parts: a storage that owns the nodes, a base that holds counters and the destination, and a goal
 * that describes the graph and carries the limits. Object count, start and destination must be set
 * before FindPath, which copies the destination out of the goal. The result is a node whose parent
 * links lead back to the start, readable until the next fresh search or Reset.
 */
#pragma once
// A* over graphs of regions: the graph twin of the tile machine, with the
// same loop, budgets and fallback. Nodes are addressed by object index (a
// continent id, a sub-sector id); keys are the points used for buckets and
// distances. The goal supplies the graph: neighbours, entry test, step cost.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/pathing/ZVAIAStarLists.h"
#include "halvenmoor/pathing/ZVAIAStarMachine.h"
#include "halvenmoor/pathing/ZVAIAStarNode.h"
#include "halvenmoor/pathing/ZVAIQueuedRoute.h"

// Links are arena indices, with 0 for none. The parent link forms the path, while next and
// previous belong to whichever chain holds the node, so a node can be in only one chain at a time.
struct ZVAIAStarGraphNode {
    std::uint32_t mObject;
    std::uint32_t mParent;
    std::uint32_t mNext;
    std::uint32_t mPrevious;
    std::int32_t mIndex;  // -1 for a fallback node
    std::uint32_t mTotalCost;
    std::uint32_t mCostSoFar;
    std::uint32_t mEstimate;
    std::int32_t mKeyX;
    std::int32_t mKeyY;

    static std::uint32_t Allocate(std::int32_t index, const U2DPoint<long>& key);
    static void Release(std::uint32_t node);
    static void ReleasePool();
    static ZVAIAStarGraphNode& At(std::uint32_t node);
    static std::uint32_t GetPoolSize();
    static std::uint32_t GetFreeCount();
};

// Ten fields of 4 bytes each, without padding.
static_assert(sizeof(ZVAIAStarGraphNode) == 40, "graph nodes are 40 bytes");

// Owns the nodes of one search. Between steps each node sits in exactly one chain; during a step
// the popped one is held by mCurrentNode alone. Best-first searches use the sorted list with its
// buckets, floods use the open stack.
class ZVAIAStarGraphStorage {
public:
    static constexpr std::uint8_t kObjectOpen = 4;
    static constexpr std::uint8_t kObjectClosed = 8;
    static constexpr std::uint32_t kBucketCount = 27;

    ZVAIAStarGraphStorage() = default;
    ZVAIAStarGraphStorage(const ZVAIAStarGraphStorage&) = delete;
    ZVAIAStarGraphStorage& operator=(const ZVAIAStarGraphStorage&) = delete;
    virtual ~ZVAIAStarGraphStorage();

    virtual void Clear();
    virtual void Hook(long) {}
    virtual bool Reset(std::uint32_t objectCount);
    virtual void AllocateArrays(std::uint32_t objectCount);

    void InsertOpen(std::uint32_t node);
    std::uint32_t PopBestOpen();
    void RepositionOpen(std::uint32_t node);
    void PushOpen(std::uint32_t node);
    std::uint32_t PopOpen();
    void InsertClosed(std::uint32_t node);
    void RemoveClosed(std::uint32_t node);
    // The flag is tested first because the index node has meaning only while a bit is set; this
    // also covers negative and too large indices, which give 0.
    std::uint32_t FindOpen(std::int32_t index) const { return Has(index, kObjectOpen) ? mIndexNodes[static_cast<std::size_t>(index)] : 0; }
    std::uint32_t FindClosed(std::int32_t index) const { return Has(index, kObjectClosed) ? mIndexNodes[static_cast<std::size_t>(index)] : 0; }
    std::uint32_t TakeNearestOpen(const U2DPoint<long>& key);
    std::uint32_t TakeNearestClosed(const U2DPoint<long>& key);
    void Discard(std::uint32_t node);
    // Looks at the sorted list, the stack and every bucket, as open nodes may wait in buckets
    // while the sorted list is empty.
    bool IsOpenSetEmpty() const;

    // A suspended search's nodes and chains in their saved form (see
    // ZVAIQueuedRoute); false when the storage is not suspended between two
    // steps or its marks do not follow its chains.
    bool CollectSuspended(ZVAIQueuedRoute& route) const;
    // The saved form back into this storage, sized for its object count;
    // false, with the storage left empty, when it does not fit.
    bool RestoreSuspended(const ZVAIQueuedRoute& route);

    std::uint32_t GetCurrentNode() const { return mCurrentNode; }
    std::uint32_t GetResultNode() const { return mResultNode; }
    std::uint32_t GetClosedList() const { return mClosedList; }
    std::uint32_t GetOpenStack() const { return mOpenStack; }
    std::uint32_t GetObjectCount() const { return mObjectCount; }

protected:
    using Lists = ZVAIAStarLists<ZVAIAStarGraphNode>;
    // Depends on the key alone, so a node's bucket stays the same when its cost changes. Key (3,
    // 5) gives 53 % 27 = 26. The unsigned casts keep negative keys in range: (-1, 0) wraps to
    // 4294967280 and lands in bucket 6.
    static std::uint32_t Bucket(const ZVAIAStarGraphNode& n)
    {
        return (16u * static_cast<std::uint32_t>(n.mKeyX) + static_cast<std::uint32_t>(n.mKeyY)) % kBucketCount;
    }
    bool Has(std::int32_t index, std::uint8_t bit) const
    {
        return index >= 0 && static_cast<std::uint32_t>(index) < mObjectCount && (mFlags[static_cast<std::size_t>(index)] & bit) != 0;
    }
    void Mark(std::uint32_t node, std::uint8_t bit, bool on);
    static void ReleaseChain(std::uint32_t& head);

    // Heads of the unsorted overflow chains; empty after Clear and kBucketCount long after Reset.
    std::vector<std::uint32_t> mOverflowBuckets;
    std::uint32_t mClosedList = 0;
    std::uint32_t mOpenStack = 0;
    std::uint32_t mOpenHead = 0;
    std::uint32_t mOpenTail = 0;
    std::uint32_t mResultNode = 0;
    std::uint32_t mPathCursor = 0;
    // The node being expanded or, after a search, the one that ended it. It is in no chain, so
    // Clear releases it separately.
    std::uint32_t mCurrentNode = 0;
    std::uint32_t mDiscardedList = 0;
    // One byte and one node index per graph object, kept in step with the chains by Mark.
    std::vector<std::uint8_t> mFlags;
    std::vector<std::uint32_t> mIndexNodes;
    std::uint32_t mObjectCount = 0;
    std::uint32_t mPreviousCount = 0;
};

class ZVAIAStarGraphTerrainStorage : public ZVAIAStarGraphStorage {};

// The part of the machine that doesn't depend on storage or goal type, so callers can drive any
// search through it. The destination here is the search's own copy, which the nearest-node
// fallback may overwrite.
class ZVAIAStarGraphMachineBase {
public:
    explicit ZVAIAStarGraphMachineBase(std::uint32_t pathfinderType) : mPathfinderType(pathfinderType) {}
    ZVAIAStarGraphMachineBase(const ZVAIAStarGraphMachineBase&) = delete;
    ZVAIAStarGraphMachineBase& operator=(const ZVAIAStarGraphMachineBase&) = delete;
    virtual ~ZVAIAStarGraphMachineBase() = default;

    virtual void Reset() = 0;
    virtual long GetTileCap() const = 0;
    // The path's object indices from its far end back to the start.
    virtual void GetPathIndices(std::vector<long>& indices) = 0;
    // Its keys (a key equal to the last appended is not repeated) and every
    // index.
    virtual void GetPathKeys(std::vector<U2DPoint<long>>& keys, std::vector<long>& indices) = 0;
    virtual long GetRevsPerUpdate() const = 0;
    virtual void FindPath() = 0;
    virtual void SetTileCap(long n) = 0;
    virtual void SetDestination(const U2DPoint<long>& key, long index) = 0;
    virtual void SetRevsPerUpdate(long n) = 0;
    // Only makes the next FindPath start afresh; the nodes stay in the storage until that call or
    // a Reset clears them.
    virtual void Abort() { mInProgress = false; }
    virtual void SetStart(const U2DPoint<long>& key, long index) = 0;

    void SetObjectCount(std::uint32_t count) { mObjectCount = count; }
    // The machine's counters in a suspended search's saved form, and back.
    void CollectCounters(ZVAIQueuedRoute& r) const
    {
        // Limits, start and flags live in the goal and are not saved here.
        r.mPathfinderType = mPathfinderType;
        r.mObjectCount = mObjectCount;
        r.mMachineDestinationKeyX = static_cast<std::int32_t>(mDestinationKey.x);
        r.mMachineDestinationKeyY = static_cast<std::int32_t>(mDestinationKey.y);
        r.mMachineDestinationIndex = mDestinationIndex;
        r.mRevsCompleted = mRevsCompleted;
        r.mUpdates = mUpdates;
        r.mRevsThisUpdate = mRevsThisUpdate;
    }
    // Setting mInProgress makes the next FindPath resume. That path skips Attach and Prepare, so
    // the goal must be ready by other means, and the storage must have been filled by
    // RestoreSuspended.
    void RestoreCounters(const ZVAIQueuedRoute& r)
    {
        mObjectCount = r.mObjectCount;
        mDestinationKey = U2DPoint<long>(r.mMachineDestinationKeyX, r.mMachineDestinationKeyY);
        mDestinationIndex = r.mMachineDestinationIndex;
        mRevsCompleted = r.mRevsCompleted;
        mUpdates = r.mUpdates;
        mRevsThisUpdate = r.mRevsThisUpdate;
        mInProgress = true;
    }
    std::int32_t GetRevsCompleted() const { return mRevsCompleted; }
    std::int32_t GetDestinationIndex() const { return mDestinationIndex; }
    const U2DPoint<long>& GetDestinationKey() const { return mDestinationKey; }
    bool GetInProgress() const { return mInProgress; }
    std::uint32_t GetPathfinderType() const { return mPathfinderType; }

protected:
    U2DPoint<long> mDestinationKey;
    std::uint32_t mPathfinderType = 0;
    std::int32_t mRevsCompleted = 0;
    std::int32_t mUpdates = 0;
    std::int32_t mRevsThisUpdate = 0;
    std::int32_t mDestinationIndex = 0;
    std::uint32_t mObjectCount = 0;
    bool mInProgress = false;
};

// State and default hooks for goals. Limits of -1 mean no limit. FindPath clears mUseNearest and
// mPartialPath before Prepare, so a goal that wants the nearest-node fallback has to set
// mUseNearest in Prepare or later.
template <typename Storage>
class ZVAIAStarGraphGoalBase {
public:
    ZVAIAStarGraphGoalBase() = default;
    ZVAIAStarGraphGoalBase(const ZVAIAStarGraphGoalBase&) = delete;
    ZVAIAStarGraphGoalBase& operator=(const ZVAIAStarGraphGoalBase&) = delete;
    virtual ~ZVAIAStarGraphGoalBase() = default;

    virtual bool IsSpecial() const { return false; }
    virtual void Hook() {}
    virtual bool Prepare() { return true; }
    virtual void Attach(Storage* storage, ZVAIAStarGraphMachineBase* machine)
    {
        mStorage = storage;
        mMachine = machine;
    }
    virtual void OnSearchFinished(ZVAIAStarGraphMachineBase&) {}

    // Leaves storage, machine and player as they are.
    void ResetGoalBase()
    {
        mStartKey = mDestinationKey = U2DPoint<long>();
        mRevsPerUpdate = mTileCap = -1;
        mStartIndex = mDestinationIndex = 0;
        mUseNearest = mNearestWithoutTest = mPartialPath = false;
    }

    U2DPoint<long> mStartKey;
    U2DPoint<long> mDestinationKey;
    Storage* mStorage = nullptr;
    ZVAIAStarGraphMachineBase* mMachine = nullptr;
    std::int32_t mPlayer = 0;
    std::int32_t mRevsPerUpdate = -1;
    std::int32_t mTileCap = -1;
    std::int32_t mStartIndex = 0;
    std::int32_t mDestinationIndex = 0;
    bool mUseNearest = false;
    bool mNearestWithoutTest = false;
    bool mPartialPath = false;
};

// Goal requirements, bound at compile time: kSearchKind (kRegionFlood: an
// open stack and unit steps; kUnitPath: best first with IsGoal), and
//   std::size_t GetNeighbourCount(index), std::int32_t GetNeighbour(index, k),
//   U2DPoint<long> GetKey(index), bool CanEnter(neighbour, from),
//   std::uint32_t GetStepCost(from, to), bool IsGoal(node).
template <typename Storage, typename Goal>
class ZVAIAStarGraphMachine : public ZVAIAStarGraphMachineBase, public Storage {
public:
    // Chosen at compile time: a flood uses the stack, unit steps and a constant estimate, and
    // never calls IsGoal or GetStepCost.
    static constexpr bool kFlood = Goal::kSearchKind == ZVAIAStarSearchKind::kRegionFlood;

    explicit ZVAIAStarGraphMachine(std::uint32_t pathfinderType) : ZVAIAStarGraphMachineBase(pathfinderType) {}
    ~ZVAIAStarGraphMachine() override { this->Storage::Clear(); }

    Goal& GetGoal() { return mGoal; }

    // The storage's sizing reset stays callable beside the machine's own.
    using Storage::Reset;
    // Drops nodes and result and resets the goal, but keeps the object count for the next search.
    // Goal must supply ResetGoal besides the members listed above.
    void Reset() override
    {
        this->Storage::Clear();
        mInProgress = false;
        mGoal.ResetGoal();
    }
    long GetTileCap() const override { return mGoal.mTileCap; }
    long GetRevsPerUpdate() const override { return mGoal.mRevsPerUpdate; }
    void SetTileCap(long n) override { mGoal.mTileCap = static_cast<std::int32_t>(n); }
    void SetRevsPerUpdate(long n) override { mGoal.mRevsPerUpdate = static_cast<std::int32_t>(n); }
    void SetDestination(const U2DPoint<long>& key, long index) override
    {
        mGoal.mDestinationKey = key;
        mGoal.mDestinationIndex = static_cast<std::int32_t>(index);
    }
    void SetStart(const U2DPoint<long>& key, long index) override
    {
        mGoal.mStartKey = key;
        mGoal.mStartIndex = static_cast<std::int32_t>(index);
    }

    void GetPathIndices(std::vector<long>& indices) override
    {
        // Appends without clearing the vector. A fallback result contributes a single -1.
        for (std::uint32_t n = this->mResultNode; n != 0; n = ZVAIAStarGraphNode::At(n).mParent)
            indices.push_back(ZVAIAStarGraphNode::At(n).mIndex);
    }
    void GetPathKeys(std::vector<U2DPoint<long>>& keys, std::vector<long>& indices) override
    {
        // Only keys added by this call are compared, so the first key goes in even if it equals
        // the one already at the end. Keys (1, 1), (1, 1), (2, 1) yield two keys but three
        // indices.
        const std::size_t first = keys.size();
        for (std::uint32_t n = this->mResultNode; n != 0; n = ZVAIAStarGraphNode::At(n).mParent) {
            const ZVAIAStarGraphNode& g = ZVAIAStarGraphNode::At(n);
            const U2DPoint<long> key(g.mKeyX, g.mKeyY);
            if (keys.size() == first || keys.back() != key) keys.push_back(key);
            indices.push_back(g.mIndex);
        }
    }

    void FindPath() override;

private:
    void ContinueSearch();
    void Relax(std::uint32_t node, std::int32_t index);
    void ChooseNearestNode();
    // Guess of the cost still to go, at 10 per unit of key distance: (2, 3) to (5, 7) gives 70.
    // Step costs need a matching scale, since an estimate above the true remaining cost can make
    // the search settle for a dearer path.
    std::uint32_t Estimate(const U2DPoint<long>& key) const
    {
        if constexpr (kFlood) {
            (void)key;
            return 1;
        } else {
            return static_cast<std::uint32_t>((std::labs(key.x - mDestinationKey.x) + std::labs(key.y - mDestinationKey.y)) * 10);
        }
    }

    Goal mGoal;
};

template <typename Storage, typename Goal>
void ZVAIAStarGraphMachine<Storage, Goal>::FindPath()
{
    // A suspended search goes on with its own nodes and destination; a start or destination set
    // meanwhile is ignored until a fresh search begins.
    if (mInProgress) {
        ContinueSearch();
        return;
    }
    mUpdates = 0;
    mRevsCompleted = 0;
    // Must come before the first insert and also drops the previous result. The unqualified
    // mObjectCount is the machine base's; the storage has its own of the same name, set by this
    // call.
    this->Storage::Reset(mObjectCount);
    mGoal.Attach(static_cast<Storage*>(this), this);
    mGoal.mUseNearest = false;
    mGoal.mPartialPath = false;
    mGoal.Prepare();
    // Taken after Prepare, so that a goal may still adjust the destination there.
    mDestinationKey = mGoal.mDestinationKey;
    mDestinationIndex = kFlood ? 0 : mGoal.mDestinationIndex;
    // A start outside the graph is refused: no search, no result.
    if (mGoal.mStartIndex < 0 || static_cast<std::uint32_t>(mGoal.mStartIndex) >= mObjectCount) {
        mInProgress = false;
        return;
    }
    const std::uint32_t node = ZVAIAStarGraphNode::Allocate(mGoal.mStartIndex, mGoal.mStartKey);
    ZVAIAStarGraphNode& n = ZVAIAStarGraphNode::At(node);
    n.mEstimate = Estimate(mGoal.mStartKey);
    // The start has cost 0 so far, so its total is the estimate alone.
    n.mTotalCost = n.mEstimate;
    if constexpr (kFlood)
        this->PushOpen(node);
    else
        this->InsertOpen(node);
    ContinueSearch();
}

template <typename Storage, typename Goal>
void ZVAIAStarGraphMachine<Storage, Goal>::ContinueSearch()
{
    // Restarts the per-call budget, while mRevsCompleted runs on across calls and counts the node
    // about to be expanded.
    mRevsThisUpdate = 0;
    ++mUpdates;
    ++mRevsCompleted;
    for (;;) {
        if constexpr (kFlood)
            this->mCurrentNode = this->PopOpen();
        else
            this->mCurrentNode = this->PopBestOpen();
        const std::uint32_t node = this->mCurrentNode;
        if constexpr (kFlood) {
            if (node == 0) {
                mInProgress = false;
                break;
            }
        } else if (mGoal.IsGoal(node)) {
            mInProgress = false;
            break;
        }
        const std::int32_t index = ZVAIAStarGraphNode::At(node).mIndex;
        const std::size_t count = mGoal.GetNeighbourCount(index);
        // Counting down pushes neighbour 0 last, so a flood's stack yields it first.
        for (std::size_t k = count; k-- > 0;) {
            const std::int32_t neighbour = mGoal.GetNeighbour(index, k);
            if (neighbour < 0 || static_cast<std::uint32_t>(neighbour) >= mObjectCount) continue;
            if (mGoal.CanEnter(neighbour, index)) Relax(node, neighbour);
        }
        // Filed only after its neighbours are done, then dropped as current node, so that it has
        // one owner and a suspended storage passes CollectSuspended.
        this->InsertClosed(node);
        this->mCurrentNode = 0;
        // Tested after an expansion and before the counter rises, so a call always gets at least
        // one node done: a budget of 2 expands three nodes, a budget of 0 one.
        if (mGoal.mRevsPerUpdate != -1 && mRevsThisUpdate >= mGoal.mRevsPerUpdate) {
            mInProgress = true;
            return;
        }
        // Here the count already includes this node: without a per-call budget, a cap of 5 stops
        // after the fifth. The current node is 0 by then, so there is no result unless the goal
        // asks for the nearest node.
        if (mGoal.mTileCap != -1 && mRevsCompleted >= mGoal.mTileCap) {
            mInProgress = false;
            break;
        }
        ++mRevsThisUpdate;
        ++mRevsCompleted;
    }
    mGoal.OnSearchFinished(*this);
    if (mGoal.mUseNearest) {
        // Filing the last node as closed lets it compete for nearest as well, and keeps it owned
        // if another is chosen.
        if (this->mCurrentNode != 0) {
            this->InsertClosed(this->mCurrentNode);
            this->mCurrentNode = 0;
        }
        ChooseNearestNode();
    } else if (this->mCurrentNode != 0) {
        this->mResultNode = this->mCurrentNode;
    }
}

// Offers a neighbour the way through the given node and keeps the cheaper one, so that an object
// has at most one open or closed node. This matters in floods too: a stack goes deep first and may
// reach an object by a detour before the short way.
template <typename Storage, typename Goal>
void ZVAIAStarGraphMachine<Storage, Goal>::Relax(std::uint32_t node, std::int32_t index)
{
    const ZVAIAStarGraphNode& n = ZVAIAStarGraphNode::At(node);
    const std::uint32_t step = kFlood ? 1u : mGoal.GetStepCost(n.mIndex, index);
    const std::uint32_t g = ZVAIAddCost(n.mCostSoFar, step);
    const std::uint32_t o = this->FindOpen(index);
    const std::uint32_t c = this->FindClosed(index);
    // Ties keep the old way: with 20 so far and a step of 10, a node at 30 stays and one at 35
    // gives way.
    if (o != 0 && ZVAIAStarGraphNode::At(o).mCostSoFar <= g) return;
    if (c != 0) {
        if (ZVAIAStarGraphNode::At(c).mCostSoFar <= g) return;
        // A closed node that is beaten is dropped, and a fresh open one made below, so its
        // neighbours are looked at again.
        this->RemoveClosed(c);
        ZVAIAStarGraphNode::Release(c);
    }
    if (o != 0) {
        ZVAIAStarGraphNode& on = ZVAIAStarGraphNode::At(o);
        on.mParent = node;
        on.mCostSoFar = g;
        const std::uint32_t total = ZVAIAddCost(g, on.mEstimate);
        // The total is written before the move, because RepositionOpen sorts by it.
        if (on.mTotalCost != total) {
            on.mTotalCost = total;
            // A stack node stays where it lies.
            if constexpr (!kFlood) this->RepositionOpen(o);
        }
        return;
    }
    const U2DPoint<long> key = mGoal.GetKey(index);
    const std::uint32_t fresh = ZVAIAStarGraphNode::Allocate(index, key);
    ZVAIAStarGraphNode& f = ZVAIAStarGraphNode::At(fresh);
    f.mParent = node;
    f.mCostSoFar = g;
    f.mEstimate = Estimate(key);
    f.mTotalCost = ZVAIAddCost(g, f.mEstimate);
    if constexpr (kFlood)
        this->PushOpen(fresh);
    else
        this->InsertOpen(fresh);
}

template <typename Storage, typename Goal>
void ZVAIAStarGraphMachine<Storage, Goal>::ChooseNearestNode()
{
    // Gives a result when the goal itself won't serve: the open or closed node nearest to the
    // destination. Both candidates are unlinked from their chains here, so the loser has to go
    // back.
    this->mResultNode = 0;
    const std::uint32_t a = this->TakeNearestOpen(mDestinationKey);
    const std::uint32_t b = this->TakeNearestClosed(mDestinationKey);
    std::uint32_t chosen = a != 0 ? a : b;
    if (a != 0 && b != 0) {
        // Distance picked one candidate from each set; total cost decides between them, and a tie
        // goes to the open one. With 70 open against 60 closed, the closed node wins and the open
        // one is reinserted, as a node in no chain would not be released by Clear.
        if (ZVAIAStarGraphNode::At(a).mTotalCost <= ZVAIAStarGraphNode::At(b).mTotalCost) {
            this->InsertClosed(b);
        } else {
            if constexpr (kFlood)
                this->PushOpen(a);
            else
                this->InsertOpen(a);
            chosen = b;
        }
    }
    if (chosen == 0) {
        // Both sets were empty, so a lone node at the start key stands in, with index -1 to show
        // that it is no graph object. The destination stays as it was.
        chosen = ZVAIAStarGraphNode::Allocate(-1, mGoal.mStartKey);
        ZVAIAStarGraphNode& s = ZVAIAStarGraphNode::At(chosen);
        s.mEstimate = 1;
        s.mTotalCost = 1;
    } else {
        const ZVAIAStarGraphNode& c = ZVAIAStarGraphNode::At(chosen);
        // The destination becomes the place actually reached, which callers read through
        // GetDestinationKey and GetDestinationIndex.
        mDestinationKey = U2DPoint<long>(c.mKeyX, c.mKeyY);
        mDestinationIndex = c.mIndex;
    }
    this->mResultNode = chosen;
    // The chosen node is in no chain now; as the current node it is still released by Clear.
    this->mCurrentNode = chosen;
    mInProgress = false;
}
