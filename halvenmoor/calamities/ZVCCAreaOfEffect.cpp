/*
 * Runs calamities aimed at a location by gathering units into a contagion group, whose functor
 * acts on the members. Loading a record fills the class's fields and builds the functor; Start
 * opens the calamity, Update applies it and Finish takes it back. The one-time class makes its
 * group in Start and fills it from a later Update, while the continuous class makes and fills it
 * in its first Update and then adjusts the members. Behaviour is picked by table id in many
 * separate lists, so a new id must be checked against each. One cast's state lives in the
 * calamity's placeholder fields, the row's values in the class.
 */
#include "halvenmoor/calamities/ZVCCAreaOfEffect.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/calamities/ZVAreaEffectQueries.h"
#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/pathing/ZVAIChokePoint.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A square of more tiles than this on a side is refused.
constexpr uint32_t kMostSquareSide = 256;
// The area-effect kind of an immunity zone.
constexpr int32_t kImmunityKind = 3;
// Taken for a quarter turn by id 65's speed curve.
constexpr float kQuarterTurn = 1.5707964f;
// The most strikes of id 43 as a multiple of the unit's hit points.
constexpr int64_t kStrikeFactor = 10;

bool IdIn(uint32_t id, std::initializer_list<uint32_t> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

using zvcalamity::GroundHeight;
using zvcalamity::OnMap;
using zvcalamity::TileOf;

// Null for no unit, and also for an owner that is not a ZVPlayer, so callers need a single null
// test.
ZVPlayer* PlayerOf(const ZVComplexUnit* unit)
{
    return unit != nullptr ? dynamic_cast<ZVPlayer*>(unit->GetOwner()) : nullptr;
}

} // namespace

// ---- one-time ----

void ZVCCOneTimeAreaOfEffect::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    const uint32_t id = uint32_t(record.mTableID);
    mPrimaryValue = record.ParameterFloat(0);
    mAreaRadius = record.ParameterFloat(2);
    mSecondaryValue = record.ParameterFloat(3);
    mUnitClassId = record.mUnitClass;
    // A negative half-size becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    mHalfSizeInTiles = uint32_t(std::max(0, record.mKindWords[2]));
    mCalamityValue = record.mKindWords[3];
    // Id 65 strikes a quarter of the way through: a duration of 10000 ms gives a delay of 2500 ms.
    // The other ids have no delay and are due at the first Update.
    mApplyDelay = id == 65 ? int32_t(std::floor(float(record.mDuration) * 0.25f)) : 0;
    mAfflictionType = IdIn(id, {14, 20, 21, 22, 89}) ? 64u : IdIn(id, {68, 106}) ? 512u : 0u;
    // Built after the fields above are set, because the functor is handed their values here; a
    // field changed later would not be passed on by this code.
    mContagionFunctor.Reset(std::make_unique<ZVAEOneTimeFunctor>(mPrimaryValue, mSecondaryValue, mCalamityValue,
                                                                 GetAreaEffectID(),
                                                                 ZVContagionDamageMode(mBlockedByImmunity)));
    mContagionFunctor->mResourceFactor = record.ParameterFloat(1);
}

// Returns the reason a row cannot be used, or null if it can. The largest half-size is (256 - 1) /
// 2 = 127, a square of 2 * 127 + 1 = 255 tiles; 128 would give 257. The sign is tested first so
// that the unsigned comparison sees no wrapped value.
const char* ZVCCOneTimeAreaOfEffect::RefuseRecord(const ZVCalamityTableRecord& record) const
{
    const uint32_t id = uint32_t(record.mTableID);
    if (IdIn(id, {73, 86, 98}) && record.mKindWords[3] == 0) return "its calamity value (184) is 0";
    if (id == 65 && record.mDuration <= 0) return "its duration is 0";
    if (record.mKindWords[2] < 0 || uint32_t(record.mKindWords[2]) > (kMostSquareSide - 1) / 2)
        return "its square (180) spans more than 256 tiles";
    return nullptr;
}

// Finds the calamity's group by the id kept in mIntegerPlaceHolder1. The group must also name this
// very calamity as its own, so an id that was never set or now belongs to another group gives null
// instead of someone else's members.
ZVContagionHelper* ZVCCOneTimeAreaOfEffect::HelperOf(const ZVCalamity& calamity)
{
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    ZVContagionHelper* helper =
        contagion != nullptr ? contagion->GetContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1)) : nullptr;
    return helper != nullptr && helper->GetCalamity() == &calamity ? helper : nullptr;
}

