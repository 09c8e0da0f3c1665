#pragma once
// The layer after the terrain: the flat shadows units cast on the ground,
// one textured square laid on the terrain under each caster of the
// ground-shadow bucket, turned by the unit's heading and scaled by its
// shadow scale. The square is the process-wide model "StaticShadow", built
// by code when the terrain techniques are set up and released with them.

#include "halvenmoor/render/ZVRenderObject.h"

class GEModel;
class GEModelManager;
class GERasterizer;

class ZVROGroundShadows : public ZVRenderObject {
public:
    ZVROGroundShadows() = default;
    ~ZVROGroundShadows() override = default;

    // The frame view and the render lists (once per frame).
    void CopyData() override;
    // Draws the ground-shadow bucket; with the bucket empty no state changes.
    void Render() override;

    // Builds "StaticShadow" (held with one extra reference) when missing.
    static GEModel* CreateShadowModel(GEModelManager& models);
    static void ReleaseShadowModel();
    static GEModel* GetShadowModel() { return sShadowModel; }

    // The heading a record's shadow turns by: its facing when it uses
    // facing, else its transformation's.
    static float GetShadowHeading(const RTSUnitParameters& record);

private:
    static GEModel* sShadowModel;
};
