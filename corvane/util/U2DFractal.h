#pragma once
// A square grid of fractal noise made by the diamond-square method from a
// generator of its own, so that one seed gives one grid on every machine.
// The side N is a power of two; the grid wraps around at both edges.

#include <vector>

class URandom;

class U2DFractal {
public:
    // An N x N grid of zeros.
    explicit U2DFractal(unsigned long squareDimension);
    // An N x N grid filled by ComputeFractal(initialValue, roughness, seed).
    U2DFractal(unsigned long squareDimension, float initialValue, float roughness, unsigned long seed);
    virtual ~U2DFractal();

    // Copies own their grid (no grid is ever shared).
    U2DFractal(const U2DFractal&) = default;
    U2DFractal& operator=(const U2DFractal&) = default;

    // Cell (0, 0) becomes the initial value; every other cell is generated
    // from the average of its corners (diamond pass) or of its four
    // neighbours (square pass), one draw per cell, level by level.
    virtual void ComputeFractal(float initialValue, float roughness, unsigned long seed);

    // Cell (i, j); indices wrap around the grid. 0 for an empty grid.
    float GetValue(unsigned long i, unsigned long j) const;
    unsigned long GetSquareDimension() const { return mSquareDimension; }

protected:
    // One cell's value: the average moved by up to +-roughness * scale,
    // limited to [0, 1]. i and j name the cell, for derived classes.
    virtual float GenerateFractalValue(URandom& generator, float roughness, float scale, float average,
                                       unsigned long i, unsigned long j);

private:
    float& Cell(unsigned long i, unsigned long j);

    std::vector<float> mCells;  // row i is [i * N, (i + 1) * N)
    unsigned long mSquareDimension;
};
