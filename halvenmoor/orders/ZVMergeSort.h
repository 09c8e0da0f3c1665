#pragma once
// The one stable sort of the group and targeting code: a bottom-up merge
// sort over a scratch copy. It only ever compares elements inside the range
// and takes the right element only when the predicate says it comes first,
// so a predicate that is no strict weak order (it may answer true both ways,
// or not be transitive) still gives a permutation of the input, and the same
// one on every machine and with every standard library.

#include <cstddef>
#include <utility>
#include <vector>

template <class T, class Before>
void ZVStableMergeSort(std::vector<T>& items, Before before)
{
    const size_t n = items.size();
    if (n < 2) return;
    std::vector<T> scratch(items.begin(), items.end());
    std::vector<T>* from = &items;
    std::vector<T>* to = &scratch;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            const size_t mid = left + width < n ? left + width : n;
            const size_t right = left + 2 * width < n ? left + 2 * width : n;
            size_t i = left, j = mid, k = left;
            while (i < mid && j < right) {
                if (before((*from)[j], (*from)[i])) (*to)[k++] = (*from)[j++];
                else (*to)[k++] = (*from)[i++];
            }
            while (i < mid) (*to)[k++] = (*from)[i++];
            while (j < right) (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    if (from != &items) items.swap(*from);
}
