/*
 * Gives the computer players their turns one at a time, round-robin. A due call of Update serves
 * the player at a shared index, moves the index on and sets the next due time. SetPlayerList
 * filters the list, derives the interval and resets index and due time, and RebuildPlayerList
 * collects the world's candidates for it. ResumeTurns replaces that reset, so it has to run after
 * the list is set.
 */
#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/world/RTSWorld.h"

ZVArtificialIntelligence* gArtificialIntelligence = nullptr;

void ZVArtificialIntelligence::Update() { Update(ZVGetComputerPlayerServices().GameTime()); }

void ZVArtificialIntelligence::Update(uint32_t t)
{
    if (t < mNextUpdateTime || mComputerPlayers.empty()) return;
    if (mNextPlayerIndex >= mComputerPlayers.size()) mNextPlayerIndex = 0;
    ZVComputerPlayer* player = mComputerPlayers[mNextPlayerIndex];
    player->NoteSchedulerTurn(t);
    if (player->IsActive()) player->Update(t);
    if (++mNextPlayerIndex >= mComputerPlayers.size()) mNextPlayerIndex = 0;
    // Counted from t and not from the old due time, so a late call causes no burst of catch-up
    // turns.
    mNextUpdateTime = mUpdateInterval + t;
}

void ZVArtificialIntelligence::RebuildPlayerList(const RTSWorld& world)
{
    std::vector<ZVComputerPlayer*> players;
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(world.GetPlayer(i));
        if (ZVComputerPlayer* computer = player != nullptr ? player->GetComputerPlayer() : nullptr)
            players.push_back(computer);
    }
    SetPlayerList(std::move(players));
}

void ZVArtificialIntelligence::Clear()
{
    mComputerPlayers.clear();
    ZVGetComputerPlayerScenarioControl() = ZVCPScenarioControl{};
}

void ZVArtificialIntelligence::SetPlayerList(std::vector<ZVComputerPlayer*> players)
{
    mComputerPlayers.clear();
    for (ZVComputerPlayer* player : players)
        if (player != nullptr && !player->IsConvertingToHuman()) mComputerPlayers.push_back(player);
    // Whole milliseconds: three players give 333, seven give 142. An empty list keeps the old
    // interval, which also avoids a division by zero.
    if (!mComputerPlayers.empty()) mUpdateInterval = uint32_t(1000 / mComputerPlayers.size());
    mNextPlayerIndex = 0;
    mNextUpdateTime = 0;
}

void ZVArtificialIntelligence::ResumeTurns()
{
    bool any = false;
    uint32_t last = 0;
    for (size_t i = 0; i < mComputerPlayers.size(); ++i) {
        uint32_t turn = 0;
        // An equal turn time does not skip, so among ties the player later in the list counts as
        // the last served.
        if (!mComputerPlayers[i]->GetLastSchedulerTurn(turn) || (any && turn < last)) continue;
        any = true;
        last = turn;
        mNextPlayerIndex = uint32_t((i + 1) % mComputerPlayers.size());
    }
    if (any) mNextUpdateTime = last + mUpdateInterval;
}

unsigned long ZVArtificialIntelligence::CountActivePlayers() const
{
    unsigned long count = 0;
    for (const ZVComputerPlayer* player : mComputerPlayers)
        if (player->IsActive()) ++count;
    return count;
}

ZVComputerPlayer* ZVArtificialIntelligence::FindComputerPlayer(uint32_t playerNumber) const
{
    for (ZVComputerPlayer* player : mComputerPlayers)
        if (player->GetPlayerNumber() == playerNumber) return player;
    return nullptr;
}
