// What a player does when a game starts: its counts taken afresh and the
// powers of its civilisation registered, then applied once the world runs.

#include "halvenmoor/players/ZVPlayer.h"

void ZVPlayer::PrepareStartOfGame()
{
    RecountPopulation();
    AssignTownsAndHerdsAtStart();
}

void ZVPlayer::StartOfGame() { mCustomCivilization.ApplyDeferredPowers(*this); }

void ZVPlayer::FinishStartOfGame() {}

long ZVPlayer::RegisterCivilizationPowers()
{
    // A second start of the same record (a loaded game) must not keep the
    // late powers twice.
    mCustomCivilization.mDeferredPowers.clear();
    return mCustomCivilization.ApplyBoughtPowers(*this);
}
