// The Player family: victory and defeat, diplomacy, resources and the other
// player values, what a player sees, objectives, the civilisation's name and
// the local player's camera fades. Execute runs a kind once for each player
// its selector lists.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Applies one scenario effect to one player at a time. ExecutePlayerKind switches on mPlayerKind
// and either changes the player on the spot or hands over to the method for values, technology,
// sight or flares. The effect's fields are shared between kinds and change meaning with them:
// mUseAreaB picks the whole map, turns sharing on, or makes a stance mutual. Some changes are also
// handed to the manager as a copy of the effect narrowed to that player, to be run again when a
// game is loaded. Display and computer player services are callbacks that may be unset, so each is
// tested before it is called.
ZVPlayer* PlayerOf(ZVScenarioManager& manager, int32_t p)
{
    return p < 0 ? nullptr : dynamic_cast<ZVPlayer*>(manager.GetWorld().GetPlayer(uint32_t(p)));
}

// Game state changes for whichever player the effect names, but screen work must pass this test
// first. A negative number, or a display without a localPlayer callback, counts as not local.
bool IsLocal(int32_t p)
{
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    return p >= 0 && display.localPlayer && display.localPlayer() == p;
}

// Calling an empty std::function throws, so an unset callback is skipped here.
void Show(const std::function<void()>& f)
{
    if (f) f();
}

// The resource a value number 2 to 6 stands for.
int32_t ResourceOf(uint32_t value)
{
    // The caller must have checked that value lies in 2 to 6, as nothing here guards the index.
    // Value 4, for example, reads entry 2 and gives resource 3.
    static constexpr int32_t kResources[] = {4, 5, 3, 2, 6};
    return kResources[value - 2];
}

// The computer player's difficulty slider of a level.
int32_t SliderOf(int32_t level) { return 3 * (level + 1); }

} // namespace

