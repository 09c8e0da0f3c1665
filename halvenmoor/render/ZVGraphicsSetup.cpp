/*
 * Keeps one chosen technique per engine class in a table and refills it whenever the screen is
 * validated or the quality changes. Registration comes first, then validation, then the choice,
 * because choosing draws on what the manager has registered and validated. Preparing textures and
 * looking up a class only read the table.
 */
#include "halvenmoor/render/ZVGraphicsSetup.h"

#include <atomic>

#include "corvane/graphics/GETechnique.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitTechnique.h"

namespace {

// Each slot is atomic by itself; a reader during a new choice may see old and new techniques side
// by side.
std::atomic<GETechnique*> sEngineTechniques[kzvEngineTechniqueCount];

} // namespace

void ZVSelectTechniques(GERasterizer* rasterizer, unsigned long screen, unsigned long quality)
{
    for (unsigned long c = 0; c < kzvEngineTechniqueCount; ++c)
        sEngineTechniques[c].store(gTechniqueManager.GetTechnique(rasterizer, screen, c, quality));
    RTSBuildUnitTechniqueTable(gTechniqueManager, rasterizer, screen, quality);
}

void ZVPrepareTechniques(GERasterizer* rasterizer, unsigned long screen)
{
    for (unsigned long c = 0; c < kzvEngineTechniqueCount; ++c)
        if (GETechnique* technique = sEngineTechniques[c].load())
            technique->PrepareTextures(&gTerrainParameters, rasterizer, screen);
}

GETechnique* ZVGetEngineTechnique(unsigned long classId)
{
    return classId < kzvEngineTechniqueCount ? sEngineTechniques[classId].load() : nullptr;
}

size_t ZVRegisterTechniques()
{
    static std::atomic<bool> done{false};
    // The exchange lets exactly one caller through, even when two arrive together.
    if (done.exchange(true)) return 0;
    return RTSRegisterTechniques(&gTechniqueManager);
}

bool ZVInitializeGraphics()
{
    RTSRegisterVertexShaders();
    RTSRegisterPixelShaders();
    return true;
}

void ZVValidateTechniques(GERasterizer* rasterizer, unsigned long screen, unsigned long quality)
{
    gTechniqueManager.ValidateTechniques(rasterizer, screen);
    ZVSelectTechniques(rasterizer, screen, quality);
}

void ZVApplyGraphicsQuality(unsigned long quality, GERasterizer* rasterizer, unsigned long screen,
                            RTSGraphics* graphics)
{
    ZVSelectTechniques(rasterizer, screen, quality);
    // Posted after the new choice is in the table.
    if (graphics != nullptr) graphics->PostReloadShaders(quality);
}
