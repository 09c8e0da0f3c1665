/*
 * Runs a simple unit from creation through its moves over the map to its removal, and reads and
 * writes its saved form. Initialize fills a blank unit and MoveOnMap keeps its tile, region entry,
 * sight, minimap mark and position in step; RemoveFromWorld undoes these and gives up effects,
 * icons and media. World, players and effects are reached through one shared ZVUnitServices, whose
 * pointers may be null and are tested before use. Save and Load pass the same field visitors a
 * writer or a reader, so the order of fields is written once. After Load, hit points are still a
 * fraction until RestoreHitPoints runs with the class set.
 */
#include "halvenmoor/units/ZVUnit.h"

#include <cmath>
#include <cstdio>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The result code CountField fails a reading archive with when a count is refused.
constexpr long kBadData = 9;

// Compares major first, and minor only when the majors are equal: 3.0 counts as at least 2.5,
// while 2.4 does not.
bool AtLeast(uint32_t major, uint32_t minor, uint32_t wantMajor, uint32_t wantMinor)
{
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

// Bytes left to read in a file that can tell; "unknown" is as many as asked.
uint64_t BytesLeft(FSFile& file)
{
    // A file of another kind gives a null pointer here and so counts as unknown, which leaves the
    // cap as the sole limit on a count.
    auto* named = dynamic_cast<FSFileSpec*>(&file);
    uint32_t length = 0;
    int32_t position = 0;
    if (named == nullptr || named->GetLength(length) != 0 || named->GetPosition(position) != 0 || position < 0)
        return UINT64_MAX;
    // A position past the end gives 0; the plain unsigned subtraction would wrap round to a huge
    // number of bytes.
    return uint32_t(position) <= length ? length - uint32_t(position) : 0;
}

// A count field: on reading, refused above the cap or beyond the bytes left
// (each item taking at least itemBytes).
template <class Archive>
bool CountField(Archive& a, FSFile& file, uint32_t& count, uint32_t cap, uint32_t itemBytes)
{
    a(count);
    if (a.GetResult() != 0) return false;
    // With 500 bytes left, a count of 100 entries of at least 12 bytes needs 1200 and is refused.
    // Callers size their containers only after this test, so a damaged count cannot ask for a huge
    // allocation.
    if (Archive::kLoading && (count > cap || uint64_t(count) * itemBytes > BytesLeft(file))) {
        a.Fail(kBadData);
        return false;
    }
    return true;
}

} // namespace

ZVUnitServices& ZVGetUnitServices()
{
    // Built on the first call and shared by every unit. The caller gets a reference, so services
    // are installed by assigning to its fields.
    static ZVUnitServices services;
    return services;
}

ZVUnit::ZVUnit()
{
    Reset();
    ResetGameState();
    // Initialize and InitializeComplex take a reference only when they find the count at 0, so a
    // new unit must start there.
    SetReferenceCountToZeroWithoutDeleting();
}

ZVUnit::~ZVUnit()
{
    // After OnLastReference the unit is already invalid and this step is skipped; a unit deleted
    // directly still passes through it.
    if (GetIsValid()) SetIsValid(false);
    ReleaseWorldLink();
}

// Puts the fields back to their blank values without calling any service. The lists are merely
// emptied, so effect instances and icon textures still held must be given up before, by
// ClearEventEffects and ReleaseSpellIcons, as RemoveFromWorld does.
void ZVUnit::ResetGameState()
{
    mClass = nullptr;
    mComplexUnit = nullptr;
    mStats = nullptr;
    mResourceType = mDecayState = 0;
    mExtraValue = 0;
    mHitPoints = mResourceAmount = mDecayDuration = mDecayTimeLeft = mExtraHitPoints = 0;
    mPosition = GE3DPoint(0, 0, 0);
    mHeading = 0;
    mSavedFloat = 0;
    mRenderSlot = -1;
    mFlags = mSavedByte = 0;
    mSpellIcons.clear();
    // A unit made again in a released one's place shows none of its events.
    mEventEffects.clear();
    mColor = GEColor(1.0f, 1.0f, 1.0f);
    mSavedHitPointFraction = 0;
    mHitPointsPending = false;
}

