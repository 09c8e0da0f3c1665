/*
 * Builds technology and epoch records by writing fields at byte offsets, links them, and gives a
 * tree an owner that mostly appends what it is told to vectors a test can read. A test fills the
 * epochs with nodes first and calls DeriveDependents after that, because it reads back the ids and
 * prerequisites written earlier. PlayerTree copies a template tree and joins it to its Owner in
 * both directions. Services puts the global player services and the tree template back, so that
 * what one test installs does not reach the next.
 */
#pragma once
// A small technology table built in memory, an owner that records what the
// tree asks of it, and helpers over memory files.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVPlayerServices.h"

namespace techtest {

// One technology record: id, kind, prerequisites; open to every
// civilisation, last epoch 13, no key name.
inline ZVTechRecord Tech(int32_t id, int32_t kind = 0, std::vector<int32_t> prerequisites = {})
{
    ZVTechRecord record;
    record.SetInt(104, id);
    record.SetInt(112, 13);
    record.SetInt(116, -1);
    record.SetInt(120, -1);
    record.SetInt(180, kind);
    record.SetInt(200, -1);
    // Prerequisites fill four 4-byte slots from offset 148: {7, 9} puts 7 at 148 and 9 at 152. Ids
    // past the fourth are not stored.
    for (size_t i = 0; i < prerequisites.size() && i < 4; ++i) record.SetInt(148 + 4 * i, prerequisites[i]);
    record.mBlock[312] = 1;
    return record;
}

// Copies the bits, since the record is written through integers; a plain cast to int32_t would
// turn 0.5 into 0.
inline void SetFloat(ZVTechRecord& record, size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    record.SetInt(offset, static_cast<int32_t>(bits));
}

// Only the given civilisations (1 to 11), with a pyramid position each.
inline void OnlyFor(ZVTechRecord& record, const std::map<int, int>& positions)
{
    // Takes back the open-to-all mark that Tech sets, so that only the bytes set below count.
    record.mBlock[312] = 0;
    for (const auto& [c, position] : positions) {
        record.mBlock[312 + size_t(c)] = 1;
        // Civilisations count from 1, positions from slot 0 in steps of 8 bytes: civilisation 3
        // has its byte at 315 and its position at 340. Civilisation 11 uses byte 323, the last one
        // before the positions begin.
        record.SetInt(324 + 8 * size_t(c - 1), position);
    }
}

inline std::vector<ZVTechEpoch> Epochs()
{
    std::vector<ZVTechEpoch> epochs(14);
    for (int32_t e = 0; e < 14; ++e) {
        // An epoch's id equals its index, so a node can name epoch 5 as a prerequisite simply by
        // the number 5.
        epochs[size_t(e)].mRecord.SetInt(104, e);
        epochs[size_t(e)].mRecord.SetInt(108, e);
        epochs[size_t(e)].mRecord.SetInt(112, 13);
        epochs[size_t(e)].mRecord.SetInt(116, -1);
        epochs[size_t(e)].mRecord.SetInt(120, -1);
        epochs[size_t(e)].mRecord.SetInt(180, kzvTechKindEpoch);
    }
    return epochs;
}

// Dependents as the data kit derives them: every node that names a
// technology or an epoch among its prerequisites.
inline void DeriveDependents(std::vector<ZVTechEpoch>& epochs)
{
    std::map<int32_t, ZVTechRecord*> byID;
    // The map points into the vectors, which must not grow while it is in use; only mDependents is
    // appended to here.
    for (auto& epoch : epochs) byID[epoch.mRecord.GetInt(104)] = &epoch.mRecord;
    for (auto& epoch : epochs)
        for (auto& node : epoch.mNodes) byID[node.GetInt(104)] = &node;
    for (auto& epoch : epochs)
        for (auto& node : epoch.mNodes)
            for (size_t p = 0; p < 4; ++p) {
                const int32_t prerequisite = node.GetInt(148 + 4 * p);
                // Zero marks an empty slot, so epoch 0 never gains dependents. The count test
                // comes first because operator[] would insert a null pointer for an unknown id. A
                // node 20 with prerequisites {5, 10} is added to both epoch 5 and node 10.
                if (prerequisite != 0 && byID.count(prerequisite)) byID[prerequisite]->mDependents.push_back(uint32_t(node.GetInt(104)));
            }
}

class Owner : public ZVTechTreeOwner {
public:
    explicit Owner(uint32_t number = 1) : mNumber(number) {}
    uint32_t GetPlayerNumber() const override { return mNumber; }
    ZVTechTree* GetTechTree() override { return mTree; }
    bool IsHuman() const override { return mHuman; }
    void OnTechnologyResearched(int32_t id) override { mResearched.push_back(id); }
    void AddStatistic(uint32_t stat, int32_t delta) override { mStats[stat] += delta; }
    void SetStatistic(uint32_t stat, int32_t value) override { mStats[stat] = value; }
    void AddCountedItem(int32_t id) override { mCounted.push_back(id); }
    void ApplyPendingPowerGrants() override { ++mGrants; }
    void ChangeCivilization(int32_t civ, int32_t, bool withdraw, bool reapply) override
    {
        mCivChanges.push_back({civ, withdraw, reapply});
    }
    float GetCostFactor() const override { return mCostFactor; }
    // A class without an entry in mClassFactors gives false and leaves factor as the caller set
    // it.
    bool GetClassCostFactor(int32_t unitClass, float& factor) const override
    {
        const auto found = mClassFactors.find(unitClass);
        if (found == mClassFactors.end()) return false;
        factor = found->second;
        return true;
    }
    long ApplyUnitUpgradeLine(int32_t from, int32_t to, int32_t, RTSUnit*) override
    {
        mUpgrades.push_back({from, to});
        return 0;
    }
    Values* GetEffectValues() override { return &mValues; }
    long ApplyClassAttribute(const ZVEffectRecord&, int32_t unitClass, bool undo) override
    {
        mClassChanges.push_back({unitClass, undo});
        return 0;
    }
    bool ApplyClassButton(int32_t unitClass, int32_t button) override
    {
        mClassButtons.push_back({unitClass, button});
        return true;
    }

