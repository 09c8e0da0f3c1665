/*
 * Keeps one game's set-up within range and moves it to and from a file. Assignment holds most of
 * the range checks: the copy constructor runs through it and ResetToDefaults begins with it, while
 * SetOption and Load store most numbers as they come. The ending epoch is fitted to the starting
 * epoch already stored, so the start has to be set first. Save and Load share a byte layout
 * without tags, so a field added or moved in one must change at the same place in the other.
 */
#include "halvenmoor/tables/ZVGameOptions.h"

#include "corvane/error/ESError.h"
#include "corvane/file/FSFile.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/UEEncryptUWideString.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

// The lowest byte goes first whatever the machine's own order: 258 is written as 2, 1, 0, 0.
long Put32(FSFile& file, int32_t value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
    return file.Write(bytes, 4);
}

long PutFlag(FSFile& file, bool flag)
{
    const unsigned char byte = flag ? 1 : 0;
    return file.Write(&byte, 1);
}

// Reverses Put32. A short read without an error still fails, with 18, and value is assigned only
// once all four bytes are there.
long Get32(FSFile& file, int32_t& value)
{
    unsigned char bytes[4];
    unsigned long got = 0;
    const long result = file.Read(bytes, 4, got);
    if (result != 0) return result;
    if (got != 4) return 18;
    value = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                 uint32_t(bytes[3]) << 24);
    return 0;
}

long GetFlag(FSFile& file, bool& flag)
{
    unsigned char byte = 0;
    unsigned long got = 0;
    const long result = file.Read(&byte, 1, got);
    if (result != 0) return result;
    if (got != 1) return 18;
    flag = byte != 0;
    return 0;
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

UWideString FirstMapTypeName()
{
    ZVRandomMapType type;
    return ZVRandomMap::GetMapType(0, type) ? type.mName : UWideString("");
}

} // namespace

void ZVGameOptions::Construct()
{
    if (TSScheduler::CreateReadWriteLock(mLock) != keseOK || mLock == nullptr)
        ESVerify("Zorva Engine/Zorva Engine/ZVGameOptions", __LINE__,
                 "TSScheduler::CreateReadWriteLock(this->mLock) == keseOK");
    for (ZVPlayerOptions& player : mPlayerOptions) player = ZVPlayerOptions::GetDefault();
}

ZVGameOptions::ZVGameOptions() { Construct(); }

ZVGameOptions::ZVGameOptions(const ZVGameOptions& other)
{
    // Assignment does not touch mLock, so the new object needs its own lock first.
    Construct();
    *this = other;
}

// Each object destroys the lock it created, so assignment must leave mLock out: a copied pointer
// would be destroyed twice.
ZVGameOptions::~ZVGameOptions() { TSScheduler::DestroyReadWriteLock(mLock); }

