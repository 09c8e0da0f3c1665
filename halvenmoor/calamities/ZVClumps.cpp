/*
 * Lays out clumps of tiles one small step at a time. Step looks at the current clump's count,
 * target and frontier and does one thing: places the centre, grows by one tile, seeks the next
 * centre, or splits off the rest of a clump that is boxed in. Initialize has to come first,
 * because it sizes the per-clump lists; without it the first Step ends the layout. The generators
 * are shared by all steps, so adding, dropping or reordering a draw changes the layout from there
 * on.
 */
#include "halvenmoor/calamities/ZVClumps.h"

#include <algorithm>
#include <cmath>

#include "corvane/util/UMFastMath.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kRestrideAfter = 300;
// The larger part of a unit vector lies between about 0.707 and 1, so times this it rounds to a
// walk of 1 or 2 tiles, whichever way it points.
constexpr float kWalkStep = 1.99999f;
constexpr uint32_t kMostSteps = 1000;

float Cos(float a) { return a == 0.0f ? 1.0f : UMCosFullFunction(a); }
float Sin(float a) { return UMCosFullFunction(kHalfPi - a); }

float Draw(URandom& random) { return float(double(random.NextInSeries()) / double(URandom::kModulus)); }

// The vector at unit length (a zero vector stays as it is).
void Normalise(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length == 0.0f) return;
    x = x / length;
    y = y / length;
}

} // namespace

// Members are initialised in the order they are declared, so the value is drawn before the stride;
// swapping the declarations would swap the draws.
ZVClumps::AngleSeries::AngleSeries(URandom& random) : mRandom(random), mValue(Draw(random)), mStride(Draw(random)) {}

float ZVClumps::AngleSeries::Next()
{
    if (mCounter == kRestrideAfter) {
        mCounter = 0;
        // Here the stride is drawn before the value, the reverse of the constructor. Each search
        // builds its own series, so with the default limit of 100 tries this is not reached.
        mStride = float(mRandom.Generate());
        mValue = float(mRandom.Generate());
        return mValue;
    }
    ++mCounter;
    // The sum is not wrapped back below 1; as an angle it just goes round further. The first value
    // drawn is never returned without a stride added.
    mValue = mValue + mStride;
    return mValue;
}

// Grids, generators and radii are held by reference, so the context and the radii must outlive the
// layout, and placing tiles or splitting clumps changes the caller's copies.
ZVClumps::ZVClumps(ZVClumpContext& context, ZVClumpGrid& blocked, float spread, uint32_t clumpCount,
                   uint32_t tilesPerClump, std::vector<uint32_t>& radii)
    : mAllowedGrid(context.mPlantable), mOccupiedGrid(blocked), mClumpRadii(radii),
      mDirectionRandom(context.mDirectionRandom), mFrontierRandom(context.mFrontierRandom), mContext(context),
      mSpread(spread), mMaxY(context.mHeight), mSize(context.mSize), mMaxX(context.mWidth),
      mTilesPerClump(tilesPerClump), mClumpCount(clumpCount)
{
}

// Tiles are centred on whole coordinates and halves go up: 2.5 gives 3, -0.5 gives 0.
int32_t ZVClumps::TileOf(float c) { return int32_t(std::floor(c + 0.5f)); }

uint32_t ZVClumps::FrontierIndex(double draw, uint32_t n)
{
    // Rounding makes the ends uneven: with n = 4, index 0 needs a draw below 0.125, while 0.625
    // and up gives 3. n must be above 0, which GrowFromFrontier checks first.
    const auto i = uint32_t(std::floor(draw * double(n) + 0.5));
    return i >= n ? n - 1 : i;
}

bool ZVClumps::Initialize(const ZVClumpPoint& start)
{
    mClumpCenters.assign(mClumpCount, ZVClumpPoint{});
    mClumpCounts.assign(mClumpCount, 0);
    mClumpTargets.assign(mClumpCount, mTilesPerClump);
    if (!mClumpCenters.empty()) mClumpCenters[0] = start;
    const bool found = ChooseDirection();
    mInitialized = true;
    return found;
}

bool ZVClumps::HasFreeNeighbour(int32_t x, int32_t y) const
{
    return IsFree(x, y + 1) || IsFree(x, y - 1) || IsFree(x + 1, y) || IsFree(x - 1, y);
}