void ZVUnit::ResetToBlank()
{
    ResetGameState();
    Reset();
    // ResetGameState leaves this one alone. Relaxed order is enough because the value stands by
    // itself and publishes no other data to the thread that reads it.
    mLastCommandTime.store(0, std::memory_order_relaxed);
    SetIsValid(false);
}

void ZVUnit::Initialize(ZVUnitClass* unitClass, float x, float y, RTSPlayer* owner)
{
    ZVUnitServices& services = ZVGetUnitServices();
    // Tiles are centred on whole coordinates, so this rounds to the nearest: 11.4 gives tile 11
    // and 11.5 gives 12. The floor keeps that right below zero, where a bare cast would turn -0.6
    // into 0 instead of -1.
    const int32_t tileX = int32_t(std::floor(x + 0.5f));
    const int32_t tileY = int32_t(std::floor(y + 0.5f));
    RTSUnit::Initialize(false);
    // Has to come before the class and stats are set, since it clears both.
    ResetGameState();
    if (GetReferenceCount() == 0) Reference();
    SetOwner(owner);
    mClass = unitClass;
    if (unitClass != nullptr && services.mGetUpgrade != nullptr) mStats = services.mGetUpgrade(owner, unitClass->mId);
    // With onMap false the unit enters no tile list or region table, and the height of -10000
    // makes MoveOnMap store the point as given, without snapping it to the terrain.
    MoveOnMap(tileX, tileY, x, y, -10000.0f, false);
    // Each unit made outside the editor takes one draw from the shared lock-step generator, scaled
    // to a full turn in radians. An extra or missing draw would shift every later value, so
    // machines in one game must agree on it. In the editor the heading stays 0.
    if (!services.mEditorMode && services.mRandom != nullptr)
        mHeading = float(services.mRandom->Generate()) * 6.2831854f;
}

ZVUnit* ZVUnit::CreateSimpleUnit(ZVUnitClass* unitClass, float x, float y, RTSPlayer* owner)
{
    auto* unit = new ZVUnit();
    unit->Initialize(unitClass, x, y, owner);
    // The second move finds the tile already set by Initialize and so changes just the position,
    // now at terrain height. It too passes onMap false, so the new unit is still in no tile list
    // when it is returned.
    if (ZVMap* map = ZVGetUnitServices().mMap) {
        GE3DPoint point(x, y, 0.0f);
        map->SnapPointToTerrain(point);
        unit->MoveOnMap(int32_t(std::floor(x + 0.5f)), int32_t(std::floor(y + 0.5f)), point.GetX(), point.GetY(),
                        point.GetZ(), false);
    }
    // RemoveFromWorld gives this use back through RemoveMediaUse.
    if (unitClass != nullptr) unitClass->AddMediaUse();
    return unit;
}