// Creation takes whole tiles, so the unit is moved to the exact point afterwards, then marked as
// built and given full hit points. Null if no unit could be created.
ZVComplexUnit* ZVCCOneTimeAreaOfEffect::MakeUnitAt(const ZVCalamity& calamity, const GE3DPoint& point) const
{
    ZVComplexUnit* unit = ZVUUCreateUnit(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)), mUnitClassId,
                                         TileOf(point.GetX()), TileOf(point.GetY()), false, 0.0f);
    if (unit == nullptr) return nullptr;
    unit->SetPosition(point, true);
    unit->SetConstructionComplete(1, false);
    unit->SetHitPoints(unit->GetMaxHitPoints(), true);
    return unit;
}

// Makes the empty contagion group and does what the id does at the moment of casting; the area
// itself is struck later, from Update. Returns false when an id that needs a caster or target
// lacks it. Without a group it returns true early, with no sound or effects, and ApplyToArea then
// finds no group to fill.
bool ZVCCOneTimeAreaOfEffect::Start(ZVCalamity& calamity)
{
    ZVContagionManager* contagion = gWorld.GetContagionManager();
    ZVContagionFunctor* functor = GetContagionFunctor();
    const uint32_t helperId =
        contagion != nullptr && functor != nullptr ? contagion->CreateContagionHelper(functor, &calamity, nullptr) : 0;
    calamity.mIntegerPlaceHolder2 = mCalamityValue;
    if (contagion == nullptr || contagion->GetContagionHelper(helperId) == nullptr) return true;
    // HelperOf, Update and the clean-up find the group through this id, so it is stored before
    // anything else can ask for the group.
    calamity.mIntegerPlaceHolder1 = int32_t(helperId);
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    ZVComplexUnit* target = calamity.GetTargetUnit();
    const uint32_t id = mType;
    uint32_t kind = 0;
    bool result = true;
    switch (id) {
    case 6:
    case 68:
    case 106:
        if (target != nullptr && ZVCalamity::GetUnitEventKind(id, kind)) target->CreateEvent(kind, 0, nullptr, false, true);
        break;
    case 41:
    case 94:
    case 98:
        // Heard by every player alike.
        ZVCalamity::PlaySoundOnce(SoundObject(0), nullptr);
        // Leaves here because the sound has already been played for everyone; going on would play
        // it a second time at the target.
        calamity.StartEffects(mEffectRow);
        return true;
    case 43:
        // A unit of the caster's own is struck down; one the strikes cannot
        // hurt stays, and the strike is at most the largest damage.
        if (target == nullptr || !QualifiesClass(*target)) {
            result = false;
            break;
        }
        target->CreateEvent(kStrikeEvent, 0, nullptr, false, true);
        // Ten times the present hit points, so a unit with 50 is struck for 500. The product is
        // formed in 64 bits so that large hit points cannot overflow it.
        ZVAEOneTimeFunctor::StrikeDown(*target, caster, uint32_t(calamity.mPlayerNumber),
                                       kStrikeFactor * int64_t(target->mHitPoints));
        break;
    case 65:
        if (caster == nullptr) {
            result = false;
            break;
        }
        // Marks the caster as sped up from the start, although the speed itself changes only after
        // the strike. Finish clears the flag.
        caster->mFlags.Set(kSpeedUpFlag);
        break;
    case 69:
        result = caster != nullptr;
        break;
    case 77:
    case 91:
        // Heard by the casting player alone.
        ZVCalamity::PlaySoundOnce(SoundObject(0), nullptr, ZVCalamity::PlayerBit(calamity.mPlayerNumber));
        calamity.StartEffects(mEffectRow);
        return true;
    case 79:
        if (caster == nullptr) {
            result = false;
            break;
        }
        FireSweep(calamity, *caster);
        break;
    case 58:
    case 81:
    case 83:
    case 103:
        if (caster == nullptr) {
            result = false;
            break;
        }
        FireBarrage(calamity, *caster);
        break;
    case 100:
        // The made unit becomes the calamity's target, which is how Update watches for its fall.
        // If none is made, the target stays as it was.
        if (ZVComplexUnit* made = MakeUnitAt(calamity, calamity.mTargetLocation)) calamity.SetTargetUnit(made);
        break;
    default:
        break;
    }
    // The cast is heard where it strikes; id 40 at the far corner of its
    // ground.
    if (HasSound(0)) {
        GE3DPoint at = calamity.mTargetLocation;
        if (id == 40) {
            // Takes the last tile in the collector's order; with no tile left the sound stays at
            // the target. The point is raised 0.05 above the ground.
            ZVTileList tiles;
            CollectAffectedTiles(calamity, calamity.mTargetLocation, mHalfSizeInTiles, tiles);
            if (!tiles.empty()) {
                const float x = float(tiles.back().x), y = float(tiles.back().y);
                at = GE3DPoint(x, y, GroundHeight(x, y) + 0.05f);
            }
        }
        // The location is swapped just for the sound and put back at once, since ApplyToArea later
        // reads it as the centre of the strike.
        const GE3DPoint target = calamity.mTargetLocation;
        calamity.mTargetLocation = at;
        calamity.PlayFirstSound(SoundObject(0), true);
        calamity.mTargetLocation = target;
    }
    if (result) calamity.StartEffects(mEffectRow);
    return result;
}

