#pragma once
// The members of the sea, transport and air kinds: warships fight as any
// member but never seek a retreat area of their own; transports never
// attack and count as badly hurt early; bombers keep a live target close
// by; carriers never take a target; bombers and fighters with nothing to do
// fly to the task, a bomber at the task's target unit.

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"

// Behaviour kinds of these members (the tactics type codes).
inline constexpr uint32_t kzvcpBehaviourAirBomber = 1;
inline constexpr uint32_t kzvcpBehaviourAircraftCarrier = 2;
inline constexpr uint32_t kzvcpBehaviourAirFighter = 3;
inline constexpr uint32_t kzvcpBehaviourTransport = 4;
inline constexpr uint32_t kzvcpBehaviourSea = 5;
inline constexpr uint32_t kzvcpBehaviourHelicopter = 11;

class ZVCPASGUSea : public ZVCPAttackSubGroupUnit {
public:
    ZVCPASGUSea(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    bool PickObjectiveRegion(uint32_t) override { return false; }
};

class ZVCPASGUTransport : public ZVCPAttackSubGroupUnit {
public:
    ZVCPASGUTransport(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    void AttackBestTarget(uint32_t) override {}
    bool CanAttackTarget(const ZVComplexUnit&, bool, bool) const override { return false; }
    using ZVCPAttackSubGroupUnit::MoveToObjective;
    void MoveToObjective(uint32_t) override {}
    bool PickObjectiveRegion(uint32_t) override { return false; }
    // Badly hurt (6): down to 85 % and under attack.
    bool TestCondition(int32_t code, uint32_t now) override;
};

class ZVCPASGUAircraftCarrier : public ZVCPAttackSubGroupUnit {
public:
    ZVCPASGUAircraftCarrier(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    void AttackBestTarget(uint32_t) override {}
};

class ZVCPASGUHelicopter : public ZVCPAttackSubGroupUnit {
public:
    ZVCPASGUHelicopter(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
};

// What bombers and fighters share: no retreat, and the idle step.
class ZVCPASGUAircraft : public ZVCPAttackSubGroupUnit {
public:
    ZVCPASGUAircraft(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, uint32_t kind);
    void Retreat(uint32_t) override {}
    void RetreatFromAttackers(uint32_t) override {}
    // Idle (0): with targets the search begins, else the idle step. Back in
    // or over its base (700): off to the task again, and idle.
    void Think(uint32_t now) override;

protected:
    // An aircraft without orders that is in its base (or, on the map,
    // not landing) goes after the task: a bomber attacks the task's hostile
    // target unit when asked, every aircraft else flies to the task.
    void IdleStep(bool mayAttackTaskUnit);
};

class ZVCPASGUAirBomber : public ZVCPASGUAircraft {
public:
    ZVCPASGUAirBomber(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    // The nearest target it can attack, unless it keeps a live target
    // within 10 tiles (squared 100) or may not be ordered.
    void AttackBestTarget(uint32_t now) override;
};

class ZVCPASGUAirFighter : public ZVCPASGUAircraft {
public:
    ZVCPASGUAirFighter(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup);
    // Leaving the map puts it in its off-map action first.
    void Think(uint32_t now) override;
};

// The member of the behaviour kind for the sub-group, or null for a kind
// these classes do not cover.
ZVCPAttackSubGroupUnit* ZVCPCreateVehicleTactics(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, uint32_t kind);
