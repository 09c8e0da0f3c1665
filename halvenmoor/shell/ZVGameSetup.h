#pragma once
// The game's session on this machine for real play: one selection sequence,
// one game session (the bindings between the world, the simulation and the
// game messages) and one simulation thread, made when the interface starts
// and ended with it; and the services the interface thread's game start,
// end and display handlers use, filled from the shell's parts.

class ZVPhysics;
class ZVGameSession;
class ZVUserInterface;

class ZVGameSetup {
public:
    // A load that failed on the pre-loading thread: the half-built game is
    // cleared on the interface thread (posted there when called elsewhere).
    static void CleanUpFailedLoad();
};

// Makes the session of play (nothing when it exists). startThread false
// keeps the simulation without a thread of its own (tests run its steps).
void ZVStartPlaySession(bool startThread = true);
void ZVStopPlaySession();
ZVGameSession* ZVGetPlaySession();
ZVPhysics* ZVGetPlaySimulation();

// Fills the interface's game start, end and display services.
void ZVInstallGameLifecycle(ZVUserInterface& ui);
