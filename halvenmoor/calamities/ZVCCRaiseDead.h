#pragma once
// Raise dead: aimed at a corpse (a unit of a player's, not nature's, whose
// hit points are gone and whose body still lies, of a class of the row's
// unit set). The cast marks it as being raised (flag 7); in the last
// update before the calamity's time runs out the corpse stands up for the
// casting player, whoever it belonged to: a new unit where it lay, at full
// strength, while the body goes. The player's own dead come back as their
// class's raised form (the class itself when it names none or keeps
// itself); another player's as their own class. The raised corpse is marked
// (flag 8), so a second raise dead on it raises nothing.

#include <cstdint>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVUnitClass;

class ZVCCRaiseDead : public ZVUnitCalamityClass {
public:
    static constexpr int32_t kKind = 5;
    static constexpr uint32_t kBeingRaisedFlag = 7, kRaisedFlag = 8;
    // A unit removed without a body (not killed) is no corpse.
    static constexpr int32_t kNoBodyState = 6003;

    ZVCalamityClass* Clone() const override { return new ZVCCRaiseDead(*this); }
    bool Start(ZVCalamity& calamity) override;
    void AddPlayerReference(ZVPlayer*, bool) override {}
    void RemovePlayerReference(ZVPlayer*) override {}
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override
    {
        calamity.ReplaceUnit(oldUnit, newUnit);
    }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target) const override;

    // Whether the unit is a corpse no raise dead holds or has raised.
    static bool IsFreeCorpse(const ZVComplexUnit& unit);
    // The class a corpse of the class comes back as, raised by its own
    // player or by another.
    static const ZVUnitClass* RaisedClass(const ZVUnitClass& dead, bool ownDead);
    // The corpse stands up for the player: the new unit, or null.
    ZVComplexUnit* Raise(ZVCalamity& calamity, ZVComplexUnit& corpse) const;
};
