#pragma once
// The attach goal (type 16): a unit that walked beside another unit goes
// into that unit's cargo. It stands in a unit's queue behind the move that
// brings the unit there; when that move ends, the goal comes to the front,
// and the unit boards the target when it stands within reach of it and may
// still attach to it (its owner is not at war with the target's, the target
// lives and takes no unit that flies). Either way it has nothing more to
// run: it never starts, and the queue drops it. A move that is given up or
// replaced by another order takes the goal with it, so the unit stays out.
//
// Saved body after the goal base (games of 2.71 or later): u32 target id.

#include <cstdint>

#include "halvenmoor/orders/ZVUnitGoal.h"

inline constexpr uint8_t kzvGoalAttachToUnit = 16;
// The first saved game that holds the goal.
inline constexpr uint32_t kzvAttachGoalMinor = 71;

class ZVUGAttachToUnit : public ZVUnitGoal {
public:
    ZVUGAttachToUnit() : ZVUnitGoal(kzvGoalAttachToUnit, false) {}
    explicit ZVUGAttachToUnit(uint32_t targetId) : ZVUnitGoal(kzvGoalAttachToUnit, true), mTargetId(targetId) {}

    ZVUnitGoal* Clone() const override { return new ZVUGAttachToUnit(*this); }
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    void GetTargetPoint(GE3DPoint& point) const override;
    // Boards the target when the unit may (see above); always false.
    bool CanStart(ZVComplexUnit* unit) override;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool flag) override;
    uint32_t GetChecksum() const override { return mTargetId + ZVUnitGoal::GetChecksum(); }
    void DumpOOSInformation(std::FILE* out) const override;
    void AppendShortDescription(UWideString& text) const override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    // Whether the unit stands within reach of the target: its tile on or
    // inside the ring of tiles around the target's footprint it was sent to.
    static bool IsWithinReach(const ZVComplexUnit& unit, const ZVComplexUnit& target);
    // Whether the unit may go into the target's cargo: another unit of an
    // owner not at war with its own, neither of them flying, the target
    // living, neither a no-entry class (flag 26, type 22) nor a fixed
    // building.
    static bool MayAttach(const ZVComplexUnit& unit, const ZVComplexUnit& target);
    // The unit goes into the target's cargo (whatever room it has left),
    // off the map, its orders kept; false when the target refuses it.
    static bool Attach(ZVComplexUnit& unit, ZVComplexUnit& target);

    static ZVUnitGoal* MakeDefault() { return new ZVUGAttachToUnit(); }
    static void Register();

    uint32_t GetTargetId() const { return mTargetId; }

private:
    uint32_t mTargetId = 0xFFFFFFFFu;
};
