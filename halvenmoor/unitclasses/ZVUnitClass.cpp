/*
 * Turns one raw table record into a unit class, ties classes to one another through counted
 * references, and lists units on map tiles. The constructor reads fields by byte offset, brings
 * many of them into a usable range, then asks a ZVUnitClassSources object for facts held in other
 * tables and turns the answers into flags. Linking is a second step, because ResolveLinks needs a
 * table of classes that have already been built; ReleaseLinks, which the destructor calls, gives
 * the references back. AddToTile and RemoveFromTile work as a pair through the footprint entry
 * stored in the unit.
 */
#include "halvenmoor/unitclasses/ZVUnitClass.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <set>

#include "corvane/error/ESError.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

constexpr float kDegreesToRadians = 0.0174532924f;

// Truncated towards zero; a value beyond the 32-bit range (a bad record)
// gives the range's end and NaN gives 0, never an undefined conversion.
int32_t Whole(float value)
{
    if (std::isnan(value)) return 0;
    // INT32_MAX has no exact float, the nearest being 2147483648, so the test is "at or above"
    // that value; a cast of 2147483648 itself would already be undefined.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

// Whole seconds in milliseconds, held to the 32-bit range.
int32_t Milliseconds(int32_t seconds)
{
    // The product is taken in 64 bits so it cannot overflow before the clamp: 3000000 seconds
    // gives 3000000000, which is held to 2147483647.
    return int32_t(std::clamp<int64_t>(int64_t(seconds) * 1000, INT32_MIN, INT32_MAX));
}

bool KindIn(int32_t kind, std::initializer_list<int32_t> kinds)
{
    for (int32_t k : kinds)
        if (k == kind) return true;
    return false;
}

// Not owned. Null means the built-in sources are in use.
ZVUnitClassSources* gInstalledSources = nullptr;

} // namespace

bool ZVIsProjectileKind(int32_t kind) { return KindIn(kind, {9, 11, 12, 20}); }
bool ZVIsTransportKind(int32_t kind) { return KindIn(kind, {16, 17, 18, 29, 30}); }
// The constructor also counts class id 746 as a priest, so mIsPriestKind can be set where this
// test on the kind alone says no.
bool ZVIsPriestKind(int32_t kind) { return KindIn(kind, {13, 14, 26}); }

// ---- sources ----

// The node of the program's template tree: its kind, its epoch, what it
// starts (its item value: an ability's calamity) as its category and its
// sub-kind as its effect code.
bool ZVUnitClassSources::GetTechNode(int32_t id, ZVTechNodeFacts& out) const
{
    ZVTechTree* tree = ZVGetTechTreeTemplate();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
    // Fails before anything is written to out, so the caller's values survive a missing tree, node
    // or node data.
    if (node == nullptr || node->mData == nullptr) return false;
    const ZVTechTreeNodeData& d = node->Data();
    out.mKind = d.mKind;
    out.mCategory = d.mItemValue;
    out.mEffectCode = d.mSubKind;
    out.mEpoch = node->mEpoch;
    int64_t cost = 0;
    // Only cost entries 2 to 6 count. They are added in 64 bits, and a sum above INT32_MAX is
    // stored as INT32_MAX.
    for (size_t i = 2; i <= 6; ++i) cost += d.mCosts[i];
    out.mCost = int32_t(std::min<int64_t>(cost, INT32_MAX));
    return true;
}
size_t ZVUnitClassSources::GetUnitSetCount() const { return gUnitSetManager.GetUnitSetCount(); }
bool ZVUnitClassSources::UnitSetContains(int32_t set, int32_t classId, int32_t) const
{
    // The sign is tested before the cast, since -1 would turn into 4294967295. The last, unnamed
    // argument has no influence on this answer.
    const ZVUnitSet* unitSet = set >= 0 ? gUnitSetManager.GetUnitSet(uint32_t(set)) : nullptr;
    return unitSet != nullptr && classId >= 0 && unitSet->ContainsUnit(uint32_t(classId));
}
std::vector<int32_t> ZVUnitClassSources::GetUnitSetClassIds(int32_t set) const
{
    // An unknown or negative set gives an empty list, which a caller cannot tell from a set
    // without classes.
    std::vector<int32_t> ids;
    if (const ZVUnitSet* unitSet = set >= 0 ? gUnitSetManager.GetUnitSet(uint32_t(set)) : nullptr)
        for (uint32_t id : unitSet->mUnitClasses) ids.push_back(int32_t(id));
    return ids;
}
size_t ZVUnitClassSources::GetCivDefineCount() const { return ZVCivSpecificUnitDefines::GetCount(); }
bool ZVUnitClassSources::GetCivDefine(size_t index, ZVCivSpecificUnitDefinesEntry& out) const
{
    return ZVCivSpecificUnitDefines::GetEntry(index, out);
}
int32_t ZVUnitClassSources::GetAnimalValue(int32_t classId) const
{
    ZVAnimalEntry animal;
    // 1000 is the answer for a class that has no animal entry.
    return ZVFindAnimalByClassId(classId, animal) ? animal.mKind : 1000;
}
bool ZVUnitClassSources::HasGraphicEffect(int32_t index) const
{
    return index >= 0 && size_t(index) < ZVGraphicEffect::GetCount();
}
bool ZVUnitClassSources::HasButton(int32_t index) const
{
    return index >= 0 && size_t(index) < ZVButtonObject::GetCount();
}
bool ZVUnitClassSources::GetUpgradeEntry(int32_t index, ZVUCUpgradeEntry& out) const
{
    return index >= 0 && ZVUCUpgradeTable::GetEntry(size_t(index), out);
}
bool ZVUnitClassSources::GetBehaviorEntry(int32_t index, ZVUnitBehaviorEntry& out) const
{
    return index >= 0 && ZVUnitBehavior::GetEntry(size_t(index), out);
}
// Matches the six armour values the constructor reads into mArmour; the two numbers have to change
// together.
size_t ZVUnitClassSources::GetDamageTypeCount() const { return 6; }
const ZVBehaviorStateMap* ZVUnitClassSources::BindBehaviorStates(const UWideString& scriptName,
                                                                  ZVUnitClass& user) const
{
    return ZVGetUnitScript(scriptName, &user);
}
// The text goes through "%s" so that a percent sign in a unit's name is printed and not taken as a
// format.
void ZVUnitClassSources::Report(const std::string& text) const { ESDebugOut("%s", text.c_str()); }

