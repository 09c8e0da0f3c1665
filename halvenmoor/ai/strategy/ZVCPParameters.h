/*
 * Pairs the tuning values and running state of a computer player with a description of where each
 * value is read from, so one walk over the fields can serve several jobs. A visitor passed to
 * VisitParameters gets a name and a reference for each field, and for table-driven ones a
 * ZVCPSource saying which record, which value and which scaling. The reading, scaling, storing or
 * summing is the visitor's work; nothing is computed here. The special-unit records lie outside
 * that walk and need a second call, VisitSpecialUnits. Neither walk branches on a field's value,
 * so two visitors meet the same fields in the same sequence.
 */
#pragma once
// A computer player's behaviour parameters and the state its think step
// drives, listed once (VisitParameters) in member order: that order serves
// the set-up from the behaviour table, the saved record, the checksum and the
// out-of-synch dump.

#include <array>
#include <cstdint>

// Where a parameter comes from in the behaviour table: the record, which of
// its values, and how the value is turned into the parameter.
struct ZVCPSource {
    // A record offers up to three values, and several parameters may share one record by taking
    // different ones. Record 5, for example, gives the easy ship count from kFirst, the medium
    // from kSecond and the hard from kReal. kNone is the mark of a parameter without a table
    // source.
    enum Value : uint8_t { kNone, kFirst, kSecond, kReal };
    // The enumerators are separate bits, so they can be combined in mConversion and must be tested
    // with a mask, not by equality. Each scaling has a form before and a form after the modifier,
    // because the two sides can give different results once a modifier adds or a value is rounded.
    // A new conversion needs the next free bit, 16.
    enum Conversion : uint8_t {
        kPlain = 0,
        kPercent = 1,       // x 0.01 before the civilisation's modifier
        kMinutes = 2,       // x 60000 after the modifier
        kMinutesBefore = 4, // x 60000 before the modifier
        kPercentAfter = 8,  // x 0.01 after the modifier
    };
    // Zero here does not by itself mean "no source"; mValue == kNone does.
    uint16_t mRecord = 0;
    // The ZVCPFirst, ZVCPSecond and ZVCPReal helpers fill this struct by position, so the order of
    // the three fields has to stay as it is.
    Value mValue = kNone;
    // Held as uint8_t and not as Conversion, since the | of two such enumerators is an int, which
    // C++ does not turn back into the enum without a cast.
    uint8_t mConversion = kPlain;
};

// The source given to state that other code sets, such as the difficulty or the update count:
// record 0, kNone, no conversion. A set-up visitor has to recognise it and not look up record 0.
inline constexpr ZVCPSource kzvcpState{};
// The three helpers differ in nothing but the value they select. ZVCPFirst(4, kMinutes) yields
// record 4, kFirst and bit 2: with a first value of 5 and a modifier that changes nothing, the
// parameter becomes 5 x 60000 = 300000 ms.
constexpr ZVCPSource ZVCPFirst(uint16_t record, uint8_t conversion = ZVCPSource::kPlain)
{
    return {record, ZVCPSource::kFirst, conversion};
}
// In the easy, medium and hard triples this is the medium value, but in records with just an easy
// and a hard modifier it is the hard one, and in minimum and maximum pairs it is the maximum.
constexpr ZVCPSource ZVCPSecond(uint16_t record, uint8_t conversion = ZVCPSource::kPlain)
{
    return {record, ZVCPSource::kSecond, conversion};
}
// Also used for integer parameters, so a visitor's I32 must be ready to turn a real value into an
// int32_t.
constexpr ZVCPSource ZVCPReal(uint16_t record, uint8_t conversion = ZVCPSource::kPlain)
{
    return {record, ZVCPSource::kReal, conversion};
}

// Behaviour values of one special-unit kind.
struct ZVCPSpecialUnitInformation {
    // The zero defaults stand for a kind that no table record fills, as happens for the kind whose
    // record number is 0 in VisitSpecialUnits.
    float mValue = 0.0f;
    float mFraction = 0.0f;
    float mSecondFraction = 0.0f;
    // The first value of a kind's record is read either as a count or as a fraction, depending on
    // the mFirstIsFraction flag of the table in VisitSpecialUnits.
    int32_t mCount = 0;
    // Concerns kinds whose mRounded flag is set in VisitSpecialUnits; of the 14 kinds that is the
    // last one, index 13.
    int32_t mRoundedValue = 0;
};

// Sizes both mSpecialUnitInformation and the kKinds table, whose entries correspond by index.
// Raising it without adding a row to kKinds still compiles: the missing row is zero-filled and
// reads as a kind with no record.
inline constexpr size_t kzvcpSpecialUnitKinds = 14;
// The unit selector reads a special-unit kind's values as the limits of a
// unit category: mValue the most units as a share of the adjusted population
// limit, mFraction the chance the category is used, mSecondFraction the top
// of a random share of the domain's wanted units, mCount a count that widens
// the drawn range, mRoundedValue an absolute cap (0 everywhere: not used).
using ZVCPUnitCategoryLimits = ZVCPSpecialUnitInformation;