ZVGameOptions& ZVGameOptions::operator=(const ZVGameOptions& other)
{
    if (this == &other) return *this;
    // The players come first because SetStartingEpoch below rewrites their civilizations to suit
    // the epoch.
    for (size_t i = 0; i < kzvMaxPlayers; ++i) mPlayerOptions[i] = other.mPlayerOptions[i];
    mGameKind = other.mGameKind >= 0 && other.mGameKind < 6 ? other.mGameKind : 0;
    mStartingResources = other.mStartingResources >= 0 && size_t(other.mStartingResources) < GetStartingResourcesCount()
                             ? other.mStartingResources
                             : 0;
    mGameVariant =
        other.mGameVariant >= 0 && size_t(other.mGameVariant) < GetGameVariantCount() ? other.mGameVariant : 0;
    // A start above 10 becomes 5 here, where SetStartingEpoch alone would clamp it to 10 and so
    // clear every player's civilization. The member default 14 therefore copies as 5, while a
    // stored 10 stays 10.
    SetStartingEpoch(other.mStartingEpoch > 10 ? 5 : other.mStartingEpoch, true);
    SetEndingEpoch(other.mEndingEpoch);
    if (other.mGameKind != 0) {
        mMapType = other.mMapType;
        mMapTypeStringID = 0;
    } else {
        size_t index = 0;
        // FindMapType returns 0 on success and sets index. An unknown name gives way to the first
        // type in the list.
        if (ZVRandomMap::FindMapType(other.mMapType, index) == 0) {
            mMapType = other.mMapType;
            mMapTypeStringID = ZVRandomMap::GetMapTypeStringID(index);
        } else {
            mMapType = FirstMapTypeName();
            mMapTypeStringID = 0;
        }
    }
    mMapSize = other.mMapSize >= 0 && other.mMapSize < 5 ? other.mMapSize : 1;
    mDifficultyLevel = other.mDifficultyLevel >= 0 && other.mDifficultyLevel < 3 ? other.mDifficultyLevel : 0;
    mDifficultySlider = other.mDifficultySlider >= 1 && other.mDifficultySlider <= 10 ? other.mDifficultySlider : 0;
    mGameSpeed = other.mGameSpeed >= 0 && other.mGameSpeed < 4 ? other.mGameSpeed : 1;
    // Too high a count drops to 0, not to the limit: if world constant 77 is 6, then 6 is kept and
    // 7 becomes 0.
    mWondersForVictory = other.mWondersForVictory > ZVWorldTable::GetInteger(77) ? 0 : other.mWondersForVictory;
    // The no-limit value is tested first because it would otherwise be replaced whenever the
    // table's bound is below 80000. A limit above the bound becomes the constant's regular
    // integer, not the bound.
    if (other.mUnitLimit == kzvNoUnitLimit)
        mUnitLimit = kzvNoUnitLimit;
    else if (other.mUnitLimit > ZVWorldTable::GetIntegerUpperBound(26))
        mUnitLimit = ZVWorldTable::GetInteger(26);
    else
        mUnitLimit = other.mUnitLimit;
    mCampaignName = other.mCampaignName;
    mCampaignScenarioName = other.mCampaignScenarioName;
    mCampaignScenarioFile = other.mCampaignScenarioFile;
    mCampaignPassword = other.mCampaignPassword;
    mSavedMapType = other.mSavedMapType;
    mCampaignScenarioNumber = other.mCampaignScenarioNumber;
    mVictoryAllowed = other.mVictoryAllowed;
    mLockTeams = other.mLockTeams;
    mLockSpeed = other.mLockSpeed;
    mRevealMap = other.mRevealMap;
    mCheatCodes = other.mCheatCodes;
    mRecordGame = other.mRecordGame;
    mAllowCustomCivs = other.mAllowCustomCivs;
    mMultiplayer = other.mMultiplayer;
    mScenarioGame = other.mScenarioGame;
    mRuleFlag14 = other.mRuleFlag14;
    // This flag does not travel with a copy: the target gets false even when the source holds
    // true.
    mRuleFlag15 = false;
    mEditorFlag16 = other.mEditorFlag16;
    mEditorFlag17 = other.mEditorFlag17;
    mRuleFlag18 = other.mRuleFlag18;
    return *this;
}

// Starts from the options kept in the registry settings and overwrites most of them. Members not
// set below, such as mCampaignPassword and mCampaignScenarioNumber, keep the stored values.
void ZVGameOptions::ResetToDefaults()
{
    *this = gRegistrySettings.mGameOptions;
    mGameKind = 0;
    const size_t resources = GetStartingResourcesCount();
    // Picks the last table entry; the test keeps an empty table from computing 0 - 1, which wraps
    // in size_t.
    mStartingResources = resources > 0 ? static_cast<int32_t>(resources - 1) : 0;
    mGameVariant = 0;
    // The setters clamp these to 10 and 9. A start of 10 is exempt from the rule that raises the
    // end to the start, so the pair stays 10 and 9.
    SetStartingEpoch(14, true);
    SetEndingEpoch(13);
    mMapType = FirstMapTypeName();
    mCampaignName = "";
    mCampaignScenarioName = "";
    mCampaignScenarioFile = "";
    mSavedMapType = "";
    mMapSize = 1;
    mUnitLimit = ZVWorldTable::GetInteger(27);
    mWondersForVictory = 1;
    mGameSpeed = 1;
    mVictoryAllowed = mLockTeams = mLockSpeed = mRevealMap = mRecordGame = mAllowCustomCivs = false;
    mMultiplayer = mScenarioGame = mRuleFlag14 = mRuleFlag15 = mEditorFlag16 = mEditorFlag17 = mRuleFlag18 = false;
    mCheatCodes = true;
    const ZVRegistrySettings& settings = gRegistrySettings;
    mDifficultyLevel = settings.mDifficultyLevel >= 0 && settings.mDifficultyLevel < 3 ? settings.mDifficultyLevel : 0;
    mDifficultySlider =
        settings.mDifficultySlider >= 1 && settings.mDifficultySlider <= 10 ? settings.mDifficultySlider : 0;
    // Done after the epochs, so the defaults replace the civilizations that SetStartingEpoch
    // wrote.
    for (ZVPlayerOptions& player : mPlayerOptions) player = ZVPlayerOptions::GetDefault();
}

