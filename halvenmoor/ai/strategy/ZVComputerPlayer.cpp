/*
 * Runs one computer opponent: it owns the managers for economy, building, research, walls, combat
 * and exploration, links them through callbacks, passes the game's unit events on to them and
 * drives them from a periodic update. Behaviour values come from a table into one parameter block,
 * and small visitor structs walk that block to fill, save, sum or dump it. An update does the
 * one-time set-up first, then the timed decisions, then the managers, then the queued unit
 * removals. Saving and loading go through the same visiting functions, so the order of calls there
 * is the record's format. Loading reads most parts into fresh objects that replace the old ones
 * once the record is accepted, and RepairPointers has to follow before the loaded ids are units
 * again.
 */
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "corvane/util/ESChecksum.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"
#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPBuildingCounts.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPExplorationManager.h"
#include "halvenmoor/ai/strategy/ZVCPResearchManager.h"
#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/ZVCPWallManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

// Built at the first call and kept until the program ends. The reference is to the one shared,
// writable object, so whatever is assigned through it holds for all computer players at once.
ZVCPPowerOrders& ZVGetComputerPlayerPowerOrders()
{
    static ZVCPPowerOrders orders;
    return orders;
}

// Source of the game clock, the random numbers and the game's options for the code below.
// Decisions draw on these and not on the machine's own clock or generator, because the result has
// to be the same wherever the simulation runs.
ZVCPServices& ZVGetComputerPlayerServices()
{
    static ZVCPServices services;
    return services;
}

// While mControlled is set here, OnTechnologyResearched stops after the epoch's upgrades and
// leaves the favourite units and the attack plans as they are.
ZVCPScenarioControl& ZVGetComputerPlayerScenarioControl()
{
    static ZVCPScenarioControl control;
    return control;
}

// Callbacks of the resignation question. Each may be unset: CheckResignation and AnswerResignation
// test the ones they use before calling them, so a game without an interface runs through the same
// code.
ZVCPQuestions& ZVGetComputerPlayerQuestions()
{
    static ZVCPQuestions questions;
    return questions;
}

