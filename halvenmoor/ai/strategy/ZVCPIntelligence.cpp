/*
 * Keeps one file per observed player, filled by a walk over that player's unit list, and derives
 * attack targets and enemy choices for the computer player. ZVCPIntelligence owns the files by
 * player index and hands them out, while Update decides whether a file is due and then resets and
 * recounts it from nothing. During the walk CountUnit feeds the family, citizen and military
 * totals and AddUnitToArmies builds the armies; sorting, strength and army hulls follow once all
 * units are in. The collecting and targeting queries read the live unit list and the world's
 * influence table instead of the stored counts.
 */
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"

ZVCPIntelligencePeers& ZVGetIntelligencePeers()
{
    // One shared set of callbacks for the whole program. UpdateWonderCountdown tests each one
    // before calling it, so they may stay unset.
    static ZVCPIntelligencePeers peers;
    return peers;
}

namespace {

constexpr int32_t kKindLandCitizen = 6;
constexpr int32_t kKindSeaCitizen = 22;
constexpr int32_t kKindTargetLast = 19;
constexpr uint32_t kWallFlag = 26;

ZVComplexUnit* AsComplex(RTSUnit* unit) { return dynamic_cast<ZVComplexUnit*>(unit); }

bool IsAir(const ZVUnitClass& c) { return (c.mMovementDomain & kzvDomainAir) != 0; }
bool IsSea(const ZVUnitClass& c) { return (c.mMovementDomain & kzvDomainWater) != 0; }

// The AI categories whose units count as military.
bool IsMilitaryCategory(int32_t k)
{
    if (k == 2 || (k >= 4 && k <= 16) || k == 20 || k == 21 || k == 23 || (k >= 29 && k <= 32)) return true;
    // Category 3 is in neither list; CountUnit handles it by itself before asking here.
    if ((k >= 36 && k <= 42) || k == 44 || k == 47 || k == 48 || k == 50 || (k >= 52 && k <= 58)) return true;
    return false;
}

bool Fights(const ZVUnitClass& c)
{
    // Attack alone does not decide: a class with attack 0 still fights when it has a conversion
    // rate or one of the two flags.
    return c.mAttack > 0 || c.mClassFlags.Test(23) || c.mClassFlags.Test(28) || c.mConversionRate != 0.0f;
}

long CellSize() { return ZVInfluenceTable::kCellSize; }

// The player's town of greatest cost (the last listed wins only when
// strictly costlier); null without towns.
const ZVTown* HighestCostTown(const ZVPlayer* player)
{
    if (player == nullptr) return nullptr;
    const ZVTown* best = nullptr;
    // The walk runs from the back and replaces only on a higher cost, so among equals the later
    // listed town is kept: costs 500, 700, 700 give the third.
    for (std::size_t i = player->GetTownCount(); i-- > 0;) {
        const ZVTown* town = player->GetTownAt(i);
        if (town != nullptr && (best == nullptr || town->GetCost() > best->GetCost())) best = town;
    }
    return best;
}

} // namespace

// ---- the file ----

ZVCPIntelligencePlayerFile::ZVCPIntelligencePlayerFile(ZVComputerPlayer* computerPlayer, ZVPlayer* observed)
    : mObservedPlayer(observed), mComputerPlayer(computerPlayer)
{
    Reset();
}

ZVCPIntelligencePlayerFile::~ZVCPIntelligencePlayerFile() { DeleteArmies(); }

void ZVCPIntelligencePlayerFile::DeleteArmies() { mArmies.clear(); }

// Clears the counted results only. The two players, mFilled and mNextUpdateTime stay, so a reset
// does not change when the next update is due.
void ZVCPIntelligencePlayerFile::Reset()
{
    mAIFamilies.clear();
    mPlayerUnits.clear();
    DeleteArmies();
    mUnitRectangle = U2DRectangle<long>();
    mStrength = 0.0f;
    mSeaCost = mLandCost = mAirCost = 0;
    mNonWallCategory3Count = mCitizenCount = 0;
    mSeaUnitCount = mAirUnitCount = mLandUnitCount = 0;
    mWonderCountdownPercent = 0;
    mTotalAttack = 0;
    std::fill(std::begin(mGatheredResourceCounts), std::end(mGatheredResourceCounts), 0);
}