// Epoch 10 sets every player's civilization to 0 even when adjustCivilizations is false. The
// ending epoch is not refitted here, so call SetEndingEpoch afterwards.
void ZVGameOptions::SetStartingEpoch(int32_t epoch, bool adjustCivilizations)
{
    mStartingEpoch = Clamp(epoch, 5, 10);
    if (mStartingEpoch == 10) {
        for (ZVPlayerOptions& player : mPlayerOptions) player.mCivilization = 0;
    } else if (adjustCivilizations) {
        for (ZVPlayerOptions& player : mPlayerOptions) {
            const int32_t civilization = static_cast<int32_t>(player.mCivilization);
            // A negative number becomes the largest size_t, which fails the search's range test,
            // so the lowest fitting index is taken.
            const size_t current = civilization >= 0 ? size_t(civilization) : size_t(-1);
            // A choice still offered in the new epoch is kept: one offered from 6 to 8 survives
            // epoch 7, while epoch 9 moves the player to the lowest index offered there.
            player.mCivilization = static_cast<uint32_t>(ZVFindCivilizationForEpoch(mStartingEpoch, current, true));
        }
    }
}

void ZVGameOptions::SetEndingEpoch(int32_t epoch)
{
    mEndingEpoch = Clamp(epoch, 5, 9);
    // With start 7, an end of 6 is raised to 7. Start 10 is left out because it would push the end
    // past its maximum of 9.
    if (epoch < mStartingEpoch && mStartingEpoch != 10) mEndingEpoch = mStartingEpoch;
}

void ZVGameOptions::SetMapType(const UWideString& name)
{
    size_t index = 0;
    if (ZVRandomMap::GetMapTypeCount() > 0 && ZVRandomMap::FindMapType(name, index) == 0)
        mMapTypeStringID = ZVRandomMap::GetMapTypeStringID(index);
    mMapType = name;
}

void ZVGameOptions::GetMapSizeInTiles(int32_t& width, int32_t& height) const
{
    static constexpr int32_t kSides[5] = {48, 58, 76, 106, 160};
    width = height = mMapSize >= 0 && mMapSize < 5 ? kSides[mMapSize] : 0;
}

// The file argument is written on both paths, so its old content does not survive a false result.
bool ZVGameOptions::GetCampaignScenarioFile(UWideString& file) const
{
    if (mCampaignName.GetLength() > 0 && mCampaignScenarioNumber > 0 && mCampaignScenarioFile.GetLength() > 0) {
        file = mCampaignScenarioFile;
        return true;
    }
    file = "";
    return false;
}

void ZVGameOptions::SetOption(int32_t id, int32_t value)
{
    const bool flag = value > 0;
    // Apart from the epochs, numbers are stored unchecked and meet their range checks when the
    // options are next assigned to another object. Apply id 4 before id 5, because the end is
    // fitted to the start stored at that moment.
    switch (id) {
    case 0: mGameKind = value; break;
    case 1: mMapSize = value; break;
    case 3: mStartingResources = value; break;
    case 4: SetStartingEpoch(value, true); break;
    case 5: SetEndingEpoch(value); break;
    case 6: mUnitLimit = value; break;
    case 7: mWondersForVictory = value; break;
    case 8: mGameVariant = value; break;
    case 9: mDifficultyLevel = value; break;
    case 10: mGameSpeed = value; break;
    case 11: mRecordGame = flag; break;
    case 12: mAllowCustomCivs = flag; break;
    case 13: mRevealMap = flag; break;
    case 14: mLockTeams = flag; break;
    case 15: mLockSpeed = flag; break;
    case 16: mCheatCodes = flag; break;
    case 17: mVictoryAllowed = flag; break;
    case 19: mDifficultySlider = value; break;
    case 20: mRuleFlag14 = true; break;
    case 21: mRuleFlag15 = false; break;
    default: break; // 2 (the map type) carries a name: SetMapType
    }
}

size_t ZVGameOptions::GetGameVariantCount() { return ZVGameVariant::GetCount(); }
size_t ZVGameOptions::GetStartingResourcesCount() { return ZVStartingResources::GetCount(); }

