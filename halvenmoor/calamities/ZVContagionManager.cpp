/*
 * Keeps the units each contagion holds, spreads it from them to units nearby, and carries the
 * groups through saves, loads and lock-step checks. AddUnit and Leave are a pair: what the first
 * puts on a unit (reference, flags, event, icon) the second takes off. Advance drives a group by
 * running the spread when it is due, letting the functor act, then visiting the members and
 * dropping those that are spent. Loading takes two passes: Load reads only ids and positions, and
 * RepairCalamities later turns them into calamities and units, so both must exist by then.
 */
#include "halvenmoor/calamities/ZVContagionManager.h"

#include <algorithm>
#include <cstring>

#include "corvane/file/FSFile.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionFunctor.h"
#include "halvenmoor/calamities/ZVContagionRandom.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The calamity whose members show event 88 while they belong.
constexpr uint32_t kMarkedCalamity = 64;
constexpr uint32_t kMarkEvent = 88;
// The kind of the calamity-immunity area effects.
constexpr int32_t kImmunityKind = 3;

// Gives the raw bit pattern, so a checksum shows even the smallest difference between two floats,
// which a cast to an integer would round away: 1.25f and 1.5f would both become 1.
uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// All ones stands for a missing calamity or class, so callers can compare the result with a class
// id without testing for null first.
uint32_t IdOfCalamity(const ZVCalamity* calamity)
{
    return calamity != nullptr && calamity->GetCalamityClass() != nullptr ? calamity->GetCalamityClass()->mType
                                                                           : 0xFFFFFFFFu;
}

bool IsResourceWithSome(const ZVComplexUnit& unit)
{
    return unit.GetClass() != nullptr && unit.GetClass()->mIsGatherable != 0 && unit.mResourceAmount > 0;
}

} // namespace

// ---- group ----

ZVContagionHelper::~ZVContagionHelper() { RemoveAll(false); }

// Works from the back, so no erase has to shift the members behind it.
void ZVContagionHelper::RemoveAll(bool notify)
{
    while (!mUnits.empty()) Leave(mUnits.size() - 1, notify);
}

bool ZVContagionHelper::ContainsUnit(const ZVComplexUnit* unit) const
{
    return std::find(mUnits.begin(), mUnits.end(), unit) != mUnits.end();
}

// The flags and the mark event are set on every join. Only the functor's action and the icon
// depend on apply.
bool ZVContagionHelper::AddUnit(ZVComplexUnit* unit, bool apply)
{
    if (unit == nullptr || ContainsUnit(unit)) return false;
    const uint32_t id = IdOfCalamity(mCalamity);
    // Two class ids widen the rule: 77 takes a unit in any state, and 91 needs only an amount
    // left, gatherable or not. A unit with 0 hit points and an amount of 50 that is not gatherable
    // may join under 91 but not under 64.
    const bool eligible = unit->mHitPoints > 0 || IsResourceWithSome(*unit) || id == 77 ||
                          (id == 91 && unit->mResourceAmount > 0);
    if (!eligible) return false;
    // Keeps the raw pointer in mUnits valid for as long as the unit is a member. Every path that
    // fills mUnits must take this reference, because Leave gives one back.
    unit->Reference();
    const ZVCalamityClass* c = mCalamity != nullptr ? mCalamity->GetCalamityClass() : nullptr;
    ZVComplexUnit* full = unit->GetComplexUnit();
    if (full != nullptr && c != nullptr) {
        full->mAfflictionFlags |= c->mAfflictionType;
        if (id == kMarkedCalamity) full->CreateEvent(kMarkEvent, 0, nullptr, false, true);
    }
    mUnits.push_back(unit);
    // Counts joins, not present members, and Leave does not lower it. If five join and three leave
    // it still reads 5, and a unit that comes back counts again. Spread holds this number against
    // the functor's maximum.
    ++mTotalInfected;
    if (apply && mFunctor != nullptr && mCalamity != nullptr) {
        mFunctor->ApplyToUnit(*unit, *mCalamity);
        if (c != nullptr && c->GetRecordsAffliction() && full != nullptr) full->AddCalamityIcon(int32_t(id));
    }
    return true;
}