void ZVCPIntelligencePlayerFile::Update(ZVComputerPlayer* computerPlayer, bool force, bool buildArmies)
{
    const uint32_t now = ZVGetComputerPlayerServices().GameTime();
    // A file never filled is filled at once, at game time 0 too.
    if (!force && mFilled && now <= mNextUpdateTime) return;
    mFilled = true;
    // This also drops the armies, so an update with buildArmies false leaves the file without any,
    // even if an earlier one had built them.
    Reset();
    mTotalAttack = 0;
    if (mObservedPlayer == nullptr) return;
    RTSUnit* first = mObservedPlayer->GetFirstUnit();
    if (first != nullptr) mUnitRectangle = U2DRectangle<long>(U2DPoint<long>(first->GetTileX(), first->GetTileY()));
    std::vector<const ZVUnit*> resources;
    for (RTSUnit* u = first; u != nullptr; u = u->GetNextInPlayer()) {
        const ZVUnit* unit = dynamic_cast<const ZVUnit*>(u);
        // Dead units and units without a class add nothing to the file, not even to the family
        // counts.
        if (unit == nullptr || unit->mHitPoints <= 0 || unit->GetClass() == nullptr) continue;
        const ZVUnitClass& c = *unit->GetClass();
        CountUnit(c);
        mTotalAttack += int32_t(unit->GetAttack());
        const ZVComplexUnit* complex = AsComplex(u);
        // Plain units have been counted by now, but armies, the unit rectangle and gathering need
        // the complex type.
        if (complex == nullptr) continue;
        if (buildArmies) AddUnitToArmies(*complex);
        const ZVComplexUnit& at = ZVCPICarrierOf(*complex);
        U2DPoint<long> p(at.GetTileX(), at.GetTileY());
        // A carrier without a tile is placed by its float position, rounded to the nearest tile:
        // 7.6 becomes 8 and 7.4 becomes 7.
        if (p.x == krtsNoTile) {
            float x = 0.0f, y = 0.0f;
            at.GetPosition2D(x, y);
            p = U2DPoint<long>(long(std::floor(x + 0.5f)), long(std::floor(y + 0.5f)));
        }
        mUnitRectangle.ExpandToInclude(p);
        if (c.mKind == kKindLandCitizen) {
            const ZVUnitGoal* goal = complex->GetCurrentGoal();
            // The goal type is what makes the static cast below valid. A resource is pushed once
            // per gathering citizen, so repeats are expected here and removed later.
            if (goal != nullptr && goal->GetType() == kzvGoalGather) {
                const ZVUnit* resource = static_cast<const ZVUGGather*>(goal)->GetResource();
                if (resource != nullptr) resources.push_back(resource);
            }
        }
    }
    // Families go by falling count, and equal counts keep the order in which they were first met.
    // This must come before the unit sort, whose comparison reads the family order.
    std::stable_sort(mAIFamilies.begin(), mAIFamilies.end(),
                     [](const auto& a, const auto& b) { return a.mCount > b.mCount; });
    // The family order is no strict weak order across families neither
    // ranks, so an insertion sort keeps it well defined on every machine.
    const ZVAIFOIntelligenceAIFamilyAndUnitTypeSorter before(*this);
    // The result runs from the rarest family to the most common, with rising counts inside a
    // family. Family A with types of 4 and 6 units and family B with one type of 3 give B3, A4,
    // A6.
    for (std::size_t i = 1; i < mPlayerUnits.size(); ++i)
        for (std::size_t j = i; j > 0 && before(mPlayerUnits[j], mPlayerUnits[j - 1]); --j)
            std::swap(mPlayerUnits[j], mPlayerUnits[j - 1]);
    UpdateWonderCountdown();
    // Each distinct resource unit counts once; the list is ordered by unit
    // id, never by address.
    std::stable_sort(resources.begin(), resources.end(),
                     [](const ZVUnit* a, const ZVUnit* b) { return a->GetID() < b->GetID(); });
    // std::unique drops only adjacent repeats, so it depends on the sort by id: gatherers on units
    // 7, 9 and 7 become 7, 7, 9 and then 7, 9, which makes two counts.
    resources.erase(std::unique(resources.begin(), resources.end()), resources.end());
    for (const ZVUnit* resource : resources) {
        const ZVUnitClass* rc = resource->GetClass();
        // A resource without a class counts as type 0; a type outside the array is left out.
        const int32_t type = rc != nullptr ? rc->mResourceType : 0;
        if (type >= 0 && type < int32_t(kzvcpResourceTypeCount)) ++mGatheredResourceCounts[type];
    }
    // Without a computer player there are no weights, and the strength stays at the 0 set by
    // Reset. With weights 0.5 and 2, 20 citizens and 10 soldiers give 10 + 20 = 30.
    if (computerPlayer != nullptr) {
        const ZVCPParameters& p = computerPlayer->GetParameters();
        mStrength = p.mStrengthFormulaCitizens * float(mCitizenCount) +
                    p.mStrengthFormulaSoldiers * float(mSeaUnitCount + mAirUnitCount + mLandUnitCount);
    }
    mNextUpdateTime = now + kzvcpIntelligenceInterval;
    // Has to stay behind the unit walk, because rebuilding changes the army rectangles from tiles
    // to influence cells.
    for (auto a = mArmies.rbegin(); a != mArmies.rend(); ++a) (*a)->RebuildArmyHull();
}

