#pragma once
// The converting members: a priest (and a mech priest, which behaves
// alike) goes only after enemies it can win over, preferring healthy ones;
// a crusader wins over the enemies worth more than itself (or of a family
// it favours) and fights the others.

#include <cstdint>

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"

inline constexpr uint32_t kzvcpBehaviourPriest = 6;
inline constexpr uint32_t kzvcpBehaviourMechPriest = 7;
inline constexpr uint32_t kzvcpBehaviourCrusader = 13;

// Whether the unit may convert the target now: a target of a player it is
// at war with (never its own), a class with a conversion power, and the
// class's own conversion test.
bool ZVCPCanConvert(const ZVComplexUnit& unit, const ZVComplexUnit* target);
// The same without the players' test, and without the power's when the
// class's power ability makes it need none.
bool ZVCPCanUsePowerOn(const ZVComplexUnit& unit, const ZVComplexUnit* target);

class ZVCPASGUPriest : public ZVCPAttackSubGroupUnit {
public:
    ZVCPASGUPriest(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);

    // The base choice; asked for a conversion, a choice it cannot convert
    // is none.
    const ZVCPASTargetUnit* ChooseTarget(bool stopEarly, U2DPoint<long>& tile, bool& convert) override;
    // The conversion choice: without one nothing changes; with one (and a
    // class that knows the conversion state) the unit converts it, unless
    // its current attack goal already aims at it.
    void AttackBestTarget(uint32_t now) override;
    // The base answer, and the unit can convert it.
    bool CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const override;
    // The share of hit points the target still has (healthy targets are
    // worth more to a converter).
    float GetTargetDamageFactor(const ZVCPASTargetUnit& record) const override;
    // The crusader's and the converting casters' test of a record.
    virtual bool CanConvertTarget(const ZVCPASTargetUnit& record) const;

protected:
    ZVCPASGUPriest(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, uint32_t kind);
    // Orders the conversion of the record's unit (passing the flag on);
    // false when no conversion choice was made.
    bool ConvertChosen(const ZVCPASTargetUnit* chosen, const U2DPoint<long>& tile, bool convert);
};

class ZVCPASGUMechPriest : public ZVCPASGUPriest {
public:
    ZVCPASGUMechPriest(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
};

class ZVCPASGUCrusader : public ZVCPASGUPriest {
public:
    ZVCPASGUCrusader(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);

    // A conversion when one is chosen, else ordinary fighting.
    void AttackBestTarget(uint32_t now) override;
    // The base answer, or the unit may use its power on the target.
    bool CanAttackTarget(const ZVComplexUnit& target, bool whenAssigning, bool counterpartOnly) const override;
    // The conversion score: 0 for an enemy it cannot convert, one worth no
    // more than itself outside its favoured families, or one its attack
    // cannot damage; else a weighted sum of damage, threat, nearness,
    // value, health, attack, match-up and worth, with the building,
    // range and crowding factors.
    float ScoreTargetForKind(const ZVCPASTargetUnit& record) override;
};
