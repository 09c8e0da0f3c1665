#include "tools/brindle/RMULoad.h"

#include <cstring>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "tools/brindle/RMUOutput.h"
#include "tools/brindle/RMUScript.h"

namespace {
uint32_t gTerrainCount = 0;
uint32_t gCliffTerrainCount = 0;
} // namespace

void RMULoadUnitNames(ZVRMAttributes& record)
{
    record.mUnitData.clear();
    record.mInitialUnits.clear();
}

void RMULoadTerrainNames(ZVRMAttributes& record)
{
    record.mTerrainInfos.clear();
}

void RMULoadCliffTerrainNames(ZVRMAttributes& record)
{
    record.mCliffInfos.clear();
}

uint32_t RMUGetTerrainCount() { return gTerrainCount; }
uint32_t RMUGetCliffTerrainCount() { return gCliffTerrainCount; }

int RMUMain(int argc, char** argv)
{
    FSFileSpec script;
    ZVRMAttributes record;
    if (argc != 2) {
        RMUPrint("Format: Brindle <filename>, where filename is a full path specification of a .rmv file\n");
        return 0;
    }
    ESInitialize(nullptr);
    FSInitialize(UWideString(""));
    RMULoadUnitNames(record);
    RMULoadTerrainNames(record);
    RMULoadCliffTerrainNames(record);

    script.SetVolume(gStartupVolume);
    script.SetDirectory(gStartupDirectory + "Data\\Random Map Scripts\\");
    UWideString name;
    name.ConvertToTCHAR(argv[1], static_cast<unsigned long>(std::strlen(argv[1])));
    script.SetFile(name);
    RMUCheckScript(script, record);
    return 0;
}