ZVUnitClassSources& ZVDefaultUnitClassSources()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid after the call.
    static ZVUnitClassSources sources;
    return sources;
}

// Takes no ownership: the object must outlive its time as the installed one. Passing null brings
// the default sources back.
void ZVSetUnitClassSources(ZVUnitClassSources* sources) { gInstalledSources = sources; }

ZVUnitClassSources& ZVGetUnitClassSources()
{
    return gInstalledSources != nullptr ? *gInstalledSources : ZVDefaultUnitClassSources();
}

// ---- the class ----

ZVUnitClass::ZVUnitClass(bool hasMovementModel, const ZVTableRecord& r, ZVPhysicsModel* movementModel,
                         const ZVUnitClassSources& sources)
{
    // Both flag sets get their size before the steps below set single bits in them.
    mClassFlags.Resize(kzvClassFlagCount, false);
    mCategoryFlags.Resize(kzvCategoryFlagCount, false);
    mMovementModel = movementModel;
    // Comes from the separate argument and not from the pointer, so the flag and mMovementModel
    // are independent of each other.
    mHasMovementModel = hasMovementModel ? 1 : 0;

    // Command items: the record's count, never more than the array holds.
    int32_t commands = r.GetInt(896);
    // Held to the range before the resize, because a negative count cast to size_t would ask for a
    // huge array. Item i is read at 1136 + 4 * i, so item 2 comes from 1144.
    if (commands < 0) commands = 0;
    if (commands > kzvMaxCommandItems) commands = kzvMaxCommandItems;
    mCommandItemIds.resize(size_t(commands));
    for (int32_t i = 0; i < commands; ++i) mCommandItemIds[size_t(i)] = r.GetInt(uint32_t(1136 + 4 * i));

    mCategory = r.GetInt(848);
    // The computer player's AI families: one byte each, 0 none.
    for (size_t i = 0; i < 3; ++i) {
        // Three bytes in a row for each list: 449 to 451 and 609 to 611. IsFavouredAIFamily
        // searches the second list.
        mCounterFamilies[i] = r.GetByte(uint32_t(449 + i));
        mFavouredTargetFamilies[i] = r.GetByte(uint32_t(609 + i));
    }
    mSingleWeightExempt = r.GetByte(598) != 0 ? 1 : 0;
    mAirportIndex = r.GetByte(984);
    mCruiseHeight = r.GetFloat(472);
    mMinRange = r.GetFloat(128);
    mDb456 = r.GetFloat(456);
    mRange = r.GetFloat(132);
    mAreaEffect = r.GetFloat(144);
    // Anything not above 0.0001, including negative values and NaN, becomes exactly 0.
    mUnitScale = r.GetFloat(236) > 0.0001f ? r.GetFloat(236) : 0.0f;
    mMaxVelocity = r.GetFloat(148);
    mAcceleration = r.GetFloat(152);
    mAngularAcceleration = r.GetFloat(156);
    mMaxAngularVelocity = r.GetFloat(160);
    mTurretMaxAngularVelocity = r.GetFloat(164);
    mEconomyZoneValue = r.GetFloat(876);
    // Written as "not at least 0" so that NaN is caught too. The result lies between 0 and 10: -3
    // gives 0 and 12.5 gives 10.
    if (!(mEconomyZoneValue >= 0.0f)) mEconomyZoneValue = 0.0f;
    if (mEconomyZoneValue > 10.0f) mEconomyZoneValue = 10.0f;
    // Unusable input (negative, infinite or NaN) becomes 0 here, so the three values below are
    // finite and not negative.
    const auto zoneValue = [&r](size_t offset) {
        const float v = r.GetFloat(offset);
        return std::isfinite(v) && v > 0.0f ? v : 0.0f;
    };
    mRadarRange = zoneValue(352);
    mHeroMorale = zoneValue(356);
    mDetectionValue = zoneValue(360);
    // The speed value the slowing curses give: float 464, a value the class
    // keeps as it stands; none (0, negative or not a number) is 1.
    const float speedValue = r.GetFloat(464);
    mCalamitySpeedValue = std::isfinite(speedValue) && speedValue > 0.0f ? speedValue : 1.0f;
    mWeaponYawOffset = r.GetFloat(180);
    // An exact 0 in the record means no value and takes the default; every other value, negative
    // ones included, is kept as read.
    mFiringArc = r.GetFloat(184) == 0.0f ? 0.34906587f : r.GetFloat(184);
    mLineOfSight = r.GetFloat(136);
    mDb508 = r.GetFloat(508);
    mDb512 = r.GetUInt(512);
    mDb516 = r.GetFloat(516);
    mOuterRadius = r.GetFloat(520);
    mInnerRadius = r.GetFloat(524);
    // The record holds degrees and the class radians: 45 becomes about 0.785.
    mMissileLaunchPitch = r.GetFloat(536) * kDegreesToRadians;
    mDb556 = r.GetUInt(556);
    mDb588 = r.GetFloat(588);
    // The record holds a whole percentage: 150 becomes 1.5.
    mConversionRate = float(r.GetInt(584)) * 0.01f;
    mDb864 = r.GetFloat(864);
    mDb868 = r.GetFloat(868);
    mDb724 = r.GetFloat(724) * kDegreesToRadians;
    mFriendlyFireFactor = r.GetFloat(872);
    mDb884 = r.GetFloat(884) == 0.0f ? -20.0f : r.GetFloat(884);
    mHealThresholdRatio = r.GetFloat(940);
    mHealingRange = r.GetFloat(936);
    mHealSearchInterval = r.GetFloat(932);
    mBoardingReach = r.GetFloat(944);
    mWorkingRange = r.GetFloat(948);
    mSubmergeHeight = r.GetFloat(972);
    mDb780 = r.GetUInt(780);
    mDamageMultiplier = r.GetFloat(728);
    mStartingManaShare = r.GetFloat(168);
    mLifeStealFactor = r.GetFloat(784);
    mFinishingThreshold = r.GetFloat(788);
    mMass = r.GetFloat(732);
    mKnockBackStrength = r.GetFloat(736);
    mRecoilStrength = r.GetFloat(740);
    for (size_t i = 0; i < 3; ++i) {
        const float v = r.GetFloat(uint32_t(664 + 4 * i));
        mWeaponNode[i] = std::isfinite(v) ? v : 0.0f;
    }
    mHasWeaponNode = r.GetByte(676) != 0 ? 1 : 0;
    mDb880 = r.GetUInt(880);
    mKind = r.GetInt(292);
    mId = r.GetInt(116);
    mDamageType = r.GetInt(192);
    mUnitType = r.GetInt(104);
    mAmmunitionType = r.GetInt(228);
    mTypeCode = r.GetInt(560);
    mDb564 = r.GetUInt(564);
    mDb568 = r.GetUInt(568);
    mDb572 = r.GetUInt(572);
    mTechNodeId = r.GetInt(900);
    mDb844 = r.GetUInt(844);
    mWaterTravelMode = r.GetInt(124);
    mCarriedCalamityId = r.GetInt(980);
    mDb504 = r.GetUInt(504);
    for (size_t i = 0; i < 6; ++i) mArmour[i] = r.GetInt(uint32_t(200 + 4 * i));
    mDb108 = r.GetUInt(108);
    // Seconds with a fraction become whole milliseconds: 1.5 gives 1500. Whole drops what is left
    // of a millisecond and holds extreme values to the 32-bit range.
    mReloadTimeMs = Whole(r.GetFloat(140) * 1000.0f);
    mAttack = r.GetInt(196);
    mWorkRate = Whole(r.GetFloat(308));
    // The record's seven floats from 312 to 336 stand in a different order from the array: index 0
    // reads 328, index 3 reads 312 and index 6 reads 316. Sorting the offsets would assign the
    // values to the wrong resources.
    static constexpr uint32_t kResourceOffsets[7] = {328, 324, 320, 312, 332, 336, 316};
    for (size_t i = 0; i < 7; ++i) mResourceValues[i] = Whole(r.GetFloat(kResourceOffsets[i]));
    // This field is an integer count of seconds, unlike the float reload time, hence the other
    // helper.
    mFlightTimeMs = Milliseconds(r.GetInt(176));
    mDb452 = r.GetInt(452);
    mMaxObjectCarry = r.GetInt(800);
    mRottingDurationMs = Whole(r.GetFloat(428) * 1000.0f);
    mDb436 = r.GetUInt(436);
    mGarrisonCapacity = r.GetInt(836);
    {
        const float gain = r.GetFloat(652);
        // An unusable gain becomes 0, whereas the promotion factor below falls back to 1.
        mGarrisonAttackFactor = std::isfinite(gain) && gain > 0.0f ? gain : 0.0f;
        // An empty (or unusable) factor is no promotion.
        const float promotion = r.GetFloat(656);
        mPromotionHitPointFactor = std::isfinite(promotion) && promotion > 0.0f ? promotion : 1.0f;
        mPromotable = r.GetByte(660) != 0 ? 1 : 0;
        mNoDeathSpawn = r.GetByte(688) != 0 ? 1 : 0;
        mOptions = r.GetByte(696);
    }
    mRepairRate = r.GetInt(364);
    mOccupancy = r.GetInt(432);
    mPopulation = r.GetInt(812);
    mMaxHitPoints = r.GetInt(120);
    mNameTextId = r.GetInt(296);
    mTargetScanIntervalMs = r.GetInt(480);
    mResourceType = r.GetInt(412);
    mResourceAmount = Whole(r.GetFloat(416));
    mCarryAmount = Whole(r.GetFloat(792));
    mHealingPoints = r.GetInt(484);
    mDb488 = r.GetInt(488);
    mConversionAbility = r.GetInt(920);
    mMaxMana = r.GetInt(916);
    mDb552 = r.GetUInt(552);
    mMissileBoostTimeMs = Whole(r.GetFloat(532) * 1000.0f);
    mTileSize = r.GetInt(408);
    mDetectionRadius = r.GetInt(828);
    mDb824 = r.GetUInt(824);
    mMinerUnitSet = r.GetInt(852);
    mDb704 = r.GetUInt(704);
    mDb708 = r.GetUInt(708);
    mScatterRadius = r.GetInt(956);
    mPopulationCapacity = r.GetInt(644) < 0 ? 0 : r.GetInt(644);
    mDb612 = r.GetUInt(612);
    mDb616 = r.GetUInt(616);
    mDb620 = r.GetUInt(620);
    mNameSuffixTextId = r.GetInt(624);
    mTimerDurationMs = r.GetInt(648);
    mDropsPerBombingRun = r.GetInt(496);
    mDb476 = r.GetUInt(476);
    mDb632 = r.GetUInt(632);
    mAmmunition = r.GetInt(540);
    mDb832 = r.GetUInt(832);
    mGarrisonRoomInUse = r.GetInt(840);
    mDb856 = r.GetInt(856);
    mDb860 = r.GetInt(860);
    mMinConversionTimeMs = r.GetInt(928);
    mMaxConversionTimeMs = r.GetInt(796);
    mRandomYawRange = r.GetInt(712);
    // A resistance outside 0 to 1 (or NaN, a bad record) is held to it.
    const float resistance = r.GetFloat(600);
    mConversionResistance = resistance >= 0.0f ? std::min(resistance, 1.0f) : 0.0f;
    mConversionImmune = r.GetByte(604) != 0 ? 1 : 0;
    mContactWeapon = r.GetByte(605) != 0 ? 1 : 0;
    mHeightCheck = r.GetByte(606) != 0 ? 1 : 0;
    mRangedAttackCount = std::max(r.GetInt(628), 0);
    const float height = r.GetFloat(636);
    mModelHeight = height >= 0.0f && std::isfinite(height) ? height : 0.0f;
    // A class id, or none for anything outside the table's range.
    const int32_t selfDestruct = r.GetInt(680);
    // Kept as a plain id: ResolveLinks makes no link for it and takes no reference.
    mSelfDestructClassId = selfDestruct > 0 && selfDestruct <= kzvMaxUnitClassId ? selfDestruct : 0;
    mDb692 = r.GetUInt(692);
    // Drawing: -1 is the first circle too; anything else outside the six
    // models is reported and drawn with the first.
    mSelectionCircleIndex = r.GetInt(340);
    if (mSelectionCircleIndex < -1 || mSelectionCircleIndex >= kzvSelectionCircleCount) {
        char text[160];
        std::snprintf(text, sizeof text, "ZVUnitClass::ZVUnitClass: unit %s has selection circle %d.\n",
                      r.GetText(0, 104).c_str(), int(mSelectionCircleIndex));
        sources.Report(text);
        mSelectionCircleIndex = 0;
    }
    // Only -1 can still be negative at this point. From here on the index lies between 0 and
    // kzvSelectionCircleCount - 1.
    if (mSelectionCircleIndex < 0) mSelectionCircleIndex = 0;
    mElongatedCircle = r.GetByte(344) != 0 ? 1 : 0;
    mKeepCircleHeight = r.GetByte(345) != 0 ? 1 : 0;
    mSilhouette = r.GetByte(346) != 0 ? 1 : 0;
    mSeparatePass = r.GetByte(347) != 0 ? 1 : 0;
    mReflects = r.GetByte(348) != 0 ? 1 : 0;
    mNoFade = r.GetByte(349) != 0 ? 1 : 0;
    mFacesCamera = r.GetByte(350) != 0 ? 1 : 0;
    mKeepAtHighDetail = r.GetByte(351) != 0 ? 1 : 0;
    for (size_t i = 0; i < 4; ++i) mDb764[i] = r.GetInt(uint32_t(764 + 4 * i));
    // The record gives no other place for it: byte 720, which nothing else
    // reads.
    if (const int32_t carried = r.GetInt(720); carried == 12 || carried == 13) mCarriedZoneType = carried;

    mUsesAmmunition = r.GetByte(544);
    mShootsHigh = r.GetByte(547);
    mCanAttackGround = r.GetByte(761) != 0 ? 1 : 0;
    mExploresInEitherForm = r.GetByte(762) != 0 ? 1 : 0;
    mFollowsTerrainPitch = r.GetByte(460);
    mFollowsTerrainRoll = r.GetByte(461);
    mCanFireBackwards = r.GetByte(188);
    mDbByte961 = r.GetByte(961);
    mSecondAttackHold = r.GetByte(545);
    mSpecialFire = r.GetByte(548);
    mEnabled = r.GetByte(232);
    // Depends on mId and mKind, so it must stay below the lines that read them. Class 315 and kind
    // 28 get 0 whatever the record says.
    mDbByte754 = (r.GetByte(754) != 0 && mId != 315 && mKind != 28) ? 1 : 0;
    mDbByte420 = r.GetByte(420);
    mDbByte597 = r.GetByte(597);
    mFireWhileMoving = r.GetByte(500);
    mDbByte172 = r.GetByte(172);
    mLoopedFlight = r.GetByte(805);
    mBuildOnElevation = r.GetByte(806);
    mIsGatherable = r.GetByte(904);
    // The order of the four bytes is not the record's: 493 comes before 492.
    mCategoryBytes = {r.GetByte(493), r.GetByte(492), r.GetByte(494), r.GetByte(751)};
    mRallyGarrisonByCopy = r.GetByte(909);
    mDbByte528 = (mId == 314 || mId == 661) ? 0 : r.GetByte(528);
    mDbByte576 = r.GetByte(576);
    mDbByte593 = r.GetByte(593);
    mDbByte592 = r.GetByte(592);
    mDbByte594 = r.GetByte(594);
    mDbByte906 = r.GetByte(906);
    mCanBoardCategory1Buildings = r.GetByte(907);
    mCanBoardType15Containers = r.GetByte(908);
    mDbByte596 = r.GetByte(596);
    mDbByte888 = r.GetByte(888);
    mDbByte960 = r.GetByte(960);
    mIsFightingUnit = r.GetByte(962);
    mDbByte758 = r.GetByte(758);
    mDbByte608 = r.GetByte(608);
    mIsFreeMoving = r.GetByte(985);
    mDbByte752 = r.GetByte(752);
    mDbByte747 = r.GetByte(747);

    // Terrain passability by terrain type.
    for (int t : {0, 3, 5, 6, 7, 8, 11}) mTerrainPassable[size_t(t)] = r.GetByte(744);
    // The seven terrain types in the loop above share byte 744, while the types from here on have
    // a byte of their own. Types 12 and 13 are not written here and keep the member's initial
    // value.
    mTerrainPassable[1] = r.GetByte(745);
    mTerrainPassable[2] = r.GetByte(746);
    mTerrainPassable[4] = r.GetByte(750);
    mTerrainPassable[9] = r.GetByte(755);
    mTerrainPassable[10] = r.GetByte(756);
    mTerrainPassable[14] = r.GetByte(952);

    // Sight is capped at 32 tiles.
    if (mLineOfSight > kzvMaxLineOfSight) {
        char text[256];
        std::snprintf(text, sizeof text, "ZVUnitClass::ZVUnitClass: unit %s has an LOS of %f.\n",
                      r.GetText(0, 104).c_str(), double(mLineOfSight));
        sources.Report(text);
        mLineOfSight = kzvMaxLineOfSight;
    }

    mAIScriptName = UWideString(r.GetText(240, 52).c_str());
    mAIScriptName.Compact();
    mName = UWideString(r.GetText(0, 104).c_str());
    mName.Compact();

    // The block is copied byte for byte only if the integer at 1092 is above 0. Otherwise
    // mSpecialAbility is left unset, which the test for bits 10 and 23 below checks before it
    // reads from the block.
    if (r.GetInt(1092) > 0) {
        std::array<uint8_t, kzvSpecialAbilitySize> block{};
        for (size_t i = 0; i < kzvSpecialAbilitySize; ++i) block[i] = r.GetByte(uint32_t(988 + i));
        mSpecialAbility = block;
    }

    // Bits 13 to 21 come from bytes 440 to 448, and only the exact value 1 sets a bit: a byte of 2
    // leaves it clear, unlike the "not 0" tests below.
    for (uint32_t bit = 13; bit <= 21; ++bit) mClassFlags.Assign(bit, r.GetByte(440 + (bit - 13)) == 1);
    mClassFlags.Assign(22, mId == 778);
    if (r.GetByte(759) != 0) mClassFlags.Set(5);
    if (r.GetByte(760) != 0) mClassFlags.Set(6);
    if (r.GetByte(804) != 0) mClassFlags.Set(8);
    if (r.GetByte(753) != 0) mClassFlags.Set(51);

    mAnimalValue = sources.GetAnimalValue(mId);

    mInfluenceWeight = r.GetInt(892);
    // A class that has an attack or is marked in byte 985 weighs at least 1 when its record gives
    // 0; a weight of 3 stays 3. Needs mAttack, which is read further up.
    if (mInfluenceWeight == 0 && (mAttack > 0 || r.GetByte(985) != 0)) mInfluenceWeight = 1;

    ZVTechNodeFacts node;
    const bool hasNode = sources.GetTechNode(mTechNodeId, node);
    // The tech node's epoch takes precedence over the record's. Without a node the epoch comes
    // from offset 112 and the cost value is 0.
    mEpoch = hasNode ? node.mEpoch : r.GetInt(112);
    mCostValue = hasNode ? node.mCost : 0;
    mIsPriestKind = (ZVIsPriestKind(mKind) || mId == 746) ? 1 : 0;
    mIsTransportKind = ZVIsTransportKind(mKind) ? 1 : 0;
    if (r.GetByte(757) != 0 && mResourceType >= 1 && mResourceType <= 6) mClassFlags.Set(39);
    if (mId == 1855 || mId == 765) mClassFlags.Set(64);

    // Bits 10 and 23: a class that offers a kind-5 item (or one of two
    // special classes with a kind-5 or kind-3 ability node).
    {
        bool found = false;
        // Has to hold the node that matched once the search is over, because bit 23 depends on its
        // category.
        ZVTechNodeFacts hit;
        if ((mId == 779 || mId == 1561) && mSpecialAbility) {
            const auto& b = *mSpecialAbility;
            // Puts a little-endian id together from four bytes: 4, 1, 0, 0 gives 4 + 256 = 260.
            // The shifts are done unsigned so that a high top byte does not reach the sign bit of
            // an int.
            const int32_t nodeId = int32_t(uint32_t(b[120]) | uint32_t(b[121]) << 8 | uint32_t(b[122]) << 16 |
                                           uint32_t(b[123]) << 24);
            // For these two classes kind 3 counts as well; the command items below are accepted
            // with kind 5 only.
            if (sources.GetTechNode(nodeId, hit) && (hit.mKind == 5 || hit.mKind == 3)) found = true;
        }
        if (!found) {
            // The search stops at the first kind-5 item, so the order of the items decides whose
            // category is tested for bit 23.
            for (int32_t item : mCommandItemIds)
                if (sources.GetTechNode(item, hit) && hit.mKind == 5) {
                    found = true;
                    break;
                }
        }
        if (found) {
            mClassFlags.Set(10);
            // A match of category 35 or 101 sets bit 10 alone; any other category sets both bits.
            if (hit.mCategory != 35 && hit.mCategory != 101) mClassFlags.Set(23);
        }
    }
    if (sources.GetTechNode(mTechNodeId, node) && node.mKind == 4) mClassFlags.Set(0);
    mIsProjectileKind = ZVIsProjectileKind(mKind) ? 1 : 0;
    if (KindIn(mKind, {2, 5, 6, 13, 15, 16, 19, 23, 24, 25, 29, 30})) mClassFlags.Set(12);
    mClassFlags.Set(59);

    ZVUCUpgradeEntry upgrade;
    // Without a matching entry mUpgradeTable keeps its initial value.
    if (sources.GetUpgradeEntry(r.GetInt(580), upgrade)) mUpgradeTable = upgrade;

    // The script lookup is handed this class while it is still being built. The ability slots,
    // behaviour, graphic effect, button and unit set bits are filled only below, so code run from
    // here sees their initial values. An empty script name skips the lookup.
    if (mAIScriptName.GetLength() != 0) mBehaviourStates = sources.BindBehaviorStates(mAIScriptName, *this);

    // Ability slots from the record, and what their nodes grant.
    bool power = false;
    bool effect18 = false;
    for (size_t i = 0; i < 9; ++i) {
        // The id is stored even when the slot is empty or names no node; the test after it only
        // decides whether the slot can grant anything. One slot with the right effect code is
        // enough.
        mAbilityIds[i] = r.GetInt(uint32_t(368 + 4 * i));
        ZVTechNodeFacts ability;
        if (mAbilityIds[i] == kzvEmptyTechSlot || !sources.GetTechNode(mAbilityIds[i], ability)) continue;
        if (ability.mEffectCode == 29) power = true;
        if (ability.mEffectCode == 18) effect18 = true;
    }
    mHasPowerAbility = power ? 1 : 0;
    if (effect18) mClassFlags.Set(1);

    mClassFlags.Assign(4, r.GetByte(976) != 0);
    mIsWood = mResourceType == 3 ? 1 : 0;
    // Looks at the first byte of the same four that mDb704 holds as a whole.
    mKeepsClassWhenRaised = r.GetByte(704) != 0 ? 1 : 0;
    // A missing or negative entry falls back to entry 5. If that is missing too, mBehaviour keeps
    // its initial value.
    if (!sources.GetBehaviorEntry(r.GetInt(924), mBehaviour)) sources.GetBehaviorEntry(5, mBehaviour);

    // Both indexes are checked against their tables, so later code sees either an existing entry
    // or -1 for none.
    mGraphicEffect = sources.HasGraphicEffect(r.GetInt(304)) ? r.GetInt(304) : -1;
    mButton = sources.HasButton(r.GetInt(300)) ? r.GetInt(300) : -1;

    // One bit for each unit set known at this moment, all clear; the constructor itself puts the
    // class in no set.
    mUnitSetBits.Resize(uint32_t(sources.GetUnitSetCount()), false);
}

