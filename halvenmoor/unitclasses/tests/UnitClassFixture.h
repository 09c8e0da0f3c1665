/*
 * Builds a class record with a handful of fields set by offset, and answers the lookups of the
 * sources interface from public members that a test fills beforehand. Absent entries give false,
 * an empty list or a fixed default and do not fail the test by themselves. A few answers are fixed
 * ranges instead of tables, and reported text is kept for the test to read.
 */
#pragma once
// Database-object records built field by field and sources that answer from
// small maps instead of the game's tables.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

inline ZVTableRecord MakeClassRecord(int32_t id, int32_t kind, const std::string& name, uint8_t enabled = 1)
{
    ZVTableRecord record(ZVTableLayout{0, 1936});
    record.SetText(0, 104, name);
    record.SetInt(116, id);
    record.SetInt(292, kind);
    record.SetByte(232, enabled);
    record.SetInt(300, -1);
    record.SetInt(304, -1);
    record.SetInt(580, -1);
    record.SetInt(924, -1);
    record.SetInt(900, kzvEmptyTechSlot);
    // Nine consecutive 4-byte slots, at offsets 368, 372 and so on up to 368 + 4 * 8 = 400.
    for (uint32_t i = 0; i < 9; ++i) record.SetInt(368 + 4 * i, kzvEmptyTechSlot);
    return record;
}

class FixtureSources : public ZVUnitClassSources {
public:
    std::map<int32_t, ZVTechNodeFacts> mNodes;
    std::map<int32_t, std::set<int32_t>> mSets; // set number -> class ids
    std::map<int32_t, int32_t> mAnimals;
    // Kept apart from mSets: filling the map does not raise the count, so a test that needs both
    // must set both.
    size_t mSetCount = 0;
    // Mutable because Report is const yet appends here.
    mutable std::vector<std::string> mReports;

    bool GetTechNode(int32_t id, ZVTechNodeFacts& out) const override
    {
        auto it = mNodes.find(id);
        if (it == mNodes.end()) return false;
        out = it->second;
        return true;
    }
    size_t GetUnitSetCount() const override { return mSetCount; }
    bool UnitSetContains(int32_t set, int32_t classId, int32_t) const override
    {
        auto it = mSets.find(set);
        return it != mSets.end() && it->second.count(classId) != 0;
    }
    std::vector<int32_t> GetUnitSetClassIds(int32_t set) const override
    {
        auto it = mSets.find(set);
        // The ids come out ascending and without duplicates, whatever order the test inserted them
        // in.
        return it == mSets.end() ? std::vector<int32_t>{} : std::vector<int32_t>(it->second.begin(), it->second.end());
    }
    // The civilisation-specific defines, in table order.
    std::vector<ZVCivSpecificUnitDefinesEntry> mCivDefines;
    size_t GetCivDefineCount() const override { return mCivDefines.size(); }
    bool GetCivDefine(size_t index, ZVCivSpecificUnitDefinesEntry& out) const override
    {
        if (index >= mCivDefines.size()) return false;
        out = mCivDefines[index];
        return true;
    }
    int32_t GetAnimalValue(int32_t classId) const override
    {
        auto it = mAnimals.find(classId);
        return it == mAnimals.end() ? 1000 : it->second;
    }
    bool HasGraphicEffect(int32_t index) const override { return index >= 0 && index < 4; }
    bool HasButton(int32_t index) const override { return index >= 0 && index < 4; }
    bool GetUpgradeEntry(int32_t, ZVUCUpgradeEntry&) const override { return false; }
    bool GetBehaviorEntry(int32_t index, ZVUnitBehaviorEntry& out) const override
    {
        // Both ends count, so 0 to 10 give eleven valid entries, each default-built except for its
        // index.
        if (index < 0 || index > 10) return false;
        out = ZVUnitBehaviorEntry();
        out.mIndex = index;
        return true;
    }
    void Report(const std::string& text) const override { mReports.push_back(text); }
};