namespace {

// Byte offsets of a behaviour record's values.
constexpr uint32_t kFirstOffset = 16;
constexpr uint32_t kSecondOffset = 28;
// Read as a float, while the values at the two offsets above are read as integers.
constexpr uint32_t kRealOffset = 48;
// The records that weigh the opponents' and the own population.
constexpr uint32_t kOpponentWeightRecord = 92;
constexpr uint32_t kOwnWeightRecord = 93;
// In milliseconds, the unit of the game clock. Table values given in minutes are multiplied by it.
constexpr uint32_t kMinute = 60000;
// Bounds the index into a civilisation entry's factors and limits; a civilisation outside 0 to 11
// gets the table value unmodified.
constexpr int32_t kCivilizationColumns = 12;
// Used both when a favourite is appended and as the cap on reading a save. The two have to agree:
// a history allowed to grow past the cap would be refused when the saved game is loaded.
constexpr uint32_t kMaxFavoriteHistory = 10000;
// Highest class id accepted in a loaded favourite; 2048 itself still passes.
constexpr int32_t kMaxUnitClass = 2048;
// No unit is given up in the first five minutes.
constexpr uint32_t kzvRemoveUnitsFrom = 300000;
// Unit kinds of citizens.
constexpr int32_t kzvcpKindLandCitizen = 6;
// OnUnitDeparted tests the same two kinds by their plain numbers, 6 and 22, so a change here has
// to be made there too.
constexpr int32_t kzvcpKindSeaCitizen = 22;

// Cuts toward zero and limits the result to the 32-bit range, since converting a double outside
// that range to an int is undefined. 2.9 gives 2, -2.9 gives -2, 5e9 gives 2147483647, and a NaN
// or an infinity gives 0.
int32_t Truncate(double value)
{
    if (!std::isfinite(value)) return 0;
    return int32_t(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// Multiplies in 64 bits and stops at the 32-bit limits in place of wrapping. 40000 minutes times
// 60000 would be 2400000000 and comes out as 2147483647.
int32_t Scale(int32_t value, int64_t factor)
{
    return int32_t(std::clamp<int64_t>(int64_t(value) * factor, INT32_MIN, INT32_MAX));
}

// Halves go up, toward positive infinity: 2.5 gives 3 and -2.5 gives -2. Because it ends in
// Truncate, values that are too large or not finite are covered as well.
int32_t Round(double value) { return Truncate(std::floor(value + 0.5)); }

// The three values of a behaviour record; false when the table has none.
struct RecordValues {
    int32_t mFirst = 0;
    int32_t mSecond = 0;
    float mReal = 0.0f;
};

// Reading stops at the first value the table lacks, so on false the output may be partly filled.
// The callers drop it in that case.
bool ReadRecord(uint32_t record, RecordValues& out)
{
    return ZVComputerPlayerBehaviorTable::GetInt(record, kFirstOffset, out.mFirst) &&
           ZVComputerPlayerBehaviorTable::GetInt(record, kSecondOffset, out.mSecond) &&
           ZVComputerPlayerBehaviorTable::GetFloat(record, kRealOffset, out.mReal);
}

// Fills the parameters with table sources from the table.
struct SetUpVisitor {
    // Selects the column of the civilisation table that modifies the values; Initialize starts
    // with 0 and the real index follows once the civilisation is known.
    int32_t mCivilization = 0;

    // False both for a parameter without a table source and for a record the table lacks. The
    // field then keeps what it held, which after Initialize is the default of the parameter
    // struct.
    bool Read(const ZVCPSource& source, RecordValues& values) const
    {
        return source.mValue != ZVCPSource::kNone && ReadRecord(source.mRecord, values);
    }
    // The conversion flags decide on which side of the civilisation modifier the minutes become
    // milliseconds. With 5 minutes and a factor of 1.5, converting before gives 300000 and then
    // 450000, while converting after cuts 7.5 to 7 and gives 420000. A replacing limit is likewise
    // read as milliseconds in the first case and as minutes in the second.
    void I32(const char*, int32_t& field, const ZVCPSource& source) const
    {
        RecordValues r;
        if (!Read(source, r)) return;
        int32_t value = source.mValue == ZVCPSource::kFirst    ? r.mFirst
                        : source.mValue == ZVCPSource::kSecond ? r.mSecond
                                                               : Truncate(r.mReal);
        if (source.mConversion & ZVCPSource::kMinutesBefore) value = Scale(value, kMinute);
        value = ZVComputerPlayer::ApplyCivilizationModifier(source.mRecord, mCivilization, value);
        if (source.mConversion & ZVCPSource::kMinutes) value = Scale(value, kMinute);
        field = value;
    }
    // As for integers, the side of the conversion matters for a limit that replaces the value:
    // with kPercent it has to be a fraction already, with kPercentAfter it is a percentage. A
    // plain factor gives the same either way, as 50 with a factor of 1.5 ends near 0.75.
    void F32(const char*, float& field, const ZVCPSource& source) const
    {
        RecordValues r;
        if (!Read(source, r)) return;
        float value = source.mValue == ZVCPSource::kFirst    ? float(r.mFirst)
                      : source.mValue == ZVCPSource::kSecond ? float(r.mSecond)
                                                             : r.mReal;
        if (source.mConversion & ZVCPSource::kPercent) value *= 0.01f;
        value = ZVComputerPlayer::ApplyCivilizationModifier(source.mRecord, mCivilization, value);
        if (source.mConversion & ZVCPSource::kPercentAfter) value *= 0.01f;
        field = value;
    }
    // Fields of these kinds have no table source, so the empty bodies leave them alone. That is
    // what lets SetUpParameters run again in a game, after a change of civilisation, without
    // resetting timers and flags.
    void I64(const char*, int64_t&) const {}
    void U32(const char*, uint32_t&) const {}
    void Time(const char*, uint32_t&) const {}
    void Flag(const char*, uint8_t&) const {}
    // Record 0 stands for no record. The second value is a percentage and becomes a fraction
    // before the modifier, so 25 turns into 0.25. The flags choose where the first value goes
    // (second fraction or count) and where the real value goes (rounded or plain); the field not
    // chosen keeps its earlier content.
    void SpecialUnit(ZVCPSpecialUnitInformation& info, uint16_t record, bool firstIsFraction, bool rounded) const
    {
        RecordValues r;
        if (record == 0 || !ReadRecord(record, r)) return;
        const float real = ZVComputerPlayer::ApplyCivilizationModifier(record, mCivilization, r.mReal);
        info.mFraction = ZVComputerPlayer::ApplyCivilizationModifier(record, mCivilization, float(r.mSecond) * 0.01f);
        if (firstIsFraction)
            info.mSecondFraction =
                ZVComputerPlayer::ApplyCivilizationModifier(record, mCivilization, float(r.mFirst) * 0.01f);
        else
            info.mCount = ZVComputerPlayer::ApplyCivilizationModifier(record, mCivilization, r.mFirst);
        if (rounded)
            info.mRoundedValue = Round(real);
        else
            info.mValue = real;
    }
};

// The out-of-synch dump's lines.
struct DumpVisitor {
    // Borrowed from the caller, who also closes it.
    std::FILE* mOut;
    void I32(const char* name, int32_t& field, const ZVCPSource&) const
    {
        std::fprintf(mOut, "OUT OF SYNCH DUMP: %s: %d\n", name, field);
    }
    void F32(const char* name, float& field, const ZVCPSource&) const
    {
        std::fprintf(mOut, "OUT OF SYNCH DUMP: %s: %6.6f\n", name, double(field));
    }
    // The format macro is needed because the printf length of a 64-bit integer differs between
    // platforms.
    void I64(const char* name, int64_t& field) const
    {
        std::fprintf(mOut, "OUT OF SYNCH DUMP: %s: %" PRId64 "\n", name, field);
    }
    // Printed as signed, so values from 2147483648 up appear negative: the far-off time 0xFFFFFFFF
    // shows as -1.
    void U32(const char* name, uint32_t& field) const
    {
        std::fprintf(mOut, "OUT OF SYNCH DUMP: %s: %d\n", name, int32_t(field));
    }
    void Time(const char* name, uint32_t& field) const { U32(name, field); }
    // Exactly 1 counts as set, as in the checksum's visitor; a flag holding 2 is printed as 0.
    // Dump and sum therefore agree on what a flag says.
    void Flag(const char* name, uint8_t& field) const
    {
        std::fprintf(mOut, "OUT OF SYNCH DUMP: %s: %d\n", name, field == 1 ? 1 : 0);
    }
};

// The parameters' sum: every 32-bit word by its bits, both halves of the
// 64-bit values, and the flags that are set.
struct SumVisitor {
    // Unsigned on purpose, since the additions run over 32 bits and unsigned arithmetic wraps in a
    // defined way.
    uint32_t mSum = 0;
    void I32(const char*, int32_t& field, const ZVCPSource&) { mSum += uint32_t(field); }
    // Sums the bit pattern and not the number, so that the smallest difference between two
    // machines shows; even 0.0 and -0.0 count as different. The copy through memcpy reads the bits
    // without breaking the aliasing rules.
    void F32(const char*, float& field, const ZVCPSource&)
    {
        uint32_t bits;
        std::memcpy(&bits, &field, 4);
        mSum += bits;
    }
    // Folds both halves in, so a difference in the upper 32 bits alone is noticed:
    // 0x0000000100000002 adds 2 + 1 = 3.
    void I64(const char*, int64_t& field)
    {
        const uint64_t bits = uint64_t(field);
        mSum += uint32_t(bits) + uint32_t(bits >> 32);
    }
    void U32(const char*, uint32_t& field) { mSum += field; }
    void Time(const char*, uint32_t& field) { mSum += field; }
    void Flag(const char*, uint8_t& field) { mSum += field == 1 ? 1u : 0u; }
};

// The saved record's fields.
struct ArchiveVisitor {
    // The archive knows whether it reads or writes, and each call below does the one or the other
    // with the field it is given. One visitor thus serves both ways, and the order in which the
    // parameters are visited is their order in the file.
    ZVArchive& a;
    void I32(const char* name, int32_t& field, const ZVCPSource&) { a.I32(name, field); }
    void F32(const char* name, float& field, const ZVCPSource&) { a.F32(name, field); }
    // Stored as two 32-bit words, low one first: 0x100000005 is written as 5 and then 1. On
    // writing, the last line puts the same value back; on reading, it joins the two words just
    // read. The upper word is widened before the shift, as shifting a 32-bit value by 32 is
    // undefined.
    void I64(const char* name, int64_t& field)
    {
        uint64_t bits = uint64_t(field);
        uint32_t low = uint32_t(bits), high = uint32_t(bits >> 32);
        a.U32(name, low);
        a.U32(name, high);
        field = int64_t((uint64_t(high) << 32) | low);
    }
    void U32(const char* name, uint32_t& field) { a.U32(name, field); }
    void Time(const char* name, uint32_t& field) { a.U32(name, field); }
    void Flag(const char* name, uint8_t& field) { a.Bool(name, field); }
    // All five fields go into the record whichever of them the set-up filled, so the record has
    // the same length for each unit and needs no flag saying which fields are present.
    void SpecialUnit(ZVCPSpecialUnitInformation& info, uint16_t, bool, bool)
    {
        a.F32("mSpecialUnitInformation.mValue", info.mValue);
        a.F32("mSpecialUnitInformation.mFraction", info.mFraction);
        a.F32("mSpecialUnitInformation.mSecondFraction", info.mSecondFraction);
        a.I32("mSpecialUnitInformation.mCount", info.mCount);
        a.I32("mSpecialUnitInformation.mRoundedValue", info.mRoundedValue);
    }
};

// Levels outside 0 to 2 take the last argument, which lets each caller name its own fallback.
template <class T>
T ByLevel(int32_t level, T easy, T medium, T hard, T other)
{
    return level == 0 ? easy : level == 1 ? medium : level == 2 ? hard : other;
}

// The value of a difficulty getter: the slider's interpolation when a slider
// is set (increasing when the points rise), else the level's point.
template <class T>
T ForDifficulty(int32_t slider, int32_t level, T easy, T medium, T hard, T other)
{
    // A slider of 0 means that no slider is set, and the level alone decides.
    if (slider == 0) return ByLevel(level, easy, medium, hard, other);
    // The two forms agree from 3 to 9 and differ at the ends, where the value is pushed on past
    // the easy or hard point: at slider 1 the increasing form gives 0.6 of the easy point, the
    // decreasing one 1.4 of it. Three equal points count as increasing; a triple that goes up and
    // down, such as 1, 3, 2, takes the decreasing form.
    return easy <= medium && medium <= hard ? ZVComputerPlayer::InterpolateIncreasing(slider, easy, medium, hard)
                                            : ZVComputerPlayer::InterpolateDecreasing(slider, easy, medium, hard);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

ZVComputerPlayer::ZVComputerPlayer(const UWideString& name, uint32_t number)
    : ZVPlayer(name, number), mUnitManager(std::make_unique<ZVCPUnitManager>(*this)),
      mExplorationManager(std::make_unique<ZVCPExplorationManager>(*this)),
      mCombatManager(std::make_unique<ZVCPCombatManager>(*this)),
      mDiplomacyManager(std::make_unique<ZVCPDiplomacyManager>(*this)),
      mCivilizationManager(std::make_unique<ZVCPCivilizationManager>(*this)),
      mBuildManager(std::make_unique<ZVCPBuildManager>(*this)),
      mResearchManager(std::make_unique<ZVCPResearchManager>(*this)),
      mBuildingCounts(std::make_unique<ZVCPBuildingCounts>(*this)),
      mWallManager(std::make_unique<ZVCPWallManager>(*this)),
      mSpecialPowersManager(std::make_unique<ZVCPSpecialPowersManager>(*this))
{
    // The managers already exist here, made in the initialiser list from a player whose
    // construction was not finished yet.
    SetHuman(false);
    Initialize();
    // Has to come after the managers are made, because it writes into their peer records directly.
    ConnectManagers();
}

// Destroys the centres themselves, not just their hold on units, and then empties the civilisation
// manager. Called wherever the units are about to go or to be replaced: on clearing, on
// destruction, when a person takes the player over and before a loaded economy moves in.
void ZVComputerPlayer::ReleaseEconomyUnits()
{
    mResourceCenters.clear();
    mCivilizationManager->ReleaseUnits();
}

// The managers reach each other through their peers. Each call goes through
// the player, so a manager replaced by a loaded one is the one reached.
void ZVComputerPlayer::ConnectManagers()
{
    // The callbacks are stored inside the managers, so a newly made manager has none. Load copies
    // them over for the build, research and wall managers before it swaps those in. They capture
    // the player and not a manager, which is why a copied callback still finds the right one.
    ZVCPUnitManagerPeers& census = mUnitManager->GetPeers();
    census.mAddResourceDemand = [this](const ZVTechTreeNode& node, int32_t count) {
        mCivilizationManager->GetResourceManager().AddResourceDemand(node, count);
    };
    census.mReduceResourceDemand = [this](const ZVTechTreeNode& node, int32_t count) {
        mCivilizationManager->GetResourceManager().SubtractCostFromNeeds(node, count);
    };
    // While an epoch advance waits for its price, the census trains no
    // unit with what the advance needs: else every citizen trained takes
    // the food as it comes in and the advance is never paid.
    census.mReservedResource = [this](int32_t resource) -> int32_t {
        // An answer of 0 means that nothing is held back: no advance waits for its price, there is
        // no tech tree, the waiting advance has no node, or the resource lies outside the priced
        // kinds 2 to 6.
        if (mCivilizationManager->GetRecord().mMeetingResourceRequirements == 0 || GetTechTree() == nullptr) return 0;
        const int32_t id = mResearchManager->GetWaitingEpochAdvance();
        const ZVTechTreeNode* node = id != 0 ? GetTechTree()->GetNode(id) : nullptr;
        if (node == nullptr || node->mData == nullptr || resource < 2 || resource > 6) return 0;
        // Its price at the town centre, where it is researched.
        constexpr uint32_t kDefineTownCentre = 4;
        return std::max(0, AdjustCost(node->GetCost(resource, GetCivSpecificUnitClassID(kDefineTownCentre), 1.0f)));
    };
    census.mRequestBuilding = [this](uint32_t type, uint32_t evenWhenQueued, bool atFront) {
        mBuildManager->RequestBuilding(type, evenWhenQueued != 0, atFront);
    };
    census.mBaseLocation = [this](int32_t& x, int32_t& y) {
        const ZVCPSite p = mBuildManager->GetStartingPosition();
        x = p.mX, y = p.mY;
    };
    // Written to the build manager, which mBaseLocation reads, so census and build manager share
    // one base position.
    census.mSetBaseLocation = [this](int32_t x, int32_t y) { mBuildManager->SetStartingPosition({x, y}); };
    mCivilizationManager->GetPeers().mPlaceResourceCenterBuilding = [this] { PlaceResourceCenterBuilding(); };

    // The explorers ask the personnel for their units; their request handles
    // are the personnel's request ids + 1 (0 is their "refused").
    ZVCPExplorationPeers& explorers = mExplorationManager->GetPeers();
    // The callbacks below capture this helper by copy, since they live on after this function has
    // returned. It takes the 1 off again that was added to make the handle; handle 0 finds nothing
    // without asking the personnel.
    auto request = [this](uint32_t handle) {
        return handle == 0 ? nullptr : mCombatManager->GetPersonnel().FindRequest(handle - 1);
    };
    explorers.mRequestUnits = [this](int32_t classId, uint16_t continent) {
        ZVCPPersonnelRequest* r = mCombatManager->GetPersonnel().MakeRequest({uint32_t(classId)}, {}, continent);
        // The id is read before the reference is given up, because that may be the last one held
        // here. Afterwards only the handle remains: request id 0 becomes handle 1, which keeps 0
        // free.
        const uint32_t handle = r->mRequestID + 1;
        r->Dereference();
        return handle;
    };
    explorers.mHasRequest = [request](uint32_t handle) { return request(handle) != nullptr; };
    explorers.mFirstEntryClass = [request](uint32_t handle) -> const ZVUnitClass* {
        const ZVCPPersonnelRequest* r = request(handle);
        if (r == nullptr || r->mEntries.empty()) return nullptr;
        const ZVCPPersonnelRequestNode& e = r->mEntries.front();
        // A filled place answers with the class of the unit in it, an open one with the class that
        // was asked for.
        return e.mUnit != nullptr ? e.mUnit->GetClass() : ZVGetUnitClass(int32_t(e.mClassID));
    };
    explorers.mProgress = [request](uint32_t handle) {
        const ZVCPPersonnelRequest* r = request(handle);
        return r != nullptr ? r->mFillFraction : 0.0f;
    };
    // Looks at the last entry of the request and answers null while that place is not filled or
    // when the request is gone.
    explorers.mDeliveredUnit = [request](uint32_t handle) -> ZVComplexUnit* {
        const ZVCPPersonnelRequest* r = request(handle);
        return r != nullptr && !r->mEntries.empty() ? r->mEntries.back().mUnit : nullptr;
    };
    // The unit the explorers took leaves the request first, so that removing
    // the request does not hand the new explorer back to the pool.
    explorers.mRemoveRequest = [this, request](uint32_t handle) {
        ZVCPPersonnelRequest* r = request(handle);
        if (r == nullptr) return;
        const ZVComplexUnit* last = r->mEntries.empty() ? nullptr : r->mEntries.back().mUnit;
        // The unit is taken out only if the explorers have really listed it. A delivered unit they
        // did not take stays in the request and is dealt with by the removal that follows.
        if (last != nullptr && mExplorationManager->IsExplorer(last->GetID())) r->ReleaseLastUnit();
        mCombatManager->GetPersonnel().RemoveRequest(handle - 1);
    };
    explorers.mReturnUnit = [this](ZVComplexUnit& unit) { mCombatManager->GetPersonnel().ReturnUnit(unit); };
    explorers.mHandOverUnit = [this](ZVComplexUnit& unit) { mCombatManager->GetPersonnel().HandOverUnit(unit); };

    ZVCPCivilizationManagerPeers& civilization = mCivilizationManager->GetPeers();
    civilization.mUpdateBuildManager = [this](uint32_t now) { mBuildManager->Update(now); };
    civilization.mHasBuildingsBeyondCurrentEpoch = [this] { return mBuildManager->HasRequestsBeyondCurrentEpoch(); };
    civilization.mDropObsoleteBuildings = [this](int32_t epoch) { mBuildManager->DropOutdatedRequests(epoch); };
    civilization.mQueueBuilding = [this](uint32_t type) { mBuildManager->RequestBuilding(type, false, false); };
    civilization.mUpdateResearchManager = [this](uint32_t now) { mResearchManager->Update(now); };
    civilization.mHasTechnologiesBeyondCurrentEpoch = [this] { return mResearchManager->HasRequestsBeyondCurrentEpoch(); };
    civilization.mResearchTechnology = [this](int32_t technology) { mResearchManager->RequestResearch(technology); };
    civilization.mCheckBuildingCounts = [this] { mBuildingCounts->CheckBuildingCounts(); };
    // This callback and the two after it lead back to the civilisation manager itself. Going
    // through the player costs nothing and keeps all its outside calls in one record.
    civilization.mChooseSettlementToUpgrade = [this] { mCivilizationManager->ChooseSettlementToUpgrade(); };
    civilization.mUpdateRepairs = [this] { mCivilizationManager->UpdateRepairs(); };
    civilization.mGetAvailableWonderClassID = [this] { return mCivilizationManager->GetAvailableWonderClassID(); };

    ZVCPResourceManagerPeers& resources = mCivilizationManager->GetResourceManager().GetPeers();
    resources.mStartingPosition = [this] {
        const ZVCPSite p = mBuildManager->GetStartingPosition();
        return ZVCPTile{p.mX, p.mY};
    };
    resources.mQueueBuilding = [this](uint32_t type) { mBuildManager->RequestBuilding(type, false, false); };
    resources.mIsBuildingQueued = [this](uint32_t type) { return mBuildManager->IsClassQueued(type); };
    // Passes the question to the build manager, only translating between the two managers' tile
    // types.
    resources.mIsGoodBuildSite = [this](uint16_t group, uint32_t type, ZVCPTile tile, int32_t size, bool margin,
                                        bool strict, ZVCPTile reference) {
        return mBuildManager->IsGoodBuildSite(group, type, {tile.x, tile.y}, size, margin, strict,
                                              {reference.x, reference.y});
    };
    resources.mIsNearOwnUnitOfClass = [this](uint32_t type, ZVCPTile tile, float radius) {
        return mBuildManager->IsNearOwnUnitOfClass(type, tile.x, tile.y, radius);
    };

    ZVCPBuildManagerPeers& builds = mBuildManager->GetPeers();
    // Copies of callbacks set further up, so those assignments have to stay ahead of this block;
    // copied while still empty, they would stay empty here.
    builds.mAddResourceDemand = census.mAddResourceDemand;
    builds.mReduceResourceDemand = census.mReduceResourceDemand;
    builds.mAvailableWonderType = civilization.mGetAvailableWonderClassID;
    builds.mResourceCenterCount = [this] { return int32_t(mResourceCenters.size()); };
    // The build manager names a centre by its place in the list. An index below 0 or past the end
    // is answered with false here and in the callbacks below, so the list is not read outside its
    // bounds.
    builds.mIsResourceCenterActive = [this](int32_t i) {
        return i >= 0 && size_t(i) < mResourceCenters.size() && mResourceCenters[size_t(i)]->IsActive();
    };
    builds.mResourceCenterHasBuilding = [this](int32_t i) {
        return i >= 0 && size_t(i) < mResourceCenters.size() && mResourceCenters[size_t(i)]->GetBuilding() != nullptr;
    };
    builds.mIsResourceCenterOnHold = [this](int32_t i) {
        return i >= 0 && size_t(i) < mResourceCenters.size() && mResourceCenters[size_t(i)]->IsOnHold();
    };
    // On false the coordinates are left untouched, so the caller has to look at the answer before
    // using them.
    builds.mResourceCenterPoint = [this](int32_t i, int32_t& x, int32_t& y) {
        ZVCPTile p;
        if (i < 0 || size_t(i) >= mResourceCenters.size() || !mResourceCenters[size_t(i)]->GetCenterPoint(p)) return false;
        x = p.x, y = p.y;
        return true;
    };
    builds.mFindResourceCenterSite = [this](int32_t i, uint32_t type, int32_t& x, int32_t& y) {
        ZVCPTile p;
        if (i < 0 || size_t(i) >= mResourceCenters.size() || !mResourceCenters[size_t(i)]->FindBuildLocation(type, p))
            return false;
        x = p.x, y = p.y;
        return true;
    };

    ZVCPResearchManagerPeers& research = mResearchManager->GetPeers();
    research.mMeetingResourceRequirements = [this] {
        return mCivilizationManager->GetRecord().mMeetingResourceRequirements != 0;
    };
    research.mMeetingSOLRequirements = [this] { return mCivilizationManager->IsMeetingSOLRequirements(); };
    research.mAbandonEpochAdvance = [this] {
        // Clearing the flag also ends the reservation made for the advance, because
        // mReservedResource above tests the same one. The second flag asks for a new time for the
        // next attempt.
        ZVCPCivilizationManager::Record& r = mCivilizationManager->GetRecord();
        r.mMeetingResourceRequirements = 0;
        r.mSetNextEpochAdvanceTime = 1;
    };
}

// The economy's lists let go of the animals and fish gone from the game, the
// wall planning of the buildings gone, the combat of the casts of casters
// gone and the census of its members' targets gone, as a loaded game, which
// cannot find them, holds none; the census lets go of its units while they
// are still the player's.
void ZVComputerPlayer::DropGoalsNeedingUnitsOutOfGame()
{
    ZVPlayer::DropGoalsNeedingUnitsOutOfGame();
    mCivilizationManager->GetResourceManager().LetGoOfUnitsOutOfGame();
    mWallManager->LetGoOfUnitsOutOfGame();
    // Economy and walls are done by now; what follows needs the combat manager alone.
    if (mCombatManager == nullptr) return;
    mCombatManager->DropCastsOfUnitsOutOfGame();
    for (const auto& group : mCombatManager->GetAttackCommander().GetGroups())
        for (ZVCPAttackSubGroup* subGroup : group->GetSubGroups())
            for (ZVCPAttackSubGroupUnit* member : subGroup->GetMembers()) member->LetGoIfTargetOutOfGame();
}

ZVComputerPlayer::~ZVComputerPlayer()
{
    // Units still waiting for their removal only lose the reference that RemoveUnits took. They
    // are neither refunded nor killed, as ProcessPendingUnitDeletions would do.
    for (auto it = mPendingUnitDeletions.rbegin(); it != mPendingUnitDeletions.rend(); ++it) (*it)->ReleaseReference();
    mPendingUnitDeletions.clear();
    // The managers let go of their units while all managers still exist. The members themselves
    // are destroyed only after this body ends.
    mWallManager->Clear();
    ReleaseEconomyUnits();
    mUnitManager->ClearUnits();
    mCombatManager->ReleaseUnits();
}

// The old state is read before the flag is overwritten, so the held-back units are handed over
// only on the change from off to on. Switching on a player that is already on does nothing more.
void ZVComputerPlayer::SetActive(bool active)
{
    const bool wasActive = IsActive();
    mParameters.mActiveComputerPlayer = active ? 1 : 0;
    if (active && !wasActive && mCombatManager) mCombatManager->GetPersonnel().HandOverDeferredUnits();
}

// A stance toward itself is ignored, and so is a call that comes while there is no combat manager.
void ZVComputerPlayer::NotifyStanceChange(const ZVPlayer& other, int32_t stance)
{
    if (mCombatManager && &other != this) mCombatManager->OnStanceChanged(other, stance);
}

void ZVComputerPlayer::RefreshTowns()
{
    ZVPlayer::RefreshTowns();
    // A player that is off keeps what it holds back until it is on again:
    // a pass now would defer each unit again and drop it with the list.
    if (mCombatManager && IsActive()) mCombatManager->GetPersonnel().HandOverDeferredUnits();
}

// Counts from the census, with existing and pending heroes chosen by the flags. Without a census
// the base class's count serves.
int32_t ZVComputerPlayer::GetHeroCount(bool existing, bool pending) const
{
    if (!mUnitManager) return ZVPlayer::GetHeroCount(existing, pending);
    ZVCPUGatherHeroesCount heroes(const_cast<ZVComputerPlayer*>(this), existing, pending, false);
    mUnitManager->ForEachUnit(heroes);
    return heroes.GetTotal();
}

// The managers drop their units before the base class clears the player's objects; in the other
// order they would hold pointers to units that may be gone by then.
void ZVComputerPlayer::ClearGameObjects()
{
    ReleaseEconomyUnits();
    mUnitManager->ClearUnits();
    mCombatManager->ReleaseUnits();
    mWallManager->Clear();
    mNewUnitIDs.clear();
    ZVPlayer::ClearGameObjects();
}

namespace {
// The units the wall manager hears of: buildings and wall sections.
bool ForwardsToWallManager(const ZVUnitClass* c)
{
    // Bit 26 exists only in a flag set of at least 27 bits, so the size is tested before the bit.
    // A null class is answered with false, and callers need no test of their own.
    return c != nullptr && (c->IsBuilding() || (c->mClassFlags.GetBitCount() > 26 && c->mClassFlags.Test(26) &&
                                                c->mInUnitSet108 == 0));
}
} // namespace

void ZVComputerPlayer::OnUnitAdded(RTSUnit& unit)
{
    ZVPlayer::OnUnitAdded(unit);
    OnUnitAddedQuietly(unit);
}

// The part of the event that belongs to the managers, kept apart so that a caller can have it
// without the base class's handling.
void ZVComputerPlayer::OnUnitAddedQuietly(RTSUnit& unit)
{
    auto* full = dynamic_cast<ZVComplexUnit*>(&unit);
    // During a load or while a person takes over, nothing is registered: after a load
    // RepairPointers rebuilds the census from the units in place, and registering them here too
    // would count them twice. An inactive player keeps no lists at all.
    if (full == nullptr || !IsActive() || gWorld.mSaveLoadInProgress != 0 || gWorld.mReplacingPlayer != 0) return;
    // A unit without hit points skips the census, the economy and combat and reaches only the
    // building counts and, if it is a building or wall section, the wall manager.
    if (full->mHitPoints > 0) {
        mUnitManager->AddUnit(*full);
        for (const auto& center : mResourceCenters) center->OnUnitCreated(*full);
        mCivilizationManager->OnUnitAdded(*full);
        // Citizens and fishing boats wait in the unassigned queue.
        if (full->GetClass() != nullptr && (full->GetClass()->mId == GetCivSpecificUnitClassID(0) ||
                                            full->GetClass()->mId == GetCivSpecificUnitClassID(18)))
            mCivilizationManager->GetResourceManager().RegisterCitizen(*full);
        // A unit being made is new until its first orders are done; any
        // other fighting unit is free for the personnel's requests now.
        if (mMakingUnit != 0) mNewUnitIDs.insert(full->GetID());
        // Comes after the id was put into the set, so that IsNewUnit already answers true for a
        // unit in the making while this call runs.
        mCombatManager->OnUnitIdle(*full);
    }
    mBuildingCounts->OnUnitAdded(*full);
    if (ForwardsToWallManager(full->GetClass())) mWallManager->OnUnitAdded(*full);
}

// Looked up by id and not by pointer, so the mark can be saved and no reference to the unit is
// held.
bool ZVComputerPlayer::IsNewUnit(const ZVComplexUnit& unit) const { return mNewUnitIDs.count(unit.GetID()) != 0; }

void ZVComputerPlayer::OnUnitCreated(ZVComplexUnit& unit)
{
    if (gWorld.mSaveLoadInProgress != 0 || unit.GetOwner() != this) return;
    // Sets the unit aside: it counts as new, leaves combat and carries the controlled code.
    // OnUnitGoalsFinished lifts the mark once its orders are done and then offers it to combat as
    // idle.
    mNewUnitIDs.insert(unit.GetID());
    mCombatManager->ReleaseUnit(unit);
    ZVCPPersonnel::SetCode(unit, kzvcpCodeControlled);
}

void ZVComputerPlayer::MarkScenarioControlled(ZVComplexUnit& unit)
{
    // Taken before the base class handles the marking, so that a unit marked for the second time
    // returns below without being released again.
    const bool already = unit.mScenarioControlled != 0;
    ZVPlayer::MarkScenarioControlled(unit);
    if (already || unit.GetOwner() != this) return;
    // Without the new mark, the end of the unit's goals no longer passes it to combat as idle, and
    // it stays with the scenario.
    mNewUnitIDs.erase(unit.GetID());
    if (mCombatManager) {
        mCombatManager->ReleaseUnit(unit);
        ZVCPPersonnel::SetCode(unit, kzvcpCodeControlled);
    }
}

void ZVComputerPlayer::OnUnitGoalsFinished(ZVComplexUnit& unit)
{
    ZVPlayer::OnUnitGoalsFinished(unit);
    // A transport that carried citizens over water, or was to.
    if (const ZVUnitClass* c = unit.GetClass(); c != nullptr && c->mIsTransportKind != 0 && IsActive())
        mCivilizationManager->GetResourceManager().OnTransportIdle(unit);
    const ZVGoalQueueContainer* queue = unit.GetGoalQueue(0);
    const size_t queued = queue != nullptr ? queue->GetSize() : 0;
    // One entry left in the queue still counts as finished; two or more mean that orders are
    // waiting, and the id then stays in the set for the next call. Erasing yields 1 only for a
    // unit that was marked, so the hand-over happens once per unit.
    if (queued < 2 && mNewUnitIDs.erase(unit.GetID()) != 0) mCombatManager->OnUnitIdle(unit);
}

void ZVComputerPlayer::OnUnitDeparted(RTSUnit& unit, uint8_t removed, uint8_t replaced, uint32_t killerId)
{
    ZVPlayer::OnUnitDeparted(unit, removed, replaced, killerId);
    mNewUnitIDs.erase(unit.GetID());
    // A player a person takes over orders nothing for the units it gives up.
    if (gWorld.mReplacingPlayer != 0) {
        // Runs for each unit that leaves during the takeover; after the first one the lists are
        // empty and the repeated calls have nothing left to do.
        ReleaseEconomyUnits();
        mUnitManager->ClearUnits();
        return;
    }
    auto* full = dynamic_cast<ZVComplexUnit*>(&unit);
    if (full == nullptr) return;
    // From here to the explorers the lists are corrected even for an inactive player, so none of
    // them keeps a unit that has left. The counts, the build manager and the resignation check
    // further down belong to an active player only.
    for (const auto& center : mResourceCenters) center->OnUnitRemoved(*full);
    mCivilizationManager->OnUnitRemoved(*full);
    if (ForwardsToWallManager(full->GetClass())) mWallManager->OnUnitRemoved(*full, replaced != 0);
    mUnitManager->RemoveUnit(*full);
    // A replaced unit's place goes to its replacement (the personnel and
    // the attack groups follow the replacement pairs).
    if (replaced == 0 && mCombatManager) mCombatManager->ReleaseUnit(*full);
    mExplorationManager->OnUnitRemoved(*full, replaced != 0);
    // A citizen lost (not replaced) counts toward its place's threat.
    const ZVUnitClass* c = full->GetClass();
    // A kind of 6 or 22 is a citizen on land or at sea. The flag for removal has to be set and the
    // one for replacement clear, since a replaced citizen is still at work under a new unit.
    if (removed != 0 && replaced == 0 && c != nullptr && (c->mKind == 6 || c->mKind == 22))
        mCombatManager->ReportCitizenLoss(*full, false);
    if (!IsActive() || full->GetClass() == nullptr) return;
    mBuildingCounts->OnUnitRemoved(*full);
    if (full->GetClass()->mId == GetCivSpecificUnitClassID(0)) mBuildManager->OnCitizenRemoved(*full);
    if (full->GetClass()->IsBuilding()) mBuildManager->MarkBadBuildLocationAt(*full);
    // Only a unit that was neither removed nor replaced leads to the question whether to resign;
    // upgrades and removals made by the game itself do not.
    if (removed == 0 && replaced == 0) CheckResignation(killerId);
}

void ZVComputerPlayer::OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& replaced)
{
    // A player a person takes over follows no unit any more. A new storage
    // building reaches the resource centres as every unit added does.
    if (gWorld.mReplacingPlayer == 0) {
        // The managers follow the pairs before the base class handles them.
        if (mCombatManager) mCombatManager->OnUnitsReplaced(replaced);
        mCivilizationManager->OnUnitsReplaced(replaced);
        mExplorationManager->OnUnitsReplaced(replaced);
    }
    ZVPlayer::OnUnitsReplaced(replaced);
}

void ZVComputerPlayer::OnUnitCompleted(ZVComplexUnit& unit)
{
    // The wall manager hears of each completed unit, wall sections included, while the build
    // manager hears of buildings only.
    if (IsActive()) mWallManager->OnConstructionCompleted(unit);
    if (IsActive() && unit.GetClass() != nullptr && unit.GetClass()->IsBuilding()) mBuildManager->OnBuildingCompleted(unit);
}

float ZVComputerPlayer::GetResignationFraction() const
{
    const ZVCPParameters& p = mParameters;
    // An unknown level counts as easy here. The table holds percentages, and the factor turns 15
    // into 0.15.
    return ForDifficulty(p.mDifficultySlider, p.mDifficultyLevel, p.mResignationPercentEasy, p.mResignationPercentMedium,
                         p.mResignationPercentHard, p.mResignationPercentEasy) *
           0.01f;
}

bool ZVComputerPlayer::CheckResignation(uint32_t killerId)
{
    // Answers true once the player has qualified for resigning and the check has been switched
    // off, even on a machine where the question is then not shown. The callers may not read true
    // as a question asked.
    ZVCPParameters& p = mParameters;
    // Units that go with a game being cleared or shut down are no losses.
    if (!IsActive() || gWorld.mClearing != 0 || UShutdownInProgress()) return false;
    const ZVCPGameOptions options = ZVGetComputerPlayerServices().GameOptions();
    if (!options.mVictoryAllowed || options.mHeaderRestored || p.mResignationCheckEnabled == 0) return false;
    // 0xFFFFFFFF means that no killer is known. If the killer belongs to another computer player
    // the loss does not count, so only losses to a person lead to a resignation; a killer that
    // cannot be found any more does not stop the check.
    if (killerId != 0xFFFFFFFFu) {
        const RTSUnit* killer = gWorld.GetUnit(killerId);
        const auto* owner = killer != nullptr ? dynamic_cast<const ZVPlayer*>(killer->GetOwner()) : nullptr;
        if (owner != nullptr && !owner->IsHuman()) return false;
    }
    const float population = float(mPopulation);
    // Continues only when the population is strictly below the share of the largest opponent. With
    // a fraction of 0.25 and an opponent of 100, a population of 24 goes on and one of 25 does
    // not.
    if (!(GetResignationFraction() * float(GetLargestOpponentPopulation()) > population)) return false;
    // From here on every machine has switched the check off; only the
    // question is this machine's own.
    p.mResignationCheckEnabled = 0;
    ZVCPQuestions& questions = ZVGetComputerPlayerQuestions();
    // An unset mMayAsk counts as permission. True is returned all the same, because the
    // simulation's part is already done.
    if (!questions.mAskResignation || (questions.mMayAsk && !questions.mMayAsk())) return true;
    uint32_t local = 0;
    // The question is not put to the player itself or to one of its allies.
    if (questions.mLocalPlayer && questions.mLocalPlayer(local)) {
        const auto* localPlayer = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(local));
        if (local == GetPlayerNumber() || (localPlayer != nullptr && IsAlliedWith(localPlayer))) return true;
    }
    // Counting starts at 1, which leaves 0 to mean that no question is open. A later question
    // overwrites the serial, so an answer to an earlier one is no longer accepted.
    static uint32_t sSerial = 0;
    mQuestionSerial = ++sSerial;
    // Being the last active computer player changes only the wording of the question.
    const bool alone = gArtificialIntelligence != nullptr && gArtificialIntelligence->GetActiveComputerPlayerCount() == 1;
    questions.mAskResignation(GetPlayerNumber(), mQuestionSerial, alone ? kzvcpLastResignationQuestionString : kzvcpResignationQuestionString,
                               GetName());
    return true;
}

void ZVComputerPlayer::AnswerResignation(uint32_t playerNumber, uint32_t serial, bool resign)
{
    // The scheduler knows the game's computer players; without one, the
    // world's player of the number.
    ZVComputerPlayer* computer = nullptr;
    if (gArtificialIntelligence != nullptr) {
        computer = gArtificialIntelligence->FindComputerPlayer(playerNumber);
    } else if (auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(playerNumber))) {
        computer = player->GetComputerPlayer();
    }
    // The serial has to match the one still open. An answer that comes late, twice or for an
    // inactive player is dropped without a word.
    if (computer == nullptr || !computer->IsActive() || serial == 0 || computer->mQuestionSerial != serial) return;
    // Cleared before sending, so the same answer cannot be taken a second time.
    computer->mQuestionSerial = 0;
    const ZVCPQuestions& questions = ZVGetComputerPlayerQuestions();
    // A refusal is sent as well as a consent. Nothing in the simulation changes at this point,
    // since this runs on the one machine where the question was answered.
    if (questions.mSendResignation) questions.mSendResignation(playerNumber, resign ? 1 : 0);
}

// Lays the values down in layers, and the order matters: defaults first, then the level, then the
// slider, which replaces the level when it is set, then the table's values for civilisation 0. The
// assignments after that overrule what the table may have put there.
void ZVComputerPlayer::Initialize()
{
    const ZVCPGameOptions options = ZVGetComputerPlayerServices().GameOptions();
    ZVCPParameters& p = mParameters;
    p = ZVCPParameters{};
    p.mDifficultyLevel = options.mDifficultyLevel;
    // Repeats every ten player numbers: player 3 and player 13 get the same type.
    p.mPersonalityType = int32_t(GetPlayerNumber() % 10);
    SetDifficultySlider(options.mDifficultySlider);
    SetUpParameters(0);
    p.mMilitaryAirPercent = p.mMilitaryLandPercent = p.mMilitarySeaPercent = -1;
    // Neutral until FirstUpdate draws the real factors.
    mRandomFactorA = mRandomFactorB = 1.0f;
    p.mDefenseFrequencyLevelOfDifficultyEasyModifier = p.mDefenseFrequencyLevelOfDifficultyHardModifier = 1;
    p.mTownGuardUpdateTimeLevelOfDifficultyEasyModifier = p.mTownGuardUpdateTimeLevelOfDifficultyHardModifier = 1;
    // The set-up took the table's squared distance to its root once; a
    // second root would shrink every reach to a few tiles, so it stays.
    p.mNextExpansionDistance = p.mExpansionAmount = 0;
    mMapTypeStringID = 0;
    mResignationCheckTime = 0;
    mSpendingSwitches.fill(0);
}

// ---------------------------------------------------------------------------
// Parameters

void ZVComputerPlayer::SetUpParameters(int32_t civilization)
{
    // Can run again when the civilisation changes, because each run reads the table's values
    // afresh. The distance at the end is stored squared in the table, so 400 becomes 20; a
    // negative entry is taken as 0 before the root.
    SetUpVisitor visitor{civilization};
    mParameters.VisitParameters(visitor);
    mParameters.VisitSpecialUnits(visitor);
    // The table holds a squared distance.
    mParameters.mResourceToDropoffMaximumDistance =
        Round(std::sqrt(double(std::max(0, mParameters.mResourceToDropoffMaximumDistance))));
}

// A limit other than -1 replaces the value outright and the factor is then ignored. A value of 10
// with factor 1.5 and limit -1 gives 15; with limit 4 it gives 4. Without a table entry the value
// comes back as it was.
float ZVComputerPlayer::ApplyCivilizationModifier(uint32_t record, int32_t civilization, float value)
{
    ZVCivSpecificAIEntry entry;
    if (civilization < 0 || civilization >= kCivilizationColumns || !ZVCivSpecificAI::GetEntry(record, entry))
        return value;
    const float multiplier = entry.mFactors[size_t(civilization)];
    const float override = entry.mLimits[size_t(civilization)];
    if (override != -1.0f) return override;
    return multiplier == 1.0f ? value : value * multiplier;
}

int32_t ZVComputerPlayer::ApplyCivilizationModifier(uint32_t record, int32_t civilization, int32_t value)
{
    ZVCivSpecificAIEntry entry;
    if (civilization < 0 || civilization >= kCivilizationColumns || !ZVCivSpecificAI::GetEntry(record, entry))
        return value;
    const float multiplier = entry.mFactors[size_t(civilization)];
    const float override = entry.mLimits[size_t(civilization)];
    // A limit with a fraction is cut, so 4.9 becomes 4.
    if (override != -1.0f) return Truncate(override);
    // The test for a factor of 1 does more than save work: a float holds whole numbers exactly
    // only up to 16777216, and a larger value, such as a time in milliseconds, would come back
    // changed from the multiplication.
    return multiplier == 1.0f ? value : Truncate(double(float(value) * multiplier));
}

// A slider of 1 to 4 sets level 0, 5 to 7 level 1, 8 and above level 2. A slider of 0 leaves the
// level that was set before, which is why Initialize stores the level first.
void ZVComputerPlayer::SetDifficultySlider(int32_t slider)
{
    mParameters.mDifficultySlider = slider;
    if (slider != 0) mParameters.mDifficultyLevel = slider <= 4 ? 0 : slider <= 7 ? 1 : 2;
}

// Straight lines between the easy point at 3, the medium one at 6 and the hard one at 9, with the
// value running on outside them. For points 10, 20 and 40 the slider gives 6 at 1, 10 at 3, about
// 13.3 at 4, 20 at 6, 40 at 9 and 50 at 10.
float ZVComputerPlayer::InterpolateIncreasing(int32_t s, float e, float m, float h)
{
    if (s == 0) return 0.0f;
    if (s <= 3) return (1.0f - float(3 - s) * 0.2f) * e;
    if (s < 6) return e + float(s - 3) * (1.0f / 3.0f) * (m - e);
    if (s < 9) return m + float(s - 6) * (1.0f / 3.0f) * (h - m);
    return (1.0f + float(s - 9) * 0.25f) * h;
}

// The same lines between 3 and 9, but the ends turn the other way, so that a falling value keeps
// falling as the slider rises. For points 40, 20 and 10 it gives 56 at 1, 40 at 3, 20 at 6, 10 at
// 9 and 7.5 at 10.
float ZVComputerPlayer::InterpolateDecreasing(int32_t s, float e, float m, float h)
{
    if (s == 0) return 0.0f;
    if (s <= 3) return (1.0f + float(3 - s) * 0.2f) * e;
    if (s < 6) return e + float(s - 3) * (1.0f / 3.0f) * (m - e);
    if (s < 9) return m + float(s - 6) * (1.0f / 3.0f) * (h - m);
    return (1.0f - float(s - 9) * 0.25f) * h;
}

// Computed in floats and rounded once at the end: points 10, 20 and 40 give 13 at slider 4, where
// the exact value is a third more.
int32_t ZVComputerPlayer::InterpolateIncreasing(int32_t s, int32_t e, int32_t m, int32_t h)
{
    return Round(double(InterpolateIncreasing(s, float(e), float(m), float(h))));
}

int32_t ZVComputerPlayer::InterpolateDecreasing(int32_t s, int32_t e, int32_t m, int32_t h)
{
    return Round(double(InterpolateDecreasing(s, float(e), float(m), float(h))));
}

// The table has no medium point for this factor, so the mean of the outer two stands in. With 150
// for easy and 50 for hard, slider 6 gives 1.0 and slider 10 gives 0.75 * 50 / 100 = 0.375.
float ZVComputerPlayer::GetAttackDelayFactor() const
{
    const float e = float(mParameters.mAttackDelayLevelOfDifficultyEasyModifier);
    const float h = float(mParameters.mAttackDelayLevelOfDifficultyHardModifier);
    const float m = (e + h) / 2.0f;
    const int32_t s = mParameters.mDifficultySlider;
    return (e > h ? InterpolateDecreasing(s, e, m, h) : InterpolateIncreasing(s, e, m, h)) * 0.01f;
}

float ZVComputerPlayer::GetAttackFrequencyFactor() const
{
    const float e = float(mParameters.mAttackFrequencyLevelOfDifficultyEasyModifier) * 0.01f;
    const float h = float(mParameters.mAttackFrequencyLevelOfDifficultyHardModifier) * 0.01f;
    const int32_t s = mParameters.mDifficultySlider;
    // Without a slider the level picks easy or hard directly, and anything else counts as the
    // neutral 1.0.
    if (s == 0) return mParameters.mDifficultyLevel == 0 ? e : mParameters.mDifficultyLevel == 2 ? h : 1.0f;
    return ForDifficulty(s, mParameters.mDifficultyLevel, e, 1.0f, h, 1.0f);
}

float ZVComputerPlayer::GetDeathMatchAttackFrequencyFactor() const
{
    const ZVCPParameters& p = mParameters;
    return ForDifficulty(p.mDifficultySlider, p.mDifficultyLevel, p.mDeathMatchAttackFrequencyModifierEasy,
                         p.mDeathMatchAttackFrequencyModifierMedium, p.mDeathMatchAttackFrequencyModifierHard, 1.0f);
}

float ZVComputerPlayer::GetDeathMatchInitialAttackFactor() const
{
    const ZVCPParameters& p = mParameters;
    const float e = p.mDeathMatchInitialAttackModifierEasy, m = p.mDeathMatchInitialAttackModifierMedium,
                h = p.mDeathMatchInitialAttackModifierHard;
    // Only the outer points decide the direction here, whereas ForDifficulty also looks at the
    // medium one.
    return e <= h ? InterpolateIncreasing(p.mDifficultySlider, e, m, h)
                  : InterpolateDecreasing(p.mDifficultySlider, e, m, h);
}

// The general cost percentage serves as the medium point and also for an unknown level. AdjustCost
// multiplies prices by the result, so 0.8 means that the player pays four fifths.
float ZVComputerPlayer::GetCostFactorForDifficulty() const
{
    const ZVCPParameters& p = mParameters;
    const float e = float(p.mCostDiscountLevelOfDifficultyEasyModifier) * 0.01f;
    const float m = p.mAICostPercentage * 0.01f;
    const float h = float(p.mCostDiscountLevelOfDifficultyHardModifier) * 0.01f;
    return ForDifficulty(p.mDifficultySlider, p.mDifficultyLevel, e, m, h, m);
}

// Scales the limit that AdjustPopulationLimit works out; the medium point is also the fallback for
// an unknown level.
float ZVComputerPlayer::GetPopLimitAdjustFactor() const
{
    const ZVCPParameters& p = mParameters;
    const float e = float(p.mPopLimitAdjustLevelOfDifficultyEasyModifier) * 0.01f;
    const float m = float(p.mPopLimitAdjustLevelOfDifficultyMediumModifier) * 0.01f;
    const float h = float(p.mPopLimitAdjustLevelOfDifficultyHardModifier) * 0.01f;
    return ForDifficulty(p.mDifficultySlider, p.mDifficultyLevel, e, m, h, m);
}

// In seconds: SetNextExpansionTime multiplies it by 1000. The interval for islands below is taken
// in minutes, so the two cannot be swapped.
int32_t ZVComputerPlayer::GetExpansionInterval() const
{
    const ZVCPParameters& p = mParameters;
    return ForDifficulty(p.mDifficultySlider, p.mDifficultyLevel, p.mExpansionIntervalEasy,
                         p.mExpansionIntervalMedium, p.mExpansionIntervalHard, p.mExpansionIntervalHard);
}

int32_t ZVComputerPlayer::GetIslandExpansionInterval() const
{
    const ZVCPParameters& p = mParameters;
    // The slider has no direct say here and counts only through the level it sets.
    return ByLevel(p.mDifficultyLevel, p.mIslandExpansionIntervalEasy, p.mIslandExpansionIntervalMedium,
                   p.mIslandExpansionIntervalHard, 60000);
}

int32_t ZVComputerPlayer::GetTargetTowerCount() const
{
    const int32_t m = mParameters.mTargetTowerCount;
    if (mParameters.mDifficultySlider == 0) return m;
    // The easy point is half the table's number, the hard one twice it. A count of 4 gives 2 at
    // slider 3, 4 at 6, 8 at 9 and 10 at 10. At least one tower stays wanted, as a count of 1
    // halves to 0 in whole numbers.
    return std::max(1, InterpolateIncreasing(mParameters.mDifficultySlider, m / 2, m, 2 * m));
}

int32_t ZVComputerPlayer::GetMaximumTowerCount() const
{
    const int32_t m = mParameters.mMaximumTowerCount;
    if (mParameters.mDifficultySlider == 0) return m;
    return InterpolateIncreasing(mParameters.mDifficultySlider, m / 2, m, 2 * m);
}

int32_t ZVComputerPlayer::GetDropoffBonus(int32_t amount) const
{
    if (mParameters.mDropoffBonusApplies == 0) return 0;
    // The bonus grows evenly with the game time until the opening is over and stays at its full
    // size from then on. With slider 6, an amount of 10 and half the opening gone, it is 30; with
    // slider 0 it is 0.
    const double share = std::min(double(ZVGetComputerPlayerServices().GameTime()) / double(kzvOpeningLength), 1.0);
    return Truncate(std::floor(double(mParameters.mDifficultySlider) * double(amount) * share));
}

// ---------------------------------------------------------------------------
// Game tests

bool ZVComputerPlayer::IsDeathMatchGame() const
{
    // A preset game does not count as a death match even when it starts with the same resource
    // setting.
    const ZVCPGameOptions options = ZVGetComputerPlayerServices().GameOptions();
    return options.mStartingResources == 1 && !options.mPresetFlag;
}

bool ZVComputerPlayer::IsOpeningOver() const { return ZVGetComputerPlayerServices().GameTime() > kzvOpeningLength; }

bool ZVComputerPlayer::IsGameVariantOne() const { return ZVGetComputerPlayerServices().GameOptions().mGameVariant == 1; }

bool ZVComputerPlayer::IsWaterMapType() const
{
    // The kind of map is recognised by its string id alone. While the id is still 0, before
    // FinishStartOfGame or RepairPointers has filled it in, the answer is false.
    const uint32_t t = mMapTypeStringID;
    return t == 27003 || t == 27004 || t == 27005 || t == 27008 || t == 27011;
}

bool ZVComputerPlayer::IsIslandMapType() const { return mMapTypeStringID == 27004 || mMapTypeStringID == 27011; }

bool ZVComputerPlayer::MapTypeAllowsDocks() const
{
    const uint32_t t = mMapTypeStringID;
    // Ids below 27001 pass, the unset 0 among them. 27001 and 27002 fail, as do 27010 and 27018;
    // the other ids from 27003 up pass.
    return t < 27001 || (t >= 27003 && t != 27010 && t != 27018);
}

bool ZVComputerPlayer::MapTypeAllowsWalls() const
{
    const uint32_t t = mMapTypeStringID;
    // Refuses 27003, 27004, 27005, 27008 and 27011, which are exactly the ids IsWaterMapType
    // accepts. A change to one of the two lists has to be made in the other as well.
    return t < 27003 || (t >= 27006 && t != 27008 && t != 27011);
}

bool ZVComputerPlayer::IsIslandExpansionDue() const
{
    return IsIslandMapType() && ZVGetComputerPlayerServices().GameTime() >= mParameters.mNextTimeForIslandExpansion;
}

// Each category has one level that the stock of the resource has to reach; being equal is enough.
// Both categories of population buildings share a level, and an unknown category is refused.
bool ZVComputerPlayer::CanAffordSpending(int32_t category, int32_t resource) const
{
    const ZVCPParameters& p = mParameters;
    int32_t level = 0;
    switch (category) {
    case kzvcpCategoryEpochBuildings: level = p.mSpendingLevelEpochBuildings; break;
    case kzvcpCategoryDropoffBuildings: level = p.mSpendingLevelDropoffBuildings; break;
    case kzvcpCategoryTechResearch: level = p.mSpendingLevelTechResearch; break;
    case kzvcpCategoryCitizenPopulation: level = p.mSpendingLevelCitizenPopulation; break;
    case kzvcpCategoryPopulationBuildings:
    case kzvcpCategoryPopulationBuildingsB: level = p.mSpendingLevelPopulationBuildings; break;
    case kzvcpCategoryStandingArmy: level = p.mSpendingLevelStandingArmy; break;
    case kzvcpCategoryGuardTroops: level = p.mSpendingLevelGuardTroops; break;
    case kzvcpCategoryExplorers: level = p.mSpendingLevelExplorers; break;
    case kzvcpCategoryTroopImprovements: level = p.mSpendingLevelTroopImprovements; break;
    default: return false;
    }
    return GetResource(resource) >= level;
}

int32_t ZVComputerPlayer::GetLargestOpponentPopulation() const
{
    // Each opponent is counted up to this player's own full limit, so one with a higher limit does
    // not raise the mark out of reach. With a limit of 200, opponents of 250 and 120 give 200.
    const int32_t full = GetPopulationLimit(true);
    int32_t largest = 0;
    for (uint32_t i = 1; i < krtsPlayerTableSize; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
        // Leaves out only the player itself and those no longer playing; allies are counted too.
        // The loop begins at 1, so the player in place 0 is not looked at.
        if (player == nullptr || player == this || !player->IsStillPlaying()) continue;
        largest = std::max(largest, std::min(player->mPopulation, full));
    }
    return largest;
}

int32_t ZVComputerPlayer::CivilizationIndex() const { return mTechTree != nullptr ? mTechTree->mCivilisation : 0; }

int32_t ZVComputerPlayer::EpochCount() const
{
    const ZVTechTree* tree = mTechTree.get();
    // Both ends count: a game from epoch 2 to epoch 5 has 4.
    return tree != nullptr ? tree->mEndEpoch - tree->mStartEpoch + 1 : 1;
}

// ---------------------------------------------------------------------------
// The think step

void ZVComputerPlayer::Update(uint32_t t)
{
    ZVCPParameters& p = mParameters;
    // Comes ahead of everything else, because it sets the timers that are compared below.
    if (p.mInitialTimerSet == 0) FirstUpdate(t);
    // No command of the player uses its units' own actions: the units
    // listed since the last update are let go.
    mOwnActionUnits.clear();
    if (IsDefeated() || GetFirstUnit() == nullptr) {
        // Done even without units to think for, so that the references held on units waiting for
        // removal are given back.
        ProcessPendingUnitDeletions();
        return;
    }
    // The centres are planned again from the current units.
    if (p.mUpdateResourceCenters != 0) PlanResourceCenters(t);
    // Cleared after the planning, so a request raised while it ran is answered by the same pass.
    p.mUpdateResourceCenters = 0;
    if (p.mSpendingDecisionTimerSet == 0) SetNextSpendingDecisionTime(t);
    // Out of combat a minute after the last attack.
    if (GetCombatState() == 2 && t - p.mLastAttackTime > 60000) {
        // SetCombatState sets the time of the next spending decision to 0 when the state changes,
        // so the test a few steps below comes true in this same update and the money is shared out
        // anew for peace.
        SetCombatState(1);
        p.mBuildingsUnderAttack = p.mCitizensUnderAttack = 0;
    }
    if (t >= p.mNextTimeForAdjustingSpendingDecisions) {
        AdjustSpendingDecisions(t);
        SetNextSpendingDecisionTime(t);
    }
    if (t >= p.mNextTimeForPopLimitAdjustment) {
        AdjustPopulationLimit();
        p.mNextTimeForPopLimitAdjustment = t + 60000;
    }
    if (t >= p.mNextTimeForExpansion) {
        // The time is set anew after the expansion, counted from now, so a late update does not
        // lead to several expansions in a row.
        ZVCPExpand(*this, mCivilizationManager->GetResourceManager().GetStartingPosition());
        SetNextExpansionTime(t);
    }
    if (p.mResignationCheckEnabled == 0 && t >= mResignationCheckTime) {
        // The far-off time makes this happen once. When CheckResignation later switches the check
        // off, this block does not switch it on again.
        mResignationCheckTime = 0xFFFFFFFFu;
        p.mResignationCheckEnabled = 1;
    }
    // The census and the economy's managers run in the civilisation
    // manager's order.
    mCivilizationManager->Update(t);
    // The wall manager stands still on the map types that have no walls, though it goes on hearing
    // of units being added and removed.
    if (MapTypeAllowsWalls()) mWallManager->Update(t);
    // Explorers and guard troops get the newest spending switches just before their managers run,
    // so a decision made in this update takes effect in it.
    mExplorationManager->SetExplorersAllowed(IsSpendingAllowed(kzvcpSpendExplorers));
    mCombatManager->GetDefenseCommander()->mGuardTroopsEnabled = IsSpendingAllowed(kzvcpSpendGuardTroops) ? 1 : 0;
    mExplorationManager->Update(t);
    mCombatManager->Update(t);
    mDiplomacyManager->Update(t);
    mSpecialPowersManager->Update(t);
    // Last, so that no manager loses a unit in the middle of its own update.
    ProcessPendingUnitDeletions();
}

void ZVComputerPlayer::PlanResourceCenters(uint32_t)
{
    const ZVCPTile start = mCivilizationManager->GetResourceManager().GetStartingPosition();
    // The first plan makes the centres. Later ones work on the existing list, so the buildings and
    // holds of the centres are not thrown away with each new plan.
    if (mResourceCenters.empty())
        ZVCPCreateResourceCenters(*this, start);
    else
        ZVCPUpdateResourceCenterList(*this, start);
}

void ZVComputerPlayer::PlaceResourceCenterBuilding()
{
    // Asks for one building at a time: while one is queued or still under construction nothing new
    // is requested. Then the first centre in the list that lacks a building and has room for one
    // gets it, so the order of the list is the order of preference.
    constexpr uint32_t kDefineResourceCenterBuilding = 28;
    const int32_t id = GetCivSpecificUnitClassID(kDefineResourceCenterBuilding);
    // An id of 0 or less means that this civilisation has no such building.
    if (id <= 0 || ZVGetUnitClass(id) == nullptr) return;
    const auto type = uint32_t(id);
    ZVComplexUnit* unfinished = nullptr;
    if (mBuildManager->IsClassQueued(type) || mUnitManager->FindUnfinishedUnit(type, unfinished)) return;
    for (const auto& center : mResourceCenters) {
        ZVCPTile spot;
        if (center->GetBuilding() == nullptr || !center->FindBuildLocation(type, spot)) continue;
        mBuildManager->QueueBuildAt(type, spot.x, spot.y);
        return;
    }
}

// Found by the building it owns; the first match ends the search, as the hold of one centre is all
// that is cleared.
void ZVComputerPlayer::ClearResourceCenterHold(ZVComplexUnit& building)
{
    for (const auto& center : mResourceCenters)
        if (center->GetBuilding() == &building) {
            center->SetHoldTime(false);
            return;
        }
}

void ZVComputerPlayer::OnTechnologyResearched(int32_t id)
{
    ZVPlayer::OnTechnologyResearched(id);
    // A loaded game's tree replays what was researched (during the load or
    // as the loaded world installs its players); the loaded records already
    // hold what followed.
    if (id < 0 || id > 13 || gWorld.mSaveLoadInProgress != 0 || IsReplayingLoadedTree()) return;
    // The order of what follows matters: the new epoch's upgrades are researched before the
    // favourites are chosen, and a scenario that is in control ends the work between the two.
    mResearchManager->OnEpochAdvanced(id);
    // The reached epoch's upgrades come with it.
    if (ZVTechTree* tree = GetTechTree()) tree->GetEpoch(id).ResearchNodesOfKind(kzvTechKindUpgrade);
    // A scenario that holds the player keeps its favourites and its plans.
    if (ZVGetComputerPlayerScenarioControl().mControlled != 0) return;
    // Each choice draws from the shared random numbers, so their order decides who gets which
    // number. Swapping these calls would change the course of a game.
    ChooseLandFavorite();
    ChooseSeaFavorite();
    ChooseAirFavorite();
    mCombatManager->GetPersonnel().RemoveUnitsUnexploredByHumans();
    mCombatManager->RequestInitialEpochRush(id);
    // Runs after the new favourites are known and the rush for the epoch was requested.
    mCivilizationManager->OnOtherPlayerResearched(ZVGetComputerPlayerServices().GameTime());
}

namespace {
// The favourite of one domain drawn from the screen's classes grouped by AI
// family (a family of 0 opens no group); the history keeps every choice.
void ChooseFavorite(ZVComputerPlayer& player, bool air, bool land, bool sea, int32_t& favorite,
                    std::vector<std::pair<uint32_t, int32_t>>& history)
{
    const ZVTechTree* tree = player.GetTechTree();
    const int32_t epoch = tree != nullptr ? tree->mCurrentEpoch : 0;
    // Classes of earlier epochs are behind the player: only its own epoch's.
    ZVAIFOFavoriteUnitScreener screen(&player, air, land, sea, epoch, 0);
    // Sorted by family and filled in rising class id, so a drawn number means the same class
    // wherever the game runs. A container without a fixed order would not give that.
    std::map<int32_t, std::vector<int32_t>> groups;
    for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) {
        const ZVUnitClass* c = ZVGetUnitClass(id);
        if (c == nullptr || !screen.Screen(*c)) continue;
        const int32_t family = zvcp::Family(*c);
        if (family != 0) groups[family].push_back(id);
    }
    if (!groups.empty()) {
        const ZVCPServices& services = ZVGetComputerPlayerServices();
        // Two draws: the family first, then a class within it. A family of one class is thus as
        // likely as one of four, and with even draws its single class comes up half the time
        // against an eighth for each of the four.
        const int32_t g = services.RandomBetween(0, int32_t(groups.size()) - 1);
        auto group = groups.begin();
        // The clamps keep the place inside the list even if the random service answers outside the
        // range it was given.
        std::advance(group, std::clamp(g, 0, int32_t(groups.size()) - 1));
        const std::vector<int32_t>& classes = group->second;
        const int32_t i = services.RandomBetween(0, int32_t(classes.size()) - 1);
        favorite = classes[size_t(std::clamp(i, 0, int32_t(classes.size()) - 1))];
    }
    // An entry is added even when no class qualified; it then repeats the favourite kept from
    // before. A full history stays as it is.
    if (history.size() < kMaxFavoriteHistory) history.emplace_back(uint32_t(favorite), epoch);
}
} // namespace

