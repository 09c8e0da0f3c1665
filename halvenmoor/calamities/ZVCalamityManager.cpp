/*
 * Builds one calamity class for each usable row of the calamity table, chosen by the row's kind
 * code, and owns both these classes and the calamities made from them. A cast turns unit ids into
 * units, lets the class create a calamity and starts it: one that starts joins the active list,
 * one that refuses is cancelled and deleted. Update drives the tick, first starting the pending
 * calamities, then advancing the active ones and removing those that finish. Calamities hold plain
 * pointers to their class, so the classes go only after the calamities have been ended. Casts find
 * no class until LoadCalamityClasses has run.
 */
#include "halvenmoor/calamities/ZVCalamityManager.h"

#include <cmath>
#include <string>

#include "corvane/error/ESError.h"

#include "halvenmoor/calamities/ZVCCApplyAreaEffect.h"
#include "halvenmoor/calamities/ZVCCArtilleryBarage.h"
#include "halvenmoor/calamities/ZVCCAreaOfEffect.h"
#include "halvenmoor/calamities/ZVCCBanzai.h"
#include "halvenmoor/calamities/ZVCCBoilingOil.h"
#include "halvenmoor/calamities/ZVCCCreateUnit.h"
#include "halvenmoor/calamities/ZVCCDirectDamage.h"
#include "halvenmoor/calamities/ZVCCDirectUnitClass.h"
#include "halvenmoor/calamities/ZVCCEcology.h"
#include "halvenmoor/calamities/ZVCCEarthquake.h"
#include "halvenmoor/calamities/ZVCCFire.h"
#include "halvenmoor/calamities/ZVCCHurricane.h"
#include "halvenmoor/calamities/ZVCCInfiltration.h"
#include "halvenmoor/calamities/ZVCCLeprosy.h"
#include "halvenmoor/calamities/ZVCCMorale.h"
#include "halvenmoor/calamities/ZVCCNightFall.h"
#include "halvenmoor/calamities/ZVCCPlague.h"
#include "halvenmoor/calamities/ZVCCPlayerEffect.h"
#include "halvenmoor/calamities/ZVCCRaiseDead.h"
#include "halvenmoor/calamities/ZVCCTeleport.h"
#include "halvenmoor/calamities/ZVCCTimeWarp.h"
#include "halvenmoor/calamities/ZVCCResourceRubble.h"
#include "halvenmoor/calamities/ZVCCUnitGoalAtLocation.h"
#include "halvenmoor/calamities/ZVCCVolcano.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
// The screen's id that accepts calamities of every class.
constexpr uint32_t kEveryClass = 111;

// Null means either that no unit was given or that the id names no ZVComplexUnit. A caller that
// must tell the two apart compares the id with kNoUnit as well.
ZVComplexUnit* UnitOf(uint32_t id)
{
    return id == kNoUnit ? nullptr : dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
}

// The base a kind code's class is aimed through (0: the code builds none).
int32_t TargetOfKind(int32_t kind)
{
    // Of the codes 1 to 32, only 1 and 12 are absent from the lists and give 0, as does a code
    // outside that range.
    switch (kind) {
    case 18: case 21: case 26: case 27: case 28: case 30:
        return kzvCalamityTargetGlobal;
    case 5: case 6: case 7: case 10: case 13: case 14: case 19: case 23: case 25:
        return kzvCalamityTargetUnit;
    case 2: case 3: case 4: case 8: case 9: case 11: case 15: case 16: case 17: case 20: case 22: case 24:
    case 29: case 31: case 32:
        return kzvCalamityTargetLocation;
    default:
        return 0;
    }
}