// Mode 0 sets the value, mode 2 subtracts and other modes add. Values 0 and 1 call the method
// again for single resources; the numbers 7, 9 and those above 62 match no branch and change
// nothing.
void ZVSMEffect::ChangePlayerValue(ZVScenarioManager& manager, int32_t p, uint32_t value, uint32_t mode, int32_t amount)
{
    ZVPlayer* player = PlayerOf(manager, p);
    if (player == nullptr) return;
    if (mode == 2) amount = -amount;
    const bool set = mode == 0;
    // The type is taken from the field itself, so one lambda serves fields of different number
    // types and converts the result back to the field's own.
    auto apply = [set, amount](auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        field = set ? T(amount) : T(field + T(amount));
    };
    // The amount is negated once: the values it stands for add it.
    const uint32_t each = mode == 2 ? 1u : mode;
    if (value == 0) {
        // One of the five resources is drawn through the manager, and the whole amount goes to it.
        ChangePlayerValue(manager, p, uint32_t(manager.DrawBetween(2, 6)), each, amount);
        return;
    }
    if (value == 1) {
        for (uint32_t v = 2; v <= 6; ++v) ChangePlayerValue(manager, p, v, each, amount);
        return;
    }
    if (value >= 2 && value <= 6) {
        const int32_t r = ResourceOf(value);
        player->SetResource(r, set ? amount : player->GetResource(r) + amount);
    } else if (value == 8) {
        // The limit is the base plus this bonus, so setting it stores only the difference: with a
        // base of 200, an amount of 250 gives a bonus of 50.
        if (set) player->mPopulationBonusA = amount - player->mBasePopulationLimit;
        else player->mPopulationBonusA += amount;
        // A replay sets the same absolute limit, for this player alone.
        ZVSMEffect copy(*this);
        // Selector 0 stands for player 0 and p + 6 for a single other player, so player 3 becomes
        // 9.
        copy.mPlayer = p == 0 ? 0u : uint32_t(p) + 6u;
        // The copy must set and not add: its text holds the finished total, which would be counted
        // on top of the limit if the original mode were kept.
        copy.mResourceMode = 0;
        char text[16];
        std::snprintf(text, sizeof text, "%d", player->mBasePopulationLimit + player->mPopulationBonusA);
        copy.mAmountText = UWideString(text);
        manager.AddReplayEffect(copy);
    } else if (value == 10) {
        const ZVSMComputerPlayers& ai = ZVGetScenarioComputerPlayers();
        int32_t level = 0;
        // A player without a readable level is left alone, since a relative change would have
        // nothing to start from.
        if (!ai.getDifficultyLevel || !ai.getDifficultyLevel(p, level)) return;
        // Setting takes 3 or more as 2, while a relative change is held within 0 to 2. From level
        // 1, adding 5 gives 6, which becomes 2 and a slider of 9.
        level = set ? (amount >= 3 ? 2 : amount) : std::clamp(level + amount, 0, 2);
        if (ai.setDifficulty) ai.setDifficulty(p, level, SliderOf(level));
    } else if (value >= 11 && value <= 20) {
        apply(player->mMatchValues[value - 11]);
    } else if (value >= 21 && value <= 30) {
        // The ten values alternate between two tallies over five columns. Value 24 gives 3, hence
        // tally 1, column 1 and statistic 18.
        const uint32_t tally = (value - 21) % 2, column = (value - 21) / 2;
        const uint32_t statistic = 17 + tally;
        if (set) {
            // Setting writes the table cell and its statistic separately, so both must be kept
            // here. AddToTally takes the column counted from 2.
            player->mMatchTable[tally][column] = uint32_t(amount);
            player->mStatistics.SetStatistic(statistic, uint32_t(amount));
        } else {
            player->AddToTally(tally, int32_t(column) + 2, uint32_t(amount));
        }
    } else if (value >= 31 && value <= 60) {
        // Values 31 to 60 reach statistics 1 to 30, so 47 and 48 touch the same statistics 17 and
        // 18 as the tallies above, and 54 the one that ExploreOrHide lowers.
        if (set) player->mStatistics.SetStatistic(value - 30, uint32_t(amount));
        else player->mStatistics.IncreaseStatistic(value - 30, uint32_t(amount));
    } else if (value == 61) {
        apply(player->mAuxValue);
    } else if (value == 62) {
        // A switch, not a number: the mode plays no part and any amount other than 0 turns it on.
        player->mFlagsAToD[1] = amount != 0 ? 1 : 0;
    }
}

// Works on the player's visibility count of each tile: 0 is unexplored, 1 explored but out of
// sight. Tiles with a higher count are left as they are by both directions.
void ZVSMEffect::ExploreOrHide(ZVScenarioManager& manager, ZVPlayer& player, bool explore)
{
    RTSMap* map = manager.GetWorld().GetMap();
    if (map == nullptr) return;
    // The tiles: the whole map, or those of the area.
    std::vector<ZVSMTile> tiles;
    if (mUseAreaB == 1) {
        // The width bounds both axes, as the map is taken to be square.
        for (uint32_t y = 0; y < map->GetWidth(); ++y)
            for (uint32_t x = 0; x < map->GetWidth(); ++x) tiles.push_back({int32_t(x), int32_t(y)});
    } else if (ZVSMArea* area = manager.GetArea(mAreaB)) {
        area->GetTiles(manager, tiles);
    }
    const uint32_t slot = RTSPlayerSlot(&player);
    for (const ZVSMTile& t : tiles) {
        // Negative coordinates are refused before the cast, which would turn them into huge
        // unsigned numbers.
        RTSTile* tile = t.x < 0 || t.y < 0 ? nullptr : map->GetTileAt((unsigned long)t.x, (unsigned long)t.y);
        if (tile == nullptr) continue;
        const uint16_t count = tile->GetVisibilityCount(slot);
        if (explore && count == 0) {
            // Seen once: explored, and no longer in sight.
            player.AddVisionAtTile(tile, t.x, t.y);
            player.RemoveVisionAtTile(tile, t.x, t.y);
        } else if (!explore && count == 1) {
            tile->SetVisibilityCount(0, slot);
            const uint32_t explored = player.mStatistics.GetStatistic(24);
            // The statistic is unsigned, so it stops at 0 instead of wrapping round to a huge
            // number.
            player.mStatistics.SetStatistic(24, explored > 0 ? explored - 1 : 0);
        }
    }
}