void ZVComputerPlayer::ChooseLandFavorite()
{
    // The three flags stand for air, land and sea in this order; they are easily swapped, since
    // the compiler cannot tell them apart.
    ChooseFavorite(*this, false, true, false, mParameters.mLandFavorite, mFavoriteUnitHistory);
}

void ZVComputerPlayer::ChooseSeaFavorite()
{
    ChooseFavorite(*this, false, false, true, mParameters.mSeaFavorite, mFavoriteUnitHistory);
}

void ZVComputerPlayer::ChooseAirFavorite()
{
    ChooseFavorite(*this, true, false, false, mParameters.mAirFavorite, mFavoriteUnitHistory);
}

void ZVComputerPlayer::OnResourceAdded(int32_t resource, int32_t amount)
{
    // Negative amounts are left out, as they would otherwise raise the need they are meant to
    // lower.
    if (amount > 0) mCivilizationManager->GetResourceManager().ReduceNeed(resource, amount);
}

// The argument both ranks the units and carries the quotas, and its quotas for citizens and
// transports are used up along the way. The units found are only queued and referenced here;
// ProcessPendingUnitDeletions removes them later. Returned is the number of units, not the
// population they free.
int32_t ZVComputerPlayer::RemoveUnits(ZVAIFOUnitsToKillScoringBase& f)
{
    if (f.mPopulationToRemove <= 0 || mParameters.mIgnoreHumanPlayers != 0 ||
        ZVGetComputerPlayerServices().GameTime() < kzvRemoveUnitsFrom)
        return 0;
    // Citizens not yet trained go first: fishing boats, citizens, then the
    // third citizen class.
    if (f.mCitizensToRemove > 0) {
        ZVCPUnitManager& census = *mUnitManager;
        // No more is cancelled than was ordered. With 5 citizens to go and 3 in training, n is 3;
        // after a cancellation 2 remain, and n becomes the smaller of that and what is still
        // ordered. A class with nothing to cancel passes the same n on to the next.
        int32_t n = std::min(census.CountCitizensOrdered(), f.mCitizensToRemove);
        const int32_t classes[] = {GetCivSpecificUnitClassID(18), GetCivSpecificUnitClassID(0), 1364};
        for (int32_t c : classes) {
            if (n <= 0) continue;
            if (!census.CancelUnits(uint32_t(std::max(0, c)), uint32_t(n), 0, 0)) continue;
            f.mCitizensToRemove -= n;
            n = f.mCitizensToRemove > 0 ? std::min(census.CountCitizensOrdered(), f.mCitizensToRemove) : 0;
        }
    }
    // Ranked highest first; equal scores keep the player's order.
    std::vector<std::pair<int32_t, ZVComplexUnit*>> ranking;
    for (RTSUnit* u = GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(u);
        if (unit != nullptr && f.IsCandidate(*unit)) ranking.emplace_back(f.Score(*unit), unit);
    }
    // The sort has to be stable: units with equal scores keep the order of the player's list,
    // which is part of the game's state. Ordering ties any other way could remove different units
    // on different machines.
    std::stable_sort(ranking.begin(), ranking.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int32_t population = 0, taken = 0;
    for (const auto& [score, unit] : ranking) {
        // Stops once the goal is reached, which the last unit may overshoot: to free 5 with units
        // that cost 3 each, two are taken and 6 are freed.
        if (population >= f.mPopulationToRemove) break;
        if (unit->mIsCitizen != 0) {
            if (f.mCitizensToRemove <= 0) continue;
            --f.mCitizensToRemove;
        } else if (unit->GetClass()->mIsTransportKind != 0) {
            if (f.mTransportsToRemove <= 0) continue;
            --f.mTransportsToRemove;
        }
        if (std::find(mPendingUnitDeletions.begin(), mPendingUnitDeletions.end(), unit) != mPendingUnitDeletions.end())
            continue;
        population += zvcp::PopulationCost(this, *unit->GetClass());
        // The reference keeps the unit's object alive until the pending list is worked off, even
        // if the unit dies in the meantime.
        unit->Reference();
        mPendingUnitDeletions.push_back(unit);
        ++taken;
    }
    return taken;
}

void ZVComputerPlayer::ProcessPendingUnitDeletions()
{
    if (mPendingUnitDeletions.empty()) return;
    // A walk over a copy: removing a unit may call back into the player.
    std::vector<ZVComplexUnit*> pending;
    // The swap empties the member list first, so a removal queued while this walk runs waits for
    // the next pass and does not disturb this one.
    pending.swap(mPendingUnitDeletions);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        ZVComplexUnit* unit = *it;
        // A unit that died while it waited is neither refunded nor killed again; only its
        // reference is given back.
        if (unit->mHitPoints > 0) {
            const ZVTechTreeNode* node =
                mTechTree != nullptr && unit->GetClass() != nullptr ? mTechTree->GetNode(unit->GetClass()->mTechNodeId) : nullptr;
            // The refund is the node's plain cost for the resources 2 to 6, paid just before the
            // unit is removed. A unit without a node in the tree is removed without one.
            if (node != nullptr && node->mData != nullptr)
                for (size_t r = 2; r <= 6; ++r)
                    if (node->Data().mCosts[r] > 0) AddResource(int32_t(r), node->Data().mCosts[r]);
            unit->Die(false, true, false, false, 0);
        }
        // The last use of the unit in this loop, since the object may be gone once the reference
        // is released.
        unit->ReleaseReference();
    }
}