void ZVUnit::MoveOnMap(int32_t tileX, int32_t tileY, float x, float y, float z, bool onMap)
{
    ZVMap* map = ZVGetUnitServices().mMap;
    // Within one tile the lists, the region entry, the sight and the minimap stay right as they
    // are; OnMoved alone is told, with false for no change of tile.
    if (tileX == GetTileX() && tileY == GetTileY()) {
        if (onMap) OnMoved(GetTile(), GetTile(), x, y, false);
    } else {
        const int32_t oldX = GetTileX();
        const int32_t oldY = GetTileY();
        RTSTile* oldTile = GetTile();
        RTSTile* tile = nullptr;
        // Negative tiles are sorted out before the cast, which would turn them into huge unsigned
        // numbers. A unit off the map gets a null tile.
        if (map != nullptr && tileX >= 0 && tileY >= 0) tile = map->GetTileAt((unsigned long)tileX, (unsigned long)tileY);
        // A one-tile unit that stays in its region of the map's unit region
        // table keeps its entry there.
        bool sameRegion = false;
        if (const RTSRegionTable<ZVComplexUnit*>* regions = map != nullptr ? map->GetUnitRegions() : nullptr;
            regions != nullptr && tile != nullptr && oldTile != nullptr && mClass != nullptr &&
            mClass->mTileSize <= 1 && oldX >= 0 && oldY >= 0) {
            // Whole-number division gives the region: with a size of 8, a step from tile 9 to 15
            // stays in region 1, while 15 to 16 goes on to region 2 and needs the entry moved.
            const int32_t size = regions->GetRegionSize();
            sameRegion = oldX / size == tileX / size && oldY / size == tileY / size;
        }
        if (onMap) MoveSight(oldX, oldY, tileX, tileY);
        // The class is handed the unit alone, so it must be taken out while the unit still holds
        // its old tile and position, and put in again below once the new ones are set.
        if (onMap && oldTile != nullptr && mClass != nullptr) {
            if (!sameRegion) mClass->RemoveFromRegionTable(*this);
            mClass->RemoveFromTile(*this);
        }
        SetTilePosition(tileX, tileY);
        SetTile(tile);
        if (onMap) OnMoved(oldTile, tile, x, y, true);
        if (onMap && tile != nullptr && mClass != nullptr) {
            mClass->AddToTile(*this);
            if (!sameRegion) mClass->AddToRegionTable(*this);
        }
        if (onMap && gMiniMap != nullptr) gMiniMap->UpdateUnitPosition(*this, oldX, oldY, tileX, tileY, false);
    }
    // A value of -10000 in x or z asks for the point to be stored unchanged. Otherwise the map
    // supplies the point from x and y, and the z passed in is not used.
    if (x != -10000.0f && z != -10000.0f && map != nullptr) {
        GE3DPoint point(x, y, 0.0f);
        map->SnapPointToTerrain(point);
        mPosition = point;
    } else {
        mPosition = GE3DPoint(x, y, z);
    }
}

// Gives up what the unit holds while its class, owner and tile are still set, and leaves the
// engine unit's own removal to the end.
void ZVUnit::RemoveFromWorld(uint8_t mode)
{
    ZVUnitServices& services = ZVGetUnitServices();
    ClearEventEffects();
    ReleaseSpellIcons();
    if (mClass != nullptr) {
        // Gives back the use that CreateSimpleUnit added, with the time of release, or 0 when no
        // clock is installed.
        mClass->RemoveMediaUse(services.mNowMs != nullptr ? services.mNowMs() : 0);
        if (services.mReleaseClassMedia != nullptr)
            services.mReleaseClassMedia(GetOwner(), mClass->mId, mode != 0 && !services.mSecondEditorSwitch);
    }
    // The minimap's mark holds the unit: it goes first.
    if (gMiniMap != nullptr && GetTileX() != krtsOffMap)
        gMiniMap->UpdateUnitPosition(*this, GetTileX(), GetTileY(), krtsOffMap, krtsOffMap, true);
    mHitPoints = 0;
    if (mClass != nullptr) mClass->RemoveFromRegionTable(*this);
    // A unit placed with onMap false has a tile but is not in that tile's list, hence the test
    // before taking it out.
    if (GetTile() != nullptr && mClass != nullptr && GetTile()->ContainsUnit(this)) mClass->RemoveFromTile(*this);
    // The qualified name matters: the virtual Remove of this class calls RemoveFromWorld and would
    // recurse without end.
    RTSUnit::Remove();
}

void ZVUnit::OnLastReference()
{
    if (GetIsValid()) SetIsValid(false);
    ReleaseWorldLink();
    SetReferenceCountToZeroWithoutDeleting();
    // The unit must have been made with new, and neither this method nor its caller may touch it
    // after this line.
    delete this;
}

int32_t ZVUnit::GetMaxHitPoints() const
{
    // Extra hit points are added to the class's value, not the upgrade's: with 100 in the class,
    // 150 in the upgrade and 20 extra, the result is 120.
    if (mExtraHitPoints != 0) return (mClass != nullptr ? mClass->mMaxHitPoints : 0) + mExtraHitPoints;
    if (mStats != nullptr) return mStats->mMaxHitPoints;
    return mClass != nullptr ? mClass->mMaxHitPoints : 0;
}

float ZVUnit::GetAttack() const { return mStats != nullptr ? mStats->mAttack : 0.0f; }

void ZVUnit::ChangeDisguise(uint8_t disguise)
{
    ZVUnitServices& services = ZVGetUnitServices();
    if (mClass != nullptr && services.mAcquireClassMedia != nullptr)
        services.mAcquireClassMedia(GetOwner(), mClass->mId, disguise != 0);
}

