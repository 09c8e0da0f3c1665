#pragma once
// The in-game selection hot keys: numbered groups (create, add, recall) and
// the choice of units of a kind (buildings cycled by id, idle units, all of
// them). Selections change only through game messages; the counting of hot
// key use and the reading of the player's units happen under the world lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "corvane/ui/UIEvent.h"

class ZVMessage;

// A unit that may be chosen, and whether the selection already holds it.
struct ZVHKCandidate {
    uint32_t mUnitId = 0;
    bool mInSelection = false;
};

// The units a press chooses: all candidates in their order, or one: the
// next id above the highest one selected, wrapping to the smallest id not
// selected, and the smallest id when every candidate is selected.
std::vector<uint32_t> ZVHKChooseUnits(const std::vector<ZVHKCandidate>& candidates, bool selectAll);

// The messages of a choice: the first unit selected alone (unless adding),
// the others added in one message. Returns the unit the camera goes to (0:
// none: adding, all of them, or nothing chosen).
uint32_t ZVHKSendChoice(const std::vector<uint32_t>& chosen, bool addMode, bool selectAll, uint8_t owner);

struct ZVHotKeyServices {
    std::function<void(const ZVMessage&)> send;
    // Whether the add-to-selection key is down.
    std::function<bool()> addKeyDown;
    // Whether the local player's selection group holds the unit (read
    // under the world lock).
    std::function<bool(uint32_t unitId)> inSelection;
    // The camera goes to the unit at once (this machine only).
    std::function<void(uint32_t unitId)> centreOnUnit;
    // After an idle selection: the in-game form learns that the selection
    // changed, the pointer is the plain one again.
    std::function<void()> idleSelectionMade;
    // The camera's focus on the ground, brought onto the map (x, y).
    std::function<std::pair<float, float>()> cameraFocus;
    // A sound-table entry played once (this machine only).
    std::function<void(int32_t entry)> playSound;
};
ZVHotKeyServices& ZVGetHotKeyServices();

// What a unit-selection key looks at of one unit of the local player.
struct ZVHKUnitFacts {
    uint32_t mUnitId = 0;
    int32_t mHitPoints = 0;
    // Held inside another unit (off the map): the holder's id, 0 for none.
    bool mOnMap = true;
    uint32_t mHolderId = 0;
    bool mSecondStateFlag = false;
    int32_t mState = 0; // the behaviour script's state id
    int32_t mClassKind = 0;
    bool mClassFlag61 = false;
    bool mIsBuilding = false;
    // Its class is in unit set 469 (never idle military), in the key's own
    // unit set; the civilisation-specific defines that cover it.
    bool mInNonMilitarySet = false;
    bool mInKeysUnitSet = false;
    std::set<int32_t> mDefines;
};

// A unit-selection key: its unit set (kind 42), its kind (42 any unit, 4
// the town centres, else the define of that number), and whether it takes
// idle citizens, idle military and every match at once.
struct ZVHKUnitFilter {
    uint32_t mUnitSet = 0;
    uint32_t mKind = 42;
    bool mIdleCitizens = false;
    bool mIdleMilitary = false;
    bool mSelectAll = false;
};
inline constexpr int32_t kzvIdleState = 5000;
inline constexpr int32_t kzvWaitForOpenPositionState = 4026;
inline constexpr uint32_t kzvNonMilitaryUnitSet = 469;

// The unit a key takes for a unit (a held unit's holder in idle
// selections), or none.
std::optional<uint32_t> ZVHKCandidateOf(const ZVHKUnitFacts& unit, const ZVHKUnitFilter& filter);

// Selects units of the local player by the filter: one at a time (cycling
// by id, the camera going to it) or all of them; adding while the add key
// is down. Nothing matching sends nothing.
class ZVUIEHKUnitSelection : public UIEvent {
public:
    explicit ZVUIEHKUnitSelection(const ZVHKUnitFilter& filter) : mFilter(filter) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    const ZVHKUnitFilter& GetFilter() const { return mFilter; }

private:
    ZVHKUnitFilter mFilter;
};

// What the aircraft keys look at of one unit of the local player.
struct ZVHKAircraftFacts {
    uint32_t mUnitId = 0;
    int32_t mClassKind = 0;     // 3: airplane
    int32_t mCategory = 0;      // the class's unit type
    int32_t mSubCategory = 0;   // the class's category
    bool mAttributeFlag32 = false;
    int32_t mHitPoints = 0;
    int32_t mMaxHitPoints = 0;
    bool mFirstStateFlag = true;
    bool mSecondStateFlag = false;
    uint32_t mCarrierId = 0;    // 0: none
    int32_t mCurrentGoalType = 0; // 0: no goal, 1: move
    int32_t mMissionCounter = 0;
    bool mHeld = false;         // inside a holder
    // Its position, its holder's when held.
    float mX = 0.0f, mY = 0.0f;
    bool mInSelection = false;
};

// The aircraft kinds of the keys: bombers, atomic bombers, fighters and
// paratrooper transports.
inline constexpr uint32_t kzvAircraftKinds = 4;
// The refusal played when a key finds no aircraft.
inline constexpr int32_t kzvNoAircraftSound = 962;

// Whether an aircraft answers a key of `kind` (0 to 3), closest or all.
bool ZVHKAircraftQualifies(const ZVHKAircraftFacts& unit, uint32_t kind, bool selectAll);
// The aircraft a key takes: every qualifying one in order (all), or the one
// not yet selected nearest to the focus (the first of equals); none when
// nothing qualifies.
std::vector<uint32_t> ZVHKChooseAircraft(const std::vector<ZVHKAircraftFacts>& units, uint32_t kind, bool selectAll,
                                         float focusX, float focusY);

// Adds to the selection the local player's aircraft of a kind nearest the
// camera's focus, or all of them; with none the refusal sounds.
class ZVUIESelectClosestAircraft : public UIEvent {
public:
    ZVUIESelectClosestAircraft(uint32_t kind, bool selectAll) : mKind(kind), mSelectAll(selectAll) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetKind() const { return mKind; }
    bool GetSelectAll() const { return mSelectAll; }

private:
    uint32_t mKind;
    bool mSelectAll;
};

// Numbered groups: 0 create, 1 add the selection, 2 recall (with the select flag).
class ZVUIEHKGroup : public UIEvent {
public:
    enum Kind { kCreate, kAdd, kSelect };
    ZVUIEHKGroup(Kind kind, uint8_t group, bool select = false) : mKind(kind), mGroup(group), mSelect(select) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    Kind mKind;
    uint8_t mGroup;
    bool mSelect;
};
