#pragma once
// A scenario object: a set of units for conditions and effects. The units
// of chosen owners that match a unit-class rule (or another object's units)
// pass filters of state, attribute, selection, visibility, area and nearness
// and are bounded by a minimum and a maximum count. A resolved object keeps
// its list; a dynamic one rebuilds it on every refresh.
//
// Objects name other objects (source, related) and their count texts may
// name objects through markers: a refresh entered again while it runs (a
// cycle a damaged or hand-made file holds) answers with the current list.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMStream.h"

class FSFile;
class RTSUnit;
class ZVScenarioManager;
class ZVUnit;
class ZVUnitClassUpgrade;
class ZVUnitClass;

class ZVSMObject {
public:
    enum Test : uint32_t { kNoTest = 0, kInside = 1, kOutside = 2 };

    ZVSMObject();
    ZVSMObject(const ZVSMObject& other) : ZVSMObject() { *this = other; }
    ZVSMObject& operator=(const ZVSMObject& other);
    virtual ~ZVSMObject() = default;

    // Refreshes the units and tells whether the object holds units.
    bool UpdateUnits(ZVScenarioManager& manager, bool keepDead, bool shuffle);
    bool MatchesClass(int32_t classId) const;
    // Whether the unit is one the object would take: of one of its owners,
    // of its class rule, and passing its state, attribute, selection,
    // visibility, area and nearness tests (a no-build zone asks it of the
    // unit about to be placed, which no object holds yet).
    bool MatchesUnit(ZVScenarioManager& manager, const RTSUnit* unit);
    // The class-group test alone (no inversion): 1 when the group names a
    // unit set that does not exist.
    int32_t GroupTest(const ZVUnitClass& unitClass) const;
    int32_t ChooseUnitClass(ZVScenarioManager& manager);
    // Whether one of the object's units is near the unit: mode 0 within
    // sight (the unit's own with reverse, else the object unit's), 1 within
    // attack range (of the object unit, or of the unit with reverse), 2
    // adjacent. The object is refreshed (shuffled) first.
    bool IsNearUnit(ZVScenarioManager& manager, const ZVUnit& unit, uint32_t mode, bool reverse);
    // Whether one of the object's units is near the tile, by the same modes.
    bool IsNearPoint(ZVScenarioManager& manager, float x, float y, uint32_t mode, bool refresh);
    // A tile where a unit of the class may stand, by the object's area and
    // nearness tests (x, y); false when none was found.
    bool FindPlacement(ZVScenarioManager& manager, int32_t classId, float& x, float& y, bool sampleFirst);

    // Changes a unit attribute (operation 0 adds, 1 subtracts, any other
    // sets) by amount, or by a value drawn between amount and high when
    // high is not 0; random draws a value outside that range instead. As
    // percent takes the amount as a share of the attribute's base. Kept:
    // the unit's attack (0) and speed (2) over its class's, its maximum hit
    // points (1, the hit points keeping their share), its hit points (3; a
    // unit brought below 1 dies), the resource it carries (4 any kind, 5 to
    // 9 one kind each) and its construction finished or not (19); the
    // other codes name no value a unit holds and change nothing.
    static void SetUnitAttribute(ZVScenarioManager& manager, uint32_t code, bool asPercent, ZVUnit* unit, int32_t amount,
                                 int32_t high, bool random, uint32_t operation);
    // The resource kind each of the unit attributes 5 to 9 carries.
    static constexpr int32_t kCarriedKinds[5] = {4, 5, 3, 2, 6};

