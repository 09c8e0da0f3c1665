#include "halvenmoor/shell/ZVGameSessionCombatHooks.h"

#include <cstdint>

#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/orders/ZVUUAirStrike.h"
#include "halvenmoor/orders/ZVUUBonusUnits.h"
#include "halvenmoor/orders/ZVUUClassValues.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUPackUnpack.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVUserInterface* gUserInterface;

namespace {

ZVWorld* gCombatOrdersWorld = nullptr;

// ---- the paratrooper strike ----

// A launcher's charge is the ability points its building gathers (what the
// command panel shows against the strike's cost).
int32_t* LauncherCharge(ZVComplexUnit& launcher) { return &launcher.mAbilityPoints; }

// The session's map: the extent of its tile grid (the map's tiles fill a
// diamond of it) and which of its tiles exist; the flight line leaves the
// map where the tiles end. No map, no strike.
const ZVMap* StrikeMap() { return gCombatOrdersWorld != nullptr ? gCombatOrdersWorld->GetGameMap() : nullptr; }

bool MapSize(uint32_t& width, uint32_t& height)
{
    const ZVMap* map = StrikeMap();
    if (map == nullptr) return false;
    width = height = map->GetWidth();
    return width != 0;
}

bool TileExists(uint32_t x, uint32_t y)
{
    const ZVMap* map = StrikeMap();
    return map != nullptr && map->GetTileAt(x, y) != nullptr;
}

// Aircraft fly at their class's cruise height; a missing class on the
// ground.
float FlyingHeight(int32_t classId)
{
    const ZVUnitClass* c = ZVGetUnitClass(classId);
    return c != nullptr ? c->mCruiseHeight : 0.0f;
}

// ---- packing and unpacking ----

// A building that has just deployed asks every unit on its footprint to
// move away (strict: any owner's, idle or not).
void ClearFootprint(ZVComplexUnit& building)
{
    const ZVUnitClass* c = building.GetClass();
    if (c == nullptr) return;
    ZVUUClearFootprint(&building, *c, building.GetOwner(), building.GetTileX(), building.GetTileY(), true);
}

// ---- a stolen improvement ----

constexpr long kStealText = kzvuuStealText;
constexpr int32_t kStealSound = kzvuuStealSound;

// The notice of a steal goes to this machine only when its player is the
// thief or the victim's owner: the text with both names as a system line
// and the sound once. Nothing of it reaches the world.
void AnnounceSteal(const ZVPlayer& thief, const ZVPlayer* victim)
{
    ZVGameSession* session = ZVGameSession::GetCurrent();
    if (session == nullptr) return;
    ZVWorldExecution& execution = session->GetExecution();
    const bool thiefHere = execution.GetIsLocalPlayer(static_cast<int>(thief.GetPlayerNumber()));
    const bool victimHere = victim != nullptr && execution.GetIsLocalPlayer(static_cast<int>(victim->GetPlayerNumber()));
    if (!thiefHere && !victimHere) return;
    const UWideString format = execution.Text(kStealText);
    if (format.GetLength() != 0 && execution.mShowSystemLine)
        execution.mShowSystemLine(
            ZVFormatText(format, {thief.GetName(), victim != nullptr ? victim->GetName() : UWideString()}));
    if (execution.mPlaySound) execution.mPlaySound(kStealSound);
}

// The panels show the changed values (posted, never waited for).
void RefreshMainGame()
{
    if (gUserInterface != nullptr) gUserInterface->PostInvalidateMainGame();
}

} // namespace

void ZVInstallCombatOrderHooks(ZVWorld& world)
{
    gCombatOrdersWorld = &world;
    // The strike's record (its cost and aircraft count) is a value of the
    // launcher's class that the class table does not load; without it no
    // class has a strike, which is what the unset record answers.
    ZVAirStrikeServices& strike = ZVGetAirStrikeServices();
    strike.mCharge = &LauncherCharge;
    strike.mMapSize = &MapSize;
    strike.mTileExists = &TileExists;
    strike.mFlyingHeight = &FlyingHeight;
    // The bonus byte, the definition value and the flag byte that single
    // out bonus classes are not among the values the class table loads; the
    // unset test (every mobile class of a usable technology) stands for
    // them until it does.
    // The switching record (switch mode, the zones of both forms) is not
    // loaded either, so every class reads the all-zero record as unset. The
    // region test is left unset too: the map analysis holds no per-class
    // refusal, and its regions split the map by the terrain a unit stands
    // on, which is the unset test of the tile's terrain.
    ZVPackUnpackServices& pack = ZVGetPackUnpackServices();
    // The game's site test of a building: every footprint tile on the map
    // and placeable for the player (terrain, slope, exploration, blocking
    // units, no-build zones).
    pack.mBuildingPlaceable = &ZVUUIsBuildingPlaceable;
    pack.mClearFootprint = &ClearFootprint;
    ZVUUStealHooks& steal = ZVGetStealHooks();
    steal.mAnnounce = &AnnounceSteal;
    steal.mRefreshMainGame = &RefreshMainGame;
    // The reach values (a shot's hit radius and lead, the crews) are carried
    // by neither the class nor its stats; the unset hook's zeros and a crew
    // cap of 1 are their values.
}

void ZVRemoveCombatOrderHooks()
{
    ZVGetAirStrikeServices() = ZVAirStrikeServices();
    ZVGetBonusUnitServices() = ZVBonusUnitServices();
    ZVGetPackUnpackServices() = ZVPackUnpackServices();
    ZVGetStealHooks() = ZVUUStealHooks();
    ZVGetReachHooks() = ZVReachHooks();
    gCombatOrdersWorld = nullptr;
}
