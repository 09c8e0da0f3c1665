#pragma once
// Heap allocations counted while counting is on (the benchmark program's
// operator new; always 0 in sanitizer builds, which keep their own).

#include <atomic>
#include <cstdint>

extern std::atomic<uint64_t> gBenchAllocations;
extern std::atomic<bool> gBenchCountAllocations;