bool ZVClumps::GetNeighbourInDirection(int32_t direction, int32_t x, int32_t y, int32_t& outX, int32_t& outY) const
{
    static constexpr int32_t kStep[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    if (direction < 0 || direction > 3) return false;
    const int32_t nx = x + kStep[direction][0], ny = y + kStep[direction][1];
    if (!IsPlantable(nx, ny)) return false;
    outX = nx;
    outY = ny;
    return true;
}

bool ZVClumps::ChooseDirection()
{
    if (mCurrentClump >= mClumpCenters.size()) return false;
    const ZVClumpPoint c = mClumpCenters[mCurrentClump];
    // Looks one tile beyond the clump's radius, for a tile that is free and has a free side.
    const float length = RadiusOf(mCurrentClump) + 1.0f;
    AngleSeries angles(mDirectionRandom);
    for (uint32_t attempt = 0; attempt < mContext.mSearchLimit; ++attempt) {
        const float theta = angles.Next() * kTwoPi - kPi;
        const float dx = length * Cos(theta), dy = length * Sin(theta);
        mDirection = GEVector(dx, dy, 0.0f);
        const int32_t x = TileOf(c.x + dx), y = TileOf(c.y + dy);
        if (IsPlantable(x, y) && HasFreeNeighbour(x, y)) {
            float nx = dx, ny = dy;
            Normalise(nx, ny);
            mDirection = GEVector(nx, ny, 0.0f);
            return true;
        }
    }
    return false;
}

bool ZVClumps::PlaceAt(const ZVClumpPoint& p)
{
    const int32_t x = TileOf(p.x), y = TileOf(p.y);
    if (!IsPlantable(x, y)) return false;
    // The old frontier goes only once the tile is accepted, so that the new clump grows from its
    // own tiles alone.
    ClearFrontier();
    mClumpCenters[mCurrentClump] = p;
    MarkPlaced(x, y, true);
    return true;
}

void ZVClumps::MarkPlaced(int32_t x, int32_t y, bool mark)
{
    // The cell is set before the tests below, which read the grid: a neighbour that has just lost
    // its last free side must leave the frontier.
    if (mark) mOccupiedGrid.Set(x, y, 1);
    mPlacedPoints.push_back({float(x), float(y)});
    ++mClumpCounts[mCurrentClump];
    if (HasFreeNeighbour(x, y)) mFrontier.push_back({x, y});
    const ZVClumpTile around[4] = {{x, y + 1}, {x, y - 1}, {x + 1, y}, {x - 1, y}};
    for (const ZVClumpTile& n : around)
        if (IsOccupied(n.x, n.y) && !HasFreeNeighbour(n.x, n.y))
            mFrontier.erase(std::remove(mFrontier.begin(), mFrontier.end(), n), mFrontier.end());
}

bool ZVClumps::GrowFromFrontier()
{
    if (mFrontier.empty()) return false;
    const uint32_t i = FrontierIndex(mFrontierRandom.Generate(), uint32_t(mFrontier.size()));
    auto d = int32_t(std::floor(mFrontierRandom.Generate() * 4.0 + 0.5));
    if (d == 4) d = 3;
    const ZVClumpTile entry = mFrontier[i];
    for (int side = 0; side < 4; ++side) {
        int32_t nx = 0, ny = 0;
        if (GetNeighbourInDirection(d, entry.x, entry.y, nx, ny)) {
            MarkPlaced(nx, ny, true);
            return true;
        }
        // Goes on to the next side round the tile: a start of 3 tries 3, 0, 1, 2.
        d = (d + 1) % 4;
    }
    mFrontier.erase(mFrontier.begin() + i);
    return false;
}

bool ZVClumps::FindNextCenter()
{
    if (mCurrentClump + 1 >= mClumpCenters.size()) return false;
    const ZVClumpPoint c = mClumpCenters[mCurrentClump];
    const float r = RadiusOf(mCurrentClump);
    // The direction is scaled in place, so a failed search leaves it changed; Step has
    // ChooseDirection set it anew before another try.
    mDirection = GEVector(mDirection.GetX() * r, mDirection.GetY() * r, 0.0f);
    const float dx = mDirection.GetX(), dy = mDirection.GetY();
    AngleSeries angles(mDirectionRandom);
    for (uint32_t attempt = 0; attempt < mContext.mSearchLimit; ++attempt) {
        // The spread scales the turn away from the last direction: 0 goes straight on, 1 allows a
        // turn either way up to a half circle and beyond as the series grows.
        const float theta = (angles.Next() * kTwoPi - kPi) * mSpread;
        const float cs = Cos(theta), sn = Sin(theta);
        const float tx = dx * cs - dy * sn, ty = dx * sn + dy * cs;
        // A target below 0 is folded back: -3.2 becomes tile 3.
        int32_t x = TileOf(std::fabs(c.x + tx)), y = TileOf(std::fabs(c.y + ty));
        float sx = tx, sy = ty;
        Normalise(sx, sy);
        sx = sx * kWalkStep;
        sy = sy * kWalkStep;
        int32_t stepX = 0, stepY = 0;
        // The walk follows only the longer axis, y when both are equal.
        if (std::fabs(sx) <= std::fabs(sy)) stepY = TileOf(sy);
        else stepX = TileOf(sx);
        for (uint32_t walk = 0; walk < mContext.mSearchLimit / 2; ++walk) {
            // Stops only when outside and still heading away; a walk that starts beyond the far
            // edge may come back in.
            if ((x < 0 && stepX < 0) || (y < 0 && stepY < 0) || (x > int32_t(mMaxX) && stepX > 0) ||
                (y > int32_t(mMaxY) && stepY > 0))
                break;
            if (IsPlantable(x, y) && HasFreeNeighbour(x, y)) {
                mClumpCenters[mCurrentClump + 1] = {float(x), float(y)};
                float nx = tx, ny = ty;
                Normalise(nx, ny);
                mDirection = GEVector(nx, ny, 0.0f);
                return true;
            }
            x += stepX;
            y += stepY;
        }
    }
    return false;
}

void ZVClumps::SplitClump()
{
    const uint32_t cur = mCurrentClump;
    mClumpCenters.push_back({});
    mClumpCounts.push_back(0);
    // The rest of the target moves to a new clump at the end of the list: target 20 with 12 placed
    // leaves 12 here and 8 there. It must be worked out before the current target is cut, and that
    // cut makes the next Step see this clump as full.
    mClumpTargets.push_back(mClumpTargets[cur] - mClumpCounts[cur]);
    mClumpRadii.push_back(cur < mClumpRadii.size() ? mClumpRadii[cur] : 0u);
    ++mClumpCount;
    mClumpTargets[cur] = mClumpCounts[cur];
}

uint32_t ZVClumps::GetPlacedCount() const
{
    uint32_t sum = 0;
    for (uint32_t n : mClumpCounts) sum += n;
    return sum;
}

bool ZVClumps::Step()
{
    if (IsFinished() || mCurrentClump >= mClumpCounts.size()) {
        Finish();
        return false;
    }
    const uint32_t cur = mCurrentClump;
    if (mClumpCounts[cur] == 0 && mClumpTargets[cur] != 0) {
        // A centre that cannot be placed ends the whole layout, not just this clump.
        if (!PlaceAt(mClumpCenters[cur])) Finish();
        return true;
    }
    if (mClumpCounts[cur] == mClumpTargets[cur]) {
        if (cur + 1 >= mClumpCount) {
            Finish();
            return true;
        }
        for (uint32_t attempt = 0; attempt < mContext.mSearchLimit; ++attempt) {
            if (FindNextCenter()) {
                ++mCurrentClump;
                return true;
            }
            ChooseDirection();
        }
        Finish();
        return true;
    }
    if (!mFrontier.empty()) {
        // Each failed try drops an entry from the frontier, so the next one draws from those left.
        for (uint32_t k = 0; k < mContext.mGrowthLimit; ++k)
            if (GrowFromFrontier()) return true;
        Finish();
        return true;
    }
    SplitClump();
    return true;
}

std::vector<ZVClumpTile> ZVLayOutTreeClumps(uint32_t seed, uint32_t width, uint32_t height, const ZVClumpGrid& plantable,
                                            const ZVClumpGrid& blocked, float spread, uint32_t clumpCount,
                                            uint32_t total)
{
    ZVClumpContext context;
    const uint32_t s = seed == 0 ? 1u : seed;
    context.mDirectionRandom.SetSeed(s);
    context.mFrontierRandom.SetSeed(s);
    context.mHeight = height;
    context.mWidth = width;
    context.mSize = std::max(width, height);
    context.mPlantable = plantable;
    // The grid is copied and tiles are marked in the copy, so the caller's blocked grid stays as
    // it was.
    context.mBlocked = blocked;
    // Fewer trees than clumps: each tree is a clump of its own.
    clumpCount = std::min(clumpCount, total);
    const uint32_t perClump = clumpCount != 0 ? total / clumpCount : 0;
    // The radius is the side of a square holding the clump, rounded: 20 tiles give 4.47, so 4.
    const auto radius = uint32_t(std::floor(std::sqrt(float(perClump)) + 0.5f));
    context.mClumpRadii.assign(clumpCount, radius);
    ZVInGameTreeClumps clumps(context, context.mBlocked, spread, clumpCount, perClump, height, width,
                              context.mClumpRadii);
    clumps.Initialize({float(width / 2), float(height / 2)});
    // A layout that finishes short of the total just runs the loop out, as further steps place
    // nothing.
    for (uint32_t step = 0; step < kMostSteps && clumps.GetPlacedCount() < total; ++step) clumps.Step();
    return clumps.mPlantedTiles;
}