// A plain holder of values with public fields and no checks of its own. Adding a field takes two
// edits, the declaration and a call at the same place in VisitParameters. A field left out of the
// walk is missed by whatever the visitors do, and one inserted in the middle shifts all that
// follow it in a record read back by position.
struct ZVCPParameters {
    // The six fields up to mDifficultySlider are visited with kzvcpState, so no behaviour record
    // supplies them and their values come from outside the table.
    int32_t mVictoryCondition = 0;
    int32_t mDifficultyLevel = 0;
    // The three favourites start at non-zero values, unlike most of the numbers here. As they have
    // no table source, these defaults hold until other code replaces them.
    int32_t mLandFavorite = 814;
    int32_t mSeaFavorite = 828;
    int32_t mAirFavorite = 847;
    int32_t mDifficultySlider = 0;
    // The easy, medium and hard variants are all kept side by side whatever the difficulty in
    // play; choosing among them is left to the code that uses the parameters. The zeros are
    // starting values that a set-up from the table is meant to replace.
    float mAICostPercentage = 0, mAIvsAIPercentage = 0, mAttackFrequencyGameLengthModifier = 0,
          mAttackGroupSizePercentage = 0, mAttackGroupPercentageToBeRPSUnits = 0,
          mAttackGroupPercentageToBeRPSUnitsOnIslands = 0, mAttackGroupUseSpecialRPSUnitsPercentage = 0,
          mChanceDefendingBuildUpTroopsWillBeTownGuard = 0, mCitizenTargetCountPopLimitPercentage = 0,
          mDeathMatchAttackForceSizeBonusMultiplier = 0, mEpochCatchUpModifierEasy = 0, mEpochCatchUpModifierHard = 0,
          mEpochCatchUpModifierDeathMatch = 0, mGuardAnythingLandPercentChanceForeignContinent = 0,
          mGuardChokePointsAirPercentChance = 0, mGuardChokePointsLandPercentChance = 0,
          mGuardCliffLandPercentChance = 0, mGuardPlaceholder1AirPercentChance = 0,
          mGuardPlaceholder1SeaPercentChance = 0, mGuardPlaceholder2AirPercentChance = 0,
          mGuardPlaceholder2LandPercentChance = 0, mGuardPlaceholder2SeaPercentChance = 0,
          mGuardPlaceholder3AirPercentChance = 0, mGuardPlaceholder3LandPercentChance = 0,
          mGuardPlaceholder3SeaPercentChance = 0, mGuardPlaceholder4LandPercentChance = 0,
          mGuardTownAirPercentChance = 0, mGuardTownLandPercentChance = 0,
          mGuardWaterwayChokePointsSeaPercentChance = 0, mMaxMilitaryUnitsOnDefensePercent = 0,
          mMaxSiegePercentForAttackGroup = 0, mMaxRetaliationRangeSquared = 0, mMilitaryUnitTrainingPercentage = 0,
          mMinimumJeopardyLevelOfTown = 0, mSpendingUpdateInterval = 0, mStrengthFormulaCitizens = 0,
          mStrengthFormulaSoldiers = 0, mAIUnitChoosingAirUnitsDifferencePercent = 0,
          mAIUnitChoosingSeaUnitsDifferencePercent = 0, mTowerBuildingModifier = 0,
          mDeathMatchAttackFrequencyModifierEasy = 0, mDeathMatchAttackFrequencyModifierMedium = 0,
          mDeathMatchAttackFrequencyModifierHard = 0, mDeathMatchInitialAttackModifierEasy = 0,
          mDeathMatchInitialAttackModifierMedium = 0, mDeathMatchInitialAttackModifierHard = 0,
          mPriestTowerPercentEasy = 0, mPriestTowerPercentMedium = 0, mPriestTowerPercentHard = 0,
          mResignationPercentEasy = 0, mResignationPercentMedium = 0, mResignationPercentHard = 0;
    // 64-bit and visited through I64 without a source: these are running measurements, not
    // behaviour values.
    int64_t mUpdateTimeElapsed = 0, mMaxUpdateTime = 0;
    // Most of these start at 0 and are filled from the table. The exceptions with another start,
    // four difficulty modifiers at 1 and the three military percentages at -1, have no table
    // source, so the start value matters for them.
    int32_t mPersonalityType = 0, mShipsToMaintainDeathMatchEasy = 0, mShipsToMaintainDeathMatchMedium = 0,
            mShipsToMaintainDeathMatchHard = 0, mShipsToMaintainEasy = 0, mShipsToMaintainMedium = 0,
            mShipsToMaintainHard = 0, mNavalMaintenanceTimer = 0, mAllyTimerEasy = 0, mAllyTimerMedium = 0,
            mAllyTimerHard = 0, mAdjustedPopulationLimit = 0, mAirExplorerTargetCount = 0,
            mAttackChoiceProbabilityClose = 0, mAttackChoiceProbabilityResource = 0,
            mAttackChoiceProbabilityRevenge = 0, mAttackForceMaximum = 0, mAttackForceMinimum = 0,
            mAttackFrequencyLevelOfDifficultyEasyModifier = 0, mAttackFrequencyLevelOfDifficultyHardModifier = 0,
            mAttackFrequencyOverallMaximum = 0, mAttackFrequencyOverallMinimum = 0,
            mAttackFrequencyStartingMaximum = 0, mAttackFrequencyStartingMinimum = 0,
            mAttackDelayGameLengthModifier = 0, mAttackDelayLevelOfDifficultyEasyModifier = 0,
            mAttackDelayLevelOfDifficultyHardModifier = 0, mDefenseFrequencyLevelOfDifficultyEasyModifier = 1,
            mDefenseFrequencyLevelOfDifficultyHardModifier = 1, mTownGuardUpdateTimeLevelOfDifficultyEasyModifier = 1,
            mTownGuardUpdateTimeLevelOfDifficultyHardModifier = 1, mAttackDelayOverallMaximum = 0,
            mAttackDelayOverallMinimum = 0, mAttackDelayStartingMaximum = 0, mAttackDelayStartingMinimum = 0,
            mAttackGroupSizeLevelOfDifficultyEasyModifier = 0, mAttackGroupSizeLevelOfDifficultyMediumModifier = 0,
            mAttackGroupSizeLevelOfDifficultyHardModifier = 0, mBuildingsForBonzaiAttack = 0,
            mCitizenTargetCountMaximum = 0, mCitizenTargetCountMinimum = 0,
            mCostDiscountLevelOfDifficultyEasyModifier = 0, mCostDiscountLevelOfDifficultyHardModifier = 0,
            mDefenseForceMax = 0, mDefenseForceMin = 0, mEpochAdvanceFrequencyMaximum = 0,
            mEpochAdvanceFrequencyMinimum = 0, mEpochAdvanceFrequencyLevelOfDifficultyEasyModifier = 0,
            mEpochAdvanceFrequencyLevelOfDifficultyHardModifier = 0, mEpochCatchUpMinimum = 0,
            mEpochCatchUpMaximum = 0, mExpansionIntervalEasy = 0, mExpansionIntervalMedium = 0,
            mExpansionIntervalHard = 0, mImprovementAttributesPerClass = 0, mImprovementClassesPerAttack = 0,
            mInitialDefensiveUpdateDelayMax = 0, mInitialDefensiveUpdateDelayMin = 0, mLandExplorerTargetCount = 0,
            mLowChokePointCountForContinent = 0, mMaximumAACount = 0, mMaximumAirportCount = 0,
            mMaximumArcheryRangeCount = 0, mMaximumBarracksCount = 0, mMaximumBoobyTrapCount = 0,
            mMaximumDockCount = 0, mMaximumFarmCount = 0, mMaximumHospitalCount = 0, mMaximumMiningCampCount = 0,
            mMaximumFoodCampCount = 0, mMaximumMissileBaseCount = 0, mMaximumNavalYardCount = 0,
            mMaximumSiegeFactoryCount = 0, mMaximumStableCount = 0, mMaximumTankFactoryCount = 0,
            mMaximumTempleCount = 0, mMaximumTowerCount = 0, mMaximumUniversityCount = 0,
            mMilitaryBuildingBonusEasy = 0, mMilitaryBuildingBonusDeathMatchEasy = 0,
            mMilitaryBuildingBonusMedium = 0, mMilitaryBuildingBonusDeathMatchMedium = 0,
            mMilitaryBuildingBonusHard = 0, mMilitaryBuildingBonusDeathMatchHard = 0,
            mPopLimitAdjustLevelOfDifficultyEasyModifier = 0, mPopLimitAdjustLevelOfDifficultyMediumModifier = 0,
            mPopLimitAdjustLevelOfDifficultyHardModifier = 0, mRandomResearchFrequency = 0,
            mRandomResearchLevelOfDifficultyEasyModifier = 0, mRandomResearchLevelOfDifficultyHardModifier = 0,
            mResourceToDropoffMaximumDistance = 0, mResourceBonus = 0, mSeaExplorerTargetCount = 0,
            mSettlementUpgradeInterval = 0, mSpendingAllowedDecisions = 0, mSpendingAttackTimerLimit = 0,
            mSpendingEpochTimerLimit = 0, mSpendingLevelCitizenPopulation = 0, mSpendingLevelDropoffBuildings = 0,
            mSpendingLevelEpochBuildings = 0, mSpendingLevelExplorers = 0, mSpendingLevelGuardTroops = 0,
            mSpendingLevelPopulationBuildings = 0, mSpendingLevelStandingArmy = 0, mSpendingLevelTechResearch = 0,
            mSpendingLevelTroopImprovements = 0, mTargetAACount = 0, mTargetAirportCount = 0,
            mTargetArcheryRangeCount = 0, mTargetBarracksCount = 0, mTargetBoobyTrapCount = 0, mTargetDockCount = 0,
            mTargetFarmCount = 0, mTargetHospitalCount = 0, mTargetMiningCampCount = 0, mTargetFoodCampCount = 0,
            mTargetMissileBaseCount = 0, mTargetNavalYardCount = 0, mTargetSiegeFactoryCount = 0,
            mTargetStableCount = 0, mTargetTankFactoryCount = 0, mTargetTempleCount = 0, mTargetTowerCount = 0,
            mTargetUniversityCount = 0, mTownCenterUpgradeInterval = 0, mMaxFlamethrowers = 0,
            mTownGuardUpdateTimeEasy = 0, mTownGuardUpdateTimeMedium = 0, mTownGuardUpdateTimeHard = 0,
            mTownGuardUpdateTimeDeathMatchEasy = 0, mTownGuardUpdateTimeDeathMatchMedium = 0,
            mTownGuardUpdateTimeDeathMatchHard = 0, mDefenseTimerEasy = 0, mDefenseTimerMedium = 0,
            mDefenseTimerHard = 0, mDefenseTimerDeathMatchEasy = 0, mDefenseTimerDeathMatchMedium = 0,
            mDefenseTimerDeathMatchHard = 0, mIslandExpansionIntervalEasy = 0, mIslandExpansionIntervalMedium = 0,
            mIslandExpansionIntervalHard = 0, mBoobyTrapRangeEasy = 0, mBoobyTrapRangeMedium = 0,
            mBoobyTrapRangeHard = 0, mBoobyTrapClumpFactorEasy = 0, mBoobyTrapClumpFactorMedium = 0,
            mBoobyTrapClumpFactorHard = 0, mMilitaryAirPercent = -1, mMilitaryLandPercent = -1,
            mMilitarySeaPercent = -1, mNextExpansionDistance = 0, mExpansionAmount = 0, mUpdateCount = 0;
    // Game times (ms) of the think step.
    uint32_t mNextTimeForCombat = 0, mNextTimeForAdjustingSpendingDecisions = 0, mLastAttackTime = 0,
             mNextTimeForPopLimitAdjustment = 0, mNextTimeForExpansion = 0;
    // Signed, while the game times around it are unsigned. C++ compares an int32_t with a uint32_t
    // as unsigned, so a negative value here would count as a very late time. Its range ends at
    // 2147483647 ms, which is 35791 whole minutes.
    int32_t mDeathMatchAttackForceSizeBonusEndTimeInMilliseconds = 0;
    // Declared after the signed end time and visited in that place too, which keeps the walk in
    // member order.
    uint32_t mNextTimeForIslandExpansion = 0;

