#pragma once
// The computer players' scheduler: one computer player thinks per due tick,
// in world player order, so that each thinks about once a second of game
// time whatever their number. Its list is rebuilt for every new or loaded
// game (it is not saved); players stay listed for the whole game, an
// inactive one using up its turn.

#include <cstdint>
#include <vector>

class RTSWorld;
class ZVComputerPlayer;

class ZVArtificialIntelligence {
public:
    ZVArtificialIntelligence() = default;
    virtual ~ZVArtificialIntelligence() = default;

    // The simulation step's call: at the game time (ms), the next listed
    // player thinks when its turn is due.
    void Update();
    void Update(uint32_t gameTime);
    // The world's computer players (those not about to become human), in
    // slot order; the interval becomes 1000 / their number and the next
    // turn is due at once.
    void RebuildPlayerList(const RTSWorld& world);
    // The list given, under the same rules.
    void SetPlayerList(std::vector<ZVComputerPlayer*> players);
    // A loaded game's turns go on where the saved game's were: one interval
    // after the listed player whose turn came last, with the player after
    // it. Nothing when no listed player has had a turn (a new game).
    void ResumeTurns();
    // Empties the list; a cleared world holds no scenario that controls
    // the computer players.
    void Clear();
    // The listed computer players that think on their turns (active ones).
    unsigned long CountActivePlayers() const;
    uint32_t GetActiveComputerPlayerCount() const { return uint32_t(CountActivePlayers()); }
    // The listed computer player of the number, or null.
    ZVComputerPlayer* FindComputerPlayer(uint32_t playerNumber) const;

    const std::vector<ZVComputerPlayer*>& GetComputerPlayers() const { return mComputerPlayers; }
    uint32_t GetUpdateInterval() const { return mUpdateInterval; }
    uint32_t GetNextUpdateTime() const { return mNextUpdateTime; }
    uint32_t GetNextPlayerIndex() const { return mNextPlayerIndex; }

private:
    std::vector<ZVComputerPlayer*> mComputerPlayers; // not owned
    uint32_t mUpdateInterval = 1000;
    uint32_t mNextUpdateTime = 0;
    uint32_t mNextPlayerIndex = 0;
};

// Made at start-up, deleted at shutdown; null outside.
extern ZVArtificialIntelligence* gArtificialIntelligence;
