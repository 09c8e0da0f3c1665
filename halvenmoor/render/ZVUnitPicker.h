#pragma once
// Which unit lies under a point of the screen, and which units lie inside a
// screen rectangle. Each frame the graphics thread registers every unit it
// draws, with its physical model exactly as drawn, and the viewport of that
// frame; queries from other threads test that snapshot, never the
// simulation. The status bit value 4 a candidate unit carries is display
// state: no saved record, checksum or simulation decision reads it.
//
// Lock: mLock (re-entrant) guards everything below. The graphics frame holds
// it from Reset through the last AddCandidate; the queries take it
// themselves; Reset, ClearCandidates and ReleaseCachedPicks take it too, so
// a caller without it never races a reader. Lock order: UI manager, world,
// picker.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GEPhysicalModel.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GEViewport.h"

class GEModel;
class GETransformation;
class RTSPlayer;
class TSCriticalSection;
class ZVUnit;
class ZVWorld;

// How units are ranked against each other at one point.
class ZVUPSelectCandidate {
public:
    virtual ~ZVUPSelectCandidate() = default;
    // A larger priority wins.
    virtual uint32_t GetPriority(const ZVUnit& unit, bool resourcePreference) const = 0;
    // True for the one priority the scheme gives to trees.
    virtual bool IsTreePriority(uint32_t priority) const = 0;
    // Whether the scheme takes the unit at all: one it leaves out is never
    // picked (a unit behind it may be). Every unit by default.
    virtual bool Takes(const ZVUnit&) const { return true; }
};

class ZVUPCPSMouseOver : public ZVUPSelectCandidate {
public:
    uint32_t GetPriority(const ZVUnit& unit, bool resourcePreference) const override;
    bool IsTreePriority(uint32_t priority) const override { return priority == 2; }
};

class ZVUPCPSTarget : public ZVUPSelectCandidate {
public:
    uint32_t GetPriority(const ZVUnit& unit, bool resourcePreference) const override;
    bool IsTreePriority(uint32_t priority) const override { return priority == 2; }
};

// The target screen that leaves out units whose class cannot be targeted
// (the picks of the calamities aimed only at targetable units).
class ZVUPCPSTargetable : public ZVUPCPSTarget {
public:
    bool Takes(const ZVUnit& unit) const override;
};

class ZVUPCPSLocal : public ZVUPSelectCandidate {
public:
    uint32_t GetPriority(const ZVUnit& unit, bool resourcePreference) const override;
    bool IsTreePriority(uint32_t priority) const override { return priority == 3; }
};

// What the picker reads of the game besides its candidates.
struct ZVUPGameFacts {
    bool mScenarioEditor = false;   // the world is in scenario-editor mode
    float mDisplayWidth = 1024.0f;  // the current display width in pixels
    RTSPlayer* mLocalPlayer = nullptr;
    uint32_t mFrameStartTime = 0;   // the graphics frame's start time
};

class ZVUnitPicker {
public:
    static constexpr uint32_t kDefaultCapacity = 1536;
    static constexpr uint8_t kCandidateStatusBit = 4;
    // A link chain longer than this (a damaged saved game's cycle) ends
    // where it is.
    static constexpr uint32_t kMaxLinks = 64;

    struct Candidate {
        GEPhysicalModel mModel;
        ZVUnit* mUnit = nullptr; // one reference held while in use
    };

    explicit ZVUnitPicker(uint32_t capacity = kDefaultCapacity);
    ZVUnitPicker(const ZVUnitPicker&) = delete;
    ZVUnitPicker& operator=(const ZVUnitPicker&) = delete;
    virtual ~ZVUnitPicker();

    // Empties the candidates and copies the game viewport.
    void Reset(const GEViewport& viewport);
    // The same with the game's main viewport.
    void Reset();
    // drawnModel: the model the frame draws the unit with, which stands for
    // the physical model of a unit that has none.
    void AddCandidate(ZVUnit* unit, const GETransformation& location, float opacity, float groundHeight,
                      GEModel* drawnModel = nullptr);
    void ClearCandidates();
    void ReleaseCachedPicks();