    // The flags, one byte each (0 or 1).
    uint8_t mTimedAttacksEnabled = 1, mInitialTimerSet = 0, mSpendingDecisionTimerSet = 0,
            mCitizensUnderAttack = 0, mBuildingsUnderAttack = 0, mActiveComputerPlayer = 1,
            mFavorFishingOverFarming = 0, mCostDiscountApplies = 0, mBuildRepairEnabled = 1,
            mExplorationEnabled = 1, mEnslavementEnabled = 1, mGatheringEnabled = 1, mDefenseEnabled = 1,
            mUsePercentageOnlyForCitizenCount = 1, mIgnoreHumanPlayers = 0, mConvertToHumanPlayer = 0,
            mUpdateResourceCenters = 1, mFirstAttackComplete = 0, mDropoffBonusApplies = 1,
            mResignationCheckEnabled = 0;

    // Not reached by VisitParameters. A visitor that has to cover the whole state must be run
    // through VisitSpecialUnits as well.
    std::array<ZVCPSpecialUnitInformation, kzvcpSpecialUnitKinds> mSpecialUnitInformation{};

    // Every parameter in member order: v.I32 / v.F32 / v.I64 / v.U32 (name,
    // field, source) and v.Flag (name, field).
    template <class V>
    void VisitParameters(V& v);
    // The special-unit records with their table sources.
    template <class V>
    void VisitSpecialUnits(V& v);
};