// Advances the time, keeps the sound going and applies the area once, when the delay is over and
// the id's condition holds. The result is that of AdvanceTime, whatever the strike does.
int32_t ZVCCOneTimeAreaOfEffect::Update(ZVCalamity& calamity, float dt)
{
    const int32_t result = AdvanceTime(calamity, dt, calamity.mIntegerPlaceHolder1);
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
    calamity.mBoolPlaceHolder1 = 1;
    const ZVComplexUnit* made = calamity.GetTargetUnit();
    // Id 100 waits until its made unit has no hit points left. A missing unit does not count as
    // fallen, so nothing is struck then.
    const bool due = mType != 100 || (made != nullptr && made->mHitPoints <= 0);
    if (calamity.mElapsedTime >= float(mApplyDelay) && due && calamity.mBoolPlaceHolder2 == 0) {
        // This flag keeps the strike to one time; later updates see it set and pass by.
        calamity.mBoolPlaceHolder2 = 1;
        ApplyToArea(calamity);
    }
    // The same flag gates the speed-up, so id 65's caster gains speed from the update of the
    // strike onward, not from the start.
    if (mType == 65 && calamity.mBoolPlaceHolder2 != 0) ApplyCasterSpeed(calamity);
    return result;
}

namespace {

// The points in the lock-step generator's shuffled order.
std::vector<GE3DPoint> Shuffled(const std::vector<GE3DPoint>& points)
{
    // Indices are shuffled, not the points, and the draws come from the lock-step generator so
    // that each machine gets the same order. Both ends of the range count: low 2 and high 5 draw
    // below 4 and give 2 to 5.
    std::vector<int32_t> order(points.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    ZVShuffle(order, [](int32_t low, int32_t high) { return low + int32_t(ZVRandomIndexBelow(long(high) - low + 1)); });
    std::vector<GE3DPoint> out;
    out.reserve(points.size());
    for (int32_t i : order) out.push_back(points[size_t(i)]);
    return out;
}

// One shot of the caster's weapon at the point, whatever its reload.
void FireAt(ZVComplexUnit& caster, const GE3DPoint& point, int32_t calamityId)
{
    // Clearing the reload timer lets the weapon fire many times in one update. The timer is not
    // put back here, so FireSweep and FireBarrage save it before their first shot and restore it
    // after the last. A caster without a class fires nothing.
    ZVUnitClass* weapon = caster.GetClass();
    if (weapon == nullptr) return;
    caster.mCombat.mReloadTimer = 0;
    weapon->FireProjectile(caster, nullptr, point, calamityId);
}

// A draw of the simulation's shared generator in [0, 1).
double SharedDraw()
{
    // Without a generator the draw is 0, which puts a sweep's shot on the low corner of its tile.
    URandom* generator = ZVGetSimulationClock().mRandom;
    return generator != nullptr ? generator->Generate() : 0.0;
}

} // namespace

// Fires one shot for each tile CollectAffectedTiles leaves in the square. With half-size 2 and no
// tile dropped that is 5 x 5 = 25 shots, all within this call.
void ZVCCOneTimeAreaOfEffect::FireSweep(ZVCalamity& calamity, ZVComplexUnit& caster) const
{
    const int32_t reload = caster.mCombat.mReloadTimer;
    ZVTileList tiles;
    CollectAffectedTiles(calamity, calamity.mTargetLocation, mHalfSizeInTiles, tiles);
    std::vector<GE3DPoint> points;
    for (const ZVTilePoint& t : tiles) points.emplace_back(float(t.x), float(t.y), 0.0f);
    // Each tile once, in shuffled order, at a point of it drawn afresh.
    for (const GE3DPoint& tile : Shuffled(points)) {
        // x and y are drawn in separate statements on purpose: as arguments of one call their
        // order would be up to the compiler, and the shared generator must be used in the same
        // order on every machine.
        const float x = tile.GetX() + float(SharedDraw());
        const float y = tile.GetY() + float(SharedDraw());
        FireAt(caster, GE3DPoint(x, y, GroundHeight(x, y) + 0.05f), int32_t(mType));
    }
    caster.ClearGoalQueue(0);
    // The caster gets back the reload it had before the sweep, so the calamity neither costs nor
    // grants it an ordinary shot.
    caster.mCombat.mReloadTimer = reload;
}

// Fires mPrimaryValue shots, rounded, over the square of half-size mAreaRadius. The tiles
// collected here serve as a test: if none is left, nothing is fired. The aim points come from the
// grid instead.
void ZVCCOneTimeAreaOfEffect::FireBarrage(ZVCalamity& calamity, ZVComplexUnit& caster) const
{
    const int32_t reload = caster.mCombat.mReloadTimer;
    const GE3DPoint& at = calamity.mTargetLocation;
    ZVTileList tiles;
    CollectAffectedTiles(calamity, at, mHalfSizeInTiles, tiles);
    // Rounds halves up, so 2.5 gives 3 shots. The test below turns away a count under 1, an
    // infinite one and a NaN, which fails the comparison.
    const float shots = std::floor(mPrimaryValue + 0.5f);
    if (!tiles.empty() && shots >= 1.0f && std::isfinite(shots) && mAreaRadius > 0.0f) {
        // A grid of k x k cells over the square of half-size R, one point
        // jittered within each cell; a point off the map is left out.
        const float k = std::ceil(std::sqrt(std::max(mPrimaryValue, 1.0f)));
        const float step = 2.0f * mAreaRadius / k, h = step * 0.5f;
        std::vector<GE3DPoint> points;
        for (float px = at.GetX() - mAreaRadius + h; px < at.GetX() + mAreaRadius; px += step) {
            for (float py = at.GetY() - mAreaRadius + h; py < at.GetY() + mAreaRadius; py += step) {
                // The jitter is at most half a cell either way, so points keep to their own cells
                // and the shots stay spread. Without the physics thread the cell centre is used.
                const float qx = px + float(gPhysicsThread != nullptr ? gPhysicsThread->GenerateRandomInRange(-h, h) : 0.0);
                const float qy = py + float(gPhysicsThread != nullptr ? gPhysicsThread->GenerateRandomInRange(-h, h) : 0.0);
                if (OnMap(TileOf(qx), TileOf(qy))) points.emplace_back(qx, qy, GroundHeight(qx, qy) + 0.05f);
            }
        }
        // If each grid point fell off the map, the target itself is fired at; this also keeps the
        // remainder below from dividing by zero.
        if (points.empty()) points.push_back(at);
        points = Shuffled(points);
        // At most 4096 shots are fired in one call. When there are fewer points than shots the
        // list starts over: with 6 points, the seventh shot goes to the first point again.
        for (uint32_t i = 0; i < uint32_t(std::min(shots, 4096.0f)); ++i) {
            GE3DPoint point = points[i % points.size()];
            // Where the ground lies below height 0, the shot is aimed at height 0 instead.
            if (point.GetZ() < 0.0f) point = GE3DPoint(point.GetX(), point.GetY(), 0.0f);
            FireAt(caster, point, int32_t(mType));
        }
    }
    caster.ClearGoalQueue(0);
    caster.mCombat.mReloadTimer = reload;
}

void ZVCCOneTimeAreaOfEffect::ApplyCasterSpeed(ZVCalamity& calamity) const
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    // Written as a negated comparison so that a NaN duration is turned away along with zero and
    // negative ones, before the division below.
    if (caster == nullptr || !(mDurationMs > 0.0f)) return;
    // Up to half as fast again, rising with the time run. The bonus is
    // kept to whole steps of 2^-20, so that adding and taking it back
    // leaves the caster's factor exactly as it was.
    const float curve = 0.5f * std::cos(kQuarterTurn - calamity.mElapsedTime / mDurationMs * kQuarterTurn);
    const float b = std::ldexp(std::floor(std::ldexp(curve, 20) + 0.5f), -20);
    // Adds just the change since the last update. If the bonus goes from 0.25 to 0.3125, the
    // factor rises by 0.0625. mFloatPlaceHolder1 remembers how much of the caster's factor is this
    // calamity's, which lets Finish take off exactly that.
    caster->mSpeedFactorC += b - calamity.mFloatPlaceHolder1;
    calamity.mFloatPlaceHolder1 = b;
}