void ZVComputerPlayer::FirstUpdate(uint32_t t)
{
    ZVCPParameters& p = mParameters;
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    AdjustSpendingDecisions(t);
    SetNextSpendingDecisionTime(t);
    // Takes the branch for the starting delay because mInitialTimerSet is still 0 here; that is
    // why the flag is set only at the end of this function.
    SetNextCombatTime(t);
    SetNextExpansionTime(t);
    SetNextIslandExpansionTime();
    // The main building the player starts with counts as finished for the
    // wall manager (queued against every opponent), as one it raises later
    // will; its first check waits the longer delay all the same.
    const int32_t mainClass = GetCivSpecificUnitClassID(kzvcpMainBuildingDefine);
    // Applies only if the census lists exactly one main building. With none or with several, the
    // wall queue stays as it is.
    if (const ZVCPUnitList* mains = mainClass > 0 ? mUnitManager->GetUnits(uint32_t(mainClass)) : nullptr;
        mains != nullptr && mains->size() == 1 && mains->front() != nullptr)
        mWallManager->OnConstructionCompleted(*mains->front());
    // Eight and a half minutes. It has to follow the call above, which may set a check time of its
    // own.
    if (MapTypeAllowsWalls()) mWallManager->SetNextWallCheckTime(t + 510000);
    // The factors lie between 0.4 and 1.1 and between 0.85 and 1.1: a draw of 0.5 gives 0.75 and
    // 0.975. The two draws must keep their order, since they come from the same sequence.
    mRandomFactorA = float(0.4 + services.RandomUnit() * (1.1 - 0.4));
    mRandomFactorB = float(0.85 + services.RandomUnit() * (1.1 - 0.85));
    // What the player starts with counts as gathered.
    AddStatistic(10, GetResource(4));
    AddStatistic(9, GetResource(5));
    AddStatistic(8, GetResource(3));
    AddStatistic(7, GetResource(2));
    // The total covers the same four resources that were entered one by one above. All of it
    // happens before the bonus is added, so the bonus does not show up as gathered.
    SetStatistic(25, GetResource(2) + GetResource(3) + GetResource(4) + GetResource(5));
    // The bonus is added in 64 bits and held at the limits, so a large table value cannot turn a
    // stock negative. Death matches go without it.
    if (!IsDeathMatchGame())
        for (int32_t resource : {5, 2, 4, 3})
            SetResource(resource, int32_t(std::clamp<int64_t>(int64_t(p.mResourceBonus) + GetResource(resource),
                                                              INT32_MIN, INT32_MAX)));
    // Set at the very end, because SetNextCombatTime, AdjustPopulationLimit and Update tell the
    // first round from the later ones by it.
    p.mInitialTimerSet = 1;
}

