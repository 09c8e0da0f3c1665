#pragma once
// The layer after the units: stencil shadow volumes of the shadow-volume
// casters (technique bucket 5) onto everything drawn before, lit by light
// setting 5 of the current environment. The stencil's low seven bits are
// cleared by one full-screen quad, each caster's shadow model (detail
// variant 2 of its state) is queued with the rasterizer, and the rasterizer
// darkens the stencilled area in one pass.
//
// Render reads only the frame's records: what it needs of the live unit and
// the map was copied into the record in the copy step.

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEVector.h"
#include "halvenmoor/render/ZVRenderObject.h"

class GEModel;
class GERasterizer;
class RTSEnvironmentLightSetting;

class ZVROVolumetricShadows : public ZVRenderObject {
public:
    ZVROVolumetricShadows() = default;
    ~ZVROVolumetricShadows() override = default;

    // Clears the shadow flag; the frame view and the render lists (once per
    // frame).
    void CopyData() override;
    void Render() override;

    bool GetHasShadows() const { return mHasShadows; }

    // How strongly the camera faces the light: 0 to 1.
    static float GetViewFactor(const GETransformation& camera, const GEVector& lightDirection);
    // The extrusion length of a shadow volume: the model's height at the
    // taller of the two frames times the scale, plus the unit's height, over
    // the sine of the elevation (clamped to 1 to 179 degrees), plus 1.
    static float GetExtrusionLength(const GEModel& model, const RTSUnitParameters& p, float elevation);
    // Whether a record's shadow may come from the rasterizer's cache.
    static bool GetIsCacheable(const RTSUnitParameters& p);
    // Queues the connection pieces of a wall or gate as drawing poses them.
    static void QueueWallPieceShadows(RTSUnitParameters& p, GERasterizer& r, const GEColor& color,
                                      const GEVector& direction, float strength, float length, unsigned long s,
                                      bool cacheable);

    // The light the last queueing pass used.
    static const GEVector& GetShadowDirection() { return sDirection; }
    static const GEColor& GetShadowColor() { return sColor; }

private:
    void QueueShadows(GERasterizer& r, unsigned long s, const RTSEnvironmentLightSetting& light, float viewFactor);
    void QueueShadow(RTSUnitParameters& p, GERasterizer& r, unsigned long s, float strength, float elevation);

    bool mHasShadows = false;
    static GEVector sDirection;
    static GEColor sColor;
};
