#include "halvenmoor/pathing/ZVPathManager.h"

#include <algorithm>
#include <cmath>

ZVPathManager gPathManager;

ZVPathManager::~ZVPathManager() { Reset(); }

void ZVPathManager::Reset()
{
    for (Node& node : mTileQueue) FreeNode(node);
    mTileQueue.clear();
    mFreeTileMachines.clear();
    mBoundedMachine.reset();
    ZVAIAStarNode::ReleasePool();
}

U2DPoint<long> ZVPathManager::Clamp(const ZVAITerrainView& map, const U2DPoint<long>& p)
{
    const long last = std::max(map.GetWidth() - 1, 0L);
    return U2DPoint<long>(std::clamp(p.x, 0L, last), std::clamp(p.y, 0L, last));
}

long ZVPathManager::ComputeTileSearchCap(const U2DPoint<long>& start, const U2DPoint<long>& destination,
                                         bool acrossContinents, float factor)
{
    const long d = start.Distance(destination);
    long m = d <= 15 ? 375 : d <= 80 ? 140 : 145;
    if (acrossContinents) m = 40;
    long cap = d * m;
    if (factor != 1.0f && factor != 0.0f)
        cap = static_cast<long>(std::floor(static_cast<float>(static_cast<float>(cap) * factor) + 0.5f));
    return cap;
}

std::unique_ptr<ZVPathTileMachine> ZVPathManager::AcquireTileMachine(const ZVAITerrainView& map)
{
    std::unique_ptr<ZVPathTileMachine> machine;
    if (!mFreeTileMachines.empty()) {
        machine = std::move(mFreeTileMachines.front());
        mFreeTileMachines.pop_front();
        if (machine->GetMap() != &map) machine.reset();
    }
    if (!machine) machine = std::make_unique<ZVPathTileMachine>(1, &map);
    machine->SetPathfinderType(1);
    return machine;
}

void ZVPathManager::ReleaseTileMachine(std::unique_ptr<ZVPathTileMachine> machine)
{
    machine->Reset();
    machine->Abort();
    if (mFreeTileMachines.size() >= kMaximumFreeTileMachines) return;
    mFreeTileMachines.push_back(std::move(machine));
}

ZVPathRequest* ZVPathManager::RequestPath(const ZVAITerrainView& map, const U2DPoint<long>& start,
                                          const U2DPoint<long>& destination, long capIn, float capFactor)
{
    auto* request = new ZVPathRequest(start, destination);
    const U2DPoint<long> from = Clamp(map, start);
    const U2DPoint<long> to = Clamp(map, destination);
    Node node;
    node.mMachine = AcquireTileMachine(map);
    node.mDestination = to;
    request->Reference();  // the queue's
    node.mRequest = request;
    request->mDone = false;
    ZVPathTileMachine& m = *node.mMachine;
    m.SetStart(from);
    m.SetDestination(to);
    m.SetTileCap(capIn >= 1 ? capIn : std::max(ComputeTileSearchCap(from, to, false, capFactor), 1L));
    m.SetRevsPerUpdate(kFirstRevsPerUpdate);
    // The first step runs in the request itself.
    m.FindPath();
    node.mQueuedCount = 1;
    if (m.GetInProgress()) {
        mTileQueue.push_back(std::move(node));
    } else {
        Deliver(node);
        FreeNode(node);
    }
    return request;
}

void ZVPathManager::Deliver(Node& node)
{
    if (node.mRequest == nullptr || !node.mMachine) return;
    node.mRequest->mPath.clear();
    node.mMachine->GetPathPoints(node.mRequest->mPath);
    node.mRequest->mDone = true;
}

void ZVPathManager::FreeNode(Node& node)
{
    if (node.mMachine) ReleaseTileMachine(std::move(node.mMachine));
    if (node.mRequest != nullptr) {
        node.mRequest->Dereference();
        node.mRequest = nullptr;
    }
}