ZVUnitClass::~ZVUnitClass() { ReleaseLinks(); }

// Gives back one reference for each link held and clears the link, so a second run finds nothing
// to release. A completed class and its foundation hold references on each other, so neither count
// can reach zero until one side lets go.
void ZVUnitClass::ReleaseLinks()
{
    for (ZVUnitClass** link : {&mProjectileClass, &mCompletedClass, &mFoundationClass, &mAuxiliaryClass,
                               &mRemainsClass, &mAlternativeClass, &mPackUnpackClass, &mDeathSpawnClass,
                               &mRaisedClass}) {
        if (*link != nullptr) (*link)->Dereference();
        *link = nullptr;
    }
    // Runs from the last entry to the first; the test comes before the decrement takes effect, so
    // an empty list does no step.
    for (size_t i = mRelatedClasses.size(); i-- > 0;) mRelatedClasses[i]->Dereference();
    mRelatedClasses.clear();
}

// The argument is used as a class id in spite of its name: the class is looked up, and that
// class's own mUnitType is what the three favoured families are compared with.
bool ZVUnitClass::IsFavouredAIFamily(int32_t unitType) const
{
    const ZVUnitClass* other = ZVGetUnitClass(unitType);
    // Family 0 means none and also fills the unused slots of the list, so without this test a
    // class with no family would match an empty slot.
    if (other == nullptr || other->mUnitType == 0) return false;
    return std::find(mFavouredTargetFamilies.begin(), mFavouredTargetFamilies.end(), other->mUnitType) !=
           mFavouredTargetFamilies.end();
}

