// The real code over the damage model's table (damage_oracle.py writes the
// table and runs this test with ZV_DAMAGE_ORACLE_CASES naming it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

using Row = std::map<std::string, std::string>;

// Splits a line at white space into key=value items, so a value cannot contain a space. An item
// without an equals sign is passed over, and a key given twice keeps its last value.
Row ParseRow(const std::string& text)
{
    Row row;
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        const size_t eq = item.find('=');
        if (eq != std::string::npos) row[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return row;
}

// Turns each row of the table into a complete fight of one shooter and one target, lets a single
// hit land and reads the damage from the target's hit points. Classes and tables are shared by all
// rows, so Run has to write every value a row can change.
class DamageOracle : public CombatFixture {
protected:
    // A key that is absent from the row throws and so fails the test; it is not read as 0.
    float F(const Row& r, const char* key) { return float(std::strtod(r.at(key).c_str(), nullptr)); }
    int32_t I(const Row& r, const char* key) { return int32_t(std::strtol(r.at(key).c_str(), nullptr, 10)); }

    // The hit points the row's hit takes from its target.
    int32_t Run(const Row& r)
    {
        // Every cell starts at 100 and just one takes the row's value: ammo 3 sits at 108 + 4 x 3
        // = 120. The unit type must be below 81 and the ammo below 76.
        std::vector<ZVTableRecord> family(81, ZVTableRecord(ZVFindTableInfo(9)->mLayout));
        for (auto& rec : family)
            for (uint32_t c = 0; c < 76; ++c) rec.SetInt(108 + 4 * c, 100);
        family[size_t(I(r, "unittype"))].SetInt(uint32_t(108 + 4 * I(r, "ammo")), I(r, "fam"));
        ZVGetTable(9)->Assign(family);
        std::vector<ZVTableRecord> hits(6, ZVTableRecord(ZVFindTableInfo(20)->mLayout));
        for (auto& rec : hits)
            for (uint32_t c = 0; c < 6; ++c) rec.SetInt(108 + 4 * c, 100);
        // The target's damage type picks the record and the attacker's picks the column; both must
        // be below 6.
        hits[size_t(I(r, "tdt"))].SetInt(uint32_t(108 + 4 * I(r, "adt")), I(r, "tohit"));
        ZVGetTable(20)->Assign(hits);
        SetWorldConstants({{53, F(r, "c53")}, {54, F(r, "c54")}, {55, F(r, "c55")}, {56, F(r, "c56")},
                           {90, F(r, "c90")}, {91, F(r, "c91")}, {92, F(r, "c92")}, {94, F(r, "c94")}},
                          40);

        // Only the kinds 2, 5 and 6 have a shooter; another number throws.
        ZVUnitClass* a = mShooters.at(I(r, "akind"));
        a->mUnitType = 0;
        a->mAmmunitionType = I(r, "ammo");
        a->mDamageType = I(r, "adt");
        a->mFriendlyFireFactor = F(r, "ff");
        SetAbility(*a, 1, F(r, "af"));
        ZVUnitClassUpgrade& as = Stats(a);
        as.mAttack = F(r, "attack");
        as.mAreaEffect = r.at("mode") == "splash" ? F(r, "radius") : 0.0f;

        ZVUnitClass* t = mTargetClass;
        t->mUnitType = I(r, "unittype");
        t->mDamageType = I(r, "tdt");
        t->mDamageMultiplier = F(r, "mult");
        t->mIsFreeMoving = 0;
        t->mClassFlags.Assign(12, I(r, "flag12") != 0);
        t->mUnitSetBits.Assign(40, I(r, "set94") != 0);
        // The target class keeps its ability from row to row, so a row of kind 0 has to remove it.
        if (I(r, "tkind") != 0)
            SetAbility(*t, I(r, "tkind"), F(r, "tf1"), F(r, "tf2"));
        else
            t->mSpecialAbility.reset();
        // All slots are emptied first, or the armour an earlier row set for another damage type
        // would remain.
        Stats(t).mArmour = {};
        Stats(t).mArmour[size_t(I(r, "adt"))] = F(r, "armour");

        sComputer = I(r, "computer") != 0;
        ZVCombatServices& cs = ZVGetCombatServices();
        cs.mUsesDifficultyLevels = I(r, "uses") != 0;
        cs.mDifficultyLevel = I(r, "level");

        ZVComplexUnit* shooter = Make(a, 0, 0, 0, F(r, "sz"));
        shooter->mHitPoints = 1000000;
        shooter->mCombat.mAlertCounter = I(r, "alerted");
        shooter->mCombat.mInHerd = uint8_t(I(r, "herd"));
        shooter->mCombat.mDamageBonusA = uint8_t(I(r, "bonusA"));
        shooter->mCombat.mDamageBonusB = uint8_t(I(r, "bonusB"));
        shooter->mCombat.mMemberCount = uint32_t(I(r, "members"));
        ZVComplexUnit* target = Make(t, 1, 0, I(r, "friendly") != 0 ? 0 : 1, F(r, "tz"));
        // Far more than a hit is expected to take, so the target survives and the loss can be read
        // as a plain difference.
        target->mHitPoints = 1000000;
        target->mConstructionComplete = I(r, "incomplete") != 0 ? 0 : 1;
        target->mCombat.mSubmerged = uint8_t(I(r, "submerged"));

        // A splash hit names no target; the unit one tile away has to be found through the area
        // radius.
        a->ApplyHit(*shooter, r.at("mode") == "splash" ? nullptr : target);
        const int32_t loss = 1000000 - target->mHitPoints;
        // Units left standing would be caught by the splash of later rows. They leave the world
        // before the reference is released, and they are taken off the fixture's list so that it
        // does not deal with them again.
        for (ZVComplexUnit* u : {shooter, target}) {
            u->RemoveFromWorld(0);
            u->ReleaseReference();
            mUnits.erase(std::find(mUnits.begin(), mUnits.end(), u));
        }
        return loss;
    }

    void SetUp() override
    {
        CombatFixture::SetUp();
        mShooters[5] = MakeClass(100, 5, 100, 0.0f);
        mShooters[6] = MakeClass(106, 6, 100, 0.0f);
        mShooters[2] = MakeClass(102, 2, 100, 0.0f);
        mTargetClass = MakeClass(101, 5, 1000000, 0.0f);
        // The hook can reach only static values, which is why the row's computer setting is kept
        // in one.
        ZVGetCombatServices().mIsComputerPlayer = [](const RTSPlayer*) { return sComputer; };
    }

    static inline bool sComputer = false;
    std::map<int32_t, ZVUnitClass*> mShooters;
    ZVUnitClass* mTargetClass = nullptr;
};

} // namespace

TEST_F(DamageOracle, EveryHitOfTheModelsTableMatches)
{
    const char* path = std::getenv("ZV_DAMAGE_ORACLE_CASES");
    // Without the table there is nothing to compare, so an ordinary test run skips this test and
    // does not fail it.
    if (path == nullptr) GTEST_SKIP() << "run through damage_oracle.py";
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << path;
    std::string text;
    int rows = 0, mismatches = 0;
    while (std::getline(in, text)) {
        if (text.empty()) continue;
        const Row row = ParseRow(text);
        const int32_t got = Run(row);
        const int32_t want = I(row, "expected");
        ++rows;
        // The second half runs only for a mismatch, so all of them are counted but just the first
        // ten are printed.
        if (got != want && ++mismatches <= 10) ADD_FAILURE() << "got " << got << " want " << want << ": " << text;
    }
    // An empty or cut-off table would show no mismatch, so a least number of rows is required as
    // well.
    EXPECT_GE(rows, 300);
    EXPECT_EQ(mismatches, 0);
}