// Stops at the first failing write and returns its code, leaving a partial record. mSavedMapType,
// mMapTypeStringID and mRuleFlag18 are not written, so Load leaves them as they were.
long ZVGameOptions::Save(FSFile& file) const
{
    long r;
    for (const ZVPlayerOptions& player : mPlayerOptions)
        if ((r = player.Save(file)) != 0) return r;
    for (const int32_t value : {mGameSpeed, mGameKind, mGameVariant, mMapSize, mStartingEpoch, mEndingEpoch,
                                mStartingResources, mUnitLimit, mWondersForVictory, mDifficultyLevel})
        if ((r = Put32(file, value)) != 0) return r;
    for (const bool flag : {mVictoryAllowed, mLockTeams, mLockSpeed, mRevealMap, mCheatCodes, mRecordGame,
                            mAllowCustomCivs, mMultiplayer})
        if ((r = PutFlag(file, flag)) != 0) return r;
    if ((r = mCampaignName.Save(file)) != 0) return r;
    if ((r = mCampaignScenarioName.Save(file)) != 0) return r;
    if ((r = Put32(file, mCampaignScenarioNumber)) != 0) return r;
    if ((r = PutFlag(file, mScenarioGame)) != 0) return r;
    if ((r = mCampaignScenarioFile.Save(file)) != 0) return r;
    if ((r = Put32(file, mDifficultySlider)) != 0) return r;
    for (const bool flag : {mRuleFlag14, mRuleFlag15, mEditorFlag16, mEditorFlag17})
        if ((r = PutFlag(file, flag)) != 0) return r;
    if ((r = mMapType.Save(file)) != 0) return r;
    UWideString scrambled;
    // The string is written even without a password, because Load expects the field here and uses
    // its length to decide whether to decrypt.
    if (mCampaignPassword.GetLength() > 0) UEEncryptUWideString(mCampaignPassword, scrambled);
    return scrambled.Save(file);
}

// Reads straight into the members, so a failure part way leaves earlier fields new and later ones
// old. The epochs bypass their setters, so the players' civilizations are not adjusted to them.
long ZVGameOptions::Load(int32_t value1, int32_t value2, FSFile& file)
{
    (void)value1;
    (void)value2;
    long r;
    for (ZVPlayerOptions& player : mPlayerOptions)
        if ((r = player.Load(file)) != 0) return r;
    // These seven numbers and the three below are Save's ten in the same order; the split lets the
    // resources index be checked in between.
    for (int32_t* value : {&mGameSpeed, &mGameKind, &mGameVariant, &mMapSize, &mStartingEpoch, &mEndingEpoch,
                           &mStartingResources}) {
        if ((r = Get32(file, *value)) != 0) return r;
    }
    if (mStartingResources < 0 || size_t(mStartingResources) >= GetStartingResourcesCount()) mStartingResources = 0;
    for (int32_t* value : {&mUnitLimit, &mWondersForVictory, &mDifficultyLevel})
        if ((r = Get32(file, *value)) != 0) return r;
    for (bool* flag : {&mVictoryAllowed, &mLockTeams, &mLockSpeed, &mRevealMap, &mCheatCodes, &mRecordGame,
                       &mAllowCustomCivs, &mMultiplayer})
        if ((r = GetFlag(file, *flag)) != 0) return r;
    if ((r = mCampaignName.Load(file)) != 0) return r;
    if ((r = mCampaignScenarioName.Load(file)) != 0) return r;
    if ((r = Get32(file, mCampaignScenarioNumber)) != 0) return r;
    if ((r = GetFlag(file, mScenarioGame)) != 0) return r;
    if ((r = mCampaignScenarioFile.Load(file)) != 0) return r;
    if ((r = Get32(file, mDifficultySlider)) != 0) return r;
    for (bool* flag : {&mRuleFlag14, &mRuleFlag15, &mEditorFlag16, &mEditorFlag17})
        if ((r = GetFlag(file, *flag)) != 0) return r;
    if ((r = mMapType.Load(file)) != 0) return r;
    UWideString scrambled;
    if ((r = scrambled.Load(file)) != 0) return r;
    if (scrambled.GetLength() > 0) {
        UWideString plain;
        if (UEDecryptUWideString(scrambled, plain)) mCampaignPassword = plain;
    } else {
        mCampaignPassword = "";
    }
    // The entry is fetched only to learn whether the record exists; its contents are not used.
    ZVGameVariantEntry variant;
    if (mGameVariant < 0 || size_t(mGameVariant) >= GetGameVariantCount() ||
        !ZVGameVariant::GetEntry(size_t(mGameVariant), variant))
        mGameVariant = 0;
    return 0;
}
