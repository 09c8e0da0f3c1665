/*
 * Keeps the shader name tables, registers their rows with the rasterizer and creates the technique
 * objects. The two shader registration functions walk a table from the top and store each returned
 * id under the row's own index, which is also the enum value the techniques pass to the id
 * lookups. Until an id has been stored, a lookup works it out from the row position, so table
 * order, enum order and registration order must agree. Technique registration is separate and
 * touches neither the tables nor the ids.
 */
#include "halvenmoor/render/RTSTechniqueRegistry.h"

#include "corvane/graphics/GEFogOfWarTechnique.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEShoreWaveTechnique.h"
#include "corvane/graphics/GESkyTechnique.h"
#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GETerrainTechnique.h"
#include "corvane/graphics/GEWaterTechnique.h"
#include "halvenmoor/render/RTSDamagedUnitTechniques.h"
#include "halvenmoor/render/RTSNormalUnitTechnique.h"
#include "halvenmoor/render/RTSTreeTechniques.h"
#include "halvenmoor/render/RTSUnitPassTechniques.h"
#include "halvenmoor/render/RTSWaterCausticTechniques.h"

// Rows must stay in the order of RTSVertexShaderIndex. "Tree" is row 10 and krtsVSTree is 10; a
// row inserted above it without a matching enum entry would shift the shaders of the techniques
// below.
const RTSShaderName krtsVertexShaders[krtsVertexShaderCount] = {
    {"Simple Damage 1 Light", 1},
    {"Smoothed Simple Damage 1 Light", 2},
    {"Complex Damage 1 Light", 1},
    {"Smoothed Complex Damage 1 Light", 2},
    {"Cloaked Model", 1},
    {"Cloaked Smoothed Model", 2},
    {"Burning Model", 1},
    {"Burning Smoothed Model", 2},
    {"Water Caustic Model", 1},
    {"Water Caustic Smoothed Model", 2},
    {"Tree", 1},
    {"Tree Ambient", 1},
    {"Tree 1 Light", 1},
    {"Tree Growth", 1},
    {"Tree Growth Ambient", 1},
    {"Tree Growth 1 Light", 1},
    {"Water Caustic Tree", 1},
    {"Burning Tree", 1},
    {"Simple Damage Bumpmapped", 3},
    {"Smoothed Simple Damage Bumpmapped", 4},
    {"Complex Damage Bumpmapped", 3},
    {"Smoothed Complex Damage Bumpmapped", 4},
};

// Same rule with RTSPixelShaderIndex. The second field is 0 in these rows, as the vertex layout
// classes have no use for pixel shaders.
const RTSShaderName krtsPixelShaders[krtsPixelShaderCount] = {
    {"Bumpmapped Model Player Color Alpha", 0},
    {"Alpha Damage Bumpmapped Model", 0},
    {"Decal Damage Bumpmapped Model", 0},
    {"Complex Damage Bumpmapped Model", 0},
    {"Alpha Damage Bumpmapped Model Player Color Alpha", 0},
    {"Decal Damage Bumpmapped Model Player Color Alpha", 0},
    {"Complex Damage Bumpmapped Model Player Color Alpha", 0},
};

// Zero means "not registered yet" to the lookups below, so these must start cleared.
unsigned long gRTSVertexShaderIDs[krtsVertexShaderCount] = {};
unsigned long gRTSPixelShaderIDs[krtsPixelShaderCount] = {};

unsigned long RTSVertexShaderID(RTSVertexShaderIndex index)
{
    const unsigned long id = gRTSVertexShaderIDs[index];
    // Before registration krtsVSBurningTree, row 17, gives 128 + 17 = 145. The index is not
    // range-checked.
    return id != 0 ? id : 128 + index;
}

unsigned long RTSPixelShaderID(RTSPixelShaderIndex index)
{
    const unsigned long id = gRTSPixelShaderIDs[index];
    // The last row, 6, gives 64 + 6 = 70 before registration.
    return id != 0 ? id : 64 + index;
}

// Creates new objects on each call and has no run-once guard, unlike the shader functions below.
// One call adds 55: 14 engine techniques, 29 for units and 12 for trees.
size_t RTSRegisterTechniques(GETechniqueManager* manager)
{
    GETechniqueManager& m = manager != nullptr ? *manager : gTechniqueManager;
    size_t count = 0;
    // Hands the new object to the manager and keeps no pointer here. The count goes up whatever
    // RegisterTechnique does with it.
    const auto add = [&](GETechnique* t) {
        m.RegisterTechnique(t);
        ++count;
    };
    for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) add(new GETerrainTechnique(q));
    for (unsigned long q : {80ul, 100ul}) add(new GEFogOfWarTechnique(q));
    for (unsigned long q : {25ul, 100ul}) add(new GEShoreWaveTechnique(q));
    add(new GESkyTechnique(100));
    for (unsigned long q : {75ul, 90ul, 100ul}) add(new GEWaterTechnique(q));
    for (unsigned long q : {35ul, 100ul}) add(new GEWaterCausticTechnique(q));
    // The unit and tree techniques in their registration order.
    for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) add(new RTSNormalUnitTechnique(q));
    for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) add(new RTSAlphaDamagedUnitTechnique(q));
    for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) add(new RTSComplexDamagedUnitTechnique(q));
    for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) add(new RTSDecalDamagedUnitTechnique(q));
    // The bump-mapped classes come at 25 and 50 only, while their plain counterparts have all four
    // levels.
    for (unsigned long q : {25ul, 50ul}) add(new RTSBumpmappedUnitTechnique(q));
    for (unsigned long q : {25ul, 50ul}) add(new RTSAlphaDamagedBMUnitTechnique(q));
    for (unsigned long q : {25ul, 50ul}) add(new RTSComplexDamagedBMUnitTechnique(q));
    for (unsigned long q : {25ul, 50ul}) add(new RTSDecalDamagedBMUnitTechnique(q));
    add(new RTSBurningUnitTechnique(75));
    add(new RTSCloakedUnitTechnique(100));
    add(new RTSWaterCausticUnitTechnique(35));
    add(new RTSHighlightedUnitTechnique(100));
    add(new RTSUnitReflectionTechnique(100));
    for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) add(new RTSNormalTreeTechnique(q));
    for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) add(new RTSGrowingTreeTechnique(q));
    add(new RTSBurningTreeTechnique(75));
    add(new RTSWaterCausticTreeTechnique(35));
    add(new RTSHighlightedTreeTechnique(100));
    add(new RTSTreeReflectionTechnique(100));
    return count;
}

void RTSRegisterVertexShaders()
{
    static bool done = false;
    if (done) return;
    for (size_t i = 0; i < krtsVertexShaderCount; ++i)
        gRTSVertexShaderIDs[i] =
            GERasterizer::RegisterVertexShader(UWideString(krtsVertexShaders[i].mName), krtsVertexShaders[i].mClass);
    // Set after the loop, so the ids are complete once the flag reads true. The flag is a plain
    // bool without a lock.
    done = true;
}

void RTSRegisterPixelShaders()
{
    static bool done = false;
    if (done) return;
    for (size_t i = 0; i < krtsPixelShaderCount; ++i)
        gRTSPixelShaderIDs[i] =
            GERasterizer::RegisterPixelShader(UWideString(krtsPixelShaders[i].mName), krtsPixelShaders[i].mClass);
    done = true;
}
