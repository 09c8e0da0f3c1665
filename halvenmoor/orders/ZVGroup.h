#pragma once
// Unit groups: the base of every set of units one player handles as a whole
// (moving groups, selections, hot-key groups). A group keeps its members in
// order with one reference each, a summary of the members' class category
// flags, a count of members per class, its formation, and the group path
// requests still waiting for the path search.
//
// Saved form (little-endian u32 each): formation kind (8 without one),
// member count n, n unit ids. A load keeps the ids apart from the members
// until ResolveLoadedUnits turns them into units; a count larger than the
// bytes left is refused before anything is read.
//
// Everything runs on the simulation thread; the results depend only on
// simulation state (every sort is the stable merge sort).

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "corvane/util/UReferenceCounter.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVFlagSet.h"

class FSFile;
class RTSPlayer;
class ZVComplexUnit;
class ZVFormation;
class ZVGroup;

// An automatic path request as groups see it: its id, its done flag and,
// when done, its route as tiles (start first). The path manager keeps its
// own request; whoever installs the services below hands the route over.
class ZVGroupAutoPathRequest : public UReferenceCounter {
public:
    uint32_t mId = 0;
    bool mDone = false;
    std::vector<std::pair<int32_t, int32_t>> mRoute;

    // Brings mDone and mRoute up to date with the search behind the
    // request; groups call it before they look at them.
    virtual void Refresh() {}

protected:
    ~ZVGroupAutoPathRequest() override = default;
};

// What groups ask of the path search and the map analysis. The defaults
// read the program's path analysis and world; the automatic requests exist
// once a game installs the path manager's (ZVInstallGroupPathRequests);
// until then no request is made.
struct ZVGroupPathServices {
    // One reference for the caller, or null.
    ZVGroupAutoPathRequest* (*mCreateAutoPathRequest)(uint32_t ownerNumber, int32_t startX, int32_t startY, int32_t goalX,
                                                 int32_t goalY, const ZVPathTerrainRules& access, int32_t movementKind,
                                                 int32_t cap, void* modifier, bool immediate) = nullptr;
    void (*mCancelRequest)(ZVGroupAutoPathRequest* request) = nullptr;
    // 0 off the map or outside the analysis.
    uint16_t (*mRegionIdAt)(int32_t tileX, int32_t tileY) = nullptr;
    // False when no path sub-sector lies at the tile.
    bool (*mSubSectorCentreAt)(int32_t tileX, int32_t tileY, int32_t& centreX, int32_t& centreY) = nullptr;
    uint16_t (*mPathAreaIdAt)(int32_t tileX, int32_t tileY) = nullptr;
    void (*mMapSize)(uint32_t& width, uint32_t& height) = nullptr;
    // The full unit of an id, or null.
    ZVComplexUnit* (*mFindUnit)(uint32_t id) = nullptr;
};
ZVGroupPathServices& ZVGetGroupPathServices();
// Back to the defaults.
void ZVResetGroupPathServices();

// The interface notices groups post (never waited for); null: none.
struct ZVGroupInterfaceHooks {
    void (*mPostInvalidateMainGame)() = nullptr;
    void (*mPostInvalidateMainGameLocked)() = nullptr;
    // Whether the group is the selection the local interface shows.
    bool (*mIsDisplayedSelection)(const ZVGroup& group) = nullptr;
    void (*mAddMiniMapMark)(ZVComplexUnit& unit) = nullptr;
    void (*mRemoveMiniMapMark)(ZVComplexUnit& unit) = nullptr;
    // The area-effect tile overlay of the displayed selection.
    void (*mUpdateAreaEffectOverlay)(const ZVGroup& group) = nullptr;
};
ZVGroupInterfaceHooks& ZVGetGroupInterfaceHooks();

// One unit or place in a pairing.
struct ZVGroupPoint {
    float mX = 0, mY = 0;
    float mLateral = 0, mDepth = 0;
    ZVComplexUnit* mUnit = nullptr;
    uint32_t mIndex = 0;
};

// A formation place: where a unit goes.
struct ZVGroupPlace {
    float mX = 0, mY = 0, mZ = 0;
    ZVComplexUnit* mUnit = nullptr;
    float mFacing = 0;
};

// Units that will share one path.
struct ZVGroupPathRequestSortingContainer {
    std::vector<ZVComplexUnit*> mUnits; // not counted
    ZVPathTerrainRules mAccess;         // kind 1
    int32_t mArea[4] = {0, 0, 0, 0};    // kind 1: left, top, right, bottom tiles
    uint16_t mRegionId = 0;             // kinds 2 and 3
    uint32_t mKind = 0; // 1 ground units of one access near one another, 2 flying, 3 buildings
};

// Sorts the units (from the last to the first) into containers; with the
// flag set a ground unit joins a container only within the distance limit
// (in tiles) of its area.
void ZVSortUnitsIntoPathContainers(const std::vector<ZVComplexUnit*>& units,
                                   std::vector<ZVGroupPathRequestSortingContainer>& containers, float limit,
                                   bool limitFlag);

