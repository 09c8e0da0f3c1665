/*
 * Runs a full unit from its making out of a shared pool, through orders, movement, work, cargo and
 * fighting, to its death and return to the pool. Counted references tie units together, and many
 * links are held from both sides, so the release paths clear both ends. Goals sit in queues, and
 * the cached goal pointers must follow a change to queue 0. One field walk, VisitSaved, serves
 * saving, loading and dumping. A loaded unit needs RepairUnitPointers and then FinishLoad, in that
 * order, because FinishLoad throws away the saved ids that the repair resolves.
 */
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVCombatServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/ESChecksum.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUUAttackApproach.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUBallistics.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUPathClearance.h"
#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVPathQueries.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVSpecialAbility.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVLoopingSound.h"
#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr long kBadData = kzvArchiveBadData;

// Made by the first GetPool call and kept until ReleasePool destroys it. While it is null,
// GetLiveUnits gives an empty list and OnLastReference deletes the unit directly.
UMemoryPool<ZVComplexUnit>* gPool = nullptr;
// Hooks installed from outside. Without a state handler RunStateHandler does nothing; without a
// water reader SetNavalClass takes the byte as 0.
ZVComplexUnit::StateHandler gStateHandler = nullptr;
ZVComplexUnit::WaterByteReader gWaterByte = nullptr;

// Compares a version in two parts: 2.22 is at least 2.14, and 3.0 is at least 2.64 because the
// major number decides first. VisitSaved uses it to tell which fields a record holds.
bool AtLeast(uint32_t major, uint32_t minor, uint32_t wantMajor, uint32_t wantMinor)
{
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

uint32_t IdOf(const ZVComplexUnit* unit) { return unit != nullptr ? unit->GetID() : krtsNoUnitID; }

// The ranges a read unit's values can take: every place, distance and
// speed lies within the world; a speed factor at most multiplies eightfold,
// a speed bonus adds at most the world's size a second.
constexpr FSFloatRange kWorldRange{-GETerrainMesh::kMaximumCoordinate, GETerrainMesh::kMaximumCoordinate};
constexpr FSFloatRange kSpeedFactorRange{0.0f, 8.0f};
constexpr FSFloatRange kCountdownFactorRange{0.0f, 64.0f};
constexpr FSFloatRange kSpeedBonusRange{-1024.0f, 1024.0f};

// Visits three floats under one name. They go through locals because the point is reached by
// getters and a setter. A coordinate refused on reading keeps its old value in the local, so the
// point gets that value back while the archive holds the failure.
void VisitPoint(ZVArchive& a, const char* name, GE3DPoint& p)
{
    float x = p.GetX(), y = p.GetY(), z = p.GetZ();
    a.F32(name, x, kWorldRange);
    a.F32(name, y, kWorldRange);
    a.F32(name, z, kWorldRange);
    p.SetXYZ(x, y, z);
}

// Angles take the default range of F32, which asks just for a finite number; nothing here wraps
// them to one turn.
void VisitOrientation(ZVArchive& a, const char* name, GEOrientation& o)
{
    float yaw = o.GetYaw(), pitch = o.GetPitch(), roll = o.GetRoll();
    a.F32(name, yaw);
    a.F32(name, pitch);
    a.F32(name, roll);
    o.SetYPR(yaw, pitch, roll);
}

void VisitVector(ZVArchive& a, const char* name, GEVector& v)
{
    float x = v.GetX(), y = v.GetY(), z = v.GetZ();
    a.F32(name, x, kWorldRange);
    a.F32(name, y, kWorldRange);
    a.F32(name, z, kWorldRange);
    v = GEVector(x, y, z);
}

void VisitColor(ZVArchive& a, const char* name, GEColor& c)
{
    float r = c.GetRed(), g = c.GetGreen(), b = c.GetBlue();
    a.F32(name, r);
    a.F32(name, g);
    a.F32(name, b);
    c = GEColor(r, g, b);
}

// The four parts are visited as they stand. Nothing here makes them a unit quaternion, so that
// remains the business of whoever set them.
void VisitQuaternion(ZVArchive& a, const char* name, GEQuaternion& q)
{
    float x = q.GetX(), y = q.GetY(), z = q.GetZ(), w = q.GetW();
    a.F32(name, x);
    a.F32(name, y);
    a.F32(name, z);
    a.F32(name, w);
    q = GEQuaternion(x, y, z, w);
}

// Works on a copy and assigns it at the end, so the sixteen elements reach the transformation in
// one step. The world's range is applied to the rotation elements as well as to the position.
void VisitTransformation(ZVArchive& a, const char* name, GETransformation& t)
{
    GETransformation read = t;
    for (int i = 0; i < 16; ++i) a.F32(name, read.GetData()[i], kWorldRange);
    t = read;
}

// A saved unit reference: written as the target's id, read into `saved`.
// A unit taken out of the game is written as none: a loaded game would not
// find it, and the unbroken game's record must read as the loaded one's.
void VisitId(ZVArchive& a, const char* name, const ZVUnitRef& ref, uint32_t& saved)
{
    // On reading, the live reference is left alone, as its target may not be loaded yet. The id
    // waits in saved until RepairUnitPointers looks it up.
    uint32_t id = a.IsReading() ? krtsNoUnitID : IdOf(ZVInGame(ref));
    a.U32(name, id);
    if (a.IsReading()) saved = id;
}

// A saved unit list: u32 count, the ids in the container's order (the
// collision pass walks the contacts in that order).
template <class List>
void VisitIdList(ZVArchive& a, const char* name, const List& list, std::vector<uint32_t>& saved,
                 uint32_t max = kzvMaxSavedUnitList)
{
    // The count is checked against max and against 4 bytes an id before the list is sized. On
    // reading, the live list gives nothing but a starting count, which Count replaces, and the ids
    // land in saved.
    uint32_t count = uint32_t(list.size());
    if (!a.Count(name, count, max, 4)) return;
    if (a.IsReading()) saved.assign(count, krtsNoUnitID);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = a.IsReading() ? krtsNoUnitID : IdOf(list[i]);
        a.U32(name, id);
        if (a.IsReading()) saved[i] = id;
    }
}

// Stores one status bit as a whole byte of 0 or 1. On reading, a byte other than 0 sets the bit,
// so a 2 counts as set here, where Bool would fail the read.
void VisitStatusBit(ZVArchive& a, const char* name, ZVFlagSet& flags, uint32_t bit)
{
    uint8_t value = flags.Test(bit) ? 1 : 0;
    a.U8(name, value);
    if (a.IsReading()) flags.Assign(bit, value != 0);
}

// Fills a place in the record that no field uses: zero is written, and what is read there is
// dropped. The width must stay, or the fields after it would be read from the wrong bytes.
void VisitReserved(ZVArchive& a, unsigned bytes)
{
    if (bytes == 1) {
        uint8_t zero = 0;
        a.U8("Reserved", zero);
    } else {
        uint32_t zero = 0;
        a.U32("Reserved", zero);
    }
}

// A fraction of a maximum: written as value / max (0 for max 0), read as
// raw bits that FinishLoad converts.
void VisitFraction(ZVArchive& a, const char* name, int32_t value, int32_t maximum, float& pending)
{
    // Stored as a share so that the value follows the maximum in force after loading: 60 of 120 is
    // written as 0.5 and becomes 75 if the maximum is then 150. The share waits in pending because
    // the multiplication is done in FinishLoad.
    float fraction = maximum > 0 ? float(value) / float(maximum) : 0.0f;
    a.F32(name, fraction);
    if (a.IsReading()) pending = fraction;
}

// The vector of 32-bit words with a u32 count.
template <typename T>
void VisitWords(ZVArchive& a, const char* name, std::vector<T>& words)
{
    // Words travel as their 32 bits, so a signed -1 is stored as 0xFFFFFFFF and comes back as -1.
    // A count that fails its check leaves the vector as it was.
    uint32_t count = uint32_t(words.size());
    if (!a.Count(name, count, kzvMaxSavedWords, 4)) return;
    if (a.IsReading()) words.assign(count, T(0));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bits = uint32_t(words[i]);
        a.U32(name, bits);
        words[i] = T(bits);
    }
}

float Clamp01(float f)
{
    if (!(f >= 0.0f)) return 0.0f; // NaN as well
    return f > 1.0f ? 1.0f : f;
}

// A saved share of a maximum back as the count it was: the nearest whole
// one (the share is a float: 63 of 120 would read back as 62.999996).
int32_t ShareOf(float share, int32_t maximum)
{
    // The share is held to 0..1 first, so a damaged share gives a result between 0 and the
    // maximum. The product is made in double, which keeps whole numbers exact that a float product
    // could miss.
    return int32_t(std::lround(double(Clamp01(share)) * double(maximum)));
}

int32_t CargoCapacityOf(const ZVUnitClass* c) { return c != nullptr ? c->mGarrisonCapacity : 0; }

} // namespace

// ---- counted references ----

void ZVUnitRef::Set(ZVComplexUnit* unit)
{
    // The new unit is referenced and stored before the old one is let go. Releasing can run
    // OnLastReference, which lets go of further units: if the old unit held the last reference to
    // the new one, the reverse order would free the new unit first. Setting the same unit again
    // changes no count.
    if (unit == mUnit) return;
    if (unit != nullptr) unit->Reference();
    ZVComplexUnit* old = mUnit;
    mUnit = unit;
    if (old != nullptr) old->ReleaseReference();
}

// A counted reference keeps a unit's memory after it has left the game, so a set pointer does not
// mean a unit in play. This gives the unit while it is valid and null otherwise, and leaves the
// reference itself alone.
ZVComplexUnit* ZVInGame(const ZVUnitRef& ref)
{
    ZVComplexUnit* unit = ref.Get();
    return unit != nullptr && unit->GetIsValid() ? unit : nullptr;
}

ZVComplexUnit* ZVLastAttacker(const ZVComplexUnit& unit) { return ZVInGame(unit.mAttacker); }

ZVComplexUnit* ZVLastWorkSite(const ZVComplexUnit& unit) { return ZVInGame(unit.mLastWorkTarget); }

ZVComplexUnit* ZVWorkTarget(const ZVComplexUnit& unit) { return ZVInGame(unit.mWorkTarget); }

ZVComplexUnit* ZVFollowedLeader(const ZVComplexUnit& unit) { return ZVInGame(unit.mFollowedUnit); }

ZVComplexUnit* ZVSpeedLimiter(const ZVComplexUnit& unit) { return ZVInGame(unit.mSpeedLimitUnit); }

ZVComplexUnit* ZVMaker(const ZVComplexUnit& unit) { return ZVInGame(unit.mCreator); }

// mRefC is the link that the saved record calls the home airport.
ZVComplexUnit* ZVHomeAirport(const ZVComplexUnit& unit) { return ZVInGame(unit.mRefC); }

// ---- construction and pool ----

ZVComplexUnit::ZVComplexUnit()
{
    // A full unit is its own full record, and the checksums reach the fields through this pointer.
    // The count is set to zero last, so that a fresh unit counts no holder and the first Reference
    // makes it one.
    mComplexUnit = this;
    ResetFields(1, false);
    SetReferenceCountToZeroWithoutDeleting();
}

ZVComplexUnit::~ZVComplexUnit()
{
    // The region table comes first, as it holds plain pointers to the unit. Owned storage, links
    // to other units and the goal queues follow while the members they use still exist.
    ZVLeaveUnitRegions(*this);
    ResetOwned();
    ReleaseUnitReferences();
    for (auto& queue : mGoalQueues) queue.Clear();
    mGoalQueues.clear();
}

// The pool is made on first use, so a unit can be allocated even where InitializePool has not run
// before.
UMemoryPool<ZVComplexUnit>& ZVComplexUnit::GetPool()
{
    if (gPool == nullptr) gPool = new UMemoryPool<ZVComplexUnit>();
    return *gPool;
}

bool ZVComplexUnit::InitializePool(uint32_t unitsPerBlock, uint32_t mostBlocks)
{
    return GetPool().SetPoolSize(unitsPerBlock, mostBlocks, 1);
}

// True also when there was no pool. If Destroy refuses, the pool is kept and the call reports
// false, so a later call can try again.
bool ZVComplexUnit::ReleasePool()
{
    if (gPool == nullptr) return true;
    if (!gPool->Destroy()) return false;
    delete gPool;
    gPool = nullptr;
    return true;
}

// The list holds plain pointers without references. A unit released while a caller walks the list
// leaves an entry that must not be used.
std::vector<ZVComplexUnit*> ZVComplexUnit::GetLiveUnits()
{
    std::vector<ZVComplexUnit*> live;
    if (gPool == nullptr) return live;
    gPool->ForEachLive([&live](ZVComplexUnit* unit) { live.push_back(unit); });
    return live;
}

// Null when the pool has no unit to give. The unit goes through Initialize, which gives it class,
// owner and place; CreateBlank is the way for a unit whose fields come from a save.
ZVComplexUnit* ZVComplexUnit::Create(ZVUnitClass* unitClass, const GETransformation& where, RTSPlayer* owner,
                                     uint32_t goalQueueCount)
{
    ZVComplexUnit* unit = GetPool().Allocate();
    if (unit == nullptr) return nullptr;
    unit->Initialize(unitClass, where, owner, goalQueueCount);
    return unit;
}

// Makes an empty unit for a loader to fill. The world link goes first, then the base and the full
// fields are blanked. mComplexUnit is set again after the base's blanking, as in OnLastReference
// and ResetToBlank.
ZVComplexUnit* ZVComplexUnit::CreateBlank()
{
    ZVComplexUnit* unit = GetPool().Allocate();
    if (unit == nullptr) return nullptr;
    unit->DropWorldLink();
    unit->ZVUnit::ResetToBlank();
    unit->mComplexUnit = unit;
    unit->ResetFields(1, false);
    // The loading owner's reference, as a created unit has.
    unit->Reference();
    return unit;
}

// Decides how many goal queues a unit gets. A building that moves gets 5 before its kind is looked
// at; kinds 2, 3, 29, 30 and 31 get 2; kind 21 gets 2 in movement domain 2 and 1 otherwise; other
// kinds, and a unit without a class, get 1. RepairUnitPointers trims a loaded unit to the same
// number.
uint32_t ZVComplexUnit::GetGoalQueueCountFor(const ZVUnitClass* c)
{
    if (c == nullptr) return 1;
    const bool moving = c->mMovementDomain != 0;
    if (moving && c->IsBuilding()) return 5;
    switch (c->mKind) {
    case 2: case 3: case 29: case 30: case 31: return 2;
    case 21: return c->mMovementDomain == 2 ? 2 : 1;
    default: return 1;
    }
}

// Takes the unit out of the world's list, marks it invalid and releases the link last. Without a
// link nothing happens, so the call can be repeated.
void ZVComplexUnit::DropWorldLink()
{
    if (GetWorldLink() == nullptr) return;
    if (IsInWorldList()) RemoveFromWorldList();
    SetIsValid(false);
    ReleaseWorldLink();
}

// The new group is referenced before the old one is let go. Setting the same group again returns
// early; otherwise the count would go up and down for nothing.
void ZVComplexUnit::SetActiveGroup(ZVGroup* group)
{
    if (group == mActiveGroup) return;
    ZVGroup* old = mActiveGroup;
    mActiveGroup = group;
    if (group != nullptr) group->Reference();
    if (old != nullptr) old->Dereference();
}

void ZVComplexUnit::OnLastReference()
{
    // The region table and the unit grid hold plain pointers.
    ZVLeaveUnitRegions(*this);
    // From here the unit is taken apart in order: group, owned storage, links to other units, then
    // the world link. The fields are blanked afterwards, so the next unit taken from this place in
    // the pool starts with reset fields, and the count is zeroed before the memory goes back.
    SetActiveGroup(nullptr);
    ResetOwned();
    ReleaseUnitReferences();
    DropWorldLink();
    if (GetIsValid()) SetIsValid(false);
    ZVUnit::ResetToBlank();
    mComplexUnit = this;
    ResetFields(1, false);
    SetReferenceCountToZeroWithoutDeleting();
    if (gPool != nullptr)
        gPool->Free(this);
    else
        delete this;
}

void ZVComplexUnit::ResetToBlank()
{
    DropWorldLink();
    ResetFields(1, false);
    ZVUnit::ResetToBlank();
    mComplexUnit = this;
}

// Frees what the unit owns by plain pointer, such as node arrays and custom name. The pointers are
// nulled because the object may live on in the pool and come through here again; a stale pointer
// would then be freed twice. The zone lists are released when at least one of the four has an
// entry.
void ZVComplexUnit::ResetOwned()
{
    StopLoopingSound(false);
    for (float*& array : mNodeArrays) {
        delete[] array;
        array = nullptr;
    }
    for (uint32_t& count : mNodeCounts) count = 0;
    delete mCustomName;
    mCustomName = nullptr;
    SetModelOverride(nullptr);
    mModel = nullptr;
    mAutoCastCalamityIds.clear();
    mAutoCastHandlers.clear();
    if (!mZonesAffectedBy.empty() || !mPotentialZones.empty() || !mZonesGeneratedBy.empty() ||
        !mAreaEffectHandlers.empty())
        ReleaseZoneLists();
}

// Family links are counted from both ends: the mother's list holds a reference to the young one,
// and the young one's mMother holds one to her. Left in place the pair would keep each other alive
// for ever. The first part takes this unit out of its mother's list, the second lets its own young
// go.
void ZVComplexUnit::ReleaseFamily()
{
    if (ZVComplexUnit* mother = mMother.Get()) {
        auto& young = mother->mYoung;
        const auto at = std::find(young.begin(), young.end(), this);
        if (at != young.end()) {
            young.erase(at);
            ReleaseReference();
        }
        mMother.Set(nullptr);
    }
    // The swap empties the member before the first release, so clean-up code run by a release does
    // not meet entries already let go.
    std::vector<ZVComplexUnit*> young;
    young.swap(mYoung);
    for (auto it = young.rbegin(); it != young.rend(); ++it) {
        if (*it == nullptr) continue;
        if ((*it)->mMother.Get() == this) (*it)->mMother.Set(nullptr);
        (*it)->ReleaseReference();
    }
}

// Empties the list by a swap and then releases from the last entry to the first. A release can run
// clean-up that comes back to this unit, and it then finds an empty list instead of pointers
// already given up.
void ZVComplexUnit::ReleaseList(std::vector<ZVComplexUnit*>& list)
{
    std::vector<ZVComplexUnit*> held;
    held.swap(list);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (*it != nullptr) (*it)->ReleaseReference();
}

// SetWorkTarget comes before the plain clearing at the end because it also takes the unit off the
// world's gatherer count; nulling mWorkTarget directly would leave that count one too high. The
// attached units forget this one before their list entries are released, as a release may end
// them.
void ZVComplexUnit::ReleaseUnitReferences()
{
    ReleaseContacts();
    mBlockingUnit.Set(nullptr);
    mApproachUnit.Set(nullptr);
    SetWorkTarget(nullptr);
    for (ZVComplexUnit* attached : mAttachedUnits)
        if (attached != nullptr && attached->mAttachedTo.Get() == this) attached->mAttachedTo.Set(nullptr);
    ReleaseList(mAttachedUnits);
    ReleaseList(mFollowers);
    ReleaseList(mUnitRefListB);
    ReleaseFamily();
    ReleaseList(mCargo);
    ReleaseBuilderQueue();
    for (ZVUnitRef* ref : {&mLinkedParent, &mLinkedChild, &mRefC, &mAttacker, &mCreator, &mFollowedUnit,
                           &mProducedUnit, &mLastWorkTarget, &mWorkTarget, &mHolder, &mAttachedTo,
                           &mSpeedLimitUnit, &mRefL, &mRefJ, &mObjectRef})
        ref->Set(nullptr);
}

