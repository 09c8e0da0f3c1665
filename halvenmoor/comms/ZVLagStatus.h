#pragma once
// The players whose machines hold the game back, as this machine last heard
// of them: the host sends a lag-status message whenever that set changes
// (its word is a mask in a game of several machines: bit p - 1 for player
// p). The message is executed as it arrives, on the receiving thread; the
// HUD reads the mask on its beat. Nothing of the simulation reads it.

#include <cstdint>

class NEMessage;

// The mask of the last lag-status message (0: nobody lags).
uint16_t ZVGetLaggingPlayers();
// A received lag-status message keeps its word; any other message is
// ignored.
void ZVNoteLagStatus(const NEMessage& message);
// Nobody lags (a new game's HUD starts clear).
void ZVClearLaggingPlayers();

// Told of every lag-status message as it arrives (on the receiving thread):
// its word and its flag. Null: nobody is told.
using ZVLagStatusListener = void (*)(uint16_t lag, bool flag);
void ZVSetLagStatusListener(ZVLagStatusListener listener);
