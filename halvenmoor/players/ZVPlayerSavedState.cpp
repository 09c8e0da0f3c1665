// The player's saved record: one field list (VisitPlayerRecord) serves both
// Save and Load; nested records go through their owners' operations.

#include <algorithm>
#include <cmath>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFile.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVSavedGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVUnitImprovement.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVAirTrafficControl.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr long kBadRecord = 9;
constexpr int32_t kEndMarker = -6;
constexpr uint32_t kMaxUnitReferences = 10000;
constexpr uint32_t kMaxListEntries = 10000;
constexpr uint32_t kMaxMessages = 1000;
constexpr uint32_t kMaxClassIds = uint32_t(kzvMaxUnitClassId) + 1;
// A player lists at most one unit for each id of its 24-bit numbering.
constexpr uint32_t kMaxArrivalExceptions = 1u << 24;

bool AtLeast(uint32_t major, uint32_t minor, uint32_t wantMajor, uint32_t wantMinor)
{
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

// The bytes a file still holds; a file that cannot tell is unbounded (the
// caps alone then hold the counts).
uint64_t BytesLeft(FSFile& file)
{
    auto* fileSpec = dynamic_cast<FSFileSpec*>(&file);
    uint32_t length = 0;
    int32_t position = 0;
    if (fileSpec == nullptr || fileSpec->GetLength(length) != 0 || fileSpec->GetPosition(position) != 0 || position < 0)
        return UINT64_MAX;
    return uint32_t(position) > length ? 0 : length - uint32_t(position);
}

// A record kept in a ZVArchive, read from or written to the file in place.
long SaveArchived(FSFile& file, const std::function<long(ZVArchive&)>& save)
{
    std::vector<uint8_t> bytes;
    ZVArchive a = ZVArchive::Writer(bytes);
    if (const long result = save(a); result != 0) return result;
    if (a.Result() != 0) return a.Result();
    return bytes.empty() ? 0 : file.Write(bytes.data(), (unsigned long)bytes.size());
}

long LoadArchived(FSFile& file, const std::function<long(ZVArchive&)>& load)
{
    auto* fileSpec = dynamic_cast<FSFileSpec*>(&file);
    uint32_t length = 0;
    int32_t position = 0;
    if (fileSpec == nullptr || fileSpec->GetLength(length) != 0 || fileSpec->GetPosition(position) != 0 || position < 0 ||
        uint32_t(position) > length)
        return kBadRecord;
    std::vector<uint8_t> copy;
    const uint8_t* data = nullptr;
    if (auto* memory = dynamic_cast<FSMemoryFile*>(&file)) {
        data = reinterpret_cast<const uint8_t*>(memory->GetData()) + position;
    } else {
        copy.resize(length - uint32_t(position));
        unsigned long got = 0;
        if (!copy.empty()) {
            if (const long result = file.Read(copy.data(), (unsigned long)copy.size(), got); result != 0) return result;
        }
        copy.resize(got);
        data = copy.data();
    }
    ZVArchive a = ZVArchive::Reader(data, length - uint32_t(position));
    long result = load(a);
    if (result == 0) result = a.Result();
    fileSpec->SetPosition(int32_t(uint32_t(position) + uint32_t(a.GetPosition())), 0, false);
    return result;
}

// The field list of the player's record over a writer or a reader.
template <class A>
class PlayerRecord {
public:
    PlayerRecord(A& a, FSFile& file, ZVPlayer& player, uint32_t major, uint32_t minor)
        : a(a), mFile(file), p(player), mMajor(major), mMinor(minor)
    {
    }

    long Visit();

private:
    static constexpr bool kLoading = A::kLoading;
    bool Ok() const { return a.GetResult() == 0; }
    void Nested(long result) { a.Fail(result); }

    // A count, refused (9) on reading above max or when its items, each at
    // least minItemBytes, cannot fit in the bytes left.
    bool Count(uint32_t& count, uint32_t max, uint32_t minItemBytes)
    {
        a(count);
        if (!Ok()) return false;
        if (kLoading && (count > max || uint64_t(count) * minItemBytes > BytesLeft(mFile))) {
            a.Fail(kBadRecord);
            return false;
        }
        return true;
    }
    template <class T, size_t N>
    void Fixed(std::array<T, N>& values)
    {
        for (T& v : values) a(v);
    }
    // A counted array of at most N values (the count is N when written).
    template <class T, size_t N>
    void CountedFixed(std::array<T, N>& values)
    {
        uint32_t count = uint32_t(N);
        if (!Count(count, uint32_t(N), 4)) return;
        for (uint32_t i = 0; i < count; ++i) a(values[i]);
    }
    template <class T>
    void List(std::vector<T>& values, uint32_t max)
    {
        uint32_t count = uint32_t(values.size());
        if (!Count(count, max, 4)) return;
        if (kLoading) values.assign(count, T{});
        for (T& v : values) a(v);
    }
    void UnitReferences(std::vector<RTSUnit*>& live, std::vector<uint32_t>& pending)
    {
        uint32_t count = uint32_t(live.size());
        if (!Count(count, kMaxUnitReferences, 4)) return;
        if (!kLoading) {
            for (RTSUnit* unit : live) {
                uint32_t id = unit->GetID();
                a(id);
            }
            return;
        }
        pending.clear();
        for (uint32_t i = 0; i < count && Ok(); ++i) {
            uint32_t id = 0;
            a(id);
            // The player's lists hold only its own units.
            if ((id >> 24) == p.GetPlayerIndex()) pending.push_back(id);
        }
    }
    void PlayerReferences(std::vector<ZVPlayer*>& live, std::vector<uint32_t>& pending)
    {
        uint32_t count = uint32_t(live.size());
        if (!Count(count, krtsMaxPlayerIndex + 1, 4)) return;
        if (!kLoading) {
            for (ZVPlayer* player : live) {
                uint32_t number = player->GetPlayerNumber();
                a(number);
            }
            return;
        }
        pending.clear();
        for (uint32_t i = 0; i < count && Ok(); ++i) {
            uint32_t number = 0;
            a(number);
            if (number <= krtsMaxPlayerIndex) pending.push_back(number);
        }
    }
    void Messages(std::deque<ZVPTimedMessage>& messages)
    {
        uint32_t count = uint32_t(messages.size());
        if (!Count(count, kMaxMessages, 12)) return;
        if (kLoading) messages.assign(count, ZVPTimedMessage{});
        for (ZVPTimedMessage& m : messages) {
            a(m.mText);
            a(m.mValue);
            a(m.mRemaining);
        }
    }

    void Upgrades();
    void TechTree();
    void AirTrafficControls();
    void Groups();
    void QueuedImprovements();
    void Herds();
    void Towns();
    void OffMapRecords();
    void CountedItems();
    void ResearchQueue();
    void NoBuildZones();
    void PreloadGroups();
    void MovingGroups();

    A& a;
    FSFile& mFile;
    ZVPlayer& p;
    uint32_t mMajor;
    uint32_t mMinor;
};

template <class A>
void PlayerRecord<A>::Upgrades()
{
    uint32_t count = 0;
    for (const auto& upgrade : p.mUnitClassUpgrades) count += upgrade != nullptr ? 1u : 0u;
    uint32_t sixteen = 16;
    if (!Count(count, kMaxClassIds, 4)) return;
    a(sixteen);
    if (!kLoading) {
        for (size_t id = 0; id < p.mUnitClassUpgrades.size() && Ok(); ++id) {
            if (p.mUnitClassUpgrades[id] == nullptr) continue;
            uint32_t classId = uint32_t(id);
            a(classId);
            if (Ok()) Nested(p.mUnitClassUpgrades[id]->Save(mFile));
        }
        return;
    }
    if (count == 0 || !Ok()) return;
    // A player read from a file starts with the classes' own values; the
    // saved records then give each its upgraded ones.
    if (p.mUnitClassUpgrades.empty()) p.CreateUnitClassUpgrades();
    // Records of classes the player does not hold are read into a scratch
    // upgrade and dropped.
    std::unique_ptr<ZVUnitClassUpgrade> scratch;
    for (int32_t id = 0; id <= kzvMaxUnitClassId && scratch == nullptr; ++id)
        if (ZVUnitClass* c = ZVGetUnitClass(id)) scratch = std::make_unique<ZVUnitClassUpgrade>(*c);
    if (scratch == nullptr) {
        a.Fail(kBadRecord);
        return;
    }
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        uint32_t classId = 0;
        a(classId);
        if (!Ok()) return;
        ZVUnitClassUpgrade* target = classId < kMaxClassIds ? p.GetUnitClassUpgrade(int32_t(classId)) : nullptr;
        Nested((target != nullptr ? target : scratch.get())->Load(mFile));
    }
}