// Carries state over to a unit that may be of another class, so hit points go across as a share of
// the maximum. This unit's class and stats must be set first, as the new maximum comes from them.
void ZVUnit::CopyStateFrom(RTSUnit& otherUnit, uint32_t argument)
{
    auto& other = static_cast<ZVUnit&>(otherUnit);
    mResourceType = other.mResourceType;
    // Taken over before the hit points are worked out, because GetMaxHitPoints counts the extra.
    // It is dropped again if it would leave a maximum of 0 or less.
    if (other.mExtraHitPoints != 0) {
        mExtraHitPoints = other.mExtraHitPoints;
        if (GetMaxHitPoints() <= 0) mExtraHitPoints = 0;
    }
    // For example, 30 of 120 hit points copied to a unit with a maximum of 200 gives 200 * 30 /
    // 120 = 50, rounded to the nearest.
    const int32_t otherMax = other.GetMaxHitPoints();
    // A maximum of 0 gives no share to carry over.
    mHitPoints = otherMax > 0
                     ? int32_t(std::floor(float(GetMaxHitPoints()) * float(other.mHitPoints) / float(otherMax) + 0.5f))
                     : 0;
    if (mClass != nullptr && (mClass->mKind == 6 || mClass->mKind == 22)) mResourceAmount = other.mResourceAmount;
    mExtraValue = other.mExtraValue;
    mPosition = other.mPosition;
    mHeading = other.mHeading;
    mSavedFloat = other.mSavedFloat;
    mColor = other.mColor;
    mSavedByte = other.mSavedByte;
    // Adding an icon once per use rebuilds its count and merges it with a matching icon already
    // here; textures are asked for just once per new entry.
    for (const ZVUSpellIcon& icon : other.mSpellIcons)
        for (uint32_t i = 0; i < icon.mCount; ++i) AddIcon(icon.mCalamityId, icon.mTemplateId);
    RTSUnit::CopyStateFrom(otherUnit, argument);
}

// Turns the fraction read by Load into hit points, once. Without a class it returns with the
// fraction still pending, so a later call can finish the work.
long ZVUnit::RestoreHitPoints()
{
    if (mClass == nullptr || !mHitPointsPending) return 0;
    mHitPointsPending = false;
    const float fraction = mSavedHitPointFraction;
    // Converting a NaN or infinite product to an integer is undefined, so such a fraction ends
    // here as 0 hit points.
    if (!std::isfinite(fraction)) {
        mHitPoints = 0;
        return 0;
    }
    const int32_t maximum = mStats != nullptr ? mStats->mMaxHitPoints : mClass->mMaxHitPoints;
    // Extra hit points are left out, as they are when saving, so the two conversions cancel: 130
    // of 100 is saved as 1.3 and comes back as 130.
    mHitPoints = int32_t(std::floor(float(maximum) * fraction + 0.00001f + 0.5f));
    // Rounding must not kill a living unit: 0.001 of 200 is 0.2 and rounds to 0, so it is raised
    // to 1.
    if (mHitPoints == 0 && fraction != 0.0f) mHitPoints = 1;
    return 0;
}

long ZVUnit::RepairPointers(uint32_t major, uint32_t minor)
{
    ZVUnitServices& services = ZVGetUnitServices();
    // Reading the icons fills the list without asking for textures, so each entry's textures are
    // requested here.
    for (const ZVUSpellIcon& icon : mSpellIcons)
        if (services.mLoadIconTextures != nullptr) services.mLoadIconTextures(icon.mCalamityId, icon.mTemplateId);
    // A NaN heading from the file would spread into every calculation made with it.
    if (std::isnan(mHeading)) mHeading = 0;
    return RTSUnit::RepairPointers(major, minor);
}

// Tells whether there is nothing to gather from the unit. Having no hit points rules out every
// kind but 1, and the amount left matters only when the class's resource type is 3; other
// gatherable units do not run out here.
bool ZVUnit::IsExhaustedFor(const ZVUnit* asker) const
{
    if (mClass == nullptr) return true;
    if (mClass->mIsGatherable == 0) return true;
    if (mHitPoints <= 0 && mClass->mKind != 1) return true;
    if (mClass->mResourceType != 3) return false;
    if (mResourceAmount == 0) return true;
    if (asker == nullptr) return false;
    return false;
}

