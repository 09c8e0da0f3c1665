// The in-game form's calamity cursor: its target test asks the class for
// every listed caster (the first refusal ends it) or, with none, for the
// player's own cast; its pointers and radius come from the class.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/hud/ZVHUDCalamityCursor.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// A class that refuses the casters and tiles it is told to, and notes what
// it was asked (and at which unit).
class ScriptedCalamity : public ZVCalamityClass {
public:
    ScriptedCalamity() : ZVCalamityClass(13, 5.0f, 10)
    {
        mRecordValue256 = 31;
        mRecordValue260 = 32;
    }
    ZVCalamityClass* Clone() const override { return new ScriptedCalamity(*this); }
    float GetAreaRadius() const override { return 4.5f; }
    int32_t CanCast(const ZVComplexUnit* caster, int32_t x, int32_t y, bool, bool checkMana, bool checkRange,
                    const ZVComplexUnit* target, const ZVPlayer* player) const override
    {
        mAsked->push_back({caster, player});
        mTargets->push_back(target);
        if (!checkMana || !checkRange) return 9;
        if (caster != nullptr && mRefused.count(caster) != 0) return 4;
        return x < 10 && y < 10 ? 0 : 1;
    }

    std::set<const ZVComplexUnit*> mRefused;
    std::shared_ptr<std::vector<const ZVComplexUnit*>> mTargets = std::make_shared<std::vector<const ZVComplexUnit*>>();
    std::shared_ptr<std::vector<std::pair<const ZVComplexUnit*, const ZVPlayer*>>> mAsked =
        std::make_shared<std::vector<std::pair<const ZVComplexUnit*, const ZVPlayer*>>>();
};

} // namespace

TEST(HUDCalamityCursor, EveryCasterMustReachTheTileElseThePlayerCasts)
{
    ZVPlayer player(UWideString("caster"), 1);
    auto* a = new ZVComplexUnit();
    auto* b = new ZVComplexUnit();
    a->Reference();
    b->Reference();
    ScriptedCalamity calamity;
    calamity.mRefused.insert(b);
    ZVHUDCalamityCursor cursor(calamity, &player);
    EXPECT_EQ(cursor.GetPointer(0), 31u);
    EXPECT_EQ(cursor.GetPointer(1), 32u);
    EXPECT_EQ(cursor.GetPointer(2), 0u);
    EXPECT_EQ(cursor.GetRadius(), 4.5f);

    struct Case {
        std::vector<ZVComplexUnit*> casters;
        uint32_t x, y;
        bool valid;
        size_t asked;
    };
    const Case cases[] = {
        {{}, 3, 4, true, 1},           // the player's own cast
        {{}, 12, 4, false, 1},         // a tile the class refuses
        {{a}, 3, 4, true, 1},          // the caster reaches it
        {{a, b}, 3, 4, false, 2},      // the second caster cannot
        {{b, a}, 3, 4, false, 1},      // the first refusal ends the walk
        {{a}, 0x80000000u, 4, false, 0}, // no such tile
    };
    for (const Case& c : cases) {
        cursor.SetCasters(c.casters);
        calamity.mAsked->clear();
        EXPECT_EQ(cursor.IsValidTarget(c.x, c.y), c.valid) << c.casters.size() << " " << c.x;
        EXPECT_EQ(calamity.mAsked->size(), c.asked) << c.casters.size() << " " << c.x;
        for (const auto& [caster, asker] : *calamity.mAsked) {
            // A caster casts as its owner; the player casts for itself.
            EXPECT_EQ(asker, c.casters.empty() ? &player : nullptr);
            EXPECT_EQ(caster == nullptr, c.casters.empty());
        }
    }
    // The cursor keeps its casters alive until it lets them go.
    cursor.SetCasters({a, b});
    EXPECT_EQ(cursor.GetCasterCount(), 2u);
    a->ReleaseReference();
    b->ReleaseReference();
    cursor.SetCasters({});
}

// The unit the cast aims at: a unit calamity takes the unit under the
// mouse, by the pick that leaves out untargetable units only for ids 84,
// 108 and 109; a location calamity takes none (but kind 58), and no
// location pick leaves units out.
TEST(HUDCalamityCursor, OnlyUnitCalamities84108And109LeaveOutUntargetableUnits)
{
    struct Case {
        uint32_t id;
        int32_t targetKind;
        int32_t kind;
        bool takesUnit, leavesOut;
    };
    const Case cases[] = {
        {84, kzvCalamityTargetUnit, 0, true, true},        {108, kzvCalamityTargetUnit, 0, true, true},
        {109, kzvCalamityTargetUnit, 0, true, true},       {83, kzvCalamityTargetUnit, 0, true, false},
        {10, kzvCalamityTargetUnit, 0, true, false},       {84, kzvCalamityTargetLocation, 0, false, false},
        {108, kzvCalamityTargetLocation, 58, true, false}, {109, kzvCalamityTargetGlobal, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", target kind " << c.targetKind);
        ZVUnitCalamityClass unit;
        ZVLocationCalamityClass location;
        ZVGlobalCalamityClass global;
        ZVCalamityClass* calamity = &global;
        if (c.targetKind == kzvCalamityTargetUnit) calamity = &unit;
        if (c.targetKind == kzvCalamityTargetLocation) calamity = &location;
        calamity->mType = c.id;
        calamity->mKind = c.kind;
        const ZVHUDCalamityCursor cursor(*calamity, nullptr);
        EXPECT_EQ(cursor.TakesTargetUnit(), c.takesUnit);
        EXPECT_EQ(cursor.LeavesOutUntargetable(), c.leavesOut);
        EXPECT_EQ(calamity->PickLeavesOutUntargetable(), c.leavesOut);
    }
}

// A power aimed at a unit: the on-screen test asks the class with the unit
// under the mouse (a unit calamity refuses any tile without one), for every
// caster and for the player's own cast alike; the tile test alone asks
// with none.
TEST(HUDCalamityCursor, AUnitUnderTheMouseIsTheTargetTheClassIsAskedAbout)
{
    ZVPlayer player(UWideString("caster"), 1);
    auto* caster = new ZVComplexUnit();
    auto* enemy = new ZVComplexUnit();
    caster->Reference();
    enemy->Reference();
    ScriptedCalamity calamity;
    ZVHUDCalamityCursor cursor(calamity, &player);
    for (const bool withCaster : {false, true}) {
        SCOPED_TRACE(withCaster ? "a caster" : "the player");
        cursor.SetCasters(withCaster ? std::vector<ZVComplexUnit*>{caster} : std::vector<ZVComplexUnit*>{});
        calamity.mTargets->clear();
        EXPECT_TRUE(cursor.IsValidTargetUnit(enemy, 3, 4));
        EXPECT_TRUE(cursor.IsValidTarget(3, 4));
        EXPECT_FALSE(cursor.IsValidTargetUnit(enemy, 12, 4)) << "the unit's own tile is the one tested";
        const std::vector<const ZVComplexUnit*> asked = {enemy, nullptr, enemy};
        EXPECT_EQ(*calamity.mTargets, asked);
    }
    cursor.SetCasters({});

    // A unit calamity of the game (no unit: refused) through the cursor's
    // test: with the unit there, the tile test alone still refuses.
    ZVUnitCalamityClass unitPower;
    unitPower.mType = 25;
    const ZVHUDCalamityCursor unitCursor(unitPower, &player);
    EXPECT_FALSE(unitCursor.IsValidTarget(3, 4));
    caster->ReleaseReference();
    enemy->ReleaseReference();
}