    struct CivChange {
        int32_t civ;
        bool withdraw, reapply;
    };
    uint32_t mNumber;
    // Not owned; null until PlayerTree or a test sets it.
    ZVTechTree* mTree = nullptr;
    bool mHuman = true;
    float mCostFactor = 1.0f;
    std::map<int32_t, float> mClassFactors;
    std::vector<int32_t> mResearched;
    std::map<uint32_t, int32_t> mStats;
    std::vector<int32_t> mCounted;
    int mGrants = 0;
    std::vector<CivChange> mCivChanges;
    std::vector<std::pair<int32_t, int32_t>> mUpgrades;
    std::vector<std::pair<int32_t, bool>> mClassChanges;
    std::vector<std::pair<int32_t, int32_t>> mClassButtons;
    Values mValues;
};

// The game around the tree: services reset for every test.
struct Services {
    Services() { gPlayerServices = ZVPlayerServices{}; }
    ~Services()
    {
        gPlayerServices = ZVPlayerServices{};
        ZVSetTechTreeTemplate(nullptr);
    }
    bool mSaving = false;
    // The hook reads mSaving at each call, so a test can switch the flag after installing it. It
    // captures this object, whose destructor takes the hook out again.
    void Saving() { gPlayerServices.mSaveLoadInProgress = [this] { return mSaving; }; }
};

// A player's tree copied from a template.
struct PlayerTree {
    Owner mOwner; // outlives the tree, whose nodes tell it when they go
    ZVTechTree mTree;
    PlayerTree(const ZVTechTree& source, uint32_t number = 1) : mOwner(number)
    {
        mTree.CopyFrom(source);
        // Set before SetOwner, so that GetTechTree already answers with this tree when the tree
        // first learns of its owner.
        mOwner.mTree = &mTree;
        mTree.SetOwner(&mOwner);
    }
};

inline std::vector<uint8_t> Bytes(const FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    return std::vector<uint8_t>(file.GetData(), file.GetData() + length);
}

// A memory file holding the bytes, at position 0.
struct MemoryFile {
    FSMemoryFile* mFile;
    explicit MemoryFile(const std::vector<uint8_t>& bytes)
    {
        // Empty input still gets a block of one byte, while the file is told the true length, 0.
        char* block = FSMemoryFile::AllocateBlock(bytes.empty() ? 1 : bytes.size());
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        mFile = new FSMemoryFile(block, bytes.size(), 64, true);
    }
    ~MemoryFile() { delete mFile; }
    FSMemoryFile& operator*() { return *mFile; }
};

} // namespace techtest