bool ZVUnitClass::IsInUnitSet(uint32_t set) const
{
    // A set number beyond the bits sized in the constructor gives false and is never passed to
    // Test.
    return set < mUnitSetBits.GetBitCount() && mUnitSetBits.Test(set);
}

void ZVUnitClass::RemoveMediaUse(int32_t nowMs)
{
    // A surplus call is ignored, so the count does not go below 0. The time is noted only when the
    // last use ends: going from 2 to 1 leaves it alone, going from 1 to 0 stores nowMs.
    if (mMediaUseCount <= 0) return;
    if (--mMediaUseCount == 0) mMediaReleaseTime = nowMs;
}

void ZVUnitClass::SetFoundationClass(ZVUnitClass* foundation)
{
    // The new reference is taken before the old one is given back, so setting the same class again
    // cannot drop its count to zero in between. Null just clears the link.
    if (foundation != nullptr) foundation->Reference();
    if (mFoundationClass != nullptr) mFoundationClass->Dereference();
    mFoundationClass = foundation;
}

void ZVUnitClass::AddRelatedClass(ZVUnitClass* related)
{
    if (related == nullptr) return;
    // Each entry holds its own reference, even if the class is already in the list; ReleaseLinks
    // gives back one per entry.
    related->Reference();
    mRelatedClasses.push_back(related);
}