// The class a row builds. Kinds whose own behaviour is not here yet are
// their target's base: their casts are refused at the start.
std::unique_ptr<ZVCalamityClass> MakeClassOfKind(int32_t kind)
{
    // The kinds with a class of their own are tested first. Kind 13, for example, is also in
    // TargetOfKind's unit list, and would become a plain ZVUnitCalamityClass if the switch below
    // came before these tests.
    if (kind == 13) return std::make_unique<ZVCCMorale>();
    if (kind == ZVCCNightFall::kKind) return std::make_unique<ZVCCNightFall>();
    if (kind == 31) return std::make_unique<ZVCCUnitGoalAtLocation>();
    if (kind == ZVCCPlague::kKind) return std::make_unique<ZVCCPlague>();
    if (kind == ZVCCLeprosy::kKind) return std::make_unique<ZVCCLeprosy>();
    if (kind == ZVCCFire::kKind) return std::make_unique<ZVCCFire>();
    if (kind == ZVCCDirectDamage::kKind) return std::make_unique<ZVCCDirectDamage>();
    if (kind == ZVCCConversion::kKind) return std::make_unique<ZVCCConversion>();
    if (kind == ZVCCCreateUnit::kKind) return std::make_unique<ZVCCCreateUnit>();
    if (kind == ZVCCPlayerEffect::kKind) return std::make_unique<ZVCCPlayerEffect>();
    if (kind == ZVCCUnitEspionage::kKind) return std::make_unique<ZVCCUnitEspionage>();
    if (kind == ZVCCBuildingEspionage::kKind) return std::make_unique<ZVCCBuildingEspionage>();
    if (kind == ZVCCArtilleryBarage::kKind) return std::make_unique<ZVCCArtilleryBarage>();
    if (kind == ZVCCBanzai::kKind) return std::make_unique<ZVCCBanzai>();
    if (kind == ZVCCDirectUnitClass::kKind) return std::make_unique<ZVCCDirectUnitClass>();
    if (kind == ZVCCApplyAreaEffect::kKind) return std::make_unique<ZVCCApplyAreaEffect>();
    if (kind == ZVCCOneTimeAreaOfEffect::kKind) return std::make_unique<ZVCCOneTimeAreaOfEffect>();
    if (kind == ZVCCContinuousAreaOfEffect::kKind) return std::make_unique<ZVCCContinuousAreaOfEffect>();
    if (kind == ZVCCEarthquake::kKind) return std::make_unique<ZVCCEarthquake>();
    if (kind == ZVCCHurricane::kKind) return std::make_unique<ZVCCHurricane>();
    if (kind == ZVCCMeteorology::kKind) return std::make_unique<ZVCCMeteorology>();
    if (kind == ZVCCBoilingOil::kKind) return std::make_unique<ZVCCBoilingOil>();
    if (kind == ZVCCRaiseDead::kKind) return std::make_unique<ZVCCRaiseDead>();
    if (kind == ZVCCEcology::kKind) return std::make_unique<ZVCCEcology>();
    if (kind == ZVCCInfiltration::kKind) return std::make_unique<ZVCCInfiltration>();
    if (kind == ZVCCBlackout::kKind) return std::make_unique<ZVCCBlackout>();
    if (kind == ZVCCTeleport::kKind) return std::make_unique<ZVCCTeleport>();
    if (kind == ZVCCTimeWarp::kKind) return std::make_unique<ZVCCTimeWarp>();
    if (kind == ZVCCVolcano::kKind) return std::make_unique<ZVCCVolcano>();
    if (kind == ZVCCResourceRubble::kKind) return std::make_unique<ZVCCResourceRubble>();
    // Reached only by a kind that matched none of the tests above. A code without a target gives
    // null, and LoadCalamityClasses then leaves its row without a class.
    switch (TargetOfKind(kind)) {
    case kzvCalamityTargetGlobal: return std::make_unique<ZVGlobalCalamityClass>();
    case kzvCalamityTargetLocation: return std::make_unique<ZVLocationCalamityClass>();
    case kzvCalamityTargetUnit: return std::make_unique<ZVUnitCalamityClass>();
    default: return nullptr;
    }
}

} // namespace

// The unit's position is taken here, once, while Accept asks for its tile at each call. An id that
// has no class leaves mClass null just as kEveryClass does, and Accept then lets calamities of
// every class through.
ZVCMActiveCalamityScreenAffectingUnit::ZVCMActiveCalamityScreenAffectingUnit(uint32_t calamityId,
                                                                             const ZVComplexUnit& unit)
    : mX(unit.GetPosition3D().GetX()), mY(unit.GetPosition3D().GetY()), mUnit(unit),
      mClass(calamityId == kEveryClass ? nullptr : ZVCalamityManager::GetSingleton().GetCalamityClass(calamityId))
{
}

