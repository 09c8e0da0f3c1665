// Before the display plug-ins go, the interfaces they made for engine
// objects are released: optimised models, then fonts, then shadow volumes.

#include <gtest/gtest.h>

#include <string>

#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GEInitialize.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"

namespace {

// Shared log of the stub interfaces below: each Invalidate appends its own word, so the string
// spells the order in which they were invalidated.
std::string gOrder;

// Of these overrides only Invalidate leaves a trace, so screen or device callbacks during the
// shutdown cannot disturb the logged order.
struct ModelInterface : GEOptimizedModelInterface {
    using GEOptimizedModelInterface::GEOptimizedModelInterface;
    void Invalidate() override { gOrder += "model "; }
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void Optimize() override {}
    void Unoptimize() override {}
};

struct FontInterface : GEFontInterface {
    using GEFontInterface::GEFontInterface;
    void Invalidate() override { gOrder += "font "; }
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
};

struct ShadowInterface : GEShadowVolumeInterface {
    using GEShadowVolumeInterface::GEShadowVolumeInterface;
    void Invalidate() override { gOrder += "shadow "; }
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void AddPolygons(unsigned long* const, bool) override {}
    unsigned long GetVertexIndices(unsigned long, unsigned long&, unsigned long&) override { return 0; }
};

// Plays the display plug-in: its factory methods return the logging interfaces above, so what the
// engine objects' maps obtain through this rasterizer reports to gOrder.
struct Rasterizer : GEStubRasterizer {
    GEOptimizedModelInterface* CreateOptimizedModelInterface(GEModel*, unsigned long s) override
    {
        return new ModelInterface(this, s);
    }
    GEFontInterface* CreateFontInterface(GEFont*, unsigned long s) override { return new FontInterface(this, s); }
    GEShadowVolumeInterface* CreateShadowVolumeInterface(GEShadowVolume*, unsigned long s) override
    {
        return new ShadowInterface(this, s);
    }
};

TEST(GEInterfaceRelease, ShutdownReleasesModelThenFontThenShadowInterfaces)
{
    Rasterizer r;
    GEModelManager manager(nullptr);
    GEModel* model = GEModelTest::MakeCube(manager, 1);
    GEShadowVolume* shadow = model->GetShadowVolume(0);
    GEFont* font = GEFont::FindOrCreateFont("Arial", 17, 0, 0);
    ASSERT_NE(font, nullptr);
    // Made shadow first and model last: the release order does not follow.
    shadow->GetInterfaceMap()->GetInterface(&r, 0)->Dereference();
    font->GetInterfaceMap()->GetInterface(&r, 0)->Dereference();
    model->GetInterfaceMap()->GetInterface(&r, 0)->Dereference();
    // Discards whatever was logged while the interfaces were being made, so the comparison below
    // sees the shutdown alone.
    gOrder.clear();
    GEShutdownDisplayPlugIns(true);
    // The trailing space belongs to the last word. An interface invalidated twice or not at all
    // would fail here too, not just a wrong order.
    EXPECT_EQ(gOrder, "model font shadow ");
    // The test still holds the model and the font, so the maps can be read after the shutdown. A
    // count of 0 means the map dropped its entry, not merely that the interface was invalidated.
    EXPECT_EQ(model->GetInterfaceMap()->GetInterfaceCount(), 0u);
    EXPECT_EQ(font->GetInterfaceMap()->GetInterfaceCount(), 0u);
    EXPECT_EQ(shadow->GetInterfaceMap()->GetInterfaceCount(), 0u);
    font->Dereference();
    model->Dereference();
}

} // namespace
