#pragma once
// A scenario area: a set of map tiles named for objects and effects. Kind 0
// is a rectangle (left <= x <= right, bottom <= y <= top, bottom the smaller
// y), kind 1 the map region of its anchor tile, kind 2 the town territory
// that holds the anchor. An area may be combined with another one (union,
// intersection, difference, exclusive or). Areas 0 (anchor -10000: not on
// the map) and 1 (anchor -1: anywhere on the map) are built in.
//
// A chain of links read from a file may return to an area already in it:
// the tests and tile builds walk a link only once per chain.

#include <cstdint>
#include <set>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMStream.h"

class FSFile;
class RTSUnit;
class ZVScenarioManager;

struct ZVSMTile {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ZVSMTile&) const = default;
    // y ascending, then x descending.
    bool operator<(const ZVSMTile& o) const { return y != o.y ? y < o.y : x > o.x; }
};

class ZVSMArea {
public:
    enum Kind : uint32_t { kRectangle = 0, kRegion = 1, kTown = 2 };
    enum Combination : uint32_t { kAlone = 0, kUnion = 1, kIntersection = 2, kDifference = 3, kExclusiveOr = 4 };
    static constexpr int32_t kOffMap = -10000;
    static constexpr int32_t kCacheTime = 3000;

    ZVSMArea() = default;
    ZVSMArea(const ZVSMArea& other) { *this = other; }
    // Copies everything but the caches.
    ZVSMArea& operator=(const ZVSMArea& other);
    virtual ~ZVSMArea() = default;

    bool IsOffMap() const { return mAnchorX == kOffMap || mAnchorY == kOffMap; }
    bool IsAnywhere() const { return mAnchorX < 0 || mAnchorY < 0; }
    bool IsLinkedTo(uint32_t n) const { return mCombination != kAlone && mLinkedArea == n; }

    // Stores the rectangle with the smaller values as left and bottom.
    void SetRectangle(float x1, float y1, float x2, float y2);
    void SetAnchor(int32_t x, int32_t y);
    // Sets the link unless it would close a chain back to this area.
    void SetLinkedArea(ZVScenarioManager& manager, uint32_t n);

    bool ContainsUnit(ZVScenarioManager& manager, const RTSUnit* unit);
    bool ContainsTile(ZVScenarioManager& manager, ZVSMTile tile);
    void GetTiles(ZVScenarioManager& manager, std::vector<ZVSMTile>& out);
    void GetCenter(ZVScenarioManager& manager, ZVSMTile& out);
    // Forgets the built tiles and the centre.
    void ResetCache();

    virtual void Remap(const ZVSMIndexTable& table) { ZVSMRemap(mLinkedArea, table); }
    virtual void ReplaceReference(uint32_t a, uint32_t b) { ZVSMReplace(mLinkedArea, a, b); }

    long Visit(ZVArchive& a);
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file);

    UWideString mName;
    UWideString mSecondText;
    int32_t mAnchorX = 0;
    int32_t mAnchorY = 0;
    float mTop = 0.0f, mLeft = 0.0f, mRight = 0.0f, mBottom = 0.0f;
    std::vector<ZVSMTile> mTiles;
    int32_t mCenterX = kOffMap;
    int32_t mCenterY = kOffMap;
    uint32_t mKind = kRectangle;
    int32_t mCacheTime = -kCacheTime;
    uint32_t mSerialNumber = 0;
    uint32_t mLinkedArea = 0;
    uint32_t mCombination = kAlone;
    uint8_t mRectangleSet = 0;
    uint8_t mAnchorSet = 0;

private:
    // The linked area when the link counts and the chain has not met it.
    ZVSMArea* GetLink(ZVScenarioManager& manager, std::set<const ZVSMArea*>& seen);
    bool ContainsTile(ZVScenarioManager& manager, ZVSMTile tile, std::set<const ZVSMArea*>& seen);
    void GetTiles(ZVScenarioManager& manager, std::vector<ZVSMTile>& out, std::set<const ZVSMArea*>& seen);
    bool OwnTest(ZVScenarioManager& manager, ZVSMTile tile) const;
};
