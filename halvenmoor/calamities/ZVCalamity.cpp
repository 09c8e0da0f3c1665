/*
 * Keeps the state of one running calamity: the units it holds, its location, its timers, and the
 * effect and sound handles it owns. Game rules are passed on to the calamity class, while effects
 * and sounds go through the function table from ZVGetCalamityServices, whose entries are tested
 * for null before use. Start reveals the area and then starts the class; End finishes the class
 * and then hides the area. A load takes three steps in order: Visit reads the fields, RebindUnits
 * turns the ids into held units, and AddLoadedPlayerReference then takes the class's reference for
 * the right player.
 */
#include "halvenmoor/calamities/ZVCalamity.h"

#include <cmath>
#include <cstring>

#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Matches the initial value of both unit id fields in the class, so an id never set and a unit set
// to null look the same.
constexpr uint32_t kNoUnit = 0xFFFFFFFFu;

// Copies the raw bits of a float through memcpy, which avoids the aliasing trouble of a pointer
// cast. The checksum needs exact bits: 0.0 and -0.0 compare equal as floats but give different
// values here.
uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Puts a unit in a slot and keeps its id beside it. The new unit is referenced before the old one
// is released, so setting the unit already held cannot drop its last reference on the way. Slot
// and id are both updated before the release, so anything the release sets off sees the new pair.
void Hold(ZVComplexUnit*& slot, uint32_t& id, ZVComplexUnit* unit)
{
    if (unit != nullptr) unit->Reference();
    ZVComplexUnit* old = slot;
    slot = unit;
    id = unit != nullptr ? unit->GetID() : kNoUnit;
    if (old != nullptr) old->ReleaseReference();
}

// Null comes back for the no-unit id, for an id the world doesn't find, and for a unit that is not
// a ZVComplexUnit, since dynamic_cast passes null through.
ZVComplexUnit* UnitOf(uint32_t id)
{
    return id == kNoUnit ? nullptr : dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
}

} // namespace

ZVCalamity::ZVCalamity() { Reset(); }

// The caster has to be set before the player reference is taken, because GetVisionPlayer reads
// mCasterUnit and would otherwise name player 0. Reset may run first because the field
// initializers have already made the pointers null.
ZVCalamity::ZVCalamity(ZVCalamityClass* calamityClass, ZVComplexUnit* caster)
{
    Reset();
    mCalamityClass = calamityClass;
    SetCasterUnit(caster);
    if (mCalamityClass != nullptr) mCalamityClass->AddPlayerReference(GetVisionPlayer(), true);
}

// The order matters here. The sounds are stopped first because Reset only zeroes their handles,
// and the player reference is given back before Reset drops the caster that GetVisionPlayer needs.
// An id without a unit pointer, as a load leaves it until RebindUnits succeeds, skips the release.
ZVCalamity::~ZVCalamity()
{
    StopFirstSound();
    StopSecondSound();
    // A caster that has gone took its player reference with it.
    const bool casterGone = mCasterUnitID != kNoUnit && mCasterUnit == nullptr;
    if (mCalamityClass != nullptr && !casterGone) mCalamityClass->RemovePlayerReference(GetVisionPlayer());
    Reset();
}

// Drops the references held and sets the progress fields back to their starting values. The
// locations, the affected area and the tile numbers are not touched; on construction they have
// their field initializers.
void ZVCalamity::Reset()
{
    mIntensity = 1.0f;
    mCalamityClass = nullptr;
    mHasTargetLocation = 0;
    mHasTargetUnit = 0;
    if (mTargetUnit != nullptr) mTargetUnit->ReleaseReference();
    if (mCasterUnit != nullptr) mCasterUnit->ReleaseReference();
    mTargetUnit = mCasterUnit = nullptr;
    SetAttachedObject(nullptr);
    mEffectGenerations.fill(0);
    // The sounds are let go (the destructor stopped them), the effect goes.
    mFirstSound = mSecondSound = 0;
    // This also sets mEffectId back to -1. During construction it is -1 already, so no service is
    // called.
    RemoveEffect(true);
    mTargetUnitID = mCasterUnitID = kNoUnit;
    mElapsedTime = mDiscreteUpdateTime = mTimeSinceLastUpdate = mHeight = 0.0f;
    mFloatPlaceHolder1 = mFloatPlaceHolder2 = 0.0f;
    mIntegerPlaceHolder1 = mIntegerPlaceHolder2 = 0;
    mPlayerNumber = 0;
    mInitialized = mBoolPlaceHolder1 = mBoolPlaceHolder2 = 0;
}

