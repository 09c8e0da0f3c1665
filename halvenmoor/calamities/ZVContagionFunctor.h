#pragma once
// Contagion functors: the per-kind policy of a contagion group. A functor
// tells the group how far, how often and how likely its contagion spreads
// and to which units, and it acts on the members: when a unit joins, on
// every tick while it is a member, and when it leaves.
//
// A calamity class that acts through a group builds its functor from its
// table row and owns it; one functor serves every running calamity of the
// class. All per-calamity state lives in the running calamity and the
// group, except the step count a stepping functor takes in Update and uses
// in the UpdateUnit calls that follow it in the same advance (the group
// always calls Update before its members).

#include <cstdint>
#include <memory>
#include <vector>

class ZVCalamity;
class ZVComplexUnit;

class ZVContagionFunctor {
public:
    virtual ~ZVContagionFunctor() = default;
    // True: spreading skips units whose owner is hostile to the spreading
    // member's owner.
    virtual bool GetSpreadsOnlyToFriends() const { return true; }
    // True: the spread distance is measured from the calamity's target
    // location instead of the spreading member.
    virtual bool GetMeasuresFromTarget() const { return false; }
    // Whether the contagion may take the unit (the calamity may be null).
    virtual bool CanAffect(const ZVCalamity*, const ZVComplexUnit&) const { return true; }
    virtual int32_t GetAreaEffectID() const { return 0; }
    // Once the group has taken in more units than this, nothing joins.
    virtual uint32_t GetMaxInfections() const { return 1000; }
    virtual float GetSpreadRadius() const { return 0.0f; }
    // Chance a second.
    virtual float GetSpreadChance() const { return 0.0f; }
    // Milliseconds between spread steps (0: every advance).
    virtual uint32_t GetSpreadInterval() const { return 0; }
    // True: the functor's own SpreadOwn replaces the group's spread step.
    virtual bool GetUsesOwnSpread() const { return false; }
    virtual void SpreadOwn(std::vector<ZVComplexUnit*>&) {}
    // Once an advance, before the members (dt in ms).
    virtual void Update(float, ZVCalamity&) {}
    // A joining unit: the calamity's icon on it.
    virtual void ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity);
    // A leaving unit: the icon off it again.
    virtual void RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity);
    virtual void UpdateUnit(ZVComplexUnit& unit, float dt, ZVCalamity& calamity) = 0;

    // A unit the functor may take and that is alive: hit points above 0,
    // or a resource that still holds at least one of its resource.
    static bool IsTargetUnit(const ZVContagionFunctor& functor, const ZVComplexUnit& unit);

protected:
    // The unit's class is in the unit set of the area-effect id.
    bool PassesAreaEffectTest(const ZVComplexUnit& unit) const;
    // The calamity's step time, the time gathered, and the steps taken.
    static uint32_t TakeSteps(ZVCalamity& calamity, float dt, uint32_t stepTime);
    // The affected event's effects on the unit's full unit (true: shown).
    static void ShowAffectedEffect(ZVComplexUnit& unit, const ZVCalamity& calamity);
    static void RemoveAffectedStatus(ZVComplexUnit& unit, const ZVCalamity& calamity);
    // ZVUnit::TakeDamage from the calamity's caster and player.
    static void Damage(ZVComplexUnit& unit, int32_t amount, const ZVCalamity& calamity, int32_t mode);
    // Whether the unit rides inside another unit.
    static bool IsCarried(const ZVComplexUnit& unit);
};

// Damage a step to every member, scaled by the unit's attack or following
// the attacking class's damage rule.
class ZVAreaEffectFunctor : public ZVContagionFunctor {
public:
    ZVAreaEffectFunctor(int32_t amountPerStep, uint32_t stepTime, int32_t areaEffectId, int32_t damageMode,
                        bool scaleByAttack)
        : mAmountPerStep(amountPerStep), mStepTime(stepTime), mAreaEffectID(areaEffectId), mDamageMode(damageMode),
          mScaleByAttack(scaleByAttack)
    {
    }
    bool CanAffect(const ZVCalamity*, const ZVComplexUnit& unit) const override { return PassesAreaEffectTest(unit); }
    int32_t GetAreaEffectID() const override { return mAreaEffectID; }
    bool GetUsesOwnSpread() const override { return true; }
    void Update(float dt, ZVCalamity& calamity) override { mSteps = TakeSteps(calamity, dt, mStepTime); }
    void ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void UpdateUnit(ZVComplexUnit& unit, float dt, ZVCalamity& calamity) override;
    // The damage of this advance's steps to the unit (0: none).
    int32_t GetStepDamage(const ZVComplexUnit& unit, const ZVCalamity& calamity) const;

