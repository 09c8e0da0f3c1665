/*
 * Carries out cheats on a player's units and game result, and connects them to the cheat table and
 * the chat line. Each unit effect first copies the player's unit list, holding a reference to each
 * entry, then filters and changes the units one by one. The hooks that need a session ask for the
 * current one at each call instead of storing it, so they do nothing once it is gone. Typed text
 * takes a separate path: the chat test only turns it into an id and an argument and changes
 * nothing in the world.
 */
#include "halvenmoor/shell/ZVGameSessionCheats.h"

#include <algorithm>
#include <vector>

#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIChatBox.h"
#include "halvenmoor/shell/ZVCheatCodes.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The smallest damage of cheat 30.
constexpr int32_t kLeastCheatDamage = 50;

// Gives null both for an index past the last player and for a player that is not a ZVPlayer, so
// callers need one null test for either case.
ZVPlayer* PlayerAt(ZVWorld& world, uint32_t index)
{
    return index < world.GetPlayerCount() ? dynamic_cast<ZVPlayer*>(world.GetPlayer(index)) : nullptr;
}

// The player's units in list order, each held by one reference while the
// caller works on them (a unit that dies may leave the list).
class HeldUnits {
public:
    explicit HeldUnits(const RTSPlayer* player)
    {
        // A null player leaves the list empty, which lets the effects pass PlayerAt's result
        // straight in without a test of their own.
        if (player == nullptr) return;
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            // The whole list is walked before any effect runs, so a unit leaving the player's list
            // later cannot break the chain being followed here.
            unit->Reference();
            mUnits.push_back(unit);
        }
    }
    ~HeldUnits()
    {
        // The references are given back only when the holder leaves scope, after the caller's loop
        // has finished with the last unit.
        for (RTSUnit* unit : mUnits) unit->ReleaseReference();
    }
    // A copy would release the same references a second time in its destructor.
    HeldUnits(const HeldUnits&) = delete;
    HeldUnits& operator=(const HeldUnits&) = delete;
    const std::vector<RTSUnit*>& Get() const { return mUnits; }

private:
    std::vector<RTSUnit*> mUnits;
};

// The full part of a unit (itself for a full unit), or null.
ZVComplexUnit* FullPart(RTSUnit* unit)
{
    auto* simple = dynamic_cast<ZVUnit*>(unit);
    return simple != nullptr ? simple->GetComplexUnit() : nullptr;
}

ZVGameSession* Session() { return ZVGameSession::GetCurrent(); }

// With no session current, no player counts as local.
bool IsLocal(uint32_t player)
{
    ZVGameSession* session = Session();
    return session != nullptr && session->GetExecution().GetIsLocalPlayer(static_cast<int>(player));
}

} // namespace

void ZVCheatDestroyUnits(ZVWorld& world, uint32_t player, uint32_t executingPlayer, bool spareSelection)
{
    ZVPlayer* victim = PlayerAt(world, player);
    if (victim == nullptr) return;
    // Stays null when nothing is to be spared, which leaves the kept selection and the kept object
    // null as well.
    const ZVPlayer* keeper = spareSelection ? PlayerAt(world, executingPlayer) : nullptr;
    const ZVSelectedGroup* kept = keeper != nullptr && keeper->HasOrders() ? &keeper->GetOrders().GetSelection() : nullptr;
    const RTSUnit* keptObject = keeper != nullptr ? keeper->GetSelectedObject() : nullptr;
    const HeldUnits units(victim);
    for (RTSUnit* unit : units.Get()) {
        ZVComplexUnit* full = FullPart(unit);
        // The selected object is compared by pointer, so it is also spared when it has no full
        // part; the selection itself can only be asked about full units.
        if (spareSelection && (unit == keptObject || (full != nullptr && kept != nullptr && kept->ContainsUnit(full))))
            continue;
        if (full != nullptr) {
            // A full unit that is already dead is not killed a second time. The plain units below
            // are sent to Die without such a test.
            if (full->IsAlive()) full->Die(true, false, false, false, 0);
        } else if (auto* simple = dynamic_cast<ZVUnit*>(unit)) {
            simple->mHitPointsPending = false;
            simple->Die(true, false, false, false, 0);
        }
    }
}

