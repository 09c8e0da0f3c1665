// A small deterministic world for the step trace: walkers that turn by the
// lock-step generator's draws and the engine's trigonometry tables, so that
// the trace exercises the generator, float arithmetic and the tables.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/util/UMFastMath.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSeaScene.h"
#include "halvenmoor/simulation/ZVStepTrace.h"
#include "halvenmoor/simulation/ZVWalkScene.h"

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
    return 0;
}
