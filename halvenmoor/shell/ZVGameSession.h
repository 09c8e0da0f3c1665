#pragma once
// The bindings a running game needs between its parts, made once for a
// session and undone when it ends: the simulation's services over the
// world, the game messages' execution over the communications object's
// selection sequence, and the hooks the units, their combat and their goals
// call (the map, the lock-step generator, the owners' upgrades, the path
// requests, the attack goals, the class state handler). Each start of a
// game rebinds what follows the world's map and players.
//
// Installing a session also makes it the world's start hook, the shell's
// adoption seams (a new game from the pre-loading thread, a saved game from
// the save/load thread) and the save's simulation object; the destructor
// takes every hook out again.

#include <memory>

class ZVPhysics;
class ZVSelectionSequence;
class ZVWorld;
class ZVWorldExecution;
class ZVWorldPhysicsServices;

class ZVGameSession {
public:
    ZVGameSession(ZVWorld& world, ZVSelectionSequence& sequence);
    ZVGameSession(const ZVGameSession&) = delete;
    ZVGameSession& operator=(const ZVGameSession&) = delete;
    ~ZVGameSession();

    ZVWorldPhysicsServices& GetServices() { return *mServices; }
    ZVWorldExecution& GetExecution() { return *mExecution; }
    ZVWorld& GetWorld() { return mWorld; }

    // The simulation object the session drives (not owned; null: none).
    // Its generator becomes the units' lock-step generator, and it becomes
    // gPhysicsThread while attached.
    void AttachSimulation(ZVPhysics* physics);
    ZVPhysics* GetSimulation() const { return mPhysics; }

    // The world holds a new game: the unit services follow its map and
    // players (the world's start calls it).
    void OnWorldInstalled();

    // The session whose hooks are installed, or null.
    static ZVGameSession* GetCurrent();

private:
    ZVWorld& mWorld;
    std::unique_ptr<ZVWorldPhysicsServices> mServices;
    std::unique_ptr<ZVWorldExecution> mExecution;
    ZVPhysics* mPhysics = nullptr;
};