// Brings the full unit's fields to their starting values, for a new unit, a blank one and one
// going back to the pool. References, lists and queues are let go through their release calls and
// not overwritten, or the counts held by them would be lost. It reads mClass for behaviour, facing
// and completion, so where those matter the class must be set first.
void ZVComplexUnit::ResetFields(uint32_t goalQueueCount, bool randomFacing)
{
    StopLoopingSound(false);
    const ZVUnitClass* c = mClass;
    mCombat = ZVCombatState{};
    mEconomy = ZVEconomyState{};
    mModifiers.clear();
    mModes = ZVUnitModes{};
    mCalamityMarks = ZVUnitCalamityMarks{};
    // A pooled unit that last stood on a map gone since lists nowhere.
    mFootprintEntry = FootprintEntry{};
    mPathRequestCount = 0;
    mPathDelivered = 0;
    mProductionQueue.clear();
    ReleaseBuilderQueue();
    ReleaseList(mCargo);
    mWaypoints.clear();
    // The queues keep their storage between uses of the unit.
    for (auto& queue : mGoalQueues) queue.Clear();
    mProductionCosts.clear();
    mIntListB.clear();
    mMoveAnimation = ZVMoveAnimationRates{};
    mFormationPlaceIndex = 0;
    mFormationFacing = 0;
    mFormationQuarter = 0;
    mAttackerCount = 0;
    mUnreachableTargets.clear();
    // The bit storage is kept when it already has the right size. Bit 24 then starts set, and the
    // creating code sets further bits after this call.
    if (mFlags.GetBitCount() == kzvStatusBitCount)
        mFlags.Fill(false);
    else
        mFlags.Resize(kzvStatusBitCount, false);
    mFlags.Set(24);
    mIntListA.assign(3, 0);
    mPointA[0] = mPointA[1] = -10000.0f;
    mInverseTransformation.MakeIdentity();
    mProjectileStart = GE3DPoint(0, 0, 0);
    mPointB[0] = mPointB[1] = mPointB[2] = -10000.0f;
    mPointC = GE3DPoint(0, 0, 0);
    // Without a class the unit gets behaviour index 5 and no behaviour record.
    mBehaviorIndex = c != nullptr ? c->mBehaviour.mIndex : 5;
    mBehavior = c != nullptr ? &c->mBehaviour : nullptr;
    // Without a draw both angles start at a full turn. A draw is made for a unit being created,
    // unless it is of kind 8 or fixed facing is on. It takes a number from the simulation's
    // generator where there is one, so changing these conditions shifts the numbers that later
    // draws get.
    float angle = kTwoPi;
    ZVSimulationClock& clock = ZVGetSimulationClock();
    URandom* random = clock.mRandom != nullptr ? clock.mRandom : ZVGetUnitServices().mRandom;
    if (randomFacing && (c == nullptr || c->mKind != 8) && clock.mFixedFacing == 0 && random != nullptr)
        angle = float(random->Generate()) * kTwoPi;
    mAngleA = mAngleB = angle;
    mWordL = 0;
    mFlags.Clear(17);
    // A building starts as not yet counted as complete, another unit as counted. Without a class
    // the flag starts at 0.
    mCompletionCounted = c != nullptr ? (c->IsBuilding() ? 0 : 1) : 0;
    mModel = nullptr;
    mModelScale = 1.0f;
    mLocation.MakeIdentity();
    mPhysicsFrame = 0;
    mAngularVelocity = GEOrientation(0, 0, 0);
    mOrientation = mAngularVelocity;
    mAppearanceOrientation = mAngularVelocity;
    mForcePositionVelocity = GEVector(0, 0, 0);
    mForceRotationVelocity = GEVector(0, 0, 0);
    mForceRotation = GEQuaternion(0, 0, 0, 1);
    mCollisionTileX = mCollisionTileY = krtsNoTile;
    mAnimation = 7;
    mAnimationRecordKind = mAnimation;
    mAnimationRecordVariant = -1;
    mAnimationRecordLoop = 0;
    mRelatedClass = nullptr;
    mTechTreeNodeId = 0;
    while (mGoalQueues.size() > goalQueueCount) mGoalQueues.pop_back();
    while (mGoalQueues.size() < goalQueueCount) mGoalQueues.emplace_back(this);
    // The two loops above leave exactly goalQueueCount queues. Each is told its owner again, those
    // kept from an earlier use included.
    for (auto& queue : mGoalQueues) queue.SetOwner(this);
    for (ZVComplexUnit* attached : mAttachedUnits)
        if (attached != nullptr && attached->mAttachedTo.Get() == this) attached->mAttachedTo.Set(nullptr);
    ReleaseList(mAttachedUnits);
    ReleaseList(mFollowers);
    ReleaseFamily();
    mHerd = nullptr;
    mNextWanderTime = mNextGrowthTime = mBirthTimer = 0;
    mFollowedUnit.Set(nullptr);
    mAutoCastCalamityIds.clear();
    mAutoCastHandlers.clear();
    ReleaseList(mUnitRefListB);
    ReleaseContacts();
    mBlockingUnit.Set(nullptr);
    mApproachUnit.Set(nullptr);
    mPassTiles.clear();
    mLocalPathStatus = 0;
    mArrivedAtTarget = 0;
    mCountdownTimeFactor = 1.0f;
    mBombBayCountdown = 0;
    mDropCounter = 0;
    mBoarded = 0;
    mCrashSpinRate = 0.0f;
    mTurretYaws.clear();
    mCompletionTime = 0;
    mHasCompletionTime = 0;
    mGateSiteMark = ZVGateSiteMark{};
    mActivityCode = 0;
    mSimpleWorkTargetId = krtsNoUnitID;
    mCamouflageCapability = 0;
    mCamouflaged = 0;
    mOpacity = 1.0f;
    // mFollowedUnit is not in this list because it was set to null further up.
    for (ZVUnitRef* ref : {&mLinkedParent, &mLinkedChild, &mRefC, &mAttacker, &mCreator, &mProducedUnit,
                           &mLastWorkTarget, &mWorkTarget, &mHolder, &mAttachedTo, &mSpeedLimitUnit, &mRefL, &mRefJ,
                           &mObjectRef})
        ref->Set(nullptr);
    mFirstRealGoal = mCurrentGoal = nullptr;
    mFirstRealGoalType = mCurrentGoalType = 0;
    mNodeCountNeeded = 0;
    mCruiseAltitude = 0;
    mFloatA = -10000.0f;
    mWordB = 0;
    mEffectiveSpeed = 0;
    mWordD = mWordE = mWordF = 0;
    mFloatB = mFloatC = mVelocity = 0;
    mWordG = 0;
    mGrowthRate = 1.0f;
    mInnerCollisionRadius = 0;
    mCollisionResolutionCount = 0;
    mForceObjects.Clear();
    mCollisionPush[0] = mCollisionPush[1] = 0.0f;
    mSavedCollisionResolutionCount = 0.0f;
    mReachedWaypoint = 0;
    mTrampleFlag = 0;
    mWobbleRollPhase = mWobblePitchPhase = 0.0f;
    mSunk = 0;
    mSubmergeFraction = 0.0f;
    mWorkersAtWork = 0;
    mWordH = 0;
    mFactorB = mSpeedFactorA = mSpeedFactorB = 1.0f;
    mWordI = 0;
    mSpeedFactorC = 1.0f;
    mAttackBonus = mSpeedBonus = 0;
    mAttackFactor = mSpeedFactorD = 1.0f;
    mWordJ = mWordK = 0;
    mSpeedFactorE = 1.0f;
    mAfflictionFlags = mNextIdleEvaluation = mWordO = 0;
    mMeteorologyCount = 0;
    mWeatherFactor = 1.0f;
    mScenarioHidden = mPlacedByScenario = mScenarioControlled = 0;
    mRememberedPosition = GE3DPoint();
    mProductionItemId = kzvNoProduction;
    mCurrentPhysicsAction = 6;
    mCurrentPhysicsOrder = 5;
    mWordP = 0;
    mStateCode = mWordQ = 0;
    // A unit taken again from the pool holds no state of an earlier life
    // (whose class, and state records, may be gone).
    mStateRecord = nullptr;
    mCrewHitPoints = mProductionTimeLeft = 0;
    mWordR = 0;
    mGarrisonPoints = 0;
    mWordS = 0;
    mFlightTime = 0;
    mWordT = 0;
    mWordU = -1;
    mWordV = 1;
    mPreviousHitPoints = 0;
    mWordW = mWordX = -1;
    mFreeCapacity = mRottingAwayTime = 0;
    mWordZ = 0;
    mCargoEjectTimer = mWordBM = -1;
    mWordAA = mWordAB = mWordAC = mWordAD = 0;
    mAbilityPoints = 0;
    mWordAF = 0;
    mWordAG = 1;
    mWordAH = mWordAJ = 0;
    mNavalClass = 0;
    mAnimationTime = mWordAM = mWordAN = 0;
    mAmmunition = 0;
    mWordAO = mWordAP = mWordAQ = mTimesUpdated = mNextGraphicsFrame = mGraphicsFrame = 0;
    mWordAS = mWordAT = mWordAU = mWordAV = mWordAW = mWordAX = mWordAY = 0;
    mWordAZ = mClampToTerrainCount = mWordBA = mWordBB = mWordBC = 0;
    mWordBD = mWordBE = mWordBF = mWordBG = mWordBH = 0;
    mWordBN = 300000;
    mWordBI = mWordBJ = 0;
    mCollisionState = 0;
    mWordBK = 0;
    mTotalKills = mKillCount = 0;
    mFlagA = mStealthed = 0;
    mDeletable = mSelectable = 1;
    mClearanceGranted = mAnimationLoop = mHeld = mGateLocked = mMounted = 0;
    mFlagF = 1;
    mIsActive = 1;
    mFlagG = 0;
    mConstructionComplete = 1;
    mFlagH = 0;
    // The current stats carry no flag word of their own yet: both clear.
    mTraverseFlagA = 0;
    mTraverseFlagB = 0;
    mShownOnMiniMap = 1;
    mAttackFlag = mDisguised = mImmobilised = mIsCitizen = 0;
    mEventEffectOn = mCivPowerBonus = mPowerModeC = mBlinded = mDeployed = 0;
    mUpdateZonesInTile = 1;
    mPackedState = mHaltA = mFlagM = mHaltB = mAlternateAnimations = mWarped = mPromoted = mTownBellRung = 0;
    mAwaitingGatherOrder = 1;
    mSpeedBoost = mFlagR = 0;
    mStateEvaluationOn = 1;
    mAffectedByForces = mHasNodeArrays = mTransformChanged = 0;
    mUpdateZonesOnMove = 1;
    // Works from the owner, the tile and mSavedNumberedRef as they are at this moment, which is
    // why Initialize calls it once more after the unit is on the map.
    RefreshClassUpdateFlag();
    mWordAE = 0;
    mHealingRate = 0;
    mEventTimes.assign(kzvUnitEventCount, 0);
    mGarrisonPoints = 0;
    mSavedRefs = ZVSavedUnitRefs{};
    for (float& f : mSavedFractions) f = 0;
    mFractionsPending = false;
}

// Turns a unit from the pool into a live one. The order matters: InitializeComplex takes class and
// owner, ResetFields builds on the class, MoveOnMap places the unit, and values that depend on
// class or place are set after that.
void ZVComplexUnit::Initialize(ZVUnitClass* unitClass, const GETransformation& where, RTSPlayer* owner,
                               uint32_t goalQueueCount)
{
    ZVUnitServices& services = ZVGetUnitServices();
    DropWorldLink();
    // Full units live in the world's x-ordered unit list.
    InitializeComplex(unitClass, owner);
    ResetFields(goalQueueCount, true);
    if (unitClass != nullptr) mTechTreeNodeId = unitClass->mTechNodeId;

    GETransformation location = where;
    float x = location.GetX(), y = location.GetY();
    // Tile centres lie on whole coordinates, so adding 0.5 before floor gives the nearest tile:
    // 12.4 falls in tile 12 and 12.5 in tile 13.
    int32_t tileX = int32_t(std::floor(x + 0.5f)), tileY = int32_t(std::floor(y + 0.5f));
    if (ZVMap* map = services.mMap; map != nullptr && tileX != krtsNoTile) {
        const long side = long(map->GetWidth());
        if (side > 0 && (tileX < 0 || tileY < 0 || tileX >= side || tileY >= side ||
                         map->GetTileAt((unsigned long)tileX, (unsigned long)tileY) == nullptr)) {
            // The tile is first moved to the nearest row and column of the grid: on a map 100
            // wide, 104 becomes 99 and -3 becomes 0. The coordinates x and y are not moved with
            // it.
            tileX = std::clamp<int32_t>(tileX, 0, int32_t(side - 1));
            tileY = std::clamp<int32_t>(tileY, 0, int32_t(side - 1));
            // The grid holds tiles only in the playable area: a unit made
            // where there is none is made off the map, as loading it would
            // leave it, rather than keeping coordinates no tile answers to.
            if (map->GetTileAt((unsigned long)tileX, (unsigned long)tileY) == nullptr)
                tileX = tileY = krtsNoTile;
        }
    }
    MoveOnMap(tileX, tileY, x, y, location.GetZ(), false);
    SetNavalClass(false);
    // The unit's tile is the corner of its footprint, while the model stands at the centre. A
    // footprint of 4 at tile 10 covers 10 to 13, and its centre is 10 + 1.5 = 11.5. The shift
    // follows MoveOnMap, which has to be given the corner.
    if (unitClass != nullptr && unitClass->mTileSize > 1) {
        const float offset = float(unitClass->mTileSize) * 0.5f - 0.5f;
        x += offset;
        y += offset;
        location.SetX(x);
        location.SetY(y);
    }
    mLocation = location;
    // A class scale of 0 or less counts as 1, so the model cannot vanish or turn inside out.
    mModelScale = unitClass != nullptr && unitClass->mUnitScale > 0 ? unitClass->mUnitScale : 1.0f;
    mAffectedByForces = unitClass != nullptr && unitClass->mClassFlags.Test(58) ? 1 : 0;
    // Just the yaw of the given pose goes into the orientations; pitch and roll start at 0 even
    // when the pose is tilted. mLocation keeps the pose as given.
    GEOrientation facing;
    location.ConvertToOrientation(facing);
    mOrientation = GEOrientation(facing.GetYaw(), 0, 0);
    mAppearanceOrientation = mOrientation;
    mHeading = facing.GetYaw();
    mFlags.Set(22);
    mFreeCapacity = CargoCapacityOf(unitClass);
    mInnerCollisionRadius = unitClass != nullptr ? unitClass->mInnerRadius : 0.0f;
    // Kinds 6 and 22 are the citizens. The flag opens work rules such as RememberWorkSite, and
    // status bit 2 is set along with it.
    mIsCitizen = unitClass != nullptr && (unitClass->mKind == 6 || unitClass->mKind == 22) ? 1 : 0;
    if (mIsCitizen != 0) mFlags.Set(2);
    mShownOnMiniMap = unitClass != nullptr && unitClass->mClassFlags.Test(25) ? 1 : 0;
    if (unitClass == nullptr) mShownOnMiniMap = 1;
    mColor = GEColor(1.0f, 1.0f, 1.0f);
    // Comes after ResetFields, which cleared mPromoted, so the new unit gets its maximum without
    // the promotion factor.
    if (unitClass != nullptr) mHitPoints = GetMaxHitPoints();
    RefreshClassUpdateFlag();
}

// Replaces the weapon node array with count zeroed floats; the old values are lost. mNodeCounts[2]
// is kept equal to the array's length, which VisitSaved and IsInAttackRange rely on. A count of 0
// leaves no array.
void ZVComplexUnit::ResizeWeaponNodeArray(uint32_t count)
{
    delete[] mNodeArrays[2];
    mNodeArrays[2] = nullptr;
    mNodeCounts[2] = 0;
    if (count > 0) {
        mNodeArrays[2] = new float[count]();
        mNodeCounts[2] = count;
        mHasNodeArrays = 1;
    }
}

// Works out the naval class from the class alone or from the water under the unit. By class,
// travel mode 1 gives 2, mode 2 gives 3, and other modes or a class without flag 2 give 0. By
// tile, the value is left as it is unless a naval unit stands on deep or shallow water.
void ZVComplexUnit::SetNavalClass(bool byTile)
{
    const ZVUnitClass* c = mClass;
    const int32_t v = c != nullptr ? c->mWaterTravelMode : 0;
    const bool naval = c != nullptr && c->mClassFlags.Test(2);
    if (!byTile) {
        mNavalClass = !naval ? 0 : v == 1 ? 2 : v == 2 ? 3 : 0;
        return;
    }
    if (!naval || GetTile() == nullptr) return;
    const RTSTile* tile = GetTile();
    const uint32_t kind = tile->GetTerrainKind();
    if (kind != krtsKindDeepWater && kind != krtsKindShallowWater) return;
    // A negative byte gives 0. Otherwise mode 1 gives 2, and mode 2 gives 2 where the byte is
    // above 0 and 3 where it is 0, which is also the answer without a reader.
    const int32_t w = gWaterByte != nullptr ? gWaterByte(*tile) : 0;
    if (w < 0)
        mNavalClass = 0;
    else
        mNavalClass = v == 1 ? 2 : v == 2 ? (w > 0 ? 2 : 3) : 0;
}

// The flag is set for a unit with a numbered reference, without an owner or owned by player 0. For
// other owners it is set for an animal, type code 17 or 18, that stands on the map and has an
// entry in the animal table. A change of owner or tile can change the answer, so callers ask again
// after placing or loading.
void ZVComplexUnit::RefreshClassUpdateFlag()
{
    if (mSavedNumberedRef != 0 || GetOwner() == nullptr || GetOwner()->GetPlayerNumber() == 0) {
        mSkipClassUpdate = 1;
        return;
    }
    const ZVUnitClass* c = mClass;
    mSkipClassUpdate = 0;
    ZVAnimalEntry animal;
    if (c != nullptr && (c->mTypeCode == 17 || c->mTypeCode == 18) && GetTileX() != krtsNoTile &&
        GetTileY() != krtsNoTile && ZVFindAnimalByClassId(c->mId, animal))
        mSkipClassUpdate = 1;
}

void ZVComplexUnit::SetStateHandler(StateHandler handler) { gStateHandler = handler; }
void ZVComplexUnit::SetWaterByteReader(WaterByteReader reader) { gWaterByte = reader; }

// SetState stores a state without entering it; a caller that wants the state's entry work done
// calls this afterwards.
void ZVComplexUnit::RunStateHandler()
{
    if (gStateHandler != nullptr) gStateHandler(*this);
}

// ---- goals ----

void ZVComplexUnit::RefreshGoalPointers()
{
    // The cached pointers point into queue 0 and go stale when a goal there is removed, so they
    // are worked out again after a change. mFirstRealGoal is the front goal, automatic waypoint or
    // not; mCurrentGoal is the first goal that is no automatic waypoint. With waypoint, waypoint,
    // attack in the queue they point at the first and the third goal.
    mFirstRealGoal = nullptr;
    mCurrentGoal = nullptr;
    mFirstRealGoalType = mCurrentGoalType = 0;
    if (mGoalQueues.empty()) return;
    const auto& goals = mGoalQueues[0].GetGoals();
    if (goals.empty()) return;
    mFirstRealGoal = goals.front();
    mFirstRealGoalType = mFirstRealGoal->GetType();
    for (ZVUnitGoal* goal : goals)
        if (!goal->IsAutoWaypoint()) {
            mCurrentGoal = goal;
            mCurrentGoalType = goal->GetType();
            break;
        }
}

// Notes the site of a citizen's build, repair or gather goal. Other goals, and a goal without a
// site, leave the earlier note in place. Callers must ask while the goal still exists, that is,
// before they remove it.
void ZVComplexUnit::RememberWorkSite(ZVUnitGoal* goal)
{
    if (goal == nullptr || mIsCitizen == 0 || !IsAlive()) return;
    if (goal->GetType() != kzvGoalBuildRepair && goal->GetType() != kzvGoalGather) return;
    if (ZVComplexUnit* site = goal->GetWorkTarget()) mLastWorkTarget.Set(site);
}

// Puts a goal at the front of a queue and takes it over: with a queue number out of range the goal
// is deleted, so the caller must not use it after the call. With keepCurrent the present front
// goal waits behind the new one; without it that goal is replaced. The new goal is not begun here.
void ZVComplexUnit::AssignGoal(ZVUnitGoal* goal, bool keepCurrent, uint32_t queue)
{
    if (goal == nullptr) return;
    if (queue >= mGoalQueues.size()) {
        delete goal;
        return;
    }
    ZVGoalQueueContainer& q = mGoalQueues[queue];
    if (!q.IsEmpty()) {
        if (keepCurrent) {
            // The interrupted goal remembers the state the unit is in now, to go back to it later,
            // and its retries start from zero again.
            ZVUnitGoal* front = q.GetFront();
            front->SetResumeState(mStateCode);
            front->SetRetryCount(0);
        } else {
            // Cleared before the removals below, which do away with the goal it points at.
            if (queue == 0) {
                mCurrentGoal = nullptr;
                mCurrentGoalType = 0;
            }
            while (!q.IsEmpty() && q.GetFront()->IsAutoWaypoint()) q.RemoveFront();
            // Replaces one order, not the whole queue: leading automatic waypoints go, then the
            // first real goal, and what is queued behind stays. Waypoint, gather, move becomes new
            // goal, move.
            if (!q.IsEmpty()) {
                RememberWorkSite(q.GetFront());
                q.RemoveFront();
            }
        }
    }
    q.PushFront(goal);
    if (queue == 0) {
        mFirstRealGoal = goal;
        mFirstRealGoalType = goal->GetType();
        // An automatic waypoint put in front leaves mCurrentGoal alone, so the order it was made
        // for stays the current one.
        if (!goal->IsAutoWaypoint()) {
            mCurrentGoal = goal;
            mCurrentGoalType = goal->GetType();
        }
    }
}

// Ends the front goal and hands over to the next one that can start. Goals that cannot start are
// ended and dropped on the way, so the queue ends up empty just when none of them can. The goal
// that is found is begun here.
void ZVComplexUnit::ClearGoalQueue(uint32_t queue)
{
    if (queue >= mGoalQueues.size()) return;
    ZVGoalQueueContainer& q = mGoalQueues[queue];
    // The first pass ends the finished goal; later passes drop goals that
    // could not start. Only a finished patrol point goes round again (an
    // unstartable one would cycle for ever).
    bool finished = true;
    while (!q.IsEmpty()) {
        ZVUnitGoal* front = q.GetFront();
        // Cloned before End and RemoveFront, which do away with the original. With a single patrol
        // point the clone lands in the emptied queue, is the next front and begins again at once
        // if it can start.
        ZVUnitGoal* patrolClone = finished && front->IsPatrolPoint() ? front->Clone() : nullptr;
        finished = false;
        RememberWorkSite(front);
        front->End(this);
        q.RemoveFront();
        if (patrolClone != nullptr) q.PushBack(patrolClone);
        if (queue == 0) {
            mCurrentGoal = nullptr;
            mCurrentGoalType = 0;
        }
        // Brought up to date before CanStart and Begin are called with this unit, so that they do
        // not meet a pointer to the goal just removed.
        RefreshGoalPointers();
        if (q.IsEmpty()) break;
        ZVUnitGoal* next = q.GetFront();
        if (next->CanStart(this)) {
            next->Begin(this);
            break;
        }
    }
    RefreshGoalPointers();
}

// Removes goals from the front until one can start. Unlike in ClearGoalQueue, the dropped goals
// are not ended and the one left in front is not begun.
void ZVComplexUnit::DropUnstartableGoals(uint32_t queue)
{
    if (queue >= mGoalQueues.size()) return;
    ZVGoalQueueContainer& q = mGoalQueues[queue];
    while (!q.IsEmpty() && !q.GetFront()->CanStart(this)) q.RemoveFront();
    RefreshGoalPointers();
}

// ---- unit references ----

void ZVComplexUnit::ClearFollowState()
{
    mFlags.Clear(17);
    mFormationFacing = 0.0f;
}

// Keeps both ends of the link in step: the former child forgets this unit if it still names it,
// and the new child takes it as parent. Linking a unit to itself counts as no child.
void ZVComplexUnit::SetLinkedChild(ZVComplexUnit* child)
{
    if (child == this) child = nullptr;
    if (ZVComplexUnit* old = mLinkedChild.Get(); old != nullptr && old->mLinkedParent.Get() == this)
        old->mLinkedParent.Set(nullptr);
    mLinkedChild.Set(child);
    if (child != nullptr) child->mLinkedParent.Set(this);
}

// Takes a unit aboard in the lists alone: the entry holds a reference and the unit names its
// holder, but free capacity and map are untouched. The repair after loading needs this, as
// mFreeCapacity comes out of the record already reduced. LoadUnit is the way in during play.
void ZVComplexUnit::AddCargo(ZVComplexUnit* unit)
{
    if (unit == nullptr || unit == this) return;
    if (std::find(mCargo.begin(), mCargo.end(), unit) != mCargo.end()) return;
    unit->Reference();
    mCargo.push_back(unit);
    unit->mHolder.Set(this);
}

// The class is told first, while the unit is still listed, and the list's reference is given back
// last because it may be the last one. Free capacity is not raised here, so a caller that wants
// the room back adds it itself.
void ZVComplexUnit::RemoveCargo(ZVComplexUnit* unit)
{
    auto it = std::find(mCargo.begin(), mCargo.end(), unit);
    if (it == mCargo.end()) return;
    if (mClass != nullptr) mClass->OnCargoRemoved(*this, *unit);
    mCargo.erase(it);
    if (unit->mHolder.Get() == this) unit->mHolder.Set(nullptr);
    unit->ReleaseReference();
}

// The room is given back before RemoveCargo, because its release may end the unit whose size is
// being read.
void ZVComplexUnit::UnloadDeadCargoUnit(ZVComplexUnit* unit)
{
    if (unit == nullptr || std::find(mCargo.begin(), mCargo.end(), unit) == mCargo.end()) return;
    mFreeCapacity += GetCargoSizeIn(*unit);
    RemoveCargo(unit);
}

// ---- the saved record ----