// The one way out of mUnits. The index must be in range. The calamity is read even when notify is
// false, and the destructor comes through here too, so a bound calamity has to outlive a group
// that still has members.
void ZVContagionHelper::Leave(size_t index, bool notify)
{
    ZVComplexUnit* unit = mUnits[index];
    const ZVCalamityClass* c = mCalamity != nullptr ? mCalamity->GetCalamityClass() : nullptr;
    ZVComplexUnit* full = unit->GetComplexUnit();
    if (full != nullptr && c != nullptr) {
        full->mAfflictionFlags &= ~c->mAfflictionType;
        if (c->mType == kMarkedCalamity) full->RemoveStatus(int32_t(kMarkEvent));
    }
    if (notify && mFunctor != nullptr && mCalamity != nullptr) {
        mFunctor->RemoveFromUnit(*unit, *mCalamity);
        if (full != nullptr && c != nullptr) full->RemoveCalamityIcon(int32_t(c->mType));
    }
    // Later members move down one place and keep their joining order. A caller that walks by index
    // must look at the same index again.
    mUnits.erase(mUnits.begin() + std::ptrdiff_t(index));
    // Comes last because it may give up the last reference. The unit must not be touched after it.
    unit->ReleaseReference();
}

bool ZVContagionHelper::RemoveUnit(ZVComplexUnit* unit, bool notify)
{
    const auto it = std::find(mUnits.begin(), mUnits.end(), unit);
    if (it == mUnits.end()) return false;
    Leave(size_t(it - mUnits.begin()), notify);
    return true;
}

void ZVContagionHelper::Advance(float dt)
{
    if (mFunctor == nullptr || mCalamity == nullptr) return;
    const uint32_t interval = mFunctor->GetSpreadInterval();
    mTimeSinceLastSpread += dt;
    // Interval 0 makes the spread due on every call. At most one spread runs per call, even when
    // dt covers several intervals. What is left over can make the next call due at once.
    if (interval == 0 || mTimeSinceLastSpread > float(interval)) {
        // Subtracting instead of zeroing keeps the surplus. With an interval of 1000 and steps of
        // 400, the third step reaches 1200, a spread runs and 200 stays on the timer.
        mTimeSinceLastSpread -= float(interval);
        if (!mFunctor->GetUsesOwnSpread())
            Spread(mSpreadElapsed);
        else
            mFunctor->SpreadOwn(mUnits);
        mSpreadElapsed = 0.0f;
    } else {
        mSpreadElapsed += dt;
    }
    mFunctor->Update(dt, *mCalamity);
    // The index moves on only past a member that stays. If B leaves from A, B, C, then C slides
    // into place 1 and is visited next instead of being skipped.
    for (size_t i = 0; i < mUnits.size();) {
        ZVComplexUnit* unit = mUnits[i];
        if (unit->mHitPoints > 0 || IsResourceWithSome(*unit)) {
            mFunctor->UpdateUnit(*unit, dt, *mCalamity);
            ++i;
        } else {
            Leave(i, true);
        }
    }
}

