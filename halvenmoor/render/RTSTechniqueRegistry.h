#pragma once
// The game's one technique registry and terrain-parameter block, the
// creation of every technique object at start-up and the names of the
// game's vertex and pixel shaders (loaded by the display plug-in from
// "Vertex Shaders\DX8\NAME.vsh" and "Pixel Shaders\DX8\NAME.psh").

#include <cstddef>

class GETechniqueManager;
class GETerrainParameters;

// Defined with the game's process-wide objects.
extern GETechniqueManager gTechniqueManager;
extern GETerrainParameters gTerrainParameters;

// Registered shaders, in registration order: the engine numbers vertex
// shaders from 128 and pixel shaders from 64 in that order.
struct RTSShaderName {
    const char* mName;
    unsigned long mClass; // vertex layout: 1 model, 2 smoothed, 3 bump-mapped, 4 smoothed bump-mapped
};
inline constexpr size_t krtsVertexShaderCount = 22;
inline constexpr size_t krtsPixelShaderCount = 7;
extern const RTSShaderName krtsVertexShaders[krtsVertexShaderCount];
extern const RTSShaderName krtsPixelShaders[krtsPixelShaderCount];
// The ids the engine returned (0 before registration).
extern unsigned long gRTSVertexShaderIDs[krtsVertexShaderCount];
extern unsigned long gRTSPixelShaderIDs[krtsPixelShaderCount];

// Creates and registers one technique object per class and level, engine
// techniques first, with the manager (the game's one when null). Returns
// how many were registered.
size_t RTSRegisterTechniques(GETechniqueManager* manager = nullptr);
// Each registers its names once; later calls register nothing.
void RTSRegisterVertexShaders();
void RTSRegisterPixelShaders();