// One path asked for a set of units.
class ZVGroupPathRequest {
public:
    ZVGroupPathRequest(std::vector<uint32_t> unitIds, ZVGroupAutoPathRequest* request, uint32_t extra);
    ZVGroupPathRequest(const ZVGroupPathRequest&) = delete;
    ZVGroupPathRequest& operator=(const ZVGroupPathRequest&) = delete;
    virtual ~ZVGroupPathRequest();
    // Tells the path search and lets go of the request.
    void Cancel();
    bool Lists(uint32_t id) const;

    std::vector<uint32_t> mUnitIds;
    ZVGroupAutoPathRequest* mRequest = nullptr; // one reference
    uint32_t mExtra = 0;
};

class ZVGroup : public UReferenceCounter {
public:
    explicit ZVGroup(RTSPlayer* owner);
    ZVGroup(const ZVGroup&) = delete;
    ZVGroup& operator=(const ZVGroup&) = delete;

    // Before the position, or at the end; one reference on the unit. No
    // test for a unit already there.
    virtual void InsertUnit(ZVComplexUnit* unit, size_t position);
    virtual void AddUnit(ZVComplexUnit* unit);
    // Reorders both lists so that units[i] goes to places[i].
    virtual void PairUnitsWithPlaces(std::vector<ZVGroupPoint>& units, std::vector<ZVGroupPoint>& places);
    // Every place names a unit on entry; the units are swapped among the
    // places by the pairing.
    virtual void AssignUnitsToPlaces(std::vector<ZVGroupPlace>& places);
    virtual void CancelPathRequest(uint32_t id);
    virtual bool ContainsUnit(const ZVComplexUnit* unit) const;
    virtual bool HasPathRequestForUnit(const ZVComplexUnit* unit) const;
    virtual ZVComplexUnit* GetUnit(size_t index) const { return index < mUnits.size() ? mUnits[index] : nullptr; }
    virtual size_t GetUnitCount() const { return mUnits.size(); }
    virtual long Load(FSFile& file);
    virtual void RecomputeClassFlags();
    virtual void RemoveAllUnits();
    virtual bool RemoveUnit(ZVComplexUnit* unit);
    // The loaded ids back to units (through AddUnit); ids naming no unit go.
    virtual long ResolveLoadedUnits(FSFile* file);
    virtual long Save(FSFile& file);
    virtual void RemoveInvalidUnits() {}
    virtual void ApplyGroupPath(ZVGroupPathRequest& request);
    virtual void OnUnitAdded(ZVComplexUnit* unit);
    virtual void ProcessCompletedPathRequests();

    void RemoveUnitAt(size_t position);
    ZVComplexUnit* GetFirstUnit() const { return GetUnitCount() > 0 ? GetUnit(0) : nullptr; }
    // Live members of the other group (valid flag set), formation shared.
    void CopyFrom(const ZVGroup& other);
    void SetFormation(ZVFormation* formation);
    ZVFormation* GetFormation() const { return mFormation; }
    // What the formation keeps between orders: its option and the heading
    // of the last order that faced it (a present byte, the option byte, the
    // heading as a float). A heading that is no number reads as 0.
    long SaveFormationState(FSFile& file) const;
    long LoadFormationState(FSFile& file);
    // The same for the checksum: 0 for no formation and for a formation as
    // it was made (option 1, heading 0).
    uint32_t GetFormationChecksum() const;
    // The members on the map; false (the box untouched) when none is.
    bool GetBoundingRectangle(float& left, float& top, float& right, float& bottom) const;
    ZVComplexUnit* HasUnitWithClassFlag(uint32_t bit) const;
    uint32_t CountMembersOfKind(int32_t kind) const;
    uint32_t CountMembersInUnitSet(int32_t set) const;
    // 0 for an empty group.
    uint16_t GetHighestRegionID() const;
    ZVPathTerrainRules GetCommonPathFlags() const;
    // One path for the container's units (nothing for an empty container).
    void RequestGroupPath(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                          const ZVGroupPathRequestSortingContainer& container);
    // The first pending request (in id order) that lists the unit, or null.
    ZVGroupPathRequest* FindPathRequestForUnit(const ZVComplexUnit* unit) const;

    RTSPlayer* GetOwner() const { return mOwner; }
    const ZVFlagSet& GetClassFlags() const { return mClassFlags; }
    const std::map<int32_t, uint32_t>& GetClassCounts() const { return mClassCounts; }
    const std::vector<uint32_t>& GetLoadedIds() const { return mLoadedIds; }
    const std::map<uint32_t, ZVGroupPathRequest*>& GetPendingPathRequests() const { return mPendingPathRequests; }

    static constexpr uint32_t kNoFormation = 8;

protected:
    ~ZVGroup() override;

    std::map<uint32_t, ZVGroupPathRequest*> mPendingPathRequests; // owned
    std::map<int32_t, uint32_t> mClassCounts;
    ZVFlagSet mClassFlags;
    std::vector<ZVComplexUnit*> mUnits; // one reference each
    RTSPlayer* mOwner = nullptr;
    ZVFormation* mFormation = nullptr; // one reference
    // Ids read by Load, waiting for ResolveLoadedUnits.
    std::vector<uint32_t> mLoadedIds;
};

// The kind code of the unit's class, -1 without one.
int32_t ZVGroupUnitKind(const ZVComplexUnit& unit);
// The unit as a formation lays it out.
struct ZVFormationUnit ZVMakeFormationUnit(ZVComplexUnit& unit);