// The copy keeps the other fields but names this player alone. With the original selector, a
// replay would run each player's copy for the whole list again.
void ZVSMEffect::AddReplayCopyFor(ZVScenarioManager& manager, int32_t p) const
{
    ZVSMEffect copy(*this);
    copy.mPlayer = p <= 0 ? 0u : uint32_t(p) + 6u;
    manager.AddReplayEffect(copy);
}

void ZVSMEffect::ChangeTechnology(ZVScenarioManager& manager, ZVPlayer& player)
{
    const int32_t p = int32_t(player.GetPlayerNumber());
    const bool grant = mGrant != 0;
    const bool replaying = manager.mBeforeStart != 0;
    ZVTechTree* tree = player.mTechTree.get();
    ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(int32_t(mTechnology)) : nullptr;
    switch (mTechnologyMode) {
    case 0: {
        // The power the editor's list names, for grant and revoke alike. A
        // saved game does not hold a power given here, so the replay gives
        // it again.
        ZVCivPowerRecord record;
        // An unknown power returns before the end of the method, so no replay copy is made for it.
        if (!ZVCivPowersManager::GetPower(int32_t(mTechnology) + ZVCivPowersManager::kFirstPower, record)) return;
        if (grant) player.mCustomCivilization.BuyPower(uint16_t(record.mPowerID), uint32_t(p), false);
        else ZVCivPowersManager::RevokeCivPower(player, uint32_t(record.mPowerID));
        break;
    }
    case 1:
        if (replaying || node == nullptr || node->Data().mKind != kzvTechKindCounted) return;
        if (grant) player.AddCountedItem(int32_t(mTechnology));
        else player.DecrementCountedItem(int32_t(mTechnology));
        return; // counted items are saved with the player: no replay
    case 2:
        // The tree is saved with its player: a replay changes nothing.
        if (replaying || tree == nullptr) break;
        if (!grant) {
            tree->UnresearchTechnology(int32_t(mTechnology));
        } else if (mTechnology < 14) {
            // Numbers below 14 are used as epochs here. The range is only ever widened: 9 raises
            // an end epoch of 7 to 9 but leaves one of 11 alone.
            if (tree->mEndEpoch < int32_t(mTechnology)) tree->SetEpochRange(tree->mStartEpoch, int32_t(mTechnology));
            if (node != nullptr) node->ResetToAvailable();
        } else if (node != nullptr) {
            node->ResetToAvailable();
            // The marks are cleared first so that the research below starts from a fresh node. A
            // counted technology is made available but not researched.
            node->mResearched = 0;
            node->mObsolete = 0;
            if (node->Data().mKind != kzvTechKindCounted) tree->ResearchTechnology(int32_t(mTechnology), nullptr);
        }
        break;
    case 3:
        // Allowed in the editor's sense: not taken out of the scenario.
        if (!replaying && node != nullptr) node->SetScenEditorObsoleted(!grant, false);
        break;
    default: return;
    }
    AddReplayCopyFor(manager, p);
}

void ZVSMEffect::ShareVision(ZVScenarioManager& manager, ZVPlayer& player)
{
    std::vector<int32_t> others;
    manager.GetPlayersOfSelector(mOtherPlayers, &others, true);
    for (int32_t q : others) {
        ZVPlayer* other = PlayerOf(manager, q);
        if (other == nullptr || other == &player) continue;
        // The listed player joins or leaves this player's sharers; nothing is changed the other
        // way round.
        if (mUseAreaB == 1) player.AddVisionSharer(other);
        else player.RemoveVisionSharer(other);
    }
    // Who shares whose sight is not saved: the replay makes it again.
    AddReplayCopyFor(manager, int32_t(player.GetPlayerNumber()));
}