    int32_t mAmountPerStep;
    uint32_t mStepTime;
    int32_t mAreaEffectID;
    int32_t mDamageMode;
    bool mScaleByAttack;
    uint32_t mSteps = 0;
};

// The functor of a calamity that acts once on the units of its area (and
// of the continuous one that only gathers units): it does its calamity
// id's one thing to a unit as it joins and undoes it as it leaves; it
// takes no steps.
//   6, 100      the unit is struck until it has no hit points left (a
//               strike that changes nothing ends it: an unkillable unit
//               stays);
//   12, 40, 53  a mark of the calamity on the unit (53 also status bit 13;
//               53's last holder gives back status bit 3);
//   14, 20-22, 89  the unit's count of morale afflictions;
//   34/82, 68/106, 70  the timed statuses of zone types 27, 19 and 20;
//   41, 94      a unit with mana (and not in state 2017) loses it all;
//   43          the first holder raises the unit's rate factor by the
//               primary value;
//   55, 87      the unit stops everything and halts while held;
//   65          unless the line of fire from the caster is blocked, the
//               unit takes the calamity value as damage from the caster
//               and is pushed away from it;
//   69, 73      the first holder slows the unit (to the caster class's,
//               or for 73 its own class's, speed value; 73 also scales the
//               attack by the calamity value in percent), the last one
//               sets the speed back to 1;
//   77, 91      a resource grows by the harvest factor's share of its full
//               amount;
//   78          the attack factor is scaled by the caster class's speed
//               value;
//   86, 98      status bit 21: the attack factor scaled by the calamity
//               value in percent and the speed factor raised by the
//               secondary value.
// Ids 69 and 78 need a caster to change a factor. Ids 78, 86 and 98 act
// only while no other running calamity of the same id holds the unit, and
// undo only then: overlapping casts change a factor once and give it back
// exactly. Every id shows its affected event on the unit while it belongs.
class ZVAEOneTimeFunctor : public ZVAreaEffectFunctor {
public:
    ZVAEOneTimeFunctor(float primaryValue, float secondaryValue, int32_t calamityValue, int32_t areaEffectId,
                       int32_t damageMode)
        : ZVAreaEffectFunctor(0, 0, areaEffectId, damageMode, false), mPrimaryValue(primaryValue),
          mSecondaryValue(secondaryValue), mCalamityValue(calamityValue)
    {
    }
    void ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void UpdateUnit(ZVComplexUnit&, float, ZVCalamity&) override {}
    // Strikes the unit with its maximum hit points until it has none, or a
    // strike changes nothing; the number of strikes.
    static uint32_t StrikeDown(ZVComplexUnit& unit, ZVComplexUnit* attacker, uint32_t playerNumber,
                               int64_t strike);

    float mPrimaryValue;
    float mSecondaryValue;
    int32_t mCalamityValue;
    // Ids 77 and 91: the calamity class's resource factor.
    float mResourceFactor = 0.0f;
};

// Damage a step that never kills: it stops one hit point short.
class ZVLeprosyFunctor : public ZVContagionFunctor {
public:
    ZVLeprosyFunctor(int32_t damagePerStep, uint32_t stepTime, int32_t areaEffectId, int32_t damageMode)
        : mDamagePerStep(damagePerStep), mStepTime(stepTime), mAreaEffectID(areaEffectId), mDamageMode(damageMode)
    {
    }
    bool CanAffect(const ZVCalamity*, const ZVComplexUnit& unit) const override { return PassesAreaEffectTest(unit); }
    int32_t GetAreaEffectID() const override { return mAreaEffectID; }
    bool GetUsesOwnSpread() const override { return true; }
    void Update(float dt, ZVCalamity& calamity) override { mSteps = TakeSteps(calamity, dt, mStepTime); }
    void ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void UpdateUnit(ZVComplexUnit& unit, float dt, ZVCalamity& calamity) override;

    int32_t mDamagePerStep;
    uint32_t mStepTime;
    int32_t mAreaEffectID;
    int32_t mDamageMode;
    uint32_t mSteps = 0;
};

