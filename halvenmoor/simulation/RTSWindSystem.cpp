/*
 * Moves circular gusts over a grid and turns them into one wind vector per cell. Update drifts the
 * gusts, respawns those that have left the map, refreshes their index ranges, rebuilds the field
 * and then turns the global direction. SetState rebuilds the same derived data from saved values,
 * and GetWindAt only reads the finished field. Spawning and the direction share one generator, so
 * the number and order of draws are part of the result.
 */
#include "halvenmoor/simulation/RTSWindSystem.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GETransformation.h"

namespace {

// The negated test sends NaN to 0, and the upper limit is checked before the cast so the
// conversion stays in range.
int32_t Clamp(double value, int32_t high)
{
    if (!(value > 0.0)) return 0;
    if (value > static_cast<double>(high)) return high;
    return static_cast<int32_t>(value);
}

// Rounds up so that a partial cell still covers the map's edge: length 100 with cells of 8 gives
// 12.5, so 13 cells. The cap is applied before the cast.
uint32_t CellsAlong(uint32_t length, float cellSize)
{
    const double cells = std::ceil(std::fabs(static_cast<double>(length) / static_cast<double>(cellSize)));
    return cells > 65536.0 ? 65536u : static_cast<uint32_t>(cells);
}

GEVector Turned(const GEVector& v, float yaw)
{
    GETransformation turn;
    turn.SetOrientationYPR(yaw, 0.0f, 0.0f);
    GEVector out;
    turn.Apply(v, out);
    return out;
}

}  // namespace

// Spawning sets neither the index ranges nor the grids, so the field reads as zero until the first
// Update or SetState.
RTSWindSystem::RTSWindSystem(uint32_t width, uint32_t height, float cellSize, const RTSWindParameters& parameters)
    : mRandom(parameters.mSeed == 0 ? 1u : parameters.mSeed), mParameters(parameters)
{
    mWidth = width;
    mHeight = height;
    // NaN and infinity fall back to 1 as well; the cell counts and the inverse both divide by this
    // value.
    mCellSize = cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0f;
    mInverseCellSize = 1.0f / mCellSize;
    mCellsY = CellsAlong(mHeight, mCellSize);
    mCellsX = CellsAlong(mWidth, mCellSize);
    // One more point than cells on each axis, so that every cell has the four corner points
    // RebuildField takes differences of.
    mPointsY = mCellsY + 1;
    mPointsX = mCellsX + 1;
    mGusts.resize(std::min<uint32_t>(parameters.mGustCount, 4096));
    // Widened before multiplying, since 65536 × 65536 would already wrap in 32 bits.
    mWindField.assign(static_cast<size_t>(mCellsX) * mCellsY * 2, 0.0f);
    mStrengthGrid.assign(static_cast<size_t>(mPointsX) * mPointsY, 0.0f);
    for (RTSWindGust& gust : mGusts) RespawnGust(gust);
}

// Takes six draws in a fixed order: x, y, speed, heading, strength, radius. Reordering them
// changes this gust and whatever is drawn later. Each range is scaled from its minimum: a draw of
// 0.5 between speeds 0.2 and 0.5 gives 0.35. The caller must refresh the index ranges afterwards.
void RTSWindSystem::RespawnGust(RTSWindGust& gust)
{
    const RTSWindParameters& p = mParameters;
    gust.mX = Draw() * static_cast<float>(mWidth);
    gust.mY = Draw() * static_cast<float>(mHeight);
    const float speed = Draw() * (p.mMaxGustSpeed - p.mMinGustSpeed) + p.mMinGustSpeed;
    const float heading = Draw() * 6.2831855f;
    gust.mVelocity = Turned(GEVector(speed, 0.0f, 0.0f), heading);
    gust.mStrength = Draw() * (p.mMaxGustStrength - p.mMinGustStrength) + p.mMinGustStrength;
    gust.mRadius = Draw() * (p.mMaxGustRadius - p.mMinGustRadius) + p.mMinGustRadius;
    // A gust of radius 0 gets inverse 0 instead of a division by zero; its squared radius of 0
    // then keeps it off every grid point.
    gust.mInverseRadius = gust.mRadius != 0.0f ? 1.0f / gust.mRadius : 0.0f;
    gust.mSquaredRadius = gust.mRadius * gust.mRadius;
}

