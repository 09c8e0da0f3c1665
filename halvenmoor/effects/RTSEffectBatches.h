#pragma once
// The draw batches of one frame: the visible instances of a manager sorted
// by draw layer (0..7), blend mode and texture, so that a batch is drawn
// with one texture bound and one set of render states. Within a layer the
// blend-mode-2 batches draw first, the alpha-blended ones (depth sorted
// unless sorting is off) second and the additive ones last; the untextured
// batch of each group comes last in its group.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class GETexture;
class RTSEffectInstance;

// What draws the batches: the render objects' side.
class RTSEffectLayerDrawer {
public:
    virtual ~RTSEffectLayerDrawer() = default;
    virtual void BeginDrawKind(uint32_t blendMode, uint32_t layer) = 0;
    virtual void BeginBatch(GETexture* texture, uint32_t layer, uint32_t blendMode, uint32_t vertices) = 0;
    virtual void DrawInstance(RTSEffectInstance& instance, uint32_t layer) = 0;
    virtual void EndBatch(uint32_t layer) = 0;
};

struct RTSEffectDrawSet {
    GETexture* mTexture = nullptr; // one reference while set
    std::vector<RTSEffectInstance*> mInstances;           // one reference each
    std::multimap<float, RTSEffectInstance*> mSorted;     // one reference each
    bool mIsSorted = false;
    bool mMarker = false;
    uint32_t mPrimitives = 0;
    uint32_t mVertices = 0;
};

class RTSEffectBatches {
public:
    static constexpr uint32_t kLayerCount = 8;
    static constexpr uint32_t kBlendModeCount = 3;

    RTSEffectBatches() = default;
    RTSEffectBatches(const RTSEffectBatches&) = delete;
    RTSEffectBatches& operator=(const RTSEffectBatches&) = delete;
    ~RTSEffectBatches() { Clear(); }

    // Files one prepared instance: 0, or PrepareDrawing's answer when it has
    // nothing to draw.
    long Add(RTSEffectInstance& instance, bool sortedContainers);
    // Releases every instance and texture.
    void Clear();
    void Draw(uint32_t layer, RTSEffectLayerDrawer& drawer) const;

    bool GetLayerUsed(uint32_t layer) const { return layer < kLayerCount && mLayerUsed[layer]; }
    size_t GetSetCount(uint32_t blendMode, uint32_t layer) const { return mSets[blendMode][layer].size(); }

private:
    std::vector<RTSEffectDrawSet> mSets[kBlendModeCount][kLayerCount];
    std::map<GETexture*, size_t> mIndex[kBlendModeCount][kLayerCount];
    bool mLayerUsed[kLayerCount] = {};
};