void ZVCheatRechargeUnits(ZVWorld& world, uint32_t player)
{
    const HeldUnits units(PlayerAt(world, player));
    for (RTSUnit* unit : units.Get()) {
        ZVComplexUnit* full = FullPart(unit);
        if (full == nullptr || !full->IsAlive() || full->GetStats() == nullptr) continue;
        const int32_t most = full->GetStats()->mMaxMana;
        // A maximum below 1 means the unit has no points to recharge. With a maximum of 100, a
        // unit at 30 goes to 100; with a maximum of 0 its counter is left as it is.
        if (most >= 1) full->mAbilityPoints = most;
    }
}

void ZVCheatHealUnits(ZVWorld& world, uint32_t player)
{
    const HeldUnits units(PlayerAt(world, player));
    for (RTSUnit* unit : units.Get()) {
        auto* simple = dynamic_cast<ZVUnit*>(unit);
        // Units at zero hit points or below are passed over, so healing never brings one back.
        if (simple == nullptr || simple->mHitPoints <= 0) continue;
        const ZVComplexUnit* full = simple->GetComplexUnit();
        // Only a full part records construction; a plain unit has none and goes on to be healed.
        if (full != nullptr && full->mConstructionComplete == 0) continue;
        const int32_t most = simple->GetMaxHitPoints();
        // Hit points are only ever raised: 40 of 100 becomes 100, while a unit already at or above
        // its maximum is not touched.
        if (most > simple->mHitPoints) simple->SetHitPoints(most, true);
    }
}

void ZVCheatRefillUnits(ZVWorld& world, uint32_t player)
{
    const HeldUnits units(PlayerAt(world, player));
    for (RTSUnit* unit : units.Get()) {
        ZVComplexUnit* full = FullPart(unit);
        if (full == nullptr || !full->IsAlive()) continue;
        const ZVUnitClass* c = full->GetClass();
        if (c != nullptr && c->mUsesAmmunition != 0 && c->mAmmunition > 0) full->mAmmunition = c->mAmmunition;
    }
}

void ZVCheatDamageUnits(ZVWorld& world, uint32_t player)
{
    const HeldUnits units(PlayerAt(world, player));
    for (RTSUnit* unit : units.Get()) {
        ZVComplexUnit* full = FullPart(unit);
        if (full == nullptr || !full->IsAlive()) continue;
        // Half is rounded down and then raised to the minimum: 300 hit points take 150, 80 take 50
        // rather than 40, and 30 also take 50, more than the unit has left.
        full->TakeDamage(nullptr, std::max(full->mHitPoints / 2, kLeastCheatDamage), 0, false, false);
    }
}

void ZVCheatSetEndResults(ZVWorld& world, uint32_t player, bool playerWins)
{
    // Counting starts at 1, so player 0 is given no result.
    for (uint32_t i = 1; i < world.GetPlayerCount(); ++i) {
        ZVPlayer* p = PlayerAt(world, i);
        // A player who has left or already has a result keeps it, so a later cheat cannot overturn
        // an earlier outcome.
        if (p == nullptr || p->mLeftGame != 0 || p->GetQuitState() != 0) continue;
        // The two tests agree for a winner. If player 2 wins, 2 gets state 1 and the others 2; if
        // player 2 loses, 2 gets state 2 and the others 1.
        p->SetQuitState((i == player) == playerWins ? 1 : 2);
    }
}

