// A small deterministic world for the step trace: walkers that turn by the
// lock-step generator's draws and the engine's trigonometry tables, so that
// the trace exercises the generator, float arithmetic and the tables.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/pathing/tests/UnitTerrain.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSeaScene.h"
#include "halvenmoor/simulation/ZVStepTrace.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class WalkerServices : public ZVPhysicsServices {
public:
    struct Walker {
        float x, y, heading, speed;
    };

    explicit WalkerServices(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            mWalkers.push_back({static_cast<float>(i % 16) * 4.0f, static_cast<float>(i / 16) * 4.0f, 0.0f,
                                1.0f + static_cast<float>(i % 5) * 0.25f});
    }
    void Attach(ZVPhysics* physics) { mPhysics = physics; }

    void UpdateUnits(uint32_t) override
    {
        const float seconds = mPhysics->GetStepSeconds();
        for (Walker& w : mWalkers) {
            const float turn = static_cast<float>(mPhysics->GenerateRandomInRange(-0.5f, 0.5f));
            w.heading += turn;
            const float targetX = 32.0f - w.x;
            const float targetY = 32.0f - w.y;
            const float toCentre = UMArcTan2(-targetX, targetY);
            w.heading = 0.75f * w.heading + 0.25f * toCentre;
            const float c = UMCosFullFunction(w.heading);
            const float s = UMCosFullFunction(w.heading - 1.5707964f);
            w.x += -s * w.speed * seconds;
            w.y += c * w.speed * seconds;
        }
    }
    uint32_t GetWorldChecksum(uint32_t) const override
    {
        uint32_t sum = 0;
        for (const Walker& w : mWalkers) sum += Bits(w.x) + Bits(w.y) * 3u + Bits(w.heading) * 7u;
        return sum;
    }
    void DumpWorld(std::FILE* file, uint32_t) const override
    {
        for (size_t i = 0; i < mWalkers.size(); ++i)
            std::fprintf(file, "OUT OF SYNCH DUMP: Walker %zu at (%6.6f, %6.6f) heading %6.6f\n", i,
                         static_cast<double>(mWalkers[i].x), static_cast<double>(mWalkers[i].y),
                         static_cast<double>(mWalkers[i].heading));
    }

private:
    ZVPhysics* mPhysics = nullptr;
    std::vector<Walker> mWalkers;
};


