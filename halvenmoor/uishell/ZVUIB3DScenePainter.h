#pragma once
// The painter of a menu scene's models: each model is drawn with the model
// of its descriptor's current animation (that of animation 0 when the
// animation has none), at the animation's frames, with the animation's
// main texture, its moving parts turned by the animation's values (orbitals
// and wheels about the axis along which they are thinnest, through their
// centre; turrets about the up axis through their origin; treads scrolled
// along their length), placed, scaled
// and faded as the scene file says. In the
// reflection pass the model is mirrored in the ground plane (z = 0).
// Models and textures are loaded once through the engine's managers and
// kept until the painter's cache is released.

#include "halvenmoor/uishell/ZVUIB3DSceneDrawer.h"
#include "halvenmoor/uishell/ZVUIPlaneModels.h"

class RTSUnitDescriptor;

// The painter (graphics thread, under the user-interface manager's draw lock).
ZVSceneModelPainter ZVMakeSceneModelPainter();
// The painter of the models shown in the user-interface plane (animated
// buttons and backgrounds): the same drawing, at the copy's size, opaque,
// with the current frame's bounding box centred on the anchor across and up.
void ZVPaintUIPlaneModel(const ZVUIPlaneModel& model, GERasterizer& rasterizer, unsigned long screen);
// The painters load and draw between these two (start-up, and the end of
// the interface, while the model and texture managers still exist):
// release gives back every model and texture they loaded, and a painter
// draws nothing afterwards.
void ZVOpenSceneModelPainter();
void ZVReleaseSceneModelPainter();
// The point of a model's tag point (by index) in the model's own space at
// its animation's frames, blended as drawn and at its drawn scale; false
// without the model or the tag point (the interface effects install it as
// their node point).
bool ZVSceneModelNodePoint(const ZVUIB3DModel& model, uint32_t node, GE3DPoint& out);
// The moving parts of a descriptor shown outside the world (a scene model,
// an animated button or background): while anyone holds them, the
// descriptor's first detail slot has the parts of animation 0's model
// (built from the model when the slot had none), so its animations turn
// them. Each hold is given back once; the last gives back the model and
// empties the parts it built. Any thread, one at a time per descriptor.
void ZVHoldModelParts(RTSUnitDescriptor* descriptor);
void ZVReleaseModelParts(RTSUnitDescriptor* descriptor);
// Models painted since the program began (both passes).
unsigned long ZVGetScenePaintCount();
