// A sub-group member's two fighting modes: the engage mode, taken against
// ranged enemies, and the super-siege mode, taken against a target beyond
// the unit's range, in which the unit bombards the ground where the target
// stands; and the members the sub-group counts as marked.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <string>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClassModes.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

// The unit-set table and the civilisation powers' table; the set of the
// super-siege power holds the soldiers.
constexpr int32_t kUnitSetTable = 22, kCivPowerTable = 34, kSiegeSet = 5;

class SetClasses : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t c) const override { return ZVGetUnitClass(int32_t(c)) != nullptr; }
    uint32_t GetUnitType(uint32_t) const override { return 1; }
    bool GetSetBit(uint32_t, uint32_t) const override { return false; }
};

class FightingModes : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        ScriptAttacks();
        std::vector<ZVTableRecord> sets(size_t(kSiegeSet + 1), ZVTableRecord(ZVFindTableInfo(kUnitSetTable)->mLayout));
        sets[size_t(kSiegeSet)].SetInt(104, kSiegeSet);
        sets[size_t(kSiegeSet)].SetInt(168, kSoldier);
        ZVGetTable(kUnitSetTable)->Assign(sets);
        gUnitSetManager.SetClassTable(&mClasses);
        ASSERT_EQ(gUnitSetManager.Load(), 0);
        gUnitSetManager.SetBitsReady(false);
        const ZVTableInfo* powers = ZVFindTableInfo(kCivPowerTable);
        ASSERT_NE(powers, nullptr);
        const size_t row = size_t(kzvSuperSiegePower - ZVCivPowersManager::kFirstPower);
        std::vector<ZVTableRecord> records(row + 1, ZVTableRecord(powers->mLayout));
        records[row].SetInt(4, kzvSuperSiegePower);
        records[row].SetInt(12, kSiegeSet);
        records[row].SetFloat(36, 1.25f);
        records[row].SetFloat(40, 1.5f);
        ZVGetTable(kCivPowerTable)->Assign(records);
        // Soldiers fight hand to hand and at range, and may bombard the
        // ground; their range is 4 tiles.
        ZVUnitClass* c = ZVGetUnitClass(kSoldier);
        c->mContactWeapon = 1;
        c->mRangedAttackCount = 1;
        c->mCanAttackGround = 1;
        c->mRange = 4.0f;
        sUpgrades[kSoldier]->mRangeFactor = 1.0f;
        sUpgrades[kSoldier]->mRangeBonus = 0.0f;
    }
    void TearDown() override
    {
        ZVGetTable(kCivPowerTable)->Assign({});
        gUnitSetManager.Clear();
        gUnitSetManager.SetClassTable(nullptr);
        ZVGetTable(kUnitSetTable)->Assign({});
        Tactics::TearDown();
    }
    void GrantSiegePower(bool on)
    {
        const uint32_t bit = uint32_t(kzvSuperSiegePower - ZVCivPowersManager::kFirstPower);
        if (on)
            mPlayer->mAbilityFlags.Set(bit);
        else
            mPlayer->mAbilityFlags.Clear(bit);
    }
    // A sub-group in its attack state with one member at (10, 10) and the
    // enemies as its primary targets.
    ZVCPAttackSubGroupUnit& Fighting(ZVTestLandSubGroup& s, const std::vector<ZVComplexUnit*>& enemies,
                                     int32_t classId = kSoldier)
    {
        s.AddUnit(Add(classId, 10.0f, 10.0f));
        s.mMode = 3000;
        for (ZVComplexUnit* e : enemies) s.mPrimaryTargets.push_back({e->GetID(), 0, 0});
        ZVCPAttackSubGroupUnit& m = *s.GetMembers().back();
        m.GetUnit()->ClearGoalQueue(0);
        return m;
    }

    SetClasses mClasses;
};

