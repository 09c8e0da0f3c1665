// Placement ghosts: snapping, the per-tile validity grid, turning, the saved
// form and the world's list of ghosts.
#include "halvenmoor/units/ZVGhostUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr float kPi = 3.14159265f;

// Shared by all ghosts. While it is null, Load finds no player and refuses the record.
ZVGhostUnit::PlayerLookup gPlayerLookup = nullptr;
ZVGhostUnit::TileTest gTileTest = nullptr;

ZVMap* Map() { return ZVGetUnitServices().mMap; }

// The signs are tested before the casts, since -1 would become a huge unsigned index.
RTSTile* TileAt(int32_t x, int32_t y)
{
    ZVMap* map = Map();
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt((unsigned long)x, (unsigned long)y);
}

// Halves go towards positive infinity: 2.5 gives 3 and -1.5 gives -1, where std::round would give
// -2.
int32_t Round(float v) { return int32_t(std::floor(v + 0.5f)); }

bool HoldsOwnWall(const RTSTile& tile, const RTSPlayer* player)
{
    for (RTSTUnitList* n = tile.GetUnitList(); n != nullptr; n = n->mNext) {
        const auto* u = dynamic_cast<const ZVUnit*>(n->mUnit);
        if (u != nullptr && u->GetOwner() == player && u->GetClass() != nullptr && u->GetClass()->mClassFlags.Test(26))
            return true;
    }
    return false;
}

// The player and the class make no difference here, so even a unit of the player's own blocks the
// tile.
bool DefaultTileTest(const RTSPlayer*, const ZVUnitClass&, int32_t x, int32_t y)
{
    const RTSTile* tile = TileAt(x, y);
    return tile != nullptr && tile->GetUnitList() == nullptr;
}

} // namespace

// Reset comes first because it would wipe the display and resource values chosen below by class.
// It leaves mClass and mPlayer alone.
ZVGhostUnit::ZVGhostUnit(int32_t classId, RTSPlayer* player)
{
    Reset();
    mClass = ZVGetUnitClass(classId);
    mPlayer = player;
    if (classId == 1593) {
        mDisplayValue = 1;
        mDisplayMode = 0;
    }
    if (mClass != nullptr && mClass->mKind == 24) mResourceSet = mClass->mMinerUnitSet;
}

void ZVGhostUnit::Reset()
{
    mTransformation = GETransformation();
    mOffsetX = mOffsetY = 0.0f;
    for (float& h : mHeights) h = 0.0f;
    for (uint8_t& v : mValidity) v = 0;
    mHeading = 0.0f;
    mTileX = mTileY = 0;
    mDisplayValue = 0;
    mDisplayMode = 7;
    mResourceSet = 0;
    mExtraValue = 0;
    mValid = false;
}

void ZVGhostUnit::SetPlayerLookup(PlayerLookup lookup) { gPlayerLookup = lookup; }
void ZVGhostUnit::SetTileTest(TileTest test) { gTileTest = test; }

ZVGhostUnit::TileTest ZVGhostUnit::GetTileTest() { return gTileTest; }

void ZVGhostUnit::AddToChecksum(ESChecksum& checksum) const
{
    char text[160];
    const uint32_t number = mPlayer != nullptr ? mPlayer->GetPlayerNumber() : 0;
    std::snprintf(text, sizeof text, "The Ghost Unit Player Number was: %d", int(number));
    checksum.AddChecksum(UWideString(text), number);
    std::snprintf(text, sizeof text, "The Object Type was %s",
                  mClass != nullptr ? static_cast<const char*>(mClass->mName) : "");
    checksum.AddChecksum(UWideString(text), mClass != nullptr ? uint32_t(mClass->mId) : 0u);
}

// A missing class or player is written as all ones, so the record keeps its length. Position,
// heading and validity are not saved.
long ZVGhostUnit::Save(uint32_t, uint32_t, FSFile& file) const
{
    FSFieldWriter w(file);
    const uint32_t classId = mClass != nullptr ? uint32_t(mClass->mId) : 0xFFFFFFFFu;
    const uint32_t number = mPlayer != nullptr ? mPlayer->GetPlayerNumber() : 0xFFFFFFFFu;
    w(classId)(number);
    return w.GetResult();
}

// Class and player are set only once both are found, so a failure never leaves one without the
// other. Position, heading and grid stay as they were; IsValid speaks for the loaded class only
// after a MoveTo.
long ZVGhostUnit::Load(uint32_t, uint32_t, FSFile& file)
{
    FSFieldReader r(file);
    uint32_t classId = 0, number = 0;
    r(classId)(number);
    mClass = nullptr;
    mPlayer = nullptr;
    if (const long result = r.GetResult(); result != 0) return result;
    // The saved numbers are checked here: a class id out of the table or
    // not loaded, or no player of the world with that number, is bad data.
    ZVUnitClass* c = classId <= uint32_t(kzvMaxUnitClassId) ? ZVGetUnitClass(int32_t(classId)) : nullptr;
    RTSPlayer* p = gPlayerLookup != nullptr ? gPlayerLookup(number) : nullptr;
    if (c == nullptr || p == nullptr) return kResolveFailed;
    mClass = c;
    mPlayer = p;
    return 0;
}

