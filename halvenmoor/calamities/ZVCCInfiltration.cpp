#include "halvenmoor/calamities/ZVCCInfiltration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/calamities/ZVCalamityMapQueries.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

using zvcalamity::TileOf;

// A unit class id names a class only within 1 to 2048.
constexpr int32_t kMostUnitClass = 2048;
// Status bit of a dying unit.
constexpr uint32_t kDyingBit = 28;

// The tile at (x, y) where the map holds one and its terrain mesh calls it
// valid, else null.
RTSTile* ValidTileAt(int32_t x, int32_t y)
{
    RTSMap* map = gWorld.GetMap();
    if (map == nullptr || x < 0 || y < 0 || uint32_t(x) >= map->GetWidth() || uint32_t(y) >= map->GetWidth())
        return nullptr;
    if (!map->GetTerrainMesh()->GetIsValidTile((unsigned long)x, (unsigned long)y)) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

// The player whose view the display shows: the minimap's, or (without
// one) the world's local player.
const ZVPlayer* DisplayedPlayer()
{
    const RTSPlayer* shown = gMiniMap != nullptr ? gMiniMap->GetShownPlayer() : gWorld.GetPlayer(gWorld.mLocalPlayer);
    return dynamic_cast<const ZVPlayer*>(shown);
}

void ShowTileOnDisplay(int32_t x, int32_t y)
{
    if (gMiniMap != nullptr) gMiniMap->RevealTile(x, y);
    if (ZVMap* map = ZVGetUnitServices().mMap) map->UpdateTileTexture((unsigned long)x, (unsigned long)y);
}

void HideTileOnDisplay(int32_t x, int32_t y)
{
    if (gMiniMap != nullptr) gMiniMap->ConcealTile(x, y);
    if (ZVMap* map = ZVGetUnitServices().mMap) {
        GETerrainMesh* mesh = map->GetTerrainMesh();
        if (mesh->GetIsValidPoint((unsigned long)x, (unsigned long)y))
            mesh->DereferenceVertex((unsigned long)x, (unsigned long)y);
    }
}

} // namespace

void ZVCCInfiltration::LoadFromRecord(const ZVCalamityTableRecord& record)
{
    ZVLocationCalamityClass::LoadFromRecord(record);
    mRevealRadius = record.ParameterFloat(0);
    // Without a spread time (none, below 0, no number) the circle comes and
    // goes at once.
    const float spread = record.ParameterFloat(1);
    mSpreadTime = spread > 0.0f && std::isfinite(spread) ? spread : 0.0f;
    mHoldTime = float(record.mDuration);
    mUnitClassId = record.mUnitClass;
}

const char* ZVCCInfiltration::RefuseRecord(const ZVCalamityTableRecord& record) const
{
    const float r = record.ParameterFloat(0);
    if (!(r >= 0.0f && r <= kMostRadius)) return "its radius (100) is not from 0 to 127 tiles";
    return nullptr;
}

ZVPlayer* ZVCCInfiltration::PlayerOf(const ZVCalamity& calamity)
{
    if (calamity.mPlayerNumber < 0) return nullptr;
    return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(uint32_t(calamity.mPlayerNumber)));
}

bool ZVCCInfiltration::IsShownToDisplay(const ZVPlayer& player)
{
    const ZVPlayer* shown = DisplayedPlayer();
    return shown != nullptr && (shown == &player || player.IsAlliedWith(shown));
}

float ZVCCInfiltration::RadiusAt(float phaseTime, bool shrinking) const
{
    // Without a spread time: full size until the shrinking's first step.
    if (!(mSpreadTime > 0.0f)) return shrinking && phaseTime > 0.0f ? 0.0f : mRevealRadius;
    const float grown = phaseTime / mSpreadTime * mRevealRadius;
    return shrinking ? mRevealRadius - grown : grown;
}

bool ZVCCInfiltration::HoldsCircle(const ZVCalamity& calamity) const
{
    if (!GivesCircleSight()) return false;
    const float phase = calamity.mFloatPlaceHolder1;
    // Without a spread time the circle is at full size from the start.
    if (calamity.mBoolPlaceHolder1 == 0) return phase > 0.0f || !(mSpreadTime > 0.0f);
    // Shrinking: the full circle is still held on the step the shrinking
    // begins; after that while the radius is above 0.
    return phase == 0.0f || RadiusAt(phase, true) > 0.0f;
}

void ZVCCInfiltration::ApplyCircle(const ZVCalamity& calamity, ZVPlayer& player, float r, bool give, bool display,
                                   bool sight) const
{
    ZVTileList tiles;
    const GE3DPoint& at = calamity.mTargetLocation;
    ZVUUCollectTilesInRadius(at.GetX(), at.GetY(), r, tiles);
    for (const ZVTilePoint& t : tiles) {
        RTSTile* tile = ValidTileAt(t.x, t.y);
        if (tile == nullptr) continue;
        if (give) {
            if (sight) player.AddVisionAtTile(tile, t.x, t.y);
            if (display) ShowTileOnDisplay(t.x, t.y);
        } else {
            if (sight) player.RemoveVisionAtTile(tile, t.x, t.y);
            if (display) HideTileOnDisplay(t.x, t.y);
        }
    }
}