TEST_F(FightingModes, TheEngageModeIsTakenAgainstRangedEnemiesWithItsDrawsOnlyWhereWritten)
{
    struct Case {
        const char* name;
        int32_t mode;
        bool targets;
        int32_t classId;
        uint32_t searchState;
        uint32_t ranged; // of two primary targets
        float courage;
        std::deque<double> draws;
        bool engaged;
        int drawn;
    };
    const Case cases[] = {
        {"outside the attack state", 2000, true, kSoldier, 0, 2, 0.0f, {0.9}, false, 0},
        {"without targets", 3000, false, kSoldier, 0, 2, 0.0f, {0.9}, false, 0},
        {"a class without the mode", 3000, true, kArcher, 0, 2, 0.0f, {0.9}, false, 0},
        {"nothing attackable", 3000, true, kSoldier, 1, 0, 1.0f, {}, true, 0},
        // 0.55 + (0.3 * 0 - 0.25 * 1) = 0.30.
        {"every target ranged, the bravest", 3000, true, kSoldier, 2, 2, 1.0f, {0.0}, true, 1},
        // One of two ranged counts as none: 0.3 * 0.9 = 0.27, 0.3 * 0.8 = 0.24.
        {"half ranged, a high draw", 3000, true, kSoldier, 2, 1, 0.0f, {0.9}, true, 1},
        {"half ranged, a lower draw", 3000, true, kSoldier, 2, 1, 0.0f, {0.8}, false, 1},
        // 0.55 + 0.3 * 0.5 - 0.25 * 0.9 = 0.475; courage 0.9 with a draw of
        // 0.0 gives 0.325.
        {"every target ranged, a brave one", 3000, true, kSoldier, 2, 2, 0.9f, {0.0}, true, 1},
    };
    for (const Case& c : cases) {
        ZVTestLandSubGroup& s = NewSubGroup();
        std::vector<ZVComplexUnit*> enemies;
        if (c.targets) enemies = {AddEnemy(kArcher, 14, 10), AddEnemy(kArcher, 15, 10)};
        ZVCPAttackSubGroupUnit& m = Fighting(s, enemies, c.classId);
        s.mMode = c.mode;
        s.mTargetCensus.mRangedCount = c.ranged;
        m.mSearchState = c.searchState;
        m.mCourage = c.courage;
        mScript = c.draws;
        mUnitDraws = 0;
        m.UpdateEngageMode(true, false);
        EXPECT_EQ(m.GetUnit()->mAlternateAnimations != 0, c.engaged) << c.name;
        EXPECT_EQ(mUnitDraws, c.drawn) << c.name;
        // Told, the mode goes off again without a draw.
        mUnitDraws = 0;
        m.UpdateEngageMode(false, false);
        EXPECT_EQ(m.GetUnit()->mAlternateAnimations, 0) << c.name;
        EXPECT_EQ(mUnitDraws, 0) << c.name;
    }
}

TEST_F(FightingModes, SuperSiegeIsTakenAgainstATargetBeyondTheRangeWithoutThePowersFactor)
{
    struct Case {
        const char* name;
        bool power;
        int32_t targetX; // the member stands at 10
        uint32_t searchState;
        bool target;
        std::deque<double> draws;
        bool siege;
        int drawn;
    };
    const Case cases[] = {
        {"without the power", false, 20, 2, true, {0.9}, false, 0},
        {"a target in range", true, 13, 2, true, {0.9}, false, 0},
        // At the range itself it counts as beyond.
        {"a target at the range", true, 14, 2, true, {0.5}, true, 1},
        {"nothing attackable", true, 20, 1, true, {0.9}, false, 0},
        {"no target", true, 20, 2, false, {0.9}, false, 0},
        // 0.7 * 0.5 = 0.35, 0.7 * 0.3 = 0.21.
        {"beyond the range, a high draw", true, 20, 2, true, {0.5}, true, 1},
                {"beyond the range, a low draw", true, 20, 2, true, {0.3}, false, 1},
    };
    for (const Case& c : cases) {
        GrantSiegePower(c.power);
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVComplexUnit* enemy = AddEnemy(kArcher, c.targetX, 10);
        ZVCPAttackSubGroupUnit& m = Fighting(s, {enemy});
        EXPECT_EQ(m.mSupportsSuperSiege, c.power ? 1 : 0) << c.name;
        m.mSearchState = c.searchState;
        if (c.target) m.SetTarget(enemy);
        mScript = c.draws;
        mUnitDraws = 0;
        m.UpdateSuperSiege(true, false);
        EXPECT_EQ(m.GetUnit()->mCivPowerBonus != 0, c.siege) << c.name;
        EXPECT_EQ(mUnitDraws, c.drawn) << c.name;
        if (c.siege) {
            // In the mode the unit reaches 1.5 times as far; the decision
            // weighs the range without it.
            EXPECT_FLOAT_EQ(m.GetUnit()->GetRange(), 6.0f);
            mScript = {0.5};
            m.UpdateSuperSiege(true, false);
            EXPECT_NE(m.GetUnit()->mCivPowerBonus, 0) << c.name;
        }
        mUnitDraws = 0;
        m.UpdateSuperSiege(false, false);
        EXPECT_EQ(m.GetUnit()->mCivPowerBonus, 0) << c.name;
        EXPECT_EQ(mUnitDraws, 0) << c.name;
    }
    GrantSiegePower(false);
}

