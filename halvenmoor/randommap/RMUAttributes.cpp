// The attributes of a random-map script: each writes its field of the
// attribute record and reports values out of range. Unless a rule says
// otherwise the value is stored first and tested afterwards, so the record
// keeps a value that was reported.

#include <cstdio>

#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/RMUOutput.h"
#include "halvenmoor/randommap/RMUScript.h"
#include "halvenmoor/randommap/RMUTables.h"

namespace {

using R = ZVRMAttributes;

// Pi / 180, so 90 written in a script becomes about 1.5708. It converts the angle of a placed unit
// and the largest angle between team members, which scripts give in degrees and the record holds
// in radians.
constexpr float kDegreesToRadians = 0.0174532924f;
// Facing of a placed unit whose script line has no angle, already in radians.
constexpr float kPi = 3.14159274f;
// Herd instances are copies of one record per count; a count of two billion
// would exhaust memory, so a list holds at most this many.
constexpr size_t kMaxHerdInstances = 1000;

// How a table attribute turns its first value into a field. Float reads the list of reals and the
// others read the list of integers. The two bool kinds differ for values other than 0 and 1: a 2
// is true under BoolPositive and false under BoolOne.
enum class Store { Int, IntAsFloat, Float, BoolPositive, BoolOne };
// The range a value must lie in to go unreported. A failed test produces a message and does not
// stop the store.
enum class Test { None, Elevation, NonNegative, Positive, UnitRange, AtLeastOne };

// One row of the table below, for an attribute that needs just its first value and one range test.
// Exactly one of the three member pointers is set, the one that mStore calls for. ApplySimple
// picks the pointer by mStore without a null check, so rows should be built with the helpers
// below, which keep the two in step.
struct SimpleAttribute {
    uint32_t mID;
    Store mStore;
    int32_t R::*mInt;
    float R::*mFloat;
    bool R::*mBool;
    Test mTest;
    // Null is allowed only together with Test::None, because ApplySimple passes the message on as
    // soon as a test fails. A conversion in it must suit the value passed: %d for Int and
    // IntAsFloat, %f for Float.
    const char* mMessage; // after "<file> (<line>) : "
};

// Takes a pointer to an int32_t member, so naming a float field in such a row fails to compile.
constexpr SimpleAttribute I(uint32_t id, int32_t R::*field, Test test, const char* message)
{
    return {id, Store::Int, field, nullptr, nullptr, test, message};
}
// For a field the record keeps as float although the script writes a whole number. Its message
// uses %d, since the integer is what gets tested and printed.
constexpr SimpleAttribute IF(uint32_t id, float R::*field, Test test, const char* message)
{
    return {id, Store::IntAsFloat, nullptr, field, nullptr, test, message};
}
// Differs from IF in reading the list of reals, so a fraction such as 0.35 survives.
constexpr SimpleAttribute F(uint32_t id, float R::*field, Test test, const char* message)
{
    return {id, Store::Float, nullptr, field, nullptr, test, message};
}
// The bool rows carry no test and no message, so a script value is mapped to true or false without
// a report.
constexpr SimpleAttribute BP(uint32_t id, bool R::*field)
{
    return {id, Store::BoolPositive, nullptr, nullptr, field, Test::None, nullptr};
}
constexpr SimpleAttribute B1(uint32_t id, bool R::*field)
{
    return {id, Store::BoolOne, nullptr, nullptr, field, Test::None, nullptr};
}

// RMUApplyAttribute searches this table first and stops at the first row with a matching id, so a
// case for the same id in ApplyInteger or ApplyReal would never run. The ids are unique, which
// leaves the order of the rows free. A row's store kind must also agree with the value type the
// caller passes for that id: if it doesn't, the list it reads is empty and the field gets 0.
const SimpleAttribute kSimpleAttributes[] = {
    // Elevation, land and water.
    I(100, &R::mMaxIntElevation, Test::Elevation, "ERROR, the max elevation set to %d, but must be in range -10 to 20.\n"),
    I(101, &R::mMinIntElevation, Test::Elevation, "ERROR, the min elevation set to %d, but must be in range -10 to 20.\n"),
    IF(102, &R::mInitialElevation, Test::Elevation, "ERROR, the initial elevation set to %d, but must be in range -10 to 20.\n"),
    IF(103, &R::mFlatElevation, Test::Elevation, "ERROR, the flat elevation set to %d, but must be in range -10 to 20.\n"),
    F(104, &R::mElevationScale, Test::None, nullptr),
    F(105, &R::mHeightMapChaos, Test::None, nullptr),
    F(106, &R::mHeightMapSmoothness, Test::NonNegative, "ERROR, height map smoothness set to %f, but must be greater than or equal to zero.\n"),
    F(200, &R::mPercentLand, Test::UnitRange, "ERROR, percent land is %f, but valid range is from 0.0 to 1.0\n"),
    IF(201, &R::mLandElevationThreshold, Test::Elevation, "ERROR, the land elevation threshold set to %d, but must be in range -10 to 20.\n"),
    I(202, &R::mWaterBorder, Test::NonNegative, "ERROR, water border set to %d, must be value greater than or equal to zero.\n"),
    I(203, &R::mRiverWidth, Test::NonNegative, "ERROR, river width set to %d, must be value greater than or equal to zero.\n"),
    F(204, &R::mCoastalToDeeperWaterPercentage, Test::UnitRange, "ERROR, coastal to deeper water percentage is %f, but valid range is from 0.0 to 1.0\n"),
    BP(205, &R::mTeamGrowth),
    I(206, &R::mShallowsWidth, Test::Positive, "ERROR, shallows width set to %d, must be value greater than zero.\n"),
    I(207, &R::mMaxShallowConnectionsPerPlayer, Test::NonNegative, "ERROR, max shallow connections per player set to %d, must be value greater than or equal to zero.\n"),
    B1(208, &R::mGenerateShallows),
    F(209, &R::mShallowsElevation, Test::None, nullptr),
    I(211, &R::mWaterInCenterWidth, Test::NonNegative, "ERROR, the water in center width set to %d, but must be in range 0 to map size / 2 .\n"),
    I(212, &R::mLandBorder, Test::NonNegative, "ERROR, the land border width set to %d, but must be in >= 0.\n"),
    I(215, &R::mTileDistanceBetweenShallows, Test::NonNegative, "ERROR, the distance between shallows set to %d, but must be in >= 0.\n"),
    I(216, &R::mMaxRampsPerPlayer, Test::NonNegative, "ERROR, max ramps per player set to %d, but must be in >= 0.\n"),
    I(217, &R::mRampLength, Test::NonNegative, "ERROR, ramp length set to %d, but must be in >= 0.\n"),
    I(218, &R::mRampWidth, Test::NonNegative, "ERROR, ramp width set to %d, but must be in >= 0.\n"),
    B1(219, &R::mWaterBecomesNeutral),
    I(220, &R::mRiverLandFillWidth, Test::NonNegative, "ERROR, river land fill width set to %d, but must be in >= 0.\n"),
    I(221, &R::mUpdateLandWaterSearchRange, Test::NonNegative, "ERROR, update land water search range set to %d, but must be in >= 0.\n"),
    I(222, &R::mMaxNumLandClumps, Test::NonNegative, "ERROR, max num land clumpms set to %d, but must be in >= 0.\n"),
    // Players and neutral areas.
    F(300, &R::mPlayerInnerRadius, Test::UnitRange, "ERROR, player inner radius set to %f, but must be in range of 0.0 to 1.0\n"),
    F(301, &R::mPlayerOuterRadius, Test::UnitRange, "ERROR, player outer radius set to %f, but must be in range of 0.0 to 1.0\n"),
    F(303, &R::mPlayerPercentFlat, Test::UnitRange, "ERROR, player percent flat is %f, but valid range is from 0.0 to 1.0\n"),
    F(304, &R::mPlayerTreePercentage, Test::UnitRange, "ERROR, player tree percentage is %f, but valid range is from 0.0 to 1.0\n"),
    F(305, &R::mPlayerFlatChaos, Test::UnitRange, "ERROR, player flat chaos level set to %f, must be a number from 0.0 to 1.0\n"),
    I(306, &R::mPlayerFlatClumps, Test::Positive, "ERROR, player flat clumps set to %d, must be value greater than zero.\n"),
    F(307, &R::mPlayerLandChaos, Test::UnitRange, "ERROR, player land chaos level set to %f, must be a number from 0.0 to 1.0\n"),
    I(308, &R::mPlayerLandClumps, Test::Positive, "ERROR, player land clumps set to %d, must be value greater than zero.\n"),
    I(310, &R::mOuterPushFromMapCenter, Test::None, nullptr),
    I(311, &R::mInnerPushFromMapCenter, Test::None, nullptr),
    I(312, &R::mMinimumStartPositionToMapEdge, Test::NonNegative, "ERROR, minimum start position from map edge set to %d, must be value greater than or equal to zero.\n"),
    F(313, &R::mTileDistanceBetweenPlayers, Test::Positive, "ERROR, maximum tile distance between players set to %f, but valid range is > 0.0F\n"),
    F(400, &R::mNeutralInnerRadius, Test::UnitRange, "ERROR, inner neutral inner radius set to %f, but must be in range of 0.0 to 1.0\n"),
    F(401, &R::mNeutralOuterRadius, Test::UnitRange, "ERROR, inner neutral outer radius set to %f, but must be in range of 0.0 to 1.0\n"),
    F(501, &R::mOuterNeutralPercentLand, Test::UnitRange, "ERROR, outer neutral percent land is %f, but valid range is from 0.0 to 1.0\n"),
    F(502, &R::mOuterNeutralPercentFlat, Test::UnitRange, "ERROR, outer neutral percent flat is %f, but valid range is from 0.0 to 1.0\n"),
    F(503, &R::mOuterNeutralTreePercentage, Test::UnitRange, "ERROR, outer neutral tree percentage is %f, but valid range is from 0.0 to 1.0\n"),
    F(504, &R::mOuterNeutralLandChaos, Test::UnitRange, "ERROR, outer neutral land chaos level set to %f, must be a number from 0.0 to 1.0\n"),
    I(505, &R::mOuterNeutralLandClumps, Test::Positive, "ERROR, outer neutral land clumps set to %d, must be value greater than zero.\n"),
    F(506, &R::mOuterNeutralFlatChaos, Test::UnitRange, "ERROR, outer neutral flat chaos level set to %f, must be a number from 0.0 to 1.0\n"),
    I(507, &R::mOuterNeutralFlatClumps, Test::Positive, "ERROR, outer neutral flat clumps set to %d, must be value greater than zero.\n"),
    F(601, &R::mInnerNeutralPercentLand, Test::UnitRange, "ERROR, inner neutral percent land is %f, but valid range is from 0.0 to 1.0\n"),
    F(602, &R::mInnerNeutralPercentFlat, Test::UnitRange, "ERROR, inner neutral percent flat is %f, but valid range is from 0.0 to 1.0\n"),
    F(603, &R::mInnerNeutralTreePercentage, Test::UnitRange, "ERROR, inner neutral tree percentage is %f, but valid range is from 0.0 to 1.0\n"),
    F(604, &R::mInnerNeutralLandChaos, Test::UnitRange, "ERROR, inner neutral land chaos level set to %f, must be a number from 0.0 to 1.0\n"),
    I(605, &R::mInnerNeutralLandClumps, Test::Positive, "ERROR, inner neutral land clumps set to %d, must be value greater than zero.\n"),
    F(606, &R::mInnerNeutralFlatChaos, Test::UnitRange, "ERROR, inner neutral flat chaos level set to %f, must be a number from 0.0 to 1.0\n"),
    I(607, &R::mInnerNeutralFlatClumps, Test::Positive, "ERROR, inner neutral flat clumps set to %d, must be value greater than zero.\n"),
    // Forests and trees.
    F(700, &R::mForestFreeRadius, Test::NonNegative, "ERROR, forest free radius set to %f, must be value greater than or equal to zero.\n"),
    I(701, &R::mForestsPerPlayer, Test::NonNegative, "ERROR, forests per player set to %d, must be value greater than or equal to zero.\n"),
    F(702, &R::mForestChaosLevel, Test::UnitRange, "ERROR, forest chaos level set to %f, must be a number from 0.0 to 1.0\n"),
    I(703, &R::mMaxClumpsPerForest, Test::Positive, "ERROR, max clumps per forest set to %d, must be value greater than zero.\n"),
    I(704, &R::mMaxTreeLoopCount, Test::Positive, "ERROR, max tree loop count set to %d, must be value greater than zero.\n"),
    I(705, &R::mMaximumTreesPerClump, Test::Positive, "ERROR, max trees per clump set to %d, must be value greater than zero.\n"),
    F(708, &R::mForestOuterRadiusMultiplier, Test::NonNegative, "ERROR, forest outer radius mulitplier set to %f, must be value greater than or equal to zero.\n"),
    BP(709, &R::mTreeFloodFill),
    I(710, &R::mNumTreePathsBetweenPlayers, Test::Positive, "ERROR, num tree paths between players set to %d, must be value greater than zero.\n"),
    I(711, &R::mTreePathWidth, Test::Positive, "ERROR, tree path width set to %d, must be value greater than zero.\n"),
    I(712, &R::mTileDistanceBetweenTreePaths, Test::Positive, "ERROR, tile dist between tree paths set to %d, must be value greater than zero.\n"),
    I(713, &R::mTreeToEdgeDistance, Test::Positive, "ERROR, tree to edge distance width set to %d, must be value greater than zero.\n"),
    I(714, &R::mNumTreePathsThroughCenter, Test::Positive, "ERROR, num tree paths through center set to %d, must be value greater than zero.\n"),
    I(715, &R::mForestToForestDistance, Test::Positive, "ERROR, forest to forest distance set to %d, must be value greater than zero.\n"),
    // Resources.
    IF(802, &R::mMaxResourceElevation, Test::Elevation, "ERROR, the max resource elevation set to %d, but must be in range -10 to 20.\n"),
    IF(813, &R::mMaxTreeElevation, Test::Elevation, "ERROR, the max tree elevation set to %d, but must be in range -10 to 20.\n"),
    I(803, &R::mResourceToEdgeDistance, Test::NonNegative, "ERROR, resource to edge distance set to %d, must be value greater than or equal to zero.\n"),
    I(804, &R::mResourceToWaterDistance, Test::NonNegative, "ERROR, resource to water distance set to %d, must be value greater than or equal to zero.\n"),
    F(817, &R::mPathWidthToResources, Test::NonNegative, "ERROR, path width to resources set to %f, must be >= 0.0\n"),
    // Terrains and generator controls.
    F(1001, &R::mTerrainChaos, Test::NonNegative, "ERROR, terrain chaos set to %f,  must be value greater than or equal to zero.\n"),
    I(1002, &R::mCliffTerrain, Test::None, nullptr),
    I(1005, &R::mDefaultTerrain, Test::None, nullptr),
    I(1006, &R::mBeachTerrain, Test::None, nullptr),
    I(1007, &R::mBeachTransitionTerrain, Test::None, nullptr),
    B1(1008, &R::mPaintBeaches),
    I(1011, &R::mRoadTerrain, Test::None, nullptr),
    BP(1012, &R::mPaintAboveCliffs),
    BP(1013, &R::mPaintBelowCliffs),
    I(1014, &R::mPaintAboveCliffsTerrain, Test::None, nullptr),
    I(1015, &R::mPaintBelowCliffsTerrain, Test::None, nullptr),
    I(1018, &R::mShallowTerrain, Test::None, nullptr),
    F(1100, &R::mConvergentSampleSize, Test::AtLeastOne, "ERROR, convergent sample size set to %f, must be a value greater than or equal to 1.0\n"),
    F(1101, &R::mConvergentThreshold, Test::AtLeastOne, "ERROR, convergent threshold set to %f, must be a value greater than or equal to 1.0\n"),
    I(1102, &R::mMaxLoopCount, Test::Positive, "ERROR, max loop count set to %d, must be value greater than zero.\n"),
    I(1103, &R::mMaxIterationsClumpGrowth, Test::Positive, "ERROR, max iteration clump growth must be greater than zero.\n"),
    I(1107, &R::mClimateType, Test::None, nullptr),
    BP(10000, &R::mFilterHeightMap),
    BP(10001, &R::mTestingLandDistribution),
};

// Returns true when the value is out of range. It is used with int32_t and float, and the limits
// are converted to T so that integers are compared as integers.
template <typename T>
bool Fails(Test test, T v)
{
    switch (test) {
    case Test::None: return false;
    // Both ends are allowed: -10 and 20 pass, while -11 and 21 are reported.
    case Test::Elevation: return v < T(-10) || v > T(20);
    case Test::NonNegative: return v < T(0);
    case Test::Positive: return v <= T(0);
    case Test::UnitRange: return v < T(0) || v > T(1);
    case Test::AtLeastOne: return v < T(1);
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new Test is added without a case.
    return false;
}

// Stores through the member pointer and then tests. A max elevation of 25 therefore ends up in the
// record as 25 and also produces a message.
void ApplySimple(R& record, const SimpleAttribute& a, int32_t intValue, float realValue)
{
    switch (a.mStore) {
    case Store::Int:
        // The dot binds tighter than .*, so this reads as record.*(a.mInt): the row supplies the
        // member and the record supplies the object.
        record.*a.mInt = intValue;
        if (Fails(a.mTest, intValue)) RMULineMessage(a.mMessage, intValue);
        break;
    case Store::IntAsFloat:
        record.*a.mFloat = static_cast<float>(intValue);
        // Tests and prints the integer and not the stored float, because the message has a %d.
        if (Fails(a.mTest, intValue)) RMULineMessage(a.mMessage, intValue);
        break;
    case Store::Float:
        record.*a.mFloat = realValue;
        if (Fails(a.mTest, realValue)) RMULineMessage(a.mMessage, static_cast<double>(realValue));
        break;
    case Store::BoolPositive: record.*a.mBool = intValue > 0; break;
    case Store::BoolOne: record.*a.mBool = intValue == 1; break;
    }
}

// Guards the record's arrays that are indexed by resource. It must be asked before a script value
// is used as such an index, as the values arrive unchecked.
bool ValidResource(int32_t resource) { return resource >= 0 && resource < int32_t(kRMResourceKinds); }

// A unit is known when it is an index into mUnitData. The cast turns a negative number into a very
// large one, so one comparison covers both ends: -1 becomes 4294967295 and is unknown. With an
// empty mUnitData no unit is known.
bool KnownUnit(const R& record, int32_t unit) { return static_cast<uint32_t>(unit) < record.mUnitData.size(); }

// Searches the land herds alone. It sees the herds defined so far, so a script must define a herd
// before a line that places it.
bool HerdDefined(const R& record, int32_t id)
{
    for (const ZVRMHerd& herd : record.mHerds)
        if (herd.mID == id) return true;
    return false;
}

// Adds count copies of one instance, cut to the room left in the list. With 990 entries and a
// count of 50, the sum 1040 is over the limit of 1000, so the line is reported and 10 copies are
// added. A count of zero or less adds nothing and gives no message.
void AppendHerdInstances(std::vector<ZVRMHerdInstance>& list, const ZVRMHerdInstance& instance, int32_t count,
                         const char* keyword)
{
    if (count <= 0) return;
    // The cast is sound only after the test above, since a negative count would turn into a huge
    // size.
    size_t wanted = static_cast<size_t>(count);
    if (list.size() + wanted > kMaxHerdInstances) {
        RMULineMessage("ERROR, %s count %d is too large, at most %d herd instances are kept.\n", keyword, count,
                       static_cast<int>(kMaxHerdInstances));
        // Relies on the list never being longer than the limit, otherwise this unsigned
        // subtraction would wrap. That holds as long as instances are added through this function.
        wanted = kMaxHerdInstances - list.size();
    }
    list.insert(list.end(), wanted, instance);
}

// The two-value width ranges; the message carries no line number.
void ApplyWidth(float (&field)[2], float first, float second, bool testSecond)
{
    // Both values are kept even when the test below reports them.
    field[0] = first;
    field[1] = second;
    // Written as not greater than zero, so that a NaN is reported as well. A second value missing
    // from the script arrives here as 0: it is reported when testSecond is set and accepted when
    // it is not.
    if (!(first > 0.0f) || (testSecond && !(second > 0.0f)))
        RMUPrint("%s (%6.2f, %6.2f) : ERROR, range must be >= 0.0f\n", RMUCurrentFile(), static_cast<double>(first),
                 static_cast<double>(second));
}

// Shared by the four unit keywords, which differ in the world and ring flags. The values are unit,
// two numbers and an optional angle in degrees. Fewer than three values place nothing. More than
// four still place a unit from the first three, with the default angle, and the line is reported.
void PlaceUnit(R& record, const std::vector<float>& values, bool world, bool ring, const char* keyword)
{
    const size_t n = values.size();
    if (n >= 3) {
        ZVRMInitialUnit unit;
        // The unit number comes through the list of reals because it shares its line with values
        // that may have fractions. The cast drops any fraction.
        unit.mUnit = static_cast<int32_t>(values[0]);
        unit.mValue2 = values[1];
        unit.mValue3 = values[2];
        // The fourth value counts as an angle only when it is the last one: 90 is stored as about
        // 1.5708, and a line of three values gets pi.
        unit.mAngle = n == 4 ? values[3] * kDegreesToRadians : kPi;
        unit.mWorldUnit = world;
        unit.mInRing = ring;
        record.mInitialUnits.push_back(unit);
        // Skipped when there are too many values, so that such a line gets the message about the
        // number of arguments and no second one.
        if (n <= 4 && !KnownUnit(record, unit.mUnit))
            RMULineMessage("ERROR, unknown unit specified for %s attribute.\n", keyword);
    }
    if (n < 3 || n > 4) RMULineMessage("ERROR, wrong number of arguments specified for %s attribute.\n", keyword);
}

// Handles the integer attributes that don't fit a table row: those that take several values,
// append to a list, refer to earlier definitions or correct what they store. Many cases here check
// first and store only what passed, unlike the table.
void ApplyInteger(R& record, uint32_t id, const std::vector<int32_t>& v)
{
    // A missing value reads as 0, so a case can use first and second without looking at the count.
    // Cases that index v directly must test n beforehand.
    const int32_t first = v.size() > 0 ? v[0] : 0;
    const int32_t second = v.size() > 1 ? v[1] : 0;
    const size_t n = v.size();
    switch (id) {
    case 213: // RiverLandFill
        // Only 1 turns the field on. A 2 is stored as false and reported.
        record.mRiverLandFill = first == 1;
        if (first > 1) RMULineMessage("ERROR, the River Land Fill set to %d, but must be (0,1).\n", first);
        break;
    case 500:
    case 600: {
        // The outer and inner counts follow the same rules, so the reference picks the field and
        // the rest of the case is shared.
        int32_t& field = id == 500 ? record.mNumOuterNeutrals : record.mNumInnerNeutrals;
        const char* which = id == 500 ? "outer" : "inner";
        field = first;
        if (first < 0)
            RMULineMessage("ERROR, number of %s neutrals set to %d, must be value greater than or equal to zero.\n", which, first);
        if (first > 100) {
            RMULineMessage("ERROR, number of %s neutrals set to %d, must be <= 100.\n", which, first);
            // Here the stored value is corrected: 150 is reported and kept as 100. A negative
            // count is reported but stays as written.
            field = 100;
        }
        break;
    }
    case 706: { // DefineForest
        // A forest needs an id, a second value and at least one unit, hence three values.
        if (n < 3) {
            RMULineMessage("ERROR, DefineForest must take more than 1 argument.\n");
            break;
        }
        // Runs before the new forest is appended, otherwise it would match itself. A duplicate is
        // reported and still added; RMUResolveAvailableForests then settles on the earliest forest
        // with that id.
        for (const ZVRMForest& forest : record.mForests)
            if (forest.mID == first) RMULineMessage("ERROR, duplicate forest ID, %d, detected.\n", first);
        ZVRMForest forest;
        forest.mID = first;
        forest.mValue2 = second;
        for (size_t i = 2; i < n; ++i) forest.mUnits.push_back(static_cast<uint32_t>(v[i]));
        record.mForests.push_back(forest);
        // Unknown units are reported one by one but remain in the forest that was just stored.
        for (size_t i = 2; i < n; ++i)
            if (!KnownUnit(record, v[i])) RMULineMessage("ERROR, unknown forest unit specified in DefineForest.\n");
        break;
    }
    case 707: // AvailableForests
        // Each such line replaces the list from an earlier one. The entries are forest ids as
        // written in the script until RMUResolveAvailableForests turns them into positions, so a
        // forest may be defined after this line.
        record.mAvailableForests.clear();
        for (int32_t id2 : v) record.mAvailableForests.push_back(static_cast<uint32_t>(id2));
        if (n == 0) RMULineMessage("ERROR, AvailableForests must take at least 1 argument.\n");
        break;
    case 800:
    case 801: {
        // Both keywords take a resource and an amount. The amount is written only when both are
        // valid, because the resource is used as an array index.
        const bool player = id == 800;
        if (!ValidResource(first))
            RMULineMessage(player ? "ERROR, unknown player resource, %d, specified.\n" : "ERROR, unknown neutral resource, %d, specified.\n", first);
        else if (second < 0)
            RMULineMessage(player ? "ERROR, player resource amount specified, %d, must be greater than or equal to zero.\n"
                                  : "ERROR, neutral resource amount specified, %d, must be greater than or equal to zero.\n",
                           second);
        else
            (player ? record.mResourcePerPlayer : record.mResourcePerNeutralLand)[first] = second;
        break;
    }
    case 805: // AvailableAnimals
        // A later line replaces the whole list. Unknown animals are reported and kept.
        record.mRandomResourceUnits.clear();
        for (size_t i = 0; i < n; ++i) {
            record.mRandomResourceUnits.push_back(static_cast<uint32_t>(v[i]));
            // The position in the message counts from 0, so the first animal is reported as 0.
            if (!KnownUnit(record, v[i]))
                RMULineMessage("ERROR, unknown animal specified as the %d animal of AvailableAnimals attribute.\n", static_cast<int>(i));
        }
        break;
    case 806: { // ResourcePlacementLimit
        // The order of the tests matters: the count makes v[1] and v[2] readable, and the resource
        // test makes the index valid. Because v[1] must be at least 0 and at most v[2], the
        // maximum can't be negative either. A line with limits 10 and 20 stores 10, 20, 100 and
        // 400.
        if (n != 3) {
            RMULineMessage("ERROR, ResourcePlacementLimit must take 3 arguments.\n");
        } else if (!ValidResource(first)) {
            RMULineMessage("ERROR, ResourcePlacementLimit specified invalid resource %d.\n", first);
        } else if (v[1] < 0 || v[1] > v[2]) {
            RMULineMessage("ERROR, ResourcePlacementLimit min (%d) and max (%d) invalid. min value must be >= 0 and <= max\n", v[1], v[2]);
        } else {
            // Squares wrap as 32-bit values do.
            record.mResourcePlacementLimit[first] = {v[1], v[2], static_cast<int32_t>(static_cast<uint32_t>(v[1]) * static_cast<uint32_t>(v[1])),
                                                     static_cast<int32_t>(static_cast<uint32_t>(v[2]) * static_cast<uint32_t>(v[2]))};
        }
        break;
    }
    case 807: // DefineHerd
    case 818: { // DefineWaterHerd
        const bool land = id == 807;
        // A land herd has two values more than a water herd. The count must match exactly, as the
        // code below reads up to v[4] for land and v[2] for water.
        if (n != (land ? 5u : 3u)) {
            RMULineMessage(land ? "ERROR, DefineHerd must take 5 arguments.\n" : "ERROR, DefineWaterHerd must take 3 arguments.\n");
            break;
        }
        // Multiplies as unsigned because signed overflow is undefined. A value of 70000 gives
        // 4900000000, which wraps to 605032704.
        auto square = [](int32_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(x)); };
        ZVRMHerd herd;
        // For a water herd these four fields keep the values that ZVRMHerd starts with.
        if (land) {
            herd.mValue4 = v[3];
            herd.mValue5 = v[4];
            herd.mValue4Squared = square(v[3]);
            herd.mValue5Squared = square(v[4]);
        }
        herd.mID = v[0];
        herd.mValue2 = v[1];
        herd.mValue3 = v[2];
        (land ? record.mHerds : record.mWaterHerds).push_back(herd);
        break;
    }
    case 808:
    case 819: {
        const bool land = id == 808;
        // Leaves before the set is cleared, so a line without herds keeps the set from an earlier
        // line.
        if (n == 0) {
            RMULineMessage(land ? "ERROR, DefineRandomHerdSet must take at least 1 previously defined herd as an argument.\n"
                                : "ERROR, DefineRandomWaterHerdSet must take at least 1 previously defined herd as an argument.\n");
            break;
        }
        std::vector<uint32_t>& set = land ? record.mRandomHerdSet : record.mRandomWaterHerdSet;
        // Land sets are checked against land herds and water sets against water herds. The herds
        // must already be defined when this line is read.
        const std::vector<ZVRMHerd>& herds = land ? record.mHerds : record.mWaterHerds;
        set.clear();
        for (int32_t herdID : v) {
            bool known = false;
            // Unlike most lists here, this one drops unknown ids: with herds 1 and 2 defined, a
            // line of 1 7 2 reports 7 and stores 1 and 2.
            for (const ZVRMHerd& herd : herds) known = known || herd.mID == herdID;
            if (known)
                set.push_back(static_cast<uint32_t>(herdID));
            else
                RMULineMessage(land ? "ERROR, DefineRandomHerdSet %d is an unknown herd ID.\n" : "ERROR, DefineRandomWaterHerdSet %d is an unknown herd ID.\n", herdID);
        }
        break;
    }
    case 809:
    case 810: {
        const char* keyword = id == 809 ? "HerdPerPlayer" : "HerdPerNeutral";
        if (n != 2) {
            RMULineMessage("ERROR, %s must take 2 arguments.\n", keyword);
            break;
        }
        // The id is checked before instances are made, so an unknown herd adds none.
        if (!HerdDefined(record, first)) {
            RMULineMessage("ERROR, %s %d is an unknown herd ID.\n", keyword, first);
            break;
        }
        // The second value is the number of copies. The flags of the instance say whether it is
        // per player, true for 809, and whether the herd is random, false here because the line
        // names its herd.
        AppendHerdInstances(record.mHerdInstances, {static_cast<uint32_t>(first), id == 809, false}, second, keyword);
        break;
    }
    case 811:
    case 812:
    case 820:
    case 821: {
        static const char* const kNames[] = {"RandomHerdPerPlayer", "RandomHerdPerNeutral", "RandomWaterHerdPerPlayer", "RandomWaterHerdPerNeutral"};
        // Maps the ids to the four names without a gap: 811 and 812 give 0 and 1, while 820 and
        // 821 give 2 and 3.
        const char* keyword = kNames[id < 820 ? id - 811 : id - 818];
        if (n != 1) {
            RMULineMessage("ERROR, %s must take 1 argument.\n", keyword);
            break;
        }
        const bool perPlayer = id == 811 || id == 820;
        // The herd id 0 is only a filler here, since the last flag marks the instance as random.
        // The single value of the line is the number of copies.
        AppendHerdInstances(id < 820 ? record.mHerdInstances : record.mWaterHerdInstances, {0, perPlayer, true}, first, keyword);
        break;
    }
    case 815: // ResourceTerrainTexture
        // The count has to be tested as well as the resource: an empty line would read first as 0.
        if (n != 2 || !ValidResource(first))
            RMULineMessage("ERROR, ResourceTerrainTexture must take 2 arguments and 1st argument must be a valid resource.\n");
        else
            record.mResourceTerrainTexture[first] = second;
        break;
    case 816: { // PlaceResourceInRing
        auto square = [](int32_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(x)); };
        // The fourth value and the optional fifth are stored squared. A missing fifth is stored as
        // -1, which square() can't produce even when it wraps, because a square leaves 0 or 1 when
        // divided by 4 and the bits of -1 leave 3.
        if (n == 4 || n == 5) {
            if (!ValidResource(first)) {
                RMULineMessage("ERROR, PlaceResourceInRing, must specify a valid resource as 1st argument.\n");
                break;
            }
            record.mResourceRings.push_back({first, v[1], v[2], square(v[3]), n == 5 ? square(v[4]) : -1});
            // A minimum above the maximum is reported after the ring was added, and the ring
            // stays.
            if (v[1] > v[2]) RMULineMessage("ERROR, PlaceResourceInRing, min (%d) is greater than max (%d).\n", v[1], v[2]);
        } else if (n == 3) {
            // The short form uses 1 as the squared fourth value and -1 for the fifth.
            if (ValidResource(first)) record.mResourceRings.push_back({first, v[1], v[2], 1, -1});
        } else {
            RMULineMessage("ERROR, PlaceResourceInRing, must take 3 or 4 arguments.\n");
        }
        break;
    }
    case 901: // PlaceWall
        if (n != 5) {
            RMULineMessage("ERROR, wrong number of arguments specified for PlaceWall attribute.\n");
            break;
        }
        // The unit is written first in the script and goes last in the stored wall. An unknown
        // unit is reported, but the wall is kept.
        record.mWalls.push_back({v[1], v[2], v[3], v[4], v[0]});
        if (!KnownUnit(record, v[0])) RMULineMessage("ERROR, unknown unit specified for PlaceWall attribute.\n");
        break;
    case 1000: { // TerrainRegion
        if (n != 3) {
            RMULineMessage("ERROR, wrong number of arguments specified for terrain region.\n");
            break;
        }
        // The script gives whole percentages: 25 and 60 become about 0.25 and 0.6.
        const float minimum = static_cast<float>(v[0]) * 0.01f;
        const float maximum = static_cast<float>(v[1]) * 0.01f;
        // This test and the two after it only report. The region is still added if its terrain is
        // known.
        if (minimum > maximum)
            RMULineMessage("ERROR, minimum value, %f, is larger than maximum value, %f, for terrain region.\n",
                           static_cast<double>(minimum), static_cast<double>(maximum));
        if (minimum < 0.0f || minimum > 1.0f) RMULineMessage("ERROR, minimum value must be in the range of 0.0 to 1.0.\n");
        if (maximum < 0.0f || maximum > 1.0f) RMULineMessage("ERROR, maximum value must be in the range of 0.0 to 1.0.\n");
        // The region stores the position of the terrain in mTerrains and not its id. The terrain
        // must be declared before the region, and mTerrains must not be reordered or have entries
        // removed afterwards, or the stored positions would point at other terrains.
        int32_t position = -1;
        for (size_t i = 0; i < record.mTerrains.size() && position < 0; ++i)
            if (record.mTerrains[i].mID == v[2]) position = static_cast<int32_t>(i);
        if (position < 0)
            RMULineMessage("ERROR, unknown terrain id, %d, specified.\n", v[2]);
        else
            record.mTerrainRegions.push_back({minimum, maximum, position});
        break;
    }
    case 1003: { // DeclareRandomMapTerrain
        if (n != 2) {
            RMULineMessage("ERROR, wrong number of arguments specified for DeclareRandomMapTerrain.\n");
            break;
        }
        // A second declaration of an id is refused, so the ranges already set for the first one
        // are not lost.
        bool declared = false;
        for (const ZVRMTerrain& terrain : record.mTerrains) declared = declared || terrain.mID == first;
        if (declared) {
            RMULineMessage("ERROR, terrain id %d already declared.\n", first);
            break;
        }
        ZVRMTerrain terrain;
        terrain.mID = first;
        // The declared terrain fills all elevations at first, so that each has a value.
        // RandomMapTerrainRange then overwrites parts of it.
        for (int32_t& t : terrain.mTerrainAtElevation) t = second;
        record.mTerrains.push_back(terrain);
        break;
    }
    case 1004: { // RandomMapTerrainRange
        if (n != 4) {
            RMULineMessage("ERROR, wrong number of arguments specified for RandomMapTerrainRange.\n");
            break;
        }
        // The pointer leads into mTerrains and stays valid because nothing is appended to the
        // vector in this case.
        ZVRMTerrain* terrain = nullptr;
        for (ZVRMTerrain& t : record.mTerrains)
            if (t.mID == first && terrain == nullptr) terrain = &t;
        if (terrain == nullptr) {
            RMULineMessage("ERROR, terrain id %d not found.\n", first);
            break;
        }
        // Elevations below -10 wrap to large numbers and count as out of range.
        const uint32_t start = static_cast<uint32_t>(v[1]) + 10u;
        const uint32_t end = static_cast<uint32_t>(v[2]) + 10u;
        bool bad = false;
        if (start > 30) {
            RMULineMessage("ERROR, starting value is not in range of -10 to 20.\n");
            bad = true;
        }
        if (end > 30) {
            RMULineMessage("ERROR, ending value is not in range of -10 to 20.\n");
            bad = true;
        }
        // The three tests are independent, so one line can give several messages. Any of them
        // prevents the write below.
        if (start > end) {
            RMULineMessage("ERROR, starting value is greater than ending value.\n");
            bad = true;
        }
        // Both ends are included: from -10 to 0 the indexes 0 to 10 are filled, which is 11
        // entries. The tests above keep k within 0 to 30.
        if (!bad)
            for (uint32_t k = start; k <= end; ++k) terrain->mTerrainAtElevation[k] = v[3];
        break;
    }
    case 1105: // MapCharacteristics
        // The values of one line are combined as bits, so 1 and 4 give 5. Starting from 0 makes a
        // later line replace an earlier one.
        record.mMapCharacteristics = 0;
        for (int32_t bits : v) record.mMapCharacteristics |= static_cast<uint32_t>(bits);
        break;
    // An id with neither a table row nor a case is ignored without a message.
    default:
        break;
    }
}