void ZVComputerPlayer::AdjustSpendingDecisions(uint32_t t)
{
    const ZVCPParameters& p = mParameters;
    mSpendingSwitches.fill(0);
    // Switch 0, the one for the epoch advance, is on in each round and takes none of the places
    // handed out below.
    mSpendingSwitches[0] = 1;
    // One place more than the table says, and at least one: a value of 2 lets three decisions
    // through, a negative one still lets one through.
    const size_t allowed = size_t(std::max(0, p.mSpendingAllowedDecisions) + 1);
    const uint32_t limitMs = uint32_t(std::max(0, p.mSpendingAttackTimerLimit)) * 1000u;
    // Held at 0 once the time has passed; the unsigned difference would otherwise become huge.
    const uint32_t timeToCombat = p.mNextTimeForCombat > t ? p.mNextTimeForCombat - t : 0;
    // The census that knows the citizen target comes with the economy's
    // managers; until then no citizens are wanted.
    const bool needCitizens = false;
    // An attack on buildings or citizens allows guard troops whatever the stock says.
    const bool guard = (CanAffordSpending(kzvcpCategoryGuardTroops, 2) && CanAffordSpending(kzvcpCategoryGuardTroops, 5)) ||
                       p.mBuildingsUnderAttack != 0 || p.mCitizensUnderAttack != 0;
    const bool citizens = timeToCombat > limitMs && needCitizens && CanAffordSpending(kzvcpCategoryCitizenPopulation, 2);
    // Civilisation 7 does not compete for a place with its drop-off buildings, as the switch is
    // turned on for it further down at no cost.
    const bool dropoff = CanAffordSpending(kzvcpCategoryDropoffBuildings, 3) && CivilizationIndex() != 7;
    const bool housing = CanAffordSpending(kzvcpCategoryPopulationBuildings, 3);
    const bool explore = CanAffordSpending(kzvcpCategoryExplorers, 2) && CanAffordSpending(kzvcpCategoryExplorers, 5);
    const bool research = CanAffordSpending(kzvcpCategoryTechResearch, 5);

    // By combat state, the decisions tested in order, sure (A) or optional (B).
    struct Entry {
        int32_t mDecision;
        bool mSure;
    };
    // The index is the combat state, 0 to 2, and a higher state adds nothing from here. Within a
    // row the order is the priority, because the places run out from the front.
    static const std::vector<Entry> kOrders[3] = {
        {{kzvcpSpendCitizenPopulation, true}, {kzvcpSpendDropoffBuildings, true}, {kzvcpSpendGuardTroops, true},
         {kzvcpSpendPopulationBuildings, true}, {kzvcpSpendExplorers, true}, {kzvcpSpendTechResearch, false}},
        {{kzvcpSpendTechResearch, true}, {kzvcpSpendDropoffBuildings, true}, {kzvcpSpendCitizenPopulation, true},
         {kzvcpSpendPopulationBuildings, true}, {kzvcpSpendGuardTroops, false}, {kzvcpSpendExplorers, false}},
        {{kzvcpSpendGuardTroops, true}, {kzvcpSpendPopulationBuildings, true}, {kzvcpSpendCitizenPopulation, true},
         {kzvcpSpendDropoffBuildings, true}, {kzvcpSpendTechResearch, false}, {kzvcpSpendExplorers, false}},
    };
    const auto holds = [&](int32_t decision) {
        switch (decision) {
        case kzvcpSpendDropoffBuildings: return dropoff;
        case kzvcpSpendTechResearch: return research;
        case kzvcpSpendCitizenPopulation: return citizens;
        case kzvcpSpendPopulationBuildings: return housing;
        case kzvcpSpendGuardTroops: return guard;
        case kzvcpSpendExplorers: return explore;
        default: return false;
        }
    };
    std::vector<int32_t> sure, optional;
    if (IsDeathMatchGame()) sure.push_back(kzvcpSpendTechResearch);
    if (const uint32_t state = GetCombatState(); state < 3)
        for (const Entry& entry : kOrders[state])
            if (holds(entry.mDecision)) (entry.mSure ? sure : optional).push_back(entry.mDecision);
    // The optional decisions are shuffled and put behind the sure ones, so that they share the
    // places left over by chance. If there is no sure decision they are dropped, and no random
    // number is drawn.
    if (!sure.empty() && !optional.empty()) {
        const ZVCPServices& services = ZVGetComputerPlayerServices();
        ZVShuffle(optional, [&](int32_t low, int32_t high) { return services.RandomBetween(low, high); });
        sure.insert(sure.end(), optional.begin(), optional.end());
    }
    // Places are given from the front. With two places and the sure decisions research, housing
    // and guard, the guard goes without.
    for (size_t i = 0; i < sure.size() && i < allowed; ++i) mSpendingSwitches[size_t(sure[i])] = 1;
    if (CivilizationIndex() == 7) mSpendingSwitches[kzvcpSpendDropoffBuildings] = 1;
    // The managers follow the switches of their spending.
    mCivilizationManager->SetCanSpendForEpochAdvancement(mSpendingSwitches[0] != 0);
    // The managers keep copies of the switches, so a change reaches them only through the calls
    // made here.
    mCivilizationManager->GetRecord().mCanSpendForCivBuildingMaintenance =
        mSpendingSwitches[kzvcpSpendPopulationBuildings];
    mCivilizationManager->GetResourceManager().SetCanSpendForCloserDropoffs(
        mSpendingSwitches[kzvcpSpendDropoffBuildings] != 0);
    mResearchManager->SetCanSpendForRandomTechResearch(mSpendingSwitches[kzvcpSpendTechResearch] != 0);
}