    // Changes a class attribute (codes 23 to 44) of one player's copy of a
    // class by amount (a share of the class's value with as percent;
    // negated with subtract), and records the change for a loaded game to
    // replay. Kept: the six armour values (23 to 28), attack (30), work
    // rate (31), repair rate (35), maximum hit points (36), carrying
    // capacity (37), attack range (39), sight (40, the player's units of the
    // class on the map seeing anew) and speed (41); the other codes change
    // nothing.
    static void SetClassAttribute(ZVScenarioManager& manager, uint32_t code, bool asPercent, int32_t player,
                                  ZVUnitClassUpgrade* upgrade, int32_t amount, bool subtract);
    // Whether any of the object's six tests is in use.
    bool UsesFilter() const
    {
        return mAreaTest != kNoTest || mNearnessTest != kNoTest || mAttributeTest != kNoTest ||
               mVisibilityTest != kNoTest || mStateTest != kNoTest || mSelectionTest != kNoTest;
    }

    uint32_t GetMinimumCount(ZVScenarioManager& manager) const;
    uint32_t GetMaximumCount(ZVScenarioManager& manager) const;

    void GetUnits(std::vector<uint32_t>& out) const { out = mUnits; }
    void SetUnits(const std::vector<uint32_t>& units) { mUnits = units; }
    void SetName(ZVScenarioManager& manager, const UWideString& name);
    // Set the field unless the chain through either field comes back.
    void SetRelatedObject(ZVScenarioManager& manager, uint32_t n);
    void SetSourceObject(ZVScenarioManager& manager, uint32_t n);

    bool UsesObject(uint32_t n) const { return mSourceObject == n || (mNearnessTest != kNoTest && mRelatedObject == n); }
    bool UsesArea(uint32_t n) const { return mAreaTest != kNoTest && mArea == n; }

    virtual void RemapArea(const ZVSMIndexTable& table) { ZVSMRemap(mArea, table); }
    virtual void ReplaceAreaReference(uint32_t a, uint32_t b) { ZVSMReplace(mArea, a, b); }
    virtual void RemapObjects(const ZVSMIndexTable& table);
    virtual void ReplaceObjectReference(uint32_t a, uint32_t b);
    virtual void ReplaceUnitId(uint32_t oldId, uint32_t newId);

    long Visit(ZVArchive& a);
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file);

    UWideString mName;
    std::vector<uint32_t> mUnits;
    uint32_t mOwners = 7;
    uint32_t mClassGroup = 0;
    uint32_t mUnitClass = 0;
    UWideString mMinimumCount{"1"};
    UWideString mMaximumCount{"1"};
    uint32_t mArea = 0;
    uint32_t mNearnessMode = 0;
    uint32_t mRelatedObject = 0;
    uint32_t mSourceObject = 0;
    uint32_t mAttribute = 0;
    int32_t mAttributeMinimum = 0;
    int32_t mAttributeMaximum = 0;
    uint32_t mVisibilityPlayers = 0;
    uint32_t mStateCode = 0;
    uint32_t mSelectionPlayers = 7;
    uint32_t mSerialNumber = 0;
    uint32_t mAreaTest = kNoTest;
    uint32_t mNearnessTest = kNoTest;
    uint32_t mAttributeTest = kNoTest;
    uint32_t mVisibilityTest = kNoTest;
    uint32_t mStateTest = kNoTest;
    uint32_t mSelectionTest = kNoTest;
    uint8_t mResolved = 1;
    uint8_t mDynamic = 1;
    uint8_t mAttributeAsPercent = 0;
    uint8_t mExcludeClass = 0;
    uint8_t mExcludeGroup = 0;
    uint8_t mExcludeSource = 0;
    uint8_t mExcludeOwners = 0;

private:
    bool Refresh(ZVScenarioManager& manager, bool keepDead, bool shuffle);
    bool Passes(ZVScenarioManager& manager, RTSUnit* unit, bool keepDead);
    void SetChained(ZVScenarioManager& manager, uint32_t ZVSMObject::*field, uint32_t n);
    std::vector<int32_t> Owners(ZVScenarioManager& manager) const;
    // The unit codes other than the hit points, with the amount drawn.
    static void SetOtherUnitAttribute(ZVScenarioManager& manager, uint32_t code, bool asPercent, ZVUnit& unit,
                                      int32_t amount, uint32_t operation);

    // Set while the refresh runs (not stored).
    bool mRefreshing = false;
};
