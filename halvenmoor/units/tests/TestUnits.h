#pragma once
// Small concrete units and players for the tests of the strategy layer.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/file/FSFile.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/units/RTSUnit.h"

// An engine unit that counts its destructions and its last references.
class TestUnit : public RTSUnit {
public:
    TestUnit() { ++sAlive; }
    ~TestUnit() override { --sAlive; }
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
    // A unit dropped before it was ever removed (a pending unit of a player
    // that goes away) leaves the world list and becomes invalid first.
    void OnLastReference() override
    {
        ++sLastReferences;
        if (GetIsValid()) {
            if (GetWorldLink() != nullptr) RemoveFromWorldList();
            SetIsValid(false);
        }
        RTSUnit::OnLastReference();
    }

    // A valid unit with a world link at tile (x, y).
    static TestUnit* Make(int32_t x = 0, int32_t y = 0, bool worldLink = true)
    {
        TestUnit* unit = new TestUnit();
        unit->Initialize(worldLink);
        unit->SetTilePosition(x, y);
        return unit;
    }

    static inline int sAlive = 0;
    static inline int sLastReferences = 0;
};

// A player whose unit records are the engine unit's saved form, and which
// logs its removal callbacks.
class TestPlayer : public RTSPlayer {
public:
    TestPlayer() = default;
    TestPlayer(const UWideString& name, uint32_t number) : RTSPlayer(name, number) {}

    uint32_t RecountPopulation() override { return GetUnitCount(); }
    bool IsTakingPart() override { return !GetIsObserver(); }
    void Update() override { ++mUpdates; }
    bool IsStillPlaying() override { return mStillPlaying; }
    void OnUnitRemoved(RTSUnit& unit) override { mLog.push_back("removed " + std::to_string(unit.GetID())); }
    void OnUnitsRemoved() override { mLog.push_back("pass"); }
    void OnUnitRemoving(RTSUnit& unit) override
    {
        mLog.push_back("removing " + std::to_string(unit.GetID()));
        if (mQueueOnRemoving != nullptr && mQueueOnRemoving != &unit) {
            RTSUnit* extra = mQueueOnRemoving;
            mQueueOnRemoving = nullptr;
            QueueUnitRemoval(*extra, false);
        }
    }
    long LoadUnit(uint32_t major, uint32_t minor, FSFile& file) override
    {
        TestUnit* unit = new TestUnit();
        unit->Initialize(false);
        const long result = unit->Load(major, minor, file);
        AppendPendingUnit(*unit);
        return result;
    }
    long SaveUnit(RTSUnit& unit, uint32_t major, uint32_t minor, FSFile& file) override
    {
        mSaved.push_back(unit.GetID());
        return unit.Save(major, minor, file);
    }
    void ClearGameObjects() override { ++mCleared; }

    std::vector<std::string> mLog;
    std::vector<uint32_t> mSaved;
    RTSUnit* mQueueOnRemoving = nullptr;
    int mUpdates = 0;
    int mCleared = 0;
    bool mStillPlaying = true;
};
