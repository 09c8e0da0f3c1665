/*
 * Rates how far a unit stands in the way of a class being placed, and gathers a tile's units by
 * that rating. Both collectors clear their output, walk the tile's own unit list and put units
 * through ZVUUGetPlacementBlockVerdict; the blocking one then adds remembered images and other
 * players' units. That last step reads the thread's standing index while a
 * ZVUUPlacementBlockersIndexScope is alive and walks the player lists otherwise, with the same
 * order of results. Hooks are tested for null before use, so they may be installed piecemeal.
 */
#include "halvenmoor/orders/ZVUUPlacementBlockers.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVTile.h"

namespace {

bool IsHostileTo(const ZVComplexUnit& unit, const RTSPlayer* player)
{
    const RTSPlayer* owner = unit.GetOwner();
    if (owner == player || owner == nullptr) return false;
    const ZVTargetingHooks& hooks = ZVGetTargetingHooks();
    return hooks.mStance != nullptr && hooks.mStance(player, owner->GetPlayerNumber()) != 0;
}

template <class Take>
void ForEachOnTile(const RTSTile& tile, Take take)
{
    for (RTSTUnitList* node = tile.GetUnitList(); node != nullptr; node = node->mNext) {
        auto* simple = dynamic_cast<ZVUnit*>(node->mUnit);
        ZVComplexUnit* unit = simple != nullptr ? simple->GetComplexUnit() : nullptr;
        if (unit != nullptr) take(*unit);
    }
}

// The other players' units by the tile they stand on, each tile's in the
// order the players' lists give them (player number, then list order).
struct StandingIndex {
    struct Entry {
        const RTSTile* mTile;
        const RTSPlayer* mOwner;
        ZVComplexUnit* mUnit;
    };
    // Kept apart from mEntries being empty: with no unit standing anywhere the index is empty yet
    // built, and is not gathered again.
    bool mBuilt = false;
    std::vector<Entry> mEntries;
};

thread_local StandingIndex* tStandingIndex = nullptr;

// Takes in the asking player's units too, as one index may serve queries for different players;
// the query skips the asker's own entries. Both player hooks are called untested, so the caller
// has to check them first.
void BuildStandingIndex(StandingIndex& index, const ZVPlacementBlockHooks& hooks)
{
    index.mBuilt = true;
    const uint32_t count = hooks.mPlayerCount();
    for (uint32_t number = 1; number < count; ++number) {
        RTSPlayer* other = hooks.mPlayerAt(number);
        if (other == nullptr) continue;
        for (RTSUnit* unit = other->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            const auto* simple = dynamic_cast<ZVUnit*>(unit);
            ZVComplexUnit* u = simple != nullptr ? simple->GetComplexUnit() : nullptr;
            if (u != nullptr && u->GetTile() != nullptr) index.mEntries.push_back({u->GetTile(), other, u});
        }
    }
    // Stability keeps the gathering order within a tile. std::less gives unrelated pointers a
    // total order, which plain < does not promise.
    std::stable_sort(index.mEntries.begin(), index.mEntries.end(),
                     [](const StandingIndex::Entry& a, const StandingIndex::Entry& b) {
                         return std::less<const RTSTile*>()(a.mTile, b.mTile);
                     });
}

// Every other player's unit standing on the tile and rated 2, in the
// players' order.
void CollectOtherPlayersBlockers(const RTSPlayer* player, int32_t classId, const RTSTile& tile, bool allPlayers,
                                 std::vector<ZVComplexUnit*>& out)
{
    const ZVPlacementBlockHooks& hooks = ZVGetPlacementBlockHooks();
    if (hooks.mPlayerCount == nullptr || hooks.mPlayerAt == nullptr) return;
    if (StandingIndex* index = tStandingIndex) {
        if (!index->mBuilt) BuildStandingIndex(*index, hooks);
        // Finds the tile's first entry and stops at the next tile: with entries for tiles A, A, B,
        // B, C, a query for B reads positions 2 and 3. The search has to compare as the sort did.
        auto it = std::lower_bound(index->mEntries.begin(), index->mEntries.end(), &tile,
                                   [](const StandingIndex::Entry& e, const RTSTile* t) {
                                       return std::less<const RTSTile*>()(e.mTile, t);
                                   });
        for (; it != index->mEntries.end() && it->mTile == &tile; ++it)
            if (it->mOwner != player && ZVUUGetPlacementBlockVerdict(*it->mUnit, player, classId, allPlayers, false) == 2)
                out.push_back(it->mUnit);
        return;
    }
    const uint32_t count = hooks.mPlayerCount();
    for (uint32_t number = 1; number < count; ++number) {
        RTSPlayer* other = hooks.mPlayerAt(number);
        if (other == nullptr || other == player) continue;
        for (RTSUnit* unit = other->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            const auto* simple = dynamic_cast<ZVUnit*>(unit);
            ZVComplexUnit* u = simple != nullptr ? simple->GetComplexUnit() : nullptr;
            if (u == nullptr || u->GetTile() != &tile) continue;
            if (ZVUUGetPlacementBlockVerdict(*u, player, classId, allPlayers, false) == 2) out.push_back(u);
        }
    }
}

} // namespace

