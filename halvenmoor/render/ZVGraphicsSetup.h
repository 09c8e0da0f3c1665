#pragma once
// The game's graphics set-up steps: techniques registered once at start,
// shader names once the display plug-ins are loaded, techniques validated
// for a screen (the six engine techniques chosen and the unit table built),
// and a change of the graphics quality.

#include <cstddef>

class GERasterizer;
class GETechnique;
class RTSGraphics;

// The engine techniques by class (terrain, fog of war, water, water
// caustic, shore wave, sky) for the current quality; null before
// validation or where none validated.
inline constexpr size_t kzvEngineTechniqueCount = 6;
GETechnique* ZVGetEngineTechnique(unsigned long classId);

// Registers every technique once (later calls do nothing); the number
// registered by the first call.
size_t ZVRegisterTechniques();
// Registers the game's shader names (after the display plug-ins are loaded,
// before a rasterizer is chosen). Always true.
bool ZVInitializeGraphics();
// Chooses the six engine techniques for the rasterizer, the screen and the
// quality (null where none fits), then the unit technique table.
void ZVSelectTechniques(GERasterizer* rasterizer, unsigned long screen, unsigned long quality);
// Each chosen engine technique prepares its textures for the terrain
// parameters, the rasterizer and the screen.
void ZVPrepareTechniques(GERasterizer* rasterizer, unsigned long screen);
// Validates every technique on the screen, then chooses the engine
// techniques and builds the unit technique table for the quality.
void ZVValidateTechniques(GERasterizer* rasterizer, unsigned long screen, unsigned long quality);
// The quality changed: the techniques are chosen again, and the graphics
// thread (when there is one) reloads the shaders for it.
void ZVApplyGraphicsQuality(unsigned long quality, GERasterizer* rasterizer, unsigned long screen,
                            RTSGraphics* graphics);