// The counterpart of ApplyInteger for values read as reals. It covers the attributes that are
// scaled, squared or converted before they are stored, and those that take more than one value.
void ApplyReal(R& record, uint32_t id, const std::vector<float>& v)
{
    const float first = v.size() > 0 ? v[0] : 0.0f;
    const float second = v.size() > 1 ? v[1] : 0.0f;
    switch (id) {
    case 210: // LandfillPercentage
        if (v.size() != 1) {
            RMULineMessage("ERROR, LandfillPercentage must take 1 argument.\n");
            break;
        }
        // Stored before the test, so a negative percentage is reported and kept. A wrong number of
        // arguments leaves the field as it was.
        record.mLandfillPercentage = first;
        if (first < 0.0f)
            RMULineMessage("ERROR, LandfillPercentage set to %f. Must be value greater than or equal to zero.\n", static_cast<double>(first));
        break;
    case 214: { // PeninsulaKiller: scaled by the square of the doubled x size
        // The map size must already be in the record when this line is applied, as the product
        // isn't worked out again here. The square is taken in 64 bits because a side above 46340
        // would overflow 32 bits. A side of 200 and a value of 0.5 store 20000.
        const int64_t side = static_cast<int64_t>(record.mDoubleSizeX);
        record.mPeninsulaKiller = first * static_cast<float>(side * side);
        // The written value is tested, not the product (the checker has no
        // map size; a generator has one).
        if (first < 0.0f || first > 1.0f)
            RMULineMessage("ERROR, Max Tile To Player Position set to %f, but must be (0.0 - 1.0).\n",
                           static_cast<double>(first));
        break;
    }
    case 309: // MaxAngleBetweenTeamMembers, written in degrees
        record.mMaxAngleBetweenTeamMembers = first * kDegreesToRadians;
        // Tests the degrees as written and not the stored radians. The form with a leading not
        // also reports a NaN.
        if (!(first > 0.0f && first <= 180.0f))
            RMULineMessage("ERROR, maximum angle between players set to %f, but valid range is 0.0F < angle <= 180.0\n", static_cast<double>(first));
        break;
    case 814: // ResourceSeperation
        if (v.size() != 1) {
            RMULineMessage("ERROR, ResourceSeperation can only take 1 argument.\n");
        } else if (first < 0.0f) {
            RMULineMessage("ERROR, ResourceSeperation set to %f, but must be value >= 0.0F.\n", static_cast<double>(first));
        } else {
            // Stored squared, so 5 becomes 25. A negative value must be refused before this,
            // because squaring would hide its sign.
            record.mResourceSeperation = first * first;
        }
        break;
    // The two flags are world and ring, in that order; the four keywords cover their four
    // combinations.
    case 900: PlaceUnit(record, v, false, false, "PlaceUnit"); break;
    case 902: PlaceUnit(record, v, true, false, "PlaceWorldUnit"); break;
    case 903: PlaceUnit(record, v, false, true, "PlaceUnitInRing"); break;
    case 904: PlaceUnit(record, v, true, true, "PlaceWorldUnitInRing"); break;
    case 1009: ApplyWidth(record.mBeachWidth, first, second, true); break;
    // The second width isn't tested for this attribute, so it may be left out and is then stored
    // as 0.
    case 1010: ApplyWidth(record.mBeachTransitionWidth, first, second, false); break;
    case 1016: ApplyWidth(record.mPaintAboveCliffsWidth, first, second, true); break;
    case 1017: ApplyWidth(record.mPaintBelowCliffsWidth, first, second, true); break;
    default: break;
    }
}

} // namespace