// Sides 1 and 3 give 1.0, side 4 gives 2.5 and side 5 gives 2.0. UpdatePlacementValidity drops the
// fraction, so side 4 starts two tiles before the reference tile.
float ZVGhostUnit::GetCentreOffset(int32_t side)
{
    if (side < 2) return 1.0f;
    if (side % 2 == 0) return 0.5f + float(side / 2);
    return float(side / 2);
}

// Must choose the same tile as SnapPoint, or the grid would be tested beside the drawn ghost. With
// an even side, x = 4.3 gives tile 5. On a map 64 tiles wide x = 63.2 gives 64, where there is no
// tile, so both axes are rounded instead and x becomes 63.
void ZVGhostUnit::TileOfPoint(float x, float y, int32_t& tileX, int32_t& tileY) const
{
    const int32_t side = mClass != nullptr ? mClass->mTileSize : 1;
    if (side % 2 == 0) {
        tileX = int32_t(std::ceil(x));
        tileY = int32_t(std::ceil(y));
        if (TileAt(tileX, tileY) == nullptr) {
            tileX = Round(x);
            tileY = Round(y);
        }
    } else {
        tileX = Round(x);
        tileY = Round(y);
    }
}

void ZVGhostUnit::SnapPoint(float x, float y, float& outX, float& outY, float& outZ) const
{
    const int32_t side = mClass != nullptr ? mClass->mTileSize : 1;
    if (side % 2 == 0) {
        int32_t tx = int32_t(std::ceil(x)), ty = int32_t(std::ceil(y));
        if (TileAt(tx, ty) == nullptr) {
            tx = Round(x);
            ty = Round(y);
        }
        // This is the middle of an even footprint: 4.3 gives tile 5 and then 4.5, and side 4
        // covers tiles 3 to 6, centred on 4.5.
        outX = float(tx) - 0.5f;
        outY = float(ty) - 0.5f;
    } else {
        outX = float(Round(x));
        outY = float(Round(y));
    }
    GE3DPoint p(outX, outY, 0.0f);
    if (ZVMap* map = Map()) map->SnapPointToTerrain(p);
    outZ = p.GetZ() < 0.0f ? 0.0f : p.GetZ();
    // Class 359 keeps the height it already has, so what RaiseFirst added survives the next move.
    if (mClass != nullptr && mClass->mId == 359) outZ = mTransformation.GetZ();
}

// The tile is set first because the tested rectangle is laid around it. SnapPoint runs before the
// transformation is written, as it may read the old height.
void ZVGhostUnit::MoveTo(float x, float y)
{
    TileOfPoint(x, y, mTileX, mTileY);
    float sx = 0, sy = 0, sz = 0;
    SnapPoint(x, y, sx, sy, sz);
    mTransformation.SetOrientationYPR(mHeading, 0.0f, 0.0f);
    mTransformation.SetPosition(sx, sy, sz);
    UpdatePlacementValidity();
    if (TileAt(mTileX, mTileY) == nullptr) mValid = false;
}