template <class A>
void PlayerRecord<A>::TechTree()
{
    uint8_t present = p.mTechTree != nullptr ? 1 : 0;
    a(present);
    if (!Ok()) return;
    if (!kLoading) {
        if (present != 0) Nested(p.mTechTree->Save(mMajor, mMinor, mFile));
        return;
    }
    if (present > 1) {
        a.Fail(kBadRecord);
        return;
    }
    p.mTechTree.reset();
    if (present == 1) {
        auto tree = std::make_unique<ZVTechTree>();
        if (const ZVTechTree* source = ZVGetTechTreeTemplate()) tree->CopyFrom(*source);
        tree->SetPlayerNumber(p.GetPlayerNumber());
        tree->SetOwner(&p);
        p.mTechTree = std::move(tree);
        Nested(p.mTechTree->Load(mMajor, mMinor, mFile));
        if (!Ok()) return;
    }
    // The units read so far join the player.
    p.AddPendingUnits(true, false);
}

template <class A>
void PlayerRecord<A>::AirTrafficControls()
{
    uint32_t count = uint32_t(p.mAirTrafficControls.size());
    if (!Count(count, uint32_t(p.mAirTrafficControls.size()), 4)) return;
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        ZVAirTrafficControl& control = *p.mAirTrafficControls[i];
        if (kLoading)
            Nested(LoadArchived(mFile, [&](ZVArchive& z) { return control.Load(mMajor, mMinor, z); }));
        else
            Nested(SaveArchived(mFile, [&](ZVArchive& z) { return control.Save(mMajor, mMinor, z); }));
    }
}

template <class A>
void PlayerRecord<A>::QueuedImprovements()
{
    uint32_t count = uint32_t(p.mQueuedImprovements.size());
    if (!Count(count, kMaxClassIds, 12)) return;
    if (!kLoading) {
        for (auto& [classId, queue] : p.mQueuedImprovements) {
            uint32_t id = uint32_t(classId);
            a(id);
            a(queue.mCountdown);
            List(queue.mKinds, kMaxListEntries);
        }
        return;
    }
    p.mQueuedImprovements.clear();
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        uint32_t id = 0;
        ZVPlayer::QueuedImprovements queue;
        a(id);
        a(queue.mCountdown);
        List(queue.mKinds, kMaxListEntries);
        if (Ok() && id < kMaxClassIds) p.mQueuedImprovements[int32_t(id)] = std::move(queue);
    }
}

template <class A>
void PlayerRecord<A>::Herds()
{
    uint32_t count = uint32_t(p.mHerds.size());
    // Herds carry their fields from 2.30 on; before, a count alone.
    const bool records = AtLeast(mMajor, mMinor, 2, 30);
    if (!Count(count, kzvMaxSavedHerds, records ? 4 : 0)) return;
    if (kLoading) {
        p.mHerds.clear();
        if (!records) return; // an older file's herds had nothing to keep
        for (uint32_t i = 0; i < count; ++i) p.mHerds.push_back(std::make_unique<ZVHerd>());
    }
    if (!records) return;
    for (auto& herd : p.mHerds) {
        if (!Ok()) return;
        if (kLoading)
            Nested(LoadArchived(mFile, [&](ZVArchive& z) { return herd->Load(mMajor, mMinor, z); }));
        else
            Nested(SaveArchived(mFile, [&](ZVArchive& z) { return herd->Save(mMajor, mMinor, z); }));
    }
}

template <class A>
void PlayerRecord<A>::Towns()
{
    uint32_t count = uint32_t(p.mTowns.size());
    if (!Count(count, kzvMaxSavedTowns, 4)) return;
    if (kLoading) {
        p.mTowns.clear();
        p.mTownIndex.clear();
        for (uint32_t i = 0; i < count; ++i) p.mTowns.push_back(std::make_unique<ZVTown>(&p, 0));
    }
    for (auto& town : p.mTowns) {
        if (!Ok()) return;
        if (kLoading)
            Nested(LoadArchived(mFile, [&](ZVArchive& z) { return town->Load(mMajor, mMinor, z); }));
        else
            Nested(SaveArchived(mFile, [&](ZVArchive& z) { return town->Save(mMajor, mMinor, z); }));
    }
    if (!kLoading || !Ok()) return;
    // Town ids are the player's keys: one town each.
    for (const auto& town : p.mTowns)
        if (!p.mTownIndex.emplace(town->GetTownID(), town.get()).second) {
            a.Fail(kBadRecord);
            return;
        }
}

template <class A>
void PlayerRecord<A>::OffMapRecords()
{
    uint32_t count = uint32_t(p.mUnitsOffMap.size());
    if (!Count(count, kMaxUnitReferences, kzvOffMapRecordBytes)) return;
    if (!kLoading) {
        for (auto& record : p.mUnitsOffMap)
            if (Ok()) Nested(record->Save(mFile));
        return;
    }
    p.mUnitsOffMap.clear();
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        auto record = std::make_unique<ZVWUnitsOffMapInfo>();
        Nested(record->Load(mFile));
        p.mUnitsOffMap.push_back(std::move(record));
    }
}

template <class A>
void PlayerRecord<A>::CountedItems()
{
    uint32_t count = uint32_t(p.mCountedItems.size());
    if (!Count(count, kMaxListEntries, 8)) return;
    if (kLoading) p.mCountedItems.assign(count, ZVPOneTimeUseTech{});
    for (ZVPOneTimeUseTech& item : p.mCountedItems) {
        a(item.mTechID);
        a(item.mCount);
    }
}