// Works in two stages: first it gathers the caught units while mUnits stays unchanged under the
// loop, then it lets them join.
void ZVContagionHelper::Spread(float elapsed)
{
    // The functor's chance is per second and elapsed is in ms: a chance of 50 over 800 ms gives
    // 40, and a draw of 40 or less passes.
    const float chance = mFunctor->GetSpreadChance() * elapsed * 0.001f;
    const float r = mFunctor->GetSpreadRadius();
    const float r2 = r * r;
    struct Catch {
        ZVComplexUnit* unit;
        ZVComplexUnit* from;
    };
    std::vector<Catch> caught;
    // Tested once, before anything is gathered, so a spread that starts at or below the maximum
    // may end above it: with a maximum of 10 and a total of 9, catching four units ends at 13.
    if (mTotalInfected <= mFunctor->GetMaxInfections()) {
        ZVUnitList near;
        for (ZVComplexUnit* u : mUnits) {
            const ZVComplexUnit* uFull = u->GetComplexUnit();
            // A member inside a holder stays in the group but passes nothing on.
            if (uFull != nullptr && uFull->mHolder.Get() != nullptr) continue;
            const GE3DPoint& at = u->GetPosition3D();
            ZVUUCollectUnitsInRadius(at.GetX(), at.GetY(), r, near);
            for (ZVComplexUnit* c : near) {
                if (!mFunctor->CanAffect(mCalamity, *c)) continue;
                if (!ZVUUIsValidTargetClass(nullptr, c->GetClass())) continue;
                // A candidate with the same owner passes at once. One with another owner passes
                // only if the two are not hostile.
                if (mFunctor->GetSpreadsOnlyToFriends() && c->GetOwner() != u->GetOwner() &&
                    ZVComplexUnit::IsOwnerHostile(c->GetOwner(), u->GetOwner()))
                    continue;
                // Every candidate that comes this far draws, on every machine.
                if (float(ZVContagionRandom()) > chance) continue;
                // Distance is judged after the draw. Moving this test up would change how many
                // numbers are taken from the shared generator and so shift every later result.
                float d = 0.0f;
                // Measuring from the target keeps the contagion within r of the calamity's target
                // point, however far the chain of members has reached. The other two branches
                // measure from the spreading member and ignore height.
                if (mFunctor->GetMeasuresFromTarget()) {
                    const ZVComplexUnit* cFull = c->GetComplexUnit();
                    const GE3DPoint& p = (cFull != nullptr ? cFull : c)->GetPosition3D();
                    const GE3DPoint& t = mCalamity->mTargetLocation;
                    const float dx = p.GetX() - t.GetX(), dy = p.GetY() - t.GetY(), dz = p.GetZ() - t.GetZ();
                    d = dx * dx + dy * dy + dz * dz;
                } else if (uFull != nullptr) {
                    const GE3DPoint& p = uFull->GetPosition3D();
                    const GE3DPoint& q = c->GetPosition3D();
                    const float dx = p.GetX() - q.GetX(), dy = p.GetY() - q.GetY();
                    d = dx * dx + dy * dy;
                } else {
                    const float dx = float(u->GetTileX() - c->GetTileX()), dy = float(u->GetTileY() - c->GetTileY());
                    d = dx * dx + dy * dy;
                }
                // Both sides are squared, which spares a square root, and the edge counts as
                // inside: with r = 10, offsets of 6 and 8 give 100 against 100, and the unit is
                // caught.
                if (d > r2) continue;
                caught.push_back({c, u});
            }
        }
    }
    // Those caught in this step join only now: none of them spreads in the
    // step that caught it.
    const ZVCalamityClass* c = mCalamity->GetCalamityClass();
    const uint32_t id = IdOfCalamity(mCalamity);
    for (const Catch& k : caught) {
        // Several members can catch the same unit in one spread. The first entry wins, and its
        // member is the one that gets the event below.
        if (ContainsUnit(k.unit)) continue;
        ZVComplexUnit* full = k.unit->GetComplexUnit();
        // Immunity is looked at only here, after the draws, so an immune unit uses up its draw
        // like any other.
        if (c != nullptr && c->mBlockedByImmunity && full != nullptr && full->HasAreaEffectOfKind(kImmunityKind, false))
            continue;
        if (!AddUnit(k.unit, true)) continue;
        uint32_t kind = 0;
        // The event goes to the member that spread the contagion, not to the unit caught. For ids
        // 62 and 88 it also carries the caught unit.
        if (ZVCalamity::GetSpreadEventKind(id, kind))
            k.from->CreateEvent(kind, 0, id == 62 || id == 88 ? k.unit : nullptr, false, true);
    }
}