    // The unit under the pixel with one reference added, or null.
    ZVUnit* PickUnitAt(const GE2DPoint& pixel, bool resourcePreference, const ZVUPSelectCandidate& scheme);
    void RefreshPicks(const GE2DPoint& pixel, const ZVUPSelectCandidate& scheme);
    // The cached pick (refreshed when stale or forced), one reference added.
    ZVUnit* GetPickedUnit(const GE2DPoint& pixel, bool reserved, bool resourcePreference,
                          const ZVUPSelectCandidate& scheme, bool force);
    // Gives back the reference a pick added, under the lock: the frame's
    // reset releases the candidates' references to the same units, and a
    // unit's count is not interlocked.
    void ReleasePick(ZVUnit* unit);

    void GetUnitsInRectangle(const GERectangle& rectangle, uint32_t unitType, std::vector<uint32_t>& ids,
                             bool airOnly);
    // Callers hold the world read lock.
    void SelectUnitsInRectangle(const GERectangle& rectangle, const GE2DPoint& point, RTSPlayer* owner,
                                uint32_t unitType, std::vector<uint32_t>& ids, bool airOnly);
    void CollectUnitsInRectangle(const GERectangle& rectangle, const GE2DPoint& point, RTSPlayer* owner,
                                 uint32_t unitType, std::vector<uint32_t>& ids, bool airOnly);

    bool IsCandidateInFrustum(const Candidate& candidate, const std::vector<GE3DPlane>& planes) const;
    bool IsModelInFrustum(const GEModel* model, const GETransformation& m, unsigned long frame,
                          const std::vector<GE3DPlane>& planes) const;

    void SetIsInactive(bool inactive) { mIsInactive.store(inactive); }
    bool GetIsInactive() const { return mIsInactive.load(); }
    uint32_t GetCandidateCount() const { return mCandidateCount; }
    uint32_t GetCandidateCapacity() const { return mCandidateCapacity; }
    const Candidate& GetCandidate(uint32_t i) const { return mCandidates[i]; }
    TSCriticalSection* GetLock() const { return mLock; }

    // The game fills these (start-up installs it); without one the picker
    // sees no editor, a display 1024 pixels wide and no local player.
    static std::function<void(ZVUPGameFacts&)> sGameFacts;
    // The class's own footprint test of a pixel (classes with one).
    static std::function<bool(const ZVUnit&, const GE2DPoint&, bool& accepts)> sFootprintPick;
    // The world's nearest-on-screen query: the index in `buildings` of the
    // one closest to the point (the first on equal distance).
    static std::function<size_t(const std::vector<ZVUnit*>& buildings, const GE2DPoint& point)> sNearestOnScreen;

    // The unit reached from the unit along the links of full units.
    static ZVUnit* FollowLinks(ZVUnit* unit);
    // Sets or clears the mask bits of the unit's status byte.
    static void SetStatusBits(ZVUnit& unit, uint8_t mask, bool on);

    // Whether the unit is live: a full unit, hit points above 0, an owner
    // other than nature.
    static bool IsLive(const ZVUnit& unit);
    // Whether the owner is neither the local player nor allied with it.
    static bool IsForeign(const ZVUnit& unit);

private:
    ZVUPGameFacts Facts() const;
    // An owned copy of a cached pick replaced by `unit`.
    static void Replace(ZVUnit*& slot, ZVUnit* unit);

    GEViewport mViewport;
    TSCriticalSection* mLock = nullptr;
    ZVUnit* mResourceBiasedPick = nullptr;
    ZVUnit* mPlainPick = nullptr;
    Candidate* mCandidates = nullptr;
    uint32_t mCandidateCapacity;
    uint32_t mCandidateCount = 0;
    uint32_t mPickExpiryTime = 0;
    std::atomic<bool> mIsInactive{true};
};

// What a click or a band on the screen picks of the world (through the unit
// picker, which must hold the drawn units): the local player's units in the
// rectangle that match the mode, by ascending id; when it holds none of
// them, the one unit of any owner there (the one nearest to the point when
// there are several), if it has hit points. The player becomes the owner's
// table index (it starts as the local player's). Flag 1 asks for flying
// units only. Nothing is picked without a picker.
inline constexpr uint32_t kzvPickFlyingOnly = 1;
void ZVPickUnits(const ZVWorld& world, const GERectangle& rectangle, const GE2DPoint& point, uint32_t mode,
                 std::vector<uint32_t>& ids, uint32_t& player, uint32_t flags);
