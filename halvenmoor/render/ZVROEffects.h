#pragma once
// The layer after water: the map's effects in view, drawn in their layers
// 1, 2, 7 and 4, with the stencil keeping layer 7 and layer 4 apart where
// the screen has a stencil buffer.

#include "halvenmoor/render/ZVRenderObject.h"

class ZVROEffects : public ZVRenderObject {
public:
    static constexpr uint32_t kLayerOrder[4] = {1, 2, 7, 4};

    ZVROEffects() = default;
    ~ZVROEffects() override = default;

    // Collects the effects in view.
    void CopyData() override;
    void Render() override;
};