void ZVContagionHelper::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    // The removal runs first, so a former member leaves even when there is no new unit or the new
    // one is refused below.
    if (!RemoveUnit(oldUnit, true) || newUnit == nullptr || mFunctor == nullptr || mCalamity == nullptr) return;
    if (!ZVContagionFunctor::IsTargetUnit(*mFunctor, *newUnit)) return;
    // If the calamity's player number yields no ZVPlayer, the relation test is skipped and the new
    // unit may still join.
    const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(uint32_t(mCalamity->mPlayerNumber)));
    const ZVCalamityClass* c = mCalamity->GetCalamityClass();
    if (player != nullptr && c != nullptr &&
        !player->MatchesRelation(dynamic_cast<const ZVPlayer*>(newUnit->GetOwner()), c->mTargetRelation))
        return;
    AddUnit(newUnit, true);
}

// Goes around AddUnit on purpose of state already saved: the total has been loaded with these
// members in it, so it is not raised, and neither functor, event nor icon is applied again. Bind
// must come first, or the flags are not set.
long ZVContagionHelper::RepairUnits()
{
    const ZVCalamityClass* c = mCalamity != nullptr ? mCalamity->GetCalamityClass() : nullptr;
    for (uint32_t id : mLoadedUnitIds) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        if (unit == nullptr || ContainsUnit(unit)) continue;
        if (ZVComplexUnit* full = unit->GetComplexUnit(); full != nullptr && c != nullptr)
            full->mAfflictionFlags |= c->mAfflictionType;
        unit->Reference();
        mUnits.push_back(unit);
    }
    mLoadedUnitIds.clear();
    return 0;
}

// Member ids are summed, so the order of the members does not show: 3 and 7 give the same as 7 and
// 3. The dump lists them in order.
uint32_t ZVContagionHelper::GetChecksumValue() const
{
    uint32_t sum = 0;
    for (const ZVComplexUnit* unit : mUnits) sum += unit->GetID();
    if (mCalamity != nullptr) sum += mCalamity->GetChecksumValue();
    return sum + mTotalInfected + mId + Bits(mTimeSinceLastSpread);
}

void ZVContagionHelper::DumpOutOfSynchInformation(std::FILE* file) const
{
    std::fprintf(file, "\nOUT OF SYNCH DUMP:  Contangion Helper id is %d\n", int(mId));
    std::fprintf(file, "OUT OF SYNCH DUMP:  Contangion Helper time since last spread: %6.6f\n",
                 double(mTimeSinceLastSpread));
    std::fprintf(file, "OUT OF SYNCH DUMP:  Contangion Helper unit list size is %d\n", int(mUnits.size()));
    for (size_t i = 0; i < mUnits.size(); ++i)
        std::fprintf(file, "OUT OF SYNCH DUMP:  Contangion Helper Unit ID for index %d is #%08x\n", int(i),
                     unsigned(mUnits[i]->GetID()));
    std::fprintf(file, "OUT OF SYNCH DUMP:  Contangion Helper total units infected: %d\n", int(mTotalInfected));
    if (mCalamity != nullptr) mCalamity->DumpOutOfSynchInformation(file);
}

// One routine for both directions, so the order of the calls is the file layout. When writing, ids
// come from mUnits. When reading, the list starts empty and is sized only after the count has
// passed its limit.
void ZVContagionHelper::Visit(ZVArchive& a)
{
    std::vector<uint32_t> ids;
    if (!a.IsReading())
        for (const ZVComplexUnit* unit : mUnits) ids.push_back(unit->GetID());
    uint32_t count = uint32_t(ids.size());
    if (!a.Count("Member Count", count, kMostUnits, 4)) return;
    if (a.IsReading()) ids.assign(count, 0);
    for (uint32_t& id : ids) a.U32("Member", id);
    a.U32("Helper Id", mId);
    a.F32("Time Since Last Spread", mTimeSinceLastSpread);
    a.F32("Spread Elapsed", mSpreadElapsed);
    a.U32("Total Infected", mTotalInfected);
    if (a.IsReading() && !a.Failed()) {
        // Each join raises the total, so it cannot be lower than the number of members. A form
        // with 5 members and a total of 3 is rejected.
        if (mTotalInfected < count) a.Fail();
        mLoadedUnitIds = std::move(ids);
    }
}

