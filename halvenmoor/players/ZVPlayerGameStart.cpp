// What a player does when a game starts: its counts taken afresh and the
// powers of its civilisation registered, then applied once the world runs.

#include "halvenmoor/players/ZVPlayer.h"

void ZVPlayer::PrepareStartOfGame()
{
    RecountPopulation();
    AssignTownsAndHerdsAtStart();
}

void ZVPlayer::StartOfGame() { mCustomCivilization.ApplyDeferredPowers(*this); }

// The start's recount took what a loaded game knew of its units' arrivals;
// later recounts go by the units alone.
void ZVPlayer::FinishStartOfGame() { mLoadedArrivals.clear(); }

long ZVPlayer::RegisterCivilizationPowers()
{
    // A second start of the same record (a loaded game) must not keep the
    // late powers twice.
    mCustomCivilization.mDeferredPowers.clear();
    return mCustomCivilization.ApplyBoughtPowers(*this);
}