void ZVCCOneTimeAreaOfEffect::Finish(ZVCalamity& calamity)
{
    if (mType == 65) {
        if (ZVComplexUnit* caster = calamity.GetCasterUnit()) {
            caster->mSpeedFactorC -= calamity.mFloatPlaceHolder1;
            caster->mFlags.Clear(kSpeedUpFlag);
        }
        // Zeroed after the bonus is taken off, so a second Finish would subtract nothing more.
        calamity.mFloatPlaceHolder1 = 0.0f;
    }
    EndEffectsAndSounds(calamity, true);
    DestroyContagionGroup(calamity);
}

// The size told to callers, which depends on the id and may be a full width instead of a radius.
// ApplyToArea does not use it but reads mAreaRadius or mHalfSizeInTiles itself, so a change here
// does not alter which units are struck.
float ZVCCOneTimeAreaOfEffect::GetAreaRadius() const
{
    const float n = float(mHalfSizeInTiles), r = mAreaRadius;
    if (IdIn(mType, {6, 58, 81, 83, 100, 103})) return 2.0f * r;
    if (IdIn(mType, {40, 41, 79, 94})) return 2.0f * n + 2.0f;
    if (IdIn(mType, {86, 98})) return 2.0f * n;
    if (mHalfSizeInTiles == 0) return r;
    // The distance from the centre of a square of 2n + 1 tiles to its corner, or the radius if
    // that is larger. For n = 3 it is 3.5 * 1.414, about 4.95.
    return std::max(r, std::sqrt(2.0f * (n + 0.5f) * (n + 0.5f)));
}

