#pragma once
// The cursor the in-game form arms its calamity targeting with: a copy of
// the calamity class aimed at a tile, or at a unit on its tile, by every
// caster it is given (each one must be able to cast there, with its mana
// and its range) or, with none, by the player itself. Its pointers are the class record's values 256
// (state 0) and 260 (state 1); its radius the class's area radius.

#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/uishell/ZVGameActions.h"

class ZVCalamityClass;
class ZVComplexUnit;
class ZVPlayer;

class ZVHUDCalamityCursor : public ZVCalamityCursor {
public:
    // The player is the one who casts without a caster (not owned).
    ZVHUDCalamityCursor(const ZVCalamityClass& calamity, const ZVPlayer* player);
    ZVHUDCalamityCursor(const ZVHUDCalamityCursor&) = delete;
    ZVHUDCalamityCursor& operator=(const ZVHUDCalamityCursor&) = delete;
    ~ZVHUDCalamityCursor() override;

    // The casters (one reference each); empty: the player casts.
    void SetCasters(const std::vector<ZVComplexUnit*>& casters);
    size_t GetCasterCount() const { return mCasters.size(); }
    const ZVCalamityClass& GetCalamityClass() const { return *mCalamity; }

    bool IsValidTarget(uint32_t tileX, uint32_t tileY) const override;
    // The same test with the unit the cast aims at (found in the world by
    // its id; none when it is not there), as the class's check of a cast.
    bool IsValidTargetUnit(uint32_t unitID, uint32_t tileX, uint32_t tileY) const override;
    bool IsValidTargetUnit(const ZVComplexUnit* target, uint32_t tileX, uint32_t tileY) const;
    uint32_t GetPointer(uint32_t state) const override;
    float GetRadius() const override;
    // A calamity aimed at a unit, or of kind 58, takes the unit under the
    // mouse.
    bool TakesTargetUnit() const override;
    // As the class's pick: ids 84, 108 and 109 of the unit calamities.
    bool LeavesOutUntargetable() const override;

private:
    void ReleaseCasters();

    std::unique_ptr<ZVCalamityClass> mCalamity;
    const ZVPlayer* mPlayer;
    std::vector<ZVComplexUnit*> mCasters; // one reference each
};
