#pragma once
// Markers on the ground where the local player's selected units' orders
// lead: the rally points of a selected building and, in shift mode, the
// queued orders of selected units. The markers are ordinary effect
// instances of the game's effect manager that are never saved; from tick to
// tick they move with their goals instead of being made again, all markers
// of one effect class animate in step, and markers of deselected units or
// finished goals go at the next update.
//
// This is presentation: it reads the local player's selection, and nothing
// of the simulation reads a marker, its id or the effect id counter, so two
// machines with different selections stay in step.

#include <cstdint>
#include <map>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/util/UWideString.h"

class RTSEffect;
class RTSEffectManager;
class ZVFXManager;

// One goal that shows a marker: its type and where its marker stands.
struct ZVGoalMarkerGoal {
    uint32_t mType = 0;
    GE3DPoint mPosition;
    // What the source compares to tell two goals apart (the goal object).
    const void* mGoal = nullptr;
};

// One marker kind of a selected unit: 0 the queued orders, 1 to 4 the rally
// goals; the class from the unit's looks (null: the default marker).
struct ZVGoalMarkerKind {
    uint32_t mKind = 0;
    RTSEffect* mClass = nullptr;
    std::vector<ZVGoalMarkerGoal> mGoals; // the valid goals, in list order
};

struct ZVGoalMarkerUnit {
    uint32_t mID = 0;
    const void* mUnit = nullptr;
    std::vector<ZVGoalMarkerKind> mKinds;
};

// Where the markers come from: the world answers from the local player's
// selection; tests answer from tables.
class ZVGoalMarkerSource {
public:
    virtual ~ZVGoalMarkerSource() = default;
    // The selected units in selection order with their kinds and goals.
    virtual void CollectSelection(std::vector<ZVGoalMarkerUnit>& units) = 0;
    // Whether goal a of unit u stands for the same order as goal b of unit v.
    virtual bool IsSameGoal(const ZVGoalMarkerUnit& u, const ZVGoalMarkerGoal& a, const ZVGoalMarkerUnit& v,
                            const ZVGoalMarkerGoal& b) = 0;
    // Raises the point onto the terrain where the ground is higher.
    virtual void LiftOntoTerrain(GE3DPoint&) {}
};

class ZVGraphicalGoalManager {
public:
    ZVGraphicalGoalManager() = default;
    ZVGraphicalGoalManager(const ZVGraphicalGoalManager&) = delete;
    ZVGraphicalGoalManager& operator=(const ZVGraphicalGoalManager&) = delete;
    virtual ~ZVGraphicalGoalManager();

    // The default marker class by name (one reference held, and its media
    // while the program has a model manager); a missing class leaves no
    // default.
    void LoadDefaultMarker(RTSEffectManager* cache, const UWideString& name);
    // For tests and a class made elsewhere: one reference is taken.
    void SetDefaultMarker(RTSEffect* marker);
    RTSEffect* GetDefaultMarker() const { return mDefaultMarker; }
    // Removes every marker from the manager (when given), empties the tables
    // and the animation clocks and lets the default class go.
    void RemoveAllMarkers(ZVFXManager* effects);
    // Once a simulation tick of tickMs.
    void Update(ZVFXManager& effects, ZVGoalMarkerSource& source, uint32_t tickMs);

    // The markers of the last update, by class (tests and diagnostics).
    const std::map<RTSEffect*, std::vector<uint32_t>>& GetMarkers() const { return *mCurrent; }
    size_t GetMarkerCount() const;
    // The animation clock of a class: counter and period (0, 0 when none).
    std::pair<uint32_t, uint32_t> GetAnimationClock(RTSEffect* effect) const;

private:
    using Table = std::map<RTSEffect*, std::vector<uint32_t>>;
    uint32_t MakeMarker(ZVFXManager& effects, RTSEffect* effect, const GE3DPoint& at, uint32_t unitID);
    // Moves a marker's parts to the point with the class's animation frame;
    // false when the marker is gone.
    bool MoveMarker(ZVFXManager& effects, uint32_t id, const GE3DPoint& at, uint32_t counter);
    void ReleaseClocks();
    void DropDefaultMarker();

    Table mTableA;
    Table mTableB;
    Table* mCurrent = &mTableA;
    Table* mSpare = &mTableB;
    // One clock per marker class (each holds one reference on its class).
    std::map<RTSEffect*, std::pair<uint32_t, uint32_t>> mAnimation;
    RTSEffect* mDefaultMarker = nullptr;
    bool mDefaultMediaLoaded = false;
};

// The markers of the running game: the local player's selection.
ZVGoalMarkerSource& ZVGetWorldGoalMarkerSource();