// The largest side that can pass is 11, which tests 12 tiles each way; side 12 reaches index 12
// and is refused. Without a class the ghost is invalid and its grid stays empty.
bool ZVGhostUnit::UpdatePlacementValidity()
{
    for (uint8_t& v : mValidity) v = 0;
    for (float& h : mHeights) h = 0.0f;
    mValid = false;
    if (mClass == nullptr) return false;
    const int32_t side = mClass->mTileSize;
    int32_t x0 = mTileX, y0 = mTileY, x1 = x0 + 1, y1 = y0 + 1;
    if (side >= 2) {
        // Side 3 at tile 10 gives h = 1, so tiles 9 to 12 are tested and 9 to 11 count.
        const int32_t h = int32_t(GetCentreOffset(side));
        x0 = mTileX - h;
        y0 = mTileY - h;
        x1 = x0 + side;
        y1 = y0 + side;
    }
    const TileTest test = gTileTest != nullptr ? gTileTest : DefaultTileTest;
    bool valid = true;
    // Every tile of the rectangle, both ends included; the last row and
    // column are tested but do not count. A rectangle larger than the grid
    // writes no cell outside it and is refused.
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y) {
            const int32_t i = x - x0, j = y - y0;
            const bool counts = x < x1 && y < y1;
            if (i >= kGridSide || j >= kGridSide) {
                valid = false;
                continue;
            }
            const size_t cell = size_t(i * kGridSide + j);
            const RTSTile* tile = TileAt(x, y);
            bool ok = false;
            if (tile != nullptr) {
                // A class with flag 26 may also go where the test says no, if a unit with that
                // flag and the same owner stands there.
                ok = test(mPlayer, *mClass, x, y) || (mClass->mClassFlags.Test(26) && HoldsOwnWall(*tile, mPlayer));
                const uint32_t kind = tile->GetTerrainKind();
                // Refused tiles get a height too; a cell off the map keeps 0.
                mHeights[cell] = kind == 1 || kind == 10 ? 0.0f : tile->GetElevation();
            }
            mValidity[cell] = ok ? 1 : 0;
            if (!ok && counts) valid = false;
        }
    // A building of the shore must touch land as well: without enough ground
    // on the rectangle's border none of its own tiles shows as good.
    constexpr uint32_t kShoreBuildingFlag = 44;
    if (mClass->mClassFlags.Test(kShoreBuildingFlag) &&
        ZVUUCountLandTilesOnBorder(x0, y0, x1, y1) < kzvShoreLandTiles) {
        // Only cells that count are blanked; the extra row and column keep their results. The
        // minimum keeps a large side inside the arrays.
        for (int32_t i = 0; i < std::min(x1 - x0, kGridSide); ++i)
            for (int32_t j = 0; j < std::min(y1 - y0, kGridSide); ++j) mValidity[size_t(i * kGridSide + j)] = 0;
        valid = false;
    }
    mValid = valid;
    return mValid;
}

// The position is read first and put back last, so the ghost turns on the spot. Validity is not
// tested again.
void ZVGhostUnit::SetHeading(float heading)
{
    mHeading = heading;
    GE3DPoint at;
    mTransformation.GetPosition(at);
    mTransformation.SetOrientationYPR(heading, 0.0f, 0.0f);
    mTransformation.SetPosition(at);
}

void ZVGhostUnit::Rotate()
{
    if (mClass == nullptr || !mClass->IsNotWallPart()) return;
    float heading = mHeading + kPi / 2;
    // From 0 the turns give pi/2, pi, -pi/2 and 0 again, before the class snaps them. A sum of
    // exactly pi is kept.
    if (heading > kPi) heading = -kPi / 2;
    SetHeading(mClass->SnapPlacementAngle(heading));
}

// The list owns the ghost. The reference survives later additions, because the vector holds
// pointers, but ends with Clear or the next Create without keep. Class 359 ignores the heading and
// stays at 0.
ZVGhostUnit& ZVGhostList::Create(int32_t classId, RTSPlayer* player, float heading, bool keep)
{
    TSSectionHold hold(mLock);
    if (!keep) mGhosts.clear();
    mGhosts.push_back(std::make_unique<ZVGhostUnit>(classId, player));
    ZVGhostUnit& ghost = *mGhosts.back();
    if (classId != 359) {
        if (!keep && ghost.GetClass() != nullptr) heading = ghost.GetClass()->SnapPlacementAngle(heading);
        ghost.SetHeading(heading);
    }
    mRotationLocked = keep;
    return ghost;
}

// Each ghost turns about its own position; the offsets between ghosts are not turned.
void ZVGhostList::RotateAll()
{
    TSSectionHold hold(mLock);
    for (auto& g : mGhosts) g->Rotate();
}

// The first ghost is the anchor, so its own offset is ignored. Zero means every ghost can be
// placed, but an empty list gives zero too.
uint32_t ZVGhostList::UpdateAll(float x, float y)
{
    TSSectionHold hold(mLock);
    uint32_t invalid = 0;
    for (size_t i = 0; i < mGhosts.size(); ++i) {
        ZVGhostUnit& g = *mGhosts[i];
        const float px = i == 0 ? x : x + g.mOffsetX, py = i == 0 ? y : y + g.mOffsetY;
        g.MoveTo(px, py);
        if (!g.IsValid()) ++invalid;
    }
    return invalid;
}

// For classes other than 359 the raise lasts only until the next UpdateAll, because MoveTo takes
// the height from the terrain again.
void ZVGhostList::RaiseFirst(float dz)
{
    TSSectionHold hold(mLock);
    if (mGhosts.empty()) return;
    GETransformation& t = mGhosts.front()->mTransformation;
    t.SetPosition(t.GetX(), t.GetY(), t.GetZ() + dz);
}

void ZVGhostList::Clear()
{
    TSSectionHold hold(mLock);
    mGhosts.clear();
}

size_t ZVGhostList::GetCount() const
{
    TSSectionHold hold(mLock);
    return mGhosts.size();
}
