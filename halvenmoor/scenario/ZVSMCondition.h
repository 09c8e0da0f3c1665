#pragma once
// A scenario condition: one testable statement about the running game. The
// manager's first three conditions are built in (always true, a camera path
// playing, dialogue pending) and never stored.
//
// Player selectors expand through the manager; a selector whose expansion
// has a single random result (-1 otherwise) tests all of its players, one
// without tests any of them.

#include <cstdint>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMStream.h"

class FSFile;
class ZVScenarioManager;

class ZVSMCondition {
public:
    enum Kind : uint32_t {
        kAlwaysTrue = 0,
        kObject = 1,
        kPlayerValue = 2,
        kResearch = 3,
        kDefeated = 4,
        kTriggerAttribute = 5,
        kDiplomacy = 6,
        kGame = 7,
        kGameCounter = 8,
        kChatMessage = 9,
        kCameraPathPlaying = 10,
        kDialoguePending = 11,
    };

    virtual ~ZVSMCondition() = default;

    bool Evaluate(ZVScenarioManager& manager) const;
    // A player's value by item code (0 for a missing player or an unknown
    // item; item 0 draws one of the items 2 to 6).
    static uint32_t GetPlayerValue(ZVScenarioManager& manager, int32_t player, uint32_t item);
    // Comparison codes 0 <, 1 <=, 2 =, 3 >=, 4 >; other codes are false.
    static bool Compare(uint32_t left, uint32_t comparison, uint32_t right);

    bool UsesTrigger(uint32_t n) const { return mKind == kTriggerAttribute && mTrigger == n; }

    virtual void RemapObject(const ZVSMIndexTable& table) { ZVSMRemap(mObject, table); }
    virtual void ReplaceObjectReference(uint32_t a, uint32_t b) { ZVSMReplace(mObject, a, b); }
    virtual void RemapTrigger(const ZVSMIndexTable& table) { ZVSMRemap(mTrigger, table); }
    virtual void ReplaceTriggerReference(uint32_t a, uint32_t b) { ZVSMReplace(mTrigger, a, b); }

    long Visit(ZVArchive& a);
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file);

    UWideString mName;
    UWideString mSecondText;
    UWideString mChatText;
    uint32_t mKind = kPlayerValue;
    uint32_t mComparison = 2;
    uint32_t mDifficulty = 1;
    uint32_t mStance = 0;
    uint32_t mItemA = 2;
    uint32_t mItemB = 2;
    uint32_t mTechnology = 0;
    uint32_t mAmount = 0;
    uint32_t mObject = 0;
    uint32_t mPlayersA = 7;
    uint32_t mPlayersB = 8;
    uint32_t mEarliestSecond = 0;
    uint32_t mLatestSecond = 0;
    uint32_t mHour = 0;
    uint32_t mTrigger = 0;
    uint32_t mSerialNumber = 0;
    uint8_t mTestActive = 0;
    uint8_t mTestFired = 0;
    uint8_t mTestDifficulty = 0;
    uint8_t mTestTime = 0;
    uint8_t mTestHour = 0;
    uint8_t mCompareWithPlayers = 0;
};
