#pragma once
// Threads of the platform layer.

#include <cstdint>

// The calling thread's id (the kernel's thread id; never 0).
uint32_t PSGetCurrentThreadId();
