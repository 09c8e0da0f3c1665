// The Game family (the whole game: time of day, cycle time, cinematics, the
// game counter, weather, the next scenario) and the Trigger family (another
// trigger switched on or off, its fired mark set or cleared).

#include <numeric>

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Stands in the caster argument of the location and unit casts below, since no unit casts them.
constexpr uint32_t kNoCaster = 0xFFFFFFFFu;

// One tile of the area, drawn from the shared generator as every machine
// draws it; false when the area has none.
bool DrawAreaTile(ZVScenarioManager& manager, ZVSMArea& area, ZVSMTile& out)
{
    std::vector<ZVSMTile> tiles;
    area.GetTiles(manager, tiles);
    if (tiles.empty()) return false;
    std::vector<uint32_t> order(tiles.size());
    std::iota(order.begin(), order.end(), 0u);
    // The whole index list is shuffled and its first entry taken, so the tile list must be the
    // same on every machine for the same tile to come out. An area without tiles has returned
    // before this and takes nothing from the generator.
    manager.Shuffle(order);
    out = tiles[order[0]];
    return true;
}

// Whether a player may cast the calamity there without a caster.
bool MayCast(const ZVCalamityClass& calamity, const void* target, int32_t x, int32_t y, int32_t player)
{
    const ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    // Only an answer of 0 permits the cast. While the hook is not set the answer is no, so
    // location and unit calamities are not cast at all; global ones do not ask.
    return calamities.mCanCastWithoutCaster && calamities.mCanCastWithoutCaster(calamity, target, x, y, uint32_t(player)) == 0;
}

} // namespace

void ZVSMEffect::ExecuteCalamity(ZVScenarioManager& manager, ZVSMObject* object, ZVSMArea* area)
{
    // A type of 0 means a random one. It is drawn once, ahead of the player loop, so all the
    // players cast the same calamity. A number that has no class ends the effect just below.
    const uint32_t type = mCalamity != 0 ? mCalamity : uint32_t(manager.DrawBetween(1, 110));
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    const ZVCalamityClass* calamity = calamities.GetCalamityClass(type);
    if (calamity == nullptr) return;
    std::vector<int32_t> players;
    manager.GetPlayersOfSelector(mPlayers, &players, false);
    // When the effect asks for an area that is missing, off the map or anywhere, this is false and
    // the unit list stays empty too, so a location calamity then strikes nothing.
    const bool atArea = mUseArea != 0 && area != nullptr && !area->IsOffMap() && !area->IsAnywhere();
    // The object's units that exist, refreshed once.
    std::vector<const ZVUnit*> units;
    // Units are gathered only when the effect does not use an area, so target type 3, which reads
    // nothing but this list, casts nothing for an area.
    if (mUseArea == 0 && object != nullptr && object->UpdateUnits(manager, false, true)) {
        std::vector<uint32_t> ids;
        object->GetUnits(ids);
        for (uint32_t id : ids)
            if (const auto* u = dynamic_cast<const ZVUnit*>(manager.GetWorld().GetUnit(id))) units.push_back(u);
    }
    for (int32_t p : players) {
        if (p < 0) continue;
        switch (calamity->GetTargetType()) {
        case 1: calamities.CastGlobalCalamity(type, 0, uint32_t(p)); break;
        case 2:
            if (atArea) {
                // One tile of the area, drawn as every machine draws it.
                ZVSMTile tile;
                // The draw lies inside the player loop, so each player gets a tile of their own,
                // and it comes before the permission test, so a refused cast has still used its
                // draw. The break leaves only the switch; the next player is still served.
                if (!DrawAreaTile(manager, *area, tile)) break;
                if (MayCast(*calamity, nullptr, tile.x, tile.y, p))
                    calamities.CastLocationCalamity(type, kNoCaster, GE3DPoint(float(tile.x), float(tile.y), 0.0f), uint32_t(p));
            } else {
                for (const ZVUnit* u : units)
                    if (MayCast(*calamity, u, u->GetTileX(), u->GetTileY(), p))
                        calamities.CastLocationCalamity(type, kNoCaster, u->GetPosition3D(), uint32_t(p));
            }
            break;
        case 3:
            for (const ZVUnit* u : units)
                if (MayCast(*calamity, u, u->GetTileX(), u->GetTileY(), p))
                    calamities.CastUnitCalamity(type, kNoCaster, u->GetID(), uint32_t(p));
            break;
        default: break;
        }
    }
}

// One table of hooks, built on the first call and shared by every caller. It is returned by a
// writable reference so that the hooks can be filled in from outside; the callers here test each
// hook before calling it.
ZVSMGameServices& ZVGetScenarioGameServices()
{
    static ZVSMGameServices services;
    return services;
}

