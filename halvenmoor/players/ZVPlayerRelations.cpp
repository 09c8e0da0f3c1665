// The player's relations: stances, viewer, team and sharer lists, sight on
// tiles and the world's teams as the player sees them.

#include <algorithm>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Statistic 24: tiles the player has explored.
constexpr uint32_t kExploredTiles = 24;

bool Contains(const std::vector<ZVPlayer*>& list, const ZVPlayer* player)
{
    return std::find(list.begin(), list.end(), player) != list.end();
}

// Takes out the first match only, and leaves the list alone when the player is not in it. The
// viewer lists are filled without a duplicate test, so a viewer entered twice is still there after
// one removal.
void Erase(std::vector<ZVPlayer*>& list, const ZVPlayer* player)
{
    auto it = std::find(list.begin(), list.end(), player);
    if (it != list.end()) list.erase(it);
}

// A unit that is no ZVUnit, or one without a class, counts as no building. IsMobileUnit therefore
// lets a full unit without a class through, whatever its velocity.
bool IsBuildingUnit(const RTSUnit& unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    return simple != nullptr && simple->GetClass() != nullptr && simple->GetClass()->IsBuilding();
}

// Full units that are not buildings, or buildings that can move now.
bool IsMobileUnit(const RTSUnit& unit)
{
    const auto* full = dynamic_cast<const ZVComplexUnit*>(&unit);
    if (full == nullptr) return false;
    return !IsBuildingUnit(unit) || full->GetMaxVelocity() > 0.0f;
}

// The units that pass the test leave their tiles, the change runs, and the
// same units register again.
template <class Test, class Change>
void ReseatUnits(ZVPlayer& player, Test test, Change change)
{
    // The units are noted before the change and not tested again after it, so each one taken off
    // its tile goes back on, even if the change would alter the test's answer.
    std::vector<RTSUnit*> moved;
    for (RTSUnit* unit = player.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        if (!test(*unit)) continue;
        unit->UnregisterFromTile();
        moved.push_back(unit);
    }
    change();
    for (RTSUnit* unit : moved) unit->RegisterOnTile();
}

ZVMap* GameMap() { return gWorld.GetGameMap(); }

// Without a map x and y keep the caller's values; with one they are written even when the tile
// comes back null. Callers test the tile before they use the place.
RTSTile* TileAt(const GE3DPoint& point, int32_t& x, int32_t& y)
{
    ZVMap* map = GameMap();
    if (map == nullptr) return nullptr;
    long tx = 0, ty = 0;
    RTSTile* tile = map->GetTileAtPoint(point, tx, ty);
    x = int32_t(tx);
    y = int32_t(ty);
    return tile;
}

// One sight source of the player on the tile; the remembered images of the
// tile go for it.
void AddSightFor(ZVPlayer& player, RTSTile& tile, int32_t x, int32_t y)
{
    tile.AddSight(&player);
    if (ZVMap* map = GameMap()) gDoppelgangerManager.RemovePlayerImagesAt(*map, x, y, &player);
}

// One sight source less; a tile the player no longer sees keeps images of
// what stands there.
void RemoveSightFor(ZVPlayer& player, RTSTile& tile, int32_t x, int32_t y)
{
    // The source goes before the count is read, because the test must see the tile without it. A
    // count still at 2 means another source sees the tile and no images are recorded; at 1 the
    // last source is gone and they are.
    tile.RemoveSight(&player);
    // 1: explored, not seen now.
    if (tile.GetVisibilityCount(RTSPlayerSlot(&player)) > 1) return;
    if (ZVMap* map = GameMap()) gDoppelgangerManager.RecordImagesAtTile(*map, x, y, &player);
}

} // namespace

// Needs stance 0 in both directions, so one side's stance alone makes no alliance. A player is
// allied with itself whatever its own stance entry holds, and null is allied with no one.
bool ZVPlayer::IsAlliedWith(const ZVPlayer* other) const
{
    if (other == nullptr) return false;
    if (other == this) return true;
    return GetStance(other->GetPlayerNumber()) == 0 && other->GetStance(GetPlayerNumber()) == 0;
}

