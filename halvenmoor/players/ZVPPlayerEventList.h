#pragma once
// A player's notices: events with a type, up to two tiles, a text and two
// timers (how long the event lives, how long its minimap marker blinks).
// Located events (with a place) and the others are kept apart, newest first.
// New events of a kind already running are merged; on the local player's
// machine an announced event plays its sound, shows its text and marks the
// minimap (through the seams below); attack events also give sight of a tile
// for their first ten seconds, and while they give it they raise battle
// marks around that tile on the minimap of this machine when its player is
// the owner or one of the owner's allies.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "corvane/util/UMemoryPool.h"
#include "corvane/util/UWideString.h"

class ESChecksum;
class FSFile;

struct ZVTilePosition {
    int32_t x = -10000;
    int32_t y = -10000;
    bool operator==(const ZVTilePosition&) const = default;
};

class ZVPPlayerEvent {
public:
    virtual ~ZVPPlayerEvent() = default;
    void Clear();
    void Set(ZVTilePosition tile1, ZVTilePosition tile2, int32_t type, float lifeTime, float notificationTime,
             const UWideString& text, uint32_t key, uint8_t callerFlag);
    bool HasExpired() const { return mLifeTime <= 0.0f && mNotificationTime <= 0.0f; }

    ZVTilePosition mTile1;
    ZVTilePosition mTile2;
    UWideString mText;
    int32_t mMarkerID = -1;
    int32_t mType = 0;
    float mLifeTime = 0.0f;
    float mNotificationTime = 0.0f;
    uint32_t mKey = 0;
    uint8_t mReferenced = 0;
    uint8_t mCallerFlag = 0;
    uint8_t mStopped = 0;
    // This machine's battle marks are raised for the event (never saved:
    // the machine that loads a game raises its own).
    uint8_t mMarksRaised = 0;
};

float ZVGetEventLifeTime(int32_t type);

// What the list asks of its player and of the screen.
struct ZVEventListHooks {
    bool mLocal = false;
    std::function<void(ZVTilePosition tile, bool add)> mVision; // sight of a tile given or taken back
    std::function<void(int32_t sound)> mPlaySound;
    std::function<void(const UWideString& text)> mShowText;
    std::function<int32_t(int32_t type, ZVTilePosition tile)> mAddMarker; // the marker's id
    std::function<void(ZVTilePosition tile)> mRemoveMarkers;
    // The owner's display test: this machine's player is the owner or
    // stands in the owner's ally list (unset: the owner only).
    std::function<bool()> mShownToLocal;
    // The minimap's battle marks around a tile raised (true) or lowered.
    std::function<void(ZVTilePosition tile, bool raise)> mBattleMarks;
};

class ZVPPlayerEventList {
public:
    ZVPPlayerEventList() = default;
    ZVPPlayerEventList(const ZVPPlayerEventList&) = delete;
    ZVPPlayerEventList& operator=(const ZVPPlayerEventList&) = delete;
    virtual ~ZVPPlayerEventList();

    // The shared pool of events: blocks of 256, at most 128 blocks.
    static void InitializeEventPool();
    static void CleanupEventPool();
    static UMemoryPool<ZVPPlayerEvent>& Pool();

    // False when the pool is full (no event is added).
    bool AddEvent(int32_t type, const UWideString& text, uint32_t key, bool force, uint8_t callerFlag);
    bool AddLocatedEvent(ZVTilePosition tile1, ZVTilePosition tile2, int32_t type, const UWideString& text, bool force,
                         uint8_t callerFlag);
    // The same with a text of the string tables (-1: no text); the located
    // form's second tile is none.
    bool AddEventByTextID(int32_t type, int32_t textId, uint32_t key, bool force, uint8_t callerFlag);
    bool AddLocatedEventByTextID(ZVTilePosition tile, int32_t type, int32_t textId, bool force, uint8_t callerFlag);
    void Update(float elapsed);
    ZVPPlayerEvent* GetNextLocatedEvent();
    void RemoveLocatedEventOfType(int32_t type);
    void ReferenceAll();
    void UnreferenceAll();
    // The sight the referenced events hold, given again or taken back
    // without changing them (the world's sight rebuilt as a whole).
    void ApplyHeldSight(bool add) const;
    void Clear();
    // The sound row of a civilisation 3 to 11 (others have none).
    void LoadSounds(int32_t civilisation);

    long Save(uint32_t major, uint32_t minor, FSFile& file) const;
    long Load(uint32_t major, uint32_t minor, FSFile& file);
    void RestoreAfterLoad(uint32_t major, uint32_t minor);
    void DumpOutOfSync(std::string& out) const;
    uint32_t GetChecksum() const;

    // The hooks every new list starts with (installed once by the program;
    // the local flag is the owner's).
    static ZVEventListHooks& InstalledHooks();

    ZVEventListHooks mHooks = InstalledHooks();
    std::deque<ZVPPlayerEvent*> mLocatedEvents;
    std::deque<ZVPPlayerEvent*> mEvents;
    ZVPPlayerEvent* mLastLocated = nullptr;
    int32_t mSounds[18] = {};
    uint32_t mCycleIndex = 0;
    int32_t mAttackSoundCooldown = 0;

private:
    void Announce(ZVPPlayerEvent& event);
    void Reference(ZVPPlayerEvent& event);
    void Unreference(ZVPPlayerEvent& event);
    bool ShownToLocal() const;
    void StartNotification(ZVPPlayerEvent& event);
    void StopNotification(ZVPPlayerEvent& event);
    void UpdateEvent(ZVPPlayerEvent& event, float elapsed);
    void Release(ZVPPlayerEvent* event);
};