long ZVComplexUnit::VisitSaved(ZVArchive& a, uint32_t major, uint32_t minor)
{
    // The order of the visits is the record's format, the same for writing and reading, so a field
    // moved, dropped or put in between would change what existing records mean. Fields that came
    // later stand at the end behind a version test.
    const bool reading = a.IsReading();
    ZVSavedUnitRefs& saved = mSavedRefs;
    if (reading) {
        // Loading over a unit first lets go of its links. From here until FinishLoad the ids in
        // mSavedRefs speak for the unit, and mPending says so to its partners.
        ReleaseUnitReferences();
        saved = ZVSavedUnitRefs{};
        saved.mPending = true;
    }

    // 1-2 production queue
    {
        uint32_t count = uint32_t(mProductionQueue.size());
        // An item takes at least 8 bytes: its id and the count of its costs.
        if (!a.Count("Production Queue Size", count, kzvMaxSavedProduction, 8)) return a.Result();
        if (reading) mProductionQueue.assign(count, ZVProductionItem{});
        for (ZVProductionItem& item : mProductionQueue) {
            a.U32("Production Item", item.mItemId);
            VisitWords(a, "Production Item Costs", item.mCosts);
            if (a.Failed()) return a.Result();
        }
    }
    // 3-4 builder queue: only valid units
    {
        // On reading, the queue was released above, so this list is empty and the ids go to saved.
        std::vector<ZVComplexUnit*> valid;
        for (ZVComplexUnit* unit : mBuilderQueue)
            if (unit != nullptr && unit->GetIsValid()) valid.push_back(unit);
        VisitIdList(a, "Cit Build Que Size", valid, saved.mBuilderQueue);
    }
    // 5 cargo
    VisitIdList(a, "Cargo", mCargo, saved.mCargo);
    // 6-7 waypoints
    {
        uint32_t count = uint32_t(mWaypoints.size());
        // Five floats of 4 bytes make up the 20 bytes of a waypoint. The path lengths are stored
        // with the point and not worked out again on loading.
        if (!a.Count("Waypoints", count, kzvMaxSavedWaypoints, 20)) return a.Result();
        if (reading) mWaypoints.assign(count, ZVWaypoint{});
        for (ZVWaypoint& w : mWaypoints) {
            VisitPoint(a, "Waypoint", w.mPoint);
            a.F32("Path Length", w.mPathLength, kWorldRange);
            a.F32("Previous Path Length", w.mPreviousPathLength, kWorldRange);
        }
    }
    VisitPoint(a, "ProjectileStart", mProjectileStart);                // 8
    VisitTransformation(a, "Model Location", mLocation);               // 9
    a.Bool("Attack Flag", mAttackFlag);                                // 10
    a.F32("Model Scale", mModelScale);                                 // 11
    a.U32("Physics Current Frame", mPhysicsFrame);                     // 12
    a.U32("Graphics Current Frame", mGraphicsFrame);                   // 13
    VisitOrientation(a, "Angular Velocity", mAngularVelocity);         // 14
    VisitOrientation(a, "Real Orientation", mOrientation);
    VisitQuaternion(a, "Force Rotation", mForceRotation);              // 15
    a.I32("Collision Tile X", mCollisionTileX);                        // 16
    a.I32("Collision Tile Y", mCollisionTileY);
    {                                                                  // 17
        // The class goes as its id, with 0 for none. Reading keeps the id in mSavedRelatedClassId
        // and does not touch mRelatedClass.
        uint32_t classId = reading ? 0 : (mRelatedClass != nullptr ? uint32_t(mRelatedClass->mId) : 0);
        a.U32("Related Class", classId);
        if (reading) mSavedRelatedClassId = classId;
    }
    VisitId(a, "Linked Parent", mLinkedParent, saved.mLinkedParent);   // 18
    VisitId(a, "Linked Child", mLinkedChild, saved.mLinkedChild);
    VisitId(a, "Home Airport", mRefC, saved.mRefC);
    {
        // A holder whose class has no garrison capacity is written as none. RepairUnitPointers
        // allows for this: such a holder takes back a unit it lists even though that unit names no
        // holder.
        ZVComplexUnit* holder = mHolder.Get();
        uint32_t id = reading ? krtsNoUnitID
                              : (holder != nullptr && CargoCapacityOf(holder->mClass) != 0 ? holder->GetID()
                                                                                            : krtsNoUnitID);
        a.U32("Holder", id);
        if (reading) saved.mHolder = id;
    }
    a.U32("State", mStateCode);                                        // 19
    // The state comes back as its code; a class whose script knows the code
    // gives the unit its record again, or the loaded unit would never leave
    // the state it was saved in.
    if (reading && !a.Failed() && mClass != nullptr && mClass->mBehaviourStates != nullptr)
        if (const ZVBehaviorState* state = mClass->GetStateByCode(int32_t(mStateCode)); state != nullptr)
            mStateRecord = state;
    {                                                                  // 20
        uint32_t count = mNodeCounts[2];
        if (!a.Count("Weapon Nodes", count, kzvMaxSavedWords, 4)) return a.Result();
        if (reading) {
            // The array must have its new length before the floats are read into it. Count has
            // already held the number to the cap and to the bytes left, so the allocation cannot
            // be driven up by a bad count.
            ResizeWeaponNodeArray(count);
            mNodeCountNeeded = count;
        }
        for (uint32_t i = 0; i < count; ++i) a.F32("Weapon Node", mNodeArrays[2][i]);
    }
    a.F32("Cruise Altitude", mCruiseAltitude, kWorldRange);                         // 21
    a.F32("Velocity", mVelocity, kWorldRange);
    a.F32("Angle A", mAngleA);
    a.F32("Effective Speed", mEffectiveSpeed, kWorldRange);
    a.I32("Production Item", mProductionItemId);
    a.I32("Animation", mAnimation);
    a.I32("CurrentPhysicsAction", mCurrentPhysicsAction);
    a.I32("CurrentPhysicsOrder", mCurrentPhysicsOrder);
    a.U32("Word D", mWordD);
    // The maxima for the four values stored as shares. FinishLoad works with the same four and
    // must pair them with the same slots of mSavedFractions.
    const int32_t maxHit = GetMaxHitPoints();
    const int32_t maxFlight = mStats != nullptr ? mStats->mFlightTime : 0;
    const int32_t maxGarrison = mClass != nullptr ? mClass->mGarrisonCapacity : 0;
    const int32_t maxAbility = mStats != nullptr ? mStats->mMaxMana : 0;
    VisitFraction(a, "Previous Hit Points", mPreviousHitPoints, maxHit, mSavedFractions[0]); // 22
    a.I32("Launch Slot", mWordU);                                      // 23
    a.I32("Crew Hit Points", mCrewHitPoints);
    a.I32("Production Time Left", mProductionTimeLeft);
    // A unit whose stats give no flight time (a shell, a missile) keeps its
    // clock as it stands: as a share of 0 a shot in flight would start over.
    if (maxFlight > 0) {
        VisitFraction(a, "Flight Time", mFlightTime, maxFlight, mSavedFractions[1]); // 24
    } else {
        // The clock itself uses the slot that otherwise holds a share. FinishLoad tells the two
        // apart by the same test, whether the stats give a flight time.
        float clock = float(mFlightTime);
        a.F32("Flight Time", clock);
        if (a.IsReading()) mSavedFractions[1] = clock;
    }
    a.I32("Word W", mWordW);                                           // 25
    a.I32("Free Capacity", mFreeCapacity);
    a.I32("Rotting Away Time", mRottingAwayTime);
    a.U32("Word Z", mWordZ);
    a.U32("Word AB", mWordAB);
    a.U32("Word T", mWordT);
    a.U32("Word F", mWordF);
    a.F32("Coll Resolut Cnt", mCollisionResolutionCount);
    a.U32("Word AA", mWordAA);
    a.U32("Word R", mWordR);
    a.I32("Ammunition", mAmmunition);
    a.U32("Animation Time", mAnimationTime);                           // 26
    VisitReserved(a, 4);                                               // 27
    a.U32("Weapon Node Used", mWordAO);                                // 28
    a.U32("Times Updated", mTimesUpdated);
    a.U32("Word AQ", mWordAQ);
    a.U16("Collision State", mCollisionState);                         // 29
    a.Bool("Held", mHeld);                                             // 30
    a.Bool("Deletable", mDeletable);
    a.Bool("Selectable", mSelectable);
    a.Bool("Animation Loop", mAnimationLoop);
    a.Bool("Flag G", mFlagG);
    a.Bool("Flag F", mFlagF);
    a.Bool("Clearance granted", mClearanceGranted);
    a.Bool("Construction Complete", mConstructionComplete);
    a.U32("Word B", mWordB);                                           // 31
    {                                                                  // 32
        // Other values than 0 count as 1, and the unit's own field is narrowed too, even while
        // saving, so that record and running unit agree.
        uint8_t stealthed = mStealthed != 0 ? 1 : 0;
        a.U8("Stealthed", stealthed);
        mStealthed = stealthed != 0 ? 1 : 0;
    }
    VisitId(a, "Work Target", mWorkTarget, saved.mWorkTarget);         // 33
    VisitId(a, "Attacker", mAttacker, saved.mAttacker);
    VisitId(a, "Creator", mCreator, saved.mCreator);
    VisitFraction(a, "Garrison Points", mGarrisonPoints, maxGarrison, mSavedFractions[2]); // 34
    a.U32("Garrison Strength", mWordS);                                // 35
    a.Bool("Completion Counted", mCompletionCounted);
    a.U32("Word Q", mWordQ);
    VisitId(a, "Ref L", mRefL, saved.mRefL);                           // 36
    a.F32("Point A", mPointA[0]);                                      // 37
    a.F32("Point A", mPointA[1]);
    a.Bool("Flag H", mFlagH);                                          // 38
    a.Bool("Gate Locked", mGateLocked);
    a.U32("Word P", mWordP);
    a.U32("Word E", mWordE);
    {                                                                  // 39
        uint32_t queues = uint32_t(mGoalQueues.size());
        if (!a.Count("Goal Queues", queues, kzvMaxSavedGoalQueues, 13)) return a.Result();
        if (reading) {
            // The loaded unit has the saved queues (up to five), no more and
            // no fewer: a building keeps its rally queues, and a unit saved
            // with fewer queues than its class makes does not gain empty
            // ones (its next save would grow). The repair trims to the class.
            const uint32_t made = std::min<uint32_t>(queues, 5);
            while (mGoalQueues.size() > made) {
                mGoalQueues.back().Clear();
                mGoalQueues.pop_back();
            }
            while (mGoalQueues.size() < made) mGoalQueues.emplace_back(this);
        }
        for (uint32_t i = 0; i < queues; ++i) {
            long result = 0;
            if (i < mGoalQueues.size()) {
                result = reading ? mGoalQueues[i].Load(major, minor, a) : mGoalQueues[i].Save(major, minor, a);
            } else {
                // Queues beyond the five kept are read into a throwaway container: with 7 saved,
                // those at index 5 and 6 go there. Left unread, they would put the archive in the
                // middle of the record for the fields that follow.
                ZVGoalQueueContainer scratch(this);
                result = scratch.Load(major, minor, a);
            }
            // The archive is marked as failed as well, so a later look at its result shows the
            // failure, while the caller gets the queue's own code.
            if (result != 0) {
                a.Fail();
                return result;
            }
        }
        // The goals of before are gone, so the cached pointers must be taken from the loaded queue
        // 0.
        if (reading) RefreshGoalPointers();
    }
    VisitReserved(a, 4);                                               // 40
    VisitReserved(a, 4);
    a.U32("Numbered Ref", mSavedNumberedRef);                          // 41
    VisitId(a, "Attached To", mAttachedTo, saved.mAttachedTo);         // 42
    VisitIdList(a, "Attached Units", mAttachedUnits, saved.mAttachedUnits); // 43
    a.F32("Growth Rate", mGrowthRate);                                 // 44
    VisitStatusBit(a, "Status 0", mFlags, 0);                          // 45
    VisitStatusBit(a, "Status 1", mFlags, 1);
    a.U32("Word AV", mWordAV);                                         // 46
    a.U32("Word AU", mWordAU);
    a.U32("Word AT", mWordAT);
    a.U32("Word AS", mWordAS);
    a.U8("Path Request Pending", mPendingPathRequest);                 // 47
    a.I32("Path Request X", mPendingPathTile[0]);
    a.I32("Path Request Y", mPendingPathTile[1]);
    a.U32("Word AC", mWordAC);                                         // 48
    a.U32("Word AD", mWordAD);
    VisitFraction(a, "Ability Points", mAbilityPoints, maxAbility, mSavedFractions[3]); // 49
    a.U32("Word AE", mWordAE);                                         // 50
    a.Bool("Flag A", mFlagA);
    a.F32("Point B", mPointB[0]);                                      // 51
    a.F32("Point B", mPointB[1]);
    a.F32("Point B", mPointB[2]);
    a.F32("Float A", mFloatA);                                         // 52
    {                                                                  // 53
        // Indexes 0 to 8 are kept and larger ones become 9. A negative index is written as a large
        // unsigned number and so comes back as 9 too.
        uint32_t index = uint32_t(mBehaviorIndex);
        a.U32("Behavior", index);
        if (reading) mBehaviorIndex = index <= 8 ? int32_t(index) : 9;
    }
    a.U16("Total Kills", mTotalKills);                                 // 54
    VisitId(a, "Ref J", mRefJ, saved.mRefJ);
    a.Bool("Disguised", mDisguised);
    VisitWords(a, "Int List A", mIntListA);                            // 55
    a.U32("Word AH", mWordAH);                                         // 56
    a.I32("Naval Class", mNavalClass);
    VisitPoint(a, "Point C", mPointC);                                 // 57
    a.U32("Word AW", mWordAW);                                         // 58
    a.U32("Carried Calamity", mWordBF);
    a.U32("Wall Connections", mWordBG);
    VisitId(a, "Last Work Target", mLastWorkTarget, saved.mLastWorkTarget); // 59
    a.U16("Kill Count", mKillCount);                                   // 60
    a.Bool("Promoted", mPromoted);
    a.Bool("Event Effect On", mEventEffectOn);
    VisitReserved(a, 4);                                               // 61
    a.Bool("Civ Power Bonus", mCivPowerBonus);                         // 62
    VisitReserved(a, 4);                                               // 63
    {                                                                  // 64-65
        // The block follows just when the flag is 1. Its groups have fixed sizes, yet each stores
        // its count, and on reading a count other than the expected one fails the record. mPresent
        // takes the flag after the block has been visited.
        uint8_t present = mManeuver.mPresent;
        a.Bool("Maneuver Data", present);
        if (present != 0) {
            ZVManeuverRecord& m = mManeuver;
            a.U32("Maneuver Word", m.mWord);
            auto group = [&a](const char* name, uint32_t expected) {
                uint32_t count = expected;
                a.U32(name, count);
                if (a.IsReading() && !a.Failed() && count != expected) a.Fail();
            };
            group("Maneuver Points", 2);
            for (GE3DPoint& p : m.mPoints) VisitPoint(a, "Maneuver Point", p);
            group("Maneuver Words", 5);
            for (uint32_t& w : m.mWords) a.U32("Maneuver Word", w);
            group("Maneuver Bytes", 3);
            for (uint8_t& b : m.mBytes) a.U8("Maneuver Byte", b);
            group("Maneuver Pair A", 2);
            for (uint32_t& w : m.mPairA) a.U32("Maneuver Word", w);
            group("Maneuver Pair B", 2);
            for (uint32_t& w : m.mPairB) a.U32("Maneuver Word", w);
            group("Maneuver Orientations", 2);
            for (GEOrientation& o : m.mOrientations) VisitOrientation(a, "Maneuver Orientation", o);
        }
        if (reading) mManeuver.mPresent = present;
    }
    if (reading) mAnimationRecordKind = mAnimation;                    // 66
    a.I32("Animation Record", mAnimationRecordKind);
    a.I32("Animation Variant", mAnimationRecordVariant);
    a.Bool("Animation Record Loop", mAnimationRecordLoop);
    a.Bool("Flag I", mPowerModeC);                                          // 67
    a.Bool("Blinded", mBlinded);
    VisitReserved(a, 1);                                               // 68
    a.U32("Word I", mWordI);                                           // 69
    a.Bool("Flag J", mDeployed);
    a.Bool("Flag L", mPackedState);
    {                                                                  // 70
        // The name is visited through a copy, so a failed read leaves the unit's name as it was.
        // An empty name means none at all: the pointer becomes null, and GetDisplayName then goes
        // on to the class's name.
        UWideString name = mCustomName != nullptr ? *mCustomName : UWideString();
        a.Text("Custom Name", name, 4096);
        if (reading && !a.Failed()) {
            delete mCustomName;
            mCustomName = name.GetLength() != 0 ? new UWideString(name) : nullptr;
        }
    }
    VisitStatusBit(a, "Status 2", mFlags, 2);                          // 71
    a.I32("Cargo Eject Timer", mCargoEjectTimer);
    VisitIdList(a, "Followers", mFollowers, saved.mFollowers);         // 72
    VisitId(a, "Followed Unit", mFollowedUnit, saved.mFollowedUnit);   // 73
    a.Bool("Halt A", mHaltA);                                          // 74
    VisitReserved(a, 4);                                               // 75
    a.Bool("Flag M", mFlagM);                                          // 76
    a.Bool("Halt B", mHaltB);
    a.F32("Speed Factor C", mSpeedFactorC, kSpeedFactorRange);
    a.Bool("Alternate Animations", mAlternateAnimations);
    VisitWords(a, "Auto Cast Calamities", mAutoCastCalamityIds);       // 77
    VisitIdList(a, "Unit Ref List B", mUnitRefListB, saved.mUnitRefListB); // 78
    a.Bool("Traverse Flag A", mTraverseFlagA);                         // 79
    VisitStatusBit(a, "Status 3", mFlags, 3);
    a.F32("Attack Factor", mAttackFactor);                             // 80
    VisitId(a, "Speed Limit Unit", mSpeedLimitUnit, saved.mSpeedLimitUnit);
    a.F32("Speed Factor D", mSpeedFactorD, kSpeedFactorRange);
    a.Bool("Flag O", mWarped);
    VisitWords(a, "Production Costs", mProductionCosts);               // 81
    // At most five costs are kept. The surplus has been read by now, so the archive already stands
    // at the next field.
    if (reading && mProductionCosts.size() > 5) mProductionCosts.resize(5);
    a.U32("Word J", mWordJ);                                           // 82
    VisitStatusBit(a, "Status 5", mFlags, 5);                          // 83
    VisitStatusBit(a, "Status 19", mFlags, 19);
    VisitId(a, "Produced Unit", mProducedUnit, saved.mProducedUnit);   // 84
    a.U32("Word AZ", mWordAZ);                                         // 85
    a.U32("Word K", mWordK);
    VisitColor(a, "Color", mColor);                                    // 86
    VisitStatusBit(a, "Status 6", mFlags, 6);                          // 87
    a.Bool("Town Bell Rung", mTownBellRung);
    {                                                                  // 88-89
        // The looping sound by its definition's name (empty when the cache
        // does not hold it); a name the cache does not know loads none.
        uint8_t hasSound = !reading && mLoopingSound != nullptr ? 1 : 0;
        a.Bool("Looping Sound", hasSound);
        if (hasSound != 0) {
            UWideString soundName;
            if (!reading && gSoundClassManager != nullptr) gSoundClassManager->GetSoundName(mLoopingSound, soundName);
            a.Text("Looping Sound Name", soundName, 4096);
            if (reading && soundName.GetLength() != 0 && gSoundClassManager != nullptr)
                if (RTSSound* sound = gSoundClassManager->GetSound(soundName)) {
                    SetLoopingSound(nullptr, sound);
                    sound->Release();
                }
        }
    }
    a.F32("Angle B", mAngleB);                                         // 90
    a.Bool("Awaiting Gather Order", mAwaitingGatherOrder);             // 91
    VisitStatusBit(a, "Status 7", mFlags, 7);                          // 92
    VisitStatusBit(a, "Status 8", mFlags, 8);
    VisitStatusBit(a, "Status 9", mFlags, 9);
    a.Bool("Speed Boost", mSpeedBoost);                                // 93
    a.Bool("Traverse Flag B", mTraverseFlagB);
    a.Bool("Flag R", mFlagR);
    a.I32("Healing Rate", mHealingRate);                               // 94
    a.Bool("Immobilised", mImmobilised);
    a.U32("Word BA", mWordBA);
    VisitStatusBit(a, "Status 15", mFlags, 15);                        // 95
    VisitStatusBit(a, "Status 17", mFlags, 17);
    {                                                                  // 96
        // A shot without a target distance of its own flies by its
        // launcher's range; once the launcher has left the game a loaded
        // game cannot find it, so the shot is written with that range.
        float distance = mWordL;
        if (!reading && distance == 0.0f && mClass != nullptr && (mClass->mKind == 9 || mClass->mKind == 11))
            if (const ZVComplexUnit* launcher = mCreator.Get(); launcher != nullptr && ZVInGame(mCreator) == nullptr)
                distance = launcher->GetRange();
        a.F32("Word L", distance);
        if (reading) mWordL = distance;
    }
    VisitStatusBit(a, "Status 18", mFlags, 18);
    a.I32("Word BM", mWordBM);                                         // 97
    // -1 is the value of a unit that never set it, and stays; any other
    // negative value read becomes 0.
    if (reading && mWordBM < -1) mWordBM = 0;
    a.I32("Word X", mWordX);                                           // 98
    a.U32("Word AM", mWordAM);
    VisitStatusBit(a, "Status 22", mFlags, 22);
    a.U32("Word BK", mWordBK);                                         // 99
    VisitWords(a, "Int List B", mIntListB);                            // 100
    a.F32("Speed Bonus", mSpeedBonus, kSpeedBonusRange);                                 // 101
    a.F32("Attack Bonus", mAttackBonus);
    {                                                                  // 102
        // The force list reads and writes itself on the same archive, and its error code is handed
        // on at once.
        const long forces = reading ? mForceObjects.Load(a) : mForceObjects.Save(a);
        if (forces != 0) return forces;
    }
    VisitStatusBit(a, "Status 12", mFlags, 12);                        // 103
    a.U32("Clamp To TerrainCount", mClampToTerrainCount);              // 104
    VisitVector(a, "Force Pos Vel", mForcePositionVelocity);           // 105
    VisitVector(a, "Force Rot Vel", mForceRotationVelocity);
    VisitQuaternion(a, "Force Rotation", mForceRotation);              // 106
    VisitTransformation(a, "MITrans", mInverseTransformation);         // 107
    a.U32("Spawned On Death", mWordBD);                                // 108
    a.U32("Word AP", mWordAP);
    VisitStatusBit(a, "Status 23", mFlags, 23);                        // 109
    VisitStatusBit(a, "Status 24", mFlags, 24);
    VisitOrientation(a, "Appearance Orientation", mAppearanceOrientation); // 110
    a.U32("Word BE", mWordBE);                                         // 111
    // From here on fields depend on the record's version. An older record has no bytes for them,
    // so visiting them would eat into what follows. They then keep the value the unit already had
    // or, where an else branch follows, get a set default.
    if (AtLeast(major, minor, 2, 2)) VisitStatusBit(a, "Status 25", mFlags, 25);            // 112
    if (AtLeast(major, minor, 2, 3)) {                                 // 113
        a.F32("Speed Factor A", mSpeedFactorA, kSpeedFactorRange);
        a.F32("Factor B", mFactorB);
    }
    if (AtLeast(major, minor, 2, 9)) VisitStatusBit(a, "Status 26", mFlags, 26);            // 114
    if (AtLeast(major, minor, 2, 14)) a.U32("Word BH", mWordBH);                            // 115
    if (AtLeast(major, minor, 2, 15)) a.F32("Speed Factor E", mSpeedFactorE, kSpeedFactorRange);               // 116
    if (AtLeast(major, minor, 2, 22)) VisitStatusBit(a, "Status 27", mFlags, 27);           // 117
    if (AtLeast(major, minor, 2, 23)) mCombat.Visit(a);
    if (AtLeast(major, minor, 2, 24)) VisitMovement(a, saved);
    if (AtLeast(major, minor, 2, 25)) mEconomy.Visit(a);
    if (AtLeast(major, minor, 2, 28)) {
        // The place its group's formation gave it: a later order to the
        // same units reads it.
        a.U32("Formation Place", mFormationPlaceIndex);
        a.F32("Formation Facing", mFormationFacing);
        a.U32("Formation Quarter", mFormationQuarter);
    }
    if (AtLeast(major, minor, 2, 29)) {
        // Where a hull's rocking and bobbing stand in their cycles: the
        // sign of a level ship's pitch follows them.
        a.F32("Wobble Roll Phase", mWobbleRollPhase);
        a.F32("Wobble Pitch Phase", mWobblePitchPhase);
    }
    if (AtLeast(major, minor, 2, 30)) {
        // When an idle unit next reads its rules: a loaded unit waits as it
        // would have (an earlier reading would scan for enemies out of turn).
        a.U32("Next Idle Evaluation", mNextIdleEvaluation);
    }
    if (AtLeast(major, minor, 2, 33))
        VisitModifiers(a);
    else if (reading)
        mModifiers.clear();
    if (AtLeast(major, minor, 2, 42))
        mModes.Visit(a);
    else if (reading)
        mModes = ZVUnitModes{};
    if (AtLeast(major, minor, 2, 43))
        VisitTurretYaws(a);
    else if (reading)
        mTurretYaws.clear();
    if (AtLeast(major, minor, 2, 44)) {
        VisitCompletionTime(a);
        mGateSiteMark.Visit(a);
    } else if (reading) {
        mCompletionTime = 0;
        mHasCompletionTime = 0;
        mGateSiteMark = ZVGateSiteMark{};
    }
    if (AtLeast(major, minor, 2, 45)) {
        VisitWorkPlace(a);
    } else if (reading) {
        mActivityCode = 0;
        mSimpleWorkTargetId = krtsNoUnitID;
    }
    if (AtLeast(major, minor, 2, 50))
        a.U32("Affliction Flags", mAfflictionFlags);
    else if (reading)
        mAfflictionFlags = 0;
    // The factor of the weapon's and bomb bay's countdowns and the mark of a
    // unit under a banzai, which calamities change for a time; the weather
    // factor the meteorology zones set.
    if (AtLeast(major, minor, 2, 51)) {
        a.F32("Countdown Time Factor", mCountdownTimeFactor, kCountdownFactorRange);
        VisitStatusBit(a, "Status 16", mFlags, 16);
        a.I32("Meteorology Count", mMeteorologyCount);
        a.F32("Weather Factor", mWeatherFactor);
        if (reading && mMeteorologyCount < 0) a.Fail();
        VisitUnreachableTargets(a);
    } else if (reading) {
        mCountdownTimeFactor = 1.0f;
        mMeteorologyCount = 0;
        mWeatherFactor = 1.0f;
        mUnreachableTargets.clear();
    }
    // An animal's mother, its young (at most 64) and its three timers; the
    // links resolve in RepairUnitPointers.
    if (AtLeast(major, minor, 2, 51)) {
        // Mother and young are both stored, although one follows from the other, because the
        // repair accepts the link when each side names the other.
        uint32_t mother = reading ? krtsNoUnitID : IdOf(mMother.Get());
        a.U32("Mother", mother);
        if (reading) saved.mMother = mother;
        VisitIdList(a, "Young", mYoung, saved.mYoung, kzvMaxSavedYoung);
        a.U32("Next Wander Time", mNextWanderTime);
        a.U32("Next Growth Time", mNextGrowthTime);
        a.U32("Birth Timer", mBirthTimer);
    } else if (reading) {
        mNextWanderTime = mNextGrowthTime = mBirthTimer = 0;
    }
    // What the scenario holds of the unit: its three switches and where it
    // stood when the scenario took it off the map.
    if (AtLeast(major, minor, 2, 51)) {
        VisitScenarioHold(a);
    } else if (reading) {
        mScenarioHidden = mPlacedByScenario = mScenarioControlled = 0;
        mRememberedPosition = GE3DPoint();
    }
    // An aircraft's bombing run, boarding and crash; an older file's
    // aircraft starts its run afresh with an empty bomb bay.
    if (AtLeast(major, minor, 2, 59)) {
        VisitFlight(a);
    } else if (reading) {
        mDropCounter = 0;
        mBoarded = 0;
        mCrashSpinRate = 0.0f;
        mBombBayCountdown = 0;
    }
    if (AtLeast(major, minor, 2, 64))
        a.Bool("Active", mIsActive);
    else if (reading)
        mIsActive = 1;
    if (AtLeast(major, minor, 2, kzvUnitMountedMinor))
        a.Bool("Mounted", mMounted);
    else if (reading)
        mMounted = 0;
    if (AtLeast(major, minor, 2, kzvUnitCalamityMarksMinor)) {
        VisitCalamityMarks(a);
    } else if (reading) {
        mCalamityMarks = ZVUnitCalamityMarks{};
        mFlags.Clear(13);
        mFlags.Clear(21);
    }
    // Tells FinishLoad that four shares are waiting to be turned into counts. A failed read does
    // not set it.
    if (reading && !a.Failed()) mFractionsPending = true;
    return a.Result();
}