// Applies one script line to the record. The value type decides how the text is read, and a row in
// the table takes precedence over the switches. Lines have to be applied in script order, because
// several cases look up herds and terrains defined by earlier ones.
void RMUApplyAttribute(ZVRMAttributes& record, uint32_t id, uint32_t valueType,
                       const std::vector<UWideString>& rawTokens, const std::vector<UWideString>& tokens)
{
    if (valueType == kRMValueNone) {
        // EnvironmentName takes its text as written.
        if (id == 1108 && rawTokens.size() > 1) record.mEnvironmentName = rawTokens[1];
        return;
    }
    // A line without a value is read as empty text and goes through the same steps as any other.
    const UWideString text = tokens.size() > 1 ? tokens[1] : UWideString();
    std::vector<int32_t> ints;
    std::vector<float> reals;
    // Only one of the two lists is filled; the other stays empty. The functions below treat
    // missing entries as 0.
    if (valueType == kRMValueInteger)
        RMUReadIntegerValues(record, text, ints);
    else
        RMUReadFloatValues(record, text, reals);

    for (const SimpleAttribute& a : kSimpleAttributes) {
        if (a.mID != id) continue;
        // A table attribute uses the first value and ignores the rest. The test for an empty list
        // is what makes reading element 0 valid.
        const int32_t intValue = ints.empty() ? 0 : ints[0];
        const float realValue = reals.empty() ? 0.0f : reals[0];
        ApplySimple(record, a, intValue, realValue);
        // Leaves here so that the id isn't offered to the switches as well.
        return;
    }
    if (valueType == kRMValueInteger)
        ApplyInteger(record, id, ints);
    else
        ApplyReal(record, id, reals);
}

// Turns the forest ids collected by AvailableForests into positions in mForests. It belongs after
// the last forest definition and must run once per record, as a second run would take the
// positions for ids. With forests 10 and 20 defined and 20 and 30 available, the list becomes the
// single entry 1 and 30 is reported.
void RMUResolveAvailableForests(ZVRMAttributes& record, const char* scriptFileName)
{
    std::vector<uint32_t> resolved;
    for (uint32_t id : record.mAvailableForests) {
        bool found = false;
        // Stops at the first match, so of two forests with the same id the earlier one is used.
        for (size_t i = 0; i < record.mForests.size() && !found; ++i) {
            // The ids were stored as unsigned; casting back restores a negative id so that it can
            // match.
            if (record.mForests[i].mID == static_cast<int32_t>(id)) {
                resolved.push_back(static_cast<uint32_t>(i));
                found = true;
            }
        }
        if (!found)
            RMUPrint("%s : ERROR, forest id %d is unknown, unable to use as an available forest.\n", scriptFileName, static_cast<int32_t>(id));
    }
    // Replaces the ids all at once after the loop, since the loop is still reading them. Unknown
    // ids have no position and are left out, so the list may get shorter or end up empty.
    record.mAvailableForests = resolved;
}
