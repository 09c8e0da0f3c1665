#pragma once
// The firing frame of an attack animation, as the unit descriptor marks it:
// a frame-triggered effect attachment of the first group whose animation
// filter is that kind.

#include <cstdint>

class RTSUnitDescriptor;

// The lowest such frame of the kind and the extra value of its marking
// attachment (the first listed among equal frames); false, and nothing
// written, when the kind has none.
bool ZVFindAttackFrame(const RTSUnitDescriptor& descriptor, uint32_t kind, uint32_t& frame, uint32_t& value);