bool ZVCMActiveCalamityScreenAffectingUnit::Accept(const ZVCalamity& calamity) const
{
    // The class is a condition; after it, one match is enough: the unit is the target, its
    // position lies in the calamity's area, or it stands on the tile the calamity is aimed at.
    if (mClass != nullptr && calamity.GetCalamityClass() != mClass) return false;
    if (calamity.mTargetUnitID == mUnit.GetID()) return true;
    if (calamity.AreaContains(mX, mY)) return true;
    const GE3DPoint& at = calamity.mTargetLocation;
    // Tiles are centred on whole coordinates, so the location is rounded to the nearest one: 12.4
    // gives floor(12.9) = 12, and 12.5 gives 13. The floor keeps this true below zero, where a
    // bare cast would round towards zero: -0.6 gives -1, not 0.
    return int32_t(std::floor(at.GetX() + 0.5f)) == mUnit.GetTileX() &&
           int32_t(std::floor(at.GetY() + 0.5f)) == mUnit.GetTileY();
}

ZVCalamityManager& ZVCalamityManager::GetSingleton()
{
    // Built at the first call and destroyed at program exit, which is when the destructor below
    // runs.
    static ZVCalamityManager sManager;
    return sManager;
}

ZVCalamityManager::~ZVCalamityManager()
{
    // At exit the units the calamities point to may be gone: nothing is
    // ended or released then.
    for (auto& c : mActiveCalamities) (void)c.release();
    for (auto& c : mPendingCalamities) (void)c.release();
}

void ZVCalamityManager::LoadCalamityClasses()
{
    // A reload starts from nothing: running calamities are ended and the old classes deleted
    // before a new one is made, so no calamity is left pointing to a class of the previous load.
    DeleteCalamityClasses();
    mRefusedRows.clear();
    const size_t count = ZVCalamityTable::GetCount();
    for (size_t i = 0; i < count; ++i) {
        ZVCalamityTableRecord record;
        // Rows that cannot be read, and rows whose kind builds nothing, are passed over silently;
        // only a row its kind refuses is recorded in mRefusedRows and reported.
        if (!ZVCalamityTable::GetRecord(i, record)) continue;
        std::unique_ptr<ZVCalamityClass> made = MakeClassOfKind(record.mKindCode);
        if (made == nullptr) continue;
        // The kind judges the raw record before loading it, because loading may divide by a value
        // that this test refuses when it is 0.
        if (const char* why = made->RefuseRecord(record)) {
            mRefusedRows.push_back("calamity row " + std::to_string(i) + " (table id " +
                                   std::to_string(record.mTableID) + ") builds no class: " + why);
            ESReportMessage("%s", mRefusedRows.back().c_str());
            continue;
        }
        // Loading comes before the type is set, so that the row's position has the last word over
        // any type the record put there. The map key and mType therefore agree.
        made->LoadFromRecord(record);
        // The row's position is its table id.
        made->mType = uint32_t(i);
        mClasses[uint32_t(i)] = std::move(made);
    }
}

unsigned ZVCalamityManager::DeleteActiveCalamities()
{
    // Taken out first: an ending calamity may look at the list.
    std::vector<std::unique_ptr<ZVCalamity>> active;
    // The swap leaves mActiveCalamities empty while the calamities end, so a search of the list
    // made from End finds none of them. They stay allocated until all have ended, and are then
    // deleted together.
    active.swap(mActiveCalamities);
    for (auto& c : active) c->End();
    active.clear();
    // Pending calamities have not been started, so they are dropped without End. The count is read
    // after the active ones have ended and so includes any that were queued meanwhile; it is the
    // only number returned.
    const unsigned pending = unsigned(mPendingCalamities.size());
    mPendingCalamities.clear();
    return pending;
}

void ZVCalamityManager::DeleteCalamityClasses()
{
    // Must come before the classes are cleared: the calamities point to them and may still use
    // them while ending.
    DeleteActiveCalamities();
    mClasses.clear();
}

