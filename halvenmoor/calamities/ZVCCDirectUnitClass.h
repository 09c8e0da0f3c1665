#pragma once
// The direct-unit-class calamity, aimed at a unit: on its first update it
// acts on the target's class for the target's owner. Table ids 49 and 99
// hand a share of the owner's units of that class to the casting player:
// the candidates (standing, not attached, of the target's class, targetable)
// are shuffled by the lock-step generator and the first ceil(n x share) of
// them (at least one, at most all) change hands. A target replaced before
// the first update is acted on as the new unit. Ids 44 to 54 change, for
// good, the owner's upgrade of the target's class (its ClassChanges): the
// value of 44, the flags of 46, 47 (for a citizen class, on every class
// the player's citizens work through node 1071), 48, 50 and 54, the
// hit-point factor of 51, node 9406 in ability slot 7 (45) and forest
// walking (52, which also marks the owner's units of the class as forest
// walkers). Ids 49 and 53 change no upgrade.

#include <array>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVComplexUnit;
class ZVUnitClassUpgrade;

class ZVCCDirectUnitClass : public ZVUnitCalamityClass {
public:
    static constexpr int32_t kKind = 25;

    ZVCalamityClass* Clone() const override { return new ZVCCDirectUnitClass(*this); }
    // Record: the five floats from 100 (the share of units first).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    // Its sounds stop (the change stays).
    void Finish(ZVCalamity& calamity) override;
    void InitializeCalamity(ZVCalamity& calamity) override { calamity.mBoolPlaceHolder1 = 0; }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target) const override;
    // Whether the id converts a share of units.
    bool ConvertsShare() const { return mType == 49 || mType == 99; }
    // How many of n candidates a share converts: ceil(n x share) in
    // floats, at least 1 and at most n (0 of none).
    static uint32_t ShareOf(uint32_t n, float share);
    // The share of the target owner's units of the target's class goes to
    // the calamity's player; the number converted.
    uint32_t ConvertShare(ZVCalamity& calamity) const;

    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override;
    // The id's change on the unit's class upgrade (nothing for a null unit
    // or an id outside 44 to 54).
    void ApplyToUnit(ZVCalamity& calamity, ZVComplexUnit* unit) const;
    // Whether the upgrade holds the change of the id.
    static bool IsAppliedToUpgrade(uint32_t id, const ZVUnitClassUpgrade* upgrade);

    std::array<float, 5> mFloatParameters{};
};
