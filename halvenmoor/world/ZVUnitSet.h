#pragma once
// Unit sets: named sets of unit classes from the database's unit-set table,
// made of unit types, listed classes and other sets joined in or taken out.
// Each unit class keeps one membership bit per set, computed once after the
// classes are loaded (ComputeMembershipWords); until the bits are ready the
// full test answers.
//
// A set's number is its position in the table, and the number of its bit.
// A record whose number is not its position makes no set; an include or an
// exclude that would close a cycle (a set reaching itself) is dropped when
// the sets are built, so the full test always ends.

#include <cstdint>
#include <set>
#include <vector>

#include "corvane/util/UWideString.h"

class ZVUnitSetFunctor;
class ZVUnitSetManager;

// Unit classes are numbered 0 to this.
inline constexpr uint32_t kzvMaxUnitClassNumber = 2048;

// What the sets need of the loaded unit classes: whether a class of the
// number exists, its unit type (1 to 80) and its membership bits.
class ZVUnitSetClassTable {
public:
    virtual ~ZVUnitSetClassTable() = default;
    virtual bool HasClass(uint32_t unitClass) const = 0;
    virtual uint32_t GetUnitType(uint32_t unitClass) const = 0;
    // Bit `bit` of the class's membership words.
    virtual bool GetSetBit(uint32_t unitClass, uint32_t bit) const = 0;
};

class ZVUnitSet {
public:
    ZVUnitSet() { Reset(); }
    ZVUnitSet(const ZVUnitSet&) = delete;
    ZVUnitSet& operator=(const ZVUnitSet&) = delete;
    virtual ~ZVUnitSet() = default;

    void Reset();
    // Ignored outside 1..80.
    void AddUnitType(uint32_t type);
    // Ignored for 0.
    void AddUnitClass(uint32_t unitClass);
    // No member types and no member classes.
    bool IsEmpty() const { return mUnitTypes.empty() && mUnitClasses.empty(); }
    // The full membership test.
    bool ContainsUnit(uint32_t unitClass) const;
    // The class's membership bit (false without such a class).
    bool ContainsUnitFast(uint32_t unitClass) const;
    // Appends every member class number, ascending.
    void GetUnitClasses(std::vector<uint32_t>& out) const;
    // The functor with each member 1..2048 ascending, until it answers false.
    void ForEachUnitClass(ZVUnitSetFunctor& functor) const;

    std::set<uint32_t> mUnitTypes;
    UWideString mName;
    std::set<uint32_t> mUnitClasses;
    std::vector<ZVUnitSet*> mIncludedSets;  // not owned
    std::vector<ZVUnitSet*> mExcludedSets;  // not owned
    uint32_t mBitIndex = 0;
    uint8_t mUseUnitTypes = 0;
    uint8_t mShowInEditor = 0;

private:
    friend class ZVUnitSetManager;
    bool Contains(uint32_t unitClass) const;  // the test the manager's state asks for

    const ZVUnitSetManager* mManager = nullptr;
};

class ZVUnitSetManager {
public:
    ZVUnitSetManager() = default;
    ZVUnitSetManager(const ZVUnitSetManager&) = delete;
    ZVUnitSetManager& operator=(const ZVUnitSetManager&) = delete;
    // Deletes every set.
    virtual ~ZVUnitSetManager();

    // Builds the sets from the database's loaded unit-set table; sets the
    // bits-ready flag. Returns 0.
    long Load();
    void Clear();

    // The set, or null.
    ZVUnitSet* GetUnitSet(uint32_t number) const
    {
        return number < mUnitSets.size() ? mUnitSets[number] : nullptr;
    }
    uint32_t GetUnitSetCount() const { return static_cast<uint32_t>(mUnitSets.size()); }
    bool IsUnitInUnitSet(uint32_t unitClass, uint32_t set) const;
    // ForEachUnitClass of the set when it exists; true in every case.
    bool ForEachUnitClassInSet(uint32_t set, ZVUnitSetFunctor& functor) const;

    // The unit classes the sets are tested against (null: none loaded).
    void SetClassTable(const ZVUnitSetClassTable* classes) { mClasses = classes; }
    const ZVUnitSetClassTable* GetClassTable() const { return mClasses; }
    bool GetBitsReady() const { return mBitsReady != 0; }
    void SetBitsReady(bool ready) { mBitsReady = ready ? 1 : 0; }
    // The membership words of a class by the full test: bit k of word k / 32
    // for the set at position k. The flag is cleared meanwhile and restored.
    void ComputeMembershipWords(uint32_t unitClass, std::vector<uint32_t>& words);

private:
    // Whether `to` can be reached from `from` through includes and excludes.
    bool Reaches(const ZVUnitSet* from, const ZVUnitSet* to) const;

    std::vector<ZVUnitSet*> mUnitSets;  // owned, by number; entries may be null
    uint8_t mBitsReady = 0;
    const ZVUnitSetClassTable* mClasses = nullptr;
};

// The game's unit-set manager.
extern ZVUnitSetManager gUnitSetManager;

// Whether the class belongs to the set, from the game's manager.
bool ZVIsUnitInUnitSet(uint32_t unitClass, uint32_t set);