void ZVCalamityManager::ApplyAllSight()
{
    // Only active calamities are asked to reveal; a pending one has not started yet. One without a
    // class has nothing to ask and is skipped, here and in the three methods below.
    for (auto& c : mActiveCalamities)
        if (c->GetCalamityClass() != nullptr) c->GetCalamityClass()->RevealArea(*c);
}

void ZVCalamityManager::RemoveAllSight()
{
    for (auto& c : mActiveCalamities)
        if (c->GetCalamityClass() != nullptr) c->GetCalamityClass()->HideArea(*c);
}

void ZVCalamityManager::AddPlayerVision(const ZVPlayer* player)
{
    // Does for one player what ApplyAllSight does for all: only calamities whose vision player is
    // this very object are asked.
    for (auto& c : mActiveCalamities)
        if (c->GetCalamityClass() != nullptr && c->GetVisionPlayer() == player) c->GetCalamityClass()->RevealArea(*c);
}

void ZVCalamityManager::RemovePlayerVision(const ZVPlayer* player)
{
    for (auto& c : mActiveCalamities)
        if (c->GetCalamityClass() != nullptr && c->GetVisionPlayer() == player) c->GetCalamityClass()->HideArea(*c);
}

const ZVCalamityClass* ZVCalamityManager::GetCalamityClass(uint32_t type) const
{
    // Uses find rather than the index operator, which would insert an empty entry for an unknown
    // id. A row that was refused or skipped while loading also answers null.
    const auto it = mClasses.find(type);
    return it != mClasses.end() ? it->second.get() : nullptr;
}

ZVCalamityClass* ZVCalamityManager::GetCalamityClassAt(uint32_t type)
{
    const auto it = mClasses.find(type);
    return it != mClasses.end() ? it->second.get() : nullptr;
}

bool ZVCalamityManager::GetCalamityClassOffsetToSave(const ZVCalamityClass* c, uint32_t& index) const
{
    // The reverse of GetCalamityClass: it searches by pointer and gives back the key, not the
    // position in the map. If rows 0 and 2 built classes and row 1 did not, the class of row 2
    // gives 2, which GetCalamityClass accepts again. On false, index keeps its old value.
    for (const auto& [id, owned] : mClasses) {
        if (owned.get() != c) continue;
        index = id;
        return true;
    }
    return false;
}

bool ZVCalamityManager::GetCalamityTargetType(uint32_t type, uint32_t& out) const
{
    // The value is the class's own answer, such as 2 for a location calamity; out is untouched
    // when the id has no class.
    const ZVCalamityClass* c = GetCalamityClass(type);
    if (c == nullptr) return false;
    out = uint32_t(c->GetTargetType());
    return true;
}

bool ZVCalamityManager::Forward(int32_t targetKind, uint32_t type, uint32_t casterID, uint32_t targetID,
                                const GE3DPoint& point, uint32_t playerNumber)
{
    // Packs the cast for the mCaster hook, whose answer becomes the result of the cast. Callers
    // test that the hook is set, and do so before looking up class or units, so the hook receives
    // the ids unchecked.
    ZVCalamityCast cast;
    cast.mTargetKind = targetKind;
    cast.mType = type;
    cast.mCasterID = casterID;
    cast.mTargetID = targetID;
    cast.mPoint = point;
    cast.mPlayerNumber = playerNumber;
    return mCaster(cast);
}

void ZVCalamityManager::Discard(ZVCalamity* calamity)
{
    // Cancel needs the calamity alive, so it runs before the delete. The calamity must not be in
    // the active list, which would delete it a second time.
    if (calamity->GetCalamityClass() != nullptr) calamity->GetCalamityClass()->Cancel(*calamity);
    delete calamity;
}

bool ZVCalamityManager::Run(ZVCalamity* calamity)
{
    // Takes over the calamity whatever happens: on true the active list owns it, on false it has
    // been deleted and the pointer must not be used again.
    if (AddCalamity(calamity)) return true;
    Discard(calamity);
    return false;
}

