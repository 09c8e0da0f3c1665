#pragma once
// Contagion: the groups of units that spreading and area calamities act on.
// A group (ZVContagionHelper) holds the units one calamity affects, in the
// order they joined (one reference each), a spread timer and the calamity
// class's functor, which decides how the contagion spreads and what it does
// to each member. The manager owns every group of the game under an id; a
// calamity keeps its group's id in its Integer PlaceHolder1.
//
// A unit's affliction flags are the OR of the affliction types of the
// contagions it carries. Every draw of a spread comes from the lock-step
// generator and is made on every machine.
//
// Saved form, after the running calamities of the calamity chunk: a u32
// count, then per group the u32 position of its calamity in the running
// list and the group's form (u32 n, n unit ids, u32 id, f32 time since the
// last spread, f32 spread time gathered, u32 units ever taken in).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class FSFile;
class ZVArchive;
class ZVCalamity;
class ZVComplexUnit;
class ZVContagionFunctor;

class ZVContagionHelper {
public:
    ZVContagionHelper(ZVContagionFunctor* functor, ZVCalamity* calamity) : mFunctor(functor), mCalamity(calamity) {}
    ZVContagionHelper(const ZVContagionHelper&) = delete;
    ZVContagionHelper& operator=(const ZVContagionHelper&) = delete;
    // Every member leaves, told (notify) or not.
    void RemoveAll(bool notify);
    ~ZVContagionHelper();

    // False for a member already there or a unit neither alive nor a
    // resource with some left; with apply the functor acts on it.
    bool AddUnit(ZVComplexUnit* unit, bool apply);
    bool RemoveUnit(ZVComplexUnit* unit, bool notify);
    bool ContainsUnit(const ZVComplexUnit* unit) const;
    // dt in ms: the spread step when due, the functor's step, then every
    // living member (the others leave).
    void Advance(float dt);
    void Spread(float elapsed);
    // The new unit joins only when the old one was a member and the
    // contagion may take it.
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    // The saved members back to units (those gone are left out).
    long RepairUnits();

    uint32_t GetChecksumValue() const;
    void DumpOutOfSynchInformation(std::FILE* file) const;
    // The saved form; a read keeps the ids for RepairUnits.
    void Visit(ZVArchive& a);

    const std::vector<ZVComplexUnit*>& GetUnits() const { return mUnits; }
    uint32_t GetId() const { return mId; }
    ZVCalamity* GetCalamity() const { return mCalamity; }
    ZVContagionFunctor* GetFunctor() const { return mFunctor; }
    void Bind(ZVContagionFunctor* functor, ZVCalamity* calamity)
    {
        mFunctor = functor;
        mCalamity = calamity;
    }

    // The most members a saved group may list.
    static constexpr uint32_t kMostUnits = 1u << 16;

    float mTimeSinceLastSpread = 0.0f;
    float mSpreadElapsed = 0.0f;
    uint32_t mId = 0xFFFFFFFFu;
    uint32_t mTotalInfected = 0;

private:
    void Leave(size_t index, bool notify);

    std::vector<ZVComplexUnit*> mUnits;
    ZVContagionFunctor* mFunctor = nullptr;
    ZVCalamity* mCalamity = nullptr;
    std::vector<uint32_t> mLoadedUnitIds;
};

class ZVContagionManager {
public:
    ZVContagionManager() = default;
    ZVContagionManager(const ZVContagionManager&) = delete;
    ZVContagionManager& operator=(const ZVContagionManager&) = delete;
    // The groups go without acting on their members (the units leave with
    // the game).
    ~ZVContagionManager();

    // A new group (id: the last given + 1) with its first unit, if any.
    uint32_t CreateContagionHelper(ZVContagionFunctor* functor, ZVCalamity* calamity, ZVComplexUnit* firstUnit);
    // Deletes the group of the id (its members leave, told); ignored for
    // an unknown id and between a load and RepairCalamities. Always true.
    bool DestroyContagionHelper(uint32_t id);
    ZVContagionHelper* GetContagionHelper(uint32_t id) const;
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    size_t GetHelperCount() const { return mHelpers.size(); }
    uint32_t GetUniqueNumber() const { return mUniqueNumber; }

    // Writes the groups of the running calamities (9 for a group whose
    // calamity no longer runs).
    long Save(ZVArchive& a) const;
    // Reads the form; counts and members bounded by the bytes left.
    long Load(FSFile& file);
    // Binds the loaded groups to the loaded calamities (by position; null
    // for one that was dropped). A group is kept only when its calamity is
    // there, has a functor, holds the group's id and has no other group;
    // the others are deleted.
    long RepairCalamities(const std::vector<ZVCalamity*>& calamities);

    uint32_t GetChecksumValue() const;
    void DumpOutOfSynchInformation(std::FILE* file) const;

    // The most groups a saved form may list.
    static constexpr uint32_t kMostHelpers = 4096;

private:
    std::vector<std::unique_ptr<ZVContagionHelper>> mHelpers;
    uint32_t mUniqueNumber = 0;
    std::vector<uint32_t> mLoadedCalamityOffsets;
};