template <class A>
void PlayerRecord<A>::ResearchQueue()
{
    uint32_t count = uint32_t(p.mResearchQueue.size());
    if (!Count(count, kMaxListEntries, 8)) return;
    if (kLoading) p.mResearchQueue.assign(count, ZVPResearchNode{});
    for (ZVPResearchNode& node : p.mResearchQueue) {
        a(node.mTechID);
        a(node.mRemaining);
    }
}

template <class A>
void PlayerRecord<A>::NoBuildZones()
{
    uint32_t count = uint32_t(p.mNoBuildZones.size());
    if (!Count(count, kMaxListEntries, 8)) return;
    if (!kLoading) {
        for (auto& [key, list] : p.mNoBuildZones) {
            uint32_t k = key;
            a(k);
            List(list, kMaxListEntries);
        }
        return;
    }
    p.mNoBuildZones.clear();
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        uint32_t key = 0;
        std::vector<uint32_t> list;
        a(key);
        List(list, kMaxListEntries);
        if (Ok()) p.mNoBuildZones[key] = std::move(list);
    }
}

template <class A>
void PlayerRecord<A>::PreloadGroups()
{
    uint32_t count = uint32_t(p.mPreloadGroups.size());
    if (!Count(count, kMaxClassIds, 4)) return;
    if (!kLoading) {
        for (auto& group : p.mPreloadGroups) List(group, kMaxClassIds);
        return;
    }
    p.mPreloadGroups.clear();
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        std::vector<int32_t> group;
        List(group, kMaxClassIds);
        // Ids that name no place in the class table are dropped.
        group.erase(std::remove_if(group.begin(), group.end(),
                                   [](int32_t id) { return id < 0 || id > kzvMaxUnitClassId; }),
                    group.end());
        if (Ok()) p.mPreloadGroups.push_back(std::move(group));
    }
}

template <class A>
void PlayerRecord<A>::Groups()
{
    if (!Ok()) return;
    Nested(kLoading ? p.mSelection->Load(mFile) : p.mSelection->Save(mFile));
    if (Ok() && AtLeast(mMajor, mMinor, 2, 28))
        Nested(kLoading ? p.mSelection->LoadFormationState(mFile) : p.mSelection->SaveFormationState(mFile));
}

// The moving groups: a count, then per group its saved form, its
// formation's state and what it needs to go on moving (an archive). The
// members come back with the player's other groups in RepairPointers.
template <class A>
void PlayerRecord<A>::MovingGroups()
{
    ZVPlayerOrders& orders = p.GetOrders();
    uint32_t count = uint32_t(orders.GetActiveGroupCount());
    // Each group takes at least its formation kind, member count and flags.
    if (!Count(count, kMaxListEntries, 10)) return;
    if (kLoading) orders.ReleaseActiveGroups();
    for (uint32_t i = 0; i < count && Ok(); ++i) {
        ZVActiveGroup* group = kLoading ? new ZVActiveGroup(&p) : orders.GetActiveGroup(i);
        if (kLoading) orders.AdoptGroup(group);
        Nested(kLoading ? group->Load(mFile) : group->Save(mFile));
        if (Ok()) Nested(kLoading ? group->LoadFormationState(mFile) : group->SaveFormationState(mFile));
        if (!Ok()) break;
        if (kLoading)
            Nested(LoadArchived(mFile, [&](ZVArchive& z) { return group->VisitMovingState(z, mMajor, mMinor); }));
        else
            Nested(SaveArchived(mFile, [&](ZVArchive& z) { return group->VisitMovingState(z, mMajor, mMinor); }));
    }
}

