/*
 * Computes the unread bytes from length minus position; a file that is no FSFileSpec, or a failed
 * query, gives UINT64_MAX.
 */
#include "halvenmoor/render/ZVRecordBounds.h"

#include "corvane/file/FSFileSpec.h"

uint64_t ZVBytesLeft(FSFile& file)
{
    auto* spec = dynamic_cast<FSFileSpec*>(&file);
    if (spec == nullptr) return UINT64_MAX;
    uint32_t length = 0;
    int32_t position = 0;
    if (spec->GetLength(length) != 0 || spec->GetPosition(position) != 0) return UINT64_MAX;
    const uint64_t at = static_cast<uint32_t>(position);
    return at >= length ? 0 : length - at;
}