ZVSMComputerPlayers& ZVGetScenarioComputerPlayers()
{
    static ZVSMComputerPlayers players;
    return players;
}

void ZVScenarioManager::EndScenario(int32_t outcome)
{
    mCinematicEnding = mCinematicFinishing = 0;
    // Set before the hooks run, so that a GameEnded call made from inside one of them finds the
    // end already announced and returns.
    mEndAnnounced = 1;
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    if (services.stopSounds) services.stopSounds();
    if (services.endScenario) services.endScenario(outcome);
    if (mCinematicPlaying != 0) {
        mCinematicPlaying = 0;
        GetWorld().mCinematicMode = 0;
        // A saved speed of 0 counts as none saved, and the current speed is then kept.
        if (mSavedGameSpeed != 0.0f) {
            GetWorld().SetGameSpeed(mSavedGameSpeed);
            GetWorld().ApplyGameSpeed();
        }
    }
    if (mAnimationManager != nullptr) mAnimationManager->StopAllAnimations();
}

void ZVScenarioManager::OfferLoadedEnd() const
{
    // State 1 is the won state that the next scenario effect sets; any other state offers nothing.
    if (mGameOverState != 1) return;
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    if (services.offerEnd) services.offerEnd(1);
}

void ZVScenarioManager::GameEnded(bool won)
{
    // Only the first end is announced. EndScenario sets the same mark, so an end brought about by
    // an effect also silences this one. The hook receives 1 for a win and 2 for a loss.
    if (mEndAnnounced != 0) return;
    mEndAnnounced = 1;
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    if (services.gameEnded) services.gameEnded(won ? 1 : 2);
}

void ZVSMEffect::ExecuteGraphicEffect(ZVScenarioManager& manager)
{
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    // An exact 0 becomes a millionth of a second, so the start hooks are not handed a duration of
    // zero.
    const float seconds = mFloatValue == 0.0f ? 0.000001f : mFloatValue;
    ZVSMObject* object = manager.GetObject(mObject);
    ZVSMArea* area = manager.GetArea(mArea);
    const bool usableArea = area != nullptr && !area->IsOffMap() && !area->IsAnywhere();
    if (mUseArea == 0) {
        if (object == nullptr || !object->UpdateUnits(manager, false, true)) return;
        std::vector<uint32_t> ids;
        object->GetUnits(ids);
        if (mFlag != 0) {
            if (services.stopUnitEffects) services.stopUnitEffects(mText, ids);
            return;
        }
        if (!services.startUnitEffect) return;
        // mValueA counts from one, with 0 for no choice: 3 gives list 2 and takes the point from
        // mValueB as it stands, while 0 gives -1 for both, whatever mValueB holds.
        const int32_t list = mValueA != 0 ? int32_t(mValueA) - 1 : -1;
        const int32_t point = mValueA != 0 ? int32_t(mValueB) : -1;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (manager.GetWorld().GetUnit(ids[i]) == nullptr) continue;
            // Each unit is paired with the one after it in the list: ids 7, 9 and 12 start effects
            // for 7 with 9, 9 with 12, and 12 with the no-unit value.
            const uint32_t second = i + 1 < ids.size() ? ids[i + 1] : 0xFFFFFFFFu;
            services.startUnitEffect(mText, ids[i], second, seconds, list, point);
        }
        return;
    }
    if (!usableArea) return;
    if (mFlag != 0) {
        // Starting picks one tile at random and does not record it here, so stopping hands over
        // all the tiles of the area.
        std::vector<ZVSMTile> tiles;
        area->GetTiles(manager, tiles);
        std::vector<std::pair<int32_t, int32_t>> at;
        for (const ZVSMTile& t : tiles) at.emplace_back(t.x, t.y);
        if (services.stopPointEffects) services.stopPointEffects(mText, at);
        return;
    }
    // The tile is drawn on every machine alike; only the effect is local.
    ZVSMTile drawn;
    if (!DrawAreaTile(manager, *area, drawn)) return;
    auto* map = dynamic_cast<ZVMap*>(manager.GetWorld().GetMap());
    // The sign is tested before the casts, because a negative coordinate would turn into a huge
    // unsigned one.
    RTSTile* tile = map != nullptr && drawn.x >= 0 && drawn.y >= 0 ? map->GetTileAt((unsigned long)drawn.x, (unsigned long)drawn.y)
                                                                   : nullptr;
    GE3DPoint point;
    // A missing map leaves the tile null as well, so this first test also guards the use of the
    // map after it.
    if (tile == nullptr || !map->GetTilePoint((unsigned long)drawn.x, (unsigned long)drawn.y, point)) return;
    const uint32_t kind = tile->GetTerrainKind();
    // On terrain kinds 1 and 10 the effect sits at height 0 instead of the point's own height.
    // Only the height comes from the point; x and y stay in tile coordinates.
    const float z = kind == 1 || kind == 10 ? 0.0f : point.GetZ();
    // The hook is tested last on purpose of order: a test before the draw would let a machine
    // without the hook fall out of step with the shared generator.
    if (services.startPointEffect) services.startPointEffect(mText, float(drawn.x), float(drawn.y), z, seconds);
}

