// Granting and revoking a civilisation power whose unit set holds 2,048
// classes: the player's values of every class take the power's values and
// give them back.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Class ids run from 1 to 2048, so 0 never names a class and kClasses is itself the last valid id.
constexpr uint32_t kClasses = 2048;
constexpr int32_t kSet = 1;

// Every class reports unit type 1 and no set bit, so a class can join the set only through the
// unit type in its row.
class EveryClass : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t c) const override { return c >= 1 && c <= kClasses; }
    uint32_t GetUnitType(uint32_t) const override { return 1; }
    bool GetSetBit(uint32_t, uint32_t) const override { return false; }
};

void BM_GrantAndRevokeOverTwoThousandClasses(benchmark::State& state)
{
    FixtureSources sources;
    for (uint32_t id = 1; id <= kClasses; ++id) {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(int32_t(id), 5, "c" + std::to_string(id)), sources);
        ZVRegisterUnitClass(c);
        // Drops the reference taken at creation; the registered class is still needed until
        // ZVReleaseUnitClasses at the end.
        c->Dereference();
    }
    // Set 1 holds every class by its unit type.
    std::vector<ZVTableRecord> sets(2, ZVTableRecord(ZVFindTableInfo(22)->mLayout));
    sets[1].SetInt(104, kSet);
    sets[1].SetInt(108, 1); // unit type 1
    ZVGetTable(22)->Assign(sets);
    EveryClass classes;
    // The manager is handed the address of a local, so the pointer has to be cleared before this
    // function returns.
    gUnitSetManager.SetClassTable(&classes);
    gUnitSetManager.Load();
    std::vector<ZVTableRecord> powers(60, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
    // Column 4 holds the id that the grant and revoke calls below pass, and column 12 ties the
    // power to the set above; the other 59 rows stay at their defaults.
    powers[0].SetInt(4, 38);
    powers[0].SetInt(12, kSet);
    powers[0].SetInt(24, 3);
    powers[0].SetInt(28, 4);
    ZVGetTable(34)->Assign(powers);
    gWorld.SetPlayerCount(2);
    auto* player = new ZVPlayer(UWideString("p"), 1); // the world's
    // Runs after all classes are registered, because the loop reads the upgrade of class 2048
    // without a null check.
    player->CreateUnitClassUpgrades();
    gWorld.SetPlayer(1, player);

    for (auto _ : state) {
        // Revoking within the same iteration lets each grant start from the values the last one
        // started from, so the time covers both halves.
        ZVCivPowersManager::GrantCivPower(*player, 38);
        ZVCivPowersManager::RevokeCivPower(*player, 38);
        benchmark::DoNotOptimize(player->GetUnitClassUpgrade(int32_t(kClasses))->mSpecialValue1);
    }

    // The world, the set manager and the tables are global, so everything set here is undone for
    // whatever benchmark runs next.
    gWorld.SetPlayer(1, nullptr);
    gWorld.SetPlayerCount(0);
    gUnitSetManager.Clear();
    gUnitSetManager.SetClassTable(nullptr);
    ZVGetTable(22)->Assign({});
    ZVGetTable(34)->Assign({});
    ZVReleaseUnitClasses();
}
BENCHMARK(BM_GrantAndRevokeOverTwoThousandClasses)->Unit(benchmark::kMicrosecond);

} // namespace
