#include "halvenmoor/shell/ZVPlayWiringComputerPlayers.h"

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/world/ZVWorld.h"

void ZVInstallComputerPlayerServices(ZVWorld& world)
{
    ZVCPServices& services = ZVGetComputerPlayerServices();
    ZVWorld* game = &world;
    services.mGameOptions = [game] {
        const ZVGameOptions& options = game->mGameOptions;
        ZVCPGameOptions out;
        out.mDifficultyLevel = options.mDifficultyLevel;
        out.mDifficultySlider = options.mDifficultySlider;
        out.mStartingResources = options.mStartingResources;
        out.mGameVariant = options.mGameVariant;
        out.mMapTypeStringID = options.mMapTypeStringID;
        out.mPresetFlag = options.mEditorFlag17;
        return out;
    };
    services.mGameTime = [] { return ZVGetSimulationClock().mNowMs; };
    services.mRandomBetween = [](int32_t low, int32_t high) {
        return gPhysicsThread != nullptr ? gPhysicsThread->GetRandomIntegerBetween(low, high) : low;
    };
    services.mRandomUnit = [] {
        return gPhysicsThread != nullptr ? gPhysicsThread->GetRandomNumberGenerator().Generate() : 0.0;
    };
}

void ZVRemoveComputerPlayerServices() { ZVGetComputerPlayerServices() = ZVCPServices{}; }