void ZVCPIntelligencePlayerFile::UpdateWonderCountdown()
{
    // 0 is the answer both for no countdown and for one that has run out, so the percentage alone
    // cannot tell them apart.
    mWonderCountdownPercent = 0;
    const ZVCPIntelligencePeers& peers = ZVGetIntelligencePeers();
    if (!peers.mWonderCountdownLeft || mObservedPlayer == nullptr) return;
    uint32_t left = 0;
    if (!peers.mWonderCountdownLeft(mObservedPlayer->GetPlayerIndex(), left)) return;
    const int32_t length = peers.mWonderCountdownLength ? peers.mWonderCountdownLength() : 0;
    // A countdown without a length gives 0 %.
    if (length <= 0) return;
    // This is the share still left, so it falls as the countdown runs: 150 left of 600 gives 25.
    // The clamp holds it at 100 when more is left than the stated length.
    const int32_t percent = int32_t(double(left) / double(length) * 100.0);
    mWonderCountdownPercent = std::clamp(percent, 0, 100);
}

void ZVCPIntelligencePlayerFile::CountAIFamily(uint32_t family)
{
    // A family has at most one record, because a new one is added only after this search fails.
    // GetAIFamilyCount relies on that when it returns the first match.
    for (auto r = mAIFamilies.rbegin(); r != mAIFamilies.rend(); ++r)
        if (r->mAIFamily == family) {
            ++r->mCount;
            return;
        }
    mAIFamilies.push_back({1, family});
}

void ZVCPIntelligencePlayerFile::CountUnit(const ZVUnitClass& c)
{
    CountAIFamily(ZVCPIClassFacts::AIFamily(c));
    // Citizens are in the family counts already, but the return keeps them out of the military
    // totals whatever their category is.
    if (c.mKind == kKindLandCitizen || c.mKind == kKindSeaCitizen) {
        ++mCitizenCount;
        return;
    }
    const int32_t category = ZVCPIClassFacts::AICategory(c);
    if (category == 3) {
        if (!c.mClassFlags.Test(kWallFlag)) ++mNonWallCategory3Count;
    } else if (IsMilitaryCategory(category)) {
        CountMilitaryUnit(c);
    }
}

// The leading :: picks the file's own function; without it the name would resolve to this member,
// which would call itself without end.
bool ZVCPIntelligencePlayerFile::IsMilitaryCategory(int32_t category) { return ::IsMilitaryCategory(category); }

void ZVCPIntelligencePlayerFile::CountMilitaryUnit(const ZVUnitClass& c)
{
    const uint32_t type = uint32_t(c.mId);
    // The record is kept per class id for every military class, including those that do not fight.
    // Only fighting classes go on to the cost and count totals below.
    auto found = std::find_if(mPlayerUnits.rbegin(), mPlayerUnits.rend(),
                              [type](const ZVCPIntelligencePlayerUnit& r) { return r.mUnitType == type; });
    if (found != mPlayerUnits.rend())
        ++found->mCount;
    else
        mPlayerUnits.push_back({1, type, ZVCPIClassFacts::AIFamily(c)});
    if (!Fights(c)) return;
    const int32_t cost = ZVCPIClassFacts::CostValue(c);
    // The order settles classes with several movement bits: air wins over water, and land takes
    // the rest, so a unit enters exactly one total.
    if (IsAir(c)) {
        mAirCost += cost;
        ++mAirUnitCount;
    } else if (IsSea(c)) {
        mSeaCost += cost;
        ++mSeaUnitCount;
    } else {
        mLandCost += cost;
        ++mLandUnitCount;
    }
}