template <class A>
long PlayerRecord<A>::Visit()
{
    Fixed(p.mMatchValues);                                              // 1
    Upgrades();                                                         // 2-4
    if (Ok()) Nested(kLoading ? p.RTSPlayer::Load(mMajor, mMinor, mFile) : p.RTSPlayer::Save(mMajor, mMinor, mFile)); // 5
    uint32_t serial = sGoalSerial;                                      // 6
    a(serial);
    if (kLoading && Ok()) sGoalSerial = serial;
    if (Ok()) TechTree();                                               // 7-8
    a(p.mAuxValue);                                                     // 9
    CountedFixed(p.mResources);                                         // 10
    CountedFixed(p.mStartingResources);                                 // 11
    if (Ok()) Nested(kLoading ? p.mStatistics.Load(mMajor, mMinor, mFile) : p.mStatistics.Save(mMajor, mMinor, mFile)); // 12
    a(p.mPopulation);                                                   // 13
    a(p.mUnitsAdded);                                                   // 14
    for (size_t n = 0; n < p.mStance.size(); ++n) {                     // 15
        a(p.mStance[n]);
        a(p.mStanceFlags[n]);
    }
    if (Ok()) AirTrafficControls();                                     // 16
    Groups();                                                           // 17
    a(p.mStateCode);                                                    // 18
    uint32_t everAdded = p.mUnitsEverAdded;                             // 19: rebuilt by the units
    a(everAdded);
    a(p.mSharesVision);                                                 // 20
    a(p.mChatType);                                                     // 21
    if (Ok()) Nested(kLoading ? p.mCustomCivilization.Load(mMajor, mMinor, mFile) : p.mCustomCivilization.Save(mFile)); // 22
    for (ZVSavedGroup* group : p.mSavedGroups)                          // 23
        if (Ok()) Nested(kLoading ? group->Load(mFile) : group->Save(mFile));
    a(p.mCivilizationName);                                             // 24
    if (Ok()) QueuedImprovements();                                     // 25
    UnitReferences(p.mUnitsB, p.mPendingReferences.mUnitsB);            // 26
    if (Ok()) Herds();                                                  // 27
    uint32_t rows = 2;                                                  // 28
    uint32_t columns = 5;
    a(rows);
    a(columns);
    if (kLoading && Ok() && (rows != 2 || columns != 5)) a.Fail(kBadRecord);
    for (auto& row : p.mMatchTable) Fixed(row);
    a(p.mQuitState);                                                    // 29
    if (Ok()) Nested(kLoading ? p.mEvents.Load(mMajor, mMinor, mFile) : p.mEvents.Save(mMajor, mMinor, mFile)); // 30
    a(p.mRateA);                                                        // 31
    a(p.mRegenerationCountdown);                                        // 32
    Fixed(p.mFlagsAToD);                                                // 33
    if (Ok()) OffMapRecords();                                          // 34
    UnitReferences(p.mPowerUnits, p.mPendingReferences.mPowerUnits);    // 35
    a(p.mCycleCounter);                                                 // 36
    a(p.mAIProfile);                                                    // 37
    a(p.mFlagE);                                                        // 38
    if (Ok()) CountedItems();                                           // 39
    if (Ok()) ResearchQueue();                                          // 40
    a(p.mPlayerEffectCount);                                            // 41
    a(p.mResearchBlockCount);                                           // 42
    UnitReferences(p.mUnitsC, p.mPendingReferences.mUnitsC);            // 43
    a(p.mValues.mHousedPopulation);                                     // 44
    UnitReferences(p.mWatchedUnits, p.mPendingReferences.mWatchedUnits); // 45
    a(p.mFlagF);                                                        // 46
    if (Ok()) Messages(p.mTimedMessages);                               // 47
    if (Ok()) Messages(p.mMessageHistory);                              // 48
    a(p.mPopulationCapacity);                                           // 49
    if (Ok()) List(p.mActivePowerKinds, 64);                            // 50
    if (Ok()) PlayerReferences(p.mBuildingViewers, p.mPendingReferences.mBuildingViewers); // 51
    if (Ok()) PlayerReferences(p.mUnitViewers, p.mPendingReferences.mUnitViewers);         // 52
    if (Ok()) NoBuildZones();                                           // 53
    if (Ok()) List(p.mGrantTechnologies, kMaxListEntries);              // 54
    if (Ok()) List(p.mPendingGrants, kMaxListEntries);                  // 55
    // 56: the next grant relative to the game time (-1 none).
    const int32_t now = int32_t(gPlayerServices.GameTime());
    int32_t nextGrant = p.mNextGrantTime == -1 ? -1 : p.mNextGrantTime - now;
    a(nextGrant);
    if (kLoading) p.mNextGrantTime = nextGrant;
    a(p.mFlagshipCount);                                                // 57
    a(p.mSecondName);                                                   // 58
    a(p.mVisibleOwners);                                                // 59
    // The version given decides, for writing as for reading.
    if (AtLeast(mMajor, mMinor, 2, 10) && Ok()) PreloadGroups();        // 60
    if (AtLeast(mMajor, mMinor, 2, 11)) a(p.mPowerKind7Count);          // 61
    if (AtLeast(mMajor, mMinor, 2, 23)) Fixed(p.mHeldTribute);          // the tribute set aside
    if (AtLeast(mMajor, mMinor, 2, 29) && Ok()) MovingGroups();          // the groups on the move
    if (AtLeast(mMajor, mMinor, 2, 30) && Ok()) Towns();                 // the towns
    // The players who get this player's custom-target chat lines (2.31 on;
    // an older game has chosen none).
    if (AtLeast(mMajor, mMinor, 2, 31)) {
        Fixed(p.mChatRecipients);
        if (kLoading)
            for (uint8_t& chosen : p.mChatRecipients) chosen = chosen != 0 ? 1 : 0;
    } else if (kLoading) {
        p.mChatRecipients.fill(0);
    }
    // A block of fields listed once by a visit, read or written.
    auto archived = [&](void (ZVPlayer::*visit)(ZVArchive&)) {
        auto run = [&](ZVArchive& z) {
            (p.*visit)(z);
            return z.Result();
        };
        if (kLoading)
            Nested(LoadArchived(mFile, run));
        else
            Nested(SaveArchived(mFile, run));
    };
    // The values added in 2.33 (an older game keeps a new player's).
    if (AtLeast(mMajor, mMinor, 2, 33) && Ok())
        archived(&ZVPlayer::VisitAddedFields);
    else if (kLoading)
        p.ResetAddedFields();
    // The special vision modes' counts (2.50 on; an older game has none).
    if (AtLeast(mMajor, mMinor, 2, 50) && Ok())
        archived(&ZVPlayer::VisitVisionModes);
    else if (kLoading)
        p.mVisionModes.fill(0);
    // What the direct-unit-class calamities made of the classes (2.51 on;
    // an older game has none).
    if (AtLeast(mMajor, mMinor, 2, 51) && Ok())
        archived(&ZVPlayer::VisitClassChanges);
    else if (kLoading)
        p.ResetClassChanges();
    // The arrival exceptions (2.53 on; an older game takes every listed
    // unit as arrived).
    if (AtLeast(mMajor, mMinor, 2, 53) && Ok())
        archived(&ZVPlayer::VisitArrivals);
    else if (kLoading)
        p.mLoadedArrivals.clear();
    // The team players by number (2.54 on; an older game's teams are made
    // again from the stances).
    if (AtLeast(mMajor, mMinor, 2, 54) && Ok()) {
        PlayerReferences(p.mTeamPlayers, p.mPendingReferences.mTeamPlayers);
        if (kLoading) p.mPendingReferences.mTeamSaved = true;
    } else if (kLoading) {
        p.mPendingReferences.mTeamPlayers.clear();
        p.mPendingReferences.mTeamSaved = false;
    }
    // The improvements bought before their items were held, with the units
    // they go to (2.55 on; an older game has none waiting).
    if (AtLeast(mMajor, mMinor, 2, 55) && Ok()) {
        auto run = [&](ZVArchive& z) {
            p.VisitImprovementAims(z, mMajor, mMinor);
            return z.Result();
        };
        if (kLoading)
            Nested(LoadArchived(mFile, run));
        else
            Nested(SaveArchived(mFile, run));
    } else if (kLoading) {
        p.mImprovementAims.clear();
    }
    // The unit state changes still waiting (2.57 on; an older game has
    // none waiting).
    if (AtLeast(mMajor, mMinor, 2, 57) && Ok()) {
        auto run = [&](ZVArchive& z) {
            p.VisitUnitStateChanges(z, mMajor, mMinor);
            return z.Result();
        };
        if (kLoading)
            Nested(LoadArchived(mFile, run));
        else
            Nested(SaveArchived(mFile, run));
    } else if (kLoading) {
        p.ClearUnitStateChanges();
    }
    // The unit class of interest (2.65 on; an older game's players have
    // none). An id that names no place in the class table is none.
    if (AtLeast(mMajor, mMinor, 2, kzvClassOfInterestMinor) && Ok()) {
        a(p.mUnitClassOfInterest);
        if (kLoading && p.mUnitClassOfInterest > uint32_t(kzvMaxUnitClassId))
            p.mUnitClassOfInterest = kzvNoClassOfInterest;
    } else if (kLoading) {
        p.mUnitClassOfInterest = kzvNoClassOfInterest;
    }
    // Whether the player was defeated or left the game, and when it was
    // taken out (2.74 on; an older game's players load as still playing).
    // A defeated player plays on no team and a defeated computer player
    // gives up its attacks, so a load that lost the flag went on otherwise.
    if (AtLeast(mMajor, mMinor, 2, kzvPlayerOutcomeMinor)) {
        a(p.mDefeated);
        a(p.mLeftGame);
        a(p.mEliminationTime);
        if (kLoading) {
            p.mDefeated = p.mDefeated != 0 ? 1 : 0;
            p.mLeftGame = p.mLeftGame != 0 ? 1 : 0;
        }
    } else if (kLoading) {
        p.mDefeated = 0;
        p.mLeftGame = 0;
        p.mEliminationTime = 0;
    }
    int32_t end = kEndMarker;                                           // 62
    a(end);
    return a.GetResult();
}

} // namespace

long ZVSaveArchivedRecord(FSFile& file, const std::function<long(ZVArchive&)>& save) { return SaveArchived(file, save); }
long ZVLoadArchivedRecord(FSFile& file, const std::function<long(ZVArchive&)>& load) { return LoadArchived(file, load); }

// ---- the values added in 2.33 ----

