#pragma once
// The heal goal (type 15): sends a healer to a wounded unit like a move
// order and heals it over time while the class holds the healer in HealUnit:
// every full second of game time past the first adds the healer's heal
// amount, never above the healee's maximum. Hostile healees are not healed.
//
// Saved body (no base part and no move fields): u8 whether there is a
// healee; with one, its id u32 and the healing time u32.

#include <cstdint>

#include "halvenmoor/orders/ZVUGLocation.h"

enum : uint32_t {
    kzvStateHealUnit = 16001,
    kzvStateTurnToFaceHealee = 16002,
    kzvConditionTargetNeedsHealing = 18001,
    kzvConditionHealeeInHealingRange = 18002,
    kzvConditionGoalIsHeal = 18003,
    kzvConditionFacingHealee = 18004,
    kzvConditionHealeeDestroyed = 18005,
    kzvConditionHealeeNoLongerVisible = 18006,
};

// Whether the healer may heal the target: another unit, alive, hurt and
// finished, no healthier than the healer class's heal threshold, and of the
// healer's side.
bool ZVUUCanHealUnit(const ZVComplexUnit& healer, const ZVComplexUnit& target);

class ZVUGHealUnit : public ZVUGLocation {
public:
    ZVUGHealUnit();
    ZVUGHealUnit(ZVComplexUnit* healee, bool commanded);
    ~ZVUGHealUnit() override;

    uint32_t GetInitialState() const override { return kzvStateTurnToFaceHealee; }
    void GetTargetPoint(GE3DPoint& point) const override;
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    ZVUnitGoal* Clone() const override { return new ZVUGHealUnit(mHealee, IsCommanded()); }
    bool CanStart(ZVComplexUnit* unit) override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool) override;
    long ResolveUnitReferences(uint32_t major, uint32_t minor) override;
    // Its unit out of the game: the goal lets go of it and goes, as a loaded
    // goal that cannot find it is dropped.
    bool LetGoIfUnitOutOfGame() override;
    void DoWork(ZVComplexUnit* unit) override;
    // Turning to the healee the healer stands and faces it (the movement
    // models' face-target action) with its turning animation; every other
    // state is the move goal's.
    void PerformState(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    uint32_t GetChecksum() const override;
    void DumpOOSInformation(std::FILE* out) const override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    void SetHealee(ZVComplexUnit* healee);
    ZVComplexUnit* GetHealee() const { return mHealee; }
    uint32_t GetElapsed() const { return mElapsed; }

    static ZVUnitGoal* MakeDefault() { return new ZVUGHealUnit(); }
    static void Register();

private:
    ZVComplexUnit* mHealee = nullptr; // one reference
    uint32_t mElapsed = 0;
    uint32_t mSavedHealeeId = 0xFFFFFFFF;
};