void ZVSMEffect::PlaceOrRemoveFlare(ZVScenarioManager& manager, ZVPlayer& player)
{
    ZVPPlayerEventList& events = player.mEvents;
    if (mGrant == 0) {
        // Removal concerns persistent flares only, which are type 16. Others are placed as type 3
        // and cannot be taken away here.
        if (mPersistent == 0) return;
        // Every event of type 16 goes, wherever it stands. The loop ends only because each call
        // takes at least one out of the list.
        while (std::any_of(events.mLocatedEvents.begin(), events.mLocatedEvents.end(),
                           [](const ZVPPlayerEvent* e) { return e->mType == 16; }))
            events.RemoveLocatedEventOfType(16);
        return;
    }
    RTSMap* map = manager.GetWorld().GetMap();
    if (map == nullptr) return;
    bool found = false;
    ZVTilePosition tile;
    if (mUseAreaB != 0) {
        ZVSMArea* area = manager.GetArea(mAreaB);
        // An area that is off the map or means anywhere has no centre to mark, so no flare is
        // placed.
        if (area != nullptr && !area->IsOffMap() && !area->IsAnywhere()) {
            ZVSMTile centre;
            area->GetCenter(manager, centre);
            tile = {centre.x, centre.y};
            found = true;
        }
    } else if (ZVSMObject* object = manager.GetObject(mObjectB)) {
        object->UpdateUnits(manager, false, true);
        std::vector<uint32_t> ids;
        object->GetUnits(ids);
        // Only the object's first unit is marked, however many it holds.
        if (ZVUnit* unit = ids.empty() ? nullptr : dynamic_cast<ZVUnit*>(manager.GetWorld().GetUnit(ids.front()))) {
            // A carried unit shows where its carrier is.
            const ZVUnit* where = unit;
            if (ZVComplexUnit* full = unit->GetComplexUnit())
                if (const ZVUnit* holder = full->mHolder.Get()) where = holder;
            float x = 0.0f, y = 0.0f;
            where->GetPosition2D(x, y);
            tile = {int32_t(std::floor(x + 0.5f)), int32_t(std::floor(y + 0.5f))};
            found = true;
        }
    }
    // Covers a missing target as well as a centre or unit position that falls outside the map.
    if (!found || tile.x < 0 || tile.y < 0 || map->GetTileAt((unsigned long)tile.x, (unsigned long)tile.y) == nullptr)
        return;
    events.AddLocatedEventByTextID(tile, mPersistent != 0 ? 16 : 3, -1, true, mUseArea);
}

