/*
 * Holds separate helpers for units: a random angle, the followed unit, a building test, event
 * sounds, a path check and the handing over of a carried load. They keep no state of their own
 * apart from the shared sound hooks, but several change what they are given: the sound helper
 * replaces a unit's looping sound, the path check overwrites its target on failure, and the load
 * transfer empties the giver.
 */
#include "halvenmoor/orders/ZVUUUnitHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"
#include "corvane/sound/SESMInstanceNode.h"
#include "corvane/sound/SESample.h"
#include "corvane/sound/SESoundManager.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
} // namespace

// Wraps the generator in a callable so that both overloads share one calculation. The reference it
// captures is used during this call alone.
float ZVUURandomAngle(float base, float lowPercent, float highPercent, URandom& generator)
{
    return ZVUURandomAngle(base, lowPercent, highPercent, [&generator] { return generator.Generate(); });
}

// The percentages are parts of a full turn added to a base in radians: base 0 with 25 for both
// limits gives a quarter turn, about 1.571.
float ZVUURandomAngle(float base, float lowPercent, float highPercent, const std::function<double()>& draw)
{
    // Equal limits take no draw, so the random sequence does not advance. Code that must keep step
    // with another sequence has to count on that.
    const float percent =
        lowPercent == highPercent ? lowPercent : lowPercent + (highPercent - lowPercent) * float(draw());
    float b = base + percent * 0.01f * kTwoPi;
    if (b > kTwoPi) {
        const float t = b / kTwoPi;
        b = (std::ceil(t) - t) * kTwoPi;
    }
    if (b > kPi) return b - kTwoPi;
    if (b < -kPi) return b + kTwoPi;
    return b;
}

uint32_t ZVUUGetFollowedUnitID(const ZVPlayer& player)
{
    // A selected object takes precedence over the selection group, of which the first unit is
    // used. 0xFFFFFFFF stands for neither, so callers must test for it before looking up a unit.
    if (const RTSUnit* object = player.GetSelectedObject()) return object->GetID();
    if (player.mSelection != nullptr && player.mSelection->GetUnitCount() > 0)
        return player.mSelection->GetUnit(0)->GetID();
    return 0xFFFFFFFFu;
}

bool ZVUUIsOnMiningBuilding(const ZVUnit& unit)
{
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(unit.GetTileX(), unit.GetTileY(), units, true);
    for (const ZVComplexUnit* other : units) {
        const ZVUnitClass* c = other->GetClass();
        // The unit itself is on the same tile and has to be left out. A building of kind 24 that
        // is still under construction does not count.
        if (other != &unit && c != nullptr && c->mKind == 24 && other->mConstructionComplete != 0) return true;
    }
    return false;
}

// One shared instance, made on the first call; the reference stays valid afterwards, so hooks set
// through it are seen by later sounds.
ZVUnitEventSoundHooks& ZVGetUnitEventSoundHooks()
{
    static ZVUnitEventSoundHooks hooks;
    return hooks;
}

void ZVUUPlayUnitEventSound(RTSSound* sound, ZVComplexUnit& unit, int32_t event, bool localPlayerOnly)
{
    constexpr int32_t kBuiltEvent = 122;
    if (sound == nullptr) return;
    if (localPlayerOnly) {
        const RTSPlayer* owner = unit.GetOwner();
        const auto* player = dynamic_cast<const ZVPlayer*>(owner);
        if (player == nullptr || !player->IsLocalPlayer()) return;
    }
    // These values stand when the unit has no class or the event is 122: the sound's own volume,
    // centred and at normal pitch, whatever the unit's place in the view.
    float volume = sound->mVolume, pan = 0.0f, pitch = 1.0f;
    if (const ZVUnitClass* c = unit.GetClass(); c != nullptr && event != kBuiltEvent) {
        if (event >= 13 && event <= 15)
            c->GetViewPlacementClamped(unit, sound->mVolume, volume, pan, pitch);
        else
            c->GetViewPlacement(unit, sound->mVolume, volume, pan, pitch);
    }
    SESoundManager* engine = ZVComplexUnit::sLoopingSoundEngine;
    if (engine == nullptr) return;
    const uint32_t sample = sound->GetSampleID();
    SESoundDescription description(sample);
    description.mVolume = volume;
    description.mPan = pan;
    description.mPitch = pitch;
    if (sound->mLooping != 0) {
        // The same loop is already assigned, so its volume, pan and pitch are updated in place.
        // Starting it anew on each call would make it begin again from the start.
        if (unit.mLoopingSound == sound) {
            if (unit.mLoopingSoundNode != nullptr) engine->SetSoundParameters(unit.mLoopingSoundNode, volume, pan, pitch, true);
            return;
        }
        // The old loop has to end before the new node is recorded, as the unit keeps a single
        // looping sound.
        unit.StopLoopingSound(false);
        description.mLooping = true;
        SESMInstanceNode* node = sample != RTSSound::kNoSample ? engine->PlayAndReturnReferencedNode(description) : nullptr;
        unit.SetLoopingSound(node, sound);
        // The unit holds its own reference now.
        if (node != nullptr) node->Dereference();
        return;
    }
    if (event == 2) {
        const auto heard = ZVGetUnitEventSoundHooks().mEventTwoHeard;
        if (heard != nullptr && !heard()) return;
    }
    // These events silence the unit's loop even when the sound has no sample to play.
    if (event == 0 || event == 7 || (event >= 13 && event <= 15)) unit.StopLoopingSound(false);
    if (sample != RTSSound::kNoSample) engine->Play(description);
}