void ZVInstallCheatHooks(ZVCheatCodes& cheats)
{
    ZVCheatHooks& h = cheats.GetHooks();
    h.isMultiplayer = [] {
        ZVGameSession* session = Session();
        return session != nullptr && session->GetServices().GetIsMultiplayerSession();
    };
    h.isLocalPlayer = IsLocal;
    // The sparing form keeps what the executing player has chosen: the
    // selection is lock-step state, the same on every machine.
    h.destroyUnits = [](uint32_t player, uint32_t executing, bool spare) {
        if (ZVGameSession* session = Session()) ZVCheatDestroyUnits(session->GetWorld(), player, executing, spare);
    };
    // The game's end: won tells this machine's result. Every machine gives
    // the players the same results first (the cheating player wins for
    // cheat 2, loses for cheat 26, everyone else the other way), so the
    // results do not depend on which machine looks.
    h.endGame = [](uint32_t player, bool won) {
        ZVGameSession* session = Session();
        // Tested before any result is set, so players are not marked won or lost when there is no
        // simulation to end.
        if (session == nullptr || session->GetSimulation() == nullptr) return;
        // Turns this machine's result into the cheating player's. For cheat 2 the cheater's
        // machine has won and local both true and the others have both false, so all pass true;
        // for cheat 26 the two differ everywhere and all pass false.
        ZVCheatSetEndResults(session->GetWorld(), player, won == IsLocal(player));
        session->GetSimulation()->EndGame(won);
    };
    // Every machine runs the cheat for the same player at the same tick, so
    // the see-everything switch is turned here as the reveal message would.
    h.makeWorldVisible = [](uint32_t player) {
        ZVGameSession* session = Session();
        ZVPlayer* p = session != nullptr ? PlayerAt(session->GetWorld(), player) : nullptr;
        if (p == nullptr) return;
        p->SetRevealAll(!p->mRevealAll);
        // The switch above is turned on every machine, but only the player's own machine redraws
        // its minimap, and only if that callback is set.
        if (IsLocal(player) && session->GetExecution().mRebuildMinimap) session->GetExecution().mRebuildMinimap();
    };
    h.toggleCheatFlag = [](uint32_t player) {
        ZVGameSession* session = Session();
        if (ZVPlayer* p = session != nullptr ? PlayerAt(session->GetWorld(), player) : nullptr)
            p->mInstantBuild = p->mInstantBuild != 0 ? 0 : 1;
    };
    h.postSystemChatLine = [](const UWideString& line) {
        if (gUserInterface != nullptr) gUserInterface->PostSystemChatLine(line, 0);
    };
    // Adapts an effect over a world and a player to a hook that takes the player alone. The
    // function pointer is captured by value because the hook outlives this call, and the world is
    // looked up each time the hook runs.
    auto onWorld = [](void (*effect)(ZVWorld&, uint32_t)) {
        return [effect](uint32_t player) {
            if (ZVGameSession* session = Session()) effect(session->GetWorld(), player);
        };
    };
    h.restoreComplexCounters = onWorld(&ZVCheatRechargeUnits);
    h.healUnits = onWorld(&ZVCheatHealUnits);
    h.refillCapacities = onWorld(&ZVCheatRefillUnits);
    h.damageUnits = onWorld(&ZVCheatDamageUnits);
    // The camera commands read the world under its lock (the chat line runs
    // on the interface thread).
    h.lookAtPoint = [](float x, float y) {
        ZVGameSession* session = Session();
        if (session == nullptr) return;
        ZVWorld& world = session->GetWorld();
        // Held until the hook returns, so the map lookup and the camera change see the same world.
        ZVReadHold hold(world.GetLock());
        const RTSMap* map = world.GetMap();
        long tileX = 0, tileY = 0;
        // The point is converted to tile coordinates, which the camera is given below; a point
        // with no tile leaves the camera where it was.
        if (map == nullptr || map->GetTileAtPoint(GE3DPoint(x, y, 0.0f), tileX, tileY) == nullptr) return;
        world.mCameraControl.MarkDirty();
        world.mCameraControl.LookAt(GEVector(float(tileX), float(tileY), 0.0f), true, true);
    };
    h.lookAtUnit = [](uint32_t id) {
        ZVGameSession* session = Session();
        if (session == nullptr) return;
        ZVWorld& world = session->GetWorld();
        ZVReadHold hold(world.GetLock());
        const auto* unit = dynamic_cast<const ZVUnit*>(world.GetUnit(id));
        // An id that no longer names a unit ends here, before the camera is marked dirty.
        if (unit == nullptr) return;
        world.mCameraControl.MarkDirty();
        world.mCameraControl.LookAt(GEVector(unit->mPosition.GetX(), unit->mPosition.GetY(), 0.0f), true, false);
    };

    // The chat line: a typed cheat word of the program's table becomes the
    // cheat message.
    ZVGetChatBoxServices().cheatCode = [](const UWideString& text, int32_t& id, int32_t& argument) {
        // Both outputs are cleared before any test, so a refused call leaves no old values with
        // the caller.
        id = 0;
        argument = 0;
        ZVGameSession* session = Session();
        if (gCheatCodes == nullptr || session == nullptr || session->GetWorld().mCheatCodesAllowed.load() == 0)
            return false;
        uint32_t cheat = 0, value = 0;
        gCheatCodes->Parse(text, cheat, value);
        id = static_cast<int32_t>(cheat);
        argument = static_cast<int32_t>(value);
        // Id 0 stands for no cheat; returning false for it tells the chat line that the text was
        // not a cheat word.
        return cheat != 0;
    };
}

void ZVRemoveCheatHooks(ZVCheatCodes& cheats)
{
    // Assigning a fresh set clears every hook at once, so a hook added to the installation needs
    // no matching line here. The chat test lives outside the table and has to be cleared
    // separately.
    cheats.GetHooks() = ZVCheatHooks();
    ZVGetChatBoxServices().cheatCode = nullptr;
}