void ZVSMEffect::ExecutePlayerKind(ZVScenarioManager& manager, int32_t p)
{
    ZVPlayer* player = PlayerOf(manager, p);
    const ZVSMDisplay& display = ZVGetScenarioDisplay();
    switch (mPlayerKind) {
    case kVictory:
    case kDefeat: {
        if (p == 0 || player == nullptr) return;
        // The first decision stands: a player already marked as won or lost keeps that state when
        // a later effect says otherwise.
        if (player->GetQuitState() == 0) {
            player->SetQuitState(mPlayerKind == kVictory ? 1 : 2);
            // A player whose game is decided sees no more cinematic.
            if (manager.IsCinematicPlaying()) manager.FinishCinematic();
            if (IsLocal(p)) Show(display.rebuildMiniMap);
        }
        const ZVSMComputerPlayers& ai = ZVGetScenarioComputerPlayers();
        // Stands outside the test above, so a computer player is switched off even if its game was
        // decided before.
        if (!player->IsHuman() && ai.setActive) ai.setActive(p, false);
        break;
    }
    case kDiplomacy: {
        if (player == nullptr) return;
        std::vector<int32_t> others;
        manager.GetPlayersOfSelector(mOtherPlayers, &others, true);
        for (int32_t q : others) {
            ZVPlayer* other = PlayerOf(manager, q);
            if (q == p || other == nullptr) continue;
            // A stance other than 1 is told to the player it was set for.
            const auto stance = int32_t(mDiplomacyStance);
            player->SetStance(other, stance, 0);
            if (stance != 1) player->NotifyStanceChange(*other, stance);
            // With mUseAreaB at 1 the stance is mutual: for p 1 and q 2, player 2 also takes it
            // toward player 1. Otherwise player 2 keeps its own.
            if (mUseAreaB == 1) {
                other->SetStance(player, stance, 1);
                if (stance != 1) other->NotifyStanceChange(*player, stance);
            }
        }
        break;
    }
    case kResource:
        ChangePlayerValue(manager, p, mResourceKind, mResourceMode,
                          std::atoi(static_cast<const char*>(manager.ExpandMarkers(mAmountText))));
        break;
    case kPlayerView: {
        // Every machine keeps the objects and the path's playing time alike;
        // only the local player's camera moves.
        for (ZVSMObject* o : {manager.GetObject(mObjectA), manager.GetObject(mObjectB)})
            if (o != nullptr) o->UpdateUnits(manager, false, true);
        if (mFlag != 0)
            if (const ZVSMCameraPath* path = manager.GetCameraPath(mValueA))
                manager.mPathPlaysUntil = manager.mScenarioTime + float(path->GetDuration()) * 10.0f;
        if (IsLocal(p) && display.playView) display.playView(*this);
        break;
    }
    case kNoBuildZone:
        if (player == nullptr) return;
        // mObjectB is passed on as a plain number here and is not looked up as an object.
        if (mUseAreaB == 1) player->AddNoBuildZoneValue(mAreaB, int32_t(mObjectB));
        else player->RemoveNoBuildZoneValue(mAreaB, int32_t(mObjectB));
        break;
    case kFadeIn:
        if (IsLocal(p) && display.fadeIn) display.fadeIn(mValueA);
        break;
    case kFadeOut:
        // Unlike the fade in, this needs a cinematic to be playing.
        if (IsLocal(p) && manager.IsCinematicPlaying() && display.fadeOut) display.fadeOut(mValueA);
        break;
    case kTechnology:
        if (player != nullptr) ChangeTechnology(manager, *player);
        break;
    case kVisibility:
        if (p == 0 || player == nullptr) return;
        // mValueA picks the change: 0 reveals all or stops doing so, 1 shares sight, 2 explores
        // and 3 hides. Of these, only sharing records a replay copy here.
        if (mValueA == 1) {
            ShareVision(manager, *player);
        } else if (mValueA == 0) {
            player->SetRevealAll(mUseArea == 1);
            if (IsLocal(p)) Show(display.rebuildMiniMap);
        } else if (mValueA == 2 || mValueA == 3) {
            ExploreOrHide(manager, *player, mValueA == 2);
            if (IsLocal(p)) Show(display.rebuildMiniMap);
        }
        break;
    case kMiniMapFlare:
        if (p != 0 && player != nullptr && player->IsHuman()) PlaceOrRemoveFlare(manager, *player);
        break;
    case kObjective: {
        const int32_t count = int32_t(manager.mMediaStrings.mObjectives.size());
        const bool all = mObjective == 1;
        // 0 means no objective, 1 all of them, and from 2 on a single one at index mObjective - 2.
        // So 5 gives index 3, which needs at least four objectives; for 0 the last index is -1 and
        // the loop never starts.
        const int32_t first = all ? 0 : int32_t(mObjective) - 2;
        const int32_t last = mObjective == 0 ? -1 : all ? count - 1 : first;
        for (int32_t i = std::max(first, 0); i <= last && i < count; ++i) {
            if (p < 0) break;
            switch (mObjectiveAction) {
            case 0: manager.AddPlayerObjective(uint32_t(p), i, all); break;
            case 1: manager.RemovePlayerObjective(uint32_t(p), i); break;
            case 2: manager.CompletePlayerObjective(uint32_t(p), i); break;
            default: break;
            }
        }
        if (IsLocal(p)) Show(display.refreshObjectives);
        break;
    }
    case kRenameCiv:
        if (player != nullptr) player->mCivilizationName = mNewName;
        break;
    default: break;
    }
}
