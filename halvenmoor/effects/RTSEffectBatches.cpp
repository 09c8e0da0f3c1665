/*
 * Files prepared effect instances into sets keyed by blend mode, layer and texture, then plays
 * those sets to a drawer. Add takes one reference on the instance and, for a new textured set, one
 * on the texture, and these last until Clear gives them back. Draw changes nothing, so the same
 * contents can be drawn layer by layer, or again, before Clear.
 */
#include "halvenmoor/effects/RTSEffectBatches.h"

#include <algorithm>
#include <utility>

#include "corvane/graphics/GETexture.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstance.h"

long RTSEffectBatches::Add(RTSEffectInstance& instance, bool sortedContainers)
{
    uint32_t primitives = 0, vertices = 0;
    const long prepared = instance.PrepareDrawing(primitives, vertices);
    if (prepared != 0) return prepared;
    const RTSEffect* effect = instance.GetEffect();
    if (effect == nullptr) return 9;
    const uint32_t layer = std::min(instance.GetDrawLayer(), kLayerCount - 1);
    const uint32_t blend = effect->mBlendMode;
    // The layer counts as used even when the blend mode is 3 or more, in which case the instance
    // is not filed and no reference is taken.
    mLayerUsed[layer] = true;
    if (blend >= kBlendModeCount) return 0;
    std::vector<RTSEffectDrawSet>& sets = mSets[blend][layer];
    GETexture* texture = effect->mTexture;
    // Slot 0 is made first and kept for untextured instances, so indices stored in mIndex start at
    // 1. Whether a set is sorted is fixed here or at its creation below; a later call with another
    // flag does not change it.
    if (sets.empty()) {
        sets.emplace_back();
        sets.back().mIsSorted = blend == 0 && sortedContainers;
    }
    size_t at = 0;
    if (texture != nullptr) {
        auto found = mIndex[blend][layer].find(texture);
        if (found == mIndex[blend][layer].end()) {
            at = sets.size();
            sets.emplace_back();
            sets.back().mTexture = texture;
            sets.back().mIsSorted = blend == 0 && sortedContainers;
            texture->Reference();
            mIndex[blend][layer][texture] = at;
        } else {
            // An index is stored, not a pointer, because growing the vector can move its sets.
            at = found->second;
        }
    }
    RTSEffectDrawSet& set = sets[at];
    instance.Reference();
    set.mPrimitives += primitives;
    set.mVertices += vertices;
    // The negated distance makes the ascending map yield the farthest first: distances 5 and 20
    // become keys -5 and -20, and -20 comes first.
    if (set.mIsSorted)
        set.mSorted.emplace(-instance.GetSortDistance(layer), &instance);
    else
        set.mInstances.push_back(&instance);
    if (blend == 0 && effect->mSetMarker) set.mMarker = true;
    return 0;
}

void RTSEffectBatches::Clear()
{
    for (uint32_t b = 0; b < kBlendModeCount; ++b) {
        for (uint32_t l = 0; l < kLayerCount; ++l) {
            for (RTSEffectDrawSet& set : mSets[b][l]) {
                // An instance sits in only one of the two containers, so walking both gives back
                // its single reference. This must precede the clearing below, since the containers
                // hold plain pointers.
                for (RTSEffectInstance* i : set.mInstances) RTSEffectInstance::ReleaseInstance(i);
                for (auto& [key, i] : set.mSorted) RTSEffectInstance::ReleaseInstance(i);
                if (set.mTexture != nullptr) set.mTexture->Dereference();
            }
            mSets[b][l].clear();
            mIndex[b][l].clear();
        }
    }
    std::fill(std::begin(mLayerUsed), std::end(mLayerUsed), false);
}

void RTSEffectBatches::Draw(uint32_t layer, RTSEffectLayerDrawer& drawer) const
{
    if (layer >= kLayerCount) return;
    for (uint32_t blend : {2u, 0u, 1u}) {
        drawer.BeginDrawKind(blend, layer);
        const std::vector<RTSEffectDrawSet>& sets = mSets[blend][layer];
        // Walking backwards leaves slot 0, the untextured set, for last. That slot may be an empty
        // placeholder, which the zero totals skip.
        for (size_t s = sets.size(); s-- > 0;) {
            const RTSEffectDrawSet& set = sets[s];
            if (set.mPrimitives == 0 || set.mVertices == 0) continue;
            drawer.BeginBatch(set.mTexture, layer, blend, set.mVertices);
            if (set.mIsSorted) {
                for (const auto& [key, instance] : set.mSorted) drawer.DrawInstance(*instance, layer);
            } else if (set.mMarker) {
                // Lowest first, drawn from the last pair to the first.
                std::vector<std::pair<float, RTSEffectInstance*>> pairs;
                for (RTSEffectInstance* i : set.mInstances) pairs.emplace_back(i->GetSortDistance(0), i);
                std::stable_sort(pairs.begin(), pairs.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                for (size_t p = pairs.size(); p-- > 0;) drawer.DrawInstance(*pairs[p].second, layer);
            } else {
                for (size_t i = set.mInstances.size(); i-- > 0;) drawer.DrawInstance(*set.mInstances[i], layer);
            }
            drawer.EndBatch(layer);
        }
    }
}