bool ZVCalamityManager::AddCalamity(ZVCalamity* calamity)
{
    // Start runs while the calamity is still outside the list, so a search made from it does not
    // find the calamity itself. On false ownership stays with the caller, which has to discard it.
    if (calamity == nullptr || !calamity->Start()) return false;
    mActiveCalamities.emplace_back(calamity);
    return true;
}

bool ZVCalamityManager::CastGlobalCalamity(uint32_t type, uint32_t casterID, uint32_t playerNumber)
{
    if (mCaster) return Forward(kzvCalamityTargetGlobal, type, casterID, kNoUnit, GE3DPoint(0, 0, 0), playerNumber);
    ZVGlobalCalamityClass* c = nullptr;
    if (!FindCalamityClass(type, c)) return false;
    // An unknown caster gives a calamity without one.
    ZVCalamity* calamity = c->CreateCalamity(UnitOf(casterID), int32_t(playerNumber));
    return Run(calamity);
}

bool ZVCalamityManager::CastLocationCalamity(uint32_t type, uint32_t casterID, const GE3DPoint& point,
                                             uint32_t playerNumber, uint32_t targetID)
{
    if (mCaster) return Forward(kzvCalamityTargetLocation, type, casterID, targetID, point, playerNumber);
    ZVLocationCalamityClass* c = nullptr;
    if (!FindCalamityClass(type, c)) return false;
    ZVComplexUnit* caster = UnitOf(casterID);
    // Stricter than a global cast: an id that names no unit refuses the cast, and only kNoUnit
    // casts without a caster.
    if (caster == nullptr && casterID != kNoUnit) return false;
    ZVComplexUnit* target = UnitOf(targetID);
    GE3DPoint at = point;
    // Without a caster, a target unit overrides the point. With a caster the point stands, even if
    // a target is given too.
    if (casterID == kNoUnit && target != nullptr) at = target->GetPosition3D();
    ZVCalamity* calamity = c->CreateCalamity(at, caster, int32_t(playerNumber));
    // Set before Run, so that the calamity already has its target when it starts.
    if (targetID != kNoUnit) calamity->SetTargetUnit(target);
    return Run(calamity);
}

bool ZVCalamityManager::CastLocationCalamityAtTile(uint32_t type, uint32_t casterID, int32_t tileX, int32_t tileY,
                                                   uint32_t playerNumber, uint32_t targetID)
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || tileX < 0 || tileY < 0 || uint32_t(tileX) >= map->GetWidth() ||
        uint32_t(tileY) >= map->GetWidth())
        return false;
    const RTSTile* tile = map->GetTileAt(static_cast<unsigned long>(tileX), static_cast<unsigned long>(tileY));
    if (tile == nullptr) return false;
    // CastLocationCalamity hands the cast to the hook before it tests the caster. Testing here
    // refuses an unknown caster in both cases.
    if (UnitOf(casterID) == nullptr && casterID != kNoUnit) return false;
    const ZVComplexUnit* target = UnitOf(targetID);
    GE3DPoint at;
    if (casterID == kNoUnit && target != nullptr) {
        at = target->GetPosition3D();
    } else {
        // Water tiles (kinds 1 and 10) are aimed at the water's surface.
        const uint32_t kind = tile->GetTerrainKind();
        // Tile (12, 7) of kind 2 at elevation 3.5 is aimed at (12, 7, 3.5); were it of kind 10,
        // the height would be 0.
        at = GE3DPoint(float(tileX), float(tileY), kind == 1 || kind == 10 ? 0.0f : tile->GetElevation());
    }
    return CastLocationCalamity(type, casterID, at, playerNumber, targetID);
}

bool ZVCalamityManager::CastUnitCalamity(uint32_t type, uint32_t casterID, uint32_t targetID, uint32_t playerNumber)
{
    if (mCaster) return Forward(kzvCalamityTargetUnit, type, casterID, targetID, GE3DPoint(0, 0, 0), playerNumber);
    ZVUnitCalamityClass* c = nullptr;
    if (!FindCalamityClass(type, c)) return false;
    ZVComplexUnit* target = UnitOf(targetID);
    ZVComplexUnit* caster = UnitOf(casterID);
    // The target is required here, unlike in the location cast; the caster may be missing only
    // when its id is kNoUnit.
    if (target == nullptr || (caster == nullptr && casterID != kNoUnit)) return false;
    ZVCalamity* calamity = c->CreateCalamity(target, caster, int32_t(playerNumber));
    return Run(calamity);
}