// The ids are stored only for a new key. A key already present keeps its own ids and gains one
// use, so each add needs its own RemoveEventEffect.
void ZVUnit::AddEventEffect(const std::vector<uint32_t>& instanceIds, uint32_t key)
{
    auto it = mEventEffects.find(key);
    if (it == mEventEffects.end()) it = mEventEffects.emplace(key, ZVUnitEventEffect{instanceIds, 0}).first;
    ++it->second.mUseCount;
}

void ZVUnit::RemoveEventEffect(uint32_t key)
{
    auto it = mEventEffects.find(key);
    if (it == mEventEffects.end()) return;
    // The instances go with the last use: a count of 3 drops to 2 and they stay, while at 1 they
    // are removed along with the entry.
    if (it->second.mUseCount > 1) {
        --it->second.mUseCount;
        return;
    }
    ZVUnitServices& services = ZVGetUnitServices();
    for (uint32_t id : it->second.mInstanceIds)
        if (services.mRemoveEffectInstance != nullptr) services.mRemoveEffectInstance(id);
    mEventEffects.erase(it);
}

void ZVUnit::DropEventEffects(const std::vector<uint32_t>& keys)
{
    // Tests the index before lowering it, so an empty list ends at once and the unsigned index
    // never wraps inside the loop.
    for (size_t i = keys.size(); i-- > 0;) RemoveEventEffect(keys[i]);
}

void ZVUnit::RemoveEventEffectInstances(uint32_t key)
{
    auto it = mEventEffects.find(key);
    if (it == mEventEffects.end()) return;
    ZVUnitServices& services = ZVGetUnitServices();
    for (uint32_t id : it->second.mInstanceIds)
        if (services.mRemoveEffectInstance != nullptr) services.mRemoveEffectInstance(id);
    // Emptied so that a later RemoveEventEffect or ClearEventEffects does not remove the same
    // instances a second time.
    it->second.mInstanceIds.clear();
}

bool ZVUnit::IsClaimableBy(const RTSPlayer* player) const
{
    constexpr uint32_t kUnclaimableSet = 176;
    if (mHitPoints > 0 || GetOwner() == player) return false;
    if (ZVGetStance(player, GetOwner()) == 0) return false;
    return mClass == nullptr || !mClass->IsInUnitSet(kUnclaimableSet);
}

void ZVUnit::FindTileInArea(int32_t area, int32_t margin, int32_t& tileX, int32_t& tileY) const
{
    // Written first, so that every early return, and a search that finds nothing, leaves the
    // unit's own tile as the answer.
    tileX = GetTileX();
    tileY = GetTileY();
    ZVUnitServices& services = ZVGetUnitServices();
    if (services.mTileAreaNumber == nullptr) return;
    if (services.mTileAreaNumber(tileX, tileY) == area) return;
    const int32_t side = mClass != nullptr ? mClass->mTileSize : 1;
    if (side <= 1) return;
    // The width bounds both axes, so the map is taken to be square. Without a map the side is 0
    // and no tile passes.
    const int32_t mapSide = services.mMap != nullptr ? int32_t(services.mMap->GetWidth()) : 0;
    // A footprint of 3 at x = 10 with a margin of 1 is searched from 9 to 13.
    for (int32_t x = tileX - margin; x <= tileX + side + margin - 1; ++x)
        for (int32_t y = tileY - margin; y <= tileY + side + margin - 1; ++y) {
            if (x < 0 || y < 0 || x >= mapSide || y >= mapSide) continue;
            if (services.mTileAreaNumber(x, y) != area) continue;
            tileX = x;
            tileY = y;
            return;
        }
}

