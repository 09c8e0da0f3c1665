// The random-map generator plug-in: reads the random-map scripts and fills
// the attribute record for the game's random-map driver.

#include <cstdint>

#include "corvane/util/PIMModule.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "platform/rmap/TWGenerator.h"

namespace {
const UWideString kName("Tillwright");
}

extern "C" const UWideString& PIMGetName() { return kName; }
extern "C" uint32_t PIMGetType() { return kpimTypeRandomMap; }
extern "C" bool PIMIsValid() { return true; }

extern "C" long ZVRMPIMSetRandomMapValues(ZVRMAttributes* record, const UWideString& name)
{
    return record == nullptr ? 3 : TWSetRandomMapValues(*record, name, nullptr);
}

#define TW_ENTRY(entry, body) \
    extern "C" long entry(ZVRMAttributes* record) { return record == nullptr ? 3 : body(*record); }

TW_ENTRY(ZVRMPIMGeneratePlayerPositions, TWGeneratePlayerPositions)
TW_ENTRY(ZVRMPIMGenerateNeutralPositions, TWGenerateNeutralPositions)
TW_ENTRY(ZVRMPIMCreatePlayerLandWaterMap, TWCreateLandWaterMap)
TW_ENTRY(ZVRMPIMCreateHeightMap, TWCreateHeightMap)
TW_ENTRY(ZVRMPIMFilterHeightMap, TWFilterHeightMap)
TW_ENTRY(ZVRMPIMGenerateRiverLandFill, TWGenerateRiverLandFill)
TW_ENTRY(ZVRMPIMGenerateShallows, TWGenerateShallows)
TW_ENTRY(ZVRMPIMGenerateResources, TWGenerateResources)
TW_ENTRY(ZVRMPIMCreateTrees, TWCreateTrees)

extern "C" long ZVRMPIMGenerateRamps(ZVRMAttributes* record)
{
    return record == nullptr ? 3 : TWGenerateRamps(*record, nullptr);
}

// The land and water of the whole map is made in one pass with the
// players' land, and the flat land around the starts with the heights;
// these steps have nothing left to do.
extern "C" long ZVRMPIMCreateNeutralLandWaterMap(ZVRMAttributes* record) { return record == nullptr ? 3 : 0; }
extern "C" long ZVRMPIMCreateFlatMap(ZVRMAttributes* record) { return record == nullptr ? 3 : 0; }
