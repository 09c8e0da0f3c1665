#pragma once
// The layer after the volumetric shadows: the effect layers under the water
// (6, then 3) in full ambient light, the water surface, the shore waves and
// the fog of war, and, with a stencil buffer and "Render Reflections" on,
// the mirror images of the reflection list's units in the water.
//
// A mirror image is drawn in three passes over the stencil: the visible
// water holds 36; the mirrored model raises it to 37 where it covers water
// (mask pass); the unit's techniques draw there at 0.35 of its opacity
// (colour pass); the mirrored model puts 0 back (clean-up pass). The unit's
// record is left exactly as it was.

#include "halvenmoor/render/ZVRenderObject.h"

class GERasterizer;

class ZVROWater : public ZVRenderObject {
public:
    static constexpr unsigned long kWaterStencil = 36;
    static constexpr unsigned long kImageStencil = 37;
    static constexpr float kImageOpacity = 0.35f;

    ZVROWater() = default;
    ~ZVROWater() override = default;

    void CopyData() override {}
    void Render() override;

    // The mirror images of the list's records (stencil states, each record,
    // the states back).
    static void RenderReflections(GERasterizer& r, unsigned long s);
    // One mirror image; false when it was skipped.
    static bool RenderReflection(RTSUnitParameters& p, GERasterizer& r, unsigned long s);
};