// Tests whether a path reaches the tile and returns the distance between the two end tiles, not
// the length walked, so a detour does not raise it. On failure it returns 10000 and sets x and y
// to -1; callers needing the target afterwards must keep a copy.
float ZVUUGetPathDistanceToTile(ZVComplexUnit& unit, int32_t& x, int32_t& y, int32_t tries, bool wallsDoNotBlock)
{
    constexpr uint32_t kPathMode = 11;
    constexpr long kMostTries = 50;
    constexpr float kNoPath = 10000.0f;
    const long ux = unit.GetTileX(), uy = unit.GetTileY();
    const ZVAITerrainView* map = gPathManager.GetTerrainView();
    const auto fail = [&] {
        x = y = -1;
        return kNoPath;
    };
    if (map == nullptr || ux == krtsNoTile || uy == krtsNoTile) return fail();
    long left = std::min<long>(ux, x), right = std::max<long>(ux, x);
    long bottom = std::min<long>(uy, y), top = std::max<long>(uy, y);
    // Widens the search box by half its longer side, at least 1, to leave room for detours. From
    // (10,10) to (30,14) the margin is 10, giving x 0 to 40 and y 0 to 24 before clamping to the
    // map.
    long m = std::max(right - left, top - bottom) / 2;
    if (m <= 1) m = 1;
    const long last = std::max(map->GetWidth() - 1, 0L);
    const auto clamp = [last](long v) { return std::min(std::max(v, 0L), last); };
    left = clamp(left - m);
    right = clamp(right + m);
    bottom = clamp(bottom - m);
    top = clamp(top + m);
    ZVAIBPGModifierWallsDoNotBlock* modifier =
        wallsDoNotBlock ? new ZVAIBPGModifierWallsDoNotBlock(map, &gAIContinentManager) : nullptr;
    std::vector<U2DPoint<long>> path;
    const U2DPoint<long> from(ux, uy), to(x, y);
    gPathManager.FindPathNow(&unit, *map, from, to, U2DRectangle<long>(top, left, right, bottom), path, kPathMode,
                             std::min<long>(std::max(tries, 0), kMostTries), modifier);
    // Gives up this function's reference once the search is over; the modifier must not be used
    // after this.
    if (modifier != nullptr) modifier->Dereference();
    // The path is stored from its far end.
    if (path.empty() || path.front().x != to.x || path.front().y != to.y) return fail();
    return float(from.Distance(to));
}

// All or nothing: with capacity 100 and 60 already held, a load of 40 is taken, while one of 50 is
// refused. The giver is emptied in both cases, so a caller that wants to keep a refused load must
// check the room first.
bool ZVUUTransferCarriedResource(ZVComplexUnit& receiver, ZVComplexUnit& giver)
{
    // No class record keeps a fee for handing a load over.
    constexpr int32_t kHandOverFee = 0;
    const int32_t amount = std::max(giver.mResourceAmount - kHandOverFee, 0);
    const ZVUnitClassUpgrade* stats = receiver.GetStats();
    // Without stats the capacity is 0, so a receiver holding nothing refuses any load above 0.
    const int32_t capacity = stats != nullptr ? stats->mCarryAmount : 0;
    bool took = false;
    if (capacity - receiver.mResourceAmount >= amount) {
        receiver.mResourceAmount += amount;
        receiver.mResourceType = giver.mResourceType;
        took = true;
    }
    giver.mResourceAmount = 0;
    giver.mResourceType = 0;
    return took;
}