// Turns the class ids of the record into counted links. The table is indexed by class id and
// should be filled first, since an empty slot leaves the link unset. A repeated run replaces the
// single links but adds the related class once more.
void ZVUnitClass::ResolveLinks(const ZVTableRecord& r, ZVUnitClass* const* table, const ZVUnitClassSources&)
{
    auto lookUp = [table](int32_t id) -> ZVUnitClass* {
        // Ids of 0 or below mean none. The highest accepted id is kzvMaxUnitClassId itself, so the
        // table needs one slot more than that number.
        return (id > 0 && id <= kzvMaxUnitClassId) ? table[id] : nullptr;
    };
    auto link = [&](ZVUnitClass*& field, uint32_t offset) {
        ZVUnitClass* target = lookUp(r.GetInt(offset));
        // An id that leads nowhere leaves an existing link as it is and does not clear it.
        if (target == nullptr) return;
        target->Reference();
        if (field != nullptr) field->Dereference();
        field = target;
    };
    link(mProjectileClass, 224);
    link(mAuxiliaryClass, 816);
    link(mRemainsClass, 820);
    link(mAlternativeClass, 912);
    link(mPackUnpackClass, 964);
    link(mDeathSpawnClass, 684);
    AddRelatedClass(lookUp(r.GetInt(968)));
    link(mCompletedClass, 716);
    // Sets the link back from the finished class. If several classes name the same completed
    // class, the one resolved last remains its foundation.
    if (mCompletedClass != nullptr) mCompletedClass->SetFoundationClass(this);
    // A raised form naming the class itself is no other form (and holds no
    // reference on itself).
    if (r.GetInt(700) != mId) link(mRaisedClass, 700);
}