void ZVComputerPlayer::SetNextSpendingDecisionTime(uint32_t t)
{
    // While random research is allowed the decisions follow its timing.
    if (!IsDeathMatchGame() && mResearchManager->CanSpendForRandomTechResearch()) {
        // One second after the next random research, so the decision is made with its price
        // already paid or known to be out of reach.
        mParameters.mNextTimeForAdjustingSpendingDecisions = mResearchManager->GetNextRandomTime() + 1000;
        mParameters.mSpendingDecisionTimerSet = 1;
        return;
    }
    // The interval is in seconds and the clock in milliseconds: 30 seconds at time 60000 give
    // 90000. Rounding and clamping come before the conversion, as a float outside the range of the
    // integer must not be converted.
    const float next = std::fabs(mParameters.mSpendingUpdateInterval * 1000.0f + float(t));
    mParameters.mNextTimeForAdjustingSpendingDecisions =
        uint32_t(std::clamp(std::floor(double(next) + 0.5), 0.0, 4294967295.0));
    mParameters.mSpendingDecisionTimerSet = 1;
}

// Sets the first attack when the initial timer is not set yet, with the starting delay and the
// resignation check, and otherwise the next one, with the attack frequency. All amounts are whole
// minutes until the last step.
void ZVComputerPlayer::SetNextCombatTime(uint32_t t)
{
    ZVCPParameters& p = mParameters;
    const ZVCPServices& services = ZVGetComputerPlayerServices();
    const bool deathMatch = IsDeathMatchGame();
    const int32_t epochs = EpochCount();
    // The upper limit is applied last, so it wins if the table's limits are the wrong way round;
    // std::clamp would have no defined result then.
    const auto clampMinutes = [](int32_t minutes, int32_t low, int32_t high) {
        minutes = std::max(minutes, low);
        return std::min(minutes, high);
    };
    // Counts from the current time and stops at the largest 32-bit value: 12 minutes at time 60000
    // give 780000.
    const auto at = [t](int32_t minutes) {
        return uint32_t(std::clamp<int64_t>(int64_t(minutes) * kMinute + t, 0, UINT32_MAX));
    };
    if (p.mInitialTimerSet == 0) {
        const int32_t base = services.RandomBetween(p.mAttackDelayStartingMinimum, p.mAttackDelayStartingMaximum);
        // Longer games start their attacks later. A base of 10 minutes, a modifier of 2 and 5
        // epochs make 20, and a factor of 0.75 brings that down to 15, before the overall limits.
        const double total = double(base) + double(p.mAttackDelayGameLengthModifier) * epochs;
        const float factor = deathMatch ? GetDeathMatchInitialAttackFactor() : GetAttackDelayFactor();
        const int32_t minutes =
            clampMinutes(Round(double(factor) * total), p.mAttackDelayOverallMinimum, p.mAttackDelayOverallMaximum);
        p.mNextTimeForCombat = at(minutes);
        // The resignation check opens with the first attack; in a death match it waits for ten
        // minutes from now if that is later.
        mResignationCheckTime = deathMatch ? std::max(p.mNextTimeForCombat, uint32_t(std::min<uint64_t>(
                                                                               uint64_t(t) + 600000u, UINT32_MAX)))
                                           : p.mNextTimeForCombat;
        return;
    }
    const int32_t base = services.RandomBetween(p.mAttackFrequencyStartingMinimum, p.mAttackFrequencyStartingMaximum);
    // The share for the length of the game is rounded before it is added, unlike in the starting
    // delay above, so the two formulas can differ by a minute for the same numbers.
    const double total = double(base) + Round(double(p.mAttackFrequencyGameLengthModifier) * epochs);
    const float factor = deathMatch ? GetDeathMatchAttackFrequencyFactor() : GetAttackFrequencyFactor();
    const int32_t minutes =
        clampMinutes(Round(double(factor) * total), p.mAttackFrequencyOverallMinimum, p.mAttackFrequencyOverallMaximum);
    p.mFirstAttackComplete = 1;
    p.mNextTimeForCombat = at(minutes);
}

void ZVComputerPlayer::SetNextExpansionTime(uint32_t t)
{
    // Multiplied and added in 64 bits, then limited, so a long interval ends at the largest time
    // and does not wrap round to an early one.
    mParameters.mNextTimeForExpansion =
        uint32_t(std::clamp<int64_t>(int64_t(GetExpansionInterval()) * 1000 + t, 0, UINT32_MAX));
}

void ZVComputerPlayer::SetNextIslandExpansionTime()
{
    // Measured from the game clock, as no time is handed in.
    const int64_t now = ZVGetComputerPlayerServices().GameTime();
    mParameters.mNextTimeForIslandExpansion =
        uint32_t(std::clamp<int64_t>(int64_t(GetIslandExpansionInterval()) * kMinute + now, 0, UINT32_MAX));
}

void ZVComputerPlayer::AdjustPopulationLimit()
{
    ZVCPParameters& p = mParameters;
    float wOpp = 0.0f, wOwn = 0.0f;
    // A record missing from the table leaves the weight at the 0 it starts with; if both are 0,
    // the full limit applies below.
    ZVComputerPlayerBehaviorTable::GetFloat(kOpponentWeightRecord, kRealOffset, wOpp);
    ZVComputerPlayerBehaviorTable::GetFloat(kOwnWeightRecord, kRealOffset, wOwn);
    wOpp = ApplyCivilizationModifier(kOpponentWeightRecord, 0, wOpp);
    wOwn = ApplyCivilizationModifier(kOwnWeightRecord, 0, wOwn);
    const int32_t full = GetPopulationLimit(true);
    // Nothing is adjusted before the first update has run or while human players are to be
    // ignored; the limit then keeps its last value.
    if (p.mIgnoreHumanPlayers != 0 || p.mInitialTimerSet == 0) return;
    const double weights = double(wOwn) + double(wOpp);
    // Without weights the player allows itself its full limit.
    if (IsDeathMatchGame() || weights == 0.0 || !std::isfinite(weights)) {
        p.mAdjustedPopulationLimit = full;
        return;
    }
    // A weighted mean of the largest opponent and the own full limit. With an opponent of 80, a
    // limit of 200 and weights of 3 and 1 it is (240 + 200) / 4 = 110, and a difficulty factor of
    // 0.9 makes 99 of it.
    const int32_t x = Round((double(GetLargestOpponentPopulation()) * wOpp + double(full) * wOwn) / weights);
    p.mAdjustedPopulationLimit = Round(double(GetPopLimitAdjustFactor()) * x);
}

// ---------------------------------------------------------------------------
// Events

void ZVComputerPlayer::SetCombatState(uint32_t state)
{
    // Compared before the base class stores the new state; afterwards the two would be equal. The
    // time of 0 forces a new spending decision at the next test in Update, as each state ranks the
    // decisions differently.
    if (state != GetCombatState()) mParameters.mNextTimeForAdjustingSpendingDecisions = 0;
    ZVPlayer::SetCombatState(state);
}

namespace {
// The citizens' FleeDanger state.
constexpr int32_t kFleeDangerState = 8019;
} // namespace

void ZVComputerPlayer::OnUnitAttacked(uint32_t, int32_t, ZVUnit& unit)
{
    ZVCPParameters& p = mParameters;
    // Update counts its minute of quiet from this time, so each further blow prolongs the combat
    // state.
    p.mLastAttackTime = ZVGetComputerPlayerServices().GameTime();
    const ZVUnitClass* unitClass = unit.GetClass();
    if (unitClass == nullptr) return;
    // The two flags let AdjustSpendingDecisions spend on guard troops regardless of the stock;
    // Update clears them when combat ends.
    if (unitClass->IsBuilding()) p.mBuildingsUnderAttack = 1;
    if (unitClass->mKind == kzvcpKindLandCitizen || unitClass->mKind == kzvcpKindSeaCitizen) {
        p.mCitizensUnderAttack = 1;
        // The citizen flees the danger once the units' step is over. Blows
        // land within the step, before its changes are applied, so nothing
        // of the flight outlives the step but the citizen's own move (saved
        // with the unit); once it stands, its resource manager sends it back
        // to work with the other idle gatherers.
        if (auto* citizen = dynamic_cast<ZVComplexUnit*>(&unit))
            AddUnitStateChange(ZVPUnitStateChange(ZVPUnitStateChange::kSetState, citizen, kFleeDangerState));
    }
}

