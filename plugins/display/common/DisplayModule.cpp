// The display plug-in's entry points and its one rasterizer, made when the
// library is loaded and destroyed when it is unloaded.

#include "DX8Rasterizer.h"
#include "DX8TnLRasterizer.h"
#include "corvane/util/PIMModule.h"
#include "platform/d3d/GlslShaderTranslator.h"

namespace {
#if defined(DISPLAY_HARDWARE_TL) && DISPLAY_HARDWARE_TL
const char kPlugInName[] = "Direct3D Hardware TnL";
#else
const char kPlugInName[] = "Direct3D";
#endif
// The shader translator every device of the library uses, installed while
// the library is loaded (before the rasterizer is made, removed after it is
// gone).
struct ShaderTranslatorInstall {
    d3d::GlslShaderTranslator translator;
    ShaderTranslatorInstall() { d3d::SetShaderTranslator(&translator); }
    ~ShaderTranslatorInstall()
    {
        if (d3d::GetShaderTranslator() == &translator) d3d::SetShaderTranslator(nullptr);
    }
};
ShaderTranslatorInstall gShaderTranslatorInstall;
} // namespace

UWideString gPlugInName(kPlugInName);
#if defined(DISPLAY_HARDWARE_TL) && DISPLAY_HARDWARE_TL
DX8TnLRasterizer gPlugInRasterizer(gPlugInName);
#else
DX8Rasterizer gPlugInRasterizer(gPlugInName);
#endif

extern "C" __attribute__((visibility("default"))) const UWideString& PIMGetName() { return gPlugInName; }

extern "C" __attribute__((visibility("default"))) uint32_t PIMGetType() { return kpimTypeRasterizer; }

// Usable when at least one adapter of this build's kind gets a screen; the
// rasterizer is left inactive either way.
extern "C" __attribute__((visibility("default"))) bool PIMIsValid()
{
    const long result = gPlugInRasterizer.Activate();
    const bool valid = result == 0 && gPlugInRasterizer.GetScreenCount() != 0;
    gPlugInRasterizer.Deactivate();
    return valid;
}

extern "C" __attribute__((visibility("default"))) GERasterizer* RPIMGetRasterizer() { return &gPlugInRasterizer; }