// The visitor must offer I32, F32, I64, U32, Time and Flag, even if some of them do nothing,
// because all are called here. I64, U32, Time and Flag get no source. The fields are passed as
// lvalues of a non-const object, so the same calls let one visitor write into them and another
// read them. The definition stays in the header so that each visitor type can be instantiated
// where it is used.
template <class V>
void ZVCPParameters::VisitParameters(V& v)
{
    using S = ZVCPSource;
    // The names are given as text without the leading m, and are separate from the field beside
    // them: the compiler does not notice if the two drift apart, so both must be changed together.
    v.I32("VictoryCondition", mVictoryCondition, kzvcpState);
    v.I32("DifficultyLevel", mDifficultyLevel, kzvcpState);
    v.I32("LandFavorite", mLandFavorite, kzvcpState);
    v.I32("SeaFavorite", mSeaFavorite, kzvcpState);
    v.I32("AirFavorite", mAirFavorite, kzvcpState);
    v.I32("DifficultySlider", mDifficultySlider, kzvcpState);
    // Record numbers do not rise along the walk, and one record may be read at distant places, so
    // a set-up visitor needs access to the table by record number and cannot read it front to
    // back. Percentages without a conversion, like this one, are passed on in the table's own
    // unit.
    v.F32("AICostPercentage", mAICostPercentage, ZVCPReal(67));
    v.F32("AIvsAIPercentage", mAIvsAIPercentage, ZVCPReal(91));
    v.F32("AttackFrequencyGameLengthModifier", mAttackFrequencyGameLengthModifier, ZVCPReal(22));
    v.F32("AttackGroupSizePercentage", mAttackGroupSizePercentage, ZVCPReal(45));
    v.F32("AttackGroupPercentageToBeRPSUnits", mAttackGroupPercentageToBeRPSUnits, ZVCPReal(53));
    v.F32("AttackGroupPercentageToBeRPSUnitsOnIslands", mAttackGroupPercentageToBeRPSUnitsOnIslands, ZVCPReal(110));
    v.F32("AttackGroupUseSpecialRPSUnitsPercentage", mAttackGroupUseSpecialRPSUnitsPercentage, ZVCPReal(54));
    v.F32("ChanceDefendingBuildUpTroopsWillBeTownGuard", mChanceDefendingBuildUpTroopsWillBeTownGuard, ZVCPReal(90));
    v.F32("CitizenTargetCountPopLimitPercentage", mCitizenTargetCountPopLimitPercentage, ZVCPReal(3));
    // Record 105 serves two unlike parameters: its first value is this multiplier, taken x 0.01
    // (150 gives 1.5 before the modifier), and its second is the end time of the bonus, visited
    // much later with a minutes conversion.
    v.F32("DeathMatchAttackForceSizeBonusMultiplier", mDeathMatchAttackForceSizeBonusMultiplier,
          ZVCPFirst(105, S::kPercent));
    // Record 107 departs from the usual triple: its second value is the hard modifier, not the
    // medium one, and its real value is for death matches. Treating it as easy, medium, hard would
    // mix up the last two.
    v.F32("EpochCatchUpModifierEasy", mEpochCatchUpModifierEasy, ZVCPFirst(107, S::kPercent));
    v.F32("EpochCatchUpModifierHard", mEpochCatchUpModifierHard, ZVCPSecond(107, S::kPercent));
    v.F32("EpochCatchUpModifierDeathMatch", mEpochCatchUpModifierDeathMatch, ZVCPReal(107, S::kPercent));
    // The chances are visited by name, while their records are grouped by domain: 70 to 76 for
    // land, 77 to 81 for air and 82 to 85 for sea. Neighbouring calls therefore jump between the
    // groups, and a record number cannot be worked out from the line before.
    v.F32("GuardAnythingLandPercentChanceForeignContinent", mGuardAnythingLandPercentChanceForeignContinent,
          ZVCPReal(71));
    v.F32("GuardChokePointsAirPercentChance", mGuardChokePointsAirPercentChance, ZVCPReal(77));
    v.F32("GuardChokePointsLandPercentChance", mGuardChokePointsLandPercentChance, ZVCPReal(70));
    v.F32("GuardCliffLandPercentChance", mGuardCliffLandPercentChance, ZVCPReal(72));
    v.F32("GuardPlaceholder1AirPercentChance", mGuardPlaceholder1AirPercentChance, ZVCPReal(79));
    v.F32("GuardPlaceholder1SeaPercentChance", mGuardPlaceholder1SeaPercentChance, ZVCPReal(83));
    v.F32("GuardPlaceholder2AirPercentChance", mGuardPlaceholder2AirPercentChance, ZVCPReal(80));
    v.F32("GuardPlaceholder2LandPercentChance", mGuardPlaceholder2LandPercentChance, ZVCPReal(74));
    v.F32("GuardPlaceholder2SeaPercentChance", mGuardPlaceholder2SeaPercentChance, ZVCPReal(84));
    v.F32("GuardPlaceholder3AirPercentChance", mGuardPlaceholder3AirPercentChance, ZVCPReal(81));
    v.F32("GuardPlaceholder3LandPercentChance", mGuardPlaceholder3LandPercentChance, ZVCPReal(75));
    v.F32("GuardPlaceholder3SeaPercentChance", mGuardPlaceholder3SeaPercentChance, ZVCPReal(85));
    v.F32("GuardPlaceholder4LandPercentChance", mGuardPlaceholder4LandPercentChance, ZVCPReal(76));
    v.F32("GuardTownAirPercentChance", mGuardTownAirPercentChance, ZVCPReal(78));
    v.F32("GuardTownLandPercentChance", mGuardTownLandPercentChance, ZVCPReal(73));
    v.F32("GuardWaterwayChokePointsSeaPercentChance", mGuardWaterwayChokePointsSeaPercentChance, ZVCPReal(82));
    v.F32("MaxMilitaryUnitsOnDefensePercent", mMaxMilitaryUnitsOnDefensePercent, ZVCPReal(20));
    // The one use of kPercentAfter: the modifier meets the table's whole percentage first, and the
    // x 0.01 follows. With 25 and a modifier that adds 5 the result is 0.30, whereas scaling first
    // would give 5.25.
    v.F32("MaxSiegePercentForAttackGroup", mMaxSiegePercentForAttackGroup, ZVCPReal(119, S::kPercentAfter));
    // None of the conversion bits stands for squaring, so the source does not ask for it; the
    // value has to be compared with a squared distance.
    v.F32("MaxRetaliationRangeSquared", mMaxRetaliationRangeSquared, ZVCPReal(48));
    v.F32("MilitaryUnitTrainingPercentage", mMilitaryUnitTrainingPercentage, ZVCPReal(43));
    v.F32("MinimumJeopardyLevelOfTown", mMinimumJeopardyLevelOfTown, ZVCPReal(69));
    v.F32("SpendingUpdateInterval", mSpendingUpdateInterval, ZVCPReal(68));
    // The two strength weights share record 12 in the reverse of the visiting order: citizens take
    // the second value, soldiers the first.
    v.F32("StrengthFormulaCitizens", mStrengthFormulaCitizens, ZVCPSecond(12, S::kPercent));
    v.F32("StrengthFormulaSoldiers", mStrengthFormulaSoldiers, ZVCPFirst(12, S::kPercent));
    v.F32("AIUnitChoosingAirUnitsDifferencePercent", mAIUnitChoosingAirUnitsDifferencePercent, ZVCPReal(111));
    v.F32("AIUnitChoosingSeaUnitsDifferencePercent", mAIUnitChoosingSeaUnitsDifferencePercent, ZVCPReal(112));
    // The real value of record 95. The same record also gives the tower counts, the maximum from
    // its second value and the target from its first.
    v.F32("TowerBuildingModifier", mTowerBuildingModifier, ZVCPReal(95));
    // From here to the priest tower percentages the order is easy, medium, hard from first, second
    // and real, each x 0.01: a table value of 75 arrives as 0.75 before the modifier.
    v.F32("DeathMatchAttackFrequencyModifierEasy", mDeathMatchAttackFrequencyModifierEasy, ZVCPFirst(122, S::kPercent));
    v.F32("DeathMatchAttackFrequencyModifierMedium", mDeathMatchAttackFrequencyModifierMedium,
          ZVCPSecond(122, S::kPercent));
    v.F32("DeathMatchAttackFrequencyModifierHard", mDeathMatchAttackFrequencyModifierHard, ZVCPReal(122, S::kPercent));
    v.F32("DeathMatchInitialAttackModifierEasy", mDeathMatchInitialAttackModifierEasy, ZVCPFirst(123, S::kPercent));
    v.F32("DeathMatchInitialAttackModifierMedium", mDeathMatchInitialAttackModifierMedium,
          ZVCPSecond(123, S::kPercent));
    v.F32("DeathMatchInitialAttackModifierHard", mDeathMatchInitialAttackModifierHard, ZVCPReal(123, S::kPercent));
    v.F32("PriestTowerPercentEasy", mPriestTowerPercentEasy, ZVCPFirst(131, S::kPercent));
    v.F32("PriestTowerPercentMedium", mPriestTowerPercentMedium, ZVCPSecond(131, S::kPercent));
    v.F32("PriestTowerPercentHard", mPriestTowerPercentHard, ZVCPReal(131, S::kPercent));
    // No kPercent here, unlike the priest tower percentages just above: 75 in the table stays 75,
    // not 0.75, so code using the two sets must not treat them alike.
    v.F32("ResignationPercentEasy", mResignationPercentEasy, ZVCPFirst(142));
    v.F32("ResignationPercentMedium", mResignationPercentMedium, ZVCPSecond(142));
    v.F32("ResignationPercentHard", mResignationPercentHard, ZVCPReal(142));
    v.I64("UpdateTimeElapsed", mUpdateTimeElapsed);
    v.I64("MaxUpdateTime", mMaxUpdateTime);
    v.I32("PersonalityType", mPersonalityType, kzvcpState);
    // Death matches have their own ship counts in record 44; the ordinary ones come from record 5.
    // Both use the first, second and real values for easy, medium and hard.
    v.I32("ShipsToMaintainDeathMatchEasy", mShipsToMaintainDeathMatchEasy, ZVCPFirst(44));
    v.I32("ShipsToMaintainDeathMatchMedium", mShipsToMaintainDeathMatchMedium, ZVCPSecond(44));
    v.I32("ShipsToMaintainDeathMatchHard", mShipsToMaintainDeathMatchHard, ZVCPReal(44));
    v.I32("ShipsToMaintainEasy", mShipsToMaintainEasy, ZVCPFirst(5));
    v.I32("ShipsToMaintainMedium", mShipsToMaintainMedium, ZVCPSecond(5));
    v.I32("ShipsToMaintainHard", mShipsToMaintainHard, ZVCPReal(5));
    // Carries no minutes conversion, in contrast to the ally timers that follow, so the table's
    // number is passed on unscaled.
    v.I32("NavalMaintenanceTimer", mNavalMaintenanceTimer, ZVCPFirst(118));
    // Minutes in the table become milliseconds after the modifier. The product must fit an
    // int32_t, which limits the modified value to 35791 minutes.
    v.I32("AllyTimerEasy", mAllyTimerEasy, ZVCPFirst(4, S::kMinutes));
    v.I32("AllyTimerMedium", mAllyTimerMedium, ZVCPSecond(4, S::kMinutes));
    v.I32("AllyTimerHard", mAllyTimerHard, ZVCPReal(4, S::kMinutes));
    // State, not a table value, though the adjustments by difficulty that go with it do come from
    // the table (record 98).
    v.I32("AdjustedPopulationLimit", mAdjustedPopulationLimit, kzvcpState);
    v.I32("AirExplorerTargetCount", mAirExplorerTargetCount, ZVCPFirst(10));
    v.I32("AttackChoiceProbabilityClose", mAttackChoiceProbabilityClose, ZVCPFirst(25));
    v.I32("AttackChoiceProbabilityResource", mAttackChoiceProbabilityResource, ZVCPFirst(26));
    v.I32("AttackChoiceProbabilityRevenge", mAttackChoiceProbabilityRevenge, ZVCPFirst(27));
    // In the minimum and maximum pairs that share a record, the minimum is the first value and the
    // maximum the second, while the walk names the maximum first. Swapping the two helpers would
    // still compile and would turn the range round.
    v.I32("AttackForceMaximum", mAttackForceMaximum, ZVCPSecond(13));
    v.I32("AttackForceMinimum", mAttackForceMinimum, ZVCPFirst(13));
    // The frequency modifiers exist for easy and hard alone, so here the second value means hard.
    // The same holds for the attack delay, cost discount, epoch advance and random research
    // modifiers.
    v.I32("AttackFrequencyLevelOfDifficultyEasyModifier", mAttackFrequencyLevelOfDifficultyEasyModifier, ZVCPFirst(7));
    v.I32("AttackFrequencyLevelOfDifficultyHardModifier", mAttackFrequencyLevelOfDifficultyHardModifier, ZVCPSecond(7));
    v.I32("AttackFrequencyOverallMaximum", mAttackFrequencyOverallMaximum, ZVCPSecond(21));
    v.I32("AttackFrequencyOverallMinimum", mAttackFrequencyOverallMinimum, ZVCPFirst(21));
    v.I32("AttackFrequencyStartingMaximum", mAttackFrequencyStartingMaximum, ZVCPSecond(6));
    v.I32("AttackFrequencyStartingMinimum", mAttackFrequencyStartingMinimum, ZVCPFirst(6));
    // An integer from a first value, whereas the matching modifier for the attack frequency is a
    // float from the real value of record 22; the two are not interchangeable.
    v.I32("AttackDelayGameLengthModifier", mAttackDelayGameLengthModifier, ZVCPFirst(18));
    v.I32("AttackDelayLevelOfDifficultyEasyModifier", mAttackDelayLevelOfDifficultyEasyModifier, ZVCPFirst(2));
    v.I32("AttackDelayLevelOfDifficultyHardModifier", mAttackDelayLevelOfDifficultyHardModifier, ZVCPSecond(2));
    // These four modifiers have no record and keep their start value of 1 until other code changes
    // them. They are still visited, so they have their place in the sequence.
    v.I32("DefenseFrequencyLevelOfDifficultyEasyModifier", mDefenseFrequencyLevelOfDifficultyEasyModifier, kzvcpState);
    v.I32("DefenseFrequencyLevelOfDifficultyHardModifier", mDefenseFrequencyLevelOfDifficultyHardModifier, kzvcpState);
    v.I32("TownGuardUpdateTimeLevelOfDifficultyEasyModifier", mTownGuardUpdateTimeLevelOfDifficultyEasyModifier,
          kzvcpState);
    v.I32("TownGuardUpdateTimeLevelOfDifficultyHardModifier", mTownGuardUpdateTimeLevelOfDifficultyHardModifier,
          kzvcpState);
    v.I32("AttackDelayOverallMaximum", mAttackDelayOverallMaximum, ZVCPSecond(19));
    v.I32("AttackDelayOverallMinimum", mAttackDelayOverallMinimum, ZVCPFirst(19));
    v.I32("AttackDelayStartingMaximum", mAttackDelayStartingMaximum, ZVCPSecond(1));
    v.I32("AttackDelayStartingMinimum", mAttackDelayStartingMinimum, ZVCPFirst(1));
    // Unlike the frequency and delay modifiers, the group size has a medium value too, so record
    // 11 is read as a full triple with hard in the real value.
    v.I32("AttackGroupSizeLevelOfDifficultyEasyModifier", mAttackGroupSizeLevelOfDifficultyEasyModifier, ZVCPFirst(11));
    v.I32("AttackGroupSizeLevelOfDifficultyMediumModifier", mAttackGroupSizeLevelOfDifficultyMediumModifier,
          ZVCPSecond(11));
    v.I32("AttackGroupSizeLevelOfDifficultyHardModifier", mAttackGroupSizeLevelOfDifficultyHardModifier, ZVCPReal(11));
    v.I32("BuildingsForBonzaiAttack", mBuildingsForBonzaiAttack, ZVCPFirst(120));
    // An exception to the shared pairs: the maximum and the minimum have a record each, 17 and 16,
    // and both use the first value.
    v.I32("CitizenTargetCountMaximum", mCitizenTargetCountMaximum, ZVCPFirst(17));
    v.I32("CitizenTargetCountMinimum", mCitizenTargetCountMinimum, ZVCPFirst(16));
    v.I32("CostDiscountLevelOfDifficultyEasyModifier", mCostDiscountLevelOfDifficultyEasyModifier, ZVCPFirst(96));
    v.I32("CostDiscountLevelOfDifficultyHardModifier", mCostDiscountLevelOfDifficultyHardModifier, ZVCPSecond(96));
    v.I32("DefenseForceMax", mDefenseForceMax, ZVCPSecond(87));
    v.I32("DefenseForceMin", mDefenseForceMin, ZVCPFirst(87));
    v.I32("EpochAdvanceFrequencyMaximum", mEpochAdvanceFrequencyMaximum, ZVCPSecond(28));
    v.I32("EpochAdvanceFrequencyMinimum", mEpochAdvanceFrequencyMinimum, ZVCPFirst(28));
    v.I32("EpochAdvanceFrequencyLevelOfDifficultyEasyModifier", mEpochAdvanceFrequencyLevelOfDifficultyEasyModifier,
          ZVCPFirst(29));
    v.I32("EpochAdvanceFrequencyLevelOfDifficultyHardModifier", mEpochAdvanceFrequencyLevelOfDifficultyHardModifier,
          ZVCPSecond(29));
    v.I32("EpochCatchUpMinimum", mEpochCatchUpMinimum, ZVCPFirst(102));
    v.I32("EpochCatchUpMaximum", mEpochCatchUpMaximum, ZVCPSecond(102));
    // The expansion intervals, and the island ones from record 121, carry no conversion, so the x
    // 60000 of the town guard and defence timers is not requested for them.
    v.I32("ExpansionIntervalEasy", mExpansionIntervalEasy, ZVCPFirst(97));
    v.I32("ExpansionIntervalMedium", mExpansionIntervalMedium, ZVCPSecond(97));
    v.I32("ExpansionIntervalHard", mExpansionIntervalHard, ZVCPReal(97));
    v.I32("ImprovementAttributesPerClass", mImprovementAttributesPerClass, ZVCPFirst(47));
    v.I32("ImprovementClassesPerAttack", mImprovementClassesPerAttack, ZVCPFirst(46));
    v.I32("InitialDefensiveUpdateDelayMax", mInitialDefensiveUpdateDelayMax, ZVCPSecond(89));
    v.I32("InitialDefensiveUpdateDelayMin", mInitialDefensiveUpdateDelayMin, ZVCPFirst(89));
    v.I32("LandExplorerTargetCount", mLandExplorerTargetCount, ZVCPFirst(8));
    v.I32("LowChokePointCountForContinent", mLowChokePointCountForContinent, ZVCPFirst(86));
    // For the building kinds the maximum is the real value of a record whose first value is the
    // target count, visited further down. Barracks, for instance, take both from record 30.
    // Changing a record number here means changing it there as well.
    v.I32("MaximumAACount", mMaximumAACount, ZVCPReal(109));
    v.I32("MaximumAirportCount", mMaximumAirportCount, ZVCPReal(36));
    v.I32("MaximumArcheryRangeCount", mMaximumArcheryRangeCount, ZVCPReal(31));
    v.I32("MaximumBarracksCount", mMaximumBarracksCount, ZVCPReal(30));
    v.I32("MaximumBoobyTrapCount", mMaximumBoobyTrapCount, ZVCPReal(134));
    v.I32("MaximumDockCount", mMaximumDockCount, ZVCPReal(33));
    v.I32("MaximumFarmCount", mMaximumFarmCount, ZVCPReal(41));
    v.I32("MaximumHospitalCount", mMaximumHospitalCount, ZVCPReal(40));
    v.I32("MaximumMiningCampCount", mMaximumMiningCampCount, ZVCPReal(37));
    v.I32("MaximumFoodCampCount", mMaximumFoodCampCount, ZVCPReal(42));
    v.I32("MaximumMissileBaseCount", mMaximumMissileBaseCount, ZVCPReal(135));
    v.I32("MaximumNavalYardCount", mMaximumNavalYardCount, ZVCPReal(35));
    v.I32("MaximumSiegeFactoryCount", mMaximumSiegeFactoryCount, ZVCPReal(34));
    v.I32("MaximumStableCount", mMaximumStableCount, ZVCPReal(32));
    v.I32("MaximumTankFactoryCount", mMaximumTankFactoryCount, ZVCPReal(108));
    v.I32("MaximumTempleCount", mMaximumTempleCount, ZVCPReal(39));
    // Towers break the pattern of the other maximums: the real value of record 95 is already used
    // for TowerBuildingModifier, so the maximum is its second value.
    v.I32("MaximumTowerCount", mMaximumTowerCount, ZVCPSecond(95));
    v.I32("MaximumUniversityCount", mMaximumUniversityCount, ZVCPReal(38));
    // In these three records the first value is for ordinary games and the second for death
    // matches, and the difficulty picks the record: 103 for easy, 106 for medium and 104 for hard.
    // The numbers do not follow the order of difficulty.
    v.I32("MilitaryBuildingBonusEasy", mMilitaryBuildingBonusEasy, ZVCPFirst(103));
    v.I32("MilitaryBuildingBonusDeathMatchEasy", mMilitaryBuildingBonusDeathMatchEasy, ZVCPSecond(103));
    v.I32("MilitaryBuildingBonusMedium", mMilitaryBuildingBonusMedium, ZVCPFirst(106));
    v.I32("MilitaryBuildingBonusDeathMatchMedium", mMilitaryBuildingBonusDeathMatchMedium, ZVCPSecond(106));
    v.I32("MilitaryBuildingBonusHard", mMilitaryBuildingBonusHard, ZVCPFirst(104));
    v.I32("MilitaryBuildingBonusDeathMatchHard", mMilitaryBuildingBonusDeathMatchHard, ZVCPSecond(104));
    v.I32("PopLimitAdjustLevelOfDifficultyEasyModifier", mPopLimitAdjustLevelOfDifficultyEasyModifier, ZVCPFirst(98));
    v.I32("PopLimitAdjustLevelOfDifficultyMediumModifier", mPopLimitAdjustLevelOfDifficultyMediumModifier,
          ZVCPSecond(98));
    v.I32("PopLimitAdjustLevelOfDifficultyHardModifier", mPopLimitAdjustLevelOfDifficultyHardModifier, ZVCPReal(98));
    v.I32("RandomResearchFrequency", mRandomResearchFrequency, ZVCPFirst(15));
    v.I32("RandomResearchLevelOfDifficultyEasyModifier", mRandomResearchLevelOfDifficultyEasyModifier, ZVCPFirst(23));
    v.I32("RandomResearchLevelOfDifficultyHardModifier", mRandomResearchLevelOfDifficultyHardModifier, ZVCPSecond(23));
    v.I32("ResourceToDropoffMaximumDistance", mResourceToDropoffMaximumDistance, ZVCPFirst(14));
    v.I32("ResourceBonus", mResourceBonus, ZVCPFirst(101));
    v.I32("SeaExplorerTargetCount", mSeaExplorerTargetCount, ZVCPFirst(9));
    v.I32("SettlementUpgradeInterval", mSettlementUpgradeInterval, ZVCPFirst(99));
    v.I32("SpendingAllowedDecisions", mSpendingAllowedDecisions, ZVCPFirst(66));
    v.I32("SpendingAttackTimerLimit", mSpendingAttackTimerLimit, ZVCPFirst(65));
    v.I32("SpendingEpochTimerLimit", mSpendingEpochTimerLimit, ZVCPFirst(64));
    // The spending levels fill records 55 to 63, one record for each purpose, but are visited by
    // name and so not in that order: the walk starts at 58 and ends at 63.
    v.I32("SpendingLevelCitizenPopulation", mSpendingLevelCitizenPopulation, ZVCPFirst(58));
    v.I32("SpendingLevelDropoffBuildings", mSpendingLevelDropoffBuildings, ZVCPFirst(56));
    v.I32("SpendingLevelEpochBuildings", mSpendingLevelEpochBuildings, ZVCPFirst(55));
    v.I32("SpendingLevelExplorers", mSpendingLevelExplorers, ZVCPFirst(62));
    v.I32("SpendingLevelGuardTroops", mSpendingLevelGuardTroops, ZVCPFirst(61));
    v.I32("SpendingLevelPopulationBuildings", mSpendingLevelPopulationBuildings, ZVCPFirst(59));
    v.I32("SpendingLevelStandingArmy", mSpendingLevelStandingArmy, ZVCPFirst(60));
    v.I32("SpendingLevelTechResearch", mSpendingLevelTechResearch, ZVCPFirst(57));
    v.I32("SpendingLevelTroopImprovements", mSpendingLevelTroopImprovements, ZVCPFirst(63));
    // The targets use the first value for each building kind, towers included, and read the same
    // records as the maximums above. Nothing here keeps a target at or below its maximum; that
    // depends on the table.
    v.I32("TargetAACount", mTargetAACount, ZVCPFirst(109));
    v.I32("TargetAirportCount", mTargetAirportCount, ZVCPFirst(36));
    v.I32("TargetArcheryRangeCount", mTargetArcheryRangeCount, ZVCPFirst(31));
    v.I32("TargetBarracksCount", mTargetBarracksCount, ZVCPFirst(30));
    v.I32("TargetBoobyTrapCount", mTargetBoobyTrapCount, ZVCPFirst(134));
    v.I32("TargetDockCount", mTargetDockCount, ZVCPFirst(33));
    v.I32("TargetFarmCount", mTargetFarmCount, ZVCPFirst(41));
    v.I32("TargetHospitalCount", mTargetHospitalCount, ZVCPFirst(40));
    v.I32("TargetMiningCampCount", mTargetMiningCampCount, ZVCPFirst(37));
    v.I32("TargetFoodCampCount", mTargetFoodCampCount, ZVCPFirst(42));
    v.I32("TargetMissileBaseCount", mTargetMissileBaseCount, ZVCPFirst(135));
    v.I32("TargetNavalYardCount", mTargetNavalYardCount, ZVCPFirst(35));
    v.I32("TargetSiegeFactoryCount", mTargetSiegeFactoryCount, ZVCPFirst(34));
    v.I32("TargetStableCount", mTargetStableCount, ZVCPFirst(32));
    v.I32("TargetTankFactoryCount", mTargetTankFactoryCount, ZVCPFirst(108));
    v.I32("TargetTempleCount", mTargetTempleCount, ZVCPFirst(39));
    v.I32("TargetTowerCount", mTargetTowerCount, ZVCPFirst(95));
    v.I32("TargetUniversityCount", mTargetUniversityCount, ZVCPFirst(38));
    v.I32("TownCenterUpgradeInterval", mTownCenterUpgradeInterval, ZVCPFirst(100));
    v.I32("MaxFlamethrowers", mMaxFlamethrowers, ZVCPFirst(113));
    // Twelve timers follow, all in minutes turned into milliseconds after the modifier. Ordinary
    // games use records 114 and 88, death matches 115 and 116.
    v.I32("TownGuardUpdateTimeEasy", mTownGuardUpdateTimeEasy, ZVCPFirst(114, S::kMinutes));
    v.I32("TownGuardUpdateTimeMedium", mTownGuardUpdateTimeMedium, ZVCPSecond(114, S::kMinutes));
    v.I32("TownGuardUpdateTimeHard", mTownGuardUpdateTimeHard, ZVCPReal(114, S::kMinutes));
    v.I32("TownGuardUpdateTimeDeathMatchEasy", mTownGuardUpdateTimeDeathMatchEasy, ZVCPFirst(115, S::kMinutes));
    v.I32("TownGuardUpdateTimeDeathMatchMedium", mTownGuardUpdateTimeDeathMatchMedium, ZVCPSecond(115, S::kMinutes));
    v.I32("TownGuardUpdateTimeDeathMatchHard", mTownGuardUpdateTimeDeathMatchHard, ZVCPReal(115, S::kMinutes));
    v.I32("DefenseTimerEasy", mDefenseTimerEasy, ZVCPFirst(88, S::kMinutes));
    v.I32("DefenseTimerMedium", mDefenseTimerMedium, ZVCPSecond(88, S::kMinutes));
    v.I32("DefenseTimerHard", mDefenseTimerHard, ZVCPReal(88, S::kMinutes));
    v.I32("DefenseTimerDeathMatchEasy", mDefenseTimerDeathMatchEasy, ZVCPFirst(116, S::kMinutes));
    v.I32("DefenseTimerDeathMatchMedium", mDefenseTimerDeathMatchMedium, ZVCPSecond(116, S::kMinutes));
    v.I32("DefenseTimerDeathMatchHard", mDefenseTimerDeathMatchHard, ZVCPReal(116, S::kMinutes));
    v.I32("IslandExpansionIntervalEasy", mIslandExpansionIntervalEasy, ZVCPFirst(121));
    v.I32("IslandExpansionIntervalMedium", mIslandExpansionIntervalMedium, ZVCPSecond(121));
    v.I32("IslandExpansionIntervalHard", mIslandExpansionIntervalHard, ZVCPReal(121));
    v.I32("BoobyTrapRangeEasy", mBoobyTrapRangeEasy, ZVCPFirst(132));
    v.I32("BoobyTrapRangeMedium", mBoobyTrapRangeMedium, ZVCPSecond(132));
    v.I32("BoobyTrapRangeHard", mBoobyTrapRangeHard, ZVCPReal(132));
    v.I32("BoobyTrapClumpFactorEasy", mBoobyTrapClumpFactorEasy, ZVCPFirst(133));
    v.I32("BoobyTrapClumpFactorMedium", mBoobyTrapClumpFactorMedium, ZVCPSecond(133));
    v.I32("BoobyTrapClumpFactorHard", mBoobyTrapClumpFactorHard, ZVCPReal(133));
    // The start value of -1 for the three shares lets a real 0 percent be told from a share not
    // yet set.
    v.I32("MilitaryAirPercent", mMilitaryAirPercent, kzvcpState);
    v.I32("MilitaryLandPercent", mMilitaryLandPercent, kzvcpState);
    v.I32("MilitarySeaPercent", mMilitarySeaPercent, kzvcpState);
    v.I32("NextExpansionDistance", mNextExpansionDistance, kzvcpState);
    v.I32("ExpansionAmount", mExpansionAmount, kzvcpState);
    v.I32("UpdateCount", mUpdateCount, kzvcpState);
    // Game times have a visitor method of their own, separate from U32, so a visitor can treat
    // moments in the game differently from plain numbers. As unsigned milliseconds they wrap after
    // about 49.7 days.
    v.Time("NextTimeForCombat", mNextTimeForCombat);
    v.Time("NextTimeForAdjustingSpendingDecisions", mNextTimeForAdjustingSpendingDecisions);
    v.Time("LastAttackTime", mLastAttackTime);
    v.Time("NextTimeForPopLimitAdjustment", mNextTimeForPopLimitAdjustment);
    v.Time("NextTimeForExpansion", mNextTimeForExpansion);
    // A time by its name, but visited through I32 because it is signed and has a table source: the
    // second value of record 105 is scaled x 60000 before the modifier. A value of 10 gives 600000
    // ms, to which the modifier is then applied.
    v.I32("DeathMatchAttackForceSizeBonusEndTimeInMilliseconds", mDeathMatchAttackForceSizeBonusEndTimeInMilliseconds,
          ZVCPSecond(105, S::kMinutesBefore));
    // Goes through U32 and not Time, so a visitor that handles Time in a special way sees this one
    // as a plain number. Moving it to Time could change what such a visitor stores or prints.
    v.U32("NextTimeForIslandExpansion", mNextTimeForIslandExpansion);
    // Flags are uint8_t fields, so a visitor's Flag has to accept a reference to a byte and not to
    // a bool. None has a table source; their starting values are those of the declarations.
    v.Flag("TimedAttacksEnabled", mTimedAttacksEnabled);
    v.Flag("InitialTimerSet", mInitialTimerSet);
    v.Flag("SpendingDecisionTimerSet", mSpendingDecisionTimerSet);
    v.Flag("CitizensUnderAttack", mCitizensUnderAttack);
    v.Flag("BuildingsUnderAttack", mBuildingsUnderAttack);
    v.Flag("ActiveComputerPlayer", mActiveComputerPlayer);
    v.Flag("FavorFishingOverFarming", mFavorFishingOverFarming);
    v.Flag("CostDiscountApplies", mCostDiscountApplies);
    v.Flag("BuildRepairEnabled", mBuildRepairEnabled);
    v.Flag("ExplorationEnabled", mExplorationEnabled);
    v.Flag("EnslavementEnabled", mEnslavementEnabled);
    v.Flag("GatheringEnabled", mGatheringEnabled);
    v.Flag("DefenseEnabled", mDefenseEnabled);
    v.Flag("UsePercentageOnlyForCitizenCount", mUsePercentageOnlyForCitizenCount);
    v.Flag("IgnoreHumanPlayers", mIgnoreHumanPlayers);
    v.Flag("ConvertToHumanPlayer", mConvertToHumanPlayer);
    v.Flag("UpdateResourceCenters", mUpdateResourceCenters);
    v.Flag("FirstAttackComplete", mFirstAttackComplete);
    v.Flag("DropoffBonusApplies", mDropoffBonusApplies);
    v.Flag("ResignationCheckEnabled", mResignationCheckEnabled);
}