void ZVComputerPlayer::FinishStartOfGame()
{
    ZVPlayer::FinishStartOfGame();
    // The census lists the units in place (a loaded game's among them).
    mUnitManager->ClearUnits();
    // An inactive player starts with an empty census, as it is not told of its units.
    if (IsActive()) mUnitManager->RebuildUnitLists();
    // Loaded counts are kept, since they hold what the saved game had; a new game counts its
    // buildings here.
    if (!mCountsLoaded) mBuildingCounts->Recount();
    // A loaded player's shore tiles come from the loaded map's analysis,
    // which is made after the players' records are repaired.
    if (mRecordLoaded) mBuildManager->RebuildShoreTiles();
    // A new game's player takes the difficulty of the game's options (they
    // are the world's from now on, not when the player was made) and the
    // parameters of its civilisation (a scenario's preset players keep
    // theirs); a loaded one keeps its record.
    if (!mRecordLoaded) {
        // The slider is stored after the level because it replaces it when it is set.
        // SetUpParameters comes last and reads the real civilisation, where Initialize could only
        // use 0.
        const ZVCPGameOptions options = ZVGetComputerPlayerServices().GameOptions();
        mParameters.mDifficultyLevel = options.mDifficultyLevel;
        SetDifficultySlider(options.mDifficultySlider);
        if (!options.mPresetFlag) SetUpParameters(CivilizationIndex());
    }
    if (mMapTypeStringID == 0)
        mMapTypeStringID = uint32_t(std::max(0, ZVGetComputerPlayerServices().GameOptions().mMapTypeStringID));
}

void ZVComputerPlayer::ChangeCivilization(int32_t civilization, int32_t argument, bool withdraw, bool reapply)
{
    ZVPlayer::ChangeCivilization(civilization, argument, withdraw, reapply);
    // After the base class, and with the new civilisation's modifiers. Values in the block that
    // have no table source, such as the timers, live through it.
    if (!ZVGetComputerPlayerServices().GameOptions().mPresetFlag) SetUpParameters(civilization);
}

// ---------------------------------------------------------------------------
// Saved state

void ZVComputerPlayer::VisitRecord(ZVArchive& a)
{
    // Called for saving and loading alike, so a field added or moved here changes the record. On
    // reading it writes straight into the player, and Load has to restore each of these members if
    // the record is refused.
    ArchiveVisitor visitor{a};
    mParameters.VisitParameters(visitor);
    mParameters.VisitSpecialUnits(visitor);
    a.F32("mRandomFactorA", mRandomFactorA);
    a.F32("mRandomFactorB", mRandomFactorB);
    a.U32("mMapTypeStringID", mMapTypeStringID);
    a.U32("mResignationCheckTime", mResignationCheckTime);
    // The number of switches is fixed and is not stored.
    for (uint8_t& flag : mSpendingSwitches) a.Bool("mSpendingSwitches", flag);
    uint32_t count = uint32_t(mFavoriteUnitHistory.size());
    // The count is checked against the cap before anything is allocated, so a damaged save cannot
    // ask for a huge list.
    if (!a.Count("mFavoriteUnitHistory-Size", count, kMaxFavoriteHistory, 8)) return;
    if (a.IsReading()) mFavoriteUnitHistory.assign(count, {0u, 0});
    for (auto& [unitClass, epoch] : mFavoriteUnitHistory) {
        a.U32("mFavoriteUnitHistory.mClass", unitClass);
        a.I32("mFavoriteUnitHistory.mEpoch", epoch);
        // Epochs run from 0 to 13, and -1 is let through as well. A value outside marks the whole
        // record as failed.
        if (a.IsReading() && (unitClass > uint32_t(kMaxUnitClass) || epoch < -1 || epoch > 13)) a.Fail();
    }
    // A slider above 10 would push the interpolation beyond the values it is made for. The level
    // has no upper test, because ByLevel has a fallback for unknown ones.
    if (a.IsReading() && (mParameters.mDifficultyLevel < 0 || mParameters.mDifficultySlider < 0 ||
                          mParameters.mDifficultySlider > 10))
        a.Fail();
}

namespace {

// The economy's part of the record: the resource manager, the civilisation
// manager, then the resource centres (a read makes new centres).
void VisitEconomy(ZVArchive& a, ZVComputerPlayer& player, ZVCPResourceManager::Record& resources,
                  ZVCPCivilizationManager::Record& civilization,
                  std::vector<std::unique_ptr<ZVCPResourceCenter>>& centers)
{
    // The records come in as arguments, so that Save can pass the live ones and Load its temporary
    // ones.
    ZVCPResourceManager::VisitRecord(a, resources);
    ZVCPCivilizationManager::VisitRecord(a, civilization);
    uint32_t count = uint32_t(centers.size());
    if (!a.Count("mResourceCenters-Size", count, kzvcpMaxResourceCenters, 17)) return;
    if (a.IsReading()) {
        // The stored centres replace the list completely. Each new one gets the player at once and
        // its content from Visit below, with its units found later in RepairPointers.
        centers.clear();
        for (uint32_t i = 0; i < count; ++i) centers.push_back(std::make_unique<ZVCPResourceCenter>(player));
    }
    for (auto& center : centers) {
        if (a.Failed()) return;
        center->Visit(a);
    }
}

// The callers have already turned away majors below 2, so the minor is compared for major 2 only.
bool HoldsEconomy(uint32_t major, uint32_t minor) { return major > 2 || minor >= kzvComputerPlayerEconomyMinor; }

// The own-action units' ids: a count, then the ids (a repeated id fails).
void VisitOwnActionUnits(ZVArchive& a, std::vector<uint32_t>& ids)
{
    uint32_t count = uint32_t(ids.size());
    if (!a.Count("mOwnActionUnits-Size", count, kzvcpMaxOwnActionUnits, 4)) return;
    if (a.IsReading()) ids.assign(count, 0u);
    for (uint32_t& id : ids) a.U32("mOwnActionUnits.mID", id);
    if (a.IsReading() && !a.Failed()) {
        // The search for repeats runs on a sorted copy, because the order of the list itself is
        // part of the state and has to come back as it was saved.
        std::vector<uint32_t> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) a.Fail();
    }
}

// The new units' ids: a count, then the ids in ascending order (any other
// order, or a repeated id, fails).
void VisitNewUnits(ZVArchive& a, std::set<uint32_t>& ids)
{
    uint32_t count = uint32_t(ids.size());
    if (!a.Count("mNewUnitIDs-Size", count, kzvcpMaxNewUnits, 4)) return;
    // Writing needs a loop of its own, since the elements of a set are constant and the archive
    // wants a value it could change. The checksum takes this way too.
    if (!a.IsReading()) {
        for (uint32_t id : ids) a.U32("mNewUnitIDs.mID", id);
        return;
    }
    ids.clear();
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        uint32_t id = 0;
        a.U32("mNewUnitIDs.mID", id);
        // Demanding rising ids finds repeated and reordered ones in a single comparison, and it
        // lets the insertion below go straight to the end of the set.
        if (!ids.empty() && id <= *ids.rbegin()) a.Fail();
        ids.insert(ids.end(), id);
    }
}

} // namespace

void ZVComputerPlayer::VisitEconomyRecord(ZVArchive& a, ZVCPBuildManager& builds, ZVCPResearchManager& research,
                                          ZVCPBuildingCounts& counts)
{
    // The scheduler's two fields belong to the player and are written directly, while the three
    // managers come in as arguments. Load therefore restores the first two by hand after a failure
    // and simply drops the others.
    a.U32("mLastSchedulerTurn", mLastSchedulerTurn);
    a.Bool("mHadSchedulerTurn", mHadSchedulerTurn);
    builds.VisitRecord(a);
    research.VisitRecord(a);
    counts.VisitRecord(a);
}
long ZVComputerPlayer::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    long result = ZVPlayer::Save(major, minor, file);
    // Record formats older than this one end with the base class's part. Load makes the same test,
    // and the two have to stay alike or the file would be read out of step.
    if (result != 0 || (major == 2 && minor < kzvComputerPlayerRecordMinor) || major < 2) return result;
    // Each part of the record came with a minor version of its own, and a file of an older version
    // has to be written without the later parts. Any major above 2 holds all of them.
    const bool census = major > 2 || minor >= kzvComputerPlayerCensusMinor;
    const bool economy = HoldsEconomy(major, minor);
    const bool military = major > 2 || minor >= kzvComputerPlayerMilitaryMinor;
    const bool personnel = major > 2 || minor >= kzvComputerPlayerPersonnelMinor;
    const bool attack = major > 2 || minor >= kzvComputerPlayerAttackMinor;
    const bool walls = major > 2 || minor >= kzvComputerPlayerWallsMinor;
    const bool ownActions = major > 2 || minor >= kzvComputerPlayerOwnActionMinor;
    const bool shores = economy && (major > 2 || minor >= kzvComputerPlayerShoreTilesMinor);
    return ZVSaveArchivedRecord(file, [this, census, economy, military, personnel, attack, walls, ownActions, shores, major,
                                       minor](ZVArchive& a) {
        // The sequence of these calls is the layout of the file; Load has to repeat it with the
        // same conditions.
        VisitRecord(a);
        if (census) ZVCPUnitManager::VisitRequests(a, mUnitManager->GetRequests());
        if (economy) {
            // The record holds ids and no pointers, so they are taken from the units just before
            // the writing.
            mCivilizationManager->GetResourceManager().CaptureUnitIds();
            VisitEconomy(a, *this, mCivilizationManager->GetResourceManager().GetRecord(),
                         mCivilizationManager->GetRecord(), mResourceCenters);
            VisitEconomyRecord(a, *mBuildManager, *mResearchManager, *mBuildingCounts);
        }
        if (military) {
            mCombatManager->VisitRecord(a);
            mExplorationManager->VisitRecord(a);
        }
        if (personnel) {
            mCombatManager->GetPersonnel().Visit(a);
            mCombatManager->GetDefenseCommander()->Visit(a);
        }
        if (walls) {
            mWallManager->Visit(a);
            mSpecialPowersManager->Visit(a);
        }
        if (attack) mCombatManager->GetAttackCommander().Visit(a, major, minor);
        if (ownActions) VisitOwnActionUnits(a, mOwnActionUnits);
        if (ownActions) VisitNewUnits(a, mNewUnitIDs);
        if (shores) mBuildManager->VisitShoreTiles(a);
        return a.Result();
    });
}

long ZVComputerPlayer::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    long result = ZVPlayer::Load(major, minor, file);
    if (result != 0 || (major == 2 && minor < kzvComputerPlayerRecordMinor) || major < 2) return result;
    // Read into a copy: a refused record changes nothing of the player.
    ZVComputerPlayer* self = this;
    // Copies of what VisitRecord and VisitEconomyRecord write directly into the player; they are
    // put back at the end if the record is refused. A member added to those functions needs a copy
    // here as well.
    ZVCPParameters parameters = mParameters;
    auto history = mFavoriteUnitHistory;
    const float factorA = mRandomFactorA, factorB = mRandomFactorB;
    const uint32_t mapType = mMapTypeStringID, resignation = mResignationCheckTime;
    const auto switches = mSpendingSwitches;
    const uint32_t lastTurn = mLastSchedulerTurn;
    const uint8_t hadTurn = mHadSchedulerTurn;
    const bool census = major > 2 || minor >= kzvComputerPlayerCensusMinor;
    const bool economy = HoldsEconomy(major, minor);
    const bool military = major > 2 || minor >= kzvComputerPlayerMilitaryMinor;
    const bool attack = major > 2 || minor >= kzvComputerPlayerAttackMinor;
    const bool withPersonnel = major > 2 || minor >= kzvComputerPlayerPersonnelMinor;
    // The managers are read into new objects made for this player, so the ones in use stay whole
    // until the record is accepted. If it is refused, the new ones are dropped when the function
    // ends.
    auto personnel = std::make_unique<ZVCPPersonnel>(*this);
    auto defense = std::make_unique<ZVCPDefenseCommander>(*this, false);
    ZVCPUnitManager::Requests requests;
    ZVCPResourceManager::Record resources;
    ZVCPCivilizationManager::Record civilization;
    std::vector<std::unique_ptr<ZVCPResourceCenter>> centers;
    auto builds = std::make_unique<ZVCPBuildManager>(*this);
    auto research = std::make_unique<ZVCPResearchManager>(*this);
    auto counts = std::make_unique<ZVCPBuildingCounts>(*this);
    // An older record leaves the managers as they were made.
    ZVCPCombatRecord combat;
    ZVCPExplorationRecord exploration;
    const bool walls = major > 2 || minor >= kzvComputerPlayerWallsMinor;
    auto wallManager = std::make_unique<ZVCPWallManager>(*this);
    auto powers = std::make_unique<ZVCPSpecialPowersManager>(*this);
    const bool ownActions = major > 2 || minor >= kzvComputerPlayerOwnActionMinor;
    std::vector<uint32_t> ownActionUnits;
    std::set<uint32_t> newUnits;
    const bool shores = economy && (major > 2 || minor >= kzvComputerPlayerShoreTilesMinor);
    result = ZVLoadArchivedRecord(file, [&](ZVArchive& a) {
        self->VisitRecord(a);
        if (census) ZVCPUnitManager::VisitRequests(a, requests);
        if (economy) {
            VisitEconomy(a, *self, resources, civilization, centers);
            // After a failure nothing more is read, as the position in the file no longer fits
            // what is expected.
            if (!a.Failed()) self->VisitEconomyRecord(a, *builds, *research, *counts);
        }
        if (military) {
            combat.Visit(a);
            exploration.Visit(a);
        }
        if (withPersonnel && !a.Failed()) personnel->Visit(a);
        if (withPersonnel && !a.Failed()) defense->Visit(a);
        if (walls && !a.Failed()) wallManager->Visit(a);
        if (walls && !a.Failed()) powers->Visit(a);
        // Last: a refused commander record changes nothing of the commander,
        // and one taken means the whole record was.
        if (attack && !a.Failed()) self->mCombatManager->GetAttackCommander().Visit(a, major, minor);
        if (ownActions && !a.Failed()) VisitOwnActionUnits(a, ownActionUnits);
        if (ownActions && !a.Failed()) VisitNewUnits(a, newUnits);
        if (shores && !a.Failed()) builds->VisitShoreTiles(a);
        return a.Result();
    });
    // Tells FinishStartOfGame and RepairPointers to keep what was loaded and not to set the player
    // up as new.
    mRecordLoaded = result == 0;
    if (result == 0) {
        if (census) mUnitManager->GetRequests() = std::move(requests);
        if (economy) {
            // The centres' and managers' ids wait for RepairPointers.
            ReleaseEconomyUnits();
            // The record goes in after the old centres and units were released, so that no old
            // unit is left behind under a loaded record.
            mCivilizationManager->AdoptLoadedRecord(civilization);
            mCivilizationManager->GetResourceManager().GetRecord() = resources;
            mResourceCenters = std::move(centers);
            // The new manager has no callbacks yet and takes over those of the old one, which is
            // destroyed by the assignment that follows. The order of the two lines cannot be
            // turned round.
            builds->GetPeers() = mBuildManager->GetPeers();
            mBuildManager = std::move(builds);
            research->GetPeers() = mResearchManager->GetPeers();
            mResearchManager = std::move(research);
            mBuildingCounts = std::move(counts);
            // Keeps FinishStartOfGame and RepairPointers from counting anew over the loaded
            // counts.
            mCountsLoaded = true;
        }
        if (military) {
            mCombatManager->TakeLoadedRecord(std::move(combat));
            mExplorationManager->TakeLoadedRecord(std::move(exploration));
        }
        if (withPersonnel) {
            mCombatManager->TakeLoadedPersonnel(std::move(personnel));
            mCombatManager->TakeLoadedDefenseCommander(std::move(defense));
        }
        if (walls) {
            wallManager->GetPeers() = mWallManager->GetPeers();
            mWallManager = std::move(wallManager);
            // Carried over from the manager that has been in use until now, before that one is
            // replaced.
            powers->mMeteorologyGranted = mSpecialPowersManager->mMeteorologyGranted;
            mSpecialPowersManager = std::move(powers);
        }
        // RepairPointers looks at this to decide whether the wall and power managers have ids to
        // resolve.
        mWallsLoaded = walls;
        mOwnActionUnits = std::move(ownActionUnits);
        mNewUnitIDs = std::move(newUnits);
    } else {
        mParameters = parameters;
        mFavoriteUnitHistory = std::move(history);
        mRandomFactorA = factorA;
        mRandomFactorB = factorB;
        mMapTypeStringID = mapType;
        mResignationCheckTime = resignation;
        mSpendingSwitches = switches;
        mLastSchedulerTurn = lastTurn;
        mHadSchedulerTurn = hadTurn;
    }
    return result;
}

