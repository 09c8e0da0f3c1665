/*
 * Holds the powers bought for a player's civilization and the points left to spend, and carries
 * the powers out through callbacks that the game installs. Buying checks the price, records the id
 * and applies the power at once. For a record that already holds bought powers, ApplyBoughtPowers
 * runs first and sets late ones aside for ApplyDeferredPowers. Save and Load must keep the same
 * field order.
 */
#include "halvenmoor/players/ZVCustomCivilization.h"

#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"

ZVCivilizationServices& ZVGetCivilizationServices()
{
    // One instance serves the whole process, made on the first call. It is returned by reference,
    // so a callback installed through it is seen by every later caller.
    static ZVCivilizationServices services;
    return services;
}

namespace {

bool Apply(uint16_t id, uint32_t playerIndex)
{
    // With no callback installed this counts as success, so the functions below do not report an
    // error for it.
    auto apply = ZVGetCivilizationServices().applyPower;
    return apply == nullptr || apply(id, playerIndex);
}

} // namespace

uint32_t ZVCustomCivilization::GetBaseCost(uint16_t id) const
{
    float cost = 0.0f;
    auto get = ZVGetCivilizationServices().getCostValue;
    if (get == nullptr || !get(id, cost)) return 0;
    // Turns the cost into hundredths without its sign, rounded to the nearest: -1.25 becomes 125
    // and 0.125 becomes 13. Values that do not fit 32 bits, or are not finite, become the highest
    // price, because converting them directly would be undefined.
    const float scaled = std::fabs(cost * 100.0f) + 0.5f;
    if (!std::isfinite(scaled) || scaled >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(scaled);
}

uint32_t ZVCustomCivilization::GetCostStep(uint16_t id) const
{
    auto step = ZVGetCivilizationServices().getCostStep;
    return step != nullptr ? step(GetGroup(id)) : 0;
}

uint32_t ZVCustomCivilization::CountInGroup(uint16_t id, const ZVCustomCivilization* other) const
{
    // Another record's purchases can be counted in place of this one's.
    const ZVCustomCivilization& record = other != nullptr ? *other : *this;
    uint32_t count = 0;
    for (uint16_t bought : record.mBoughtPowers)
        if (GetGroup(bought) == GetGroup(id)) ++count;
    return count;
}

bool ZVCustomCivilization::CanBuyPower(uint16_t id, uint32_t* cost, const ZVCustomCivilization* other) const
{
    const uint32_t price = ComputeCost(GetBaseCost(id), GetCostStep(id), CountInGroup(id, other));
    if (cost != nullptr) *cost = price;
    auto allow = ZVGetCivilizationServices().allowCustomCivilizations;
    // Refuses only if the price exceeds the points left and the installed callback returns true.
    // With 100 points and a price of 120, a missing callback lets the purchase through. The price
    // is handed out even on refusal.
    return !(price > mPointsLeft && allow != nullptr && allow());
}

bool ZVCustomCivilization::BuyPower(uint16_t id, uint32_t playerIndex, bool pay)
{
    // Without pay, the power is applied but neither charged nor recorded, so Save does not write
    // it.
    if (pay) {
        uint32_t cost = 0;
        if (!CanBuyPower(id, &cost, nullptr)) return false;
        // Without the budget rule a price may exceed what is left.
        mPointsLeft = cost <= mPointsLeft ? mPointsLeft - cost : 0;
        mBoughtPowers.push_back(id);
    }
    Apply(id, playerIndex);
    mUntouched = 0;
    return true;
}

bool ZVCustomCivilization::BuyPowers(const std::vector<uint16_t>& ids, uint32_t playerIndex, bool pay)
{
    bool all = true;
    for (uint16_t id : ids) {
        if (!BuyPower(id, playerIndex, pay)) {
            // Stops at the first refusal. Powers bought before it stay bought, and the player is
            // still updated below.
            all = false;
            break;
        }
    }
    auto get = ZVGetCivilizationServices().getPlayer;
    ApplyToPlayer(get != nullptr ? get(playerIndex) : nullptr, 1);
    return all;
}

void ZVCustomCivilization::ApplyToPlayer(ZVPlayer* player, uint8_t flag)
{
    if (player == nullptr) return;
    ZVTechTree* tree = player->GetTechTree();
    if (tree == nullptr) return;
    if (mPremadeTechnology != kNoTechnology) {
        // A premade technology whose node exists is researched in place of setting the flag; if
        // the tree has no such node, the flag is set after all.
        if (ZVTechTreeNode* node = tree->GetNode(static_cast<int32_t>(mPremadeTechnology))) {
            node->Research(nullptr);
            return;
        }
    }
    tree->mAllCivilisations = flag;
}

long ZVCustomCivilization::ApplyBoughtPowers(ZVPlayer& player)
{
    for (uint16_t id : mBoughtPowers) {
        // Late powers are only noted here and do not reach the callback until ApplyDeferredPowers.
        // A failing power ends the loop with 13, leaving the ones after it unapplied.
        if (GetEntry(id) == kLateEntry) {
            mDeferredPowers.push_back(id);
            continue;
        }
        if (!Apply(id, player.GetPlayerIndex())) return 13;
    }
    return 0;
}

long ZVCustomCivilization::ApplyDeferredPowers(ZVPlayer& player)
{
    for (uint16_t id : mDeferredPowers)
        if (!Apply(id, player.GetPlayerIndex())) return 13;
    // Reached only when every power succeeded; after a failure the list is kept whole.
    mDeferredPowers.clear();
    return 0;
}

// Goes through the bought powers rather than the deferred list, so it still finds the late ones
// after that list has been emptied.
void ZVCustomCivilization::ReapplyLatePowers(uint32_t playerIndex)
{
    // The record's own player (the powers are that player's).
    for (uint16_t id : mBoughtPowers)
        if (GetEntry(id) == kLateEntry) Apply(id, playerIndex);
}

long ZVCustomCivilization::Save(FSFile& file) const
{
    // Each id is written as a full unsigned int although it is held in 16 bits, and Load reads it
    // back at that width. After the first error nothing more is written.
    long result = file.Write(static_cast<unsigned int>(mBoughtPowers.size()));
    for (size_t i = 0; i < mBoughtPowers.size() && result == 0; ++i)
        result = file.Write(static_cast<unsigned int>(mBoughtPowers[i]));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mPointsLeft));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mTotalPoints));
    if (result == 0) result = file.Write(static_cast<unsigned char>(mKept));
    if (result == 0) result = file.Write(static_cast<unsigned char>(mUntouched));
    if (result == 0) result = mName.Save(file);
    return result;
}