// Needs just one method of the visitor, SpecialUnit, so a visitor used here alone does not have to
// provide those called by VisitParameters.
template <class V>
void ZVCPParameters::VisitSpecialUnits(V& v)
{
    // Kind: the record (0 none); whether the first value is a fraction
    // (else a count); whether the real value is rounded into mRoundedValue.
    struct Kind {
        // With no kNone available in this table, record 0 itself means that the kind has no
        // source.
        uint16_t mRecord;
        // Two kinds set this: index 5 with record 128 and index 8 with record 136. For them a
        // first value read as a count would lose its fractional meaning.
        bool mFirstIsFraction;
        bool mRounded;
    };
    // The position in this table is the kind, so rows may not be sorted or removed: doing so would
    // give the values of one kind to another. The record numbers are in two runs, 49 to 52 and 128
    // to 141 with gaps, and index 4 sits between them with no record.
    static constexpr Kind kKinds[kzvcpSpecialUnitKinds] = {
        {49, false, false},  {50, false, false},  {51, false, false},  {52, false, false}, {0, false, false},
        {128, true, false},  {129, false, false}, {130, false, false}, {136, true, false}, {137, false, false},
        {138, false, false}, {139, false, false}, {140, false, false}, {141, false, true},
    };
    // Kinds without a record are visited as well, which keeps the count at 14 for visitors that go
    // by position. Index 4 passes record 0 with both flags false, index 5 passes 128 with the
    // fraction flag, and index 13 passes 141 with the rounding flag. The element goes by
    // reference, so the visitor may fill it in place.
    for (size_t k = 0; k < kzvcpSpecialUnitKinds; ++k)
        v.SpecialUnit(mSpecialUnitInformation[k], kKinds[k].mRecord, kKinds[k].mFirstIsFraction, kKinds[k].mRounded);
}