void ZVPathManager::Update()
{
    mLastTickRevs = 0;
    mLastTickLimits.clear();
    std::int32_t budget = 0;
    while (!mTileQueue.empty() && budget < kTickBudget) {
        // The node leaves the queue before anything is done with it.
        Node node = std::move(mTileQueue.front());
        mTileQueue.pop_front();
        ZVPathTileMachine& m = *node.mMachine;
        mLastTickLimits.push_back(m.GetRevsPerUpdate());
        const std::int32_t before = m.GetRevsCompleted();
        m.FindPath();
        ++node.mQueuedCount;
        const std::int32_t spent = m.GetRevsCompleted() - before;
        budget += spent;
        mLastTickRevs += spent;
        if (m.GetInProgress()) {
            const long k = m.GetRevsPerUpdate();
            if (k >= 0 && k < kTickBudget) m.SetRevsPerUpdate(k + 1);
            mTileQueue.push_back(std::move(node));
        } else {
            Deliver(node);
            FreeNode(node);
        }
    }
}

ZVPathBoundedMachine& ZVPathManager::PrepareBoundedMachine(const ZVAITerrainView& map)
{
    if (!mBoundedMachine || mBoundedMachine->GetMap() != &map) {
        mBoundedMachine = std::make_unique<ZVPathBoundedMachine>(4, &map);
        mBoundedMachine->SetNoCornerCutting(true);
    }
    mBoundedMachine->Abort();
    return *mBoundedMachine;
}

bool ZVPathManager::FindPathNow(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                                std::vector<U2DPoint<long>>& path, long cap, const U2DRectangle<long>& box)
{
    path.clear();
    const U2DPoint<long> from = Clamp(map, start);
    const U2DPoint<long> to = Clamp(map, destination);
    ZVPathBoundedMachine& m = PrepareBoundedMachine(map);
    const long n = cap >= 1 ? std::min(cap, static_cast<long>(kBoundedCap)) : kBoundedCap;
    U2DRectangle<long> bound = box;
    if (box.right == box.left || box.top == box.bottom) {
        bound = U2DRectangle<long>(from);
        bound.Inflate(n + 1, true);
        bound.right = std::min(bound.right, map.GetWidth() - 1);
        bound.top = std::min(bound.top, map.GetWidth() - 1);
    }
    m.GetGoal().SetBound(bound);
    m.SetStart(from);
    m.SetDestination(to);
    m.SetTileCap(n);
    m.SetRevsPerUpdate(-1);
    mReferencePoint = to;
    m.FindPath();
    m.GetPathTiles(path);
    const bool reached = m.GetDestination() == to;
    m.Reset();
    m.SetNoCornerCutting(true);
    return reached;
}

bool ZVPathManager::FindPathInBox(const ZVAITerrainView& map, const U2DPoint<long>& start, const U2DPoint<long>& destination,
                                  long margin, std::vector<GE3DPoint>& path)
{
    const U2DPoint<long> from = Clamp(map, start);
    const U2DPoint<long> to = Clamp(map, destination);
    ZVPathBoundedMachine& m = PrepareBoundedMachine(map);
    const long last = std::max(map.GetWidth() - 1, 0L);
    const U2DRectangle<long> bound(std::min(from.y + margin, last), std::max(from.x - margin, 0L),
                                   std::min(from.x + margin, last), std::max(from.y - margin, 0L));
    m.GetGoal().SetBound(bound);
    m.SetTileCap(margin);
    m.SetStart(from);
    m.SetDestination(to);
    mReferencePoint = to;
    m.SetRevsPerUpdate(-1);
    m.FindPath();
    std::vector<GE3DPoint> points;
    m.GetPathPoints(points);
    const bool reached = m.GetDestination() == to;
    if (reached) path.insert(path.end(), points.rbegin(), points.rend());
    m.GetGoal().ReleaseModifier();
    m.Reset();
    m.SetNoCornerCutting(true);
    return reached;
}
