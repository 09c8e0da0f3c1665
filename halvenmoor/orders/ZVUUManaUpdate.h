#pragma once
// The mana that a player's units of a unit set share: told each class of
// the set, it gives every unit of that class in the player's unit list whose
// construction is complete the same mana (units still waiting to be placed
// and unfinished ones keep theirs).

#include <cstdint>

#include "halvenmoor/calamities/ZVUnitSetFunctor.h"

class RTSPlayer;

class ZVUUManaUpdate : public ZVUnitSetFunctor {
public:
    ZVUUManaUpdate(const RTSPlayer& player, int32_t mana) : mPlayer(player), mMana(mana) {}
    // Always goes on.
    bool operator()(uint32_t unitClassNumber) override;

private:
    const RTSPlayer& mPlayer;
    int32_t mMana;
};
