#pragma once
// The reordering every analyzer and the personnel's transports use on their
// candidate lists: a fixed walk of swaps driven by a seed (the analyzers pass
// the rounded or truncated fraction of a draw, so 0 or 1).

#include <cstdint>
#include <utility>
#include <vector>

template <class T>
void ZVCPOTOScrambleVector(std::vector<T>& v, uint32_t seed)
{
    const int64_t n = int64_t(v.size());
    if (n <= 1) return;
    int64_t k = int64_t(seed) % n;
    int64_t i = n - 1;
    while (i > 0) {
        if (i != k) std::swap(v[std::size_t(i)], v[std::size_t(k)]);
        const int64_t j = n - k - 1;
        --i;
        if (i != j) std::swap(v[std::size_t(i)], v[std::size_t(j)]);
        k = (2 * j + 1) % n;
        --i;
    }
    if (i == 0 && k > 0 && k < n) std::swap(v[0], v[std::size_t(k)]);
}