// A calamity without a class is refused. The area is revealed even when the class then refuses the
// start, so a false result does not mean that nothing was revealed.
bool ZVCalamity::Start()
{
    if (mCalamityClass == nullptr) return false;
    mCalamityClass->RevealArea(*this);
    return mCalamityClass->Start(*this);
}

// Hiding comes last and works from the target location and caster as they stand after Finish, so
// these must still be the ones the area was revealed with.
void ZVCalamity::End()
{
    if (mCalamityClass == nullptr) return;
    mCalamityClass->Finish(*this);
    mCalamityClass->HideArea(*this);
}

void ZVCalamity::SetCasterUnit(ZVComplexUnit* unit) { Hold(mCasterUnit, mCasterUnitID, unit); }

// Sets the flag together with the pointer. RebindUnits has to put the saved flag back afterwards
// for this reason.
void ZVCalamity::SetTargetUnit(ZVComplexUnit* unit)
{
    Hold(mTargetUnit, mTargetUnitID, unit);
    mHasTargetUnit = unit != nullptr ? 1 : 0;
}

void ZVCalamity::SetTargetLocation(const GE3DPoint& point, bool reReveal)
{
    // HideArea reads mTargetLocation, so it must run before the assignment; after it, vision would
    // be taken from the new tiles and left on the old ones. Pass reReveal as false while nothing
    // is revealed yet, as the CreateCalamity methods do.
    if (reReveal && mCalamityClass != nullptr) mCalamityClass->HideArea(*this);
    mTargetLocation = point;
    if (reReveal && mCalamityClass != nullptr) mCalamityClass->RevealArea(*this);
}

// The two tests are independent, so a unit that is both caster and target is replaced in both
// places. A null newUnit clears the slot. The null test on oldUnit keeps an empty slot from
// matching and being filled.
void ZVCalamity::ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    if (oldUnit == nullptr) return;
    if (oldUnit == mCasterUnit) SetCasterUnit(newUnit);
    if (oldUnit == mTargetUnit) SetTargetUnit(newUnit);
}

// Gives null when the owner is missing or is not a ZVPlayer, so callers must be ready for null.
ZVPlayer* ZVCalamity::GetVisionPlayer() const
{
    RTSPlayer* player = mCasterUnit != nullptr ? mCasterUnit->GetOwner() : gWorld.GetPlayer(0);
    return dynamic_cast<ZVPlayer*>(player);
}

// References the new object before letting the old one go, for the same reason as Hold. Null
// detaches.
void ZVCalamity::SetAttachedObject(UReferenceCounter* object)
{
    if (object != nullptr) object->Reference();
    UReferenceCounter* old = mAttachedObject;
    mAttachedObject = object;
    if (old != nullptr) old->Dereference();
}

// With a step of 100 and 250 gathered, 250 / 100 + 0.5 is 3.0, so three steps are taken and -50
// stays behind; with 240 gathered, two are taken and 40 stays. The negative rest makes the next
// step come later, so rounding does not add up over time.
uint32_t ZVCalamity::TakeDiscreteUpdates()
{
    // Zero means the calamity has no steps, and returning here also avoids dividing by it.
    if (mDiscreteUpdateTime == 0.0f) return 0;
    const float steps = std::floor(mTimeSinceLastUpdate / mDiscreteUpdateTime + 0.5f);
    // Written as a negated comparison so that NaN returns 0 as well, before the conversion to an
    // unsigned integer.
    if (!(steps > 0.0f)) return 0;
    mTimeSinceLastUpdate -= steps * mDiscreteUpdateTime;
    return uint32_t(steps);
}

namespace {

constexpr uint32_t kNoFollow = 0xFFFFFFFFu;

} // namespace