// The class's answer is asked when the member decides: a member that
// joined before its player gained the power takes the mode as a member
// made (or loaded) after it would.
TEST_F(FightingModes, AMemberThatJoinedBeforeThePowerCameTakesTheModeOnceItHasIt)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVComplexUnit* enemy = AddEnemy(kArcher, 20, 10);
    ZVCPAttackSubGroupUnit& m = Fighting(s, {enemy});
    EXPECT_EQ(m.mSupportsSuperSiege, 0);
    GrantSiegePower(true);
    m.mSearchState = 2;
    m.SetTarget(enemy);
    mScript = {0.5};
    m.UpdateSuperSiege(true, false);
    EXPECT_EQ(m.mSupportsSuperSiege, 1);
    EXPECT_NE(m.GetUnit()->mCivPowerBonus, 0);
    // The power lost, the next decision leaves the mode.
    GrantSiegePower(false);
    m.UpdateSuperSiege(true, false);
    EXPECT_EQ(m.mSupportsSuperSiege, 0);
    EXPECT_EQ(m.GetUnit()->mCivPowerBonus, 0);
}

TEST_F(FightingModes, AMemberInSuperSiegeBombardsTheGroundWhereItsTargetStandsAndLeavesBothModesWhenIdle)
{
    GrantSiegePower(true);
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVComplexUnit* enemy = AddEnemy(kArcher, 20, 12);
    ZVCPAttackSubGroupUnit& m = Fighting(s, {enemy});
    s.mTargetCensus.mRangedCount = 1;
    m.mSearchState = 2;
    m.mCourage = 0.0f;
    ZVComplexUnit& unit = *m.GetUnit();
    const auto namesModes = [&unit] {
        for (const auto& part : unit.GetStateChecksumParts())
            if (std::string(part.first) == "fighting modes") return true;
        return false;
    };
    EXPECT_FALSE(namesModes());
    // The attack: the engage draw, then the siege draw.
    mScript = {0.5, 0.5};
    m.SetAction(300, 5000);
    EXPECT_EQ(m.GetTarget(), enemy);
    EXPECT_NE(unit.mAlternateAnimations, 0);
    ASSERT_NE(unit.mCivPowerBonus, 0);
    const auto* ground = dynamic_cast<const ZVUGAttackGround*>(unit.GetFrontGoal(0));
    ASSERT_NE(ground, nullptr);
    GE3DPoint at;
    ground->GetTargetPoint(at);
    EXPECT_FLOAT_EQ(at.GetX(), 20.0f);
    EXPECT_FLOAT_EQ(at.GetY(), 12.0f);
    // The modes are in the unit's checksum while they are on.
    EXPECT_TRUE(namesModes());
    m.SetAction(0, 6000);
    EXPECT_EQ(unit.mAlternateAnimations, 0);
    EXPECT_EQ(unit.mCivPowerBonus, 0);
    EXPECT_FALSE(namesModes());
    // Without the mode the attack is on the unit itself.
    GrantSiegePower(false);
    m.mSearchState = 2;
    m.SetAction(300, 7000);
    EXPECT_NE(dynamic_cast<const ZVUGAttackUnit*>(unit.GetFrontGoal(0)), nullptr);
}

TEST_F(FightingModes, TheMarkedMembersAreThoseInTheirSpecialModeAndNoBuilding)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    for (int i = 0; i < 4; ++i) s.AddUnit(Add(kSoldier, float(10 + i), 10.0f));
    s.AddUnit(Add(military::kTower, 20.0f, 20.0f));
    EXPECT_EQ(s.CountFlaggedMembers(), 0);
    s.GetMembers()[0]->GetUnit()->mModes.mSpecialMode = 1;
    s.GetMembers()[2]->GetUnit()->mModes.mSpecialMode = 1;
    s.GetMembers()[4]->GetUnit()->mModes.mSpecialMode = 1;
    EXPECT_EQ(s.CountFlaggedMembers(), 2);
}

} // namespace
} // namespace tactics