void ZVCPIntelligencePlayerFile::AddUnitToArmies(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    // Air units, citizens and classes that are not combat classes never form or join an army.
    if (c == nullptr || IsAir(*c) || c->mKind == kKindLandCitizen || c->mKind == kKindSeaCitizen ||
        !ZVCPIsCombatUnitClass(c))
        return;
    // Indices are collected from the back, so this list always falls, for example 5, 3, 1. The
    // choice of survivor and the erasing below both depend on that.
    std::vector<std::size_t> candidates;
    for (std::size_t i = mArmies.size(); i-- > 0;)
        if (mArmies[i]->AcceptsUnit(unit)) candidates.push_back(i);
    // A unit that no army accepts starts its own, and its AddUnit sets the first rectangle and the
    // land flag.
    if (candidates.empty()) {
        auto army = std::make_unique<ZVCPIArmy>();
        army->AddUnit(unit);
        mArmies.push_back(std::move(army));
        return;
    }
    if (candidates.size() == 1) {
        mArmies[candidates.front()]->AddUnit(unit);
        return;
    }
    // The survivor: the candidate with most tiles, the one nearest the front
    // of the list on a tie.
    std::size_t survivor = candidates.back();
    // With candidates 5, 3, 1 and tile counts 9, 9, 4, the search starts at army 1, moves to 3
    // because 9 is more than 4, and stays there because army 5 is only equal.
    for (std::size_t k = candidates.size() - 1; k-- > 0;)
        if (mArmies[candidates[k]]->GetTileCount() > mArmies[survivor]->GetTileCount()) survivor = candidates[k];
    // Erasing shifts the list and makes the survivor's index stale, but the vector moves only the
    // owning pointers, so this address stays valid.
    ZVCPIArmy* kept = mArmies[survivor].get();
    // Merged from the last candidate to the first (the front of the list
    // first); removed from the back of the list, so the other indices hold.
    for (auto index = candidates.rbegin(); index != candidates.rend(); ++index)
        if (*index != survivor) kept->MergeArmy(*mArmies[*index]);
    for (std::size_t index : candidates)
        if (index != survivor) mArmies.erase(mArmies.begin() + std::ptrdiff_t(index));
    // The unit that linked the armies is added once, after the merge, to the army that is left.
    kept->AddUnit(unit);
}

int32_t ZVCPIntelligencePlayerFile::GetAIFamilyCount(uint32_t family) const
{
    for (auto r = mAIFamilies.rbegin(); r != mAIFamilies.rend(); ++r)
        if (r->mAIFamily == family) return r->mCount;
    return 0;
}

float ZVCPIntelligencePlayerFile::ScaleByDifficulty(float value) const
{
    // A file without a computer player is scaled as for slider 0.
    const int32_t slider = mComputerPlayer != nullptr ? mComputerPlayer->GetParameters().mDifficultySlider : 0;
    return value * ZVComputerPlayer::InterpolateIncreasing(slider, 1.25f, 1.82f, 2.15f);
}

// The list is emptied first, so earlier contents are lost. Region id 0 means the whole map, and
// landOnly also drops units without a class.
void ZVCPIntelligencePlayerFile::CollectUnits(std::vector<ZVComplexUnit*>& out, uint16_t regionID, bool landOnly) const
{
    out.clear();
    if (mObservedPlayer == nullptr) return;
    const RTSMap* map = gWorld.GetMap();
    // Without a map the width is 0, so the bounds test rejects every unit before the map pointer
    // is used. The same width bounds y, which takes the map as square.
    const long width = map != nullptr ? long(map->GetWidth()) : 0;
    for (RTSUnit* u = mObservedPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        ZVComplexUnit* unit = AsComplex(u);
        if (unit == nullptr || unit->mHitPoints < 1) continue;
        const long x = unit->GetTileX(), y = unit->GetTileY();
        if (x < 0 || y < 0 || x >= width || y >= width || map->GetTileAt(U2DPoint<long>(x, y)) == nullptr) continue;
        if (regionID != 0 && gAIContinentManager.GetRegionIDAt(x, y) != regionID) continue;
        if (landOnly && (unit->GetClass() == nullptr || !unit->GetClass()->CanTraverseTerrainType(unit, 1))) continue;
        out.push_back(unit);
    }
}