// Picks the place, scale and unit to follow, then returns the id the service gives, or -1 when
// there is no service, no row or no place. With a location but no target unit, the effect stands
// at that location at scale 1 and follows nothing.
int32_t ZVCalamity::ShowEffect(int32_t effectRow) const
{
    const ZVCalamityServices& services = ZVGetCalamityServices();
    if (services.mStartEffect == nullptr || effectRow < 0) return -1;
    GE3DPoint at = mTargetLocation;
    float scale = 1.0f;
    uint32_t follow = kNoFollow;
    // Exactly (0, 0) counts as no location; Z is not looked at. The caster comes before the target
    // here, while with a real location only the target can be followed.
    if (mTargetLocation.GetX() == 0.0f && mTargetLocation.GetY() == 0.0f) {
        const ZVComplexUnit* on = mCasterUnit != nullptr && mCasterUnit->GetComplexUnit() != nullptr
                                      ? mCasterUnit->GetComplexUnit()
                                      : mTargetUnit;
        if (on == nullptr) return -1;
        at = on->GetPosition3D();
        follow = on->GetID();
    } else if (mTargetUnit != nullptr) {
        at = mTargetUnit->GetPosition3D();
        follow = mTargetUnit->GetID();
        const uint32_t id = mCalamityClass != nullptr ? mCalamityClass->mType : 0;
        // A class range of 12 gives a scale of 6. Other ids keep scale 1.
        if ((id == 34 || id == 82) && mCalamityClass != nullptr) scale = mCalamityClass->mRange * 0.5f;
    }
    return services.mStartEffect(effectRow, at, scale, follow);
}

// A negative row shows a unit event instead and leaves any effect already kept alone. Otherwise
// the new effect is started before the old one is removed, and a failed start still removes the
// old one and stores -1.
void ZVCalamity::StartEffects(int32_t effectRow)
{
    if (mCalamityClass == nullptr) return;
    const uint32_t id = mCalamityClass->mType;
    if (effectRow < 0) {
        uint32_t kind = 0;
        if (!GetUnitEventKind(id, kind)) return;
        ZVComplexUnit* caster = mCasterUnit != nullptr ? mCasterUnit->GetComplexUnit() : nullptr;
        if (caster != nullptr)
            caster->CreateEvent(kind, 0, mTargetUnit, false, false);
        else if (mTargetUnit != nullptr)
            mTargetUnit->CreateEvent(kind, 0, nullptr, false, false);
        return;
    }
    const int32_t shown = ShowEffect(effectRow);
    // The id of the effect just shown is dropped for these two, so RemoveEffect cannot end it
    // later.
    if (id == 55 || id == 87) return;
    RemoveEffect(true);
    mEffectId = shown;
}

void ZVCalamity::RemoveEffect(bool immediately)
{
    if (mEffectId == -1) return;
    const int32_t effect = mEffectId;
    // Cleared before the service is called, so a repeated call finds -1 and does nothing. The id
    // is forgotten even when there is no mEndEffect to call.
    mEffectId = -1;
    const ZVCalamityServices& services = ZVGetCalamityServices();
    if (services.mEndEffect != nullptr) services.mEndEffect(effect, immediately);
}

// The held sound stops before the checks, so a negative sound object or a missing service leaves
// the slot silent and at 0. Stopping first also keeps the old handle from being overwritten while
// its sound still runs.
void ZVCalamity::PlaySound(uint32_t& slot, int32_t soundObject, bool positional, uint32_t heardBy)
{
    StopSound(slot);
    const ZVCalamityServices& services = ZVGetCalamityServices();
    if (soundObject < 0 || services.mStartSound == nullptr) return;
    slot = services.mStartSound(soundObject, positional ? &mTargetLocation : nullptr, heardBy);
}

// Handle 0 means nothing is held, so stopping twice is harmless. The slot is taken by reference
// and zeroed before the service call.
void ZVCalamity::StopSound(uint32_t& slot)
{
    if (slot == 0) return;
    const uint32_t sound = slot;
    slot = 0;
    if (ZVGetCalamityServices().mStopSound != nullptr) ZVGetCalamityServices().mStopSound(sound);
}

void ZVCalamity::PlayFirstSound(int32_t soundObject, bool positional, uint32_t heardBy)
{
    PlaySound(mFirstSound, soundObject, positional, heardBy);
}
void ZVCalamity::PlaySecondSound(int32_t soundObject, bool positional, uint32_t heardBy)
{
    PlaySound(mSecondSound, soundObject, positional, heardBy);
}
void ZVCalamity::StopFirstSound() { StopSound(mFirstSound); }
void ZVCalamity::StopSecondSound() { StopSound(mSecondSound); }

