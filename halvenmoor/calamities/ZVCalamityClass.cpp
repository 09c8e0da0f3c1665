/*
 * Implements what calamity classes share: filling a class from its table record, judging whether a
 * cast is allowed, creating calamities, and handling their sight, contagion and running time. The
 * base class does the common work, and the global, location and unit variants add their target
 * kind, their own target checks and their own CreateCalamity. Progress is kept in the ZVCalamity
 * passed in, so one class object can serve many casts. Vision and unit class media are taken and
 * given back in pairs, so each reveal or added reference needs its matching call with the same
 * player.
 */
#include "halvenmoor/calamities/ZVCalamityClass.h"

#include "halvenmoor/calamities/ZVAreaEffectQueries.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The calamity whose distance test is to its target unit.
constexpr int32_t kTargetDistanceCalamity = 82;

// Gives null without a map or outside it. Negative values are rejected before the casts to
// unsigned, where they would turn into huge indexes. Both coordinates are compared with the width,
// so the map is taken to be square.
RTSTile* TileAt(int32_t x, int32_t y)
{
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || x < 0 || y < 0 || uint32_t(x) >= map->GetWidth() || uint32_t(y) >= map->GetWidth())
        return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

} // namespace

// Copies the record into the class and turns its absent values into the ones the rest of the code
// tests for. The table id fills both mType, which picks the special cases by id, and
// mDeliveryKind.
void ZVCalamityClass::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    mType = uint32_t(record.mTableID);
    mRange = record.mCastRange;
    mCost = record.mManaCost;
    mDeliveryKind = record.mTableID;
    mKind = record.mKindCode;
    mHandler = record.mHandler;
    mHelpStringID = record.mIconIds[0];
    mAdvancedHelpStringID = record.mIconIds[1];
    mDurationMs = float(record.mDuration);
    // The duration is kept in both units: a record value of 45000 gives 45000 in mDurationMs,
    // which AdvanceTime compares, and 45 here.
    mDuration = mDurationMs / 1000.0f;
    mCentreOnCaster = record.mCentreOnCaster;
    mEveryCaster = record.mEveryCaster;
    mTimedAnnouncement = record.mTimedAnnouncement;
    mButtonRow = record.mButtonRow;
    mTargetRelation = record.mTargetRelation;
    // The record marks no unit class with -1, but the player reference methods test for 0, so it
    // is changed here.
    mCalamityUnitClassId = record.mTiedUnitClass == -1 ? 0 : record.mTiedUnitClass;
    mSightRadius = record.mSightRadius;
    mAreaEffectID = record.mAreaEffectID;
    mNameTextId = record.mNameStringID;
    mRecordValue256 = record.mRecordValue256;
    mRecordValue260 = record.mRecordValue260;
    mAllowExploredTiles = record.mAllowExploredTiles;
    mInScenarioEffects = record.mOfferedByTriggers;
    mBlockedByImmunity = record.mRefusedInImmunity;
    // Any negative row becomes -1, which sends StartEffects down its unit event path. The sounds
    // below are treated alike, and there -1 plays nothing.
    mEffectRow = record.mEffectNameRow < 0 ? -1 : record.mEffectNameRow;
    for (size_t i = 0; i < 2; ++i) mSoundObjects[i] = record.mSounds[i] < 0 ? -1 : record.mSounds[i];
}

void ZVCalamityClass::UpdateSoundInstance(const ZVCalamity& calamity, int32_t soundObject, float volume,
                                          float rangeFactor, bool first) const
{
    calamity.PlaceSound(first, soundObject, volume, rangeFactor);
}

// The immediately flag reaches only the effect; both sounds are stopped either way. It can be
// called again without harm, since stopped sounds and removed effects clear their handles.
void ZVCalamityClass::EndEffectsAndSounds(ZVCalamity& calamity, bool immediately)
{
    calamity.StopFirstSound();
    calamity.StopSecondSound();
    calamity.RemoveEffect(immediately);
}

// Each variant lets the base fill the common fields and then sets its own target kind, which does
// not come from the record.
void ZVGlobalCalamityClass::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVCalamityClass::LoadFromRecord(record);
    mTargetKind = kzvCalamityTargetGlobal;
}

void ZVLocationCalamityClass::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVCalamityClass::LoadFromRecord(record);
    mTargetKind = kzvCalamityTargetLocation;
}

void ZVUnitCalamityClass::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVCalamityClass::LoadFromRecord(record);
    mTargetKind = kzvCalamityTargetUnit;
}

// Removes the effect at once and breaks up the contagion group. Vision is not taken back here;
// HideArea does that.
void ZVCalamityClass::Cancel(ZVCalamity& calamity)
{
    EndEffectsAndSounds(calamity, true);
    DestroyContagionGroup(calamity);
}

