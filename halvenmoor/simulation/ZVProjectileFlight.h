#pragma once
// Where the launch data of a projectile or missile lives in its unit
// record: the launching class writes it when it fires, the movement models
// read it every step, and the unit's saved record keeps it.
//
//   launch point        ProjectileStart
//   flight time (ms)    Flight Time (elapsed for shells, left for missiles)
//   launch yaw          Angle A
//   cruise heading      Angle B (the missile's model angle)
//   target distance     Word L (0: the launcher's attack range)
//   previous position   Point C (the position before this step's move)
//   launcher            Creator

#include "halvenmoor/units/ZVUnitRefInGame.h"
#include "halvenmoor/units/ZVComplexUnit.h"

inline float& ZVLaunchYaw(ZVComplexUnit& u) { return u.mAngleA; }
inline float ZVLaunchYaw(const ZVComplexUnit& u) { return u.mAngleA; }
inline float& ZVCruiseHeading(ZVComplexUnit& u) { return u.mAngleB; }
inline float ZVCruiseHeading(const ZVComplexUnit& u) { return u.mAngleB; }
inline float& ZVTargetDistance(ZVComplexUnit& u) { return u.mWordL; }
inline float ZVTargetDistance(const ZVComplexUnit& u) { return u.mWordL; }
inline GE3DPoint& ZVPreviousPosition(ZVComplexUnit& u) { return u.mPointC; }
inline const GE3DPoint& ZVPreviousPosition(const ZVComplexUnit& u) { return u.mPointC; }
inline ZVComplexUnit* ZVLauncher(const ZVComplexUnit& u) { return ZVMaker(u); }
