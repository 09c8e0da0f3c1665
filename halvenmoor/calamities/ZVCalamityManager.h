#pragma once
// The calamity manager as the world sees it: one process-wide instance that
// holds the active calamities and the calamity classes casters cast. This
// game has no calamities yet: the classes are registered by whoever has
// them (the tests), and a cast goes to the installed caster, which answers
// whether the calamity started.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"

// What a caster needs to know of a calamity class.
struct ZVCalamityClass {
    uint32_t mType = 0;
    float mRange = 0.0f;
    int32_t mCost = 0;
    // How the calamity reaches its target; kinds 1, 5, 11 and 25 are cast
    // from beside the target.
    int32_t mDeliveryKind = 0;
    // 1 global, 2 at a location, 3 on a unit.
    int32_t mTargetKind = 0;
    int32_t mKind = 0;
    // A special cast handler of the caster's class runs the cast instead.
    uint32_t mHandler = 0;
    // The string ids of its explanation: basic and advanced help.
    int32_t mHelpStringID = 0;
    int32_t mAdvancedHelpStringID = 0;
    // Cast orders: the calamity lasts this long (s); it is cast where the
    // caster stands (no target unit); every selected caster casts, not only
    // the first; its announcement lasts as long as it does.
    float mDuration = 0.0f;
    bool mCentreOnCaster = false;
    bool mEveryCaster = false;
    bool mTimedAnnouncement = false;
    bool DeliversInMelee() const
    {
        return mDeliveryKind == 1 || mDeliveryKind == 5 || mDeliveryKind == 11 || mDeliveryKind == 25;
    }
};

// A zone power's explanation: basic and advanced help string ids.
struct ZVZonePowerRecord {
    int32_t mHelpStringID = 0;
    int32_t mAdvancedHelpStringID = 0;
};

// One cast as the manager receives it.
struct ZVCalamityCast {
    int32_t mTargetKind = 0;
    uint32_t mType = 0;
    uint32_t mCasterID = 0;
    uint32_t mTargetID = 0xFFFFFFFF;
    GE3DPoint mPoint{0, 0, 0};
    uint32_t mPlayerNumber = 0;
};

class ZVCalamityManager {
public:
    static ZVCalamityManager& GetSingleton();

    // Deletes every active calamity.
    void DeleteActiveCalamities() { mActiveCount = 0; }
    // Every active calamity adds, or withdraws, its line of sight.
    void ApplyAllSight() {}
    void RemoveAllSight() {}
    unsigned GetActiveCalamityCount() const { return mActiveCount; }
    // A player's units withdrew, or applied again, their effects on tiles.
    void OnPlayerEffectsWithdrawn(const void* player) { (void)player; }
    void OnPlayerEffectsReapplied(const void* player) { (void)player; }

    // The class of a calamity type, or null.
    const ZVCalamityClass* GetCalamityClass(uint32_t type) const;
    void SetCalamityClass(const ZVCalamityClass& calamityClass) { mClasses[calamityClass.mType] = calamityClass; }
    void ClearCalamityClasses() { mClasses.clear(); }
    // The zone-power table, by power index; null outside it.
    const ZVZonePowerRecord* GetZonePower(uint32_t index) const
    {
        return index < mZonePowers.size() ? &mZonePowers[index] : nullptr;
    }
    void SetZonePowers(std::vector<ZVZonePowerRecord> powers) { mZonePowers = std::move(powers); }

    // The casts; true when the calamity started (it then counts as active).
    bool CastGlobalCalamity(uint32_t type, uint32_t casterID, uint32_t playerNumber);
    bool CastLocationCalamity(uint32_t type, uint32_t casterID, const GE3DPoint& point, uint32_t playerNumber);
    bool CastUnitCalamity(uint32_t type, uint32_t casterID, uint32_t targetID, uint32_t playerNumber);
    // Where casts go; unset, every cast is refused.
    std::function<bool(const ZVCalamityCast& cast)> mCaster;
    // 0 when a player may cast the calamity without a caster at the tile
    // (at the target unit, or none); unset, every such cast is refused.
    std::function<int32_t(const ZVCalamityClass& calamity, const void* target, int32_t tileX, int32_t tileY,
                          uint32_t playerNumber)>
        mCanCastWithoutCaster;

private:
    ZVCalamityManager() = default;
    bool Cast(const ZVCalamityCast& cast);

    std::map<uint32_t, ZVCalamityClass> mClasses;
    std::vector<ZVZonePowerRecord> mZonePowers;
    unsigned mActiveCount = 0;
};
