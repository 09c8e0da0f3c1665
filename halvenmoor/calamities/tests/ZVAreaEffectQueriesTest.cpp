// Point queries over area-effect zones: which zones a player's query finds
// at a point (immunity zones for the player their relation names), which
// are held against a player, and the kind, exclusion and edge rules.

#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/calamities/ZVAreaEffectQueries.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Shape and unit set are fixed, so tests differ only in id, kind, radius and relation. The
// relation codes used below are 1 for the owner alone and 4 for anyone.
ZVAreaEffectTemplate Effect(int32_t id, int32_t kind, float radius, int32_t relation)
{
    ZVAreaEffectTemplate t;
    t.mID = id;
    t.mKind = kind;
    t.mShape = 2; // circle
    t.mRadius = radius;
    t.mRelation = relation;
    t.mUnitSet = -1;
    return t;
}

// The queries take no manager argument, so each test installs its own manager and players in the
// global world and removes them afterwards.
class AreaEffectQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A count of 3 gives seats 0 to 2; only 1 and 2 are filled.
        ASSERT_TRUE(gWorld.SetPlayerCount(3));
        for (uint32_t n = 1; n <= 2; ++n) gWorld.SetPlayer(n, new ZVPlayer(UWideString("p"), n)); // the world's
        mManager = new ZVZoneManager();
        gWorld.SetZoneManager(mManager);
        mManager->CreateRegionTable(40, 3);
        mManager->Start();
    }
    void TearDown() override
    {
        // The zone manager goes first, while the players its zones were made for are still seated.
        gWorld.SetZoneManager(nullptr);
        for (uint32_t n = 1; n <= 2; ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
    }
    // A zone of the type's class and the template owned by the player, at
    // (x, y).
    ZVZoneBase* Add(uint32_t id, uint32_t type, const ZVAreaEffectTemplate& t, uint32_t owner, float x, float y)
    {
        // The type picks the C++ class as well as being stored in the zone; any type but the two
        // immunity ones gets the plain base class, which the plain query passes over.
        ZVZoneAreaEffect* zone = type == kzvZoneCalamityImmunity ? new ZVZoneCalamityImmunity(id, t, nullptr, type, owner)
                                 : type == kzvZoneConversionImmunity
                                     ? new ZVZoneConversionImmunity(id, t, nullptr, type, owner)
                                     : new ZVZoneAreaEffect(id, t, nullptr, type, owner);
        // The zone is placed before it is added, so it enters the manager at its final position.
        zone->MoveTo(x, y);
        mManager->AddZone(zone, false);
        // Gives up the creation reference. The returned pointer is borrowed and good only while
        // the manager holds the zone.
        zone->Dereference();
        return zone;
    }

    ZVZoneManager* mManager = nullptr;
};

} // namespace

