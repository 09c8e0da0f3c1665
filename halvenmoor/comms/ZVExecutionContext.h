#pragma once
// What the two execution wrappers of game messages ask of the simulation:
// the sender's player, the communications object's selection state, and the
// few facts about the world that decide whether a message may execute. The
// simulation implements it over the world; every answer reads simulation
// state only, so every machine accepts or drops the same messages.

#include <cstdint>

class ZVMessage;
class ZVSelectionSequence;

class ZVExecutionContext {
public:
    virtual ~ZVExecutionContext() = default;

    // The communications object's selection state (the host's or the client's).
    virtual ZVSelectionSequence& GetSelectionSequence() = 0;
    // The player number of the world player whose communication slot is
    // `slot`; -1 when there is none (player 0, nature, is never given).
    virtual int FindPlayerNumberBySlot(uint8_t slot) const = 0;
    // Whether the world's player table has a player with that number.
    virtual bool GetPlayerExists(uint32_t playerNumber) const = 0;
    virtual bool GetIsHumanPlayer(uint32_t playerNumber) const = 0;
    virtual bool GetIsActiveComputerPlayer(uint32_t playerNumber) const = 0;
    // The owner's player number of a unit; -1 when there is no such unit.
    virtual int GetUnitOwner(uint32_t unitID) const = 0;
    virtual bool GetIsPointOnMap(float x, float y) const = 0;
    virtual bool GetIsTileOnMap(int32_t x, int32_t y) const = 0;
    virtual bool GetCheatCodesOn() const = 0;
    // Whether the game's speed may become `speed`: not locked, and inside
    // the range of the world constant for game speeds.
    virtual bool GetIsGameSpeedAllowed(float speed) const = 0;

    // The local player's view (used only to keep the local prediction of the
    // selection in step, never to decide a result).
    virtual bool GetIsLocalPlayer(int playerNumber) const = 0;
    virtual bool GetIsHostPlayingBack() const = 0;

    // The sender's selection is emptied and copied into its fast-selection
    // group: what an order issued against a lost selection leaves behind.
    virtual void ClearSelection(int playerNumber) = 0;
    // The local player's fast-selection group becomes a copy of its real
    // selected group.
    virtual void FollowSelection(int playerNumber) = 0;
    // Runs the message's effects.
    virtual void Execute(ZVMessage& message) = 0;
};
