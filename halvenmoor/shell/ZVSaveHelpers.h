#pragma once
// The chunks of a saved game that have no single object to wrap: the
// game-state checksum, the player list, the world's loose values, the
// network session counters. Each captures the live state when a game is
// saved, writes and reads it as one chunk, and hands what it read to the
// game state when a game is loaded (ZVApply...). Counts read from a file
// are checked against the bytes the chunk still holds before anything is
// allocated or looped on.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "corvane/file/FSPersistent.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVPersistenceTemplates.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/world/ZVTeam.h"

class FSFile;
class RTSPlayer;
class ZVFXManager;
class ZVMap;
class ZVTerrainEffectManager;
class ZVWorld;

// Load results of the helpers (a count beyond its record:
// kzvRecordOutOfRange).
inline constexpr long kzvHelperNotLoaded = 13;

// The player slots a file saved from the world holds: the world's count; the
// scenario editor's world holds all sixteen slots, its file the scenario's
// players alone (the player page's count, at least 2). The file's checksum
// and its map's sight cells are those of these slots.
uint32_t ZVSavedPlayerSlots(const ZVWorld& world);

// Tag 1: the world's game-state checksum.
class ZVPChecksum : public ESChecksum, public FSPersistent {
public:
    static constexpr int32_t kPersistentTag = 1;
    explicit ZVPChecksum(bool verbose) : ESChecksum(verbose), FSPersistent(kPersistentTag) {}

    // One entry "ZVPChecksum" with this checksum's total.
    void GetChecksum(ESChecksum& checksum) const override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    FSPersistent* CreateDefault() override { return new ZVPChecksum(true); }

    void SetVerbose(bool verbose) { mVerboseMode = verbose; }
};

// Tag 3: the point the camera looks at, which must lie within the world.
class ZVPCameraPoint : public ZVPTRestorable<GE3DPoint> {
public:
    explicit ZVPCameraPoint(const GE3DPoint& point) : ZVPTRestorable<GE3DPoint>(point, kzvcidCamera) {}
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    FSPersistent* CreateDefault() override { return new ZVPCameraPoint(GE3DPoint()); }
};

// Tag 4 on the saving side: the world's map as a file of its first slots
// holds it (the map is not owned).
class ZVPSavedMap : public ZVPTPRestorable<ZVMap> {
public:
    ZVPSavedMap(ZVMap* map, uint32_t slots);
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;

private:
    uint32_t mSlots;
};

// Tag 5: the world's players. The capture form holds the world's players
// without owning them; the loading form owns what it read until the game
// state takes it (TakePlayers).
class ZVPPlayerHelper : public FSPersistent {
public:
    static constexpr int32_t kPersistentTag = 5;
    // Player kinds in the record.
    static constexpr uint32_t kHuman = 0;
    static constexpr uint32_t kComputer = 1;

    // Made for loading: count 3, local index 0.
    ZVPPlayerHelper();
    // Captures every non-empty entry of the world's player table, its local
    // player index and its player count.
    explicit ZVPPlayerHelper(const ZVWorld& world);
    ~ZVPPlayerHelper() override;

    void GetChecksum(ESChecksum& checksum) const override;
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    FSPersistent* CreateDefault() override { return new ZVPPlayerHelper(); }

    // 13 unless made for loading and loaded.
    long GetLocalPlayerIndex(uint32_t& index) const;
    // The players move to the caller. 13 unless made for loading and loaded.
    long TakePlayers(std::vector<RTSPlayer*>& players);
    uint32_t GetPlayerCount() const { return mPlayerCount; }
    size_t GetLoadedPlayerCount() const { return mPlayers.size(); }

private:
    std::vector<RTSPlayer*> mPlayers;
    uint32_t mLocalPlayerIndex = 0;
    uint32_t mPlayerCount = 3;
    bool mForLoading = true;
    bool mLoaded = false;
};

// Records of other subsystems that a world helper carries (the chat log,
// the main game form, the campaign progress). Unset: nothing is written or
// read for them.
struct ZVWorldHelperRecords {
    std::function<long(FSFile&)> saveChatLog, loadChatLog;
    std::function<long(FSFile&)> saveMainGameForm, loadMainGameForm;
    std::function<long(FSFile&)> saveCampaignProgress, loadCampaignProgress;
};
ZVWorldHelperRecords& ZVGetWorldHelperRecords();

// Tag 7: the world's teams and loose values.
class ZVPWorldHelper : public FSPersistent {
public:
    static constexpr int32_t kPersistentTag = 7;
    static constexpr uint32_t kEndMarker = 0xFFFFFFF8u;

    ZVPWorldHelper();
    explicit ZVPWorldHelper(const ZVWorld& world);