void ZVCPIntelligencePlayerFile::CollectUnitsInRegion(std::vector<ZVComplexUnit*>& out, uint16_t regionID) const
{
    CollectUnits(out, regionID, false);
}

void ZVCPIntelligencePlayerFile::CollectLandUnitsInRegion(std::vector<ZVComplexUnit*>& out, uint16_t regionID) const
{
    CollectUnits(out, regionID, true);
}

int32_t ZVCPIntelligencePlayerFile::GetInfluenceAround(long x, long y, long r) const
{
    const ZVInfluenceTable* table = gWorld.GetInfluenceTable();
    if (table == nullptr || mObservedPlayer == nullptr) return 0;
    const uint32_t player = mObservedPlayer->GetPlayerIndex();
    const long cs = CellSize();
    const long cx = x / cs, cy = y / cs;
    long sum = table->GetInfluence(player, cx, cy);
    // Adds the outer ring at distance r to the centre cell; the cells between are not read. For r
    // = 2 that is 5 + 5 cells in the two rows and 3 + 3 in the columns, 17 with the centre.
    if (r > 0) {
        for (long dx = -r; dx <= r; ++dx) {
            sum += table->GetInfluence(player, cx + dx, cy - r);
            sum += table->GetInfluence(player, cx + dx, cy + r);
        }
        // The rows above already hold the four corners, so the columns stop one cell short of them
        // at both ends.
        for (long dy = -r + 1; dy <= r - 1; ++dy) {
            sum += table->GetInfluence(player, cx - r, cy + dy);
            sum += table->GetInfluence(player, cx + r, cy + dy);
        }
    }
    return int32_t(sum);
}

void ZVCPIntelligencePlayerFile::GetAttackTargetLocations(std::vector<ZVCPILocation>& out) const
{
    // Found locations are appended and the list is not cleared here, so a caller that reuses a
    // list has to empty it first.
    if (mObservedPlayer == nullptr) return;
    const ZVTown* enemyTown = HighestCostTown(mObservedPlayer);
    const ZVTown* ownTown = HighestCostTown(mComputerPlayer);
    // True only when both players have a town and the costliest ones lie in different regions. The
    // value step below uses both town pointers on the strength of this flag.
    const bool separate = enemyTown != nullptr && ownTown != nullptr && enemyTown->GetRegionID() != ownTown->GetRegionID();
    struct Entry {
        const ZVComplexUnit* unit;
        int32_t value;
        U2DPoint<long> cell;
    };
    const long cs = CellSize();
    auto entryOf = [cs](const ZVComplexUnit* u) {
        return Entry{u, 0, U2DPoint<long>(u->GetTileX() / cs, u->GetTileY() / cs)};
    };
    std::vector<Entry> entries;
    std::vector<const ZVComplexUnit*> fallback;
    for (RTSUnit* u = mObservedPlayer->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        const ZVComplexUnit* unit = AsComplex(u);
        // A dead unit (a fallen building stays listed until it is gone) is
        // no place to attack.
        if (unit == nullptr || unit->GetTileX() == krtsNoTile || unit->mHitPoints < 1) continue;
        if (unit->GetClass() != nullptr && unit->GetClass()->IsBuilding()) entries.push_back(entryOf(unit));
        // Other units serve only when the player has no building, so collecting them stops at the
        // first building found.
        if (entries.empty()) fallback.push_back(unit);
    }
    if (entries.empty())
        for (auto f = fallback.rbegin(); f != fallback.rend(); ++f) entries.push_back(entryOf(*f));
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.cell < b.cell; });
    // Leaves one target per influence cell. The stable sort keeps list order inside a cell, so for
    // buildings the first listed one stays.
    entries.erase(std::unique(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.cell == b.cell; }),
                  entries.end());
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        e->value = GetInfluenceAround(e->unit->GetTileX(), e->unit->GetTileY(), 2);
        // When the main towns lie in different regions, targets in the computer player's own
        // region gain the enemy town's cost: influence 40 with a town cost of 300 gives 340.
        if (separate && enemyTown->GetCost() != 0 &&
            gAIContinentManager.GetRegionIDAt(e->unit->GetTileX(), e->unit->GetTileY()) == ownTown->GetRegionID())
            e->value += int32_t(enemyTown->GetCost());
    }
    // Other kinds first, by falling value; kind 19 after, by rising value.
    auto isLast = [](const Entry& e) { return e.unit->GetClass() != nullptr && e.unit->GetClass()->mKind == kKindTargetLast; };
    std::stable_sort(entries.begin(), entries.end(), [&isLast](const Entry& a, const Entry& b) {
        const bool la = isLast(a), lb = isLast(b);
        // A kind 19 entry goes behind the others whatever its value: 40 and 340, with 90 and 5 of
        // kind 19, end as 340, 40, 5, 90.
        if (la != lb) return lb;
        return la ? a.value < b.value : a.value > b.value;
    });
    for (const Entry& e : entries) {
        ZVCPILocation location;
        // Only the point is set. Region id, kind and player number stay 0 until RefreshRegion is
        // called on the location.
        location.SetFromUnit(e.unit);
        out.push_back(location);
    }
}

