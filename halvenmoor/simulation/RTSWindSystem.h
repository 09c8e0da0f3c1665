#pragma once
// The map's wind: a handful of drifting gusts, each a circular patch of
// positive or negative strength, are summed on a grid over the map; the wind
// in a cell is a swirl of the slope of that sum. One global wind direction
// wanders slowly beside it. The wind draws from a generator of its own,
// seeded from the game's random seed, so every machine computes the same
// wind; the simulation advances it once per step.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEVector.h"
#include "corvane/util/URandom.h"

struct RTSWindGust {
    float mX = 0.0f;
    float mY = 0.0f;
    GEVector mVelocity{0.0f, 0.0f, 0.0f};
    float mStrength = 0.0f;
    float mRadius = 0.0f;
    float mInverseRadius = 0.0f;
    float mSquaredRadius = 0.0f;
    int32_t mPointMinI = 0, mPointMinJ = 0, mPointMaxI = 0, mPointMaxJ = 0;
    int32_t mCellMinI = 0, mCellMinJ = 0, mCellMaxI = 0, mCellMaxJ = 0;
};

struct RTSWindParameters {
    uint32_t mGustCount = 6;
    uint32_t mSeed = 1;
    float mSwirlFactor = 0.5f;
    float mMinGustSpeed = 0.2f;
    float mMaxGustSpeed = 0.5f;
    float mMinGustStrength = -6.0f;
    float mMaxGustStrength = 6.0f;
    float mMinGustRadius = 8.0f;
    float mMaxGustRadius = 20.0f;
};

// What the wind carries from one step to the next (a saved game keeps it):
// its generator's current value, the direction's angle and vector, and the
// gusts' places, velocities, strengths and radii. The field is made again
// from the gusts.
struct RTSWindState {
    uint32_t mRandomCurrent = 1;
    float mWindAngle = 0.0f;
    GEVector mWindDirection{0.0f, 0.0f, 0.0f};
    std::vector<RTSWindGust> mGusts;
};

class RTSWindSystem {
public:
    // The area is width × height map units in cells of cellSize (a size that
    // is not above 0 is taken as 1).
    RTSWindSystem(uint32_t width, uint32_t height, float cellSize, const RTSWindParameters& parameters);
    virtual ~RTSWindSystem() = default;

    // One simulation step of `seconds`.
    void Update(float seconds);

    RTSWindState GetState() const;
    // The wind goes on from the state; false (the wind unchanged) when its
    // gust count is not this wind's or a value is not finite or a radius
    // not above 0.
    bool SetState(const RTSWindState& state);
    // The wind of the cell holding (x, y); (0, 0) outside the field.
    void GetWindAt(float x, float y, float& outX, float& outY) const;
    const GEVector& GetWindDirection() const { return mWindDirection; }
    float GetWindAngle() const { return mWindAngle; }
    const std::vector<RTSWindGust>& GetGusts() const { return mGusts; }
    uint32_t GetCellsX() const { return mCellsX; }
    uint32_t GetCellsY() const { return mCellsY; }
    float GetStrengthAt(uint32_t i, uint32_t j) const { return mStrengthGrid[j * mPointsX + i]; }

private:
    void RespawnGust(RTSWindGust& gust);
    // The strength grid and the field, from the gusts as they stand.
    void RebuildField();
    void UpdateGustBounds(RTSWindGust& gust) const;
    float Draw() { return static_cast<float>(mRandom.Generate()); }

    URandom mRandom;
    RTSWindParameters mParameters;
    GEVector mWindDirection{0.0f, 0.0f, 0.0f};
    std::vector<RTSWindGust> mGusts;
    std::vector<float> mWindField;     // two per cell, row by row
    std::vector<float> mStrengthGrid;  // one per point, row by row
    float mCellSize = 1.0f;
    float mInverseCellSize = 1.0f;
    float mWindAngle = 0.0f;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mCellsY = 0;
    uint32_t mCellsX = 0;
    uint32_t mPointsY = 0;
    uint32_t mPointsX = 0;
};