bool ZVCCOneTimeAreaOfEffect::IsAffectingUnit(const ZVCalamity& calamity, const ZVComplexUnit& unit) const
{
    // The ids whose hold on a unit another calamity of theirs asks about.
    if (!IdIn(mType, {53, 73, 78, 86, 98})) return false;
    const ZVContagionHelper* helper = HelperOf(calamity);
    return helper != nullptr && helper->ContainsUnit(&unit);
}

bool ZVCCOneTimeAreaOfEffect::ChecksTargetRelation() const
{
    return IdIn(mType, {2, 6, 12, 34, 43, 77, 82, 91, 100});
}

bool ZVCCOneTimeAreaOfEffect::QualifiesClass(const ZVComplexUnit& unit) const
{
    // A negative area-effect id names no unit set, so no unit qualifies. It must be tested before
    // the cast, which would turn -1 into 4294967295.
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && GetAreaEffectID() >= 0 &&
           ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(GetAreaEffectID())) && ZVUUIsValidTargetClass(nullptr, c);
}

bool ZVCCOneTimeAreaOfEffect::IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target, int32_t x,
                                            int32_t y) const
{
    const bool qualifies = target != nullptr && target->mHitPoints > 0 && QualifiesClass(*target);
    switch (mType) {
    case 2:
        // A location without a unit is accepted; a unit is refused only if its class has flag 0
        // set.
        return target == nullptr || target->GetClass() == nullptr || !target->GetClass()->mClassFlags.Test(0);
    case 6:
    case 12:
    case 34:
    case 100:
        return qualifies;
    case 43:
        // The target must be another unit of the caster's own owner, alive and of a qualifying
        // class.
        return caster != nullptr && target != nullptr && caster != target &&
               caster->GetOwner() == target->GetOwner() && qualifies;
    case 82:
        // For this id mPrimaryValue is the reach from caster to target, measured flat on the map
        // with height left out. A target exactly at that distance is accepted.
        return qualifies && caster != nullptr &&
               std::hypot(caster->GetPosition3D().GetX() - target->GetPosition3D().GetX(),
                          caster->GetPosition3D().GetY() - target->GetPosition3D().GetY()) <= mPrimaryValue;
    default: {
        // The whole square fits the map.
        const int32_t h = int32_t((mHalfSizeInTiles + 1) / 2);
        return OnMap(x - h, y - h) && OnMap(x + h, y + h);
    }
    }
}