void ZVPlayer::ResetAddedFields()
{
    mDefaultBehavior = 9;
    mRateC = 1.0f;
    mWorldValue48 = gPlayerServices.WorldInteger(48, 0);
    mComputerValue = mComputerValueB = mSpareValue = mSlotValue = 0;
    mSpareFlag = mSpareFlagB = mSpareFlagC = 0;
    mTechNodeMode = 1;
    mDamageFromPlayer.fill(0);
    mClassTemplates.clear();
}

void ZVPlayer::VisitAddedFields(ZVArchive& a)
{
    a.U32("mDefaultBehavior", mDefaultBehavior);
    a.F32("mRateC", mRateC);
    a.I32("mWorldValue48", mWorldValue48);
    a.U32("mComputerValue", mComputerValue);
    a.U32("mComputerValueB", mComputerValueB);
    a.U32("mSpareValue", mSpareValue);
    a.U32("mSlotValue", mSlotValue);
    a.U8("mSpareFlag", mSpareFlag);
    a.U8("mSpareFlagB", mSpareFlagB);
    a.U8("mSpareFlagC", mSpareFlagC);
    a.I32("mTechNodeMode", mTechNodeMode);
    for (int32_t& amount : mDamageFromPlayer) a.I32("mDamageFromPlayer", amount);
    uint32_t count = uint32_t(mClassTemplates.size());
    if (!a.Count("mClassTemplates-Size", count, kMaxClassIds, 4)) return;
    if (a.IsReading()) mClassTemplates.assign(count, 0);
    for (int32_t& id : mClassTemplates) a.I32("mClassTemplates-Element", id);
    if (a.IsReading() && !a.Failed()) {
        // Ids that name no place in the class table are dropped.
        mClassTemplates.erase(std::remove_if(mClassTemplates.begin(), mClassTemplates.end(),
                                             [](int32_t id) { return id < 0 || id > kzvMaxUnitClassId; }),
                              mClassTemplates.end());
    }
}

void ZVPlayer::VisitVisionModes(ZVArchive& a)
{
    for (uint32_t& count : mVisionModes) a.U32("mVisionModes", count);
    // A count beyond any number of calamities is damage.
    if (a.IsReading())
        for (uint32_t count : mVisionModes)
            if (count > 0x10000u) a.Fail();
}

void ZVPlayer::ResetClassChanges()
{
    mCivUpgradeOffset = 0.0f;
    for (auto& upgrade : mUnitClassUpgrades)
        if (upgrade != nullptr) upgrade->mClassChanges = ZVUnitClassUpgrade::ClassChanges();
}

void ZVPlayer::VisitClassChanges(ZVArchive& a)
{
    if (a.IsReading()) ResetClassChanges();
    a.I32("mPopulationBonusA", mPopulationBonusA);
    a.F32("mCivUpgradeOffset", mCivUpgradeOffset);
    uint32_t count = 0;
    for (const auto& upgrade : mUnitClassUpgrades) count += upgrade != nullptr && !upgrade->mClassChanges.IsEmpty();
    if (!a.Count("mClassChanges", count, kMaxClassIds, 24)) return;
    if (!a.IsReading()) {
        for (size_t id = 0; id < mUnitClassUpgrades.size(); ++id) {
            ZVUnitClassUpgrade* upgrade = mUnitClassUpgrades[id].get();
            if (upgrade == nullptr || upgrade->mClassChanges.IsEmpty()) continue;
            uint32_t classId = uint32_t(id);
            a.U32("classId", classId);
            upgrade->VisitClassChanges(a);
        }
        return;
    }
    for (uint32_t i = 0; i < count && !a.Failed(); ++i) {
        uint32_t classId = 0;
        a.U32("classId", classId);
        ZVUnitClassUpgrade* upgrade = classId < kMaxClassIds ? GetUnitClassUpgrade(int32_t(classId)) : nullptr;
        // A class the player does not hold: damage.
        if (upgrade == nullptr) {
            a.Fail();
            return;
        }
        upgrade->VisitClassChanges(a);
    }
}

void ZVPlayer::VisitArrivals(ZVArchive& a)
{
    std::vector<std::pair<uint32_t, uint8_t>> exceptions;
    if (!a.IsReading()) exceptions = GetArrivalExceptions();
    uint32_t count = uint32_t(exceptions.size());
    if (!a.Count("mArrivalExceptions", count, kMaxArrivalExceptions, 5)) return;
    if (a.IsReading()) exceptions.assign(count, {0u, uint8_t(kArrivalDeparted)});
    for (auto& [id, mark] : exceptions) {
        a.U32("unitId", id);
        a.U8("arrival", mark);
        // A mark beyond the three is damage.
        if (a.IsReading() && mark > kArrivalKeeping) a.Fail();
    }
    if (a.IsReading() && !a.Failed()) mLoadedArrivals = std::move(exceptions);
}

void ZVPlayer::VisitImprovementAims(ZVArchive& a, uint32_t major, uint32_t minor)
{
    // The aims' makers are kept from 2.62 on; an older game's aims are given
    // theirs when its pointers are repaired.
    const bool makers = AtLeast(major, minor, 2, 62);
    std::vector<ZVPImprovementAim> aims;
    if (!a.IsReading()) aims = mImprovementAims;
    uint32_t count = uint32_t(aims.size());
    if (!a.Count("mImprovementAims", count, kMaxListEntries, makers ? 16 : 12)) return;
    if (a.IsReading()) aims.assign(count, ZVPImprovementAim{});
    for (ZVPImprovementAim& aim : aims) {
        a.I32("itemId", aim.mItemID);
        a.U32("unitId", aim.mUnitID);
        a.I32("slot", aim.mSlot);
        if (makers) a.U32("makerId", aim.mMakerID);
    }
    if (a.IsReading() && !a.Failed()) mImprovementAims = std::move(aims);
}

void ZVPlayer::BindLoadedImprovementAims()
{
    std::vector<ZVPImprovementAim> bound;
    for (ZVPImprovementAim aim : mImprovementAims) {
        for (RTSUnit* unit = GetFirstUnit(); unit != nullptr && aim.mMakerID == 0; unit = unit->GetNextInPlayer()) {
            const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
            if (full == nullptr || full->mHitPoints <= 0 || full->GetIsQueuedForRemoval()) continue;
            const size_t making = ZVCountItemInMaking(*full, aim.mItemID);
            const size_t taken = size_t(std::count_if(bound.begin(), bound.end(), [&](const ZVPImprovementAim& b) {
                return b.mMakerID == full->GetID() && b.mItemID == aim.mItemID;
            }));
            if (making > taken) aim.mMakerID = full->GetID();
        }
        if (aim.mMakerID != 0) bound.push_back(aim);
    }
    mImprovementAims = std::move(bound);
}

// ---- the queued unit state changes (2.57) ----

void ZVPlayer::ClearUnitStateChanges()
{
    std::vector<ZVPUnitStateChange> held;
    held.swap(mUnitStateChanges);
    for (ZVPUnitStateChange& change : held) change.DropGoal();
}