// A fire: a share of the maximum hit points on ignition, then damage a step;
// it spreads among friends, measured from the calamity's target. Units
// carried inside another unit neither burn nor take damage.
class ZVFireFunctor : public ZVContagionFunctor {
public:
    ZVFireFunctor(int32_t ignitionDamagePercent, float spreadRadius, float spreadChance, int32_t damagePerStep,
                  uint32_t stepTime, int32_t areaEffectId, int32_t damageMode)
        : mSpreadRadius(spreadRadius), mSpreadChance(spreadChance), mIgnitionDamagePercent(ignitionDamagePercent),
          mDamagePerStep(damagePerStep), mStepTime(stepTime), mAreaEffectID(areaEffectId), mDamageMode(damageMode)
    {
    }
    bool GetMeasuresFromTarget() const override { return true; }
    bool CanAffect(const ZVCalamity* calamity, const ZVComplexUnit& unit) const override;
    int32_t GetAreaEffectID() const override { return mAreaEffectID; }
    float GetSpreadRadius() const override { return mSpreadRadius; }
    float GetSpreadChance() const override { return mSpreadChance; }
    uint32_t GetSpreadInterval() const override { return mStepTime; }
    void Update(float dt, ZVCalamity& calamity) override { mSteps = TakeSteps(calamity, dt, mStepTime); }
    void ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void UpdateUnit(ZVComplexUnit& unit, float dt, ZVCalamity& calamity) override;

    float mSpreadRadius;
    float mSpreadChance;
    int32_t mIgnitionDamagePercent;
    int32_t mDamagePerStep;
    uint32_t mStepTime;
    int32_t mAreaEffectID;
    int32_t mDamageMode;
    uint32_t mSteps = 0;
};

// A plague: damage a step to units, and to resources their amount (only
// when its class lasts some time); it spreads once a second, also to hostile
// units.
class ZVPlagueFunctor : public ZVContagionFunctor {
public:
    ZVPlagueFunctor(float spreadRadius, float spreadChance, int32_t damagePerStep, uint32_t stepTime,
                    int32_t areaEffectId, uint32_t maxInfections, int32_t damageMode)
        : mSpreadRadius(spreadRadius), mSpreadChance(spreadChance), mDamagePerStep(damagePerStep),
          mStepTime(stepTime), mAreaEffectID(areaEffectId), mMaxInfections(maxInfections), mDamageMode(damageMode)
    {
    }
    bool GetSpreadsOnlyToFriends() const override { return false; }
    bool CanAffect(const ZVCalamity* calamity, const ZVComplexUnit& unit) const override;
    int32_t GetAreaEffectID() const override { return mAreaEffectID; }
    uint32_t GetMaxInfections() const override { return mMaxInfections; }
    float GetSpreadRadius() const override { return mSpreadRadius; }
    float GetSpreadChance() const override { return mSpreadChance; }
    uint32_t GetSpreadInterval() const override { return 1000; }
    void Update(float dt, ZVCalamity& calamity) override { mSteps = TakeSteps(calamity, dt, mStepTime); }
    void ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void UpdateUnit(ZVComplexUnit& unit, float dt, ZVCalamity& calamity) override;

    float mSpreadRadius;
    float mSpreadChance;
    int32_t mDamagePerStep;
    uint32_t mStepTime;
    int32_t mAreaEffectID;
    uint32_t mMaxInfections;
    int32_t mDamageMode;
    uint32_t mSteps = 0;
};

// Acts on the players of its members: for ids 66 and 92 each member's
// owner counts one more running instant-conversion effect while the
// member belongs. It neither spreads nor hurts.
class ZVPlayerEffectFunctor : public ZVContagionFunctor {
public:
    bool GetUsesOwnSpread() const override { return true; }
    void ApplyToUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void RemoveFromUnit(ZVComplexUnit& unit, ZVCalamity& calamity) override;
    void UpdateUnit(ZVComplexUnit&, float, ZVCalamity&) override {}
};

// The event kind a resource unit shows while a plague holds it.
inline constexpr uint32_t kzvPlagueResourceEvent = 38;

// A calamity class's own functor: copied with the class (a fixture's copy
// gets a functor of its own), null until the class is loaded.
template <class T>
class ZVFunctorSlot {
public:
    ZVFunctorSlot() = default;
    ZVFunctorSlot(const ZVFunctorSlot& other) : mFunctor(other.mFunctor ? std::make_unique<T>(*other.mFunctor) : nullptr) {}
    ZVFunctorSlot& operator=(const ZVFunctorSlot& other)
    {
        if (this != &other) mFunctor = other.mFunctor ? std::make_unique<T>(*other.mFunctor) : nullptr;
        return *this;
    }
    void Reset(std::unique_ptr<T> functor) { mFunctor = std::move(functor); }
    T* Get() const { return mFunctor.get(); }
    T* operator->() const { return mFunctor.get(); }

private:
    std::unique_ptr<T> mFunctor;
};

// The damage mode the contagion kinds hand on: 2 for a calamity the
// immunity zones block, else 3.
inline int32_t ZVContagionDamageMode(bool blockedByImmunity) { return blockedByImmunity ? 2 : 3; }