// ---- manager ----

ZVContagionManager::~ZVContagionManager() = default;

uint32_t ZVContagionManager::CreateContagionHelper(ZVContagionFunctor* functor, ZVCalamity* calamity,
                                                   ZVComplexUnit* firstUnit)
{
    auto helper = std::make_unique<ZVContagionHelper>(functor, calamity);
    helper->mId = ++mUniqueNumber;
    // The group is not yet in mHelpers while the functor acts on the first unit, so a lookup by
    // its id finds nothing at that point. If the unit is refused, the group still exists, but
    // empty.
    if (firstUnit != nullptr) helper->AddUnit(firstUnit, true);
    mHelpers.push_back(std::move(helper));
    return mUniqueNumber;
}

bool ZVContagionManager::DestroyContagionHelper(uint32_t id)
{
    // After a load, mHelpers and the offsets match by index. Erasing the first of groups 5, 6, 7
    // with offsets 0, 1, 2 would pair group 6 with calamity 0.
    if (!mLoadedCalamityOffsets.empty()) return true;
    for (size_t i = 0; i < mHelpers.size(); ++i) {
        if (mHelpers[i]->mId != id) continue;
        // Taken out of the list first: the members' removal may look at it.
        std::unique_ptr<ZVContagionHelper> helper = std::move(mHelpers[i]);
        // The move left a null slot, which a lookup would dereference, so it has to go before
        // RemoveAll calls the functor.
        mHelpers.erase(mHelpers.begin() + std::ptrdiff_t(i));
        helper->RemoveAll(true);
        break;
    }
    return true;
}

// The pointer stays owned by the manager. It survives growth of the list, since each group has its
// own allocation, but not the group's destruction.
ZVContagionHelper* ZVContagionManager::GetContagionHelper(uint32_t id) const
{
    for (const auto& helper : mHelpers)
        if (helper->mId == id) return helper.get();
    return nullptr;
}

void ZVContagionManager::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    for (size_t i = 0; i < mHelpers.size(); ++i) mHelpers[i]->ReplaceUnit(oldUnit, newUnit);
}

long ZVContagionManager::Save(ZVArchive& a) const
{
    // Only the groups of running calamities have a place to name: a group
    // of a calamity still waiting to start is not saved.
    const ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    // Gathered first because the count is written ahead of the groups and must match what follows.
    std::vector<std::pair<uint32_t, ZVContagionHelper*>> saved;
    for (const auto& helper : mHelpers) {
        uint32_t index = 0;
        if (calamities.GetActiveCalamityIndex(helper->GetCalamity(), index)) saved.emplace_back(index, helper.get());
    }
    uint32_t count = uint32_t(saved.size());
    a.U32("NumHelpers", count);
    for (auto& [index, helper] : saved) {
        a.U32("CalamityHelperOffset", index);
        helper->Visit(a);
    }
    return a.Result();
}