void ZVPlayer::VisitUnitStateChanges(ZVArchive& a, uint32_t major, uint32_t minor)
{
    constexpr uint8_t kNoGoal = 0;
    if (!a.IsReading()) {
        // A change about a unit that left the player's list (its reference
        // alone keeps it) has nothing left to change.
        std::vector<ZVPUnitStateChange*> kept;
        for (ZVPUnitStateChange& change : mUnitStateChanges) {
            const ZVComplexUnit* unit = change.GetUnit();
            if (unit == nullptr || FindUnit(unit->GetID()) == unit) kept.push_back(&change);
        }
        uint32_t count = uint32_t(kept.size());
        if (!a.Count("mUnitStateChanges", count, kMaxListEntries, 19)) return;
        for (ZVPUnitStateChange* change : kept) {
            uint32_t id = change->GetUnit() != nullptr ? change->GetUnit()->GetID() : krtsNoUnitID;
            uint8_t type = change->mGoal != nullptr ? change->mGoal->GetType() : kNoGoal;
            a.I32("kind", change->mKind);
            a.U32("unitId", id);
            a.I32("state", change->mState);
            a.U8("goalFlag", change->mGoalFlag);
            a.I32("goalValue", change->mGoalValue);
            a.Bool("notify", change->mNotify);
            a.U8("goalType", type);
            if (change->mGoal == nullptr) continue;
            if (a.GetMode() == ZVArchive::Mode::Checksum) {
                // The order's own sum, as a unit's goals give theirs.
                uint32_t sum = change->mGoal->GetChecksum();
                a.U32("goal", sum);
            } else if (const long result = change->mGoal->Save(major, minor, a); result != 0) {
                a.Fail();
                return;
            }
        }
        return;
    }
    std::vector<ZVPUnitStateChange> read;
    auto refuse = [&] {
        for (ZVPUnitStateChange& change : read) change.DropGoal();
        a.Fail();
    };
    uint32_t count = 0;
    if (!a.Count("mUnitStateChanges", count, kMaxListEntries, 19)) return;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t kind = 0, state = 0, goalValue = 0;
        uint32_t id = krtsNoUnitID;
        uint8_t goalFlag = 0, notify = 0, type = kNoGoal;
        a.I32("kind", kind);
        a.U32("unitId", id);
        a.I32("state", state);
        a.U8("goalFlag", goalFlag);
        a.I32("goalValue", goalValue);
        a.Bool("notify", notify);
        a.U8("goalType", type);
        // A kind beyond the four, or a unit of another player's numbering.
        if (a.Failed() || kind < ZVPUnitStateChange::kSetState || kind > ZVPUnitStateChange::kRethink ||
            (id != krtsNoUnitID && (id >> 24) != GetPlayerIndex())) {
            refuse();
            return;
        }
        ZVUnitGoal* goal = nullptr;
        if (type != kNoGoal) {
            goal = CreateUnitGoal(type);
            if (goal == nullptr || goal->Load(major, minor, a) != 0 || a.Failed()) {
                delete goal;
                refuse();
                return;
            }
        }
        read.emplace_back(kind, nullptr, state, 0, goal, goalFlag, goalValue);
        read.back().mNotify = notify;
        read.back().mSavedUnitID = id;
    }
    // Each unit named must be one of the player's full units read before;
    // one the load dropped (its class is gone) takes its changes with it.
    std::vector<ZVPUnitStateChange> kept;
    for (ZVPUnitStateChange& change : read) {
        const uint32_t id = change.mSavedUnitID;
        if (id != krtsNoUnitID &&
            std::find(mDroppedUnitIds.begin(), mDroppedUnitIds.end(), id) != mDroppedUnitIds.end()) {
            change.DropGoal();
            continue;
        }
        if (id != krtsNoUnitID && dynamic_cast<ZVComplexUnit*>(FindUnit(id)) == nullptr) {
            // The kept copies share their orders with the read ones.
            refuse();
            return;
        }
        kept.push_back(change);
    }
    ClearUnitStateChanges();
    mUnitStateChanges = std::move(kept);
}

// ---- companions ----

void ZVPlayer::CreateCompanions()
{
    for (auto& control : mAirTrafficControls) control = std::make_unique<ZVAirTrafficControl>(this);
    mSelection = new ZVSelectedGroup(this);
    mLocalSelection = new ZVSelectedGroup(this);
    mThirdSelection = new ZVSelectedGroup(this);
    mOrders = std::make_unique<ZVPlayerOrders>(this, mSelection);
    mOrders->mLookAt = [this](ZVComplexUnit* unit) { SetSelectedObject(unit, false); };
    for (uint32_t i = 0; i < mSavedGroups.size(); ++i) mSavedGroups[i] = new ZVSavedGroup(this, i + 1);
}

ZVPlayer::~ZVPlayer()
{
    SetSelectedObject(nullptr, false);
    ClearGameObjects();
    mOrders.reset();
    if (mSelection != nullptr) mSelection->Dereference();
    if (mLocalSelection != nullptr) {
        mLocalSelection->RemoveAllUnits();
        mLocalSelection->Dereference();
    }
    if (mThirdSelection != nullptr) {
        mThirdSelection->RemoveAllUnits();
        mThirdSelection->Dereference();
    }
    for (ZVSavedGroup* group : mSavedGroups)
        if (group != nullptr) group->Dereference();
    // The tree's nodes give their buttons back through the player: the tree
    // goes while the player's upgraded values are still there.
    mTechTree.reset();
}

void ZVPlayer::ClearGameObjects()
{
    auto release = [](std::vector<RTSUnit*>& units) {
        std::vector<RTSUnit*> held;
        held.swap(units);
        for (RTSUnit* unit : held) unit->ReleaseReference();
    };
    release(mUnitsB);
    release(mPowerUnits);
    release(mUnitsC);
    release(mWatchedUnits);
    release(mDoomedUnits);
    mUnitsOffMap.clear();
    mHerds.clear();
    mTowns.clear();
    mTownIndex.clear();
    ClearUnitStateChanges();
    mLoadedArrivals.clear();
    SetSelectedObject(nullptr, false);
    SetLocalSelectedObject(nullptr);
    SetResearchDisplayUnit(nullptr);
    mEvents.Clear();
    mPendingReferences = PendingReferences{};
    mDroppedUnitIds.clear();
    if (mSelection != nullptr) mSelection->RemoveAllUnits();
    if (mLocalSelection != nullptr) mLocalSelection->RemoveAllUnits();
    if (mThirdSelection != nullptr) mThirdSelection->RemoveAllUnits();
    for (ZVSavedGroup* group : mSavedGroups)
        if (group != nullptr) group->RemoveAllUnits();
    if (mOrders != nullptr) mOrders->ReleaseActiveGroups();
    for (auto& control : mAirTrafficControls)
        if (control != nullptr) control = std::make_unique<ZVAirTrafficControl>(this);
}

// ---- the record ----

long ZVPlayer::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    FSFieldWriter writer(file);
    return PlayerRecord<FSFieldWriter>(writer, file, *this, major, minor).Visit();
}