bool ZVPlayer::IsShownToLocalPlayer() const
{
    if (mLocal) return true;
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    return local != nullptr && local->mLocal && IsAlliedWith(local);
}

// Code 3 asks this player's stance alone, while code 2 needs both sides: if this player holds
// stance 0 and the other holds 1, neither matches. Player number 0 is left out of codes 3 and 5,
// but code 4 accepts it.
bool ZVPlayer::MatchesRelation(const ZVPlayer* other, int32_t code) const
{
    if (other == nullptr) return false;
    const bool active = other->GetPlayerNumber() != 0;
    switch (code) {
    case 1: return other == this;
    case 2: return IsAlliedWith(other);
    case 3: return active && other != this && GetStance(other->GetPlayerNumber()) != 0;
    case 4: return true;
    case 5: return other != this && active;
    default: return false;
    }
}

// The codes are numbered differently from those of MatchesRelation and cannot be exchanged with
// them: 1 means any other player here, but the player itself there. The stance read is this
// player's own, and player number 0 gets no special treatment. Code 4 falls to the default and
// matches no one.
bool ZVPlayer::MatchesTargetRelation(const ZVPlayer* other, int32_t code) const
{
    if (other == nullptr) return false;
    switch (code) {
    case 1: return other != this;
    case 2: return other != this && GetStance(other->GetPlayerNumber()) != 0;
    case 3: return other == this || GetStance(other->GetPlayerNumber()) == 0;
    case 5: return other == this;
    default: return false;
    }
}

// The push runs while the buildings are off their tiles, so none of them registers under one
// viewer list and unregisters under another. An entry is added even if the viewer is already
// listed.
void ZVPlayer::AddBuildingViewer(ZVPlayer* viewer)
{
    ReseatUnits(*this, IsBuildingUnit, [&] { mBuildingViewers.push_back(viewer); });
}

void ZVPlayer::AddUnitViewer(ZVPlayer* viewer)
{
    ReseatUnits(*this, IsMobileUnit, [&] { mUnitViewers.push_back(viewer); });
}

void ZVPlayer::RemoveBuildingViewer(ZVPlayer* viewer)
{
    ReseatUnits(*this, IsBuildingUnit, [&] { Erase(mBuildingViewers, viewer); });
}

void ZVPlayer::RemoveUnitViewer(ZVPlayer* viewer)
{
    ReseatUnits(*this, IsMobileUnit, [&] { Erase(mUnitViewers, viewer); });
}

// Changes the sharer list without reseating the units, unlike AddVisionSharer. When an alliance
// becomes mutual, SetStance therefore calls it between withdrawing and reapplying the effects of
// both players. Sharing needs the flag at 1 on both sides.
void ZVPlayer::AddTeamPlayer(ZVPlayer* player)
{
    if (player == nullptr) return;
    if (!Contains(mTeamPlayers, player)) mTeamPlayers.push_back(player);
    if (player->mSharesVision == 1 && mSharesVision == 1 && !Contains(mVisionSharers, player))
        mVisionSharers.push_back(player);
}

// Like AddTeamPlayer this leaves the units where they are; SetStance has taken the effects of both
// players off before it calls it.
void ZVPlayer::RemoveTeamPlayer(ZVPlayer* player)
{
    if (player == nullptr) return;
    Erase(mTeamPlayers, player);
    if (player->mSharesVision == 1) Erase(mVisionSharers, player);
}

// The effects come off under the old list and go back under the new one, so the newcomer gets
// sight from units that were already standing. A player already listed returns early and costs no
// reseating.
void ZVPlayer::AddVisionSharer(ZVPlayer* player)
{
    if (player == nullptr || Contains(mVisionSharers, player)) return;
    WithdrawUnitEffects();
    mVisionSharers.push_back(player);
    ReapplyUnitEffects();
}

void ZVPlayer::RemoveVisionSharer(ZVPlayer* player)
{
    if (player == nullptr || !Contains(mVisionSharers, player)) return;
    WithdrawUnitEffects();
    Erase(mVisionSharers, player);
    ReapplyUnitEffects();
}

