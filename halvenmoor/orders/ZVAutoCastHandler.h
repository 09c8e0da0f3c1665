#pragma once
// The automatic casting of one ability by one unit: the unit owns one
// handler per ability whose auto-cast its owner switched on. When the
// unit's class looks for a target, the handlers get the first chance: a
// handler gathers candidates near the caster, scores them, lets the
// calamity confirm the best and orders the caster to cast at it. Handlers
// keep nothing that changes after they are made and are never saved.
//
// The handlers install their factory (ZVInstallAutoCastHandlers); without
// one no handler is made and the unit only remembers that auto-cast is on.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ZVComplexUnit;
class ZVUnitClass;
class ZVCalamityClass;

class ZVAutoCastHandlerBase {
public:
    virtual ~ZVAutoCastHandlerBase() = default;
    int32_t GetAbilityId() const { return mAbilityId; }

    virtual bool IsActive() const { return false; }
    // True when a cast was ordered.
    virtual bool TryAutoCast(ZVComplexUnit&, int32_t, int32_t) { return false; }

    using Factory = std::unique_ptr<ZVAutoCastHandlerBase> (*)(int32_t abilityId, ZVComplexUnit& unit);
    static void SetFactory(Factory factory) { sFactory = factory; }
    // The handler for the ability, or null when none exists for it.
    static std::unique_ptr<ZVAutoCastHandlerBase> Create(int32_t abilityId, ZVComplexUnit& unit)
    {
        std::unique_ptr<ZVAutoCastHandlerBase> handler = sFactory != nullptr ? sFactory(abilityId, unit) : nullptr;
        if (handler) handler->mAbilityId = abilityId;
        return handler;
    }

private:
    int32_t mAbilityId = 0;
    static inline Factory sFactory = nullptr;
};

// What the handlers ask of the casters' owners and the calamities. Without
// a hook: no ability has a calamity, every cast is refused, no relation
// matches, no class is in a target set, the behaviour applies, nothing has
// a world entry or the work flag, and a class value is 0.
struct ZVAutoCastServices {
    // The calamity type of the ability's node in the owner's tech tree.
    bool (*mAbilityCalamityType)(const ZVComplexUnit& caster, int32_t techId, uint32_t& outType) = nullptr;
    // 0 when the calamity may be cast at the tile (and the target, or none).
    int32_t (*mCanCastAt)(const ZVCalamityClass& calamity, const ZVComplexUnit& caster, int32_t x, int32_t y,
                          const ZVComplexUnit* target) = nullptr;
    // The unit's owner stands in the relation to the caster's owner
    // (code 0: the calamity class's own target relation; 3 an enemy).
    bool (*mMatchesRelation)(const ZVCalamityClass& calamity, const ZVComplexUnit& caster, const ZVComplexUnit& unit,
                             int32_t code) = nullptr;
    // The class belongs to the calamity class's target unit set.
    bool (*mInTargetSet)(const ZVCalamityClass& calamity, const ZVUnitClass& unitClass) = nullptr;
    // The caster's behaviour record applies to the caster.
    bool (*mBehaviourApplies)(const ZVComplexUnit& caster) = nullptr;
    // The world holds an entry for the unit.
    bool (*mHasWorldEntry)(const ZVComplexUnit& unit) = nullptr;
    // The unit is busy with work (work flag).
    bool (*mHasWorkFlag)(const ZVComplexUnit& unit) = nullptr;
    // The class value the scores compare.
    int32_t (*mClassValue)(const ZVUnitClass& unitClass) = nullptr;
    // Whether the caster's owner sees the unit (by default the owner's
    // sight, mode 1).
    bool (*mIsVisible)(const ZVComplexUnit& caster, const ZVComplexUnit& unit) = nullptr;
    // Hands the cast order to the caster's owner, who applies it at its
    // update (state 8000 with the goal). By default the owner's queue of
    // state changes takes it.
    void (*mOrderCast)(ZVComplexUnit& caster, class ZVUnitGoal* goal) = nullptr;
};
ZVAutoCastServices& ZVGetAutoCastServices();

// Candidates near the caster, scored by nearness and class value; the
// calamity confirms the choice. The five kinds differ only in their
// candidates and their reach factor.
class ZVACHUnitTargetedHandlerBase : public ZVAutoCastHandlerBase {
public:
    ZVACHUnitTargetedHandlerBase(ZVComplexUnit& unit, int32_t techId, int32_t kind, float reachFactor);

    bool IsActive() const override { return true; }
    bool TryAutoCast(ZVComplexUnit& caster, int32_t tileX, int32_t tileY) override;
    // The best scored candidate the calamity allows, or null.
    const ZVComplexUnit* ChooseTarget(ZVComplexUnit& caster, const std::vector<ZVComplexUnit*>& candidates,
                                      int32_t tileX, int32_t tileY) const;
    virtual void CollectCandidates(std::vector<ZVComplexUnit*>& out, const ZVComplexUnit& caster) const = 0;
    float ScoreCandidate(const ZVComplexUnit& caster, const ZVComplexUnit& candidate) const;

    const ZVCalamityClass* GetCalamityClass() const { return mCalamityClass; }
    int32_t GetHandlerKind() const { return mHandlerKind; }

protected:
    bool TargetRelation(const ZVComplexUnit& caster, const ZVComplexUnit& unit, int32_t code) const;
    bool InTargetSet(const ZVUnitClass& unitClass) const;
    static bool Seen(const ZVComplexUnit& caster, const ZVComplexUnit& unit);

    int32_t mAbilityTechID = 0;
    const ZVCalamityClass* mCalamityClass = nullptr;
    bool mHasNode = false;
    int32_t mHandlerKind = 0;
    float mReachFactor = 2.5f;
};

// The units on the tiles of the rectangle (edges included) that the filter
// accepts, tiles by x then y, each tile's units in its list's order; a unit
// larger than a tile counts when its footprint overlaps. With
// removeDuplicates a unit is kept once. The size of the list afterwards.
size_t ZVUUCollectUnitsInTileRectangle(int32_t left, int32_t bottom, int32_t right, int32_t top,
                                       std::vector<ZVComplexUnit*>& out,
                                       const std::function<bool(const ZVComplexUnit&)>& filter,
                                       bool removeDuplicates);

// The handler table: abilities 1815 and 1818 (special forces), 1817
// (saboteur), 1820 (engineer), 1982 (battlefield surgeon) and 1984 (barge).
std::unique_ptr<ZVAutoCastHandlerBase> ZVMakeAutoCastHandler(int32_t techId, ZVComplexUnit& unit);
void ZVInstallAutoCastHandlers();
// The class's target search offers the handlers the tile, last to first;
// true when one of them ordered a cast (no attack target is then sought).
bool ZVUUTryAutoCasts(ZVComplexUnit& unit, int32_t tileX, int32_t tileY);