// Reads the group id from mIntegerPlaceHolder1, which other classes may use for their own
// progress. The check for a contagion functor keeps such a value from being taken for a group id.
void ZVCalamityClass::DestroyContagionGroup(const ZVCalamity& calamity)
{
    // Only a class with contagion keeps a group's id in the placeholder.
    const ZVCalamityClass* c = calamity.GetCalamityClass();
    if (c == nullptr || c->GetContagionFunctor() == nullptr) return;
    if (ZVContagionManager* contagion = gWorld.GetContagionManager())
        contagion->DestroyContagionHelper(uint32_t(calamity.mIntegerPlaceHolder1));
}

// Shared by RevealArea and HideArea. The tiles are collected afresh each time and not remembered,
// so hiding undoes a reveal only if the target location, the sight radius and the vision player
// are still the same.
void ZVCalamityClass::ApplyArea(ZVCalamity& calamity, bool reveal)
{
    // A radius of zero or less, or NaN, means the class gives no sight.
    if (!(mSightRadius > 0.0f) || gWorld.GetMap() == nullptr) return;
    ZVPlayer* player = calamity.GetVisionPlayer();
    if (player == nullptr) return;
    ZVTileList tiles;
    const GE3DPoint& at = calamity.mTargetLocation;
    ZVUUCollectTilesInRadius(at.GetX(), at.GetY(), mSightRadius, tiles);
    for (const ZVTilePoint& t : tiles) {
        RTSTile* tile = TileAt(t.x, t.y);
        // A circle near the edge of the map can include tiles outside it, such as x = -1, and
        // these are skipped both when revealing and when hiding.
        if (tile == nullptr) continue;
        if (reveal)
            player->AddVisionAtTile(tile, t.x, t.y);
        else
            player->RemoveVisionAtTile(tile, t.x, t.y);
    }
}

void ZVCalamityClass::RevealArea(ZVCalamity& calamity) { ApplyArea(calamity, true); }
void ZVCalamityClass::HideArea(ZVCalamity& calamity) { ApplyArea(calamity, false); }

// Does nothing for a class without a tied unit class or for a null player. The flag is ignored
// here. RemovePlayerReference makes the same two tests, so the acquire and release calls stay
// paired.
void ZVCalamityClass::AddPlayerReference(ZVPlayer* player, bool)
{
    if (mCalamityUnitClassId != 0 && player != nullptr) player->AcquireUnitClassMedia(mCalamityUnitClassId);
}

void ZVCalamityClass::RemovePlayerReference(ZVPlayer* player)
{
    if (mCalamityUnitClassId != 0 && player != nullptr) player->ReleaseUnitClassMedia(mCalamityUnitClassId);
}

void ZVCalamityClass::ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit)
{
    calamity.ReplaceUnit(oldUnit, newUnit);
}

// Adds dt and reports the end once the total reaches the duration: with a duration of 1000, going
// from 950 by 50 finishes the calamity. A helperId of -1 means no contagion helper, and an id
// without a helper is passed over.
int32_t ZVCalamityClass::AdvanceTime(ZVCalamity& calamity, float dt, int32_t helperId) const
{
    // The new total is worked out before the helper runs and stored after it, so the helper
    // advances while mElapsedTime still has its old value. The helper also gets its dt on the last
    // step.
    const float elapsed = calamity.mElapsedTime + dt;
    if (helperId != -1)
        if (ZVContagionManager* contagion = gWorld.GetContagionManager())
            if (ZVContagionHelper* helper = contagion->GetContagionHelper(uint32_t(helperId))) helper->Advance(dt);
    calamity.mElapsedTime = elapsed;
    return calamity.mElapsedTime >= mDurationMs ? kzvCalamityFinished : 0;
}

// Players that are not human may cast on any tile, seen or not. For a human, mAllowExploredTiles
// lowers the count needed from 2 to 1.
bool ZVCalamityClass::IsCasterAllowedOnTile(const RTSTile& tile, const ZVPlayer& player) const
{
    if (!player.IsHuman()) return true;
    // 0 never seen, 1 explored, 2 and above seen now.
    const uint16_t seen = tile.GetVisibilityCount(RTSPlayerSlot(&player));
    return seen >= 2 || (mAllowExploredTiles && seen == 1);
}