void RTSWindSystem::UpdateGustBounds(RTSWindGust& gust) const
{
    const float r = gust.mRadius;
    const float k = mInverseCellSize;
    const int32_t cellsX = static_cast<int32_t>(mCellsX);
    const int32_t cellsY = static_cast<int32_t>(mCellsY);
    // Rounding inward keeps only points inside the gust's square. With cell size 2, x 10 and
    // radius 3 the edges fall at 3.5 and 6.5, giving points 4 to 6. The highest point index is the
    // cell count itself, not one less.
    gust.mPointMinI = Clamp(std::ceil(static_cast<double>((gust.mX - r) * k)), cellsX);
    gust.mPointMaxI = Clamp(std::floor(static_cast<double>((gust.mX + r) * k)), cellsX);
    gust.mPointMinJ = Clamp(std::ceil(static_cast<double>((gust.mY - r) * k)), cellsY);
    gust.mPointMaxJ = Clamp(std::floor(static_cast<double>((gust.mY + r) * k)), cellsY);
    // Cell i reads points i and i + 1, so the cell before the first covered point feels the gust
    // too.
    gust.mCellMinI = Clamp(gust.mPointMinI - 1.0, cellsX - 1);
    gust.mCellMaxI = Clamp(gust.mPointMaxI + 1.0, cellsX - 1);
    gust.mCellMinJ = Clamp(gust.mPointMinJ - 1.0, cellsY - 1);
    gust.mCellMaxJ = Clamp(gust.mPointMaxJ + 1.0, cellsY - 1);
}

void RTSWindSystem::Update(float seconds)
{
    const float width = static_cast<float>(mWidth);
    const float height = static_cast<float>(mHeight);
    for (RTSWindGust& gust : mGusts) {
        gust.mX += gust.mVelocity.GetX() * seconds;
        gust.mY += gust.mVelocity.GetY() * seconds;
        const float h = 0.5f * gust.mRadius;
        // A gust is kept while half its radius still reaches the map: on a width of 100 with
        // radius 10, x 104 stays and x 106 respawns. The negated form also respawns a gust whose
        // position is NaN.
        if (!(gust.mX - h < width && gust.mX + h > 0.0f && gust.mY - h < height && gust.mY + h > 0.0f))
            RespawnGust(gust);
        UpdateGustBounds(gust);
    }
    RebuildField();
    // Drawn after any respawns of this step. The draw is mapped to -1 to 1 first: 0.75 over 0.1
    // seconds turns the angle by 0.5 × 5 × 0.1 = 0.25.
    const float r = Draw();
    mWindAngle += (2.0f * r - 1.0f) * 5.0f * seconds;
    // Turned afresh from a fixed vector each step, so rounding errors do not build up in the
    // direction.
    mWindDirection = Turned(GEVector(0.0f, 1.0f, 0.0f), mWindAngle);
}

RTSWindState RTSWindSystem::GetState() const
{
    RTSWindState state;
    state.mRandomCurrent = uint32_t(mRandom.GetKCurrent());
    state.mWindAngle = mWindAngle;
    state.mWindDirection = mWindDirection;
    state.mGusts = mGusts;
    return state;
}

bool RTSWindSystem::SetState(const RTSWindState& state)
{
    // Every check comes before the first write, which is what leaves the wind unchanged on false.
    if (state.mGusts.size() != mGusts.size() || !std::isfinite(state.mWindAngle)) return false;
    for (float v : {state.mWindDirection.GetX(), state.mWindDirection.GetY(), state.mWindDirection.GetZ()})
        if (!std::isfinite(v)) return false;
    for (const RTSWindGust& g : state.mGusts)
        for (float v : {g.mX, g.mY, g.mVelocity.GetX(), g.mVelocity.GetY(), g.mVelocity.GetZ(), g.mStrength, g.mRadius})
            if (!std::isfinite(v) || !(g.mRadius > 0.0f)) return false;
    mRandom.SetSeed(state.mRandomCurrent);
    mWindAngle = state.mWindAngle;
    mWindDirection = state.mWindDirection;
    for (size_t i = 0; i < mGusts.size(); ++i) {
        RTSWindGust& gust = mGusts[i];
        const RTSWindGust& saved = state.mGusts[i];
        gust.mX = saved.mX;
        gust.mY = saved.mY;
        gust.mVelocity = saved.mVelocity;
        gust.mStrength = saved.mStrength;
        gust.mRadius = saved.mRadius;
        // Derived values are recomputed, not taken from the state, so they need no check above.
        // The radius is known to be above 0 here.
        gust.mInverseRadius = 1.0f / gust.mRadius;
        gust.mSquaredRadius = gust.mRadius * gust.mRadius;
        UpdateGustBounds(gust);
    }
    RebuildField();
    return true;
}