// Only the outermost scope allocates and frees. A nested one leaves mOwnsIndex false, so its end
// does not take the index from the scope around it.
ZVUUPlacementBlockersIndexScope::ZVUUPlacementBlockersIndexScope()
{
    if (tStandingIndex != nullptr) return;
    tStandingIndex = new StandingIndex;
    mOwnsIndex = true;
}

ZVUUPlacementBlockersIndexScope::~ZVUUPlacementBlockersIndexScope()
{
    if (!mOwnsIndex) return;
    delete tStandingIndex;
    tStandingIndex = nullptr;
}

ZVPlacementBlockHooks& ZVGetPlacementBlockHooks()
{
    static ZVPlacementBlockHooks hooks;
    return hooks;
}

// The first test that applies decides, so their order matters: height and exemption give 0 before
// any test can give 1, and a unit able to move is rated 1 before the class flags at the end are
// read. A null player skips the tests for 1, leaving 0 or 2.
uint8_t ZVUUGetPlacementBlockVerdict(const ZVComplexUnit& u, const RTSPlayer* player, int32_t classId,
                                     bool allPlayers, bool imageFlag)
{
    const ZVPlacementBlockHooks& hooks = ZVGetPlacementBlockHooks();
    const ZVUnitClass* c = u.GetClass();
    if (c == nullptr) return 0;
    if ((hooks.mPassesThrough != nullptr && hooks.mPassesThrough(*c)) || c->mId == 260) return 0;
    // The game unit of a full unit is the unit itself.
    const bool hasGameUnit = u.GetIsValid();
    if (u.mHitPoints <= 0) {
        // A dead unit met directly drops out once it has no game unit or is in one of these three
        // states, except kind 1, which goes on to the tests below. The image of a dead unit drops
        // out only for its owner, so another player's memory of it can still block.
        if (!imageFlag && c->mKind != 1) {
            const int32_t state = u.GetStateCode();
            if (!hasGameUnit || state == 6000 || state == 6001 || state == 6002) return 0;
        } else if (imageFlag && u.GetOwner() == player) {
            return 0;
        }
    }
    if (hooks.mChecksHeight != nullptr && hooks.mChecksHeight(*c) && hasGameUnit && u.GetTile() != nullptr &&
        u.mLocation.GetZ() > u.GetTile()->GetElevation())
        return 0;
    const ZVUnitClass* placed = hooks.mClassOf != nullptr ? hooks.mClassOf(classId) : nullptr;
    if (placed != nullptr && hooks.mIsExempt != nullptr && hooks.mIsExempt(*placed, *c)) return 0;
    if (player != nullptr) {
        const bool hostile = IsHostileTo(u, player);
        const uint32_t activity = hooks.mActivity != nullptr ? hooks.mActivity(u) : 1u;
        // With allPlayers false, a hostile unit of activity 0 gets 1, a hostile one of activity 3
        // goes on to the later rules, and a unit that is not hostile and can move gets 1 whatever
        // its activity.
        if ((allPlayers || hostile) && hasGameUnit && activity == 0) return 1;
        if ((allPlayers || !hostile) && hasGameUnit && u.GetMaxVelocity() > 0.0f && c->mKind != 31) return 1;
        if (c->mUnitType == 17 && hasGameUnit && u.GetAttack() == 0.0f) return 1;
    }
    if (placed != nullptr && placed->mKind == 25 && c->mClassFlags.Test(26)) return 0;
    if (player == nullptr || u.GetOwner() != player || c->mKind != 31) return 2;
    // The player's own kind 31 unit is rated 0 when both classes carry flag 45 or both carry flag
    // 50; 45 on one and 50 on the other still gives 2.
    if (placed != nullptr && ((c->mClassFlags.Test(45) && placed->mClassFlags.Test(45)) ||
                              (c->mClassFlags.Test(50) && placed->mClassFlags.Test(50))))
        return 0;
    return 2;
}