void ZVCCInfiltration::InitializeCalamity(ZVCalamity& calamity)
{
    calamity.mBoolPlaceHolder1 = 0;
    calamity.mFloatPlaceHolder1 = 0.0f;
    calamity.mElapsedTime = 0.0f;
}

void ZVCCInfiltration::RevealArea(ZVCalamity& calamity)
{
    ZVLocationCalamityClass::RevealArea(calamity);
    ZVPlayer* player = PlayerOf(calamity);
    if (player == nullptr) return;
    player->AddVisionAt(calamity.mTargetLocation);
    if (HoldsCircle(calamity))
        ApplyCircle(calamity, *player, RadiusAt(calamity.mFloatPlaceHolder1, calamity.mBoolPlaceHolder1 != 0), true,
                    false);
}

void ZVCCInfiltration::HideArea(ZVCalamity& calamity)
{
    ZVLocationCalamityClass::HideArea(calamity);
    ZVPlayer* player = PlayerOf(calamity);
    if (player == nullptr) return;
    player->RemoveVisionAt(calamity.mTargetLocation);
    if (HoldsCircle(calamity))
        ApplyCircle(calamity, *player, RadiusAt(calamity.mFloatPlaceHolder1, calamity.mBoolPlaceHolder1 != 0), false,
                    false);
}

bool ZVCCInfiltration::Start(ZVCalamity& calamity)
{
    // The target tile's sight came with RevealArea, just before (and so
    // did the circle's, when it is at full size from the start: the
    // display hears of that one now).
    ZVPlayer* player = PlayerOf(calamity);
    if (player == nullptr) return true;
    if (HoldsCircle(calamity) && IsShownToDisplay(*player))
        ApplyCircle(calamity, *player, mRevealRadius, true, true, false);
    // Heard by the casting player alone.
    ZVCalamity::PlaySoundOnce(SoundObject(0), nullptr, ZVCalamity::PlayerBit(calamity.mPlayerNumber));
    CreateCalamityUnit(calamity);
    calamity.StartEffects(mEffectRow);
    return true;
}

bool ZVCCInfiltration::CreateCalamityUnit(ZVCalamity& calamity) const
{
    if (mUnitClassId < 1 || mUnitClassId > kMostUnitClass) return false;
    const GE3DPoint& at = calamity.mTargetLocation;
    ZVComplexUnit* unit = ZVUUCreateUnit(PlayerOf(calamity), mUnitClassId, TileOf(at.GetX()), TileOf(at.GetY()),
                                         false, 0.0f);
    if (unit == nullptr) return false;
    unit->SetConstructionComplete(1, true);
    unit->SetHitPoints(unit->GetMaxHitPoints(), true);
    calamity.SetTargetUnit(unit);
    return true;
}

int32_t ZVCCInfiltration::Update(ZVCalamity& calamity, float dt)
{
    // Without a spread time the circle has nothing to shrink over.
    if (!(mSpreadTime > 0.0f) && calamity.mBoolPlaceHolder1 != 0) return kzvCalamityFinished;
    // A marker killed by others is let go: the calamity runs on without it
    // and holds no dead unit.
    if (const ZVComplexUnit* unit = calamity.GetTargetUnit();
        unit != nullptr && (unit->mHitPoints <= 0 || unit->mFlags.Test(kDyingBit)))
        calamity.SetTargetUnit(nullptr);
    int32_t result = 0;
    // Only the infiltration holds at full size: the blackout ends there.
    if (GivesCircleSight() && mSpreadTime <= calamity.mFloatPlaceHolder1) {
        // At full size.
        if (calamity.mElapsedTime == 0.0f) calamity.StopFirstSound();
        calamity.mElapsedTime += dt;
        // The circle shrinks once held long enough, whether or not its
        // player is still in the game (it would otherwise never end).
        if (calamity.mElapsedTime >= mHoldTime) {
            calamity.mBoolPlaceHolder1 = 1;
            calamity.mFloatPlaceHolder1 = 0.0f;
            if (HasSound(1)) calamity.PlaySecondSound(SoundObject(1), true);
        }
    } else {
        result = UpdateRevealRadius(calamity, dt);
    }
    if (HasSound(0)) UpdateSoundInstance(calamity, SoundObject(0), -1.0f, 4.0f, true);
    if (HasSound(1)) UpdateSoundInstance(calamity, SoundObject(1), -1.0f, 4.0f, false);
    return result;
}