void ZVCalamity::PlaySoundOnce(int32_t soundObject, const GE3DPoint* at, uint32_t heardBy)
{
    const ZVCalamityServices& services = ZVGetCalamityServices();
    if (soundObject < 0 || services.mStartSound == nullptr) return;
    uint32_t sound = services.mStartSound(soundObject, at, heardBy);
    // A one-shot stopped so finishes by itself.
    StopSound(sound);
}

// Moves a sound that is already held and starts nothing. The value -1 passes through unchanged as
// a signal to the service, while other volumes are clamped: -0.5 becomes 0 and 1.7 becomes 1.
void ZVCalamity::PlaceSound(bool first, int32_t soundObject, float volume, float rangeFactor) const
{
    const uint32_t sound = first ? mFirstSound : mSecondSound;
    const ZVCalamityServices& services = ZVGetCalamityServices();
    if (sound == 0 || soundObject < 0 || services.mPlaceSound == nullptr) return;
    if (volume != -1.0f) volume = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
    services.mPlaceSound(sound, soundObject, mTargetLocation, volume, rangeFactor);
}

namespace {

struct EventEntry {
    uint32_t id, kind;
};

// Searches from the front and leaves kind untouched when the id is not listed, so callers must
// test the result before using it.
template <size_t N>
bool FindEventKind(const EventEntry (&table)[N], uint32_t calamityId, uint32_t& kind)
{
    for (const EventEntry& e : table) {
        if (e.id != calamityId) continue;
        kind = e.kind;
        return true;
    }
    return false;
}

} // namespace

// The three event lookups are separate and one id can differ in each: id 6 gives 114 here, 116 in
// GetUnitEventKind and 115 in GetSpreadEventKind. An id may also be in one and not another; 63 and
// 90 are missing here but present in the other two.
bool ZVCalamity::GetAffectedEventKind(uint32_t calamityId, uint32_t& kind)
{
    static constexpr EventEntry kTable[] = {
        {1, 78},   {5, 109},  {6, 114},  {7, 72},   {8, 62},   {10, 50},  {11, 10},  {12, 135}, {20, 22},
        {21, 22},  {22, 22},  {23, 50},  {25, 78},  {34, 46},  {35, 60},  {37, 40},  {38, 76},  {40, 80},
        {41, 68},  {43, 44},  {49, 10},  {52, 20},  {53, 20},  {55, 24},  {56, 32},  {57, 34},  {62, 50},
        {65, 92},  {67, 28},  {68, 66},  {69, 30},  {70, 70},  {73, 30},  {74, 50},  {77, 57},  {78, 130},
        {82, 149}, {86, 152}, {87, 24},  {88, 50},  {89, 22},  {91, 57},  {94, 162}, {95, 76},  {96, 76},
        {97, 76},  {98, 152}, {99, 10},  {101, 60}, {103, 49}, {104, 50}, {105, 76}, {106, 66}, {107, 34},
    };
    return FindEventKind(kTable, calamityId, kind);
}

// StartEffects uses this when the calamity has no effect row, and shows nothing for an id that is
// not listed.
bool ZVCalamity::GetUnitEventKind(uint32_t calamityId, uint32_t& kind)
{
    static constexpr EventEntry kTable[] = {
        {1, 79},  {5, 113}, {6, 116}, {7, 73},  {8, 63},  {10, 51}, {11, 125}, {20, 23},  {21, 23},  {22, 23},
        {23, 51}, {25, 79}, {29, 51}, {34, 47}, {35, 61}, {37, 41}, {38, 77},  {41, 69},  {53, 21},  {55, 25},
        {62, 51}, {63, 39}, {65, 93}, {68, 67}, {69, 31}, {70, 71}, {73, 31},  {74, 51},  {78, 131}, {82, 47},
        {87, 25}, {88, 51}, {89, 23}, {90, 39}, {94, 69}, {95, 77}, {96, 77},  {97, 77},  {101, 61}, {104, 51},
        {105, 77}, {106, 67},
    };
    return FindEventKind(kTable, calamityId, kind);
}

bool ZVCalamity::GetSpreadEventKind(uint32_t calamityId, uint32_t& kind)
{
    switch (calamityId) {
    case 6: kind = 115; return true;
    case 10: case 23: case 62: case 63: case 88: case 90: case 104: kind = 48; return true;
    default: return false;
    }
}