// Sharers get sight through AddSightFor, not through their own AddVisionAtTile. So sight is not
// passed on to a sharer's sharers, and the explored-tile statistic rises for this player alone.
void ZVPlayer::AddVisionAtTile(RTSTile* tile, int32_t x, int32_t y)
{
    if (tile == nullptr) return;
    AddOwnVisionAtTile(tile, x, y);
    for (size_t i = mVisionSharers.size(); i-- > 0;) AddSightFor(*mVisionSharers[i], *tile, x, y);
}

void ZVPlayer::AddOwnVisionAtTile(RTSTile* tile, int32_t x, int32_t y)
{
    if (tile == nullptr) return;
    // 0: never seen before.
    if (tile->GetVisibilityCount(RTSPlayerSlot(this)) == 0) mStatistics.IncreaseStatistic(kExploredTiles, 1);
    // Must follow the test above: once a source is added the tile no longer counts as unseen, and
    // its first sighting would be missed in the statistic.
    AddSightFor(*this, *tile, x, y);
}

void ZVPlayer::AddVisionAt(const GE3DPoint& point)
{
    int32_t x = 0, y = 0;
    if (RTSTile* tile = TileAt(point, x, y)) AddVisionAtTile(tile, x, y);
}

void ZVPlayer::AddOwnVisionAt(const GE3DPoint& point)
{
    int32_t x = 0, y = 0;
    if (RTSTile* tile = TileAt(point, x, y)) AddOwnVisionAtTile(tile, x, y);
}

// Gives or takes back sight on one tile for this player and its sharers. The signs are tested
// before the casts, since -1 turned into an unsigned long becomes the largest value there is.
void ZVPlayer::GiveEventSight(ZVTilePosition at, bool add)
{
    ZVMap* map = GameMap();
    // Off the grid (a negative place among it) there is no tile.
    RTSTile* tile = map != nullptr && at.x >= 0 && at.y >= 0 ? map->GetTileAt((unsigned long)at.x, (unsigned long)at.y)
                                                              : nullptr;
    if (tile == nullptr) return;
    if (add)
        AddVisionAtTile(tile, at.x, at.y);
    else
        RemoveVisionAtTile(tile, at.x, at.y);
}

// Undoes one AddVisionAtTile, provided mVisionSharers is the same as it was then. A sharer entered
// in between would lose a source it never received.
void ZVPlayer::RemoveVisionAtTile(RTSTile* tile, int32_t x, int32_t y)
{
    if (tile == nullptr) return;
    RemoveSightFor(*this, *tile, x, y);
    for (size_t i = mVisionSharers.size(); i-- > 0;) RemoveSightFor(*mVisionSharers[i], *tile, x, y);
}

void ZVPlayer::RemoveOwnVisionAtTile(RTSTile* tile, int32_t x, int32_t y)
{
    if (tile != nullptr) RemoveSightFor(*this, *tile, x, y);
}

void ZVPlayer::RemoveVisionAt(const GE3DPoint& point)
{
    int32_t x = 0, y = 0;
    if (RTSTile* tile = TileAt(point, x, y)) RemoveVisionAtTile(tile, x, y);
}

void ZVPlayer::RemoveOwnVisionAt(const GE3DPoint& point)
{
    int32_t x = 0, y = 0;
    if (RTSTile* tile = TileAt(point, x, y)) RemoveOwnVisionAtTile(tile, x, y);
}

// The result 0 stands both for the first team and for a player in no team; GetTeam tells the two
// apart by returning null.
uint32_t ZVPlayer::GetTeamIndex() const
{
    const std::vector<ZVTeam>& teams = gWorld.mTeams;
    for (size_t i = 0; i < teams.size(); ++i) {
        const auto& members = teams[i].GetMembers();
        if (std::find(members.begin(), members.end(), GetPlayerIndex()) != members.end()) return uint32_t(i);
    }
    return 0;
}

// Observers have no team here even if one lists them. The pointer leads into gWorld.mTeams, so it
// must not be kept across a change to that vector.
const ZVTeam* ZVPlayer::GetTeam() const
{
    if (GetIsObserver()) return nullptr;
    const std::vector<ZVTeam>& teams = gWorld.mTeams;
    for (size_t i = teams.size(); i-- > 0;) {
        const auto& members = teams[i].GetMembers();
        if (std::find(members.begin(), members.end(), GetPlayerIndex()) != members.end()) return &teams[i];
    }
    return nullptr;
}