void ZVCCOneTimeAreaOfEffect::CollectAffectedTiles(const ZVCalamity& calamity, const GE3DPoint& point,
                                                   uint32_t halfSize, ZVTileList& tiles) const
{
    ZVTileList square;
    ZVUUCollectTilesInSquare(TileOf(point.GetX()), TileOf(point.GetY()), int32_t(halfSize), true, square);
    for (const ZVTilePoint& t : square) {
        // Tiles off the map are dropped before the immunity query, so that query gets map tiles
        // alone. Results are added to the list, which is not emptied first.
        if (!OnMap(t.x, t.y)) continue;
        if (mBlockedByImmunity &&
            ZVIsActiveAreaEffectOfTypeAtTile(kImmunityKind, t.x, t.y, uint32_t(calamity.mPlayerNumber)))
            continue;
        tiles.push_back(t);
    }
}

void ZVCCOneTimeAreaOfEffect::CollectAffectedUnits(const ZVCalamity& calamity, const GE3DPoint& point, float r,
                                                   ZVUnitList& units) const
{
    const uint32_t id = mType;
    // These ids take the units in a true circle of radius r. The rest take the units on a square
    // of tiles, where r is cut to a whole half-size: 2.7 counts as 2 and a negative r as 0.
    if (IdIn(id, {6, 56, 57, 65, 86, 98, 100, 107})) {
        ZVUUCollectUnitsInRadius(point.GetX(), point.GetY(), r, units);
        return;
    }
    ZVTileList tiles;
    CollectAffectedTiles(calamity, point, uint32_t(std::max(0.0f, r)), tiles);
    ZVUnitList found;
    ZVUUCollectUnitsOnTilesUnique(tiles, found);
    for (ZVComplexUnit* unit : found) {
        // Ids 55 and 87 affect buildings alone; a unit without a class is left out too.
        if (IdIn(id, {55, 87}) && (unit->GetClass() == nullptr || !unit->GetClass()->IsBuilding())) continue;
        units.push_back(unit);
    }
}

bool ZVCCOneTimeAreaOfEffect::AcceptsOwner(const ZVCalamity& calamity, const ZVComplexUnit& unit) const
{
    // The calamity's player decides by the row's relation; for player number 0 it is the owner of
    // the caster. If neither gives a player, nature's stance decides below.
    const ZVPlayer* decider = calamity.mPlayerNumber != 0
                                  ? dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)))
                                  : PlayerOf(calamity.GetCasterUnit());
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    if (decider != nullptr) return decider->MatchesRelation(owner, mTargetRelation);
    // Nature's calamity takes the units of the players nature is not at
    // peace with.
    const auto* nature = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(0));
    // Units without a player owner and nature's own units are not taken, whatever the stances are.
    return owner != nullptr && owner->GetPlayerNumber() != 0 && nature != nullptr &&
           nature->GetStance(owner->GetPlayerNumber()) != 0;
}