TEST_F(AreaEffectQueries, AnImmunityZoneShieldsThePlayersItsRelationNames)
{
    // Calamity immunity (kind 3) for its own player, radius 3 around (10, 10).
    Add(1, kzvZoneCalamityImmunity, Effect(1, 3, 3.0f, 1), 1, 10.0f, 10.0f);
    // With opposite set, the query asks whether a zone is held against the player instead of
    // whether it acts for them.
    struct Case {
        const char* what;
        int32_t kind;
        float x, y;
        uint32_t player;
        bool opposite, found;
    };
    // The edge counts as inside: x = 13 lies exactly 3 from the centre and is found, while 13.01
    // is not, though both share a cell, so the distance itself must be tested. The point (11, 11)
    // is about 1.41 away, which leaves only the relation to decide. Kind 0 matches any kind, and
    // seat 7 has no player, so nothing is found for it.
    const Case cases[] = {
        {"own player at the centre", 3, 10, 10, 1, false, true},
        {"another player", 3, 10, 10, 2, false, false},
        {"any kind", 0, 10, 10, 1, false, true},
        {"another kind", 4, 10, 10, 1, false, false},
        {"on the circle's edge", 3, 13, 10, 1, false, true},
        {"just beyond it, same cell", 3, 13.01f, 10, 1, false, false},
        {"held against the other player", 3, 11, 11, 2, true, true},
        {"not against its own player", 3, 11, 11, 1, true, false},
        {"nobody asks from an empty seat", 3, 10, 10, 7, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVIsActiveAreaEffectOfTypeAtPoint(c.kind, c.x, c.y, c.player, c.opposite, nullptr), c.found)
            << c.what;
    // Tile (12, 10) is within the radius whether measured from its corner (2 away) or its middle
    // (about 2.55).
    EXPECT_TRUE(ZVIsActiveAreaEffectOfTypeAtTile(3, 12, 10, 1));
    EXPECT_TRUE(ZVIsAreaEffectOfTypeOpposedAtTile(3, 12, 10, 2));
    EXPECT_FALSE(ZVIsAreaEffectOfTypeOpposedAtTile(3, 12, 10, 1));
}

TEST_F(AreaEffectQueries, OnlyImmunityZonesAnswerThePlainQuery)
{
    ZVZoneBase* heal = Add(1, kzvZoneHealing, Effect(2, 1, 4.0f, 4), 1, 20.0f, 20.0f);
    // The point is the healing zone's own centre, kind 0 takes any kind and relation 4 admits
    // anyone, so only the zone's class keeps it from being found.
    EXPECT_FALSE(ZVIsActiveAreaEffectOfTypeAtPoint(0, 20, 20, 1, false, nullptr));
    // Held against a player: relation 4 (anyone) is failed by nobody.
    EXPECT_FALSE(ZVIsActiveAreaEffectOfTypeAtPoint(0, 20, 20, 2, true, nullptr));
    ZVZoneBase* shield = Add(2, kzvZoneConversionImmunity, Effect(3, 4, 4.0f, 4), 2, 21.0f, 20.0f);
    // Player 1 finds player 2's zone because relation 4 ignores ownership; the point is 1 from its
    // centre, within the radius of 4.
    EXPECT_TRUE(ZVIsActiveAreaEffectOfTypeAtPoint(0, 20, 20, 1, false, nullptr));
    const std::vector<ZVZoneBase*> excluded = {shield};
    // With the shield excluded only the healing zone covers the point, and that one never answers.
    EXPECT_FALSE(ZVIsActiveAreaEffectOfTypeAtPoint(0, 20, 20, 1, false, &excluded));
    // A zone off the map acts nowhere.
    shield->LeaveMap(true, false);
    // Asked at the shield's own centre and for its own kind, so a miss can come only from its
    // having left the map.
    EXPECT_FALSE(ZVIsActiveAreaEffectOfTypeAtPoint(4, 21, 20, 1, false, nullptr));
    EXPECT_NE(heal, nullptr);
}

TEST_F(AreaEffectQueries, OppositeRelations)
{
    ZVPlayer* one = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ZVPlayer* two = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    one->SetStance(two, 1, 1); // enemies
    struct Case {
        int32_t code;
        bool self, enemy;
    };
    // Code 1 is opposed by anyone but the player, 2 by enemies, 3 by the player and allies, and 4
    // by nobody. An unknown code such as 9 matches neither side.
    for (const Case c : {Case{1, false, true}, Case{2, false, true}, Case{3, true, false}, Case{4, false, false},
                         Case{5, true, false}, Case{9, false, false}}) {
        EXPECT_EQ(ZVMatchesOppositeRelation(*one, one, c.code), c.self) << c.code;
        EXPECT_EQ(ZVMatchesOppositeRelation(*one, two, c.code), c.enemy) << c.code;
    }
    // Only the stance changes, yet the answers for codes 2 and 3 swap, so the relation is read at
    // the time of the call.
    one->SetStance(two, 0, 1); // allies now
    EXPECT_FALSE(ZVMatchesOppositeRelation(*one, two, 2));
    EXPECT_TRUE(ZVMatchesOppositeRelation(*one, two, 3));
    // Code 1 would match any other player, so the false here comes from the null player alone.
    EXPECT_FALSE(ZVMatchesOppositeRelation(*one, nullptr, 1));
}
