#pragma once
// What the benchmarks of a headless game on the staged sample data share:
// the program folder's tables read as the tests read them (CORVANE_GAME_DIR),
// a scratch folder for saved games, the saved classes registered, and one
// saved game in it to write and to load into a fresh simulation.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/RTSUnitManager.h"

class HeadlessBenchGame : public HeadlessSampleWorld {
public:
    HeadlessBenchGame() = default;
    HeadlessBenchGame(const HeadlessBenchGame&) = delete;
    HeadlessBenchGame& operator=(const HeadlessBenchGame&) = delete;
    ~HeadlessBenchGame()
    {
        gSaveLoadThreadManager.Stop();
        mCache.reset();
        ZVReleaseSimulationDescriptors();
        if (mStarted) Stop();
    }
    // Empty, or what went wrong.
    std::string Open()
    {
        if (GameFolder().empty()) return "CORVANE_GAME_DIR is not set";
        const std::vector<std::string> problems = Start(GameFolder());
        if (!problems.empty()) return problems.front();
        mStarted = true;
        FSInitialize(UWideString(mScratch.Path().c_str()));
        std::filesystem::create_directories(mScratch.Path() + "/data/Saved Games");
        if (!ZVRegisterPersistentClasses()) return "the saved classes did not register";
        mCache = std::make_unique<RTSUnitManager>(mPath);
        return "";
    }
    // The running game saved; empty, or the error's text.
    static std::string Save()
    {
        if (ZVSaveGame(UWideString(kName), 1, true, UWideString(kzvSavedGamesFolder), true) == 0) return "";
        return static_cast<const char*>(gLoadSaveErrorMessage);
    }
    // A fresh simulation, as a load in a running game has.
    void Reattach()
    {
        End();
        mPhysics = std::make_unique<ZVPhysics>(&mSession->GetServices(), nullptr, nullptr, false);
        mSession->AttachSimulation(mPhysics.get());
    }
    // The saved game loaded into the running game (after Reattach); empty,
    // or the error's text.
    static std::string Load()
    {
        if (ZVLoadGame(UWideString(kName), true, true, UWideString(kzvSavedGamesFolder), false) == 0) return "";
        return static_cast<const char*>(gLoadSaveErrorMessage);
    }
    static uint32_t CountUnits()
    {
        uint32_t n = 0;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) ++n;
        return n;
    }
    // The folder the game starts from (its saved games beside it).
    const std::string& StartupFolder() const { return mScratch.Path(); }
    std::uintmax_t FileSize() const
    {
        std::error_code code;
        return std::filesystem::file_size(mScratch.Path() + "/data/Saved Games/" + kName, code);
    }

private:
    static constexpr const char* kName = "bench.zvs";
    ScratchFolder mScratch{true};
    std::unique_ptr<RTSUnitManager> mCache;
    bool mStarted = false;
};