bool ZVAIFOIntelligenceAIFamilyAndUnitTypeSorter::operator()(const ZVCPIntelligencePlayerUnit& a,
                                                           const ZVCPIntelligencePlayerUnit& b) const
{
    // Puts the smaller count first inside a family. Across families the one found earlier in
    // mAIFamilies goes behind, so after Update has sorted that list the most common family ends up
    // last.
    if (a.mAIFamily == b.mAIFamily) return a.mCount < b.mCount;
    for (const ZVCPIntelligencePlayerAIFamily& f : mFile->mAIFamilies) {
        if (f.mAIFamily == b.mAIFamily) return true;
        if (f.mAIFamily == a.mAIFamily) return false;
    }
    return false;
}

// ---- the intelligence ----

ZVCPIntelligencePlayerFile* ZVCPIntelligence::GetUpdatedPlayerFile(ZVComputerPlayer* computerPlayer, ZVPlayer* player)
{
    if (player == nullptr) return nullptr;
    // The subscript inserts an empty entry for a new index. It is filled right below, and must be,
    // because GetPlayerFile uses a found entry without a null test.
    auto& file = mFiles[player->GetPlayerIndex()];
    // A player object put in the place of another (a person taking over a
    // computer player) starts a file of its own.
    if (!file || file->mObservedPlayer != player)
        file = std::make_unique<ZVCPIntelligencePlayerFile>(computerPlayer, player);
    // A new file is filled here at once, an older one only when it is due. The map keeps
    // ownership, so the returned pointer ends when the file is replaced.
    file->Update(computerPlayer, false, false);
    return file.get();
}

ZVCPIntelligencePlayerFile* ZVCPIntelligence::GetPlayerFile(ZVPlayer* player)
{
    if (player == nullptr) return nullptr;
    const auto found = mFiles.find(player->GetPlayerIndex());
    // An existing file is returned as it stands, even when its next update is due; only a missing
    // file, or one for another player object, goes through the update.
    if (found != mFiles.end() && found->second->mObservedPlayer == player) return found->second.get();
    return GetUpdatedPlayerFile(mOwner, player);
}

ZVPlayer* ZVCPIntelligence::PickRandomEnemyPlayer(const ZVPlayer& player)
{
    std::vector<ZVPlayer*> enemies;
    const uint32_t count = gWorld.GetPlayerCount();
    for (uint32_t n = 1; n < count && n < krtsPlayerTableSize; ++n) {
        ZVPlayer* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(n));
        // An observer only watches: it has nothing to fight, so it is
        // nobody's enemy, whatever the stance toward it says.
        if (other == nullptr || other == &player || other->GetIsObserver()) continue;
        // Stance 0 is the one that does not make an enemy. The stance is read from the given
        // player's side only, not from the other's.
        if (player.GetStance(n) != 0) enemies.push_back(other);
    }
    if (enemies.empty()) return nullptr;
    const int32_t i = ZVGetComputerPlayerServices().RandomBetween(0, int32_t(enemies.size()) - 1);
    // The clamp keeps the index inside the list whatever the random service answers: with three
    // enemies a 5 would pick the last one.
    return enemies[std::size_t(std::clamp<int32_t>(i, 0, int32_t(enemies.size()) - 1))];
}
