#pragma once
// The game's facts the render layers read in real play: what the interface
// layer sees of the in-game form, its minimap and the map; the terrain
// layer's debug labels (the tile facts and the text placed in the world's
// view areas); the unit picker's nearest building on screen; what the
// reflection mask is built from (the map and its analysis's water and
// shores).
//
// Every hook runs on the graphics thread in the copy step or the second
// pass, under the locks the frame holds there (the UI lock and the world's
// read lock, or the world's read lock the label pass takes itself).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "halvenmoor/render/ZVGraphics.h"

class ZVUnit;
struct ZVTerrainTileFacts;
struct ZVTerrainView;
struct ZVUIGameView;

// Installs them on the render layers and the picker (after the user
// interface exists).
void ZVInstallPlayWiringRender();
// Takes them out again.
void ZVRemovePlayWiringRender();

// The pieces, for tests: the interface layer's view of the game, the
// terrain layer's (the map's mesh and environments, whether the ground is
// all revealed, the local player's colour for the grid lines, whether the
// debug labels may show), one tile's facts for the height labels, the
// nearest building on screen.
void ZVFillInterfaceGameView(ZVUIGameView& view);
void ZVFillTerrainGameView(ZVTerrainView& view);
void ZVFillTerrainTileFacts(int32_t x, int32_t y, ZVTerrainTileFacts& facts);
size_t ZVNearestBuildingOnScreen(const std::vector<ZVUnit*>& buildings, const GE2DPoint& point);
// The world's map, its size and terrain, with the water-tile count and the
// shore points of the map analysis when that analysis is of a map of the
// same size; false without a map.
bool ZVFillReflectionMaskInputs(ZVReflectionTileMask::Inputs& out);
