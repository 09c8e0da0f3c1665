#pragma once
// The rasterizer of the transform-and-lighting build: its devices transform
// and light in hardware (a pure device where the adapter offers one), its
// buffers live in the default pool, and on an adapter whose vertex shaders
// the hardware cannot run, a mixed device switches to software processing
// for shader numbers and back to hardware processing for the fixed-function
// formats.

#include "DX8Rasterizer.h"
#include "DX8Screen.h"

class DX8TnLScreen : public DX8Screen {
public:
    using DX8Screen::DX8Screen;

    // Hardware processing (with the pure device when offered) for an
    // adapter with vertex shaders 1.0 or later, else mixed processing.
    static uint32_t BehaviorFlagsFor(const d3d::Caps& caps);

protected:
    uint32_t GetBehaviorFlags(const d3d::Caps& caps) const override { return BehaviorFlagsFor(caps); }
};

class DX8TnLRasterizer : public DX8Rasterizer {
public:
    using DX8Rasterizer::DX8Rasterizer;

    void SetVertexShader(unsigned long id, unsigned long screen) override;

protected:
    d3d::IndexBuffer* CreateD3DIndexBuffer(unsigned long count, bool dynamic, bool shaderBuffer,
                                           unsigned long screen) override;
    d3d::VertexBuffer* CreateD3DVertexBuffer(unsigned long count, unsigned long stride, uint32_t fvf, bool dynamic,
                                             bool shaderBuffer, unsigned long screen) override;
    DX8Screen* MakeScreen(d3d::Display* display, uint32_t adapter) override;
    void ProbeVertexProcessing(unsigned long screen) override { CanWeDoHardwareVertexShaders(screen); }
    void StartVertexProcessing(unsigned long screen) override;
    // Whether the adapter runs vertex shaders in hardware, from a fresh probe
    // of its caps (with the screen's tweaks).
    void CanWeDoHardwareVertexShaders(unsigned long screen);
};