void ZVUnit::InitializeComplex(ZVUnitClass* unitClass, RTSPlayer* owner)
{
    RTSUnit::Initialize(true);
    ResetGameState();
    // The cast is valid only when this object really is a ZVComplexUnit, so the method may be
    // called from that class alone. It follows ResetGameState, which clears the pointer.
    mComplexUnit = static_cast<ZVComplexUnit*>(this);
    if (GetReferenceCount() == 0) Reference();
    SetOwner(owner);
    mClass = unitClass;
    ZVUnitServices& services = ZVGetUnitServices();
    if (unitClass != nullptr && services.mGetUpgrade != nullptr) mStats = services.mGetUpgrade(owner, unitClass->mId);
    mResourceType = 0;
    mResourceAmount = 0;
    mHitPoints = 0;
    mDecayState = 0;
}

void ZVUnit::ClearEventEffects()
{
    ZVUnitServices& services = ZVGetUnitServices();
    for (const auto& [key, effect] : mEventEffects)
        for (uint32_t id : effect.mInstanceIds)
            if (services.mRemoveEffectInstance != nullptr) services.mRemoveEffectInstance(id);
    mEventEffects.clear();
}

// Icons are counted rather than repeated. A nonzero calamity id identifies an icon by itself and
// its template id is stored as 0; with calamity id 0 the template id decides.
void ZVUnit::AddIcon(int32_t calamityId, int32_t templateId)
{
    for (ZVUSpellIcon& icon : mSpellIcons)
        if (icon.mCalamityId == calamityId && (calamityId != 0 || icon.mTemplateId == templateId)) {
            ++icon.mCount;
            return;
        }
    mSpellIcons.push_back({calamityId, calamityId != 0 ? 0 : templateId, 1});
    ZVUnitServices& services = ZVGetUnitServices();
    if (services.mLoadIconTextures != nullptr) services.mLoadIconTextures(calamityId, templateId);
}

void ZVUnit::RemoveIcon(int32_t calamityId, int32_t templateId)
{
    for (auto it = mSpellIcons.begin(); it != mSpellIcons.end(); ++it) {
        if (it->mCalamityId != calamityId || (calamityId == 0 && it->mTemplateId != templateId)) continue;
        if (--it->mCount == 0) {
            ZVUnitServices& services = ZVGetUnitServices();
            if (services.mUnloadIconTextures != nullptr) services.mUnloadIconTextures(it->mCalamityId, it->mTemplateId);
            mSpellIcons.erase(it);
        }
        // Leaves right after the match, since the erase has made the iterator invalid.
        return;
    }
}

void ZVUnit::AddCalamityIcon(int32_t calamityId) { AddIcon(calamityId, 0); }
void ZVUnit::AddAreaEffectIcon(int32_t templateId) { AddIcon(0, templateId); }
void ZVUnit::RemoveCalamityIcon(int32_t calamityId) { RemoveIcon(calamityId, 0); }
void ZVUnit::RemoveAreaEffectIcon(int32_t templateId) { RemoveIcon(0, templateId); }

void ZVUnit::ReleaseSpellIcons()
{
    ZVUnitServices& services = ZVGetUnitServices();
    // One unload per entry whatever its count, to match the single load AddIcon made for it.
    for (size_t i = mSpellIcons.size(); i-- > 0;)
        if (services.mUnloadIconTextures != nullptr)
            services.mUnloadIconTextures(mSpellIcons[i].mCalamityId, mSpellIcons[i].mTemplateId);
    mSpellIcons.clear();
}

void ZVUnit::AppendShortDescription(UWideString& text) const
{
    RTSUnit::AppendShortDescription(text);
    char line[160];
    std::snprintf(line, sizeof line, "res %d / %d:obj %d:hp %d:", mResourceType, mResourceAmount,
                  mClass != nullptr ? mClass->mId : -1, mHitPoints);
    text += line;
}

void ZVUnit::AppendDescription(UWideString& text) const
{
    const bool simple = mComplexUnit == nullptr;
    if (simple) text += "\n======] SIMPLE UNIT [======\n";
    RTSUnit::AppendDescription(text);
    char line[256];
    if (simple) {
        // A name too long for the buffer is cut off by snprintf, never written past its end.
        std::snprintf(line, sizeof line, "Object Type and Name: %d, %s\n", mClass != nullptr ? mClass->mId : -1,
                      mClass != nullptr ? static_cast<const char*>(mClass->GetName()) : "");
        text += line;
    }
    if (mResourceType != 0) {
        std::snprintf(line, sizeof line, "Resource Type/Amount:%d / %d\n", mResourceType, mResourceAmount);
        text += line;
    }
    const int32_t maximum = GetMaxHitPoints();
    std::snprintf(line, sizeof line, "Health: %d / %d (%.2f%%)\n", mHitPoints, maximum,
                  maximum != 0 ? double(mHitPoints) * 100.0 / double(maximum) : 0.0);
    text += line;
}