    ~ZVPWorldHelper() override;

    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    // After the loaded world stands: the terrain effects find their units,
    // the visual effects their classes (the world's managers, which the game
    // state handed on).
    long RepairPointers(uint32_t major, uint32_t minor) override;
    FSPersistent* CreateDefault() override { return new ZVPWorldHelper(); }
    // Whether the record of that version holds the effect managers.
    static bool HasEffectManagers(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 28); }
    // Whether it holds the forests' next times for creatures.
    static bool HasForestTimes(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 46); }
    // Whether it holds the world's gatherer counts and rubble amounts.
    static bool HasResourceMaps(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 48); }
    // Whether it holds the wind.
    static bool HasWind(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 51); }
    // Whether it holds the path sub-sectors' numbering and links.
    static bool HasSubSectors(uint32_t major, uint32_t minor) { return HasWind(major, minor); }
    // Whether it holds the path manager's request history and passes.
    static bool HasPathHistory(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 63); }
    // Whether it holds the map analysis's forests.
    static bool HasForests(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 66); }
    // Whether a campaign game's record holds the campaign screens' choice
    // (older ones hold nothing there).
    static bool HasCampaignForm(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 69); }
    // Whether it holds the units' suspended tile searches.
    static bool HasQueuedSearches(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 67); }
    // Whether those searches hold their modifiers (a water unit's are kept).
    static bool HasQueuedSearchModifiers(uint32_t major, uint32_t minor)
    {
        return major > 2 || (major == 2 && minor >= 68);
    }
    // Whether they hold the towns' road searches too (older files leave
    // them out; their towns ask for those roads again).
    static bool HasQueuedRoadSearches(uint32_t major, uint32_t minor)
    {
        return major > 2 || (major == 2 && minor >= 72);
    }
    // Whether it holds the route searches over the sub-sectors suspended in
    // their queue (older files leave them out; their owners ask again).
    static bool HasQueuedRoutes(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= 72); }
    // The most path sub-sectors, neighbours, links or waiting tiles a saved
    // record may hold of each.
    static constexpr uint32_t kMostSavedSubSectorItems = 65536;
    // The most gusts a saved wind may hold.
    static constexpr uint32_t kMostSavedGusts = 4096;

    // The world's effect managers: the capture's (the world's own, not
    // owned; a world without one saves an empty one), or the loaded ones,
    // owned until the game state takes them.
    ZVTerrainEffectManager* mTerrainEffects = nullptr;
    ZVFXManager* mEffects = nullptr;
    std::unique_ptr<ZVTerrainEffectManager> mLoadedTerrainEffects;
    std::unique_ptr<ZVFXManager> mLoadedEffects;

    std::vector<ZVTeam> mTeams;
    ZVVoting mVoting;
    ZVSavedWorldValues mValues;
    std::set<std::pair<uint32_t, uint32_t>> mPairs;
    ZVPointMap mPointMap;
    // The world's units in list order (ids), saved from 2.28 on.
    std::vector<uint32_t> mUnitOrder;
    // The map analysis's forests' next times for creatures, from 2.46 on.
    std::vector<ZVAIForestTime> mForestTimes;
    // The world's gatherer counts and rubble amounts by unit id, from 2.48
    // on (mResourceMapsRead: the record held them).
    std::map<uint32_t, int32_t> mGatherCounts;
    std::map<uint32_t, int32_t> mRubbleAmounts;
    bool mResourceMapsRead = false;
    // The world's wind, from 2.51 on (mHasWind: the world had one, or the
    // record held one).
    bool mHasWind = false;
    RTSWindState mWind;
    // The path sub-sectors' numbering and links, from 2.51 on (mSubSectorsRead:
    // the record held them).
    ZVAISubSectorState mSubSectors;
    bool mSubSectorsRead = false;
    // The path manager's request history, from 2.63 on (kept in
    // mSubSectors; mPathHistoryRead: the file held it).
    bool mPathHistoryRead = false;
    // The map analysis's forests, from 2.66 on (mForestsRead: the file held
    // them).
    ZVAIForestState mForests;
    bool mForestsRead = false;
    uint32_t mProgramValueK = 0;
    uint8_t mCampaignFlag = 0;
};

// Tag 8: the simulation's state and the network session counters.
class ZVPMultiplayerHelper : public FSPersistent {
public:
    static constexpr int32_t kPersistentTag = 8;
    static constexpr uint32_t kEndMarker = 0xFFFFFFF7u;

    ZVPMultiplayerHelper() : FSPersistent(kPersistentTag) {}

    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;
    FSPersistent* CreateDefault() override { return new ZVPMultiplayerHelper(); }

    // The eight counters as read or written last.
    uint32_t mCounters[8] = {};
};

// Hands a loaded player helper to the game state (see the .cpp).
long ZVApplyPlayerHelper(ZVGameState& state, ZVPPlayerHelper& helper);
// Copies a loaded world helper into the game state (its effect managers
// move there).
void ZVApplyWorldHelper(ZVGameState& state, ZVPWorldHelper& helper);

// Registers one prototype of every saved-game chunk class with the
// persistent list (and the list's shutdown). False when one is refused.
bool ZVRegisterPersistentClasses();