// Used for the record. The checksum part for calamity marks visits mCalamityMarks alone, without
// these two status bits.
void ZVComplexUnit::VisitCalamityMarks(ZVArchive& a)
{
    mCalamityMarks.Visit(a);
    VisitStatusBit(a, "Status 13", mFlags, 13);
    VisitStatusBit(a, "Status 21", mFlags, 21);
}

// Shared by the record and by the flight part of the state checksum, so a field added here changes
// both and needs a version test for older records.
void ZVComplexUnit::VisitFlight(ZVArchive& a)
{
    a.I32("Drop Counter", mDropCounter);
    a.Bool("Boarded", mBoarded);
    a.F32("Crash Spin Rate", mCrashSpinRate);
    a.I32("Bomb Bay Countdown", mBombBayCountdown);
    // A run counts its drops up from 0 and the bay counts down to 0; the
    // spin is a finite rate.
    if (a.IsReading() && (mDropCounter < 0 || mBombBayCountdown < 0 || !std::isfinite(mCrashSpinRate))) a.Fail();
}

void ZVComplexUnit::VisitScenarioHold(ZVArchive& a)
{
    a.Bool("Scenario Hidden", mScenarioHidden);
    a.Bool("Placed By Scenario", mPlacedByScenario);
    a.Bool("Scenario Controlled", mScenarioControlled);
    VisitPoint(a, "Remembered Position", mRememberedPosition);
}

// ---- timed modifiers ----

const ZVComplexUnit::Modifier* ZVComplexUnit::FindModifier(int32_t kind) const
{
    // AddModifier and VisitModifiers let a kind into the list once, so the first match is the
    // whole answer. The pointer goes stale when the list changes.
    for (const Modifier& m : mModifiers)
        if (m.mKind == kind) return &m;
    return nullptr;
}

float ZVComplexUnit::GetModifierValue(int32_t kind, float fallback) const
{
    const Modifier* m = FindModifier(kind);
    return m != nullptr ? m->mValue : fallback;
}

bool ZVUnitHasModifier(const ZVComplexUnit& unit, int32_t kind)
{
    const auto hook = ZVGetCombatServices().mHasModifier;
    return hook != nullptr ? hook(unit, kind) : unit.HasModifier(kind);
}

// Adds a modifier or renews the one of the same kind. Renewing replaces the value but does not
// shorten the time: with 5000 ms left, adding 3000 keeps 5000 and adding 8000 gives 8000. A
// lasting modifier stays lasting, and a lasting one added over a timed one makes it so.
void ZVComplexUnit::AddModifier(int32_t kind, float value, int32_t durationMs)
{
    // A time of 0 (or a negative one other than lasting) adds nothing; a
    // value that is no number counts as 0.
    if (durationMs == 0 || (durationMs < 0 && durationMs != kzvModifierLasting)) return;
    if (!std::isfinite(value)) value = 0.0f;
    for (Modifier& m : mModifiers) {
        if (m.mKind != kind) continue;
        m.mValue = value;
        if (m.mRemaining != kzvModifierLasting)
            m.mRemaining = durationMs == kzvModifierLasting ? kzvModifierLasting : std::max(m.mRemaining, durationMs);
        return;
    }
    // At the cap a new kind is dropped without notice, while renewing a kind already held still
    // works. VisitModifiers refuses a record with more entries, so a longer list could be saved
    // but not loaded.
    if (mModifiers.size() >= kzvMaxUnitModifiers) return;
    mModifiers.push_back(Modifier{kind, value, durationMs});
}

void ZVComplexUnit::RemoveModifier(int32_t kind)
{
    mModifiers.erase(std::remove_if(mModifiers.begin(), mModifiers.end(),
                                    [kind](const Modifier& m) { return m.mKind == kind; }),
                     mModifiers.end());
}

// Timed entries run down and lasting ones stay. An entry that reaches 0 goes in the same call: 100
// ms left and a tick of 250 ms remove it now. The step is held to the largest int32_t, so a huge
// tick cannot turn into a negative one and lengthen the time.
void ZVComplexUnit::UpdateModifiers(uint32_t tickMs)
{
    if (mModifiers.empty()) return;
    const int32_t step = int32_t(std::min<uint32_t>(tickMs, uint32_t(INT32_MAX)));
    for (Modifier& m : mModifiers)
        if (m.mRemaining != kzvModifierLasting) m.mRemaining = m.mRemaining > step ? m.mRemaining - step : 0;
    mModifiers.erase(std::remove_if(mModifiers.begin(), mModifiers.end(),
                                    [](const Modifier& m) { return m.mRemaining == 0; }),
                     mModifiers.end());
}

void ZVComplexUnit::VisitModifiers(ZVArchive& a)
{
    uint32_t count = uint32_t(mModifiers.size());
    // An entry takes 12 bytes: kind, value and time left.
    if (!a.Count("Modifier Count", count, kzvMaxUnitModifiers, 12)) return;
    if (a.IsReading()) mModifiers.assign(count, Modifier{});
    for (Modifier& m : mModifiers) {
        a.I32("Modifier Kind", m.mKind);
        a.F32("Modifier Value", m.mValue);
        a.I32("Modifier Time Left", m.mRemaining);
    }
    if (!a.IsReading()) return;
    // A record that failed part-way (a value that is no number) keeps none.
    if (a.Failed()) {
        mModifiers.clear();
        return;
    }
    // A stored entry that could never have been made, or a kind held twice,
    // makes the record malformed.
    for (size_t i = 0; i < mModifiers.size(); ++i) {
        const Modifier& m = mModifiers[i];
        // The rules are those AddModifier keeps: a finite value, a time above 0 or the lasting
        // mark, and one entry for a kind. Comparing with earlier entries is enough to find a pair.
        bool bad = !std::isfinite(m.mValue) || m.mRemaining == 0 || (m.mRemaining < 0 && m.mRemaining != kzvModifierLasting);
        for (size_t j = 0; j < i && !bad; ++j) bad = mModifiers[j].mKind == m.mKind;
        if (bad) {
            mModifiers.clear();
            a.Fail();
            return;
        }
    }
}

void ZVComplexUnit::VisitCompletionTime(ZVArchive& a)
{
    a.Bool("Has Completion Time", mHasCompletionTime);
    a.U32("Completion Time", mCompletionTime);
    // A unit never completed keeps no time.
    if (a.IsReading() && mHasCompletionTime == 0 && mCompletionTime != 0) a.Fail();
}

void ZVComplexUnit::VisitWorkPlace(ZVArchive& a)
{
    a.I32("Activity Code", mActivityCode);
    a.U32("Simple Work Target", mSimpleWorkTargetId);
}

// An entry is six words of 4 bytes, hence the 24. The tiles are those of the unit and the target
// when the entry was made.
void ZVComplexUnit::VisitUnreachableTargets(ZVArchive& a)
{
    uint32_t count = uint32_t(mUnreachableTargets.size());
    if (!a.Count("Unreachable Target Count", count, kzvMaxUnreachableTargets, 24)) return;
    if (a.IsReading()) mUnreachableTargets.assign(count, ZVUnreachableTarget{});
    for (ZVUnreachableTarget& t : mUnreachableTargets) {
        a.I32("Unreachable From X", t.mTileX);
        a.I32("Unreachable From Y", t.mTileY);
        a.I32("Unreachable Target X", t.mTargetTileX);
        a.I32("Unreachable Target Y", t.mTargetTileY);
        a.U32("Unreachable Target", t.mTargetId);
        a.U32("Unreachable Until", t.mExpiry);
    }
}

void ZVComplexUnit::VisitTurretYaws(ZVArchive& a)
{
    // The list is cleared whether a yaw is not finite or lies outside the half-open range, so a
    // failed read leaves no turret with a wrong angle. -pi is accepted and pi refused, which
    // leaves one value for that direction.
    uint32_t count = uint32_t(mTurretYaws.size());
    if (!a.Count("Turret Count", count, kzvMaxUnitTurrets, 4)) return;
    if (a.IsReading()) mTurretYaws.assign(count, 0.0f);
    for (float& yaw : mTurretYaws) a.F32("Turret Yaw", yaw);
    if (!a.IsReading()) return;
    if (a.Failed()) {
        mTurretYaws.clear();
        return;
    }
    // Aiming keeps every yaw a finite angle in [-pi, pi).
    for (const float yaw : mTurretYaws)
        if (!(yaw >= -3.14159265f && yaw < 3.14159265f)) {
            mTurretYaws.clear();
            a.Fail();
            return;
        }
}

// The collision state carried from tick to tick. Contacts go as ids and are matched against the
// partners' lists in RepairUnitPointers, so a contact named by one side alone does not survive
// loading.
void ZVComplexUnit::VisitMovement(ZVArchive& a, ZVSavedUnitRefs& saved)
{
    VisitIdList(a, "Contacts", mContacts, saved.mContacts);
    VisitId(a, "Blocking Unit", mBlockingUnit, saved.mBlockingUnit);
    a.F32("Collision Push", mCollisionPush[0]);
    a.F32("Collision Push", mCollisionPush[1]);
    a.F32("Tile Coll Resolut Cnt", mSavedCollisionResolutionCount);
    a.U8("Reached Waypoint", mReachedWaypoint);
    a.U8("Trample Flag", mTrampleFlag);
}

// Appends the record to a byte buffer. mPendingPathRequest reads the other way round from its
// name: 0 means that a search was queued and mPendingPathTile holds its destination, 1 that there
// was none. LoadRecord tests for that 0.
long ZVComplexUnit::SaveRecord(uint32_t major, uint32_t minor, std::vector<uint8_t>& out)
{
    // The saved game keeps no search, only where the unit's queued one goes.
    mPendingPathRequest = ZVGetQueuedPathDestination(this, mPendingPathTile[0], mPendingPathTile[1]) ? 0 : 1;
    ZVArchive a = ZVArchive::Writer(out);
    return VisitSaved(a, major, minor);
}

// consumed is set after a failure too and then tells how far the read got. The path search is
// asked for again just when the record was read without failure.
long ZVComplexUnit::LoadRecord(uint32_t major, uint32_t minor, const uint8_t* data, size_t size, size_t* consumed)
{
    ZVArchive a = ZVArchive::Reader(data, size);
    long result = VisitSaved(a, major, minor);
    if (consumed != nullptr) *consumed = a.GetPosition();
    if (result == 0) result = a.Result();
    // A search that was queued is asked for again once the game is set up.
    if (result == 0 && mPendingPathRequest == 0) ZVReissuePathAfterLoad(GetID(), mPendingPathTile[0], mPendingPathTile[1]);
    return result;
}

// The base writes its fields to the file itself; the full record is then built in memory and
// written as one block. If building it fails, the block is not written.
long ZVComplexUnit::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    if (const long result = ZVUnit::Save(major, minor, file); result != 0) return result;
    std::vector<uint8_t> bytes;
    if (const long result = SaveRecord(major, minor, bytes); result != 0) return result;
    return file.Write(bytes.data(), (unsigned long)bytes.size());
}

// The record carries no length of its own. The bytes from the present position to the end of the
// file are therefore offered to LoadRecord, and the file is then set to just behind what was
// consumed, where the next object begins. A file that cannot tell its length and position gives
// kBadData.
long ZVComplexUnit::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    if (const long result = ZVUnit::Load(major, minor, file); result != 0) return result;
    mComplexUnit = this;
    auto* fileSpec = dynamic_cast<FSFileSpec*>(&file);
    uint32_t length = 0;
    int32_t position = 0;
    if (fileSpec == nullptr || fileSpec->GetLength(length) != 0 || fileSpec->GetPosition(position) != 0 || position < 0 ||
        uint32_t(position) > length)
        return kBadData;
    size_t consumed = 0;
    // A memory file is read in place, which spares copying the whole rest of the file for one
    // unit.
    if (auto* memory = dynamic_cast<FSMemoryFile*>(&file)) {
        const long result =
            LoadRecord(major, minor, reinterpret_cast<const uint8_t*>(memory->GetData()) + position, length - uint32_t(position), &consumed);
        fileSpec->SetPosition(int32_t(uint32_t(position) + uint32_t(consumed)), 0, false);
        return result;
    }
    // For other files the rest is copied. The buffer is cut to what the read delivered, so the
    // archive's idea of the bytes left matches real data.
    std::vector<uint8_t> bytes(length - uint32_t(position));
    if (!bytes.empty()) {
        unsigned long got = 0;
        if (const long result = file.Read(bytes.data(), (unsigned long)bytes.size(), got); result != 0) return result;
        bytes.resize(got);
    }
    const long result = LoadRecord(major, minor, bytes.data(), bytes.size(), &consumed);
    fileSpec->SetPosition(int32_t(uint32_t(position) + uint32_t(consumed)), 0, false);
    return result;
}

// Ends the loading of a unit. It must come after RepairUnitPointers: dropping mSavedRefs also
// clears mPending, and a repair after that returns without linking anything.
void ZVComplexUnit::FinishLoad()
{
    mSavedRefs = ZVSavedUnitRefs{};
    // The looping sound the record named plays on again.
    ZVRestartLoadedLoopingSound(*this);
    if (mHitPointsPending) RestoreHitPoints();
    // The collision radius is not saved: it follows from the class and the
    // saved growth rate, as the growth setter makes it.
    if (mClass != nullptr) {
        // A unit at growth 1 or more has the class's radius. A growing one has a share of it, but
        // at least 0.05: radius 2 at growth 0.5 gives 1, and at growth 0.01 it gives 0.05.
        const float radius = mClass->GetRadius();
        mInnerCollisionRadius = mGrowthRate < 1.0f && radius > 0.0f ? std::max(radius * mGrowthRate, 0.05f) : radius;
    }
    if (!mFractionsPending) return;
    mFractionsPending = false;
    const int32_t maxHit = GetMaxHitPoints();
    const int32_t maxFlight = mStats != nullptr ? mStats->mFlightTime : 0;
    const int32_t maxGarrison = mClass != nullptr ? mClass->mGarrisonCapacity : 0;
    const int32_t maxAbility = mStats != nullptr ? mStats->mMaxMana : 0;
    // Slots 0 to 3 hold previous hit points, flight time, garrison points and ability points, as
    // VisitSaved filled them. The maxima are read afresh, so they reflect the class and stats in
    // force now.
    mPreviousHitPoints = ShareOf(mSavedFractions[0], maxHit);
    // Without a flight time in the stats the slot holds the clock itself. A clock below 0 or from
    // 2e9 up gives 0, because converting a float beyond the range of int32_t has no defined
    // result.
    const float clock = mSavedFractions[1];
    mFlightTime = maxFlight > 0                ? ShareOf(clock, maxFlight)
                  : clock >= 0.0f && clock < 2.0e9f ? int32_t(clock)
                                               : 0;
    mGarrisonPoints = ShareOf(mSavedFractions[2], maxGarrison);
    mAbilityPoints = ShareOf(mSavedFractions[3], maxAbility);
}

namespace {

// Gives the bit pattern of the float, so that a difference in its last bit changes the sum where a
// rounded value would hide it. 0.0 and -0.0 differ here as well.
uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Unsigned addition wraps, so an overflow has a defined result. The order of adding does not show
// in a sum, so two elements that changed places give the same one.
uint32_t SumOf(const GETransformation& t)
{
    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i) sum += Bits(t.GetData()[i]);
    return sum;
}

uint32_t SumOf(const GEOrientation& o) { return Bits(o.GetYaw()) + Bits(o.GetPitch()) + Bits(o.GetRoll()); }
uint32_t SumOf(const GEVector& v) { return Bits(v.GetX()) + Bits(v.GetY()) + Bits(v.GetZ()); }

} // namespace

// Splits the state checksum into named parts. GetChecksum adds them up and the out-of-sync dump
// prints them one by one, so that two dumps show which part went apart. Some parts are added just
// where they apply. Such a condition must rest on simulation state alone, or two games in step
// would get different sums.
std::vector<std::pair<const char*, uint32_t>> ZVComplexUnit::GetStateChecksumParts() const
{
    const ZVComplexUnit& r = mComplexUnit != nullptr ? *mComplexUnit : *this;
    std::vector<std::pair<const char*, uint32_t>> parts;
    parts.emplace_back("motion", r.mTimesUpdated + r.mStateCode + 0u /* no active group */ + SumOf(r.mLocation) +
                                     Bits(r.mCruiseAltitude) + SumOf(r.mInverseTransformation) + SumOf(r.mOrientation) +
                                     SumOf(r.mAppearanceOrientation) + SumOf(r.mAngularVelocity));
    parts.emplace_back("forces", (r.mAffectedByForces != 0 ? 1u : 0u) + r.mForceObjects.GetChecksum() +
                                     SumOf(r.mForcePositionVelocity) + SumOf(r.mForceRotationVelocity) +
                                     Bits(r.mForceRotation.GetX()) + Bits(r.mForceRotation.GetY()) +
                                     Bits(r.mForceRotation.GetZ()) + Bits(r.mForceRotation.GetW()));
    parts.emplace_back("frames", r.mClampToTerrainCount + r.mGraphicsFrame + uint32_t(r.mAnimationRecordVariant));
    parts.emplace_back("formation", r.mFormationPlaceIndex + Bits(r.mFormationFacing) + r.mFormationQuarter);
    // The visited records: the weapon timers and damage switches, the
    // economy, the modifiers, the modes, the turrets, the completion time and
    // the work place.
    auto visited = [&](const char* name, const auto& visit) {
        // Runs one visit in Checksum mode and takes its total as a part, so these parts follow the
        // same field lists as the saved record.
        ESChecksum sum(false);
        ZVArchive a = ZVArchive::Summer(sum);
        visit(a);
        parts.emplace_back(name, uint32_t(sum.GetTotalChecksum()));
    };
    // The visits ask for a unit that can be changed because reading uses them too. In Checksum
    // mode a field is given back the bits it had.
    auto& w = const_cast<ZVComplexUnit&>(r);
    visited("combat", [&](ZVArchive& a) { w.mCombat.Visit(a); });
    visited("economy", [&](ZVArchive& a) { w.mEconomy.Visit(a); });
    visited("modifiers", [&](ZVArchive& a) { w.VisitModifiers(a); });
    visited("modes", [&](ZVArchive& a) { w.mModes.Visit(a); });
    visited("turrets", [&](ZVArchive& a) { w.VisitTurretYaws(a); });
    visited("completion", [&](ZVArchive& a) { w.VisitCompletionTime(a); });
    visited("work place", [&](ZVArchive& a) { w.VisitWorkPlace(a); });
    // Named only while the unit carries an affliction: a unit without one
    // sums and dumps as before.
    if (r.mAfflictionFlags != 0) parts.emplace_back("afflictions", r.mAfflictionFlags);
    // Likewise only while the unit stands in a meteorology zone.
    if (r.mMeteorologyCount != 0 || r.mWeatherFactor != 1.0f)
        parts.emplace_back("meteorology", uint32_t(r.mMeteorologyCount) + Bits(r.mWeatherFactor));
    // And only for an animal with a family or timers.
    const uint32_t mother = r.mMother.Get() != nullptr ? r.mMother->GetID() : 0u;
    // One number for family and timers. The test below asks for the mother and the young
    // separately, since the sum alone could wrap to 0.
    const uint32_t family = mother + uint32_t(r.mYoung.size()) + r.mNextWanderTime + r.mNextGrowthTime + r.mBirthTimer;
    if (r.mMother.Get() != nullptr || !r.mYoung.empty() || family != 0) parts.emplace_back("herd family", family);
    // And only for a unit the scenario holds, placed or controls.
    if (r.mScenarioHidden != 0 || r.mPlacedByScenario != 0 || r.mScenarioControlled != 0)
        visited("scenario hold", [&](ZVArchive& a) { w.VisitScenarioHold(a); });
    // And only for an aircraft in a bombing run, boarded or crashing.
    if (r.HasFlightState()) visited("flight", [&](ZVArchive& a) { w.VisitFlight(a); });
    // And only for a unit that is not active.
    if (r.mIsActive == 0) parts.emplace_back("inactive", 1u);
    // And only for a unit mounted on another.
    if (r.mMounted != 0) parts.emplace_back("mounted", 1u);
    // And only while a time warp makes it blink.
    if (r.mWarped != 0)
        parts.emplace_back("warp", 1u + Bits(r.mColor.GetRed()) + Bits(r.mColor.GetGreen()) + Bits(r.mColor.GetBlue()));
    // And only for a unit in its engage or super-siege mode.
    if (r.mAlternateAnimations != 0 || r.mCivPowerBonus != 0)
        parts.emplace_back("fighting modes", uint32_t(r.mAlternateAnimations) + 2u * uint32_t(r.mCivPowerBonus));
    // And only for a unit a one-time area calamity marked.
    if (r.HasCalamityMarks()) visited("calamity marks", [&](ZVArchive& a) { w.mCalamityMarks.Visit(a); });
    return parts;
}

// The mask chooses what goes in: 1 hit points and tile, 2 the state parts, 8 the zones, 32 the
// goals. The sum wraps, and two sums can be compared just when they were made with the same mask.
uint32_t ZVComplexUnit::GetChecksum(uint32_t mask) const
{
    uint32_t sum = 0;
    if ((mask & 1) != 0) sum += uint32_t(mHitPoints) + uint32_t(GetTileY()) + uint32_t(GetTileX());
    const ZVComplexUnit& r = mComplexUnit != nullptr ? *mComplexUnit : *this;
    if ((mask & 2) != 0)
        for (const auto& part : GetStateChecksumParts()) sum += part.second;
    if ((mask & 32) != 0)
        for (const auto& queue : r.mGoalQueues)
            for (const ZVUnitGoal* goal : queue.GetGoals()) sum += goal->GetChecksum();
    if ((mask & 8) != 0) {
        for (const ZVZoneBase* zone : r.mZonesAffectedBy) sum += zone->GetChecksum();
        for (const ZVZoneBase* zone : r.mZonesGeneratedBy) sum += zone->GetChecksum();
    }
    return sum;
}

// Visits the unit at the current record version, so the text has the fields a save made now would
// hold, in the record's order, with the checksum of each under its name.
std::string ZVComplexUnit::DumpFields() const
{
    ESChecksum sum(true);
    ZVArchive a = ZVArchive::Summer(sum);
    const_cast<ZVComplexUnit*>(this)->VisitSaved(a, kzvUnitRecordMajor, kzvUnitRecordMinor);
    std::string text;
    char line[64];
    for (const ESChecksumEntry& entry : sum.GetEntries()) {
        text += static_cast<const char*>(entry.GetDescription());
        std::snprintf(line, sizeof line, " %lu\n", entry.GetChecksum());
        text += line;
    }
    return text;
}

// ---- pointer repair ----

