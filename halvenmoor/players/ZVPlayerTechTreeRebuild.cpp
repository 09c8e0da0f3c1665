// Rebuilding a player's tech tree in place (after the scenario editor
// changed its civilisation or epochs).

#include <set>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerPowers.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

// The saved-game version the tree's record is written and read in.
constexpr uint32_t kRecordMajor = 2, kRecordMinor = 22;

const ZVUnitClass* ClassOf(const RTSUnit* unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    return simple != nullptr ? simple->GetClass() : nullptr;
}

} // namespace

void ZVPlayer::ResetTechTree()
{
    const ZVTechTree* source = ZVGetTechTreeTemplate();
    if (source == nullptr) return;
    if (mTechTree == nullptr) mTechTree = std::make_unique<ZVTechTree>();
    mTechTree->CopyFrom(*source);
    mTechTree->SetPlayerNumber(GetPlayerNumber());
    mTechTree->SetOwner(this);
    mValues.mEffectFlag = 0;
    mValues.mPopulationBonusB = 0;
    mValues.mResearchTimeFactor = 1.0f;
    mValues.mRateD = 0.4f;
    mAIProfile = 6;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        const ZVUnitClass* c = ClassOf(unit);
        if (full != nullptr && c != nullptr) full->mTechTreeNodeId = c->mTechNodeId;
    }
}

void ZVPlayer::RebuildTechTree(uint8_t keepTemplate)
{
    if (mTechTree == nullptr || ZVGetTechTreeTemplate() == nullptr) return;
    const int32_t start = mTechTree->mStartEpoch, end = mTechTree->mEndEpoch;
    FSMemoryFile file(1000, true, 1);

    // Every class the units use keeps one more media reference for the
    // whole rebuild, so nothing is unloaded and loaded again.
    std::set<int32_t> held;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (const ZVUnitClass* c = ClassOf(unit)) held.insert(c->mId);
    for (int32_t id : held) AcquireUnitClassMedia(id);

    auto forEachUnit = [this](bool acquire) {
        for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            const ZVUnitClass* c = ClassOf(unit);
            if (c == nullptr) continue;
            const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
            const bool complete = full != nullptr && full->mConstructionComplete == 1;
            if (acquire) {
                AcquireUnitClassMedia(c->mId);
                if (complete) AcquireUnitClassData(c->mId);
            } else {
                ReleaseUnitClassMedia(c->mId);
                if (complete) ReleaseUnitClassData(c->mId);
            }
        }
    };
    forEachUnit(false);

    const int32_t civilisation = mTechTree->mCivilisation;
    const long saved = mTechTree->Save(kRecordMajor, kRecordMinor, file);
    const bool player = GetPlayerNumber() != 0;
    if (player) ChangeCivilization(civilisation, 0, true, false);
    if (ZVGetPowerServices().mWithdrawKind4Bonus) ZVGetPowerServices().mWithdrawKind4Bonus();
    ResetTechTree();
    if (player) ChangeCivilization(civilisation, 0, false, false);
    RescaleUnitsToUpgrades();

    // A record that could not be written is not read back: the tree stays
    // the fresh copy.
    if (saved == 0 && file.SetPosition(0, 0, false) == 0 && mTechTree->Load(kRecordMajor, kRecordMinor, file) == 0) {
        mTechTree->SetEpochRange(start, end);
        mTechTree->Initialise(true, keepTemplate == 0, true, true);
    }
    if (player) ChangeCivilization(civilisation, 1, false, true);
    forEachUnit(true);
    for (int32_t id : held) ReleaseUnitClassMedia(id);
}