// The player itself is not counted: in a team of three humans the answer for each is 2 with humans
// set and 0 with computers alone. Observers and players without a team get 0.
int32_t ZVPlayer::CountTeamPlayers(bool humans, bool computers) const
{
    const ZVTeam* team = GetTeam();
    if (team == nullptr) return 0;
    int32_t count = 0;
    for (uint32_t member : team->GetMembers()) {
        if (member == GetPlayerIndex()) continue;
        const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(member));
        if (player == nullptr) continue;
        if (humans && player->IsHuman()) ++count;
        if (computers && player->IsComputerPlayer()) ++count;
    }
    return count;
}

// First half of a pair with ReapplyUnitEffects. Stances, team lists and sharers are changed
// between the two, so that effects are taken back under the same relations that gave them. A call
// without its partner leaves the units off their tiles.
void ZVPlayer::WithdrawUnitEffects()
{
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) unit->UnregisterFromTile();
    ZVCalamityManager::GetSingleton().OnPlayerEffectsWithdrawn(this);
    mEvents.UnreferenceAll();
}

void ZVPlayer::ReapplyUnitEffects()
{
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) unit->RegisterOnTile();
    ZVCalamityManager::GetSingleton().OnPlayerEffectsReapplied(this);
    mEvents.ReferenceAll();
}

void ZVPlayer::SetSelectedObject(RTSUnit* unit, bool clearGroup)
{
    if (clearGroup && unit != nullptr && mSelection != nullptr) mSelection->RemoveAllUnits();
    // One bit for each owner number, with the number cut to 0 to 31 so that the shift stays
    // defined: owner 3 sets bit 3, adding 8, and owner 35 would share that bit.
    if (unit != nullptr && unit->GetOwner() != nullptr) mVisibleOwners |= 1u << (unit->GetOwner()->GetPlayerNumber() & 31u);
    SetHeldUnit(mSelectedObject, unit);
}

void ZVPlayer::SetHeldUnit(RTSUnit*& held, RTSUnit* unit)
{
    if (unit == held) return;
    // The new unit is referenced before the old one is released, so it is already held if the
    // release sets off further changes. The held pointer moves last.
    if (unit != nullptr) unit->Reference();
    if (held != nullptr) held->ReleaseReference();
    held = unit;
}

void ZVPlayer::UnselectAll()
{
    SetSelectedObject(nullptr, true);
    // Needed here because SetSelectedObject clears the group only when it is given a unit, and the
    // call above passes null.
    if (mSelection != nullptr) mSelection->RemoveAllUnits();
}

void ZVPlayer::SwapSelectedUnits(int32_t unitClass)
{
    if (mSelection != nullptr) mSelection->CycleToClass(unitClass);
}

void ZVPlayer::RestampPrimaryUnits(ZVPlayer* other)
{
    // Read once, so the power units of both players carry the same moment.
    const uint32_t now = gPlayerServices.GameTime();
    if (other != nullptr)
        for (RTSUnit* unit : other->mPowerUnits) StampPowerUnit(unit, now);
    for (RTSUnit* unit : mPowerUnits) StampPowerUnit(unit, now);
}

void ZVPlayer::SetTeamVisionSharing(uint8_t flag)
{
    if (flag == mSharesVision) return;
    mSharesVision = flag;
    // Walks a copy, so changes to the team list during the calls cannot upset the loop. The own
    // flag is already set, and sharing is entered on both sides only when both flags are 1.
    // Repeated calls do no harm, as listed sharers are not added again and unlisted ones are not
    // removed.
    for (ZVPlayer* p : std::vector<ZVPlayer*>(mTeamPlayers)) {
        if (mSharesVision == 1 && p->mSharesVision == 1) {
            p->AddVisionSharer(this);
            AddVisionSharer(p);
        } else {
            p->RemoveVisionSharer(this);
            RemoveVisionSharer(p);
        }
    }
}