// Peers must add up the same fields, so adding or removing one changes the result for the same
// state. Signed fields are cast to uint32_t first, because unsigned overflow wraps by definition
// while signed overflow is undefined. Flags count as 0 or 1 whatever nonzero value they hold.
// Elapsed time, intensity, the secondary location and the affected area are left out.
uint32_t ZVCalamity::GetChecksumValue() const
{
    uint32_t sum = Bits(mTargetLocation.GetX()) + Bits(mTargetLocation.GetY()) + Bits(mTargetLocation.GetZ());
    sum += uint32_t(mHasTargetUnit != 0) + uint32_t(mHasTargetLocation != 0) + uint32_t(mInitialized != 0) +
           uint32_t(mBoolPlaceHolder2 != 0) + uint32_t(mBoolPlaceHolder1 != 0);
    sum += uint32_t(mPlayerNumber) + mCasterUnitID + mTargetUnitID;
    sum += uint32_t(mIntegerPlaceHolder1) + uint32_t(mIntegerPlaceHolder2) + uint32_t(mTileY) + uint32_t(mTileX);
    sum += Bits(mFloatPlaceHolder1) + Bits(mFloatPlaceHolder2) + Bits(mHeight) + Bits(mDiscreteUpdateTime) +
           Bits(mTimeSinceLastUpdate);
    return sum;
}

// Writes to a file that the caller opens and closes. A calamity without a class prints -1 as its
// class.
void ZVCalamity::DumpOutOfSynchInformation(std::FILE* file) const
{
    const char* p = "OUT OF SYNCH DUMP:  Calamity";
    std::fprintf(file, "\nOUT OF SYNCH DUMP:  Calamity Class is %d\n",
                 mCalamityClass != nullptr ? int(mCalamityClass->mKind) : -1);
    std::fprintf(file, "%s Target Location X: %6.6f\n", p, double(mTargetLocation.GetX()));
    std::fprintf(file, "%s Target Location Y: %6.6f\n", p, double(mTargetLocation.GetY()));
    std::fprintf(file, "%s Target Location Z: %6.6f\n", p, double(mTargetLocation.GetZ()));
    std::fprintf(file, "%s Tile Int PlaceHolder1 X: %d\n", p, int(mTileX));
    std::fprintf(file, "%s Tile Int PlaceHolder1 Y: %d\n", p, int(mTileY));
    std::fprintf(file, "%s Integer PlaceHolder1 %d\n", p, int(mIntegerPlaceHolder1));
    std::fprintf(file, "%s Integer PlaceHolder2 %d\n", p, int(mIntegerPlaceHolder2));
    std::fprintf(file, "%s Target Unit ID #%08x\n", p, unsigned(mTargetUnitID));
    std::fprintf(file, "%s Caster Unit ID #%08x\n", p, unsigned(mCasterUnitID));
    std::fprintf(file, "%s Player Number %d\n", p, int(mPlayerNumber));
    const struct {
        const char* name;
        uint8_t value;
    } flags[] = {{"Bool PlaceHolder 1", mBoolPlaceHolder1},
                 {"Bool PlaceHolder 2", mBoolPlaceHolder2},
                 {"Bool Initialized", mInitialized},
                 {"Bool HasTargetLocation", mHasTargetLocation},
                 {"Bool HasTargetUnit", mHasTargetUnit}};
    for (const auto& f : flags) std::fprintf(file, "%s %s has a value of %d\n", p, f.name, f.value == 1 ? 1 : 0);
    std::fprintf(file, "%s Float PlaceHolder 1 is %6.6f\n", p, double(mFloatPlaceHolder1));
    std::fprintf(file, "%s Float PlaceHolder 2 is %6.6f\n", p, double(mFloatPlaceHolder2));
    std::fprintf(file, "%s Height is %6.6f\n", p, double(mHeight));
    std::fprintf(file, "%s Discrete Update Time is %6.6f\n", p, double(mDiscreteUpdateTime));
    std::fprintf(file, "%s Time Elapsed Since Last Update is %6.6f\n", p, double(mTimeSinceLastUpdate));
}

