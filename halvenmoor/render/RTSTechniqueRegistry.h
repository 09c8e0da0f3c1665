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

// Positions in the two tables above, named for the techniques.
enum RTSVertexShaderIndex : size_t {
    krtsVSSimpleDamage1Light,
    krtsVSSmoothedSimpleDamage1Light,
    krtsVSComplexDamage1Light,
    krtsVSSmoothedComplexDamage1Light,
    krtsVSCloakedModel,
    krtsVSCloakedSmoothedModel,
    krtsVSBurningModel,
    krtsVSBurningSmoothedModel,
    krtsVSWaterCausticModel,
    krtsVSWaterCausticSmoothedModel,
    krtsVSTree,
    krtsVSTreeAmbient,
    krtsVSTree1Light,
    krtsVSTreeGrowth,
    krtsVSTreeGrowthAmbient,
    krtsVSTreeGrowth1Light,
    krtsVSWaterCausticTree,
    krtsVSBurningTree,
    krtsVSSimpleDamageBumpmapped,
    krtsVSSmoothedSimpleDamageBumpmapped,
    krtsVSComplexDamageBumpmapped,
    krtsVSSmoothedComplexDamageBumpmapped,
};
enum RTSPixelShaderIndex : size_t {
    krtsPSBumpmappedPlayerColorAlpha,
    krtsPSAlphaDamageBumpmapped,
    krtsPSDecalDamageBumpmapped,
    krtsPSComplexDamageBumpmapped,
    krtsPSAlphaDamageBumpmappedPlayerColorAlpha,
    krtsPSDecalDamageBumpmappedPlayerColorAlpha,
    krtsPSComplexDamageBumpmappedPlayerColorAlpha,
};
// The id of a game shader: the one the engine returned, or before
// registration the id its place in the order gives it (128 on for vertex
// shaders, 64 on for pixel shaders).
unsigned long RTSVertexShaderID(RTSVertexShaderIndex index);
unsigned long RTSPixelShaderID(RTSPixelShaderIndex index);
// The engine's own shaders the unit techniques use.
inline constexpr unsigned long krtsEngineVSModel = 32;
inline constexpr unsigned long krtsEngineVSModelAmbient = 33;
inline constexpr unsigned long krtsEngineVSSmoothedModel = 36;
inline constexpr unsigned long krtsEngineVSSmoothedModelAmbient = 37;
inline constexpr unsigned long krtsEngineVSModelBumpmapped = 40;
inline constexpr unsigned long krtsEngineVSSmoothedModelBumpmapped = 41;
inline constexpr unsigned long krtsEnginePSBumpmappedModel = 3;

// Creates and registers one technique object per class and level, engine
// techniques first, with the manager (the game's one when null). Returns
// how many were registered.
size_t RTSRegisterTechniques(GETechniqueManager* manager = nullptr);
// Each registers its names once; later calls register nothing.
void RTSRegisterVertexShaders();
void RTSRegisterPixelShaders();
