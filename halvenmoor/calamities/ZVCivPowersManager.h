#pragma once
// The civilisation powers 38 to 97 ("db\dbcivpowers.dat"): record i holds
// power 38 + i; a record counts only when its id is above 0 and equals that.

#include <cstddef>
#include <cstdint>

class ZVPlayer;

struct ZVCivPowerRecord {
    uint32_t mUnused = 0;
    int32_t mPowerID = 0;
    int32_t mNameStringID = 0;
    int32_t mUnitSetID = 0;
    int32_t mSecondUnitSetID = 0;
    int32_t mTechnologyID = 0;
    int32_t mValue1 = 0;
    int32_t mValue2 = 0;
    int32_t mValue3 = 0;
    float mFactor1 = 0.0f;
    float mFactor2 = 0.0f;
    float mFactor3 = 0.0f;
};

class ZVCivPowersManager {
public:
    static constexpr int32_t kFirstPower = 38;
    static constexpr int32_t kLastPower = 97;
    // True with the record for a power that the table holds; false with a
    // record of zeros otherwise.
    static bool GetPower(int32_t powerId, ZVCivPowerRecord& out);
    // The power used as the radius of the resource finders.
    static constexpr int32_t kResourceFinderPower = 45;
    // The unit set whose units look for resources.
    static constexpr int32_t kResourceFinderSet = 257;
    // What granting a power does to the player's sight: the resource finder
    // briefly shows the player (and its allies) the resources around every
    // own unit of the finder set, as far as the record's first factor; not
    // while a game is saved or loaded. Other powers change no sight; a
    // power the table lacks does nothing.
    static void ApplyGrantSight(ZVPlayer& player, int32_t powerId);
    // A power handed to the player: power 38 + n sets the player's ability
    // flag n, which the rules that depend on the power test, and the power's
    // sight is granted. False, changing nothing, for an id outside 38 to 97.
    static bool ApplyPower(ZVPlayer& player, int32_t powerId);
    // The power taken back: its ability flag is cleared (ids outside 38 to
    // 97 do nothing).
    static void WithdrawPower(ZVPlayer& player, int32_t powerId);
    // The players' and the custom civilisations' hands for powers, which
    // find the player by its number (the player services) or its table
    // index (the custom civilisations) in the game's world; and their
    // removal.
    static void InstallPowerServices();
    static void RemovePowerServices();
};