long ZVPlayer::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    FSFieldReader reader(file);
    const long result = PlayerRecord<FSFieldReader>(reader, file, *this, major, minor).Visit();
    if (result != 0) {
        // Nothing of a refused record stays in the game: the units read go.
        ClearGameObjects();
        ReleaseLoadIndex();
        ReleasePendingUnits();
        ReleaseUnits();
    }
    return result;
}

long ZVPlayer::SaveUnit(RTSUnit& unit, uint32_t major, uint32_t minor, FSFile& file)
{
    auto* simple = dynamic_cast<ZVUnit*>(&unit);
    const ZVUnitClass* unitClass = simple != nullptr ? simple->GetClass() : nullptr;
    FSFieldWriter w(file);
    uint32_t classId = unitClass != nullptr ? uint32_t(unitClass->mId) : 0xFFFFFFFFu;
    uint8_t present = 1;
    uint8_t complex = dynamic_cast<ZVComplexUnit*>(&unit) != nullptr ? 1 : 0;
    w(classId)(present)(complex);
    if (w.GetResult() != 0) return w.GetResult();
    if (const long result = unit.Save(major, minor, file); result != 0) return result;
    w(kEndMarker);
    return w.GetResult();
}

long ZVPlayer::LoadUnit(uint32_t major, uint32_t minor, FSFile& file)
{
    FSFieldReader r(file);
    uint32_t classId = 0;
    uint8_t present = 0;
    r(classId)(present);
    if (r.GetResult() != 0) return r.GetResult();
    if (present > 1) return kBadRecord;
    int32_t end = 0;
    if (present == 0) {
        r(end);
        return r.GetResult();
    }
    uint8_t complex = 0;
    r(complex);
    if (r.GetResult() != 0) return r.GetResult();
    if (complex > 1) return kBadRecord;

    ZVUnitClass* unitClass = classId <= uint32_t(kzvMaxUnitClassId) ? ZVGetUnitClass(int32_t(classId)) : nullptr;
    // A full unit may be of any class (the random maps make nature's trees,
    // mines and bushes full units); a simple unit only of a class that
    // never moves.
    const bool matches = unitClass != nullptr && (complex != 0 || unitClass->mHasMovementModel == 0);
    ZVUnit* unit = nullptr;
    if (complex != 0) {
        ZVComplexUnit* full = ZVComplexUnit::CreateBlank();
        if (full == nullptr) return kBadRecord;
        if (matches) {
            // Off the map until the world places it: -10000 marks that.
            GETransformation where;
            where.Translate(-10000.0f, -10000.0f, 0.0f);
            const uint32_t queues = ZVComplexUnit::GetGoalQueueCountFor(unitClass);
            full->Initialize(unitClass, where, this, queues);
            full->ResetFields(queues, false);
        }
        unit = full;
    } else {
        unit = ZVUnit::Create();
        if (matches) {
            unit->Initialize(unitClass, -10000.0f, -10000.0f, this);
            unitClass->AddMediaUse();
        } else {
            unit->Reference();
        }
    }
    long result = unit->Load(major, minor, file);
    if (result == 0) {
        r(end);
        result = r.GetResult();
    }
    // A player lists only units in the game.
    if (result == 0 && !unit->GetIsValid()) result = kBadRecord;
    if (result != 0) {
        unit->ReleaseReference();
        return result;
    }
    if (!matches) {
        // The stream stays in step; the unit itself is dropped.
        mDroppedUnitIds.push_back(unit->GetID());
        unit->RepairPointers(major, minor);
        unit->ReleaseReference();
        return 0;
    }
    if (unit->GetIsQueuedForRemoval()) QueueUnitRemoval(*unit, true);
    AppendPendingUnit(*unit);
    return 0;
}

// ---- after every player and unit is loaded ----

namespace {

ZVComplexUnit* FindComplexUnit(uint32_t id, void*) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }

} // namespace

