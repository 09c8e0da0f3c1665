/*
 * Gives panels their skin records and texture base names by index. The table drops records through
 * SkinMakesEntry, so a lookup yields null, and from that an empty name, both for a bad index and
 * for a rejected record.
 */
#include "halvenmoor/hud/ZVInterfaceSkinTable.h"

namespace {

bool SkinMakesEntry(const ZVTableRecord& record)
{
    return ZVIsPlainTextureName(record.GetText(kzvSkinTextureOffset, kzvSkinTextureWidth));
}

const ZVTableInfo kInfo{kzvInterfaceSkinTableID, "db\\dbinterfaceskin.dat", {0, 204}, ZVTablePlacement::Position,
                        &SkinMakesEntry};

} // namespace

const ZVTableInfo& ZVInterfaceSkinTableInfo() { return kInfo; }

ZVDatabaseTable& ZVInterfaceSkinTable()
{
    // Built at the first call and shared by later callers.
    static ZVDatabaseTable table(kInfo);
    return table;
}

bool ZVIsPlainTextureName(const std::string& name)
{
    if (name.empty() || name.front() == '\\' || name.front() == '/') return false;
    if (name.find("..") != std::string::npos || name.find(':') != std::string::npos) return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == '/') return false;
    }
    return true;
}

ZVTableEntry ZVGetInterfaceSkin(int32_t index)
{
    // Tested before the cast, since -1 as a size_t would become a huge index.
    if (index < 0) return nullptr;
    return ZVInterfaceSkinTable().Get(static_cast<size_t>(index));
}

std::string ZVGetInterfaceSkinTexture(int32_t index)
{
    const ZVTableEntry skin = ZVGetInterfaceSkin(index);
    return skin != nullptr ? skin->GetText(kzvSkinTextureOffset, kzvSkinTextureWidth) : std::string();
}