namespace {

// What a unit says about one of its two-sided relations: the saved id while
// its own repair is pending, else the live pointer's id.
uint32_t SavedOrLive(const ZVComplexUnit& unit, uint32_t saved, const ZVUnitRef& live)
{
    // Units are repaired one after another, so a partner may not have live links yet. mPending
    // stays set until its FinishLoad, and so long its saved ids are asked; after that they are
    // gone and the live pointer answers.
    return unit.mSavedRefs.mPending ? saved : IdOf(live.Get());
}

bool ListsId(const ZVComplexUnit& unit, const std::vector<uint32_t>& saved, const std::vector<ZVComplexUnit*>& live,
             uint32_t id)
{
    if (unit.mSavedRefs.mPending) return std::find(saved.begin(), saved.end(), id) != saved.end();
    for (const ZVComplexUnit* u : live)
        if (IdOf(u) == id) return true;
    return false;
}

// True when `target` is reached from `from` by following `next` (bounded).
template <typename Next>
bool Reaches(const ZVComplexUnit* from, const ZVComplexUnit* target, Next next)
{
    // The number of steps is bounded, so a ring that does not contain the target ends as well.
    // Such a ring is reported as reaching, which makes the callers refuse the link.
    for (uint32_t steps = 0; from != nullptr && steps < 100000; ++steps) {
        if (from == target) return true;
        from = next(from);
    }
    return from != nullptr; // an endless chain counts as reaching
}

} // namespace

// Turns the saved ids into links, once for a loaded unit; a second call, or one for a unit that
// was not loaded, returns at once. The ids come from a file, so two-sided relations are taken up
// when the partner agrees and, for chains, when no loop arises. A relation that fails the test is
// left out and the load goes on.
long ZVComplexUnit::RepairUnitPointers(ZVUnitLookup lookup, void* context)
{
    if (!mSavedRefs.mPending || mSavedRefs.mRepaired) return 0;
    mSavedRefs.mRepaired = true;
    const ZVSavedUnitRefs& saved = mSavedRefs;
    const uint32_t myId = GetID();
    auto find = [&](uint32_t id) -> ZVComplexUnit* {
        // The id for no unit gives null, and so does a missing lookup. The code below treats null
        // as no link.
        if (id == krtsNoUnitID || lookup == nullptr) return nullptr;
        return lookup(id, context);
    };

    // Plain references.
    struct Plain {
        ZVUnitRef* ref;
        uint32_t id;
    };
    for (Plain p : {Plain{&mRefC, saved.mRefC}, Plain{&mAttacker, saved.mAttacker}, Plain{&mCreator, saved.mCreator},
                    Plain{&mSpeedLimitUnit, saved.mSpeedLimitUnit}, Plain{&mProducedUnit, saved.mProducedUnit},
                    Plain{&mLastWorkTarget, saved.mLastWorkTarget}, Plain{&mRefL, saved.mRefL},
                    Plain{&mRefJ, saved.mRefJ}})
        p.ref->Set(find(p.id));
    // A loaded unit holds its work site and its place at a simple resource
    // as saved (a builder may hold both) and counts itself at them again; a
    // game that saved the world's counts puts those in their place once
    // every unit is repaired. Nothing else happens here: the place is not
    // changed hands, so no waiting gatherer is called in and the
    // simulation's generator is not drawn from.
    if (ZVComplexUnit* site = find(saved.mWorkTarget)) {
        mWorkTarget.Set(site);
        gWorld.AddGatherer(site);
    }
    if (mSimpleWorkTargetId != krtsNoUnitID) gWorld.AddGathererById(mSimpleWorkTargetId);

    for (uint32_t id : saved.mBuilderQueue)
        if (ZVComplexUnit* unit = find(id)) {
            // Entries of the builder queue hold a reference, which PopBuilderQueue and
            // ReleaseBuilderQueue give back.
            unit->Reference();
            mBuilderQueue.push_back(unit);
        }
    for (uint32_t id : saved.mUnitRefListB)
        if (ZVComplexUnit* unit = find(id)) {
            unit->Reference();
            mUnitRefListB.push_back(unit);
        }
    mBlockingUnit.Set(find(saved.mBlockingUnit));
    // Contacts are two-sided: a partner that does not list this unit back is
    // dropped, and so is a second entry of one partner.
    for (uint32_t id : saved.mContacts) {
        ZVComplexUnit* unit = find(id);
        if (unit == nullptr || unit == this) continue;
        if (std::find(mContacts.begin(), mContacts.end(), unit) != mContacts.end()) continue;
        // Both branches ask whether the partner lists this unit: by its saved ids while it is
        // pending, and by its live contacts once it is finished.
        const bool agrees =
            unit->mSavedRefs.mPending
                ? std::find(unit->mSavedRefs.mContacts.begin(), unit->mSavedRefs.mContacts.end(), myId) !=
                      unit->mSavedRefs.mContacts.end()
                : std::find(unit->mContacts.begin(), unit->mContacts.end(), this) != unit->mContacts.end();
        if (!agrees) continue;
        unit->Reference();
        mContacts.push_back(unit);
    }

    // Linked pair: kept when both sides agree and it closes no loop.
    if (ZVComplexUnit* child = find(saved.mLinkedChild); child != nullptr && child != this) {
        const bool agrees = SavedOrLive(*child, child->mSavedRefs.mLinkedParent, child->mLinkedParent) == myId;
        // A loop would arise if the child already stood above this unit in the chain of parents:
        // where A is the parent of B, B may not take A as its child.
        const bool loops = Reaches(this, child, [](const ZVComplexUnit* u) { return u->mLinkedParent.Get(); });
        // The child must still be free, so that of two parents naming one child the first to be
        // repaired gets it and the other does not take it away.
        if (agrees && !loops && child->mLinkedParent.Get() == nullptr) SetLinkedChild(child);
    }
    // The same pair from the child's side: a parent repaired after its child
    // no longer finds the child's saved parent, so the child links it here.
    if (ZVComplexUnit* parent = find(saved.mLinkedParent);
        parent != nullptr && parent != this && mLinkedParent.Get() == nullptr) {
        const bool agrees = SavedOrLive(*parent, parent->mSavedRefs.mLinkedChild, parent->mLinkedChild) == myId;
        const bool loops = Reaches(parent, this, [](const ZVComplexUnit* u) { return u->mLinkedParent.Get(); });
        if (agrees && !loops && parent->mLinkedChild.Get() == nullptr) parent->SetLinkedChild(this);
    }
    // Cargo: each carried unit must name this unit as its holder.
    for (uint32_t id : saved.mCargo) {
        ZVComplexUnit* unit = find(id);
        if (unit == nullptr || unit == this) continue;
        if (std::find(mCargo.begin(), mCargo.end(), unit) != mCargo.end()) continue;
        const uint32_t holderId = SavedOrLive(*unit, unit->mSavedRefs.mHolder, unit->mHolder);
        // A unit that names no holder is accepted when this class has no garrison capacity,
        // because VisitSaved writes such a holder as none.
        const bool namesThis = holderId == myId || (holderId == krtsNoUnitID && CargoCapacityOf(mClass) == 0);
        if (!namesThis || unit->mHolder.Get() != nullptr) continue;
        // Refused when the unit already holds this one, directly or further up; a ring of holders
        // would have no end for code that climbs it.
        if (Reaches(this, unit, [](const ZVComplexUnit* u) { return u->mHolder.Get(); })) continue;
        AddCargo(unit);
    }
    // Attachment, from the attached side.
    if (ZVComplexUnit* to = find(saved.mAttachedTo); to != nullptr && to != this) {
        const bool listed = ListsId(*to, to->mSavedRefs.mAttachedUnits, to->mAttachedUnits, myId);
        const bool loops = Reaches(to, this, [](const ZVComplexUnit* u) { return u->mAttachedTo.Get(); });
        if (listed && !loops) to->AddAttachedUnit(this);
    }
    // Escort, from the follower side.
    if (ZVComplexUnit* leader = find(saved.mFollowedUnit); leader != nullptr && leader != this) {
        const bool listed = ListsId(*leader, leader->mSavedRefs.mFollowers, leader->mFollowers, myId);
        const bool loops = Reaches(leader, this, [](const ZVComplexUnit* u) { return u->mFollowedUnit.Get(); });
        if (listed && !loops) SetFollowedUnit(leader);
    }
    // An animal's young, in the mother's order: a young one is a living
    // animal other than the mother, listed once, whose own saved mother is
    // she (each side must name the other). The units are repaired and
    // finished one by one in their player's order, so a young one listed
    // before its mother joins her at its own repair, while she still holds
    // her saved list (its saved mother is gone once it is finished); her
    // repair then puts her young in her order.
    auto animal = [](const ZVComplexUnit* u) {
        const ZVUnitClass* c = u->GetClass();
        return u->mHitPoints >= 1 && c != nullptr && (c->mTypeCode == 17 || c->mTypeCode == 18);
    };
    if (ZVComplexUnit* mother = find(saved.mMother);
        mother != nullptr && mother != this && mMother.Get() == nullptr && mother->mSavedRefs.mPending &&
        !mother->mSavedRefs.mRepaired && animal(mother) && animal(this) &&
        std::find(mother->mSavedRefs.mYoung.begin(), mother->mSavedRefs.mYoung.end(), myId) !=
            mother->mSavedRefs.mYoung.end()) {
        // Joined from the young one's side. The link holds a reference to the mother and her list
        // entry holds one to the young one, just as when her own repair makes the link.
        mMother.Set(mother);
        Reference();
        mother->mYoung.push_back(this);
    }
    if (animal(this)) {
        std::vector<ZVComplexUnit*> ordered;
        for (uint32_t id : saved.mYoung) {
            ZVComplexUnit* young = find(id);
            if (young == nullptr || young == this) continue;
            const bool joined = young->mMother.Get() == this;
            if (joined) {
                // Joined at its own repair: its reference is held.
                if (std::find(ordered.begin(), ordered.end(), young) == ordered.end()) ordered.push_back(young);
                continue;
            }
            if (!animal(young) || young->mMother.Get() != nullptr) continue;
            const uint32_t named = young->mSavedRefs.mPending ? young->mSavedRefs.mMother : krtsNoUnitID;
            if (named != myId) continue;
            young->mMother.Set(this);
            young->Reference();
            ordered.push_back(young);
        }
        // Young that joined but are missing from the ordered list go to its end. Left out, they
        // would keep a reference that no list entry stands for.
        for (ZVComplexUnit* young : mYoung)
            if (std::find(ordered.begin(), ordered.end(), young) == ordered.end()) ordered.push_back(young);
        mYoung.swap(ordered);
    }
    // Goal queues: trimmed to the class's count; a queue whose goal cannot
    // resolve its references is cleared.
    if (mClass != nullptr) {
        const uint32_t want = GetGoalQueueCountFor(mClass);
        while (mGoalQueues.size() > want) mGoalQueues.pop_back();
    }
    for (auto& queue : mGoalQueues) {
        queue.SetOwner(this);
        // One goal that cannot find its unit empties the whole queue. The loop is left right away
        // because Clear has ended the list it walks.
        for (ZVUnitGoal* goal : queue.GetGoals())
            if (goal->ResolveUnitReferences(2, 22) != 0) {
                queue.Clear();
                break;
            }
    }
    RefreshGoalPointers();
    RefreshClassUpdateFlag();
    // A node index beyond the loaded nodes starts over at 0.
    if (mNodeCounts[2] != 0 && mWordAO >= mNodeCounts[2]) mWordAO = 0;
    // A living unit waits to be placed in its zones; any other lets go of
    // the zones it carries.
    if (ZVZoneManager* zones = ZVGetZoneManager(); zones != nullptr && mClass != nullptr) {
        if (mHitPoints > 0)
            zones->QueueUnitForZones(this);
        else
            zones->DeleteGeneratedZones(*this);
    }
    return 0;
}

// ---- death and removal ----

void ZVComplexUnit::StopAllGoals()
{
    // The front goal of a queue is ended before it goes; those waiting behind it are just cleared.
    // The cached pointers are nulled by hand, as no goal is left for them.
    for (auto& queue : mGoalQueues) {
        if (ZVUnitGoal* front = queue.GetFront()) front->End(this);
        queue.Clear();
    }
    mFirstRealGoal = mCurrentGoal = nullptr;
    mFirstRealGoalType = mCurrentGoalType = 0;
}

// A queue is cleared as soon as one of its goals says that its unit has left the game.
// RepairUnitPointers clears a queue in the same way when a goal cannot be resolved, so a game
// played on and one loaded from a save go on alike.
void ZVComplexUnit::DropGoalsNeedingUnitsOutOfGame()
{
    bool dropped = false;
    for (auto& queue : mGoalQueues)
        for (ZVUnitGoal* goal : queue.GetGoals())
            if (goal->LetGoIfUnitOutOfGame()) {
                queue.Clear();
                dropped = true;
                break;
            }
    if (dropped) RefreshGoalPointers();
}

// Empties the production fields and does nothing else: no cost is given back here. Die calls
// CancelProductionQueue and CancelCurrentProductionItem first, while there is still something
// listed to cancel.
void ZVComplexUnit::CancelProduction()
{
    mProductionQueue.clear();
    mProductionCosts.clear();
    mProductionItemId = kzvNoProduction;
    mProductionTimeLeft = 0;
}

// A unit that hangs on another leaves it and is done. One that hangs on none lets go of the units
// attached to it. The reference released in the first part belonged to the list entry just erased.
void ZVComplexUnit::Detach()
{
    if (ZVComplexUnit* to = mAttachedTo.Get()) {
        auto& list = to->mAttachedUnits;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) {
            list.erase(it);
            ReleaseReference();
        }
        mAttachedTo.Set(nullptr);
        return;
    }
    std::vector<ZVComplexUnit*> attached;
    attached.swap(mAttachedUnits);
    for (auto it = attached.rbegin(); it != attached.rend(); ++it) {
        ZVComplexUnit* unit = *it;
        if (unit->mAttachedTo.Get() == this) unit->mAttachedTo.Set(nullptr);
        unit->ReleaseReference();
    }
}

// Takes a living unit through its death. The hit points stay above 0 until near the end, so status
// bit 28 and not mHitPoints stops a second entry on the way. Cargo and the linked child die inside
// this call. Links that may hold the unit are let go here, which is why SettleCargo and the
// child's death below take a reference around it.
void ZVComplexUnit::Die(bool cause, bool removed, bool replaced, bool noSpawn, uint32_t extra)
{
    (void)extra;
    // Bit 28 marks a death in progress: a loop of linked units or of
    // cargo ends here instead of running for ever.
    if (mHitPoints <= 0 || mFlags.Test(28)) return;
    mFlags.Set(28);
    const ZVUnitClass* c = mClass;
    // Marks a citizen that dies while idle, unless its class has flag 61. It is tested here
    // because the state is about to change.
    if (mIsCitizen != 0 && (c == nullptr || !c->mClassFlags.Test(61)) && mStateCode == kzvStateIdle) mFlags.Set(27);
    // A unit killed (not replaced, not a part of another) counts as lost
    // for its owner: a building or another unit; missiles and stores of a
    // resource do not count.
    if (cause && !replaced && mLinkedParent.Get() == nullptr && c != nullptr && c->mKind != 12 &&
        c->mResourceAmount <= 0) {
        // The owner's losses go under two statistics: 1 for the building kinds listed here and 4
        // for other units.
        const int32_t kind = c->mKind;
        const bool building = kind == 2 || kind == 19 || kind == 24 || kind == 25 || kind == 29;
        const auto count = ZVGetCombatServices().mCountStatistic;
        if (count != nullptr && GetOwner() != nullptr) count(GetOwner(), building ? 1u : 4u);
    }
    // The refund power gives part of a lost unit's price back (not for one
    // taken out of play without a body, nor when spawns are suppressed).
    if (!removed && !noSpawn) RefundOnDeath();
    // A unit that dies (not one removed or replaced by another) goes off with its
    // class's death explosion, where it stands or where it is carried.
    if (!noSpawn && !removed && !replaced) ZVUnitClass::SpawnDeathExplosion(*this);

    mAttacker.Set(nullptr);
    mProducedUnit.Set(nullptr);
    // Out of contact: every partner forgets the unit. Contacts hold each
    // other both ways, so a pair kept past death would never be freed.
    ReleaseContacts();
    mWordAG = 0;
    // A holder destroyed (or replaced by another unit) lets out what its
    // class lets leave, a fortress only when replaced or when it shares the
    // owner's garrison; the rest dies with
    // it, as does every unit held by one that goes without a cause (the
    // world's clearing).
    SettleCargo(c != nullptr && (replaced || (cause && c->LetsCargoOutWhenFalling())));
    mGarrisonPoints = 0;
    Detach();
    // A route asked for the unit is not searched for a body.
    if (const auto cancel = ZVGetCombatServices().mCancelPathRequests; cancel != nullptr) cancel(*this);
    mWaypoints.clear();
    mCollisionState = 0;
    mCollisionTileX = mCollisionTileY = krtsNoTile;
    mCollisionResolutionCount = 0.0f;
    // A death with a cause enters dying state 6000. State 6003 is taken without a cause, or when
    // the value 2 is set in the base's flags. The base's word is named in full because this class
    // has an mFlags of its own.
    SetState(cause && (ZVUnit::mFlags & 2) == 0 ? 6000 : 6003);
    // The class takes the dying unit into its dying state: what it leaves
    // behind, its death animation, a building's sinking. A shot's own hit
    // has already done what its end does.
    if (mStateCode == 6000 && mClass != nullptr && !ZVIsProjectileKind(mClass->mKind)) RunStateHandler();
    mCreator.Set(nullptr);
    if (ZVComplexUnit* child = mLinkedChild.Get()) {
        // Holds the child for the length of its own death, which lets go of links and could drop
        // the last reference while Die is still running on it.
        child->Reference();
        child->Die(cause, false, false, false, 0);
        child->ReleaseReference();
    }
    // A body (not a unit removed or replaced) of a finished unit may leave
    // units alive where it fell; not while the world is being cleared.
    if (!removed && !replaced && !noSpawn && c != nullptr && c->mNoDeathSpawn == 0 && mConstructionComplete != 0 &&
        gWorld.mClearing.load() == 0)
        SpawnOnDeath();
    // The holder gets its room back and drops its entry, together with the reference that entry
    // held.
    if (ZVComplexUnit* holder = mHolder.Get()) holder->UnloadDeadCargoUnit(this);
    SetWorkTarget(nullptr);
    SetObjectRef(nullptr);
    SetRefJ(nullptr);
    mLastWorkTarget.Set(nullptr);
    // For a unit removed or replaced the production is left as it stands. For the others the queue
    // and the running item are cancelled before the fields are emptied.
    if (!removed && !replaced) {
        CancelProductionQueue();
        CancelCurrentProductionItem();
        CancelProduction();
    }
    StopAllGoals();
    if (ZVZoneManager* zones = ZVGetZoneManager()) zones->DetachUnitFromZones(*this, false);
    SetFollowedUnit(nullptr);
    mSpeedLimitUnit.Set(nullptr);
    ReleaseList(mUnitRefListB);
    mAutoCastCalamityIds.clear();
    mAutoCastHandlers.clear();
    mSpeedFactorA = mSpeedFactorB = mSpeedFactorC = mSpeedFactorD = 1.0f;
    // Its owner's sight of it shrinks to the body's footprint.
    ConcealAtOwnTile();
    // Zeroed between the two calls on purpose: the first must take back the sight the living unit
    // had, and the second works with the sight of a body.
    mHitPoints = 0;
    RevealAtOwnTile();
    // From here on mHitPoints is 0 and keeps a second call out by itself, so the mark can go.
    mFlags.Clear(28);
    // The owner's bookkeeping lets go of the unit (a killer only for a
    // death in combat, where extra is the attacker's id).
    if (RTSPlayer* owner = GetOwner())
        owner->OnUnitDeparted(*this, removed ? 1 : 0, replaced ? 1 : 0, cause ? extra : krtsNoUnitID);
}

// Empties the hold. With letOut the class first releases what may leave; what is still aboard
// dies. Die chooses by the cause, while RemoveFromMap passes false.
void ZVComplexUnit::SettleCargo(bool letOut)
{
    if (mCargo.empty()) return;
    if (letOut && mClass != nullptr) mClass->ReleaseCargo(*this);
    // Each victim takes itself out of the cargo: walk a copy.
    const std::vector<ZVComplexUnit*> cargo = mCargo;
    for (ZVComplexUnit* unit : cargo) {
        // The reference keeps the unit alive past its own death. Die returns early for a unit
        // already dead or dying, without leaving the cargo, so an entry still there afterwards is
        // removed by hand.
        unit->Reference();
        unit->Die(false, false, false, false, 0);
        if (std::find(mCargo.begin(), mCargo.end(), unit) != mCargo.end()) RemoveCargo(unit);
        unit->ReleaseReference();
    }
}

// Cuts the ties of a unit that leaves the map, whether it died before or was just taken away.
// Where Die has already let go of something, the step here finds nothing to do. The goals are
// stopped before the links are cleared.
void ZVComplexUnit::RemoveFromMap()
{
    // A holder taken out of the world still holding units (removed without
    // dying) takes them with it, as a holder removed by its death does.
    SettleCargo(false);
    CancelProduction();
    mWaypoints.clear();
    // Fading out, unless the whole world goes.
    StopLoopingSound(gWorld.mClearing.load() == 0);
    StopAllGoals();
    ReleaseBuilderQueue();
    mCreator.Set(nullptr);
    mAttacker.Set(nullptr);
    // Both ends of a link are cleared, but the other end just while it still names this unit, as
    // it may have been linked to another since.
    if (ZVComplexUnit* parent = mLinkedParent.Get(); parent != nullptr && parent->mLinkedChild.Get() == this)
        parent->mLinkedChild.Set(nullptr);
    if (ZVComplexUnit* child = mLinkedChild.Get(); child != nullptr && child->mLinkedParent.Get() == this)
        child->mLinkedParent.Set(nullptr);
    mLinkedParent.Set(nullptr);
    mLinkedChild.Set(nullptr);
    mRefC.Set(nullptr);
    // RemoveCargo clears mHolder itself when the unit is listed. The line after it covers a holder
    // whose list does not have the unit.
    if (ZVComplexUnit* holder = mHolder.Get()) holder->RemoveCargo(this);
    mHolder.Set(nullptr);
    mRefL.Set(nullptr);
    mRefJ.Set(nullptr);
    mObjectRef.Set(nullptr);
    mProducedUnit.Set(nullptr);
    // A unit off the map touches nothing; one taken off without dying
    // still holds its contacts here.
    ReleaseContacts();
    mAutoCastCalamityIds.clear();
    mAutoCastHandlers.clear();
    Detach();
    mDisguised = 0;
    ReleaseList(mUnitRefListB);
}

namespace {

// A building that leaves the world takes the build and repair orders on it
// along: every goal queue holding one is cleared, as a loaded game clears a
// queue whose goal names a unit it cannot find, so that the two go on alike.
void DropBuildGoalsOn(const ZVComplexUnit& building)
{
    for (uint32_t p = 0; p < gWorld.GetPlayerCount(); ++p) {
        RTSPlayer* player = gWorld.GetPlayer(p);
        if (player == nullptr) continue;
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* worker = dynamic_cast<ZVComplexUnit*>(u);
            // The building itself is passed over: RemoveFromMap has already stopped its goals.
            if (worker == nullptr || worker == &building) continue;
            bool cleared = false;
            for (uint32_t q = 0; q < worker->GetGoalQueueCount(); ++q) {
                ZVGoalQueueContainer* queue = worker->GetGoalQueue(q);
                for (ZVUnitGoal* goal : queue->GetGoals())
                    if (goal->GetType() == kzvGoalBuildRepair && goal->GetWorkTarget() == &building) {
                        // The break is needed because Clear has ended the list being walked. The
                        // worker's other queues are still looked at, and its pointers are
                        // refreshed once at the end.
                        queue->Clear();
                        cleared = true;
                        break;
                    }
            }
            if (cleared) worker->RefreshGoalPointers();
        }
    }
}

} // namespace

// The ties to the map go in either case. The rest is for a unit still valid, so a second call
// repeats just the first step.
void ZVComplexUnit::RemoveFromWorld(uint8_t mode)
{
    RemoveFromMap();
    if (GetIsValid()) {
        if (mClass != nullptr && mClass->IsBuilding()) DropBuildGoalsOn(*this);
        // An animal leaving the game leaves its family: its young have no
        // mother and its mother lists it no more, as in a game loaded from a
        // save, which cannot find it.
        ReleaseFamily();
        ZVUnit::RemoveFromWorld(mode);
    }
}

// Ends the front goal and marks the unit as held, not selectable and not deletable. For a gate the
// mark has a further effect: with mHeld set on the topmost linked unit, IsPassableFor refuses the
// way.
void ZVComplexUnit::Freeze()
{
    ClearGoalQueue(0);
    mDeletable = 0;
    mHeld = 1;
    mSelectable = 0;
}

