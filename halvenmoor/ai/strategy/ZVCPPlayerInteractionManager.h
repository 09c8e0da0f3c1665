#pragma once
// A computer player's voice toward the other players: chat lines announcing
// attacks and threats (a civilisation's own text of each kind) and alarms to
// a player's allies (a located event, a call for help and a line chosen among
// up to ten variants, never the same one twice in a row). A text key is not
// shown to the same player again within 5000 ms.
//
// Only the chat line depends on the machine (it is shown where its recipient
// is the local player); the records and events are the same on every one.
// Nothing of it is saved: after a load the limits start afresh.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/UWideString.h"

class ZVAIArea;
class ZVComputerPlayer;
class ZVPlayer;

inline constexpr uint32_t kzvcpChatRepeatDelay = 5000;
inline constexpr uint32_t kzvcpChatPrefixString = 12399;
// The place an alarm names: this + the map region's kind (none: 0).
inline constexpr uint32_t kzvcpPlaceString = 12030;
// The alarms' texts, ten wordings from each base: kinds 1, 2, 3 and 5.
inline constexpr uint32_t kzvcpAlarmStrings[] = {12120, 12140, 12160, 12180};
inline constexpr uint32_t kzvcpAlarmWordings = 10;
inline constexpr std::size_t kzvcpMessageCategories = 11;

// What the manager needs of the screen and the text tables. Unset, texts
// come from the program's string resources, no line is shown and allies are
// not called for help.
struct ZVCPInteractionPeers {
    // A text of the string tables; empty when missing.
    std::function<UWideString(uint32_t id)> mText;
    // Shows the owner's chat line to this machine's user.
    std::function<void(const ZVComputerPlayer& owner, const UWideString& line, uint32_t duration)> mShowChatLine;
    // Whether the player is this machine's player.
    std::function<bool(const ZVPlayer& player)> mIsLocalPlayer;
    // A call for help from the player about whom the alarm is, to an ally.
    std::function<void(ZVPlayer& ally, ZVPlayer& about, uint32_t kind, const U2DPoint<long>& at)> mOnAllyAlert;
};

struct ZVCPInteractionRecord {
    struct Sent {
        uint32_t mUnused = 0;
        uint32_t mUntil = 0;
        uint32_t mRecipient = 0;
    };
    std::map<uint32_t, Sent> mSentTexts;
    std::vector<int32_t> mLastVariants = std::vector<int32_t>(kzvcpMessageCategories, -1);
};

// The chosen text of an alarm.
struct ZVCPTextChoice {
    bool mFound = false;
    UWideString mText;
    int32_t mVariant = -1;
    bool mFromFallback = false;
};

class ZVCPPlayerInteractionManager {
public:
    ZVCPPlayerInteractionManager(ZVComputerPlayer& owner, uint32_t recordCount);
    ZVCPPlayerInteractionManager(const ZVCPPlayerInteractionManager&) = delete;
    ZVCPPlayerInteractionManager& operator=(const ZVCPPlayerInteractionManager&) = delete;
    virtual ~ZVCPPlayerInteractionManager() = default;

    bool SendChatMessage(ZVPlayer* recipient, uint32_t textID, uint32_t duration);
    // Kinds 1, 2, 3 and 5 (0 chooses no text).
    void SendAlertMessage(ZVPlayer* about, const U2DPoint<long>& at, uint32_t kind, bool toAllies, bool humansOnly,
                          const ZVAIArea* area, bool withPlace);
    ZVCPInteractionRecord* GetPlayerRecord(uint32_t number) const;
    ZVCPTextChoice ChooseTextVariant(ZVPlayer& recipient, uint32_t base, uint32_t category, bool fallback);
    bool PostMessageText(ZVPlayer* recipient, uint32_t key, uint32_t duration, const UWideString& text);
    UWideString GetCivilizationText(uint32_t base) const;
    ZVCPInteractionPeers& GetPeers() { return mPeers; }
    uint32_t mPersonalityType = 0;

private:
    void NotifyPlayers(ZVPlayer& about, const U2DPoint<long>& at, uint32_t kind, bool toAllies, bool humansOnly,
                       const ZVAIArea* area, uint32_t category, uint32_t base, bool withPlace);
    UWideString Text(uint32_t id) const;

    std::vector<std::unique_ptr<ZVCPInteractionRecord>> mPlayerRecords;
    ZVComputerPlayer* mOwner;
    ZVCPInteractionPeers mPeers;
};

// Reorders pairs as the analyzers' scramble does, whole pairs moving.
void ZVCPShuffleTextVariants(std::vector<std::pair<uint32_t, UWideString>>& pairs, uint32_t seed);
