#pragma once
// Goals of the region-graph machine. The continental-chain goal floods the
// continent graph through the continent kinds a pass allows and stamps every
// reached continent with the pass's next chain id.

#include <cstdint>

#include "corvane/util/UReferenceCounter.h"
#include <memory>
#include <vector>

#include "halvenmoor/pathing/ZVAIAStarGraphMachine.h"
#include "halvenmoor/pathing/ZVAIContinent.h"

class ZVAIAStarGraphContinentalChainGoal : public ZVAIAStarGraphGoalBase<ZVAIAStarGraphTerrainStorage> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kRegionFlood;
    using Continents = std::vector<std::unique_ptr<ZVAIContinent>>;

    void ResetGoal() { ResetGoalBase(); }
    void SetContinents(const Continents* continents) { mContinents = continents; }
    // One byte per continent kind 0 to 5.
    void SetAllowedKinds(const std::uint8_t kinds[6])
    {
        for (int k = 0; k < 6; ++k) mAllowedKinds[k] = kinds[k];
    }

    std::size_t GetNeighbourCount(std::int32_t index) const
    {
        const ZVAIContinent* c = Get(index);
        return c == nullptr ? 0 : c->mAdjacentContinents.size();
    }
    std::int32_t GetNeighbour(std::int32_t index, std::size_t k) const
    {
        return Get(index)->mAdjacentContinents[k]->GetContinentID();
    }
    U2DPoint<long> GetKey(std::int32_t index) const
    {
        const ZVAIContinent* c = Get(index);
        return c == nullptr ? U2DPoint<long>() : c->GetHull().GetCenter();
    }
    bool CanEnter(std::int32_t neighbour, std::int32_t from)
    {
        const ZVAIContinent* c = Get(neighbour);
        bool yes = neighbour == from;
        if (!yes && c != nullptr) {
            const std::uint8_t kind = c->GetContinentKind();
            yes = kind < 6 && mAllowedKinds[kind] == 1;
        }
        if (yes) ++mChainCount;
        return yes;
    }
    std::uint32_t GetStepCost(std::int32_t, std::int32_t) const { return 1; }
    bool IsGoal(std::uint32_t node) const { return node == 0; }

    // Gives every continent the flood reached the pass's next chain id, from
    // counters (one per pass). Chain types past 3 stamp nothing.
    void StampChain(std::uint16_t counters[3]);

    std::int32_t mChainType = 0;
    std::uint32_t mChainCount = 0;

private:
    ZVAIContinent* Get(std::int32_t index) const
    {
        if (mContinents == nullptr || index < 0 || static_cast<std::size_t>(index) >= mContinents->size()) return nullptr;
        return (*mContinents)[static_cast<std::size_t>(index)].get();
    }

    const Continents* mContinents = nullptr;
    std::uint8_t mAllowedKinds[6] = {0, 0, 0, 0, 0, 0};
};

using ZVAIAStarContinentalChainMachine =
    ZVAIAStarGraphMachine<ZVAIAStarGraphTerrainStorage, ZVAIAStarGraphContinentalChainGoal>;

inline void ZVAIAStarGraphContinentalChainGoal::StampChain(std::uint16_t counters[3])
{
    if (mChainType < 1 || mChainType > 3) return;
    const std::uint16_t id = ++counters[mChainType - 1];
    auto stamp = [&](std::uint32_t head) {
        for (std::uint32_t i = head; i != 0; i = ZVAIAStarGraphNode::At(i).mNext)
            if (ZVAIContinent* c = Get(ZVAIAStarGraphNode::At(i).mIndex)) c->mChainIDs[mChainType - 1] = id;
    };
    stamp(mStorage->GetClosedList());
    stamp(mStorage->GetOpenStack());
}

class ZVAIContinentManager;
class ZVAIPathSubSector;
class ZVAIAStarPathGraphGoal;
class ZVComplexUnit;

// A graph modifier replaces the sub-sector graph goal's step cost and entry
// test (the route planners). Reference counted; the goal holds one
// reference while attached.
class ZVAIGraphPathGoalModifierBase : public UReferenceCounter {
public:
    // Cost from sub-sector from to its neighbour to. Base: 1.
    virtual std::uint32_t GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to);
    // Whether the search may enter to from from (null for the start). Base:
    // to exists.
    virtual bool IsSubSectorAllowed(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from);
    void SetGoal(ZVAIAStarPathGraphGoal* goal) { mGoal = goal; }
    ZVAIAStarPathGraphGoal* GetGoal() const { return mGoal; }