// Reads or writes by the same calls in the same order, so a field moved or added here changes the
// file format both ways.
template <class Archive>
long ZVUnit::VisitSaved(Archive& a, uint32_t major, uint32_t minor)
{
    a(mResourceType);
    float fraction = 0.0f;
    if (!Archive::kLoading) {
        // The same maximum the load converts the share back with.
        const int32_t maximum = mStats != nullptr ? mStats->mMaxHitPoints : mClass != nullptr ? mClass->mMaxHitPoints : 0;
        fraction = maximum != 0 ? float(mHitPoints) / float(maximum) : 0.0f;
    }
    // The share of the maximum the unit had: none to a few times over (a
    // unit above its class's maximum), never one the maximum cannot take.
    a.Float(fraction, FSFloatRange{-16.0f, 16.0f});
    // The hit points are not set yet, because the maximum needs the class; RestoreHitPoints does
    // it later.
    if (Archive::kLoading) {
        mSavedHitPointFraction = fraction;
        mHitPointsPending = true;
    }
    a(mResourceAmount);
    // Holds a place in the format: written as 0, and dropped on reading.
    uint32_t reserved = 0;
    a(reserved);
    a(mDecayState);
    a(mDecayTimeLeft);
    a(mDecayDuration);
    float r = mColor.GetRed(), g = mColor.GetGreen(), b = mColor.GetBlue();
    a(r);
    a(g);
    a(b);
    if (Archive::kLoading) mColor = GEColor(r, g, b);
    a(mSavedByte);
    // Bit 4 marks a unit the screen's picker holds this frame: the screen's
    // state, not the unit's. It is never written (a load clears it), so a
    // saved file does not depend on what was drawn when it was made.
    uint8_t flags = uint8_t(mFlags & ~4);
    a(flags);
    if (Archive::kLoading) mFlags = flags;
    (void)major;
    (void)minor;
    return a.GetResult();
}