// Fields change their meaning with the kind: mHour is an hour for the time of day, a speed step
// for a cinematic and an action for the counter, and mFlag is reused in the same way. A change to
// one of them has to be checked against each case.
void ZVSMEffect::ExecuteGameKind(ZVScenarioManager& manager)
{
    ZVWorld& world = manager.GetWorld();
    const ZVSMGameServices& services = ZVGetScenarioGameServices();
    switch (mGameKind) {
    // The factor is 1/24, so the result is a fraction of a day from 0 up to below 1: hour 6 gives
    // 24 % 24 = 0, hour 12 gives 6 / 24 = 0.25 and hour 0 gives 18 / 24 = 0.75.
    case kDayNight:
        // Hour 6 is the day's start: 18 hours on from midnight.
        world.SetTimeOfDay(float((mHour + 18u) % 24u) * 0.0416666679f);
        break;
    case kCycleTime:
        if (services.setCycleTime) services.setCycleTime(mTime > 0, float(mTime));
        break;
    case kCalamity: ExecuteCalamity(manager, manager.GetObject(mObject), manager.GetArea(mArea)); break;
    case kGraphicEffect: ExecuteGraphicEffect(manager); break;
    case kStartCinematic:
        manager.mCinematicViewArea = mTargetArea;
        manager.StartCinematic();
        // Steps of a tenth starting at 0.1: 0 gives 0.1 and 9 gives normal 1.0.
        world.SetGameSpeed(float(mHour) * 0.1f + 0.1f);
        world.ApplyGameSpeed();
        manager.mCinematicUnitsActive = mFlag;
        break;
    case kEndCinematic:
        // The dialogue is seen to its end first: the effect comes again.
        if (manager.mDialogShowing == 0 && manager.GetDialogMessageCount() == 0) manager.EndCinematic();
        else manager.RearmPendingEffect(manager.GetEffectIndex(this), 0);
        break;
    // Action 0 starts a counter, 1 pauses it and 2 resumes it; any other value removes it. Pausing
    // or resuming without a counter does nothing.
    case kCounter:
        switch (mHour) {
        case 0: manager.StartCounter(mExtraText, mTime, mUseArea != 0, mFlag != 0); break;
        case 1:
            if (manager.mCounter != nullptr) manager.mCounter->Pause();
            break;
        case 2:
            if (manager.mCounter != nullptr) manager.mCounter->Resume();
            break;
        default: manager.RemoveCounter(); break;
        }
        break;
    case kAmbientWeather:
        if (services.setPrecipitation) services.setPrecipitation(mFlag);
        if (services.setAmbientSounds) services.setAmbientSounds(mOption2);
        manager.StartEnvironmentTransition(mText, mTime);
        break;
    case kLoadNextScenario:
        // Going on to the next scenario is this one won.
        manager.mGameOverState = 1;
        // The state is set before this call so that the hooks it runs already see the game as won.
        manager.EndScenario(1);
        break;
    default: break;
    }
}

void ZVSMEffect::ExecuteTriggerAction(ZVScenarioManager& manager)
{
    ZVSMTrigger* trigger = manager.GetTrigger(mTrigger);
    if (trigger == nullptr) return;
    switch (mTriggerAction) {
    // Switching on also clears the hold start, but leaves the fired mark as it was; that mark
    // changes only through actions 2 and 3.
    case 0:
        trigger->mHoldStart = 0;
        trigger->mActive = 1;
        break;
    case 1: trigger->mActive = 0; break;
    case 2: trigger->mFired = 1; break;
    case 3: trigger->mFired = 0; break;
    default: break;
    }
}

void ZVSMEffect::ExecuteAIKind(ZVScenarioManager& manager)
{
    const ZVSMComputerPlayers& ai = ZVGetScenarioComputerPlayers();
    // The whole effect is handed over, so the hook reads the fields it needs itself. Without the
    // hook the effect does nothing.
    if (ai.execute) ai.execute(*this, manager);
}