long ZVComputerPlayer::RepairPointers(uint32_t major, uint32_t minor)
{
    const long result = ZVPlayer::RepairPointers(major, minor);
    ZVCPParameters& p = mParameters;
    // Random draws take the first value as the lower end, so a range saved the wrong way round is
    // turned before it is used.
    if (p.mAttackFrequencyStartingMinimum > p.mAttackFrequencyStartingMaximum)
        std::swap(p.mAttackFrequencyStartingMinimum, p.mAttackFrequencyStartingMaximum);
    if (p.mAttackFrequencyOverallMinimum > p.mAttackFrequencyOverallMaximum)
        std::swap(p.mAttackFrequencyOverallMinimum, p.mAttackFrequencyOverallMaximum);
    // A loaded record holds what the saved game had, so that the loaded game
    // goes on as the saved one would; a player loaded without one plans its
    // centres afresh.
    if (!mRecordLoaded) {
        // A player without a record of its own has no centres yet; the flag makes the next update
        // plan them.
        p.mUpdateResourceCenters = 1;
        p.mPersonalityType = int32_t(GetPlayerNumber() % 10);
    }
    if (mMapTypeStringID == 0)
        mMapTypeStringID = uint32_t(std::max(0, ZVGetComputerPlayerServices().GameOptions().mMapTypeStringID));
    // The census lists the loaded units (their hit points are back now), so
    // that the loaded game's checksum is the saved one's.
    mUnitManager->ClearUnits();
    // The census is rebuilt before the economy and the other managers look for their units.
    if (IsActive()) mUnitManager->RebuildUnitLists();
    // Then the economy finds its units again.
    mCivilizationManager->RepairPointers();
    for (const auto& center : mResourceCenters) center->RepairAfterLoad();
    if (!mCountsLoaded) mBuildingCounts->Recount();
    mBuildManager->RepairAfterLoad();
    mCombatManager->RepairAfterLoad();
    mExplorationManager->RepairPointers();
    if (mWallsLoaded) {
        mWallManager->RepairPointers();
        mSpecialPowersManager->OnLoaded();
    }
    // Good for one repair only; a second call leaves the wall and power managers alone.
    mWallsLoaded = false;
    return result;
}

void ZVComputerPlayer::AddOwnActionUnit(const ZVComplexUnit& unit)
{
    const uint32_t id = unit.GetID();
    // Each id is listed once, in the order of first use. A repeated id would make
    // VisitOwnActionUnits refuse the saved game.
    if (std::find(mOwnActionUnits.begin(), mOwnActionUnits.end(), id) == mOwnActionUnits.end())
        mOwnActionUnits.push_back(id);
}

uint32_t ZVComputerPlayer::GetOwnChecksum()
{
    // Covers the visited parameters only. The special units and the members outside the block are
    // added one by one in GetChecksum.
    SumVisitor sum;
    mParameters.VisitParameters(sum);
    return sum.mSum;
}

void ZVComputerPlayer::GetChecksum(ESChecksum& checksum)
{
    // Adds each part under its own name, so that two machines that differ can tell in which part.
    // State that steers decisions and is missing from here would let them drift apart unnoticed.
    ZVPlayer::GetChecksum(checksum);
    checksum.AddChecksum("ZVComputerPlayer", GetOwnChecksum());
    // What the parameters' sum leaves out, field by field.
    ZVArchive summer = ZVArchive::Summer(checksum);
    // Goes through an archive that sums its fields where a saving one would write them, which is
    // how VisitNewUnits can be used here too.
    for (auto& info : mParameters.mSpecialUnitInformation) {
        summer.F32("mSpecialUnitInformation.mValue", info.mValue);
        summer.F32("mSpecialUnitInformation.mFraction", info.mFraction);
        summer.F32("mSpecialUnitInformation.mSecondFraction", info.mSecondFraction);
        summer.I32("mSpecialUnitInformation.mCount", info.mCount);
    }
    summer.U32("mMapTypeStringID", mMapTypeStringID);
    summer.U32("mResignationCheckTime", mResignationCheckTime);
    for (uint8_t& flag : mSpendingSwitches) summer.U8("mSpendingSwitches", flag);
    for (uint32_t& id : mOwnActionUnits) summer.U32("mOwnActionUnits.mID", id);
    VisitNewUnits(summer, mNewUnitIDs);
    mUnitManager->GetChecksum(checksum);
    mCombatManager->GetChecksum(checksum);
    mExplorationManager->GetChecksum(checksum);
    checksum.AddChecksum("ZVCPCivilizationManager", mCivilizationManager->GetChecksum());
    // All centres go in as one sum; which of them differs is shown by the dump, where each is
    // printed with its index.
    uint32_t centers = 0;
    for (const auto& center : mResourceCenters) centers += center->GetChecksum();
    checksum.AddChecksum("ZVCPResourceCenters", centers);
    summer.U32("mLastSchedulerTurn", mLastSchedulerTurn);
    checksum.AddChecksum("ZVCPBuildManager", mBuildManager->GetChecksum());
    checksum.AddChecksum("ZVCPResearchManager", mResearchManager->GetChecksum());
    checksum.AddChecksum("ZVCPBuildingCounts", mBuildingCounts->GetChecksum());
    checksum.AddChecksum("ZVCPWallManager", mWallManager->GetChecksum());
    checksum.AddChecksum("ZVCPSpecialPowersManager", mSpecialPowersManager->GetChecksum());
}

void ZVComputerPlayer::DumpParameters(std::FILE* out)
{
    DumpVisitor dump{out};
    // The same walk as for the sum, so the dump lists the very fields that went into it.
    mParameters.VisitParameters(dump);
}

void ZVComputerPlayer::DumpManagers(std::FILE* out)
{
    mCivilizationManager->DumpOutOfSync(out);
    mUnitManager->WriteOutOfSynchDump(out);
    for (size_t i = 0; i < mResourceCenters.size(); ++i) mResourceCenters[i]->DumpOutOfSync(out, i);
    mBuildManager->WriteOutOfSynchDump(out);
    mResearchManager->WriteOutOfSynchDump(out);
    mBuildingCounts->WriteOutOfSynchDump(out);
    mCombatManager->WriteOutOfSynchDump(out);
    mExplorationManager->WriteOutOfSynchDump(out);
    mWallManager->DumpOOSInformation(out);
    mSpecialPowersManager->Dump(out);
    for (const uint32_t id : mOwnActionUnits) std::fprintf(out, "OUT OF SYNCH DUMP: mOwnActionUnits.mID: %u\n", id);
    for (const uint32_t id : mNewUnitIDs) std::fprintf(out, "OUT OF SYNCH DUMP: mNewUnitIDs.mID: %u\n", id);
}

bool ZVComputerPlayer::IsTechBeingResearched(int32_t id) const
{
    // Looks only through the entries of the research queue.
    return std::any_of(mResearchQueue.begin(), mResearchQueue.end(),
                       [id](const ZVPResearchNode& entry) { return entry.mTechID == id; });
}

namespace {
// The class's node in the player's tree and the price scale of its next
// improvement in the category; false without the node or the table entry.
bool ImprovementPrice(ZVPlayer& player, int32_t unitClass, int32_t kind, const ZVTechTreeNode*& node,
                      float& scale)
{
    const ZVUnitClass* c = ZVGetUnitClass(unitClass);
    const ZVTechTree* tree = player.GetTechTree();
    // Tests what the next lines rely on: the class and its upgrade table, the tree, a category
    // inside the table and a class that has a node at all.
    if (c == nullptr || !c->mUpgradeTable || tree == nullptr || kind < 0 ||
        size_t(kind) >= c->mUpgradeTable->mPairs.size() || c->mTechNodeId == kzvNoTechnology)
        return false;
    node = tree->GetNode(c->mTechNodeId);
    // The price scale grows with the improvement level: a factor of 0.5 at level 2 scales the
    // node's cost by 1.0.
    scale = c->mUpgradeTable->mPairs[size_t(kind)].mFactor * float(player.GetImprovementLevel(unitClass, kind));
    return node != nullptr;
}
} // namespace

void ZVComputerPlayer::AddImprovementNeed(int32_t unitClass, int32_t kind)
{
    const ZVTechTreeNode* node = nullptr;
    float scale = 0.0f;
    if (!mCivilizationManager || !ImprovementPrice(*this, unitClass, kind, node, scale)) return;
    // As the payment reckons it, resource by resource.
    ZVCPResourceManager& resources = mCivilizationManager->GetResourceManager();
    for (int32_t r = 2; r <= 6; ++r) {
        // The small addition makes up for float error before the cut: a product of 29.99995 counts
        // as 30 and not as 29. The discount is applied to the whole number afterwards, and only
        // amounts above 0 become a need.
        const int32_t a = AdjustCost(int32_t(std::trunc(double(float(node->GetCost(r, 0, 1.0f)) * scale) + 0.0001)));
        if (a > 0) resources.AddNeed(r, a);
    }
}

void ZVComputerPlayer::ChargeImprovement(int32_t unitClass, int32_t kind)
{
    const ZVTechTreeNode* node = nullptr;
    float scale = 0.0f;
    if (!ImprovementPrice(*this, unitClass, kind, node, scale)) return;
    // The need is raised with the price found for the level as it stands, before the payment is
    // made. The node is not null at this point, as ImprovementPrice has answered true.
    AddImprovementNeed(unitClass, kind);
    PayForImprovement(node, scale);
}

bool ZVComputerPlayer::QueueImprovement(int32_t unitClass, int32_t kind, bool atFront, bool alreadyPaid)
{
    // A refused purchase asks for nothing; a loaded one was paid long ago.
    if (!alreadyPaid && gWorld.mSaveLoadInProgress == 0 && CanImproveUnitClass(unitClass, kind, nullptr))
        AddImprovementNeed(unitClass, kind);
    return ZVPlayer::QueueImprovement(unitClass, kind, atFront, alreadyPaid);
}

int32_t ZVComputerPlayer::AdjustCost(int32_t price) const
{
    // Without a discount the price passes unchanged, apart from a negative one, which becomes 0.
    if (mParameters.mCostDiscountApplies == 0) return std::max(price, 0);
    // Rounded to the nearest whole number: a price of 33 at a factor of 0.75 is 24.75 and becomes
    // 25.
    return std::max(0, int32_t(std::floor(double(float(price) * GetCostFactorForDifficulty()) + 0.5)));
}

void ZVComputerPlayer::DeductResource(int32_t n, int32_t amount)
{
    // A negative amount would add to the stock, so it is ignored, and so is 0.
    if (amount > 0) ZVPlayer::DeductResource(n, amount);
}

bool ZVComputerPlayer::CanUseTechNode(int32_t id, int32_t producerClass, int32_t count, bool checkCost,
                                      int32_t limitMode, bool allProducers, bool checkPopulation, int32_t* reason,
                                      int32_t* missing)
{
    constexpr uint32_t kDefineBoobyTrap = 33;
    constexpr int32_t kBoobyTrapProducer = 3;
    ZVTechTree* tree = GetTechTree();
    const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(id) : nullptr;
    // A tree that lacks the node, or a node that is an ability, is allowed without any further
    // test of cost or producer. Without a tree the question goes on to the base class.
    if (tree != nullptr && (node == nullptr || (node->mData != nullptr && node->Data().mKind == kzvTechKindAbility)))
        return true;
    // The producer handed in is replaced for the booby trap class alone, so the base class tests
    // it against producer 3 whatever the caller named.
    if (node != nullptr && node->mData != nullptr && node->Data().HasFlag(0)) {
        const int32_t trap = GetCivSpecificUnitClassID(kDefineBoobyTrap);
        if (trap > 0 && node->Data().mUnitClass == trap) producerClass = kBoobyTrapProducer;
    }
    return ZVPlayer::CanUseTechNode(id, producerClass, count, checkCost, limitMode, allProducers, checkPopulation,
                                    reason, missing);
}

bool ZVComputerPlayer::CanAfford(const ZVTechTreeNode* node, int32_t level, float factor, int32_t count,
                                 int32_t* missing) const
{
    // Epochs are nodes of the tree as well and are recognised by their address. They count as
    // affordable here whatever the stock, with nothing reported missing; all other nodes go
    // through the base class's test.
    if (const ZVTechTree* tree = mTechTree.get(); tree != nullptr && node != nullptr)
        for (const ZVTechTreeEpoch& epoch : tree->mEpochs)
            if (node == &epoch) {
                if (missing != nullptr) *missing = 0;
                return true;
            }
    return ZVPlayer::CanAfford(node, level, factor, count, missing);
}

int32_t ZVComputerPlayer::GetClassBatchLimit(int32_t unitClass) const
{
    constexpr uint32_t kDefineCitizen = 0;
    constexpr int32_t kCitizenBatchLimit = 50;
    const int32_t citizen = GetCivSpecificUnitClassID(kDefineCitizen);
    // Citizens may be ordered in batches of up to 50, other classes one at a time. The test for a
    // positive id keeps a civilisation without a citizen class from matching a class id of 0.
    return citizen > 0 && unitClass == citizen ? kCitizenBatchLimit : 1;
}

bool ZVComputerPlayer::MayStructureAttack(const ZVComplexUnit& structure, const ZVComplexUnit* target)
{
    (void)target;
    // The decision depends on the structure alone, and without a combat manager each structure may
    // attack.
    return mCombatManager == nullptr || mCombatManager->PassesStructureAttackCheck(structure);
}

void ZVComputerPlayer::OnWonderEvent(ZVComplexUnit& wonder)
{
    if (mCombatManager != nullptr) mCombatManager->OnWonderEvent(wonder);
}