void ZVCalamityManager::Update(float dt)
{
    // Cleared before any calamity starts or updates, so that nothing written during this tick is
    // wiped halfway through it. Player 0 is passed over.
    for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i))) player->mShakenThisTick = 0;
    std::vector<std::unique_ptr<ZVCalamity>> pending;
    // Swapped out before the starts, so a calamity queued by a starting one goes into the emptied
    // list and waits for the next tick instead of changing the vector being walked.
    pending.swap(mPendingCalamities);
    for (auto& c : pending) {
        ZVCalamity* calamity = c.release();
        // AddCalamity takes ownership only when the start succeeds, hence the release above and
        // the Discard here. One that starts is also updated in the loop below, within the same
        // tick.
        if (!AddCalamity(calamity)) Discard(calamity);
    }
    // A calamity's update may queue others (they wait for the next tick)
    // or end others (they leave the list at once).
    for (size_t i = 0; i < mActiveCalamities.size();) {
        // The reference is to the calamity itself, not to its slot, so it holds even if the update
        // makes the vector grow and move its slots.
        ZVCalamity& calamity = *mActiveCalamities[i];
        ZVCalamityClass* c = calamity.GetCalamityClass();
        if (c != nullptr && c->Update(calamity, dt) == kzvCalamityFinished) {
            // The update may have changed the list: find the calamity again.
            uint32_t at = 0;
            // Only the address is compared, so this works even if the calamity was removed during
            // its own update; nothing is then left to erase. Otherwise, say it finished at index 5
            // and its update removed index 2: it is found at 4, erased, and the walk goes on at 4
            // with the one that was at 6.
            if (GetActiveCalamityIndex(&calamity, at)) {
                EraseCalamity(at);
                i = at;
            }
            continue;
        }
        // Reached by calamities that run on and by those without a class, which are never updated
        // and stay until something else removes them.
        ++i;
    }
}

void ZVCalamityManager::EraseCalamity(size_t index)
{
    // Taken out of the list before End, so the ending calamity no longer counts as active and may
    // itself change the list. It is deleted on return. The index must be valid, and indexes found
    // earlier may be stale afterwards.
    std::unique_ptr<ZVCalamity> calamity = std::move(mActiveCalamities[index]);
    mActiveCalamities.erase(mActiveCalamities.begin() + std::ptrdiff_t(index));
    calamity->End();
}

bool ZVCalamityManager::RemoveCalamity(ZVCalamity* calamity)
{
    uint32_t index = 0;
    // Only the active list is searched: a calamity still pending is not found and gives false.
    if (!GetActiveCalamityIndex(calamity, index)) return false;
    EraseCalamity(index);
    return true;
}

void ZVCalamityManager::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    // Walks by index and reads the size anew each time, since a class's answer may change the list
    // and would invalidate iterators.
    for (size_t i = 0; i < mActiveCalamities.size(); ++i) {
        ZVCalamity& calamity = *mActiveCalamities[i];
        if (ZVCalamityClass* c = calamity.GetCalamityClass()) c->ReplaceUnit(calamity, oldUnit, newUnit);
    }
}

void ZVCalamityManager::ReapplyCalamitiesTargeting(const ZVComplexUnit* unit)
{
    for (size_t i = 0; i < mActiveCalamities.size(); ++i) {
        ZVCalamity& calamity = *mActiveCalamities[i];
        if (calamity.GetTargetUnit() == unit && calamity.GetCalamityClass() != nullptr)
            calamity.GetCalamityClass()->TargetUnitChanged(calamity);
    }
}