// Writes one "name value" line per field; floats have a fixed number of decimals, and links appear
// as the other class's id, or -1 for none.
std::string ZVUnitClass::Dump() const
{
    std::string out;
    char line[160];
    // The value goes to snprintf unchanged, so its type must fit the format; that is why floats
    // are cast to double and names to const char*. Name and value share the 160-byte buffer, and a
    // longer value is cut off.
    auto put = [&](const char* name, const char* format, auto value) {
        int n = std::snprintf(line, sizeof line, "%s ", name);
        std::snprintf(line + n, sizeof line - size_t(n), format, value);
        out += line;
        out += '\n';
    };
    auto words = [&](const char* name, const ZVFlagSet& set) {
        out += name;
        for (uint32_t i = 0; i < set.GetWordCount(); ++i) {
            std::snprintf(line, sizeof line, " %08x", set.GetWord(i));
            out += line;
        }
        out += '\n';
    };
    put("kind", "%s", GetKindName());
    put("id", "%d", mId);
    put("name", "%s", static_cast<const char*>(mName));
    put("script", "%s", static_cast<const char*>(mAIScriptName));
    put("commands", "%zu", mCommandItemIds.size());
    put("hitPoints", "%d", mMaxHitPoints);
    put("attack", "%d", mAttack);
    put("reloadMs", "%d", mReloadTimeMs);
    put("range", "%.4f", double(mRange));
    put("lineOfSight", "%.4f", double(mLineOfSight));
    put("firingArc", "%.6f", double(mFiringArc));
    put("db884", "%.2f", double(mDb884));
    put("unitScale", "%.4f", double(mUnitScale));
    put("maxVelocity", "%.4f", double(mMaxVelocity));
    put("turnRate", "%.4f", double(mMaxAngularVelocity));
    put("conversionRate", "%.4f", double(mConversionRate));
    put("missilePitch", "%.6f", double(mMissileLaunchPitch));
    put("flightMs", "%d", mFlightTimeMs);
    put("rotMs", "%d", mRottingDurationMs);
    put("epoch", "%d", mEpoch);
    put("influence", "%d", mInfluenceWeight);
    put("populationCapacity", "%d", mPopulationCapacity);
    put("resource", "%d", mResourceType);
    put("resourceAmount", "%d", mResourceAmount);
    put("animal", "%d", mAnimalValue);
    put("tileSize", "%d", mTileSize);
    put("domain", "%u", unsigned(mMovementDomain));
    put("graphicEffect", "%d", mGraphicEffect);
    put("button", "%d", mButton);
    put("behaviour", "%d", mBehaviour.mIndex);
    put("civDefinition", "%d", mCivSpecificDefinition);
    put("projectile", "%d", mProjectileClass != nullptr ? mProjectileClass->mId : -1);
    put("remains", "%d", mRemainsClass != nullptr ? mRemainsClass->mId : -1);
    put("completed", "%d", mCompletedClass != nullptr ? mCompletedClass->mId : -1);
    put("foundation", "%d", mFoundationClass != nullptr ? mFoundationClass->mId : -1);
    put("related", "%zu", mRelatedClasses.size());
    words("classFlags", mClassFlags);
    words("categoryFlags", mCategoryFlags);
    words("unitSets", mUnitSetBits);
    return out;
}

