#pragma once
// Base of the device-side objects that fonts, terrain meshes, optimised models
// and shadow volumes keep per rasterizer and screen.

#include "corvane/util/UReferenceCounter.h"

class GERasterizer;

class GERasterizerInterface : public UReferenceCounter {
public:
    GERasterizerInterface() = default;
    virtual GERasterizer* GetRasterizer() = 0;
    virtual unsigned long GetScreenIndex() = 0;
    virtual void Invalidate() = 0;
    virtual void OnActivateScreen() = 0;
    virtual void OnDeactivateScreen() = 0;
    virtual void OnLostDevice() = 0;
    virtual void OnResetDevice() = 0;

protected:
    ~GERasterizerInterface() override = default;
};
