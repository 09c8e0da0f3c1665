#pragma once
// Changes to a player's values of a unit class: stealing one improvement of
// another player's class values (a stealing charge is used up), and raising
// a class's maximum hit points with every unit of the class rescaled.

#include <cstdint>
#include <functional>

class ZVPlayer;
class ZVUnit;
class ZVUnitClassUpgrade;

// The counted item whose count is the steals a player has left.
inline constexpr int32_t kzvuuStealChargeItem = 8155;
// An improvement entry that has been taken.
inline constexpr int32_t kzvuuStolenImprovementMark = 100000;
// The steal announcement's text and sound.
inline constexpr int32_t kzvuuStealText = 33199;
inline constexpr int32_t kzvuuStealSound = 1295;

// What a steal tells the local player (the interface installs it): the
// thief and the victim's owner, when the local player is one of them.
struct ZVUUStealHooks {
    std::function<void(const ZVPlayer& thief, const ZVPlayer* victim)> mAnnounce;
    std::function<void()> mRefreshMainGame;
};
ZVUUStealHooks& ZVGetStealHooks();

// True when the thief, holding a stealing charge, took entry index of the
// improvement list of the unit's class values; false (nothing changed) for
// a missing unit, an index outside the list or an entry already taken.
bool ZVUUStealImprovement(uint32_t unitId, int32_t index, ZVPlayer& thief, bool announce);

// Raises the record's maximum hit points by factor times the class's base
// hit points and rescales the player's units of the class (not while a game
// is saved or loaded, nor without `rescaleUnits`). Nothing for a base of 0
// or less.
void ZVUUUpgradeHitPoints(ZVUnitClassUpgrade& record, int32_t classId, float factor, ZVPlayer& player,
                          bool rescaleUnits = true);

// One unit's hit points scaled by the factor (units of the class only).
class ZVHitPointUpgrader {
public:
    ZVHitPointUpgrader(int32_t classId, float factor) : mClassId(classId), mFactor(factor) {}
    virtual ~ZVHitPointUpgrader() = default;
    virtual void Apply(ZVUnit& unit) const;

private:
    int32_t mClassId;
    float mFactor;
};