// Works in two passes, because a slope is only right once all gusts have added their strength to
// the points.
void RTSWindSystem::RebuildField()
{
    std::fill(mStrengthGrid.begin(), mStrengthGrid.end(), 0.0f);
    std::fill(mWindField.begin(), mWindField.end(), 0.0f);
    if (mCellsX != 0 && mCellsY != 0) {
        for (const RTSWindGust& gust : mGusts) {
            for (int32_t j = gust.mPointMinJ; j <= gust.mPointMaxJ; ++j) {
                for (int32_t i = gust.mPointMinI; i <= gust.mPointMaxI; ++i) {
                    const float dx = gust.mX - static_cast<float>(i) * mCellSize;
                    const float dy = gust.mY - static_cast<float>(j) * mCellSize;
                    const float d2 = dx * dx + dy * dy;
                    // Strength falls off linearly from the centre to the rim: strength 6 and
                    // radius 10 add 3 at distance 5. The test also drops points in the corners of
                    // the square.
                    if (d2 < gust.mSquaredRadius)
                        mStrengthGrid[static_cast<size_t>(j) * mPointsX + i] +=
                            (1.0f - std::sqrt(d2) * gust.mInverseRadius) * gust.mStrength;
                }
            }
        }
        const float swirl = mParameters.mSwirlFactor;
        for (const RTSWindGust& gust : mGusts) {
            for (int32_t j = gust.mCellMinJ; j <= gust.mCellMaxJ; ++j) {
                for (int32_t i = gust.mCellMinI; i <= gust.mCellMaxI; ++i) {
                    const size_t at = static_cast<size_t>(j) * mPointsX + i;
                    const float a = mStrengthGrid[at];
                    const float b = mStrengthGrid[at + 1];
                    const float c = mStrengthGrid[at + mPointsX];
                    const float d = mStrengthGrid[at + mPointsX + 1];
                    // The negated slope, averaged over the cell's two rows: left points of 4 and
                    // right points of 2 with cell size 2 give gx 1, pointing towards the lower
                    // strength.
                    const float gx = ((a - b) + (c - d)) * 0.5f * mInverseCellSize;
                    const float gy = ((a - c) + (b - d)) * 0.5f * mInverseCellSize;
                    float* cell = &mWindField[(static_cast<size_t>(j) * mCellsX + i) * 2];
                    // Assigned, not added: the grid already holds the sum, so a cell shared by
                    // several gusts gets the same value again. With swirl 0.5, a slope of (1, 0)
                    // becomes (1, -0.5).
                    cell[0] = gx + swirl * gy;
                    cell[1] = gy - swirl * gx;
                }
            }
        }
    }
}

void RTSWindSystem::GetWindAt(float x, float y, float& outX, float& outY) const
{
    outX = outY = 0.0f;
    // Floored before the range test, so -0.5 becomes -1 and is rejected instead of truncating into
    // cell 0. NaN fails the test as well, before any cast to an index.
    const float fi = std::floor(x * mInverseCellSize);
    const float fj = std::floor(y * mInverseCellSize);
    if (!(fi >= 0.0f && fj >= 0.0f && fi < static_cast<float>(mCellsX) && fj < static_cast<float>(mCellsY))) return;
    const size_t at = (static_cast<size_t>(fj) * mCellsX + static_cast<size_t>(fi)) * 2;
    outX = mWindField[at];
    outY = mWindField[at + 1];
}
