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
    // Whether the power's own rule is switched on (byte 52).
    uint8_t mEnabled = 0;
    // 1: the scenario editor offers the power to its triggers (byte 53).
    uint8_t mEditorFlag = 0;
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
    // The epoch a power belongs to: its technology id when that is 0 to 13
    // (an epoch itself), otherwise the id / 1000 - 1.
    static int32_t GetPowerEpoch(const ZVCivPowerRecord& power);
    // The power handed to the player. Nothing for a power it holds or the
    // table lacks; a power of a later epoch than the player's waits in its
    // pending list (granted again when the player reaches an epoch).
    // Otherwise the power's technology is researched (not again in a
    // loaded game, whose tree holds it), power 38 + n sets the player's
    // ability flag n, the power's own effect follows and the player's
    // values of the classes of the power's unit set take its values.
    static void GrantCivPower(ZVPlayer& player, uint32_t powerId);
    // The power taken back from a player holding it: its technology is no
    // longer researched and the technology's research effects are undone,
    // the flag is cleared and the power's own effect and class values are
    // undone. A pending power stays pending; a power not held changes
    // nothing.
    static void RevokeCivPower(ZVPlayer& player, uint32_t powerId);
    // The game variant's own limit of gatherers at one resource: where every
    // player's limit starts, what powers 48 and 64 raise it from and what
    // revoking either sets it back to. The game-variant records hold no such
    // value, so every variant gives the default.
    static int32_t GetGameVariantLimit();
    // The players' and the custom civilisations' hands for powers, which
    // find the player by its number (the player services) or its table
    // index (the custom civilisations) in the game's world; and their
    // removal.
    static void InstallPowerServices();
    static void RemovePowerServices();
};