// Runs the tests in a fixed order, and the first one that fails decides the code, so moving a test
// changes the reason the caller gets. Caster, target and player may each be null, and the tests
// that need a missing one are skipped. Without a player argument the caster's owner is used.
int32_t ZVCalamityClass::CanCast(const ZVComplexUnit* caster, int32_t x, int32_t y, bool enabled, bool checkMana,
                                 bool checkRange, const ZVComplexUnit* target, const ZVPlayer* player) const
{
    if (player == nullptr && caster != nullptr) player = dynamic_cast<const ZVPlayer*>(caster->GetOwner());
    if (!enabled) return kzvCastRefused;
    if (caster != nullptr && (caster->mHitPoints <= 0 || (checkMana && caster->mAbilityPoints < GetManaCost())))
        return kzvCastRefused;
    const RTSTile* tile = TileAt(x, y);
    if (tile == nullptr) return kzvCastRefused;
    if (player != nullptr && !IsCasterAllowedOnTile(*tile, *player)) return kzvCastRefused;
    // Without a player the immunity test is made for player 0.
    if (mBlockedByImmunity &&
        ZVIsAreaEffectOfTypeOpposedAtTile(kzvZoneCalamityImmunity, x, y, player != nullptr ? player->GetPlayerNumber() : 0))
        return kzvCastImmune;
    if (int32_t(mType) == kTargetDistanceCalamity) {
        // Without a caster there is no distance to test.
        if (caster != nullptr && target != nullptr && mRange > 0.0f) {
            const float dx = caster->GetPosition3D().GetX() - target->GetPosition3D().GetX();
            const float dy = caster->GetPosition3D().GetY() - target->GetPosition3D().GetY();
            // Squared lengths are compared, which saves a square root. With a range of 10 and
            // offsets of 6 and 8, 100 > 100 is false, so a target exactly at the range is allowed.
            // This branch does not look at checkRange.
            if (dx * dx + dy * dy > mRange * mRange) return kzvCastTooFar;
        }
    } else if (caster != nullptr && checkRange && caster->GetClass() != nullptr) {
        const float minimum = caster->GetClass()->mMinRange;
        const float dx = caster->GetPosition3D().GetX() - float(x);
        const float dy = caster->GetPosition3D().GetY() - float(y);
        if (dx * dx + dy * dy < minimum * minimum) return kzvCastTooClose;
    }
    // Owner can be null here when the target has no ZVPlayer as owner, and it is handed to
    // MatchesRelation as it is.
    if (player != nullptr && target != nullptr && ChecksTargetRelation()) {
        const auto* owner = dynamic_cast<const ZVPlayer*>(target->GetOwner());
        if (!player->MatchesRelation(owner, mTargetRelation)) return kzvCastRefused;
    }
    // A caster still under construction is refused last, so the more specific codes above are
    // reported first.
    if (caster != nullptr && caster->mConstructionComplete == 0) return kzvCastRefused;
    return kzvCastAllowed;
}

int32_t ZVLocationCalamityClass::CanCast(const ZVComplexUnit* caster, int32_t x, int32_t y, bool enabled,
                                         bool checkMana, bool checkRange, const ZVComplexUnit* target,
                                         const ZVPlayer* player) const
{
    const int32_t code = ZVCalamityClass::CanCast(caster, x, y, enabled, checkMana, checkRange, target, player);
    // The base code is passed on unchanged so that too far, too close and immune are not flattened
    // into a plain refusal. IsValidTarget runs only when the common tests have passed.
    if (code != kzvCastAllowed) return code;
    return IsValidTarget(caster, target, x, y) ? kzvCastAllowed : kzvCastRefused;
}

int32_t ZVUnitCalamityClass::CanCast(const ZVComplexUnit* caster, int32_t x, int32_t y, bool enabled,
                                     bool checkMana, bool checkRange, const ZVComplexUnit* target,
                                     const ZVPlayer* player) const
{
    const int32_t code = ZVCalamityClass::CanCast(caster, x, y, enabled, checkMana, checkRange, target, player);
    if (code != kzvCastAllowed) return code;
    // A unit calamity must have a target, though the base tests accept null. The target is also
    // looked up in the world by its id, so one the world no longer lists is refused.
    if (target == nullptr || gWorld.GetUnit(target->GetID()) == nullptr) return kzvCastRefused;
    return IsValidTarget(caster, target) ? kzvCastAllowed : kzvCastRefused;
}

// The constructor takes the player reference through the caster, and the player number is stored
// apart from it. It is set before InitializeCalamity, which would otherwise see 0. The calamity is
// not started here.
ZVCalamity* ZVGlobalCalamityClass::CreateCalamity(ZVComplexUnit* caster, int32_t playerNumber)
{
    auto* calamity = new ZVCalamity(this, caster);
    calamity->mPlayerNumber = playerNumber;
    InitializeCalamity(*calamity);
    return calamity;
}

ZVCalamity* ZVLocationCalamityClass::CreateCalamity(const GE3DPoint& point, ZVComplexUnit* caster,
                                                    int32_t playerNumber)
{
    auto* calamity = new ZVCalamity(this, caster);
    calamity->mPlayerNumber = playerNumber;
    // Nothing is revealed yet, so there is no old area to hide; ZVCalamity::Start reveals the one
    // around this point.
    calamity->SetTargetLocation(point, false);
    InitializeCalamity(*calamity);
    return calamity;
}

ZVCalamity* ZVUnitCalamityClass::CreateCalamity(ZVComplexUnit* target, ZVComplexUnit* caster, int32_t playerNumber)
{
    auto* calamity = new ZVCalamity(this, caster);
    calamity->SetTargetUnit(target);
    // The location is the target's position at this moment and is not updated here when the target
    // moves. With a null target it stays at (0, 0, 0), which ShowEffect reads as no location, so
    // the effect falls back to the caster.
    if (target != nullptr) calamity->SetTargetLocation(target->GetPosition3D(), false);
    calamity->mPlayerNumber = playerNumber;
    InitializeCalamity(*calamity);
    return calamity;
}