int32_t ZVCCInfiltration::UpdateRevealRadius(ZVCalamity& calamity, float dt)
{
    ZVPlayer* player = PlayerOf(calamity);
    const bool display = player != nullptr && IsShownToDisplay(*player);
    const bool shrinking = calamity.mBoolPlaceHolder1 != 0;
    // The circle given last goes, the new one comes: the player sees the
    // current circle only.
    if (HoldsCircle(calamity)) {
        const float r = RadiusAt(calamity.mFloatPlaceHolder1, shrinking);
        calamity.mFloatPlaceHolder2 = r;
        if (player != nullptr) ApplyCircle(calamity, *player, r, false, display);
    }
    calamity.mFloatPlaceHolder1 = std::min(calamity.mFloatPlaceHolder1 + dt, mSpreadTime);
    int32_t result = 0;
    if (HoldsCircle(calamity)) {
        if (player != nullptr) ApplyCircle(calamity, *player, RadiusAt(calamity.mFloatPlaceHolder1, shrinking), true, display);
    } else if (shrinking) {
        result = kzvCalamityFinished;
    }
    if (gMiniMap != nullptr) gMiniMap->RequestImmediateFlush();
    return result;
}

void ZVCCInfiltration::Finish(ZVCalamity& calamity)
{
    EndEffectsAndSounds(calamity, false);
    // A calamity ended before its circle shrank to nothing gives its sight
    // back now; HideArea, which follows, then takes only the target tile's.
    if (HoldsCircle(calamity)) {
        ZVPlayer* player = PlayerOf(calamity);
        if (player != nullptr)
            ApplyCircle(calamity, *player, RadiusAt(calamity.mFloatPlaceHolder1, calamity.mBoolPlaceHolder1 != 0),
                        false, IsShownToDisplay(*player));
        calamity.mBoolPlaceHolder1 = 1;
        calamity.mFloatPlaceHolder1 = mSpreadTime;
    }
    ZVComplexUnit* unit = calamity.GetTargetUnit();
    if (unit == nullptr) return;
    auto* owner = dynamic_cast<ZVPlayer*>(unit->GetOwner());
    if (unit->mHitPoints > 0 && !unit->mFlags.Test(kDyingBit)) unit->Die(false, false, false, false, 0);
    if (owner != nullptr) owner->DeselectUnit(unit);
    calamity.SetTargetUnit(nullptr);
}

bool ZVCCInfiltration::IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit*, int32_t x, int32_t y) const
{
    if (caster != nullptr && (caster->mHitPoints < 1 || caster->mFlags.Test(kDyingBit))) return false;
    const RTSMap* map = gWorld.GetMap();
    if (map == nullptr || x < 0 || y < 0 || uint32_t(x) >= map->GetWidth() || uint32_t(y) >= map->GetWidth())
        return false;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y)) != nullptr;
}

int32_t ZVCCBlackout::UpdateRevealRadius(ZVCalamity& calamity, float dt)
{
    if (calamity.mBoolPlaceHolder1 != 0 || calamity.mFloatPlaceHolder1 > 0.0f)
        BlackOut(calamity, RadiusAt(calamity.mFloatPlaceHolder1, false));
    calamity.mFloatPlaceHolder1 += dt;
    // Once the circle reaches its full size it blacks out the whole circle
    // and ends (a phase that lands exactly on the spread time ends too,
    // rather than holding and growing again without end).
    if (!(calamity.mFloatPlaceHolder1 < mSpreadTime)) {
        calamity.mFloatPlaceHolder1 = mSpreadTime;
        BlackOut(calamity, mRevealRadius);
        return kzvCalamityFinished;
    }
    return 0;
}

void ZVCCBlackout::BlackOut(const ZVCalamity& calamity, float r) const
{
    const ZVPlayer* caster = PlayerOf(calamity);
    if (caster == nullptr) return;
    std::vector<ZVPlayer*> affected;
    for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
            player != nullptr && caster->MatchesRelation(player, mTargetRelation))
            affected.push_back(player);
    if (affected.empty()) return;
    ZVMap* map = gWorld.GetGameMap();
    const ZVPlayer* shown = DisplayedPlayer();
    ZVTileList tiles;
    const GE3DPoint& at = calamity.mTargetLocation;
    ZVUUCollectTilesInRadius(at.GetX(), at.GetY(), r, tiles);
    for (const ZVTilePoint& t : tiles) {
        RTSTile* tile = ValidTileAt(t.x, t.y);
        if (tile == nullptr) continue;
        for (ZVPlayer* player : affected) {
            const uint32_t slot = RTSPlayerSlot(player);
            // 1: explored, not in sight now.
            if (tile->GetVisibilityCount(slot) != 1) continue;
            if (map != nullptr) gDoppelgangerManager.RemovePlayerImagesAt(*map, t.x, t.y, player);
            tile->SetVisibilityCount(0, slot);
            if (player == shown) HideTileOnDisplay(t.x, t.y);
        }
    }
}