// A unit wider than a tile is listed on its own tile only: the map's
// footprint index lists it on the rest of its square, as long as it stays
// listed there (the classes that list a unit on every tile need none).
void ZVUnitClass::AddToTile(ZVUnit& unit)
{
    RTSTile* tile = unit.GetTile();
    if (tile == nullptr) return;
    tile->AddUnit(&unit);
    ZVComplexUnit* full = unit.GetComplexUnit();
    ZVMap* map = ZVGetUnitServices().mMap;
    // The footprint index is only for complex units at least 2 tiles wide. A unit that already has
    // an entry is not added again, so there is a single one to remove later.
    if (full == nullptr || map == nullptr || mTileSize < 2 || full->mFootprintEntry.map != nullptr) return;
    // The unit's coordinates must lead to the tile it was just listed on; otherwise the index
    // would cover a square around some other place.
    if (map->GetTileAt((unsigned long)unit.GetTileX(), (unsigned long)unit.GetTileY()) != tile) return;
    map->GetFootprintIndex().Add(*full, unit.GetTileX(), unit.GetTileY(), mTileSize);
    // Remembers the exact map, position and size used, because removal has to name the same square
    // even if the unit's coordinates have changed by then.
    full->mFootprintEntry = {map, unit.GetTileX(), unit.GetTileY(), mTileSize};
}

void ZVUnitClass::RemoveFromTile(ZVUnit& unit)
{
    if (RTSTile* tile = unit.GetTile()) tile->RemoveUnit(&unit);
    ZVComplexUnit* full = unit.GetComplexUnit();
    if (full == nullptr || full->mFootprintEntry.map == nullptr) return;
    // The entry is copied before it is cleared, and removal uses the copy rather than the unit's
    // present position. Clearing it in every case lets AddToTile register the unit afresh.
    const ZVComplexUnit::FootprintEntry entry = full->mFootprintEntry;
    full->mFootprintEntry = {};
    // A map that is no longer the units' map took its index with it.
    ZVMap* map = ZVGetUnitServices().mMap;
    if (map == entry.map) map->GetFootprintIndex().Remove(*full, entry.x, entry.y, entry.side);
}

// A new unit starts at full strength. The maximum is asked of the unit and not read from the
// class's mMaxHitPoints.
void ZVUnitClass::InitializeNewSimpleUnit(ZVUnit& unit) { unit.mHitPoints = unit.GetMaxHitPoints(); }