// The program folder: CORVANE_GAME_DIR when set, else the folder this
// program lies in (the staged game folder).
std::string ProgramFolder()
{
    const std::string set = HeadlessSampleWorld::GameFolder();
    if (!set.empty()) return set;
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string exe(path, size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The fight: a line of five archers and a line of five spearmen of two
// players at war, idle eight tiles apart on the sample data's open ground.
// The archers see the spearmen first and shoot, the spearmen answer and
// close in; every step's checksum is printed until one side has no one
// standing, then who stands. False when the sample data is not there.
bool RunFightScene(std::FILE* out)
{
    constexpr int32_t kSpearman = 20, kArcher = 21;
    HeadlessSampleWorld world;
    const std::string folder = ProgramFolder();
    if (folder.empty()) return false;
    for (const std::string& problem : world.Start(folder)) std::fprintf(stderr, "fight scene: %s\n", problem.c_str());
    bool ran = false;
    {
        RTSUnitManager cache(world.mPath);
        const std::string error = world.StartTwoTowns(97, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        const std::vector<ZVComplexUnit*> centres =
            error.empty() ? world.Units(world.mPlayer, HeadlessSampleWorld::kTownCentreClass)
                          : std::vector<ZVComplexUnit*>();
        if (!error.empty()) std::fprintf(stderr, "fight scene: %s\n", error.c_str());
        std::vector<ZVComplexUnit*> archers, spearmen;
        if (!centres.empty()) {
            const int32_t x = centres.front()->GetTileX() - 14, y = centres.front()->GetTileY() - 12;
            for (int32_t i = 0; i < 5; ++i) {
                ZVComplexUnit* a = HeadlessSampleWorld::Place(world.mPlayer, kArcher, x, y + i);
                ZVComplexUnit* s = HeadlessSampleWorld::Place(world.mEnemy, kSpearman, x + 8, y + i);
                if (a == nullptr || s == nullptr) break;
                a->Reference();
                s->Reference();
                archers.push_back(a);
                spearmen.push_back(s);
            }
        }
        auto standing = [](const std::vector<ZVComplexUnit*>& side) {
            return int(std::count_if(side.begin(), side.end(), [](const ZVComplexUnit* u) { return u->mHitPoints > 0; }));
        };
        if (archers.size() == 5) {
            ran = true;
            const std::vector<uint32_t> sums = world.RunUntil(
                [&] { return standing(archers) == 0 || standing(spearmen) == 0; }, 4000);
            for (size_t i = 0; i < sums.size(); ++i) std::fprintf(out, "fight step %zu checksum %u\n", i, sums[i]);
            std::fprintf(out, "fight scene: %d archers and %d spearmen standing after %zu steps\n", standing(archers),
                         standing(spearmen), sums.size());
            for (const auto* side : {&archers, &spearmen})
                for (const ZVComplexUnit* u : *side)
                    std::fprintf(out, "fight unit %08x hp %d at (%d, %d)\n", u->GetID(), int(u->mHitPoints),
                                 int(u->GetTileX()), int(u->GetTileY()));
        }
        for (ZVComplexUnit* u : archers) u->ReleaseReference();
        for (ZVComplexUnit* u : spearmen) u->ReleaseReference();
        world.End();
        ZVReleaseSimulationDescriptors();
    }
    world.Stop();
    return ran;
}

// The herds: a herd of deer and a pack of wolves of the nature player on
// the sample ground, thinking through the whole game for 1500 steps. Each
// step gives the world's checksum and the herds' own (their saved fields,
// states and members), then every herd's state and members at the end.
// False when the sample data is not there.
bool RunHerdScene(std::FILE* out)
{
    constexpr int32_t kDeer = 10, kWolf = 40;
    constexpr uint32_t kSteps = 1500;
    HeadlessSampleWorld world;
    const std::string folder = ProgramFolder();
    if (folder.empty()) return false;
    for (const std::string& problem : world.Start(folder)) std::fprintf(stderr, "herd scene: %s\n", problem.c_str());
    bool ran = false;
    {
        RTSUnitManager cache(world.mPath);
        const std::string error = world.StartTwoTowns(131, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        if (!error.empty()) std::fprintf(stderr, "herd scene: %s\n", error.c_str());
        auto* nature = error.empty() ? dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(0)) : nullptr;
        const std::vector<ZVComplexUnit*> centres =
            nature != nullptr ? world.Units(world.mPlayer, HeadlessSampleWorld::kTownCentreClass)
                              : std::vector<ZVComplexUnit*>();
        size_t placed = 0;
        if (!centres.empty()) {
            const int32_t x = centres.front()->GetTileX() - 16, y = centres.front()->GetTileY() + 10;
            for (int32_t i = 0; i < 5; ++i) placed += HeadlessSampleWorld::Place(nature, kDeer, x + i, y) != nullptr;
            for (int32_t i = 0; i < 3; ++i) placed += HeadlessSampleWorld::Place(nature, kWolf, x + i, y + 8) != nullptr;
        }
        if (placed == 8) {
            ran = true;
            auto herdSum = [nature] {
                uint32_t sum = 0;
                for (const auto& herd : nature->GetHerds())
                    if (herd != nullptr) sum = sum * 31u + herd->GetChecksum() + uint32_t(herd->GetState()) * 7u;
                return sum;
            };
            std::vector<uint32_t> herdSums;
            const std::vector<uint32_t> sums = world.RunUntil(
                [&] {
                    herdSums.push_back(herdSum());
                    return false;
                },
                kSteps);
            for (size_t i = 0; i < sums.size(); ++i)
                std::fprintf(out, "herd step %zu checksum %u herds %u\n", i, sums[i], herdSums[i]);
            std::fprintf(out, "herd scene: %zu herds after %zu steps\n", nature->GetHerds().size(), sums.size());
            for (const auto& herd : nature->GetHerds()) {
                if (herd == nullptr) continue;
                std::fprintf(out, "herd type %d state %d members %zu checksum %u\n", int(herd->GetHerdType()),
                             int(herd->GetState()), herd->GetAnimals().size(), herd->GetChecksum());
                for (const ZVComplexUnit* u : herd->GetAnimals())
                    std::fprintf(out, "herd unit %08x hp %d state %d at (%d, %d)\n", u->GetID(), int(u->mHitPoints), int(u->GetStateCode()),
                                 int(u->GetTileX()), int(u->GetTileY()));
            }
        }
        world.End();
        ZVReleaseSimulationDescriptors();
    }
    world.Stop();
    return ran;
}

// The roads: four houses finished round the player's town centre, each
// asking its town for a road to the centre, searched and laid as the game
// runs for 300 steps. Each step gives the world's checksum and the roads
// still searched, then every road tile. False when the sample data is not
// there.
bool RunRoadScene(std::FILE* out)
{
    constexpr int32_t kHouse = 26;
    constexpr uint32_t kSteps = 300;
    HeadlessSampleWorld world;
    const std::string folder = ProgramFolder();
    if (folder.empty()) return false;
    for (const std::string& problem : world.Start(folder)) std::fprintf(stderr, "road scene: %s\n", problem.c_str());
    bool ran = false;
    {
        RTSUnitManager cache(world.mPath);
        const std::string error = world.StartTwoTowns(131, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        if (!error.empty()) std::fprintf(stderr, "road scene: %s\n", error.c_str());
        const std::vector<ZVComplexUnit*> centres =
            error.empty() ? world.Units(world.mPlayer, HeadlessSampleWorld::kTownCentreClass)
                          : std::vector<ZVComplexUnit*>();
        size_t placed = 0;
        if (!centres.empty()) {
            const int32_t x = centres.front()->GetTileX(), y = centres.front()->GetTileY();
            const int32_t at[4][2] = {{-8, -6}, {7, -7}, {-7, 7}, {8, 5}};
            for (const auto& a : at) placed += HeadlessSampleWorld::Place(world.mPlayer, kHouse, x + a[0], y + a[1]) != nullptr;
        }
        if (placed == 4) {
            ran = true;
            ZVPlayer* player = world.mPlayer;
            auto underWay = [player] {
                size_t n = 0;
                for (size_t i = 0; i < player->GetTownCount(); ++i)
                    if (const ZVTown* town = player->GetTownAt(i)) n += town->GetRoadPackages().size();
                return n;
            };
            std::vector<size_t> searched;
            const std::vector<uint32_t> sums = world.RunUntil(
                [&] {
                    searched.push_back(underWay());
                    return false;
                },
                kSteps);
            for (size_t i = 0; i < sums.size(); ++i)
                std::fprintf(out, "road step %zu checksum %u searched %zu\n", i, sums[i], searched[i]);
            size_t tiles = 0;
            if (ZVMap* map = gWorld.GetGameMap())
                for (uint32_t tx = 0; tx < map->GetWidth(); ++tx)
                    for (uint32_t ty = 0; ty < map->GetWidth(); ++ty) {
                        const RTSTile* tile = map->GetTileAt(tx, ty);
                        if (tile == nullptr || tile->GetTerrainKind() != kzvTerrainRoad) continue;
                        ++tiles;
                        std::fprintf(out, "road tile (%u, %u)\n", tx, ty);
                    }
            std::fprintf(out, "road scene: %zu towns, %zu road tiles after %zu steps\n", player->GetTownCount(), tiles,
                         sums.size());
        }
        world.End();
        ZVReleaseSimulationDescriptors();
    }
    world.Stop();
    return ran;
}

// The map analysis of a seeded map with scenario areas: its choke points
// and rectangle areas (numbers, serials, tiles, labels, counts).
class PlacedAreasTerrain : public pathtest::UnitTerrain {
public:
    explicit PlacedAreasTerrain(const pathtest::UnitTerrain& t) : pathtest::UnitTerrain(t) {}
    void CollectPlacedAreas(std::vector<ZVAIPlacedArea>& out) const override
    {
        out.push_back({1, true, 2.4f, 20.6f, 3.0f, 11.0f});
        out.push_back({2, true, 30.0f, 90.0f, -4.0f, 40.0f});
        out.push_back({3, true, 7.0f, 7.0f, 1.0f, 9.0f});
    }
};

void PrintAnalysisScene(std::FILE* out)
{
    const PlacedAreasTerrain map(pathtest::UnitTerrain::Random(48, 20270101));
    ZVAIContinentManager analysis;
    analysis.AnalyzeTerrainOnly(map);
    analysis.Analyze(map);
    std::fprintf(out, "analysis scene:\n%s", analysis.FormatAnalysisDigest().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    ZVStepTraceScript script;
    uint32_t walkers = 64;
    if (argc > 1) script.communicationTicks = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    if (argc > 2) walkers = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    if (script.communicationTicks > 100000 || walkers > 100000) {
        std::fprintf(stderr, "usage: steptrace [ticks <= 100000] [walkers <= 100000]\n");
        return 2;
    }
    const char* scratch = std::getenv("TMPDIR");
    WalkerServices services(walkers);
    ZVPhysics physics(&services, nullptr, nullptr, false);
    services.Attach(&physics);
    const uint32_t last = ZVRunStepTrace(physics, script, stdout, scratch != nullptr ? scratch : "/tmp");
    std::fprintf(stdout, "final checksum %u\n", last);

    // The walking scene: land units crossing a water strip by its ford,
    // moved by the ground model and pushed apart by collisions.
    {
        ZVWalkScene scene(ZVWalkSceneOptions{});
        ZVPhysics walk(&scene, nullptr, nullptr, false);
        scene.OrderCrossing();
        ZVStepTraceScript walkScript;
        walkScript.communicationTicks = 200;
        std::fprintf(stdout, "walking scene: %u units\n", scene.GetUnitCount());
        const uint32_t walked = ZVRunStepTrace(walk, walkScript, stdout, scratch != nullptr ? scratch : "/tmp");
        std::fprintf(stdout, "walking scene arrived %u final checksum %u\n", scene.CountArrived(), walked);
    }

    // The sea: a fleet sailing its waypoints through the naval model, one
    // ship sinking, among shells in flight.
    {
        ZVSeaScene sea(6);
        ZVPhysics sail(&sea, nullptr, nullptr, false);
        ZVStepTraceScript seaScript;
        seaScript.communicationTicks = 150;
        std::fprintf(stdout, "sea scene: %u units\n", sea.GetUnitCount());
        const uint32_t sailed = ZVRunStepTrace(sail, seaScript, stdout, scratch != nullptr ? scratch : "/tmp");
        std::fprintf(stdout, "sea scene arrived %u final checksum %u\n", sea.CountArrived(), sailed);
    }

    PrintAnalysisScene(stdout);

    // Herds that wander, breed and hunt, through the whole game.
    if (!RunHerdScene(stdout)) {
        std::fprintf(stderr, "steptrace: the herd scene needs the staged sample data beside the program\n");
        return 1;
    }

    // Town roads asked for, searched and laid through the whole game.
    if (!RunRoadScene(stdout)) {
        std::fprintf(stderr, "steptrace: the road scene needs the staged sample data beside the program\n");
        return 1;
    }

    // A fight of the sample game's soldiers, through the whole game: their
    // scripts, attack orders, shots and deaths.
    if (!RunFightScene(stdout)) {
        std::fprintf(stderr, "steptrace: the fight scene needs the staged sample data beside the program\n");
        return 1;
    }
    return 0;
}