protected:
    ~ZVAIGraphPathGoalModifierBase() override = default;
    ZVAIAStarPathGraphGoal* mGoal = nullptr;
};

// Routes over the sub-sector graph: keys are sector coordinates, steps cost
// 1 inside a sector, 10 to a sector beside and 14 to one across a corner.
// Which path-area kinds a route may use is given per kind.
class ZVAIAStarPathGraphGoal : public ZVAIAStarGraphGoalBase<ZVAIAStarGraphStorage> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kUnitPath;
    static constexpr int kKindCount = 17;

    ~ZVAIAStarPathGraphGoal() override
    {
        SetModifier(nullptr);
        SetUnit(nullptr);
    }
    // Back to a fresh goal: no unit, no modifier, no kind allowed.
    void ResetGoal()
    {
        ResetGoalBase();
        SetModifier(nullptr);
        SetUnit(nullptr);
        for (std::uint8_t& k : mAllowedKinds) k = 0;
    }
    // The unit whose route this is (one reference held), or null for a
    // player's route request.
    void SetUnit(ZVComplexUnit* unit);
    ZVComplexUnit* GetUnit() const { return mUnit; }
    // How a unit's class names the path-area kinds it may enter. The
    // default lets a unit that walks on land use open land and the three
    // shallow kinds, and one that sails open water, the shallow kinds and
    // the two water shores.
    using KindFiller = void (*)(const ZVComplexUnit& unit, std::uint8_t kinds[kKindCount]);
    static KindFiller sFillAllowedKinds;
    static void FillDefaultKinds(const ZVComplexUnit& unit, std::uint8_t kinds[kKindCount]);
    // Attaches (counted) or, with null, releases the route planner.
    void SetModifier(ZVAIGraphPathGoalModifierBase* modifier);
    ZVAIGraphPathGoalModifierBase* GetModifier() const { return mModifier; }
    // The goal's own entry test, which planners reuse.
    bool CanEnterByKinds(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from) const;
    bool IsKindAllowed(std::int32_t kind) const { return Allowed(kind); }
    const ZVAIContinentManager* GetManager() const { return mManager; }
    void SetManager(const ZVAIContinentManager* manager) { mManager = manager; }
    void SetAllowedKinds(const std::uint8_t kinds[kKindCount])
    {
        for (int k = 0; k < kKindCount; ++k) mAllowedKinds[k] = kinds[k];
    }
    const std::uint8_t* GetAllowedKinds() const { return mAllowedKinds; }
    bool Prepare() override;
    // The destination's sector as the search's first step found it, and a
    // suspended search's (a loaded game).
    const U2DPoint<long>& GetDestinationSector() const { return mDestinationSector; }
    void SetDestinationSector(const U2DPoint<long>& sector) { mDestinationSector = sector; }

    std::size_t GetNeighbourCount(std::int32_t index) const;
    std::int32_t GetNeighbour(std::int32_t index, std::size_t k) const;
    U2DPoint<long> GetKey(std::int32_t index) const;
    bool CanEnter(std::int32_t neighbour, std::int32_t from) const;
    std::uint32_t GetStepCost(std::int32_t from, std::int32_t to) const;
    bool IsGoal(std::uint32_t node) const;
    void OnSearchFinished(ZVAIAStarGraphMachineBase& machine) override;

    // The sector step cost between two sub-sectors' sectors.
    static std::uint32_t SectorStepCost(const ZVAIPathSubSector& from, const ZVAIPathSubSector& to);

private:
    const ZVAIPathSubSector* Get(std::int32_t index) const;
    bool Allowed(std::int32_t kind) const { return kind >= 0 && kind < kKindCount && mAllowedKinds[kind] != 0; }

    const ZVAIContinentManager* mManager = nullptr;
    ZVAIGraphPathGoalModifierBase* mModifier = nullptr;
    ZVComplexUnit* mUnit = nullptr;
    U2DPoint<long> mDestinationSector;
    std::uint8_t mAllowedKinds[kKindCount] = {};
};

using ZVAIAStarPathGraphMachine = ZVAIAStarGraphMachine<ZVAIAStarGraphStorage, ZVAIAStarPathGraphGoal>;