long ZVPlayer::RepairPointers(uint32_t major, uint32_t minor)
{
    // 0. The team players first, so that those sharing vision see through
    // each other's units again before any unit's sight comes back: the saved
    // ones, or for an older game every active player allied both ways, as a
    // game's start made them allies.
    mTeamPlayers.clear();
    mVisionSharers.clear();
    if (mPendingReferences.mTeamSaved) {
        for (uint32_t number : mPendingReferences.mTeamPlayers) {
            auto* other = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(number)));
            if (other != nullptr && other != this) AddTeamPlayer(other);
        }
    } else if (GetIsActive()) {
        for (uint32_t i = 1; i < gWorld.GetPlayerCount(); ++i) {
            auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i));
            if (other != nullptr && other != this && other->GetIsActive() && IsAlliedWith(other)) AddTeamPlayer(other);
        }
    }
    mPendingReferences.mTeamPlayers.clear();
    mPendingReferences.mTeamSaved = false;
    // 1. The tech tree and the engine's units.
    if (mTechTree != nullptr) mTechTree->RepairAfterLoad(major, minor);
    RTSPlayer::RepairPointers(major, minor);
    // The class values' upgrade slots read back take their effects again
    // before the units restore their hit points: a unit's saved share of
    // its maximum is a share of the maximum the slots gave its class.
    ReapplyUnitClassUpgrades();
    // Every unit is repaired before any forgets what it read: a holder
    // repaired after its cargo still finds the cargo's saved holder (a
    // transport listed after the units aboard it keeps them).
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) full->RepairUnitPointers(FindComplexUnit, nullptr);
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) {
            full->FinishLoad();
            full->RestoreQueuedResearch();
        } else if (auto* simple = dynamic_cast<ZVUnit*>(unit)) {
            simple->RestoreHitPoints();
        }
    }
    // 2. The air-traffic controls.
    long result = 0;
    for (auto& control : mAirTrafficControls) result = control->ResolveUnitIds(FindComplexUnit, nullptr);
    // 3.
    mDroppedUnitIds.clear();
    // 4 and 13. The unit lists: own units still on the map.
    // The shared garrison's units are held in fortresses, off the map: they
    // stay while a holder has them.
    auto resolve = [this](std::vector<uint32_t>& pending, std::vector<RTSUnit*>& live, bool held = false) {
        for (uint32_t id : pending) {
            RTSUnit* unit = FindUnit(id);
            if (unit == nullptr) continue;
            const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
            const bool kept = held ? full != nullptr && full->mHolder.Get() != nullptr
                                   : unit->GetTileX() >= 0 && unit->GetTileY() >= 0;
            if (!kept) continue;
            unit->Reference();
            live.push_back(unit);
        }
        pending.clear();
    };
    resolve(mPendingReferences.mUnitsB, mUnitsB);
    resolve(mPendingReferences.mPowerUnits, mPowerUnits);
    // 5. The selection and the hot-key groups; the counts of the units
    // (population, the units keeping the player in the game, heroes).
    RecountPopulation();
    CountHeroes();
    if (result == 0) {
        mSelection->ResolveLoadedUnits(nullptr);
        for (ZVSavedGroup* group : mSavedGroups) group->ResolveLoadedUnits(nullptr);
        for (size_t i = 0; i < mOrders->GetActiveGroupCount(); ++i)
            mOrders->GetActiveGroup(i)->ResolveLoadedUnits(nullptr);
    }
    // 6.
    for (auto& herd : mHerds) herd->RepairPointers(major, minor);
    // A herd whose members are all gone goes with them.
    for (size_t i = mHerds.size(); i-- > 0;)
        if (mHerds[i]->GetAnimals().empty()) mHerds.erase(mHerds.begin() + long(i));
    for (auto& town : mTowns) town->RepairPointers(this);
    mEvents.RestoreAfterLoad(major, minor);
    // 7. Queued improvements go back through the queue, already paid.
    std::vector<int32_t> classes;
    for (const auto& entry : mQueuedImprovements) classes.push_back(entry.first);
    for (int32_t classId : classes) {
        std::vector<int32_t> kinds;
        kinds.swap(mQueuedImprovements[classId].mKinds);
        for (int32_t kind : kinds) QueueImprovement(classId, kind, false, true);
        auto it = mQueuedImprovements.find(classId);
        if (it != mQueuedImprovements.end() && it->second.mKinds.empty()) mQueuedImprovements.erase(it);
    }
    // 10. Off-map records that lost their unit go.
    for (size_t i = mUnitsOffMap.size(); i-- > 0;) {
        mUnitsOffMap[i]->RepairPointers(major, minor);
        if (mUnitsOffMap[i]->GetUnit() == nullptr) mUnitsOffMap.erase(mUnitsOffMap.begin() + long(i));
    }
    // 11. Counted items of technologies that no longer exist go.
    auto node = [this](int32_t id) -> ZVTechTreeNode* {
        return mTechTree != nullptr ? mTechTree->GetNode(id) : nullptr;
    };
    std::erase_if(mCountedItems, [&](const ZVPOneTimeUseTech& item) {
        const ZVTechTreeNode* n = node(item.mTechID);
        return n == nullptr || n->mData == nullptr || uint32_t(n->Data().mSubKind) >= 61u;
    });
    // 12. Queued research stays for every technology that still exists
    // (it was paid for when queued).
    std::erase_if(mResearchQueue, [&](const ZVPResearchNode& entry) {
        const ZVTechTreeNode* n = node(entry.mTechID);
        return n == nullptr || n->mData == nullptr;
    });
    for (const ZVPResearchNode& entry : mResearchQueue) node(entry.mTechID)->mMayQueue = 0;
    // 13.
    resolve(mPendingReferences.mUnitsC, mUnitsC, true);
    resolve(mPendingReferences.mWatchedUnits, mWatchedUnits);
    // 14. The viewers by player number.
    auto players = [](std::vector<uint32_t>& pending, std::vector<ZVPlayer*>& live) {
        live.clear();
        for (uint32_t number : pending) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(number)));
            if (player != nullptr && std::find(live.begin(), live.end(), player) == live.end()) live.push_back(player);
        }
        pending.clear();
    };
    players(mPendingReferences.mBuildingViewers, mBuildingViewers);
    players(mPendingReferences.mUnitViewers, mUnitViewers);
    // 15. The queued unit state changes take their units back by id, and
    // the orders given with them their references; an order whose unit is
    // gone is dropped, as a unit's queue drops it.
    for (ZVPUnitStateChange& change : mUnitStateChanges) {
        if (change.mSavedUnitID == krtsNoUnitID) continue;
        auto* unit = dynamic_cast<ZVComplexUnit*>(FindUnit(change.mSavedUnitID));
        change.mSavedUnitID = krtsNoUnitID;
        change.RestoreUnit(unit);
        if (change.mGoal == nullptr) continue;
        change.mGoal->SetUnit(unit);
        if (unit == nullptr || change.mGoal->ResolveUnitReferences(major, minor) != 0) change.DropGoal();
    }
    // The power bookkeeping that the record does not hold.
    RebuildPowerState();
    // A power unit carries its wonder countdown's start from 2.60 on; in an
    // older game the word was never set, so its wonders start counting down
    // when the game is loaded (not from the game's first moment).
    if (!AtLeast(major, minor, 2, 60))
        for (RTSUnit* unit : mPowerUnits) StampPowerUnit(unit, gPlayerServices.GameTime());
    // An aim saved before 2.62 names no maker: the player's first unit (in
    // unit order) making its item that no earlier aim has taken becomes its
    // maker; an aim whose item nothing makes goes.
    if (!AtLeast(major, minor, 2, 62)) BindLoadedImprovementAims();
    // 16. The next grant back to game time; without a power unit none.
    if (mNextGrantTime != -1) {
        if (mPowerUnits.empty())
            mNextGrantTime = -1;
        else
            mNextGrantTime += int32_t(gPlayerServices.GameTime());
    }
    return result;
}

// ---- off-map records ----

ZVWUnitsOffMapInfo::ZVWUnitsOffMapInfo(RTSUnit* unit, int32_t tileX, int32_t tileY, uint32_t time)
    : mTileX(tileX), mTileY(tileY), mTime(time)
{
    SetUnit(unit);
}

ZVWUnitsOffMapInfo::~ZVWUnitsOffMapInfo() { SetUnit(nullptr); }

void ZVWUnitsOffMapInfo::SetUnit(RTSUnit* unit)
{
    if (unit != nullptr) unit->Reference();
    if (mUnit != nullptr) mUnit->ReleaseReference();
    mUnit = unit;
}

long ZVWUnitsOffMapInfo::Save(FSFile& file) const
{
    FSFieldWriter w(file);
    const uint32_t id = mUnit != nullptr ? mUnit->GetID() : 0xFFFFFFFFu;
    w(id)(mTileX)(mTileY)(mTime)(mReason);
    return w.GetResult();
}

long ZVWUnitsOffMapInfo::Load(FSFile& file)
{
    SetUnit(nullptr);
    FSFieldReader r(file);
    r(mSavedId)(mTileX)(mTileY)(mTime)(mReason);
    return r.GetResult();
}

long ZVWUnitsOffMapInfo::RepairPointers(uint32_t, uint32_t)
{
    SetUnit(mSavedId != 0xFFFFFFFFu ? gWorld.GetUnit(mSavedId) : nullptr);
    mSavedId = 0xFFFFFFFFu;
    return 0;
}

void ZVPlayer::AddOffMapRecord(RTSUnit* unit)
{
    if (unit == nullptr) return;
    mUnitsOffMap.push_back(
        std::make_unique<ZVWUnitsOffMapInfo>(unit, unit->GetTileX(), unit->GetTileY(), gPlayerServices.GameTime()));
}

void ZVPlayer::RemoveUnitsOffMapRecord(const RTSUnit* unit)
{
    if (unit == nullptr) return;
    for (size_t i = mUnitsOffMap.size(); i-- > 0;) {
        if (mUnitsOffMap[i]->GetUnit() != unit) continue;
        mUnitsOffMap.erase(mUnitsOffMap.begin() + long(i));
        return;
    }
}

ZVWUnitsOffMapInfo* ZVPlayer::FindUnitEntry(const RTSUnit* unit) const
{
    if (unit == nullptr) return nullptr;
    for (size_t i = mUnitsOffMap.size(); i-- > 0;)
        if (mUnitsOffMap[i]->GetUnit() == unit) return mUnitsOffMap[i].get();
    return nullptr;
}
