/*
 * Keeps one vector element per pointer-table record, filled once by registration and emptied by
 * the free call. Registration stores the style number that the rasterizer returns in each entry,
 * and lookups then read those entries by record number.
 */
#include "halvenmoor/uishell/ZVMousePointers.h"

#include <memory>
#include <vector>

#include "corvane/graphics/GERasterizer.h"

namespace {

// One element per table record, in record order; empty slots are null.
std::vector<std::unique_ptr<ZVDMousePointers>> gMousePointerTable;

} // namespace

size_t ZVRegisterMousePointers()
{
    if (!gMousePointerTable.empty()) return 0;
    size_t registered = 0;
    const size_t count = ZVGetMousePointerCount();
    for (size_t n = 0; n < count; ++n) {
        auto pointer = std::make_unique<ZVDMousePointers>();
        // An unreadable record still takes an element; skipping it would shift every later pointer
        // to a wrong record number.
        if (!ZVGetMousePointerRecord(static_cast<uint32_t>(n), *pointer)) {
            gMousePointerTable.push_back(nullptr);
            continue;
        }
        pointer->mStyleID = static_cast<uint32_t>(GERasterizer::RegisterMousePointer(
            UWideString(pointer->mName.c_str()), pointer->mHotSpotX, pointer->mHotSpotY));
        gMousePointerTable.push_back(std::move(pointer));
        ++registered;
    }
    return registered;
}

const ZVDMousePointers* ZVGetMousePointer(uint32_t n)
{
    return n < gMousePointerTable.size() ? gMousePointerTable[n].get() : nullptr;
}

void ZVFreeMousePointers() { gMousePointerTable.clear(); }
