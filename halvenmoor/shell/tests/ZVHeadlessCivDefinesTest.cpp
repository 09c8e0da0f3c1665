// The civilisation-specific unit defines of the sample data, read as a
// computer player reads them: every role it asks a class for names a sample
// class of that role's kind, and a role the sample has no class for names
// none (not some other sample class by way of the built-in defaults).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

// The terrain kinds a class may stand on: land and water.
constexpr size_t kLand = 0, kWater = 1;

bool Building(const ZVUnitClass& c) { return c.IsBuilding(); }
bool Walker(const ZVUnitClass& c) { return !c.IsBuilding() && c.mTerrainPassable[kLand] != 0; }
bool Vessel(const ZVUnitClass& c) { return !c.IsBuilding() && c.mTerrainPassable[kWater] != 0 && c.mTerrainPassable[kLand] == 0; }
bool Tower(const ZVUnitClass& c) { return Building(c) && c.mAttack > 0 && c.mRange > 0.0f; }

struct Role {
    uint32_t define;
    const char* role;
    int32_t classId; // 0: the sample has no class for it
    std::function<bool(const ZVUnitClass&)> kind;
};

class HeadlessCivDefines : public ::testing::Test, protected HeadlessSampleWorld {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        for (const std::string& problem : Start(GameFolder())) ADD_FAILURE() << problem;
        const float at[2][2] = {{20.0f, 20.0f}, {44.0f, 44.0f}};
        ASSERT_EQ(StartTwoTowns(13, at), "");
        ASSERT_NE(mEnemy->GetComputerPlayer(), nullptr);
    }
    void TearDown() override
    {
        End();
        Stop();
    }
};

} // namespace

// Each define a computer player asks for, with the sample class that fills
// it and what that class must be; the sample's one civilisation table fills
// a define alike for every civilisation.
TEST_F(HeadlessCivDefines, EveryRoleAComputerPlayerAsksForNamesASampleClassOfItsKind)
{
    const auto citizen = [](const ZVUnitClass& c) { return Walker(c) && c.mCarryAmount > 0.0f; };
    const auto fishingBoat = [](const ZVUnitClass& c) { return Vessel(c) && c.mCarryAmount > 0.0f; };
    const auto seaTransport = [](const ZVUnitClass& c) { return Vessel(c) && c.mGarrisonCapacity > 0; };
    const auto shelter = [](const ZVUnitClass& c) { return Building(c) && c.mGarrisonCapacity > 0; };
    const Role filled[] = {
        {0, "citizen", 2, citizen},
        {2, "caster", 47, Walker},
        {4, "town centre", 3, shelter},
        {6, "barracks", 27, Building},
        {10, "temple", 35, Building},
        {11, "dock", 28, Building},
        {16, "tower", 4, Tower},
        {18, "fishing boat", 19, fishingBoat},
        {19, "sea transport", 25, seaTransport},
        {21, "farm plot", 1597, nullptr},
        {28, "town building", 3, shelter},
        {39, "farm building", 3, Building},
        {40, "second tower", 39, Tower},
    };
    for (const Role& r : filled) {
        SCOPED_TRACE(std::string(r.role) + " (define " + std::to_string(r.define) + ")");
        EXPECT_EQ(mEnemy->GetCivSpecificUnitClassID(r.define), r.classId);
        const ZVUnitClass* c = ZVGetUnitClass(r.classId);
        if (c == nullptr) {
            ADD_FAILURE() << "the sample has no class " << r.classId;
            continue;
        }
        if (r.kind) {
            EXPECT_TRUE(r.kind(*c)) << c->mId;
        }
        // The row names the class itself, for every civilisation.
        for (int32_t civ = 0; civ <= 11; ++civ) {
            int32_t unitSet = -1, fixedClass = -1;
            if (!gPlayerServices.CivDefine(r.define, civ, unitSet, fixedClass) || fixedClass != r.classId) {
                ADD_FAILURE() << "civilisation " << civ << " has class " << fixedClass;
                break;
            }
        }
    }
    EXPECT_NE(mEnemy->GetCivSpecificUnitClassID(16), mEnemy->GetCivSpecificUnitClassID(40))
        << "the second tower is another tower";
}

// The roles the sample has no class for: the sample raises no settlement
// (its town centre stands from the start), trains horsemen and catapults at
// the barracks, and has no tank factory, airport, hospital, further
// military buildings, missile base, booby trap or gathering camps. None of
// them lands on a sample class, table row or built-in default.
TEST_F(HeadlessCivDefines, RolesTheSampleHasNoClassForNameNone)
{
    const struct {
        uint32_t define;
        const char* role;
    } empty[] = {
        {5, "settlement"},      {7, "stable"},        {8, "siege factory"},    {9, "tank factory"},
        {12, "airport"},        {20, "hospital"},     {30, "military building"}, {31, "military building"},
        {32, "missile base"},   {33, "booby trap"},   {37, "food camp"},       {38, "mining camp"},
        {41, "air transport"},
    };
    for (const auto& e : empty) {
        SCOPED_TRACE(std::string(e.role) + " (define " + std::to_string(e.define) + ")");
        int32_t unitSet = -1, fixedClass = -1;
        EXPECT_FALSE(gPlayerServices.CivDefine(e.define, mEnemy->GetTechTree()->mCivilisation, unitSet, fixedClass));
        const int32_t id = mEnemy->GetCivSpecificUnitClassID(e.define);
        EXPECT_EQ(ZVGetUnitClass(id), nullptr) << "class " << id;
    }
}