void ZVCCOneTimeAreaOfEffect::ApplyToArea(ZVCalamity& calamity) const
{
    ZVContagionHelper* helper = HelperOf(calamity);
    // Without a group of its own the calamity has nowhere to put units, so nothing happens.
    if (helper == nullptr) return;
    const uint32_t id = mType;
    // Ids listed here measure in map units with the row's radius, the others with the half-size in
    // tiles.
    const float r = IdIn(id, {6, 40, 56, 57, 73, 77, 100, 107}) ? mAreaRadius : float(mHalfSizeInTiles);
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    ZVUnitList candidates;
    if (id == 12) {
        if (ZVComplexUnit* target = calamity.GetTargetUnit()) candidates.push_back(target);
    } else if (id == 73) {
        if (caster != nullptr) candidates.push_back(caster);
    } else if (id == 77 || id == 91) {
        const GE3DPoint& at = calamity.mTargetLocation;
        // Ids 77 and 91 take a single unit: the first on the target's tile whose class is in the
        // unit set. They return before the owner test in the loop below.
        ZVUUCollectUnitsOnTile(TileOf(at.GetX()), TileOf(at.GetY()), candidates, true);
        for (ZVComplexUnit* unit : candidates)
            if (unit->GetClass() != nullptr && GetAreaEffectID() >= 0 &&
                ZVIsUnitInUnitSet(uint32_t(unit->GetClass()->mId), uint32_t(GetAreaEffectID()))) {
                helper->AddUnit(unit, true);
                break;
            }
        return;
    } else {
        CollectAffectedUnits(calamity, calamity.mTargetLocation, r, candidates);
    }
    // Walks from the last candidate to the first, which sets the order of joining. The test comes
    // before the decrement, so an empty list ends at once and the unsigned index is not used after
    // wrapping.
    for (size_t i = candidates.size(); i-- > 0;) {
        ZVComplexUnit* unit = candidates[i];
        if (id == 68 || id == 106) {
            // For ids 68 and 106 just the caster joins, and only if it stands in the area; neither
            // class nor owner is tested. Without a caster no unit matches.
            if (unit == caster) helper->AddUnit(unit, true);
            continue;
        }
        if (!QualifiesClass(*unit) || !AcceptsOwner(calamity, *unit)) continue;
        helper->AddUnit(unit, true);
    }
}

void ZVCCOneTimeAreaOfEffect::UpdateAffectedUnits(ZVContagionHelper& helper, const ZVUnitList& units) const
{
    if (mType != 40) {
        // Leaving members are listed first and removed afterwards, because removing them during
        // the walk would change the list being walked.
        std::vector<ZVComplexUnit*> leaving;
        for (ZVComplexUnit* member : helper.GetUnits())
            if (std::find(units.begin(), units.end(), member) == units.end()) leaving.push_back(member);
        for (ZVComplexUnit* member : leaving) helper.RemoveUnit(member, true);
    }
    // Members already in the group are passed over, so the functor does not act on them a second
    // time as newcomers.
    for (ZVComplexUnit* unit : units)
        if (!helper.ContainsUnit(unit) && QualifiesClass(*unit)) helper.AddUnit(unit, true);
}

// ---- continuous ----

void ZVCCContinuousAreaOfEffect::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    // Calls the location class directly and not the one-time loader, since this kind reads its
    // second value from another place and has no half-size or delay.
    ZVLocationCalamityClass::LoadFromRecord(record);
    mAreaRadius = mContinuousRadius = record.ParameterFloat(2);
    mCalamityValue = record.mKindWords[3];
    mUnitClassId = record.mUnitClass;
    mPrimaryValue = record.ParameterFloat(0);
    mHalfSizeInTiles = 0;
    mSecondaryValue = 0.0f;
    mApplyDelay = 0;
    mAfflictionType = 0;
    const int32_t mode = ZVContagionDamageMode(mBlockedByImmunity);
    if (record.mTableID == 40) {
        mContagionFunctor.Reset(std::make_unique<ZVAEOneTimeFunctor>(mPrimaryValue, float(record.mKindWords[4]),
                                                                     mCalamityValue, GetAreaEffectID(), mode));
        // One functor slot is filled and the other emptied, matching the choice by id in
        // GetContagionFunctor; changing one of the two choices alone would leave the class with a
        // null functor.
        mAreaFunctor.Reset(nullptr);
    } else {
        mContagionFunctor.Reset(nullptr);
        mAreaFunctor.Reset(std::make_unique<ZVAreaEffectFunctor>(mCalamityValue, uint32_t(record.mKindWords[4]),
                                                                 GetAreaEffectID(), mode, record.mKindFlags[0] != 0));
    }
}

const char* ZVCCContinuousAreaOfEffect::RefuseRecord(const ZVCalamityTableRecord& record) const
{
    // The tile square of id 40 spans 2r + 1 tiles.
    const float r = record.ParameterFloat(2);
    // The negated comparison also refuses a NaN radius. A radius of 127 is the largest allowed.
    if (!(r >= 0.0f) || r > float((kMostSquareSide - 1) / 2)) return "its radius (108) spans more than 256 tiles";
    return nullptr;
}