// Both status shares are taken from the damage that came in, not from each other's result, and
// rounded on their own. 20 points with both at work give 20 - 2 + 12 = 30. The power's factor then
// multiplies that sum and rounds once more.
int32_t ZVComplexUnit::ModifyIncomingDamage(int32_t damage) const
{
    const double d = double(damage);
    double result = d;
    if (int32_t(mWordAC) > 0) result -= std::floor(d * 0.1 + 0.5);
    if (int32_t(mWordAD) > 0) result += std::floor(d * 0.6 + 0.5);
    // The status's factor is civilisation power 68's (none without its record).
    ZVCivPowerRecord power;
    if (mFlagR != 0 && ZVCivPowersManager::GetPower(68, power))
        result = std::floor(result * double(power.mFactor1) + 0.5);
    return int32_t(result);
}

// ---- diagnostics ----

namespace {

ZVComplexUnit::StateNamer gStateNamer = nullptr;

void DumpGoalPoint(std::FILE* out, const ZVUnitGoal& goal)
{
    // The point starts at the origin, so the three lines have defined numbers whatever the goal
    // writes.
    GE3DPoint p(0, 0, 0);
    goal.GetTargetPoint(p);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Goal Location (x): %6.6f\n", double(p.GetX()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Goal Location (y): %6.6f\n", double(p.GetY()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Goal Location (z): %6.6f\n", double(p.GetZ()));
}

void DumpMatrix(std::FILE* out, const char* label, const GETransformation& t)
{
    for (unsigned row = 0; row < 4; ++row)
        for (unsigned column = 0; column < 4; ++column)
            std::fprintf(out, "OUT OF SYNCH DUMP:  %s (%u,%u):        %6.6f\n", label, row, column,
                         double(t.GetElement(row, column)));
}

} // namespace

void ZVComplexUnit::SetStateNamer(StateNamer namer) { gStateNamer = namer; }

// Prints the unit as text under a fixed prefix, mostly one value a line, so that the dumps of two
// games can be compared line by line. Texts and order must be the same in both games, since an
// extra line in one would shift the rest. A null stream prints nothing.
void ZVComplexUnit::DumpOutOfSyncInformation(std::FILE* out) const
{
    if (out == nullptr) return;
    const ZVUnitClass* c = mClass;
    const ZVUnitClassUpgrade* st = mStats;
    auto d = [](float f) { return double(f); };
    std::fprintf(out, "\n");
    std::fprintf(out, "OUT OF SYNCH DUMP:  **************  Unit ID: %08x  *************\n", GetID());
    std::fprintf(out, "OUT OF SYNCH DUMP:  Times Updated:      %d\n", int(mTimesUpdated));
    std::string parts;
    for (const auto& [name, part] : GetStateChecksumParts()) parts += std::string(" ") + name + ":" + std::to_string(part);
    std::fprintf(out, "OUT OF SYNCH DUMP:  State Checksum Parts:%s\n", parts.c_str());
    std::fprintf(out, "OUT OF SYNCH DUMP:  Owner:              %2d\n",
                 GetOwner() != nullptr ? int(GetOwner()->GetPlayerNumber()) : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Object Type:        %4d\n", c != nullptr ? int(c->mId) : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Tile (x):           %4d\n", int(GetTileX()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Tile (y):           %4d\n", int(GetTileY()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Hit Points:         %6d\n", int(mHitPoints));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Action:             %6d\n", int(mStateCode));
    // A group that is not of the active kind is printed with action 0.
    if (const auto* group = dynamic_cast<const ZVActiveGroup*>(mActiveGroup))
        std::fprintf(out, "OUT OF SYNCH DUMP:  This unit has an active group with an action of %d\n",
                     int(group->GetAction()));
    else if (mActiveGroup != nullptr)
        std::fprintf(out, "OUT OF SYNCH DUMP:  This unit has an active group with an action of %d\n", 0);
    else
        std::fprintf(out, "OUT OF SYNCH DUMP:  This unit has no active group\n");
    std::fprintf(out, "OUT OF SYNCH DUMP:  **************    GOALS        *************\n");
    for (size_t q = 0; q < mGoalQueues.size(); ++q) {
        const auto& goals = mGoalQueues[q].GetGoals();
        std::fprintf(out, "OUT OF SYNCH DUMP:  ************** GOAL Queue(%6d) Number Of Goals(%6d) *************\n",
                     int(q), int(goals.size()));
        for (size_t g = 0; g < goals.size(); ++g) {
            const ZVUnitGoal& goal = *goals[g];
            std::fprintf(out, "OUT OF SYNCH DUMP:  Goal Number(%6d) Has a type of:\t%6d\n", int(g), int(goal.GetType()));
            goal.DumpOOSInformation(out);
            DumpGoalPoint(out, goal);
            if (goal.GetType() == kzvGoalLocation)
                std::fprintf(out, goal.IsAutoWaypoint() ? "OUT OF SYNCH DUMP:  Location Goal Is An AutoWaypoint\n"
                                                        : "OUT OF SYNCH DUMP:  Location Goal Is Not An AutoWaypoint\n");
            goal.DumpOOSInformation(out);
        }
    }
    if (mCurrentGoal != nullptr) {
        std::fprintf(out, "OUT OF SYNCH DUMP:  Current Goal:\t%6d\n", int(mCurrentGoal->GetType()));
        DumpGoalPoint(out, *mCurrentGoal);
    }
    // The units this one names: who struck it last, who made it, what holds
    // it, and the targets it remembers as out of reach.
    auto id = [](const ZVUnitRef& ref) { return ref.Get() != nullptr ? ref.Get()->GetID() : krtsNoUnitID; };
    std::fprintf(out, "OUT OF SYNCH DUMP:  Attacker:           %08x\n", IdOf(ZVLastAttacker(*this)));
    // Creator and holder are printed by their plain references, so a unit that has left the game
    // still shows its id. The attacker above goes through ZVInGame and then shows as none.
    std::fprintf(out, "OUT OF SYNCH DUMP:  Creator:            %08x\n", id(mCreator));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Holder:             %08x\n", id(mHolder));
    for (const ZVUnreachableTarget& t : mUnreachableTargets)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Unreachable Target: %08x until %u\n", t.mTargetId, t.mExpiry);
    std::fprintf(out, "OUT OF SYNCH DUMP:  CurrentPhysicsAction: %2d\n", int(mCurrentPhysicsAction));
    std::fprintf(out, "OUT OF SYNCH DUMP:  CurrentPhysicsOrder:  %2d\n", int(mCurrentPhysicsOrder));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Queued for delete:  %2d\n", GetIsQueuedForRemoval() ? 1 : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Ammunition:         %6d\n", int(mAmmunition));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Animation:          %6d\n", int(mAnimation));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Yaw Velocity:       %6.6f\n", d(mAngularVelocity.GetYaw()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Pitch Velocity:     %6.6f\n", d(mAngularVelocity.GetPitch()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Roll Velocity:      %6.6f\n", d(mAngularVelocity.GetRoll()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Blg Queue Count:    %6d\n", int(mProductionQueue.size()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Cit Build Que Size: %6d\n", int(mBuilderQueue.size()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Clearance granted:  %2d\n", mClearanceGranted == 1 ? 1 : 0);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Coll Resolut Cnt:   %6.6f\n", d(mCollisionResolutionCount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Collision State:    %6d\n", int(mCollisionState));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Collision Tile (x): %6d\n", int(mCollisionTileX));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Collision Tile (y): %6d\n", int(mCollisionTileY));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Crew Hit Points:    %6d\n", int(mCrewHitPoints));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Graphics Current Frame:   %6d\n", int(mGraphicsFrame));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Physics Current Frame:    %6d\n", int(mPhysicsFrame));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Flight Time:        %6d\n", int(mFlightTime));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ProjectileStart X:  %6.6f\n", d(mProjectileStart.GetX()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ProjectileStart Y:  %6.6f\n", d(mProjectileStart.GetY()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  ProjectileStart Z:  %6.6f\n", d(mProjectileStart.GetZ()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Rotting Away Time:  %6d\n", int(mRottingAwayTime));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Velocity:           %6.6f\n", d(mVelocity));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Affected by Grav:   %2d\n", 0);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Affected By forces: %2d\n", int(mAffectedByForces));
    if (c != nullptr) {
        std::fprintf(out, "OUT OF SYNCH DUMP:  Ammunition:         %6d\n", int(c->mAmmunition));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Ammo Type:          %6d\n", int(c->mAmmunitionType));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Accel:         %6.6f\n", d(c->mAcceleration));
        // Without current stats the sight falls back to the class's value, while the angular
        // values and the maximum velocity print 0.
        std::fprintf(out, "OUT OF SYNCH DUMP:  Ang Accel:\t\t\t%6.6f\n", d(st != nullptr ? st->mAngularAcceleration : 0));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Area Effect:   %6.6f\n", d(c->mAreaEffect));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Attack         %6d\n", int(c->mAttack));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Build On Elev: %2d\n", c->mBuildOnElevation != 0 ? 1 : 0);
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Convert Blg:   %2d\n", c->mConvertBuildings != 0 ? 1 : 0);
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Conver Priest: %2d\n", c->mConvertPriests != 0 ? 1 : 0);
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Carry Ammt:    %6d\n", int(c->mCarryAmount));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Flight Time:   %6d\n", int(c->mFlightTimeMs));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Healing Pts:   %6d\n", int(c->mHealingPoints));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Hit Points:    %6d\n", int(c->mMaxHitPoints));
        std::fprintf(out, "OUT OF SYNCH DUMP:  LOS:\t\t\t\t%6.6f\n", d(st != nullptr ? st->mLineOfSight : c->mLineOfSight));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Max Ang Vel:\t\t%6.6f\n", d(st != nullptr ? st->mMaxAngularVelocity : 0));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Max Obj Carry: %6d\n", int(c->mMaxObjectCarry));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Max Vel:\t\t\t%6.6f\n", d(st != nullptr ? st->mMaxVelocity : 0));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Range:         %6.6f\n", d(c->mRange));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Reload Time:   %6d\n", int(c->mReloadTimeMs));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Repair Rate:   %6d\n", int(c->mRepairRate));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Turret MaxAV:  %6.6f\n", d(c->mTurretMaxAngularVelocity));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Base Work Rate:     %6d\n", int(c->mWorkRate));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Fire While Moving:  %2d\n", c->mFireWhileMoving != 0 ? 1 : 0);
        std::fprintf(out, "OUT OF SYNCH DUMP:  Combat Reaction:    %6d\n", int(c->mCombatReaction));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Cruise Altitude:    %6.6f\n", d(mCruiseAltitude));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Inner Coll Sphere:  %6.6f\n", d(c->mInnerRadius));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Min Range:          %6.6f\n", d(c->mMinRange));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Missle Delay Time:  %6d\n", int(c->mMissileBoostTimeMs));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Outer Coll Sphere:  %6.6f\n", d(c->mOuterRadius));
        std::fprintf(out, "OUT OF SYNCH DUMP:  Shoots High:        %2d\n", c->mShootsHigh != 0 ? 1 : 0);
    }
    std::fprintf(out, "OUT OF SYNCH DUMP:  Model Location (x): %6.6f\n", d(mLocation.GetX()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Model Location (y): %6.6f\n", d(mLocation.GetY()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Model Location (z): %6.6f\n", d(mLocation.GetZ()));
    DumpMatrix(out, "MLTrans", mLocation);
    DumpMatrix(out, "MITrans", mInverseTransformation);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Angular Velocity Yaw:\t%6.6f\n", d(mAngularVelocity.GetYaw()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Angular Velocity Pitch:%6.6f\n", d(mAngularVelocity.GetPitch()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Angular Velocity Roll:\t%6.6f\n", d(mAngularVelocity.GetRoll()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Real Orientation Yaw:\t%6.6f\n", d(mOrientation.GetYaw()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Real Orientation Pitch:%6.6f\n", d(mOrientation.GetPitch()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Real Orientation Roll:\t%6.6f\n", d(mOrientation.GetRoll()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  mAppearanceOrientation Yaw:\t%6.6f\n", d(mAppearanceOrientation.GetYaw()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  mAppearanceOrientation Pitch:%6.6f\n", d(mAppearanceOrientation.GetPitch()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  mAppearanceOrientation Roll:\t%6.6f\n", d(mAppearanceOrientation.GetRoll()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Num Force Objects:\t%d\n", int(mForceObjects.GetCount()));
    mForceObjects.DumpOOSInformation(out);
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Pos Vel (x): %6.6f\n", d(mForcePositionVelocity.GetX()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Pos Vel (y): %6.6f\n", d(mForcePositionVelocity.GetY()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Pos Vel (z): %6.6f\n", d(mForcePositionVelocity.GetZ()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Rot Vel (x): %6.6f\n", d(mForceRotationVelocity.GetX()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Rot Vel (y): %6.6f\n", d(mForceRotationVelocity.GetY()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Rot Vel (z): %6.6f\n", d(mForceRotationVelocity.GetZ()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Rotation(x): %6.6f\n", d(mForceRotation.GetX()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Rotation(y): %6.6f\n", d(mForceRotation.GetY()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Rotation(z): %6.6f\n", d(mForceRotation.GetZ()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Force Rotation(w): %6.6f\n", d(mForceRotation.GetW()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Clamp To TerrainCount:\t%d\n", int(mClampToTerrainCount));
    std::fprintf(out, "OUT OF SYNCH DUMP:  Waypoint Size:%d\n", int(mWaypoints.size()));
    for (size_t i = 0; i < mWaypoints.size(); ++i)
        std::fprintf(out, "OUT OF SYNCH DUMP:  Waypoint[%d]: X:%f, Y:%f, Z:%f\n", int(i), d(mWaypoints[i].mPoint.GetX()),
                     d(mWaypoints[i].mPoint.GetY()), d(mWaypoints[i].mPoint.GetZ()));
    std::fprintf(out, "OUT OF SYNCH DUMP:  **************************** Unit Zones ********************\n\n");
    const std::pair<const char*, const std::vector<ZVZoneBase*>*> lists[] = {
        {"Unit Zones Affected By", &mZonesAffectedBy},
        {"Potential Unit Zones", &mPotentialZones},
        {"Unit Zones Generated By", &mZonesGeneratedBy}};
    for (const auto& [label, list] : lists) {
        // A list without zones prints no heading either.
        if (list->empty()) continue;
        std::fprintf(out, "OUT OF SYNCH DUMP:  **************************** %s ********************\n", label);
        for (const ZVZoneBase* zone : *list) zone->OutOfSynchDump(out);
    }
}

// Prints a line for each unit still live in the pool. A unit without a class has an empty name,
// and without a state namer the action stays empty.
void ZVComplexUnit::ReportLeakedUnits(std::FILE* out)
{
    if (out == nullptr) return;
    std::fprintf(out, "\n\n**********LEAKED UNITS*********\n\n");
    for (ZVComplexUnit* unit : GetLiveUnits()) {
        const char* name = unit->mClass != nullptr ? static_cast<const char*>(unit->mClass->GetName()) : "";
        // A unit without a state (code 0) has an empty name.
        const char* state =
            gStateNamer != nullptr && unit->mStateCode != 0 ? gStateNamer(int32_t(unit->mStateCode)) : nullptr;
        std::fprintf(out, "Leaking Unit: %s at (%d,%d). UnitID: %d with action:%s, with %6.6f growth rate\n", name,
                     int(unit->GetTileX()), int(unit->GetTileY()), int(unit->GetID()), state != nullptr ? state : "",
                     double(unit->mGrowthRate));
    }
}

void ZVComplexUnit::ClearLeakedUnitReferences()
{
    for (ZVComplexUnit* unit : GetLiveUnits()) unit->SetReferenceCountToZeroWithoutDeleting();
}

// ---- queries ----

namespace {

ZVComplexUnit::HostilityTest gHostile = nullptr;

// Without an installed test, different owners are enemies and an owner is no enemy of itself.
// Alliances count once a test is installed that knows them.
bool IsHostile(const RTSPlayer* of, const RTSPlayer* towards)
{
    if (gHostile != nullptr) return gHostile(of, towards);
    return of != towards;
}

} // namespace

void ZVComplexUnit::SetHostilityTest(HostilityTest test) { gHostile = test; }

bool ZVComplexUnit::IsOwnerHostile(const RTSPlayer* of, const RTSPlayer* towards) { return IsHostile(of, towards); }

// A gate, kind 25, first asks the topmost unit of its linked chain: while that is held, the gate
// lets nobody pass. Otherwise states other than 15001 let everyone through. In 15001 an unknown
// asker and an enemy are refused, and the rest pass unless the gate is locked. The bound of 1000
// steps ends the climb even in a ring.
bool ZVComplexUnit::IsPassableFor(const ZVComplexUnit* asker) const
{
    const ZVUnitClass* c = mClass;
    if (c != nullptr && c->mKind == 25 && mHitPoints > 0) {
        const ZVComplexUnit* top = this;
        for (uint32_t steps = 0; top->mLinkedParent.Get() != nullptr && steps < 1000; ++steps)
            top = top->mLinkedParent.Get();
        if (top->mHeld != 0) return false;
        if (mStateCode != 15001) return true;
        if (asker == nullptr) return false;
        if (asker->GetOwner() != GetOwner() && IsHostile(GetOwner(), asker->GetOwner())) return false;
        return mGateLocked == 0;
    }
    // A class that blocks keeps blocking while it stands undisguised. A
    // farm (class flag 53) is ground its farmer stands on, not a wall.
    const bool solid = c != nullptr && c->IsBuilding() && !c->mClassFlags.Test(53);
    if (!solid) return true;
    return mDisguised != 0 || mHitPoints <= 0;
}

// The kinds in the upper part each have their own bit in mAfflictionFlags, for instance kind 14
// the value 8. Kinds 35 and 101 share status bit 16, and kinds not listed answer false.
bool ZVComplexUnit::IsAffectedByCalamity(int32_t kind) const
{
    switch (kind) {
    case 7: return (mAfflictionFlags & 1) != 0;
    case 8: return (mAfflictionFlags & 2) != 0;
    case 10: return (mAfflictionFlags & 4) != 0;
    case 14: return (mAfflictionFlags & 8) != 0;
    case 19: return (mAfflictionFlags & 16) != 0;
    case 23: return (mAfflictionFlags & 128) != 0;
    case 35:
    case 101: return mFlags.Test(16);
    default: return false;
    }
}

// A custom name, even an empty one, ends the search: the class's name is then not used. An empty
// one leaves text untouched unless includeEmpty is set, so the caller decides what text holds
// beforehand.
void ZVComplexUnit::GetDisplayName(UWideString& text, bool includeEmpty) const
{
    if (mCustomName != nullptr) {
        if (mCustomName->GetLength() != 0 || includeEmpty) text = *mCustomName;
        return;
    }
    // The name the owner gave the class (a scenario's rename), else the
    // class's own.
    if (mStats != nullptr && mStats->mCustomName.GetLength() != 0) text = mStats->mCustomName;
    else if (mClass != nullptr) text = mClass->GetName();
}

// True for the unit's own tile and for tiles bordering the square that starts there. Two lists are
// tried in turn, the plain ring and the one with corners, and a match in either is enough.
bool ZVComplexUnit::IsTileNextToFootprint(int32_t x, int32_t y) const
{
    const int32_t tx = GetTileX(), ty = GetTileY();
    if (x == tx && y == ty) return true;
    const int32_t side = mClass != nullptr && mClass->mTileSize > 1 ? mClass->mTileSize : 1;
    ZVTileList ring;
    ZVUUCollectTilesAroundSquare(tx, ty, side, ring);
    for (const ZVTilePoint& t : ring)
        if (t.x == x && t.y == y) return true;
    ZVUUListTilesAroundSquareWithCorners(false, tx, ty, side, ring);
    for (const ZVTilePoint& t : ring)
        if (t.x == x && t.y == y) return true;
    return false;
}

// Refused for the unit itself, for a target whose owner is hostile and where either class has
// option bit 1. The target must be alive and no wall piece or naval citizen. Buildings are refused
// too, except the mobile kind 31.
bool ZVComplexUnit::CanGuardOrEscort(const ZVComplexUnit& target) const
{
    constexpr int32_t kNavalCitizenKind = 22, kMobileBuildingKind = 31;
    constexpr uint32_t kWallPieceFlag = 26;
    if (&target == this || IsHostile(target.GetOwner(), GetOwner())) return false;
    const ZVUnitClass* c = mClass;
    const ZVUnitClass* tc = target.GetClass();
    if (c == nullptr || tc == nullptr || (c->mOptions & 1) != 0 || (tc->mOptions & 1) != 0) return false;
    if (target.mHitPoints <= 0 || tc->mClassFlags.Test(kWallPieceFlag) || tc->mKind == kNavalCitizenKind) return false;
    return !tc->IsBuilding() || tc->mKind == kMobileBuildingKind;
}

// A target has one entry, good for 30000 ms from now. Remembering the same target again moves the
// end on and leaves the recorded tiles alone.
void ZVComplexUnit::RememberUnreachable(const ZVComplexUnit& target)
{
    const uint32_t expiry = ZVGetSimulationClock().mNowMs + 30000;
    for (ZVUnreachableTarget& record : mUnreachableTargets)
        if (record.mTargetId == target.GetID()) {
            record.mExpiry = expiry;
            return;
        }
    mUnreachableTargets.push_back(
        {GetTileX(), GetTileY(), target.GetTileX(), target.GetTileY(), target.GetID(), expiry});
}

// Not a mere question: an entry whose time is up is erased on the way. With refresh it is also
// dropped when the unit or the target stands on another tile than recorded, since a way may exist
// from there. A unit being carried is judged by its holder's tile.
bool ZVComplexUnit::IsRememberedUnreachable(const ZVComplexUnit& target, bool refresh)
{
    const uint32_t now = ZVGetSimulationClock().mNowMs;
    for (auto it = mUnreachableTargets.begin(); it != mUnreachableTargets.end(); ++it) {
        if (it->mTargetId != target.GetID()) continue;
        if (now >= it->mExpiry) {
            mUnreachableTargets.erase(it);
            return false;
        }
        if (!refresh) return true;
        const ZVComplexUnit* self = mHolder.Get() != nullptr ? mHolder.Get() : this;
        const bool stayed = self->GetTileX() == it->mTileX && self->GetTileY() == it->mTileY &&
                            target.GetTileX() == it->mTargetTileX && target.GetTileY() == it->mTargetTileY;
        if (stayed) return true;
        mUnreachableTargets.erase(it);
        return false;
    }
    return false;
}

// Adds state name, collision, speed and the current goal to the text. snprintf cuts a long state
// name at the end of the buffer, and the collision tile appears just while the collision state is
// not 0.
void ZVComplexUnit::AppendDebugText(UWideString& text) const
{
    ZVUnit::AppendShortDescription(text);
    char line[160];
    std::string add;
    const char* state = gStateNamer != nullptr ? gStateNamer(int32_t(mStateCode)) : nullptr;
    if (mStateCode != 0 && state != nullptr) {
        std::snprintf(line, sizeof line, "act %s:", state);
        add += line;
    }
    std::snprintf(line, sizeof line, "coll %d", int(mCollisionState));
    add += line;
    if (mCollisionState != 0) {
        std::snprintf(line, sizeof line, " / tile(%d,%d)", int(mCollisionTileX), int(mCollisionTileY));
        add += line;
    }
    add += ":";
    std::snprintf(line, sizeof line, "vel %.4f:", double(mVelocity));
    add += line;
    text += UWideString(add.c_str());
    if (mCurrentGoal != nullptr) mCurrentGoal->AppendShortDescription(text);
}

// ---- goals, waypoints, work sites ----

void ZVComplexUnit::AppendGoal(ZVUnitGoal* goal, uint32_t queue)
{
    // Takes the goal over and deletes it when the queue does not exist, as AssignGoal does. The
    // goal waits at the end of the queue and is not begun here.
    if (goal == nullptr) return;
    if (queue >= mGoalQueues.size()) {
        delete goal;
        return;
    }
    mGoalQueues[queue].PushBack(goal);
    RefreshGoalPointers();
}

// Like DropUnstartableGoals, but it asks whether a goal is valid, not whether it can start now.
// Goals behind the first valid one are not looked at.
void ZVComplexUnit::DropInvalidGoals(uint32_t queue)
{
    if (queue >= mGoalQueues.size()) return;
    ZVGoalQueueContainer& q = mGoalQueues[queue];
    while (!q.IsEmpty() && !q.GetFront()->IsValid()) q.RemoveFront();
    RefreshGoalPointers();
}

// The work site is noted first, as clearing queue 0 does away with the goal it is read from. The
// builder queue goes too, but goals in other queues than 0 stay.
void ZVComplexUnit::Stop()
{
    if (mIsCitizen != 0 && mCurrentGoal != nullptr) RememberWorkSite(mCurrentGoal);
    ReleaseBuilderQueue();
    if (!mGoalQueues.empty()) {
        if (ZVUnitGoal* front = mGoalQueues[0].GetFront()) front->End(this);
        mGoalQueues[0].Clear();
    }
    RefreshGoalPointers();
    SetFollowedUnit(nullptr);
}

namespace {

float Distance(const GE3DPoint& a, const GE3DPoint& b)
{
    const float dx = a.GetX() - b.GetX(), dy = a.GetY() - b.GetY(), dz = a.GetZ() - b.GetZ();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// Adds a point to the end of the route. mPreviousPathLength and mPathLength are the distance along
// the route to the beginning and the end of the leg: from (0,0) by (3,4) to (3,10) the legs run 0
// to 5 and 5 to 11. Unless forced, a point on an edge tile is refused with false.
bool ZVComplexUnit::AddWaypoint(const GE3DPoint& point, bool force)
{
    if (!force) {
        if (ZVMap* map = ZVGetUnitServices().mMap)
            if (map->GetTerrainMesh()->GetIsEdgeTile(TileOf(point.GetX()), TileOf(point.GetY()))) return false;
    }
    ZVWaypoint w;
    w.mPoint = point;
    if (mWaypoints.empty()) {
        w.mPreviousPathLength = 0;
        w.mPathLength = Distance(point, mPosition);
    } else {
        w.mPreviousPathLength = mWaypoints.back().mPathLength;
        w.mPathLength = w.mPreviousPathLength + Distance(point, mWaypoints.back().mPoint);
    }
    mWaypoints.push_back(w);
    return true;
}

// Puts a point in front and works out the later lengths again, since the way to those points has
// changed. With the unit at (0,0) and a waypoint at (6,0), inserting (3,4) gives lengths 5 and 5 +
// 5 = 10. A point outside the map is ignored.
void ZVComplexUnit::InsertWaypointFront(const GE3DPoint& point)
{
    if (ZVMap* map = ZVGetUnitServices().mMap) {
        const float side = float(map->GetWidth());
        if (point.GetX() < 0 || point.GetY() < 0 || point.GetX() > side || point.GetY() > side) return;
    }
    mWaypoints.push_front({point, Distance(point, mPosition), 0});
    for (size_t i = 1; i < mWaypoints.size(); ++i) {
        mWaypoints[i].mPreviousPathLength = mWaypoints[i - 1].mPathLength;
        mWaypoints[i].mPathLength =
            mWaypoints[i].mPreviousPathLength + Distance(mWaypoints[i].mPoint, mWaypoints[i - 1].mPoint);
    }
}

// The collision count is cleared even when there is no waypoint to take. 7 reports an empty route,
// as in the two getters below, and 0 success.
long ZVComplexUnit::PopWaypoint()
{
    mCollisionResolutionCount = 0;
    if (mWaypoints.empty()) return 7;
    mWaypoints.pop_front();
    return 0;
}

long ZVComplexUnit::GetFrontWaypoint(GE3DPoint& point) const
{
    if (mWaypoints.empty()) return 7;
    point = mWaypoints.front().mPoint;
    return 0;
}

long ZVComplexUnit::GetSecondWaypoint(GE3DPoint& point) const
{
    if (mWaypoints.size() < 2) return 7;
    point = mWaypoints[1].mPoint;
    return 0;
}

// A delivered path runs from the destination back to the start, so it is walked from its last
// point to its first. A last point on the unit's own tile is left out: of 5 points, those at index
// 3 down to 0 are added, otherwise 4 down to 0. A path of one point is added whatever its tile.
// Points go behind a route already there.
void ZVComplexUnit::SetWaypointsFromPath(const std::vector<GE3DPoint>& delivered)
{
    if (delivered.empty()) return;
    std::vector<GE3DPoint> path = delivered;
    ZVUUAdjustPathClearance(*this, path, true);
    size_t skip = 1;
    const GE3DPoint& start = path.back();
    if (path.size() > 1 && TileOf(start.GetX()) == GetTileX() && TileOf(start.GetY()) == GetTileY()) skip = 2;
    for (size_t i = path.size() - skip + 1; i-- > 0;) AddWaypoint(path[i], false);
}

namespace {

// Goals whose target point a delivered path is snapped to.
bool SnapsToTarget(const ZVUnitGoal* goal)
{
    if (goal == nullptr) return false;
    switch (goal->GetType()) {
    case kzvGoalLocation:
    case kzvGoalAttackUnit:
    case kzvGoalBuildRepair:
    case kzvGoalGather:
    case kzvGoalLoadTransport:
    case kzvGoalCastCalamity:
    case kzvGoalLoadGarrison: return true;
    default: return false;
    }
}

} // namespace

void ZVComplexUnit::SnapLastWaypointToGoal()
{
    // The route may end elsewhere on the tile than the goal's exact point; on the same tile that
    // point takes over. Replacing the last waypoint through AddWaypoint gives the new one fresh
    // path lengths. A unit of kind 27 keeps the route's height when the goal's is 0.
    if (mWaypoints.empty() || !SnapsToTarget(mCurrentGoal)) return;
    GE3DPoint target;
    mCurrentGoal->GetTargetPoint(target);
    const GE3DPoint last = mWaypoints.back().mPoint;
    if (TileOf(last.GetX()) != TileOf(target.GetX()) || TileOf(last.GetY()) != TileOf(target.GetY())) return;
    mWaypoints.pop_back();
    if (mClass != nullptr && mClass->mKind == 27 && target.GetZ() == 0.0f) target.SetZ(last.GetZ());
    AddWaypoint(target, false);
}

// Applies the rule of SnapLastWaypointToGoal to a single point and leaves the route alone. A point
// on another tile than the goal's stays as it is.
void ZVComplexUnit::SnapPointToGoalTarget(GE3DPoint& point) const
{
    if (!SnapsToTarget(mCurrentGoal)) return;
    GE3DPoint target;
    mCurrentGoal->GetTargetPoint(target);
    if (TileOf(point.GetX()) != TileOf(target.GetX()) || TileOf(point.GetY()) != TileOf(target.GetY())) return;
    if (mClass != nullptr && mClass->mKind == 27 && target.GetZ() == 0.0f) target.SetZ(point.GetZ());
    point = target;
}

namespace {

// The place a gatherer leaves at a resource goes to one waiting for it.
void CallInWaitingGatherer(const ZVComplexUnit& leaving, ZVUnit& resource)
{
    // Must run after the leaving unit has been taken off the count, or a full resource would still
    // look full. A unit leaving in state 4026 calls nobody in. Without a limit hook the waiting
    // gatherer is let in whatever the count.
    if (!resource.GetIsValid() || leaving.GetStateCode() == 4026) return;
    ZVComplexUnit* waiting = ZVUUFindWaitingGatherer(resource);
    if (waiting == nullptr) return;
    const auto limit = ZVGetWaitingGathererHooks().mGatherersPerResource;
    if (limit == nullptr || gWorld.GetGathererCount(&resource) < limit(leaving.GetOwner())) {
        waiting->SetState(8008);
        waiting->RunStateHandler();
    }
}

} // namespace

// Changes the site together with the world's gatherer counts: the old place is given up and
// offered to a waiting gatherer before the new one is counted. The unit may hold a simple resource
// by id and a full unit by reference, and both are let go here. Setting the same target again
// gives its place up and takes it anew.
void ZVComplexUnit::SetWorkTarget(ZVComplexUnit* target)
{
    if (mSimpleWorkTargetId != krtsNoUnitID) {
        // The id is cleared before the world is told, so code run by the calls below no longer
        // finds the unit holding that place.
        const uint32_t id = mSimpleWorkTargetId;
        mSimpleWorkTargetId = krtsNoUnitID;
        gWorld.RemoveGathererById(id);
        if (auto* old = dynamic_cast<ZVUnit*>(gWorld.GetUnit(id))) CallInWaitingGatherer(*this, *old);
    }
    // A site gone from the game keeps its count: a game loaded from a save
    // finds no such site for this unit and leaves the saved count as it is.
    if (ZVComplexUnit* old = ZVWorkTarget(*this)) {
        gWorld.RemoveGatherer(old);
        CallInWaitingGatherer(*this, *old);
    }
    mWorkTarget.Set(nullptr);
    if (target != nullptr) {
        mWorkTarget.Set(target);
        gWorld.AddGatherer(target);
    }
}

// A place already held is left as it is; going through SetWorkTarget would offer it to a waiting
// gatherer first. A full unit is held by reference, a resource without a full record by its id.
// Null gives the present place up.
void ZVComplexUnit::SetGatherPlace(ZVUnit* resource)
{
    if (resource != nullptr && HoldsGatherPlaceAt(*resource)) return;
    ZVComplexUnit* full = resource != nullptr ? resource->GetComplexUnit() : nullptr;
    SetWorkTarget(full);
    if (resource != nullptr && full == nullptr) {
        mSimpleWorkTargetId = resource->GetID();
        gWorld.AddGathererById(mSimpleWorkTargetId);
    }
}

bool ZVComplexUnit::HoldsGatherPlaceAt(const ZVUnit& resource) const
{
    const ZVComplexUnit* full = resource.GetComplexUnit();
    return full != nullptr ? mWorkTarget.Get() == full : mSimpleWorkTargetId == resource.GetID();
}

// A building is queued once, and the entry holds a reference to it. A second request leaves it
// where it stands in the queue.
void ZVComplexUnit::QueueBuilding(ZVComplexUnit* building)
{
    if (building == nullptr) return;
    if (std::find(mBuilderQueue.begin(), mBuilderQueue.end(), building) != mBuilderQueue.end()) return;
    building->Reference();
    mBuilderQueue.push_back(building);
}

// A building already queued moves to the front and keeps the reference it has; one that is new to
// the queue gets a reference.
void ZVComplexUnit::QueueBuildingFirst(ZVComplexUnit* building)
{
    if (building == nullptr) return;
    const auto it = std::find(mBuilderQueue.begin(), mBuilderQueue.end(), building);
    if (it != mBuilderQueue.end()) mBuilderQueue.erase(it);
    else building->Reference();
    mBuilderQueue.push_front(building);
}

// Gives the next building still in the game and drops the entries that have left it. Validity is
// read before the release, after which the building may be gone. The returned pointer carries no
// reference, so a caller that keeps it must take one.
ZVComplexUnit* ZVComplexUnit::PopBuilderQueue()
{
    while (!mBuilderQueue.empty()) {
        ZVComplexUnit* building = mBuilderQueue.front();
        mBuilderQueue.pop_front();
        const bool valid = building->GetIsValid();
        building->ReleaseReference();
        if (valid) return building;
    }
    return nullptr;
}

// An entry leaves the queue before its reference is released, so clean-up code that comes back
// here does not meet it a second time.
void ZVComplexUnit::ReleaseBuilderQueue()
{
    while (!mBuilderQueue.empty()) {
        ZVComplexUnit* unit = mBuilderQueue.front();
        mBuilderQueue.pop_front();
        if (unit != nullptr) unit->ReleaseReference();
    }
}

// ---- behaviour state and animation ----

namespace {

ZVComplexUnit::TransitionTest gTransitions = nullptr;

// Stores a state without the checks of SetState. Where the class has a table of states, a code it
// does not know becomes state 0 without a record. Without a table the code is stored as given.
void TakeState(ZVComplexUnit& unit, int32_t code)
{
    const ZVUnitClass* c = unit.GetClass();
    if (c != nullptr && c->mBehaviourStates != nullptr) {
        unit.mStateRecord = c->GetStateByCode(code);
        unit.mStateCode = unit.mStateRecord != nullptr ? uint32_t(code) : 0;
    } else {
        unit.mStateRecord = nullptr;
        unit.mStateCode = uint32_t(code);
    }
}

} // namespace

void ZVComplexUnit::SetTransitionTest(TransitionTest test) { gTransitions = test; }

// Changes the state without entering it; RunStateHandler does that. A unit that is no building and
// is in a state from 6000 to 6005 stays within that range: a request for 6003 goes through and one
// for idle is ignored, so a late order cannot bring a dying unit back.
void ZVComplexUnit::SetState(int32_t code)
{
    const ZVUnitClass* c = mClass;
    const int32_t current = int32_t(mStateCode);
    if (c != nullptr && !c->IsBuilding() && current >= 6000 && current <= 6005 && (code < 6000 || code > 6005))
        return;
    // A unit of kind 3 with a cruise altitude takes 1008 instead of idle. This holds once the game
    // has started, for a unit on the map, held by nobody and owned by another player than number
    // 0.
    if (code == int32_t(kzvStateIdle) && c != nullptr && c->mKind == 3 && mHolder.Get() == nullptr &&
        GetTileX() != krtsNoTile && ZVGetSimulationClock().mGameStarted != 0 && GetOwner() != nullptr &&
        GetOwner()->GetPlayerNumber() != 0 && mCruiseAltitude != 0.0f)
        code = 1008;
    // The class hears of the code after the substitution above and while the unit still has its
    // old state.
    if (c != nullptr) c->OnStateChanging(*this, code);
    TakeState(*this, code);
}

// Ends and removes the automatic waypoints in front, then begins the goal behind them. A goal that
// cannot start is left in front and not begun.
void ZVComplexUnit::SkipAutoWaypointGoals(bool keepStopping)
{
    (void)keepStopping;
    if (mGoalQueues.empty()) return;
    ZVGoalQueueContainer& q = mGoalQueues[0];
    while (!q.IsEmpty() && q.GetFront()->IsAutoWaypoint()) {
        q.GetFront()->End(this);
        q.RemoveFront();
    }
    RefreshGoalPointers();
    if (ZVUnitGoal* front = q.GetFront(); front != nullptr && front->CanStart(this)) front->Begin(this);
}

// One step of the behaviour rules. The installed test answers 1 with a next state, 2 to have the
// goals moved on; on another answer the state stays. The new state goes through TakeState, so the
// limits and the class notice of SetState do not apply here.
void ZVComplexUnit::EvaluateState(uint32_t nowMs)
{
    if (gTransitions == nullptr) return;
    const int32_t code = int32_t(mStateCode);
    // A unit still under construction reads its rules in states 6000 to 6002 alone.
    if (mConstructionComplete == 0 && (code < 6000 || code > 6002)) return;
    if (code == int32_t(kzvStateIdle) && mNextIdleEvaluation > nowMs) return;
    int32_t next = 0;
    int result = gTransitions(*this, next);
    // Once the waypoints are skipped, the test is asked again with the goal that is now current.
    // Without one the unit goes idle at once. A second answer of 2 changes nothing more in this
    // call.
    if (result == 2) {
        SkipAutoWaypointGoals(false);
        if (mCurrentGoal != nullptr) {
            result = gTransitions(*this, next);
        } else {
            TakeState(*this, int32_t(kzvStateIdle));
            RunStateHandler();
            result = 0;
        }
    }
    if (result == 1) {
        TakeState(*this, next);
        RunStateHandler();
    }
    // Spaces out the readings of an idle unit: one made at 1000 sets the next for 1350, and calls
    // before that return early. Units in other states read their rules on each call.
    if (mStateCode == kzvStateIdle) mNextIdleEvaluation = ZVGetSimulationClock().mNowMs + 350;
}

// Asks for an animation. The request either waits in the mAnimationRecord fields while the running
// animation plays on, or takes over at once, and then the installed hook is told. A frame of -1
// starts the kind at its first frame, and force rules out the waiting.
void ZVComplexUnit::SetAnimation(int32_t kind, int32_t frame, uint8_t loop, bool force)
{
    const int32_t pending = mAnimationRecordKind;
    const auto lookup = ZVGetWeaponServices().mGetDescriptor;
    const RTSUnitDescriptor* d = lookup != nullptr ? lookup(*this) : nullptr;
    if (d == nullptr || kind < 0 || size_t(kind) >= krtsAnimationCount) {
        // Without the descriptor's animation table the request is kept as
        // made.
        mAnimationTime = 0;
        mAnimation = kind;
        mAnimationLoop = loop;
        mAnimationRecordKind = kind;
        return;
    }
    // The alternate set stands in for three kinds: 13 becomes 2, while 7 and 8 become 3. This
    // comes before the comparison with the pending kind, which was stored after the same mapping.
    if (mAlternateAnimations != 0) {
        if (kind == 13) kind = 2;
        else if (kind == 7 || kind == 8) kind = 3;
    }
    const RTSUnitDescriptor::AnimationTiming& e = d->GetTiming(size_t(kind));
    // Frames outside the kind's range start it from its first frame.
    uint32_t f = e.mFirstFrame;
    if (frame >= 0 && uint32_t(frame) >= e.mFirstFrame && uint32_t(frame) <= std::max(e.mLastFrame, e.mFirstFrame))
        f = uint32_t(frame);
    // A unit of kind 22 asked to leave animation 11 loses status 161 in passing.
    if (mClass != nullptr && mClass->mKind == 22 && pending == 11 && kind != 11)
        ZVUnitClass::RemoveUnitStatus(161, *this);
    // Walking, resting afloat and flying go on rather than start again.
    if ((kind == 13 || kind == 2 || kind == 11) && pending == kind) return;
    // The running animation may play on just while the new kind uses the same model, compared by
    // name; frames of one model mean nothing in another. Kinds 4, 5 and 16 to 19 take over at once
    // even then.
    const bool current = mAnimation >= 0 && size_t(mAnimation) < krtsAnimationCount;
    const bool sameModel =
        current && d->GetMedia(size_t(mAnimation)).mModelName == d->GetMedia(size_t(kind)).mModelName;
    const bool keepsModel = kind != 4 && kind != 5 && (kind < 16 || kind > 19);
    if (e.mLastFrame >= e.mFirstFrame && !force && f != mGraphicsFrame && sameModel && keepsModel &&
        mDisguised == 0 && gWorld.mSavingPlayers == 0) {
        // The running animation plays on; the frame step switches to the
        // request after the new kind's transition time.
        const bool keepTime = mAnimation != pending && pending == kind;
        mAnimationRecordKind = kind;
        mAnimationRecordVariant = int32_t(f);
        mAnimationRecordLoop = loop;
        mAnimationLoop = 0;
        // A request repeated while it is waiting keeps the time already passed. Starting from 0
        // again would hold the switch off for as long as the request is repeated.
        if (!keepTime) mAnimationTime = 0;
        return;
    }
    const uint32_t previousFrame = mGraphicsFrame;
    mAnimation = kind;
    mAnimationRecordKind = kind;
    if (mDisguised == 0) mGraphicsFrame = f;
    mAnimationTime = 0;
    mAnimationLoop = loop;
    // After the last frame comes the first: in a range of 10 to 19, frame 19 is followed by 10 and
    // frame 12 by 13.
    mNextGraphicsFrame = f == e.mLastFrame ? e.mFirstFrame : f + 1;
    if (const auto changed = ZVGetWeaponServices().mAnimationChanged)
        changed(*this, pending, kind, previousFrame, f, loop != 0);
}

// The flag changes before SetAnimation is called, because SetAnimation maps kinds by it: with the
// flag still set, a request for 13 would be turned straight back into 2. On the way back kind 3
// becomes 7, as it is not kept whether it had been 7 or 8.
void ZVComplexUnit::SetAlternateAnimations(bool on)
{
    const uint8_t flag = on ? 1 : 0;
    if (flag == mAlternateAnimations) return;
    mAlternateAnimations = flag;
    const int32_t pending = mAnimationRecordKind;
    if (on) {
        if (pending == 13) SetAnimation(2, -1, 0, false);
        else if (pending == 7 || pending == 8) SetAnimation(3, -1, 0, false);
    } else {
        if (pending == 2) SetAnimation(13, -1, 0, false);
        else if (pending == 3) SetAnimation(7, -1, 0, false);
    }
}

// ---- attributes ----

namespace {

// With a speed bonus the class's own velocity is the base and the bonus is added to it; without
// one the current stats' velocity is taken.
float BaseSpeed(const ZVComplexUnit& u)
{
    const ZVUnitClassUpgrade* st = u.GetStats();
    if (u.mSpeedBonus == 0.0f) return st != nullptr ? st->mMaxVelocity : 0.0f;
    return (u.GetClass() != nullptr ? u.GetClass()->mMaxVelocity : 0.0f) + u.mSpeedBonus;
}

// Multiplied in double and narrowed once at the end. The last bits of such a product depend on the
// order of its factors, so another order could make two games drift apart.
float Factored(const ZVComplexUnit& u, float base)
{
    const double v = double(u.mSpeedFactorE) * double(u.mSpeedFactorD) * double(u.mSpeedFactorC) *
                     double(u.mSpeedFactorB) * double(u.mSpeedFactorA) * double(base);
    return float(v);
}

// A boosted unit is not slowed below this share of its base speed: the
// factor of its class's ability record (nothing without a record).
float SpeedBoostFloor(const ZVUnitClass* c)
{
    if (c == nullptr) return 0.0f;
    const float f = ZVSpecialAbility(*c).GetFactor();
    return std::isfinite(f) && f > 0.0f ? f : 0.0f;
}

} // namespace

// The speed the unit may reach now: 0 while a halt applies, else the base times the factors,
// raised by a boost and then capped. A speed limiter caps it to that unit's present velocity. A
// leader that is a citizen caps it to the leader's own maximum, found by this same method, so the
// chain of leaders must not close into a ring.
float ZVComplexUnit::GetMaxVelocity() const
{
    if (mImmobilised != 0 || mHaltA != 0 || mHaltB != 0 || mCalamityMarks.mHaltCount > 0) return 0.0f;
    if (mClass != nullptr && mClass->mKind == 31 && mConstructionComplete == 0) return 0.0f;
    if (mStats == nullptr || mStats->mMaxVelocity <= 0.0f) return 0.0f;
    CommonSpeeds common;
    const float base = GetCommonSpeeds(common) ? common.mMaxVelocity : BaseSpeed(*this);
    float v = Factored(*this, base);
    // With a base of 4 and a floor of 0.75, a boosted unit slowed to 2 still goes 3. The caps
    // below come afterwards and can take it lower.
    if (mSpeedBoost != 0) v = std::max(v, base * SpeedBoostFloor(mClass));
    if (const ZVComplexUnit* limit = ZVSpeedLimiter(*this); limit != nullptr && !(limit->mVelocity > v))
        v = limit->mVelocity;
    if (const ZVComplexUnit* led = ZVFollowedLeader(*this); led != nullptr && led->mIsCitizen != 0) {
        const float citizen = led->GetMaxVelocity();
        if (!(citizen > v)) v = citizen;
    }
    return v;
}

float ZVComplexUnit::GetDisplayedMaxVelocity() const
{
    const float v = Factored(*this, BaseSpeed(*this));
    return mSpeedBoost != 0 ? std::max(v, v * SpeedBoostFloor(mClass)) : v;
}

// A blinded unit sees 1, whatever its stats say. Otherwise power 78 multiplies the sight when the
// unit has the bonus and the power has a record.
float ZVComplexUnit::GetLineOfSight() const
{
    if (mBlinded != 0) return 1.0f;
    float sight = mStats != nullptr ? mStats->mLineOfSight : 0.0f;
    ZVCivPowerRecord power;
    if (mCivPowerBonus != 0 && ZVCivPowersManager::GetPower(78, power)) sight *= power.mFactor1;
    return sight;
}

// The stats change the class's range by their factor first and add their bonus after: 10 with
// factor 1.5 and bonus 2 gives 17.
float ZVComplexUnit::GetRange() const
{
    const float base = mClass != nullptr ? mClass->mRange : 0.0f;
    float range = mStats != nullptr ? base * mStats->mRangeFactor + mStats->mRangeBonus : base;
    // Without power 78's record the range keeps its factor 1.
    ZVCivPowerRecord power;
    if (mCivPowerBonus != 0 && ZVCivPowersManager::GetPower(78, power)) range *= power.mFactor2;
    return range;
}

// As with the speed, an attack bonus counts on the class's own value and takes the place of the
// stats' attack. The attack factor multiplies the result at the end.
float ZVComplexUnit::GetAttack() const
{
    float attack = mAttackBonus == 0.0f ? (mStats != nullptr ? mStats->mAttack : 0.0f)
                                        : float(mClass != nullptr ? mClass->mAttack : 0) + mAttackBonus;
    if (mClass != nullptr && mClass->mKind == 30) {
        // A tower hits harder the fuller it is: capacity 10 with 4 places free and a garrison
        // factor of 0.5 gives 1 + 0.6 * 0.5 = 1.3 times the attack.
        const int32_t capacity = mClass->mGarrisonCapacity;
        // A tower of capacity 0 attacks with factor 1.
        if (capacity > 0)
            attack *= 1.0f + float(capacity - mFreeCapacity) / float(capacity) * mClass->mGarrisonAttackFactor;
    }
    return attack * mAttackFactor;
}

// The two factors are applied in turn, and each result is rounded to the nearest whole point: 100
// at a class factor of 1.25 is 125, and a promotion factor of 1.5 then makes 187.5, so 188.
int32_t ZVComplexUnit::GetMaxHitPoints() const
{
    int32_t base = ZVUnit::GetMaxHitPoints();
    // The class's hit-point factor a direct-unit-class calamity gave it.
    if (const ZVUnitClassUpgrade* stats = GetStats(); stats != nullptr && stats->mClassChanges.mHitPointFlag != 0)
        base = int32_t(std::floor(double(base) * double(stats->mClassChanges.mHitPointFactor) + 0.5));
    if (mPromoted == 0) return base;
    return int32_t(std::floor(double(base) * double(GetPromotionHitPointFactor()) + 0.5));
}

// The current stats answer when there are any, else the class. Without either the factor is 1,
// which leaves the hit points as they are.
float ZVComplexUnit::GetPromotionHitPointFactor() const
{
    if (const ZVUnitClassUpgrade* stats = GetStats()) return stats->mPromotionHitPointFactor;
    return mClass != nullptr ? mClass->mPromotionHitPointFactor : 1.0f;
}

bool ZVComplexUnit::IsPromotable() const
{
    if (const ZVUnitClassUpgrade* stats = GetStats()) return stats->mPromotable != 0;
    return mClass != nullptr && mClass->mPromotable != 0;
}

// Reads the promotion rules from entry 63 of the world table. The starting values are those under
// which nobody is promoted, as a 16-bit kill count cannot reach 0xFFFFFFFF. A scale that is not
// finite and positive becomes 1, and a sound number of 0 or less becomes -1 for none.
void ZVComplexUnit::LoadPromotionRecord()
{
    constexpr size_t kPromotionEntry = 63;
    sPromotionThreshold = 0xFFFFFFFFu;
    sPromotionScaleFactor = 1.0f;
    sPromotionSound = -1;
    if (!ZVWorldTable::HasEntry(kPromotionEntry)) return;
    sPromotionThreshold = uint32_t(ZVWorldTable::GetInteger(kPromotionEntry));
    const float scale = ZVWorldTable::GetFloat(kPromotionEntry);
    sPromotionScaleFactor = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    const int32_t sound = ZVWorldTable::GetIntegerUpperBound(kPromotionEntry);
    sPromotionSound = sound > 0 ? sound : -1;
}

// The unit's tile is the footprint's corner with the lowest coordinates: a footprint of 3 at tile
// 10 has its centre at 10 + 1 = 11, and one of 2 at 10.5.
void ZVComplexUnit::GetFootprintCentre(float& x, float& y) const
{
    x = float(GetTileX());
    y = float(GetTileY());
    const int32_t s = mClass != nullptr ? mClass->mTileSize : 1;
    if (s > 1) {
        x += float(s) * 0.5f - 0.5f;
        y += float(s) * 0.5f - 0.5f;
    }
}

// ---- cargo ----

int32_t ZVComplexUnit::GetCargoSize(const ZVComplexUnit& unit)
{
    // A class without an occupancy still takes one place, so such units cannot be loaded without
    // limit.
    const int32_t occupancy = unit.mClass != nullptr ? unit.mClass->mOccupancy : 0;
    return occupancy > 0 ? occupancy : 1;
}

// Takes a unit aboard during play: the room shrinks, the unit leaves the map, and its place is
// kept in mPointC. A return of 7 means that it was refused and nothing has changed, 0 that it is
// aboard. Dead units are refused even when ignoreCapacity is set.
long ZVComplexUnit::LoadUnit(ZVComplexUnit* unit, bool ignoreCapacity, bool queueRemoval)
{
    if (unit == nullptr || unit == this) return 7;
    if (std::find(mCargo.begin(), mCargo.end(), unit) != mCargo.end()) return 7;
    // A unit that holds this one (directly or further up) never goes in.
    for (const ZVComplexUnit* up = this; up != nullptr; up = up->mHolder.Get())
        if (up == unit) return 7;
    const int32_t size = GetCargoSizeIn(*unit);
    // A building of a shared garrison asks the owner's shared room instead
    // of its own; its own room still goes down by the size.
    int32_t room = mFreeCapacity;
    if (mClass != nullptr && mClass->mClassFlags.Test(kzvSharedGarrisonFlag))
        if (const auto* owner = dynamic_cast<const ZVPlayer*>(GetOwner())) room = owner->GetSharedGarrisonRoom();
    if (room < size && !ignoreCapacity) return 7;
    if (unit->mHitPoints <= 0) return 7;
    // With ignoreCapacity the free room can fall below 0; unloading adds the same size back.
    mFreeCapacity -= size;
    unit->Reference();
    mCargo.push_back(unit);
    unit->mHolder.Set(this);
    // Off the map: the position is kept for the unloading.
    unit->mPointC = unit->mPosition;
    unit->MoveOnMap(krtsNoTile, krtsNoTile, unit->mPosition.GetX(), unit->mPosition.GetY(), unit->mPosition.GetZ(),
                    false);
    unit->ClearWaypoints();
    unit->SetVelocity(0.0f);
    unit->NotifyOffMap(queueRemoval);
    NoteBoardingReason(*unit);
    if (mClass != nullptr) mClass->OnUnitLoaded(*this, *unit);
    return 0;
}

// Puts a unit down at the given pose and takes it out of the list. A dead one is taken out without
// being placed. Null comes back for an index out of range, and also when the cargo's reference was
// the last one, as the unit is then gone.
ZVComplexUnit* ZVComplexUnit::UnloadCargoUnit(size_t index, const GETransformation& where, const GEOrientation& facing)
{
    if (index >= mCargo.size()) return nullptr;
    ZVComplexUnit* unit = mCargo[index];
    // The class is told while the unit is still listed and still names its holder.
    if (mClass != nullptr) mClass->OnUnitUnloaded(*this, *unit);
    if (unit->mHitPoints > 0) {
        unit->mLocation = where;
        unit->MoveOnMap(int32_t(std::floor(where.GetX() + 0.5f)), int32_t(std::floor(where.GetY() + 0.5f)),
                        where.GetX(), where.GetY(), where.GetZ(), false);
        unit->mOrientation = facing;
        unit->mAppearanceOrientation = facing;
        unit->mTransformChanged = 1;
        ZVCombatServices& services = ZVGetCombatServices();
        if (unit->mLinkedParent.Get() == nullptr && unit->GetTileX() != krtsNoTile && services.mStartUpdating != nullptr)
            services.mStartUpdating(*unit);
    }
    if (unit->mHolder.Get() == this) unit->mHolder.Set(nullptr);
    mCargo.erase(mCargo.begin() + std::ptrdiff_t(index));
    mFreeCapacity += GetCargoSizeIn(*unit);
    // A citizen leaving its town building goes back to the work it left;
    // otherwise, out on the ground, the unit is idle (what took it aboard
    // has ended). An aircraft's state is its airport's to give: the launch
    // sets it.
    const bool flies = unit->mClass != nullptr && (unit->mClass->mMovementDomain & kzvDomainAir) != 0;
    const bool placed = unit->mHitPoints > 0 && unit->GetTileX() != krtsNoTile;
    // The order of the tests matters: SendBackToWork is tried for a placed unit before the idle
    // state is set, and a unit it sends off keeps the state it was given.
    if (placed && !SendBackToWork(*unit) && !flies) {
        unit->SetState(int32_t(kzvStateIdle));
        unit->RunStateHandler();
    }
    // Read before the release. A count of 1 is the cargo's own reference, and the unit ends when
    // that is given back.
    const bool heldElsewhere = unit->GetReferenceCount() > 1;
    unit->ReleaseReference();
    return heldElsewhere ? unit : nullptr;
}

bool ZVComplexUnit::UnloadCargoUnitByPointer(ZVComplexUnit* unit)
{
    // Searched from the back, the latest boarded first.
    auto it = std::find(mCargo.rbegin(), mCargo.rend(), unit);
    if (it == mCargo.rend()) return false;
    if (unit->mHitPoints <= 0) {
        UnloadDeadCargoUnit(unit);
        return true;
    }
    // A free place around the holder (never inside its walls); without one
    // the unit stays in and the caller may try again later.
    constexpr int32_t kRings = 8;
    GETransformation where;
    GEOrientation facing;
    const int32_t side = mClass != nullptr ? std::max(mClass->mTileSize, 1) : 1;
    if (!ZVUUFindPlacementForUnit(GetPosition3D(), unit, unit->GetClass(), GetTileX(), GetTileY(), side, kRings, true,
                                  false, false, false, where, facing, this, nullptr))
        return false;
    // Turns the reverse iterator into an index: with 4 units and the match on the last one, the
    // distance to rend is 4 and the index 3.
    UnloadCargoUnit(size_t(std::distance(it, mCargo.rend()) - 1), where, facing);
    return true;
}

ZVComplexUnit* ZVComplexUnit::GetCargoUnitById(uint32_t id) const
{
    for (ZVComplexUnit* unit : mCargo)
        if (unit->GetID() == id) return unit;
    return nullptr;
}

// Moves a unit from one holder to another without putting it on the ground. The reference taken
// here bridges the time when neither list holds the unit. The new holder's free room is not asked.
bool ZVComplexUnit::TransferCargoUnit(ZVComplexUnit* newHolder, ZVComplexUnit* unit)
{
    if (newHolder == nullptr || newHolder == this) return false;
    auto it = std::find(mCargo.begin(), mCargo.end(), unit);
    if (it == mCargo.end()) return false;
    unit->Reference();
    // Leaving this holder as a removal does (a shared garrison lets go of
    // it; the new holder's load takes it up again).
    if (mClass != nullptr) mClass->OnCargoRemoved(*this, *unit);
    mCargo.erase(it);
    mFreeCapacity += GetCargoSizeIn(*unit);
    unit->mHolder.Set(nullptr);
    unit->ReleaseReference(); // the old cargo entry's
    const bool moved = newHolder->LoadUnit(unit, true, false) == 0;
    unit->ReleaseReference();
    return moved;
}

// Spreads carried units around the holder's tile: the first eight in the cargo have an offset of
// their own, later ones stand in the middle. The offset follows the place in the list, so units
// move up when one before them leaves. A unit without a holder gives its own position.
void ZVComplexUnit::GetPositionInHolder(GE3DPoint& point) const
{
    static const float kOffsets[8][2] = {{0, 0.25f},       {0.125f, 0.125f}, {0.25f, 0},     {0.125f, -0.125f},
                                         {0, -0.25f},      {-0.125f, -0.125f}, {-0.25f, 0}, {-0.125f, 0.125f}};
    const ZVComplexUnit* holder = mHolder.Get();
    if (holder == nullptr) {
        point = mPosition;
        return;
    }
    const size_t i = size_t(std::find(holder->mCargo.begin(), holder->mCargo.end(), this) - holder->mCargo.begin());
    const float dx = i < 8 ? kOffsets[i][0] : 0.0f, dy = i < 8 ? kOffsets[i][1] : 0.0f;
    point = GE3DPoint(float(holder->GetTileX()) + dx, float(holder->GetTileY()) + dy, holder->mPosition.GetZ());
}

// ---- attack range ----

namespace {

ZVComplexUnit::LineOfFireTest gLineOfFire = nullptr;

// Without an installed test a shot is taken to have a clear way. The callers here pass -1 when no
// particular weapon node fires.
bool LineOfFire(const ZVComplexUnit& shooter, int32_t node, const ZVComplexUnit& target)
{
    return gLineOfFire == nullptr || gLineOfFire(shooter, node, target);
}

} // namespace

void ZVComplexUnit::SetLineOfFireTest(LineOfFireTest test) { gLineOfFire = test; }

bool ZVComplexUnit::HasLineOfFire(const ZVComplexUnit& shooter, int32_t node, const ZVComplexUnit& target)
{
    return LineOfFire(shooter, node, target);
}

// Grows with the hit points while the unit is under construction: 50 of 200 give a quarter of the
// model's height. Once complete, damage no longer changes it.
float ZVComplexUnit::GetVerticalExtent(bool) const
{
    if (mClass == nullptr) return 0.0f;
    float extent = mClass->mModelHeight * mModelScale;
    const int32_t most = GetMaxHitPoints();
    if (mConstructionComplete == 0 && most > 0)
        extent *= std::clamp(float(mHitPoints) / float(most), 0.0f, 1.0f);
    return extent;
}

// Answers whether the unit can attack the target from where it stands: by touch, by plain
// distance, or by a shot from a weapon node. In the last case it also picks the node, as mWordAO
// is left at the last one tried, so the call changes the unit.
bool ZVComplexUnit::IsInAttackRange(const ZVComplexUnit& target, bool stopAtFirstMiss)
{
    // The one class that always fights in contact.
    constexpr int32_t kContactOnlyClass = 1476;
    const float r = GetRange();
    if (r == 0.0f || target.mHitPoints <= 0) return false;
    // Measured in the plane, from the unit (or the unit carrying it) to its
    // aim point on the target: a height difference (a slope, a wall top)
    // does not put a target out of reach, except for a contact weapon
    // against a class that checks it.
    float d2 = ZVUUGetDistanceToTargetSquared(*this, const_cast<ZVComplexUnit&>(target));
    // A contact weapon decides by touch alone. (A class with ranged attacks
    // as well would shoot when its order asks for a ranged attack; no
    // attack order asks for one.)
    if (mClass != nullptr && (mClass->mId == kContactOnlyClass || mClass->mContactWeapon != 0))
        return ZVUUIsWithinMeleeReach(*this, target, d2);
    const ZVUnitClass* projectile = mClass != nullptr ? mClass->mProjectileClass : nullptr;
    const bool ballistic = projectile != nullptr && (projectile->mKind == 9 || projectile->mKind == 11);
    if (!ballistic) {
        if (target.mClass != nullptr && target.mClass->IsBuilding()) {
            // Allows for the building's size in squares: radius 4 gives half 2, and at range 5 a
            // squared distance of 29 passes as 29 - 4 = 25.
            const float half = target.mClass->GetRadius() * 0.5f;
            d2 -= half * half;
        }
        return d2 <= r * r && LineOfFire(*this, -1, target);
    }
    // A ballistic weapon gets the unit's own collision radius on top of its range, and no
    // allowance is made for the target's size.
    const float reach = r + mInnerCollisionRadius;
    if (d2 > reach * reach) return false;
    const uint32_t n = mNodeCounts[2];
    // Without weapon nodes the shot leaves from the launch offset.
    if (n == 0) return LineOfFire(*this, -1, target);
    // The node used last may lie beyond a smaller node list now.
    const uint32_t start = mWordAO % n;
    uint32_t i = start;
    bool hit = false;
    // Goes round the nodes beginning with the one used last: with 3 nodes and start 2 the order is
    // 2, 0, 1. It ends at the first clear shot, after the first node with stopAtFirstMiss, or back
    // at the start.
    do {
        mWordAO = i;
        hit = LineOfFire(*this, int32_t(i), target);
        if (hit || stopAtFirstMiss || n < 2) break;
        i = (i + 1) % n;
    } while (i != start);
    return hit;
}

// A range of exactly 1 is what counts as melee here. The target's footprint is widened by one tile
// on each side: size 2 at tile 10 accepts 9 to 12 in both directions, corners included.
bool ZVComplexUnit::IsInMeleeReach(const ZVComplexUnit& target) const
{
    if (GetRange() != 1.0f) return false;
    const int32_t s = target.mClass != nullptr && target.mClass->mTileSize > 1 ? target.mClass->mTileSize : 1;
    const int32_t x = GetTileX(), y = GetTileY();
    const int32_t tx = target.GetTileX(), ty = target.GetTileY();
    return x >= tx - 1 && x <= tx + s && y >= ty - 1 && y <= ty + s;
}

// Asks the question for a tile instead of a unit, again in three ways: contact by neighbouring
// tiles, a ballistic weapon by launch angle and walls in between, and other weapons by plain
// distance.
bool ZVComplexUnit::IsTileInAttackRange(int32_t tileX, int32_t tileY)
{
    if (mClass == nullptr) return false;
    if (mClass->mContactWeapon != 0) return IsTileNextToFootprint(tileX, tileY);
    const ZVUnitClass* projectile = mClass->mProjectileClass;
    if (projectile != nullptr && (projectile->mKind == 9 || projectile->mKind == 11)) {
        constexpr uint32_t kOwnReachTestFlag = 411;
        // An installed hook decides which classes use the reach test of their own; without it
        // class flag 411 does. That test ends the matter, and the tile's angle and walls are then
        // not looked at.
        const ZVCreationHooks& hooks = ZVGetCreationHooks();
        const bool ownTest = hooks.mUsesAlternativeFiring != nullptr ? hooks.mUsesAlternativeFiring(*mClass)
                                                                     : mClass->mClassFlags.Test(kOwnReachTestFlag);
        if (ownTest) return ZVUUCanProjectileReachTarget(*this);
        GE3DPoint to(float(tileX), float(tileY), 0.0f);
        const ZVMap* map = ZVGetUnitServices().mMap;
        if (map == nullptr || tileX < 0 || tileY < 0 ||
            !map->GetTilePoint((unsigned long)tileX, (unsigned long)tileY, to))
            return false;
        // Just the height is taken from the tile's point; x and y go back to the tile's whole
        // coordinates.
        to = GE3DPoint(float(tileX), float(tileY), to.GetZ());
        GE3DPoint from;
        ZVUUGetWeaponNodePosition(*this, from);
        float angle = 0.0f;
        if (!ZVUUComputeLaunchAngle(*this, *projectile, from, to, angle)) return false;
        if (hooks.mSkipsLineOfFire != nullptr && hooks.mSkipsLineOfFire(*mClass)) return true;
        ZVUnit* wall = nullptr;
        int32_t wx = 0, wy = 0;
        return !ZVUUFindWallBetweenTiles(GetTileX(), GetTileY(), tileX, tileY, wall, wx, wy);
    }
    const float r = GetRange();
    const float dx = float(tileX) - mPosition.GetX(), dy = float(tileY) - mPosition.GetY();
    return dx * dx + dy * dy <= r * r;
}

// Tells whether a move along automatic waypoints is nearly done: few waypoints are left, or the
// route ends in the unit's own path sector or one beside it. A second goal must be queued and no
// path search may be pending, since a route still to come says nothing about the distance left.
bool ZVComplexUnit::IsNearAutoWaypointEnd() const
{
    if (!IsOnAutoWaypointMove() || mGoalQueues.empty() || mGoalQueues[0].GetSize() < 2) return false;
    if (ZVIsUnitPathPending(this)) return false;
    const size_t w = mWaypoints.size();
    const int32_t g = gAIContinentManager.GetSectorInfo().mSectorSize;
    if (int64_t(w) <= int64_t(g)) return true;
    if (w < 1) return false;
    const ZVAIPathSector* own = gAIContinentManager.GetPathSectorAt(GetTileX(), GetTileY());
    const GE3DPoint& last = mWaypoints.back().mPoint;
    const ZVAIPathSector* end = gAIContinentManager.GetPathSectorAt(long(std::floor(last.GetX() + 0.5f)),
                                                                    long(std::floor(last.GetY() + 0.5f)));
    if (own == nullptr || end == nullptr) return false;
    constexpr uint8_t kWaterDomain = 4;
    // Twice the sector size is the longest route looked at. For water units it is the sector size,
    // or a multiple set by mWordAH: 10 with a sector size of 8 gives 10 / 5 * 8 = 16 waypoints.
    double limit = 2.0 * g;
    if (mClass != nullptr && (mClass->mMovementDomain & kWaterDomain) != 0)
        limit = mWordAH != 0 ? std::ceil(double(mWordAH) / 5.0 * double(g)) : double(g);
    if (double(w) > limit) return false;
    const int64_t sx = int64_t(own->mXIndex) - end->mXIndex, sy = int64_t(own->mYIndex) - end->mYIndex;
    // A sum below 2 means the same sector or a neighbour in its row or column. A diagonal
    // neighbour gives 1 + 1 = 2 and is left out.
    return sx * sx + sy * sy < 2;
}

// Gives the last attacker while it is still at it. An attack on a unit must name this one and be
// in range; an attack on the ground must cover it with its area effect. Otherwise the remembered
// attacker is dropped, so the next call finds none. The range question can move the attacker's
// mWordAO.
ZVComplexUnit* ZVComplexUnit::GetValidAttacker()
{
    ZVComplexUnit* attacker = ZVLastAttacker(*this);
    if (attacker == nullptr) return nullptr;
    bool valid = false;
    const ZVUnitGoal* goal = attacker->GetCurrentGoal();
    if (GetTileX() != krtsOffMap && goal != nullptr) {
        if (goal->GetType() == kzvGoalAttackUnit) {
            valid = goal->GetWorkTarget() == this && attacker->IsInAttackRange(*this, false);
        } else if (goal->GetType() == kzvGoalAttackGround) {
            GE3DPoint point;
            goal->GetTargetPoint(point);
            const float r = attacker->GetStats() != nullptr ? attacker->GetStats()->mAreaEffect : 0.0f;
            const float dx = mPosition.GetX() - point.GetX(), dy = mPosition.GetY() - point.GetY();
            valid = dx * dx + dy * dy <= r * r;
        }
    }
    if (!valid) {
        mAttacker.Set(nullptr);
        return nullptr;
    }
    // With status bit 4 the attacker stays remembered but is not given out.
    constexpr uint32_t kHiddenAttackerBit = 4;
    return mFlags.Test(kHiddenAttackerBit) ? nullptr : attacker;
}

// Status bit 9 settles it at once. Otherwise an attack goal must be current and the running
// animation one of 0, 14 and 15, or 8 for a class that holds its second attack. A unit still
// walking to its target therefore does not count.
bool ZVComplexUnit::IsAttackingInPlace() const
{
    constexpr uint32_t kFightsInPlaceBit = 9;
    if (mFlags.Test(kFightsInPlaceBit)) return true;
    const ZVUnitGoal* goal = GetCurrentGoal();
    if (goal == nullptr || (goal->GetType() != kzvGoalAttackUnit && goal->GetType() != kzvGoalAttackGround))
        return false;
    const int32_t a = mAnimation;
    return a == 0 || a == 14 || a == 15 || (a == 8 && mClass != nullptr && mClass->mSecondAttackHold != 0);
}

// ---- timed statuses and promotion ----

void ZVComplexUnit::SetKillCount(uint16_t count)
{
    // A dead unit's count stays as it is. Promotion happens once: mPromoted is tested before it
    // and set at its end, so later kills just raise the count.
    if (mHitPoints <= 0) return;
    mKillCount = count;
    if (count < sPromotionThreshold || mPromoted != 0) return;
    CreateEvent(90, 0, nullptr, false, true);
    // The maximum before promotion, times the factor's gain.
    const double gain = double(GetMaxHitPoints()) * (double(GetPromotionHitPointFactor()) - 1.0);
    // The unit gains points but keeps its damage: with a maximum of 100 and a factor of 1.5 it
    // gains 50, and 40 of 100 becomes 90 of 150. The gain must be worked out while mPromoted is
    // still 0, as GetMaxHitPoints would otherwise include the factor already.
    mHitPoints += int32_t(gain);
    mModelScale *= sPromotionScaleFactor;
    PlayPromotionSound();
    mPromoted = 1;
}

// The ids are part of the saved record and the handlers are not, so the two lists are kept in step
// here: each loses its first entry for the ability. The loop is left after the erase, which makes
// its iterator unusable.
void ZVComplexUnit::DisableAutoCast(int32_t abilityId)
{
    auto it = std::find(mAutoCastCalamityIds.begin(), mAutoCastCalamityIds.end(), abilityId);
    if (it != mAutoCastCalamityIds.end()) mAutoCastCalamityIds.erase(it);
    for (auto h = mAutoCastHandlers.begin(); h != mAutoCastHandlers.end(); ++h)
        if (*h != nullptr && (*h)->GetAbilityId() == abilityId) {
            mAutoCastHandlers.erase(h);
            break;
        }
}
