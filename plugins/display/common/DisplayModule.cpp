// The display plug-in's entry points and its one rasterizer, made when the
// library is loaded and destroyed when it is unloaded.

#include "DX8Rasterizer.h"
#include "DX8TnLRasterizer.h"
#include "corvane/util/PIMModule.h"
#include "platform/d3d/Display.h"
#include "platform/d3d/GlslShaderTranslator.h"

#include <SDL.h>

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
// Window handles are SDL windows: one made for OpenGL drawing is drawn into;
// any other (or none) leaves the device its own hidden window. Installed
// when the library is first asked for anything (the layer's own globals are
// made by then).
void InstallWindowResolver()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    d3d::SetWindowResolver([](d3d::WindowHandle handle) -> void* {
        auto* window = reinterpret_cast<SDL_Window*>(handle);
        if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) return nullptr;
        return window;
    });
}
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
    InstallWindowResolver();
    const long result = gPlugInRasterizer.Activate();
    const bool valid = result == 0 && gPlugInRasterizer.GetScreenCount() != 0;
    gPlugInRasterizer.Deactivate();
    return valid;
}

extern "C" __attribute__((visibility("default"))) GERasterizer* RPIMGetRasterizer()
{
    InstallWindowResolver();
    return &gPlugInRasterizer;
}
