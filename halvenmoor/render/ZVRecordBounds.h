#pragma once
// The bound every reader of a saved record checks a count against before it
// allocates or loops: the bytes the file still holds after its position.

#include <cstdint>

class FSFile;

// A count or index in a saved record beyond what the record can hold.
inline constexpr long kzvRecordOutOfRange = 10;

// The bytes a file still holds after its position (files whose length is
// unknown: no bound).
uint64_t ZVBytesLeft(FSFile& file);
