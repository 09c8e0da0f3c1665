#pragma once
// The engine's handle on a display plug-in's prepared copy of a model: one
// per model, rasterizer and screen, created by the rasterizer and kept in the
// model's interface map.

#include "corvane/graphics/GEInterfaceManager.h"
#include "corvane/graphics/GERasterizerInterface.h"

class GEModel;
class GERasterizer;

class GEOptimizedModelInterface : public GERasterizerInterface {
public:
    GEOptimizedModelInterface(GERasterizer* rasterizer, unsigned long screen)
        : mRasterizer(rasterizer), mScreenIndex(screen)
    {
    }

    GERasterizer* GetRasterizer() override { return mRasterizer; }
    unsigned long GetScreenIndex() override { return mScreenIndex; }
    virtual bool GetAllowOptimization() { return mAllowOptimization; }
    virtual void Optimize() = 0;
    virtual void Unoptimize() = 0;
    virtual void SetAllowOptimization(bool allow) { mAllowOptimization = allow; }

    // The rasterizer's CreateOptimizedModelInterface(model, screen).
    template <typename Rasterizer = GERasterizer>
    static GEOptimizedModelInterface* CreateInterface(GEModel* model, Rasterizer* rasterizer, unsigned long screen)
    {
        return rasterizer->CreateOptimizedModelInterface(model, screen);
    }

protected:
    ~GEOptimizedModelInterface() override = default;

    GERasterizer* mRasterizer;
    unsigned long mScreenIndex;
    bool mAllowOptimization = true;
};

using GEModelInterfaceMap = GEInterfaceMap<GEModel, GEOptimizedModelInterface>;
using GEModelInterfaceManager = GEInterfaceManager<GEModel, GEOptimizedModelInterface>;

// The model manager's reference is let go through the model's own release,
// which knows about the model manager.
template <>
void GEReleaseManagedOwner<GEModel>(GEModel* owner);
