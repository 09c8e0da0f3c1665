/*
 * Keeps the registered techniques, answers requests from a table built per rasterizer and screen,
 * and counts references for the shared terrain parameters. A technique must be registered before
 * ValidateTechniques runs to be found, since GetTechnique reads only that table. The registry owns
 * the techniques, while the table borrows the same pointers.
 */
#include "corvane/graphics/GETechnique.h"

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GETexture.h"

GETechniqueManager::~GETechniqueManager()
{
    for (GETechnique* technique : mRegistry) {
        delete technique;
    }
}

void GETechniqueManager::RegisterTechnique(GETechnique* technique)
{
    if (technique != nullptr) {
        mRegistry.insert(technique);
    }
}

void GETechniqueManager::ValidateTechniques(GERasterizer* rasterizer, unsigned long screen)
{
    KindMap& kinds = mValidated[{rasterizer, screen}];
    kinds.clear();
    for (GETechnique* technique : mRegistry) {
        if (technique->Validate(rasterizer, screen) == 0) {
            // Techniques of the same kind and quality share one slot, and the one visited last
            // wins; the set is ordered by pointer, not by registration.
            kinds[technique->GetClass()][technique->GetQuality()] = technique;
        }
    }
}

GETechnique* GETechniqueManager::GetTechnique(GERasterizer* rasterizer, unsigned long screen, unsigned long kind,
                                              unsigned long quality)
{
    const auto entry = mValidated.find({rasterizer, screen});
    if (entry == mValidated.end()) {
        return nullptr;
    }
    const auto qualities = entry->second.find(kind);
    if (qualities == entry->second.end() || qualities->second.empty()) {
        return nullptr;
    }
    // With qualities 25, 50 and 100 validated, a request for 30 gets 50, while one for 120 finds
    // nothing high enough and falls back to 100.
    const auto meets = qualities->second.lower_bound(quality);
    GETechnique* chosen = meets != qualities->second.end() ? meets->second : qualities->second.rbegin()->second;
    chosen->mRequestedQuality = quality;
    return chosen;
}

GETerrainParameters::~GETerrainParameters()
{
    DereferenceData();
}

// One list serves both counting methods, so a member added here is referenced and released alike.
// The pointers are passed as lvalues, which lets DereferenceData null them.
template <typename Visit>
void GETerrainParameters::ForEachHeld(Visit&& visit)
{
    visit(mTexture1);
    visit(mTexture2);
    visit(mModel);
    visit(mWaterTexture1);
    visit(mWaterTexture2);
    visit(mFogOfWarTexture);
    visit(mShoreLineTexture);
    visit(mShoreWaveTexture);
    visit(mWaterTexture3);
    visit(mWaterTexture4);
    visit(mSkyModel);
    visit(mSkyTexture);
}

void GETerrainParameters::ReferenceData()
{
    for (GETexture* texture : mTextures) {
        if (texture != nullptr) {
            texture->Reference();
        }
    }
    ForEachHeld([](auto* held) {
        if (held != nullptr) {
            held->Reference();
        }
    });
}

// Clearing each pointer makes a second call do nothing, so the destructor can follow an explicit
// release.
void GETerrainParameters::DereferenceData()
{
    for (GETexture*& texture : mTextures) {
        if (texture != nullptr) {
            texture->Dereference();
            texture = nullptr;
        }
    }
    mTextures.clear();
    ForEachHeld([](auto*& held) {
        if (held != nullptr) {
            held->Dereference();
            held = nullptr;
        }
    });
}