// Sets this player's stance toward the other and moves whatever depends on it; the other's own
// stance is not touched. Stance 0 is the allied one. A step from 1 to 2 enters neither branch
// below and is merely stored, while a step from 0 to 2 opens viewers for powers 5 and 7 and, if
// the other side was allied too, dissolves the team.
void ZVPlayer::SetStance(ZVPlayer* other, int32_t stance, int32_t mutual)
{
    if (other == nullptr || other->GetPlayerNumber() >= mStance.size()) return;
    int32_t& slot = mStance[other->GetPlayerNumber()];
    if (slot == stance) return;
    // For an inactive player, or the player itself, no lists and no units are touched; the new
    // stance is still stored at the end.
    if (GetIsActive() && other->GetIsActive() && other != this) {
        const bool otherAllied = other->GetStance(GetPlayerNumber()) == 0;
        if (stance == 0) {
            if (mutual != 0) {
                // Allies no longer need the powers that show an enemy's
                // buildings and units; a stance other than 0 kept them.
                if (HoldsPowerKind(5)) other->RemoveBuildingViewer(this);
                if (HoldsPowerKind(7)) other->RemoveUnitViewer(this);
                if (otherAllied) {
                    RestampPrimaryUnits(other);
                    // Both players' effects must be off before either team list changes, since
                    // each list decides who shares the other's sight.
                    WithdrawUnitEffects();
                    other->WithdrawUnitEffects();
                    AddTeamPlayer(other);
                    other->AddTeamPlayer(this);
                    slot = 0;
                    ReapplyUnitEffects();
                    other->ReapplyUnitEffects();
                }
            } else {
                AddTeamPlayer(other);
            }
        } else if (slot == 0) {
            if (HoldsPowerKind(5)) other->AddBuildingViewer(this);
            if (HoldsPowerKind(7)) other->AddUnitViewer(this);
            if (otherAllied) {
                WithdrawUnitEffects();
                other->WithdrawUnitEffects();
                RemoveTeamPlayer(other);
                other->RemoveTeamPlayer(this);
                // Stored before the effects return, so that anything asking for the stance while
                // units register gets the new one. The assignment near the end covers the paths
                // that do not come through here.
                slot = stance;
                ReapplyUnitEffects();
                other->ReapplyUnitEffects();
                if (mSelectedObject != nullptr && mSelectedObject->GetOwner() == other) SetSelectedObject(nullptr, true);
            }
        }
    }
    // The local player's sight, as the changed sharing leaves it, is what
    // the map shows.
    if (IsLocalPlayer())
        CopyVisibilityToMap();
    else if (other->IsLocalPlayer())
        other->CopyVisibilityToMap();
    slot = stance;
    // What allies share shows: the minimap draws itself again.
    if (gMiniMap != nullptr) gMiniMap->RebuildTexture();
    gPlayerServices.PostToUI(1114, 0);
}

void ZVPlayer::CopyVisibilityToMap() const
{
    // Without the fog of war (the scenario editor) the map shows everything.
    auto* map = dynamic_cast<ZVMap*>(gWorld.GetMap());
    if (map == nullptr || !ZVMap::GetFogOfWarEnabled()) return;
    GETerrainMesh* mesh = map->GetTerrainMesh();
    const uint32_t slot = RTSPlayerSlot(this);
    // The width serves both axes, so the map is taken as square.
    const uint32_t side = map->GetWidth();
    bool changed = false;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const RTSTile* tile = map->GetTileAt(x, y);
            if (tile == nullptr || !mesh->GetIsValidPoint(x, y)) continue;
            const uint16_t count = tile->GetVisibilityCount(slot);
            const unsigned long shown = mesh->GetVertexReferenceCount(x, y);
            // Points that already agree are passed over, which keeps the changed flag down when
            // nothing differs. A shown count of 1 against a new one of 3 refreshes the texture and
            // copies the 3; going from 3 to 2 copies the count alone, as the point was in sight
            // already.
            if (shown == count) continue;
            // A point coming into sight shows its real terrain, as the
            // sight that reaches it would have it do.
            if (shown < 2 && count >= 2) map->UpdateTileTexture(x, y);
            mesh->SetVertexReferenceCount(x, y, count);
            if (mesh->GetIsVertexBeingDrawn(x, y)) mesh->SetVertexFOWDirty(x, y);
            changed = true;
        }
    if (changed) mesh->SetUpdateFOW(true);
}