namespace {

// The variable parts of the saved form, read and written on their own so
// that their counts can be checked against the file.
template <class Archive>
long VisitRest(ZVUnit& u, Archive& a, FSFile& file, uint32_t major, uint32_t minor)
{
    // Event effects.
    uint32_t entries = uint32_t(u.mEventEffects.size());
    // The smallest entry is a key, a use count and an id count of 4 bytes each, hence 12.
    if (!CountField(a, file, entries, kzvMaxSavedEventEffects, 12)) return a.GetResult();
    if (Archive::kLoading) {
        // Removes the instances the unit still has before the entries from the file take their
        // place.
        u.ClearEventEffects();
        for (uint32_t i = 0; i < entries; ++i) {
            uint32_t key = 0;
            ZVUnitEventEffect effect;
            uint32_t ids = 0;
            a(key);
            a(effect.mUseCount);
            if (!CountField(a, file, ids, kzvMaxSavedEffectIds, 4)) return a.GetResult();
            effect.mInstanceIds.resize(ids);
            for (uint32_t& id : effect.mInstanceIds) a(id);
            if (a.GetResult() != 0) return a.GetResult();
            // If a key occurs twice in the file, the later entry replaces the earlier one.
            u.mEventEffects[key] = std::move(effect);
        }
    } else {
        for (auto& [key, effect] : u.mEventEffects) {
            uint32_t k = key;
            uint32_t ids = uint32_t(effect.mInstanceIds.size());
            a(k);
            a(effect.mUseCount);
            a(ids);
            for (uint32_t& id : effect.mInstanceIds) a(id);
        }
    }
    uint8_t flag2 = (u.mFlags & 2) != 0 ? 1 : 0;
    a(flag2);
    // This byte has the last word on the bit of value 2: flags of 3 followed by a byte of 0 end as
    // 1.
    if (Archive::kLoading && a.GetResult() == 0) u.mFlags = uint8_t(flag2 != 0 ? (u.mFlags | 2) : (u.mFlags & ~2));
    a(u.mExtraHitPoints);

    // Status icons.
    const bool withTemplate = AtLeast(major, minor, 2, 5);
    uint32_t icons = uint32_t(u.mSpellIcons.size());
    if (!CountField(a, file, icons, kzvMaxSavedIcons, withTemplate ? 12 : 8)) return a.GetResult();
    if (Archive::kLoading) {
        // Read into a list of its own, so a failure halfway leaves the unit's icons as they were.
        std::vector<ZVUSpellIcon> read;
        for (uint32_t i = 0; i < icons; ++i) {
            ZVUSpellIcon icon;
            a(icon.mCalamityId);
            if (withTemplate) a(icon.mTemplateId);
            a(icon.mCount);
            if (a.GetResult() != 0) return a.GetResult();
            // Entries with calamity id 0, the area-effect icons, are read to keep the place in the
            // file but are not kept.
            if (icon.mCalamityId != 0) read.push_back(icon);
        }
        u.mSpellIcons = std::move(read);
    } else {
        for (ZVUSpellIcon& icon : u.mSpellIcons) {
            a(icon.mCalamityId);
            if (withTemplate) a(icon.mTemplateId);
            a(icon.mCount);
        }
    }
    float px = u.mPosition.GetX(), py = u.mPosition.GetY(), pz = u.mPosition.GetZ();
    a(px);
    a(py);
    a(pz);
    if (Archive::kLoading) u.mPosition.SetXYZ(px, py, pz);
    a(u.mHeading);
    // In forms before 2.2 the field is absent and keeps the value it had.
    if (AtLeast(major, minor, 2, 2)) a(u.mSavedFloat);
    return a.GetResult();
}

} // namespace

long ZVUnit::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    // The engine unit's part comes first in the file, and the first failure ends the save with its
    // result.
    if (const long result = RTSUnit::Save(major, minor, file); result != 0) return result;
    FSFieldWriter writer(file);
    if (const long result = VisitSaved(writer, major, minor); result != 0) return result;
    return VisitRest(*this, writer, file, major, minor);
}

long ZVUnit::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    long result = RTSUnit::Load(major, minor, file);
    if (result == 0) {
        FSFieldReader reader(file);
        result = VisitSaved(reader, major, minor);
        if (result == 0) result = VisitRest(*this, reader, file, major, minor);
    }
    // Done on every path, failed loads included, because the flags byte in a file may carry the
    // picker's bit.
    mFlags = uint8_t(mFlags & ~4);
    return result;
}

int64_t ZVUnit::GetDistanceToUnit(const ZVUnit& other, int32_t& x, int32_t& y) const
{
    x = other.GetTileX();
    y = other.GetTileY();
    auto d2 = [this](int32_t tx, int32_t ty) {
        // Widened to 64 bits before subtracting, so neither the difference nor the squares can
        // overflow.
        const int64_t dx = int64_t(tx) - GetTileX();
        const int64_t dy = int64_t(ty) - GetTileY();
        return dx * dx + dy * dy;
    };
    int64_t best = d2(x, y);
    const int32_t side = other.GetClass() != nullptr ? other.GetClass()->mTileSize : 1;
    if (side < 2) return best;
    const int32_t x0 = other.GetTileX();
    const int32_t y0 = other.GetTileY();
    for (int32_t tx = x0; tx < x0 + side; ++tx)
        for (int32_t ty = y0; ty < y0 + side; ++ty) {
            const bool border = tx == x0 || tx == x0 + side - 1 || ty == y0 || ty == y0 + side - 1;
            // From (10, 5) to a footprint of 3 at (3, 4), the unit's own tile gives 49 + 1 = 50,
            // and the search ends at (5, 5) with 25. From inside a footprint the answer is still a
            // border tile.
            if (!border) continue;
            const int64_t d = d2(tx, ty);
            if (d < best) {
                best = d;
                x = tx;
                y = ty;
            }
        }
    return best;
}