void ZVCalamityManager::GatherActiveCalamities(const ZVCMActiveCalamityScreenBase& screen,
                                               std::vector<ZVCalamity*>& out) const
{
    // Walks backwards, so the calamity added last comes first. Matches are appended; what out
    // already holds is kept.
    for (auto it = mActiveCalamities.rbegin(); it != mActiveCalamities.rend(); ++it)
        if (screen.Accept(**it)) out.push_back(it->get());
}

bool ZVCalamityManager::FindOtherCalamityAffectingUnit(const ZVCalamity* calamity, const ZVComplexUnit& unit,
                                                       ZVCalamity*& out) const
{
    out = nullptr;
    const ZVCalamityClass* own = calamity != nullptr ? calamity->GetCalamityClass() : nullptr;
    if (own == nullptr) return false;
    for (const auto& other : mActiveCalamities) {
        const ZVCalamityClass* c = other->GetCalamityClass();
        // Compares kind codes, not classes, so a calamity from another table row of the same kind
        // counts too.
        if (other.get() == calamity || c == nullptr || c->mKind != own->mKind) continue;
        if (!c->IsAffectingUnit(*other, unit)) continue;
        // The first match in list order wins, which is the one added earliest. On false, out is
        // null.
        out = other.get();
        return true;
    }
    return false;
}

void ZVCalamityManager::ApplyCalamityClassToPlayer(ZVPlayer* player, uint32_t type)
{
    if (ZVCalamityClass* c = GetCalamityClassAt(type)) c->AddPlayerReference(player, false);
}

void ZVCalamityManager::RemoveCalamityClassFromPlayer(ZVPlayer* player, uint32_t type)
{
    if (ZVCalamityClass* c = GetCalamityClassAt(type)) c->RemovePlayerReference(player);
}

bool ZVCalamityManager::GetActiveCalamityIndex(const ZVCalamity* calamity, uint32_t& index) const
{
    // Compares addresses without following the given pointer, which Update relies on when the
    // calamity may already be deleted. On false, index is left as it was.
    for (size_t i = 0; i < mActiveCalamities.size(); ++i) {
        if (mActiveCalamities[i].get() != calamity) continue;
        index = uint32_t(i);
        return true;
    }
    return false;
}

void ZVCalamityManager::ReplaceActiveCalamities(std::vector<std::unique_ptr<ZVCalamity>> restored)
{
    // Pending calamities are dropped here as well, not only the active ones.
    DeleteActiveCalamities();
    for (auto& c : restored) {
        if (c == nullptr) continue;
        // Bound before the move empties c; the calamity itself does not move, so the reference
        // stays good. A restored calamity was already running, so it is not started again and only
        // its sight is applied.
        ZVCalamity& calamity = *c;
        mActiveCalamities.push_back(std::move(c));
        if (calamity.GetCalamityClass() != nullptr) calamity.GetCalamityClass()->RevealArea(calamity);
    }
}

uint32_t ZVCalamityManager::GetChecksum() const
{
    uint32_t sum = 0;
    // Unsigned addition wraps around and does not depend on the order of the list. Pending
    // calamities are not part of the sum.
    for (const auto& c : mActiveCalamities) sum += c->GetChecksumValue();
    return sum;
}

void ZVCalamityManager::DumpOutOfSynchInformation(std::FILE* file) const
{
    std::fputs("OUT OF SYNCH DUMP:  ************************** CALAMITY MANAGER DUMP **************************\n\n",
               file);
    // Calamities are written in list order. The file belongs to the caller and is not closed here.
    for (const auto& c : mActiveCalamities) c->DumpOutOfSynchInformation(file);
}

int32_t ZVCalamityManager::CanCastWithoutCaster(const ZVCalamityClass& calamity, const ZVComplexUnit* target,
                                                int32_t tileX, int32_t tileY, uint32_t playerNumber) const
{
    // A hook, when set, answers in place of the class, just as mCaster does for the casts.
    if (mCanCastWithoutCaster) return mCanCastWithoutCaster(calamity, target, tileX, tileY, playerNumber);
    // A number that names no ZVPlayer gives null, which is passed on to the class's test as it is.
    const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(playerNumber));
    return calamity.CanCastWithoutCaster(target, tileX, tileY, true, player);
}