long ZVCustomCivilization::Load(uint32_t, uint32_t, FSFile& file)
{
    unsigned int count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    // Each id takes four bytes: a count beyond the bytes left is damage.
    if (auto* onDisk = dynamic_cast<FSFileSpec*>(&file)) {
        uint32_t length = 0;
        int32_t position = 0;
        // A count of 10 needs 40 bytes, so with 30 left the load ends with 10 before the old ids
        // are dropped. Files of another type, or without a usable length and position, skip this
        // test.
        if (onDisk->GetLength(length) == 0 && onDisk->GetPosition(position) == 0 && position >= 0 &&
            uint32_t(position) <= length &&
            uint64_t(count) * 4u > uint64_t(length) - uint32_t(position))
            return 10;
    }
    mBoughtPowers.clear();
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int id = 0;
        if ((result = file.Read(id)) != 0) return result;
        mBoughtPowers.push_back(static_cast<uint16_t>(id));
    }
    unsigned int left = 0, total = 0;
    unsigned char kept = 0, untouched = 0;
    // Each value is stored as soon as it is read, so a failure further on leaves the earlier ones
    // already replaced.
    if ((result = file.Read(left)) != 0) return result;
    mPointsLeft = left;
    if ((result = file.Read(total)) != 0) return result;
    mTotalPoints = total;
    if ((result = file.Read(kept)) != 0) return result;
    mKept = kept;
    if ((result = file.Read(untouched)) != 0) return result;
    mUntouched = untouched;
    return mName.Load(file);
}
