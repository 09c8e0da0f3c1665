/*
 * Puts a unit into another unit's cargo. The whole job is done inside the start test: it looks the
 * target up by its id, asks whether the unit may attach and stands close enough, loads it and
 * answers false whatever came of it, so no state of this goal is ever begun. Since the goal keeps
 * only an id, a target that has left the game is simply not found and nothing happens. A static
 * initialiser registers the goal type at start-up.
 */
#include "halvenmoor/orders/ZVUGAttachToUnit.h"

#include <cstdio>
#include <cstdlib>

#include "corvane/util/UWideString.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kMobileBuildingKind = 31;
constexpr int32_t kNoEntryFlag = 26, kNoEntryType = 22;
// The ring the unit was sent to: the tiles around the square that starts
// two tiles before the footprint and ends two tiles after it.
constexpr int32_t kRingMargin = 2;

bool Flies(const ZVUnitClass* c) { return c != nullptr && (c->GetMovementDomainMask() & kzvDomainAir) != 0; }

ZVComplexUnit* Find(uint32_t id)
{
    // The lookup is an installed service and may be absent; then, as for the id 0xFFFFFFFF that
    // stands for no target, the answer is null.
    const auto find = ZVGetGroupPathServices().mFindUnit;
    return find != nullptr && id != 0xFFFFFFFFu ? find(id) : nullptr;
}

bool HasGoal(uint8_t type, const ZVUnitGoal* goal) { return goal != nullptr && goal->GetType() == type; }

} // namespace

bool ZVUGAttachToUnit::IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const
{
    const auto* o = HasGoal(kzvGoalAttachToUnit, other) ? static_cast<const ZVUGAttachToUnit*>(other) : nullptr;
    return o != nullptr && o->mTargetId == mTargetId;
}

void ZVUGAttachToUnit::GetTargetPoint(GE3DPoint& point) const
{
    if (const ZVComplexUnit* target = Find(mTargetId)) point = target->mPosition;
}

bool ZVUGAttachToUnit::IsWithinReach(const ZVComplexUnit& unit, const ZVComplexUnit& target)
{
    const ZVUnitClass* c = target.GetClass();
    const int32_t size = c != nullptr ? c->mTileSize : 1;
    const int32_t x = unit.GetTileX(), y = unit.GetTileY(), tx = target.GetTileX(), ty = target.GetTileY();
    // For a target of size 3 at tile 10 this gives -3 and 5, so tiles 7 to 15 count: the footprint
    // 10 to 12, two tiles on each side, and the ring beyond them.
    const int32_t low = -kRingMargin - 1, high = size + kRingMargin;
    return x >= tx + low && x <= tx + high && y >= ty + low && y <= ty + high;
}

bool ZVUGAttachToUnit::MayAttach(const ZVComplexUnit& unit, const ZVComplexUnit& target)
{
    if (&unit == &target || target.mHitPoints <= 0 || unit.mHitPoints <= 0) return false;
    const ZVUnitClass* c = unit.GetClass();
    const ZVUnitClass* t = target.GetClass();
    if (c == nullptr || t == nullptr || Flies(c) || Flies(t)) return false;
    // Units of one owner pass without the hostility question; it is asked only between two
    // different owners.
    if (unit.GetOwner() != target.GetOwner() && ZVComplexUnit::IsOwnerHostile(unit.GetOwner(), target.GetOwner()))
        return false;
    if (t->mClassFlags.Test(kNoEntryFlag) || t->mTypeCode == kNoEntryType) return false;
    return !t->IsBuilding() || t->mKind == kMobileBuildingKind;
}

bool ZVUGAttachToUnit::Attach(ZVComplexUnit& unit, ZVComplexUnit& target)
{
    // Aboard, the unit stands on no tile; a refused unit stays where it was.
    ZVUnitClass* c = unit.GetClass();
    // Noted before the removal, because a refused unit is put back only if it stood on a tile to
    // begin with.
    const bool onTile = unit.GetTile() != nullptr;
    if (onTile && c != nullptr) c->RemoveFromTile(unit);
    // Any result other than 0 is a refusal.
    if (target.LoadUnit(&unit, true, false) != 0) {
        if (onTile && c != nullptr) c->AddToTile(unit);
        return false;
    }
    return true;
}

bool ZVUGAttachToUnit::CanStart(ZVComplexUnit* unit)
{
    ZVComplexUnit* target = Find(mTargetId);
    // A unit already held by another, or standing on no tile, is left alone. The result of the
    // boarding is not needed, as the goal is finished either way.
    if (unit != nullptr && target != nullptr && unit->mHolder.Get() == nullptr && unit->GetTile() != nullptr &&
        MayAttach(*unit, *target) && IsWithinReach(*unit, *target))
        Attach(*unit, *target);
    return false;
}

void ZVUGAttachToUnit::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit, bool)
{
    // A replaced target of the same owner is still the one to board.
    if (oldUnit == nullptr || oldUnit->GetID() != mTargetId) return;
    // With no successor, or one of another owner, the id becomes the empty one, so the start test
    // finds no target and the unit stays out.
    mTargetId = newUnit != nullptr && newUnit->GetOwner() == oldUnit->GetOwner() ? newUnit->GetID() : 0xFFFFFFFFu;
}

void ZVUGAttachToUnit::DumpOOSInformation(std::FILE* out) const
{
    if (out != nullptr) std::fprintf(out, "OUT OF SYNCH DUMP:  ZVUGAttachToUnit - Target is %u\n", mTargetId);
}

void ZVUGAttachToUnit::AppendShortDescription(UWideString& text) const
{
    char line[64];
    std::snprintf(line, sizeof line, "attach to %u", mTargetId);
    text = text + line;
}

long ZVUGAttachToUnit::VisitFields(ZVArchive& a, uint32_t major, uint32_t minor)
{
    // No earlier game holds the goal: one that names it is damaged.
    if (major < 2 || (major == 2 && minor < kzvAttachGoalMinor)) return kzvUnknownGoalType;
    // The base fields come first in the saved form, and an error there ends the visit before the
    // id is read.
    if (const long result = ZVUnitGoal::VisitFields(a, major, minor); result != 0) return result;
    a.U32("Target", mTargetId);
    return a.Result();
}

void ZVUGAttachToUnit::Register() { ZVRegisterGoalType(kzvGoalAttachToUnit, &ZVUGAttachToUnit::MakeDefault); }

namespace {
const bool sRegistered = (ZVUGAttachToUnit::Register(), true);
} // namespace