long ZVContagionManager::Load(FSFile& file)
{
    // The old groups go at once, without telling their functors, so a load that fails leaves the
    // manager empty.
    mHelpers.clear();
    mLoadedCalamityOffsets.clear();
    unsigned int count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    // A group takes at least its position and 20 bytes.
    if (count > kMostHelpers || uint64_t(count) * 24 > ZVBytesLeft(file)) return kzvArchiveBadData;
    std::vector<std::unique_ptr<ZVContagionHelper>> loaded;
    std::vector<uint32_t> offsets;
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int offset = 0, members = 0;
        if ((result = file.Read(offset)) != 0 || (result = file.Read(members)) != 0) return result;
        if (members > ZVContagionHelper::kMostUnits) return kzvArchiveBadData;
        // Four bytes per member id plus 16 for the id, the two times and the total. Three members
        // give 28 here and a buffer of 32.
        const uint64_t rest = uint64_t(members) * 4 + 16;
        if (rest > ZVBytesLeft(file)) return kzvArchiveBadData;
        std::vector<uint8_t> bytes(4 + size_t(rest));
        // The member count has already been read from the file to size the buffer. It is put back
        // in front because Visit reads it itself.
        std::memcpy(bytes.data(), &members, 4);
        unsigned long got = 0;
        if ((result = file.Read(bytes.data() + 4, (unsigned long)rest, got)) != 0) return result;
        if (got != rest) return kzvArchiveBadData;
        auto helper = std::make_unique<ZVContagionHelper>(nullptr, nullptr);
        ZVArchive a = ZVArchive::Reader(bytes.data(), bytes.size());
        helper->Visit(a);
        if (a.Failed()) return a.Result();
        loaded.push_back(std::move(helper));
        offsets.push_back(offset);
    }
    // Taken over only once every group has been read, so no partly read list is kept.
    mHelpers = std::move(loaded);
    mLoadedCalamityOffsets = std::move(offsets);
    return 0;
}

long ZVContagionManager::RepairCalamities(const std::vector<ZVCalamity*>& calamities)
{
    // Rebuilt from the ids that are kept: if groups 4 and 9 survive, the next new group gets 10.
    mUniqueNumber = 0;
    std::vector<std::unique_ptr<ZVContagionHelper>> kept;
    std::vector<const ZVCalamity*> bound;
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < mHelpers.size(); ++i) {
        std::unique_ptr<ZVContagionHelper>& helper = mHelpers[i];
        const uint32_t offset = i < mLoadedCalamityOffsets.size() ? mLoadedCalamityOffsets[i] : 0xFFFFFFFFu;
        ZVCalamity* calamity = offset < calamities.size() ? calamities[offset] : nullptr;
        ZVCalamityClass* c = calamity != nullptr ? calamity->GetCalamityClass() : nullptr;
        ZVContagionFunctor* functor = c != nullptr ? c->GetContagionFunctor() : nullptr;
        const bool claimed = std::find(bound.begin(), bound.end(), calamity) != bound.end() ||
                             std::find(ids.begin(), ids.end(), helper->mId) != ids.end();
        // The functor test must stay first: a functor implies a calamity, which the last test
        // dereferences.
        if (functor == nullptr || claimed || calamity->mIntegerPlaceHolder1 != int32_t(helper->mId)) {
            // Dropped without touching any unit: its members were never bound.
            continue;
        }
        helper->Bind(functor, calamity);
        helper->RepairUnits();
        mUniqueNumber = std::max(mUniqueNumber, helper->mId);
        bound.push_back(calamity);
        ids.push_back(helper->mId);
        kept.push_back(std::move(helper));
    }
    // Deletes the groups that were not moved to kept. Their mUnits is empty, so no unit is
    // touched.
    mHelpers = std::move(kept);
    // Also lets DestroyContagionHelper work again.
    mLoadedCalamityOffsets.clear();
    return 0;
}

uint32_t ZVContagionManager::GetChecksumValue() const
{
    uint32_t sum = 0;
    for (const auto& helper : mHelpers) sum += helper->GetChecksumValue();
    // Adding the last id given shows a difference in how many groups were created, even after
    // those groups are gone.
    return sum + mUniqueNumber;
}

void ZVContagionManager::DumpOutOfSynchInformation(std::FILE* file) const
{
    std::fputs("\nOUT OF SYNCH DUMP:  Contangion Manager Dump\n", file);
    std::fprintf(file, "\nOUT OF SYNCH DUMP:  Contangion Manager Help list size %d\n", int(mHelpers.size()));
    for (const auto& helper : mHelpers) helper->DumpOutOfSynchInformation(file);
    std::fprintf(file, "OUT OF SYNCH DUMP:  ZVContagionManager-Unique Number is %d\n", int(mUniqueNumber));
}
