/*
 * Fills tables of per-vendor and per-device restrictions and applies them to the capabilities read
 * from an adapter. GetAdjustedDeviceCaps builds the tables, queries the adapter, combines the
 * matching records with limits found in the capabilities themselves, and then edits the
 * capabilities to agree with the resulting flags.
 */
#include "DX8HardwareTweak.h"

std::map<uint32_t, std::map<uint32_t, DX8HardwareTweakSettings>> sHardwareTweakTable;
std::map<uint32_t, DX8HardwareTweakSettings> sVendorTweakTable;

namespace {
constexpr uint32_t kVendorA = 0x10DE;
constexpr uint32_t kVendorB = 0x1002;
constexpr uint32_t kVendorC = 0x1039;

// Leaves mAllowWaitForVSync at its default of true.
DX8HardwareTweakSettings Restricted()
{
    DX8HardwareTweakSettings s;
    s.mAllowHardwareTransformAndLight = false;
    s.mAllowShaders = false;
    s.mAllowManyStreams = false;
    return s;
}
} // namespace

void BuildHardwareTweakTable()
{
    DX8HardwareTweakSettings noVSync;
    noVSync.mAllowWaitForVSync = false;
    for (uint32_t id : {0x0028u, 0x0029u, 0x002Au, 0x002Bu, 0x002Cu, 0x002Du, 0x002Eu, 0x002Fu, 0x00A0u})
        sHardwareTweakTable[kVendorA][id] = noVSync;
    DX8HardwareTweakSettings noShaders;
    noShaders.mAllowShaders = false;
    for (uint32_t id = 0x0170; id <= 0x0179; ++id) sHardwareTweakTable[kVendorA][id] = noShaders;
    for (uint32_t id : {0x4C57u, 0x4C59u, 0x4C5Au, 0x5144u, 0x5145u, 0x5146u, 0x5147u, 0x5157u, 0x5159u, 0x515Au})
        sHardwareTweakTable[kVendorB][id] = Restricted();
    sVendorTweakTable[kVendorC] = Restricted();
}

d3d::Result GetAdjustedDeviceCaps(d3d::Display* display, uint32_t adapter, DX8HardwareTweakSettings& settings,
                                  d3d::Caps& caps)
{
    DX8HardwareTweakSettings local;
    // Building on each call is repeatable: the same keys are assigned the same records.
    BuildHardwareTweakTable();
    const d3d::Result result = display->GetDeviceCaps(adapter, d3d::DeviceType::Hardware, caps);
    if (d3d::Succeeded(result)) {
        d3d::AdapterIdentifier id;
        if (d3d::Failed(display->GetAdapterIdentifier(adapter, d3d::Enum::NoWhqlLevel, id))) {
            // An adapter that cannot be identified cannot be looked up, so it gets the restricted
            // record.
            local = Restricted();
        } else {
            if (caps.maxStreams < 3) {
                local.mAllowHardwareTransformAndLight = false;
                local.mAllowShaders = false;
                local.mAllowManyStreams = false;
            }
            // Looking up an unlisted id inserts a default record, whose flags are all true and so
            // change nothing below. Inserting into a std::map leaves references to other entries
            // valid.
            const DX8HardwareTweakSettings& vendor = sVendorTweakTable[id.vendorId];
            const DX8HardwareTweakSettings& device = sHardwareTweakTable[id.vendorId][id.deviceId];
            for (const DX8HardwareTweakSettings* s : {&vendor, &device}) {
                // Flags are combined with AND, so a record can take a feature away but cannot
                // restore one denied earlier.
                local.mAllowHardwareTransformAndLight &= s->mAllowHardwareTransformAndLight;
                local.mAllowShaders &= s->mAllowShaders;
                local.mAllowManyStreams &= s->mAllowManyStreams;
                local.mAllowWaitForVSync &= s->mAllowWaitForVSync;
            }
        }
        if (!local.mAllowHardwareTransformAndLight) caps.devCaps &= ~d3d::DevCaps::HwTransformAndLight;
        if (!local.mAllowShaders) {
            caps.vertexShaderVersion = 0;
            caps.pixelShaderVersion = 0;
        }
        if (!local.mAllowManyStreams) caps.maxStreams = 3;
    }
    // Also reached when the capabilities query fails; the flags are then the defaults, all true.
    settings.mAllowHardwareTransformAndLight = local.mAllowHardwareTransformAndLight;
    settings.mAllowShaders = local.mAllowShaders;
    settings.mAllowManyStreams = local.mAllowManyStreams;
    settings.mAllowWaitForVSync = local.mAllowWaitForVSync;
    return result;
}