bool ZVUUCollectBlockingUnitsOnTile(const RTSPlayer* player, int32_t classId, const RTSTile& tile, bool allPlayers,
                                    std::vector<ZVComplexUnit*>& out, bool visibleOnly)
{
    out.clear();
    const uint32_t slot = player != nullptr ? RTSPlayerSlot(player) : 0;
    // The player's sight of the tile is read only when it matters.
    const bool tileSeen =
        !visibleOnly || player == nullptr || player->GetRevealMap() || tile.GetVisibilityCount(slot) >= 2;
    ForEachOnTile(tile, [&](ZVComplexUnit& u) {
        // Kind 31 skips the rating, so it is listed even where the verdict would be 0 or 1; the
        // sight test below still applies.
        const bool mobileBuilding = u.GetClass() != nullptr && u.GetClass()->mKind == 31;
        if (!mobileBuilding && ZVUUGetPlacementBlockVerdict(u, player, classId, allPlayers, false) != 2) return;
        if (visibleOnly && (!tileSeen || !ZVUUIsUnitVisibleToPlayer(u, player, 1))) return;
        out.push_back(&u);
    });
    // What the player remembers of an explored tile it does not see now.
    const auto* gameTile = dynamic_cast<const ZVTile*>(&tile);
    // A count of 1 passes here but not the test for 2 above, so on such a tile, unless the map is
    // revealed, the list walk adds nothing and the images speak for it.
    if (visibleOnly && player != nullptr && gameTile != nullptr && tile.GetVisibilityCount(slot) >= 1) {
        for (const ZVDoppelganger* image : gameTile->GetDoppelgangers()) {
            if (image == nullptr || image->GetPlayer() != player || image->GetUnit() == nullptr) continue;
            ZVComplexUnit* u = image->GetUnit()->GetComplexUnit();
            if (u != nullptr && ZVUUGetPlacementBlockVerdict(*u, player, classId, allPlayers, true) == 2)
                out.push_back(u);
        }
    }
    CollectOtherPlayersBlockers(player, classId, tile, allPlayers, out);
    return !out.empty();
}

bool ZVUUCollectMovableUnitsOnTile(const RTSPlayer* player, int32_t classId, const RTSTile& tile, bool allPlayers,
                                   std::vector<ZVComplexUnit*>& out)
{
    out.clear();
    ForEachOnTile(tile, [&](ZVComplexUnit& u) {
        if (ZVUUGetPlacementBlockVerdict(u, player, classId, allPlayers, false) == 1) out.push_back(&u);
    });
    return !out.empty();
}
