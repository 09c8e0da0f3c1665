#pragma once
// The civilisation a player plays: the civilisation powers bought from a
// point budget, a name and, for a premade civilisation, the technology that
// stands for it. A power id is 16 bits: its group is id >> 7, its entry the
// low 7 bits. The powers of entry 21 wait until the world starts (deferred)
// and are applied again when the world resets its players.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFile;
class ZVPlayer;

// What the record needs of the civilisation-power rules.
struct ZVCivilizationServices {
    // The entry's cost value (false: no such group).
    bool (*getCostValue)(uint16_t id, float& cost) = nullptr;
    // The group's cost step.
    uint32_t (*getCostStep)(uint32_t group) = nullptr;
    // Applies the power to the player of that table index; false when it
    // cannot be applied.
    bool (*applyPower)(uint16_t id, uint32_t playerIndex) = nullptr;
    // Whether the game in progress lets players buy custom civilisations.
    bool (*allowCustomCivilizations)() = nullptr;
    // The player of a table index, or null.
    ZVPlayer* (*getPlayer)(uint32_t index) = nullptr;
};
ZVCivilizationServices& ZVGetCivilizationServices();

class ZVCustomCivilization {
public:
    static constexpr uint32_t kNoTechnology = 100000;
    static constexpr uint32_t kLateEntry = 21;

    static uint32_t GetGroup(uint16_t id) { return id >> 7; }
    static uint32_t GetEntry(uint16_t id) { return id & 0x7Fu; }

    uint32_t GetBaseCost(uint16_t id) const;
    uint32_t GetCostStep(uint16_t id) const;
    // Powers of the id's group in the other record's list (this one's when
    // null).
    uint32_t CountInGroup(uint16_t id, const ZVCustomCivilization* other) const;
    static uint32_t ComputeCost(uint32_t base, uint32_t step, uint32_t count) { return base + step * count; }
    // False only when the cost is above the points left and custom
    // civilisations are on; cost (when given) receives the price.
    bool CanBuyPower(uint16_t id, uint32_t* cost, const ZVCustomCivilization* other) const;
    // With pay: priced, paid and recorded (false, nothing changed, when it
    // cannot be bought). Applied in every case.
    bool BuyPower(uint16_t id, uint32_t playerIndex, bool pay);
    // BuyPower for each id until one fails; then ApplyToPlayer with 1.
    bool BuyPowers(const std::vector<uint16_t>& ids, uint32_t playerIndex, bool pay);
    void ApplyToPlayer(ZVPlayer* player, uint8_t flag);
    // 0, or 13 when a power could not be applied (the walk stops there).
    long ApplyBoughtPowers(ZVPlayer& player);
    long ApplyDeferredPowers(ZVPlayer& player);
    // Entry-21 powers of the record's own player, applied again.
    void ReapplyLatePowers(uint32_t playerIndex);

    long Save(FSFile& file) const;
    // Counts are checked against the bytes left; the first failing read
    // ends it (the record keeps what was read before).
    long Load(uint32_t major, uint32_t minor, FSFile& file);

    void SetPoints(uint32_t points) { mPointsLeft = mTotalPoints = points; }
    void SetName(const UWideString& name)
    {
        mName = name;
        mUntouched = 0;
    }

    std::vector<uint16_t> mBoughtPowers;
    std::vector<uint16_t> mDeferredPowers;
    UWideString mName;
    uint32_t mPointsLeft = 0;
    uint32_t mTotalPoints = 0;
    uint32_t mPremadeTechnology = kNoTechnology;
    uint8_t mKept = 1;
    uint8_t mUntouched = 1;
};