// Makes the carrier, if the id has one, and keeps it as the calamity's target. No group is made
// yet; the first Update does that.
bool ZVCCContinuousAreaOfEffect::Start(ZVCalamity& calamity)
{
    ZVComplexUnit* caster = calamity.GetCasterUnit();
    const bool result = caster != nullptr && caster->GetComplexUnit() != nullptr;
    if (caster != nullptr && HasCarrier())
        if (ZVComplexUnit* carrier = MakeUnitAt(calamity, calamity.mTargetLocation)) calamity.SetTargetUnit(carrier);
    // A calamity with a sound of the table runs even without a caster.
    calamity.PlayFirstSound(SoundObject(0), false);
    return result || (HasSound(0) && size_t(SoundObject(0)) < ZVSoundObject::GetCount());
}

int32_t ZVCCContinuousAreaOfEffect::Update(ZVCalamity& calamity, float dt)
{
    // Until the first update has made the group, mIntegerPlaceHolder1 holds no group id, so -1 is
    // passed instead.
    const int32_t result = AdvanceTime(calamity, dt, calamity.mBoolPlaceHolder1 != 0 ? calamity.mIntegerPlaceHolder1 : -1);
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 15.0f, true);
    if (calamity.mBoolPlaceHolder1 == 0) {
        ZVContagionManager* contagion = gWorld.GetContagionManager();
        ZVContagionFunctor* functor = GetContagionFunctor();
        if (contagion != nullptr && functor != nullptr) {
            // The id must be stored before ApplyToArea, which looks the group up through it.
            calamity.mIntegerPlaceHolder1 = int32_t(contagion->CreateContagionHelper(functor, &calamity, nullptr));
            ApplyToArea(calamity);
        }
        // Set even if no group could be made, so it is not tried again; later updates then stop at
        // the null helper.
        calamity.mBoolPlaceHolder1 = 1;
        return result;
    }
    ZVContagionHelper* helper = HelperOf(calamity);
    if (helper == nullptr) return result;
    ZVUnitList around;
    if (HasCarrier()) {
        ZVComplexUnit* carrier = calamity.GetTargetUnit();
        // With the carrier gone there is no centre to measure from, so the members stay as they
        // are until the calamity ends.
        if (carrier == nullptr) return result;
        // The carrier moves first, so that joining and leaving are judged from its new place.
        DriftWithWind(*carrier, dt);
        CollectAffectedUnits(calamity, carrier->GetPosition3D(), mContinuousRadius, around);
    } else if (mType == 40) {
        CollectAffectedUnits(calamity, calamity.mTargetLocation, mContinuousRadius, around);
    } else {
        return result;
    }
    // The carrier's later members are judged as its first ones were.
    ZVUnitList kept;
    // The carrier is kept out of its own list. A unit whose owner is no longer accepted is missing
    // from it as well, and so leaves the group of a carrier id.
    for (ZVComplexUnit* unit : around)
        if (unit != calamity.GetTargetUnit() && AcceptsOwner(calamity, *unit)) kept.push_back(unit);
    UpdateAffectedUnits(*helper, kept);
    return result;
}

void ZVCCContinuousAreaOfEffect::DriftWithWind(ZVComplexUnit& carrier, float dt)
{
    const RTSWindSystem* wind = gWorld.GetWindSystem();
    if (wind == nullptr) return;
    // With a wind of 1, 1000 ms move the carrier 0.125 map units. Both coordinates are worked out
    // before the position is set, and the height is taken anew from the ground there.
    const float step = dt * kDriftRate;
    const GE3DPoint& at = carrier.GetPosition3D();
    const float x = at.GetX() + wind->GetWindDirection().GetX() * step;
    const float y = at.GetY() + wind->GetWindDirection().GetY() * step;
    carrier.SetPosition(GE3DPoint(x, y, GroundHeight(x, y)), true);
}

void ZVCCContinuousAreaOfEffect::Finish(ZVCalamity& calamity)
{
    if (HasCarrier())
        if (ZVComplexUnit* carrier = calamity.GetTargetUnit()) {
            // The owner is read before the carrier dies, so the deselection does not depend on
            // what death does to ownership. A carrier that has already fallen is not killed again.
            ZVPlayer* owner = PlayerOf(carrier);
            if (carrier->mHitPoints > 0) carrier->Die(false, false, false, false, 0);
            if (owner != nullptr) owner->DeselectUnit(carrier);
            calamity.SetTargetUnit(nullptr);
        }
    EndEffectsAndSounds(calamity, true);
    DestroyContagionGroup(calamity);
}
