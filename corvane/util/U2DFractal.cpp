#include "corvane/util/U2DFractal.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "corvane/util/URandom.h"

namespace {

size_t CellCount(unsigned long squareDimension)
{
    size_t count;
    if (__builtin_mul_overflow(squareDimension, squareDimension, &count)) throw std::bad_alloc();
    return count;
}

}  // namespace

U2DFractal::U2DFractal(unsigned long squareDimension)
    : mCells(CellCount(squareDimension), 0.0f), mSquareDimension(squareDimension)
{
}

U2DFractal::U2DFractal(unsigned long squareDimension, float initialValue, float roughness, unsigned long seed)
    : U2DFractal(squareDimension)
{
    ComputeFractal(initialValue, roughness, seed);
}

U2DFractal::~U2DFractal() = default;

float& U2DFractal::Cell(unsigned long i, unsigned long j)
{
    const unsigned long n = mSquareDimension;
    return mCells[static_cast<size_t>(i % n) * n + j % n];
}

float U2DFractal::GetValue(unsigned long i, unsigned long j) const
{
    const unsigned long n = mSquareDimension;
    if (n == 0) return 0.0f;
    return mCells[static_cast<size_t>(i % n) * n + j % n];
}

void U2DFractal::ComputeFractal(float initialValue, float roughness, unsigned long seed)
{
    const unsigned long n = mSquareDimension;
    if (n == 0) return;  // no cell to set
    URandom generator(seed);
    Cell(0, 0) = initialValue;
    // Indices below are taken modulo N; i - h is written i + N - h.
    for (unsigned long s = n; s > 1; s /= 2) {
        const unsigned long h = s / 2;
        const float scale = static_cast<float>(static_cast<double>(s) / static_cast<double>(n));
        for (unsigned long j = 0; j < n; j += s) {
            for (unsigned long i = 0; i < n; i += s) {
                const double sum = ((static_cast<double>(Cell(i, j)) + Cell(i + s, j)) + Cell(i, j + s)) +
                                   Cell(i + s, j + s);
                const auto average = static_cast<float>(sum * 0.25);
                Cell(i + h, j + h) = GenerateFractalValue(generator, roughness, scale, average, i + h, j + h);
            }
        }
        for (unsigned long j = 0; j < n; j += s) {
            for (unsigned long i = 0; i < n; i += s) {
                const double left = ((static_cast<double>(Cell(i + n - h, j + h)) + Cell(i, j + s)) +
                                     Cell(i + h, j + h)) +
                                    Cell(i, j);
                Cell(i, j + h) = GenerateFractalValue(generator, roughness, scale,
                                                      static_cast<float>(left * 0.25), i, j + h);
                const double top = ((static_cast<double>(Cell(i + h, j + n - h)) + Cell(i + s, j)) + Cell(i, j)) +
                                   Cell(i + h, j + h);
                Cell(i + h, j) = GenerateFractalValue(generator, roughness, scale,
                                                      static_cast<float>(top * 0.25), i + h, j);
            }
        }
    }
}

float U2DFractal::GenerateFractalValue(URandom& generator, float roughness, float scale, float average,
                                       unsigned long, unsigned long)
{
    const double r = generator.Generate();
    const double v = (roughness - r * (static_cast<double>(roughness) + roughness)) * scale + average;
    if (v >= 1.0) return 1.0f;
    if (!(v > 0.0)) return 0.0f;  // also NaN
    return static_cast<float>(v);
}
