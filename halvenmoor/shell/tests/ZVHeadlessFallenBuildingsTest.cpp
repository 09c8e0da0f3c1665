// Destroyed buildings of the idle human in a headless game on a random map of
// the sample data: each sinks into the ground and is gone, whether it is
// armed or not and whatever its kind (a plain building, a fortress, a tower
// that holds a garrison). A town centre so gone may be placed again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"

namespace {

constexpr int32_t kVillagerClass = 2, kWatchTowerClass = 4, kHouseClass = 26, kBarracksClass = 27,
                  kGarrisonTowerClass = 39;
// Ticks of 100 ms: a building sinks 0.12 a second below -2.
constexpr uint32_t kTicks = 600;

class HeadlessFallenBuildings : public HeadlessComputerGame {
protected:
    static bool Listed(const ZVPlayer& player, uint32_t id)
    {
        for (RTSUnit* u = player.GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (u->GetID() == id) return true;
        return false;
    }
};

} // namespace

// A town centre (a fortress that shoots), a watch tower (an armed building),
// a garrison tower, a house and a barracks: each, destroyed, leaves its
// owner's units within a minute (it sinks 0.12 a second from its ground to
// -2); the town centre's class may then be built again (it stands once).
TEST_F(HeadlessFallenBuildings, EveryDestroyedBuildingSinksAndIsGone)
{
    struct Case {
        const char* what;
        int32_t classId;
    };
    const Case cases[] = {{"town centre", kTownCentreClass},
                          {"watch tower", kWatchTowerClass},
                          {"garrison tower", kGarrisonTowerClass},
                          {"house", kHouseClass},
                          {"barracks", kBarracksClass}};
    HeadlessDescriptors descriptors(mPath);
    Begin(4242, 7);
    ASSERT_FALSE(HasFatalFailure());
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX(), y0 = centre->GetTileY();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* building = nullptr;
        if (c.classId == kTownCentreClass) {
            building = Units(mPlayer, kTownCentreClass).at(0);
        } else {
            for (int32_t d = 6; d <= 14 && building == nullptr; d += 2)
                building = Place(mPlayer, c.classId, x0 + d, y0 + 6);
        }
        ASSERT_NE(building, nullptr);
        const uint32_t id = building->GetID();
        RunUntil([] { return false; }, 5);
        building->TakeDamage(nullptr, building->GetMaxHitPoints() * 4, 0, false, false);
        RunUntil([] { return false; }, 1);
        ASSERT_TRUE(Listed(*mPlayer, id)) << "it lies falling";
        uint32_t ticks = 0;
        while (Listed(*mPlayer, id) && ticks < kTicks) {
            RunUntil([] { return false; }, 10);
            ticks += 10;
        }
        EXPECT_FALSE(Listed(*mPlayer, id)) << "still its owner's after " << ticks / 10 << " s";
        if (c.classId == kTownCentreClass) {
            int32_t reason = 0;
            EXPECT_TRUE(mPlayer->CanProduceUnitClass(kTownCentreClass, kVillagerClass, &reason))
                << "a new town centre refused (" << reason << ")";
        }
    }
}
