#pragma once
// Hovercraft: the ground model over land, and over water a ride at the
// class's submerged height with a rocking of its own. Forces push a
// hovercraft only while it dies; every handler seats the body on the
// terrain (never below the water ride height), tilts it by the terrain rows
// of the hovercraft and ends with the rocking, which runs out on land once
// it has started.

#include "halvenmoor/simulation/ZVPMLand.h"

class ZVPMHovercraft : public ZVPMLand {
public:
    void Update(ZVComplexUnit& unit) override;
    void ApplyWobble(ZVComplexUnit& unit, const GEOrientation& orientation) override;
    void UpdateFaceTarget(ZVComplexUnit& unit) override;
    void UpdateIdle(ZVComplexUnit& unit) override;
    void SnapToGround(ZVComplexUnit& unit, const GE3DPoint& point) override;
    void LevelOrientation(ZVComplexUnit&, uint32_t) override {}
    void UpdateStopping(ZVComplexUnit& unit) override;
    void UpdateTurnToFacing(ZVComplexUnit& unit) override;
    // The rocking on the water at the given angles; on land the phases run
    // back to 0.
    virtual void ApplyWaterWobble(ZVComplexUnit& unit, float yaw, float pitch, float roll);

private:
    // The point snapped to the terrain and held at the water ride height
    // (with the resting animation when asked).
    void Seat(ZVComplexUnit& unit, GE3DPoint& point, bool restingAnimation);
    // Pitch and roll of the hovercraft rows (in water they decay to level);
    // a refused step in the water levels the body.
    void Tilt(ZVComplexUnit& unit, GETransformation& t, float yaw, float rate, bool admitted, float& pitch,
              float& roll);
    // Stores the orientation (force objects keep their pitch and roll).
    void StoreOrientation(ZVComplexUnit& unit, float yaw, float pitch, float roll);
};