// One list of calls serves saving and loading, so the order and types here are the saved layout.
// They must agree with kSavedBytes, which comes to 137: 68 for the area, points, count and
// generations, 64 for sixteen four-byte values and 5 for the flags. The class pointer is saved as
// a table number, and units as ids only.
long ZVCalamity::Visit(ZVArchive& a)
{
    static const char* const kArea[4] = {"AffectedAreaLeft", "AffectedAreaTop", "AffectedAreaRight",
                                         "AffectedAreaBottom"};
    for (uint32_t i = 0; i < 4; ++i) a.F32(kArea[i], mAffectedArea[i]);
    auto point = [&a](const char* x, const char* y, const char* z, GE3DPoint& p) {
        float v[3] = {p.GetX(), p.GetY(), p.GetZ()};
        a.F32(x, v[0]);
        a.F32(y, v[1]);
        a.F32(z, v[2]);
        // The point is rebuilt only after a good read, so a failed read leaves the old one whole.
        if (a.IsReading() && !a.Failed()) p = GE3DPoint(v[0], v[1], v[2]);
    };
    point("TargetLocationX", "TargetLocationY", "TargetLocationZ", mTargetLocation);
    point("SecondaryLocationX", "SecondaryLocationY", "SecondaryLocationZ", mSecondaryLocation);
    uint32_t generations = kGenerationCount;
    a.U32("EffectGenerationStringID", generations);
    // A wrong count stops the read before the generations, since every field after them would be
    // read from the wrong place.
    if (generations != kGenerationCount) a.Fail();
    if (a.Failed()) return a.Result();
    for (uint32_t& g : mEffectGenerations) a.U32("EffectGeneration", g);
    a.U32("TargetUnitID", mTargetUnitID);
    uint32_t table = 0;
    ZVCalamityManager& manager = ZVCalamityManager::GetSingleton();
    if (!a.IsReading() && mCalamityClass != nullptr) manager.GetCalamityClassOffsetToSave(mCalamityClass, table);
    a.U32("CalamityClass", table);
    if (a.IsReading() && !a.Failed()) {
        mCalamityClass = manager.GetCalamityClassAt(table);
        if (mCalamityClass == nullptr) a.Fail();
    }
    a.F32("mIntensity", mIntensity);
    a.F32("mFloatPlaceHolder1", mFloatPlaceHolder1);
    a.F32("mFloatPlaceHolder2", mFloatPlaceHolder2);
    a.F32("mHeight", mHeight);
    a.I32("mIntegerPlaceHolder1", mIntegerPlaceHolder1);
    a.I32("mIntegerPlaceHolder2", mIntegerPlaceHolder2);
    a.F32("mElapsedTime", mElapsedTime);
    a.U32("CasterUnitID", mCasterUnitID);
    a.I32("mPlayerNumber", mPlayerNumber);
    // Valid numbers run from 0 to krtsPlayerTableSize - 1. The test applies to reads only.
    if (a.IsReading() && (mPlayerNumber < 0 || mPlayerNumber >= int32_t(krtsPlayerTableSize))) a.Fail();
    a.F32("mDiscreteUpdateTime", mDiscreteUpdateTime);
    a.F32("mTimeSinceLastUpdate", mTimeSinceLastUpdate);
    a.I32("mTileX", mTileX);
    a.I32("mTileY", mTileY);
    a.I32("mEffectId", mEffectId);
    a.Bool("mBoolPlaceHolder1", mBoolPlaceHolder1);
    a.Bool("mBoolPlaceHolder2", mBoolPlaceHolder2);
    a.Bool("mInitialized", mInitialized);
    a.Bool("mHasTargetLocation", mHasTargetLocation);
    a.Bool("mHasTargetUnit", mHasTargetUnit);
    return a.Result();
}

// Both units are looked up before either is set, so a false result leaves the calamity as it was.
// An id of kNoUnit is no failure and simply gives an empty slot.
bool ZVCalamity::RebindUnits()
{
    const uint32_t casterID = mCasterUnitID, targetID = mTargetUnitID;
    ZVComplexUnit* caster = UnitOf(casterID);
    ZVComplexUnit* target = UnitOf(targetID);
    if ((casterID != kNoUnit && caster == nullptr) || (targetID != kNoUnit && target == nullptr)) return false;
    const uint8_t hadTarget = mHasTargetUnit;
    SetCasterUnit(caster);
    SetTargetUnit(target);
    // SetTargetUnit has just derived the flag from the pointer, so the loaded value is put back to
    // keep the state and its checksum as saved.
    mHasTargetUnit = hadTarget;
    return true;
}

// Call this after RebindUnits; before it the caster pointer is still null and the reference would
// go to player 0.
void ZVCalamity::AddLoadedPlayerReference()
{
    if (mCalamityClass != nullptr) mCalamityClass->AddPlayerReference(GetVisionPlayer(), true);
}
