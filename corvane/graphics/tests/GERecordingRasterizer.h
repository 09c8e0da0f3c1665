/*
 * Turns state, light and draw calls into text entries in one list, so a test can compare a
 * technique's whole sequence as strings. Most setters only log; alpha testing, the z buffer, the z
 * compare and the viewport also go on to GERasterizer, so the base's state follows just those.
 * What a technique gets back comes largely from public fields that a test sets before running it.
 * Mesh interfaces created here take their sky flag from the rasterizer at the moment of creation.
 */
#pragma once
// A stub rasterizer with one stub screen that writes down, in order, every
// state, shader, texture and terrain-draw call a technique makes, and
// answers CanDoCurrentState from a list.

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"

class GERecordingRasterizer : public GEStubRasterizer {
public:
    GERecordingRasterizer()
    {
        mScreen.SetTextureManager(&mTextures);
        AddValidScreen(&mScreen);
    }
    // Deactivates while mScreen and mTextures still exist; the base destructor runs only after
    // both members are gone.
    ~GERecordingRasterizer() override { Deactivate(); }

    // An entry is a name followed by the arguments, parted by spaces: SetFog(1, 0) gives "Fog 1
    // 0".
    std::vector<std::string> calls;
    // Answers of CanDoCurrentState in turn; true once they run out.
    std::deque<bool> canDo;
    // Counts every query, including those answered true because the list has run out.
    unsigned long canDoCalls = 0;
    unsigned long modulateBlendMode = 1;
    GEStubScreen mScreen;
    GETextureManager mTextures;

    // "%g" keeps six significant digits and drops trailing zeros: 1.0f becomes "1", and 0.1f
    // becomes "0.1" without its rounding tail. Two values that differ only beyond the sixth digit
    // therefore look alike in the log.
    static std::string F(float v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(v));
        return text;
    }
    static std::string U(unsigned long v) { return std::to_string(v); }
    void Log(const std::string& text) { calls.push_back(text); }

    bool CanDoCurrentState(unsigned long) override
    {
        ++canDoCalls;
        Log("CanDo");
        // With canDo = {false, true} the first query fails and the second succeeds; from the third
        // on the list is empty and the answer stays true.
        if (canDo.empty()) return true;
        const bool answer = canDo.front();
        canDo.pop_front();
        return answer;
    }
    unsigned long GetModulateBlendMode(unsigned long) override { return modulateBlendMode; }
    // A plain pointer without a reference of its own, so it is usable only while the test keeps
    // the texture alive. The log says just "set" or "none", because an address would differ from
    // run to run.
    GETexture* lastTexture = nullptr;
    void SetTexture(GETexture* t, unsigned long s) override
    {
        lastTexture = t;
        Log(std::string("Texture ") + (t ? "set" : "none") + " " + U(s));
    }
    void SetAlphaTesting(unsigned long v, unsigned long s) override
    {
        Log("AlphaTesting " + U(v) + " " + U(s));
        // Passing the call on keeps the base's record current; SetBlending below stops at the log.
        GERasterizer::SetAlphaTesting(v, s);
    }
    void SetBlending(unsigned long a, unsigned long b, unsigned long s) override
    {
        Log("Blending " + U(a) + " " + U(b) + " " + U(s));
    }
    void SetCulling(unsigned long v) override { Log("Culling " + U(v)); }
    void SetFog(unsigned long v, unsigned long s) override { Log("Fog " + U(v) + " " + U(s)); }
    void SetFogColor(const GEColor& c, unsigned long s) override
    {
        Log("FogColor " + F(c.GetRed()) + " " + F(c.GetGreen()) + " " + F(c.GetBlue()) + " " + U(s));
    }
    void SetFogRange(float a, float b, unsigned long s) override { Log("FogRange " + F(a) + " " + F(b) + " " + U(s)); }
    void SetFogType(unsigned long v, unsigned long s) override { Log("FogType " + U(v) + " " + U(s)); }
    void SetFogValue(float v, unsigned long s) override { Log("FogValue " + F(v) + " " + U(s)); }
    void SetLighting(unsigned long v, unsigned long s) override { Log("Lighting " + U(v) + " " + U(s)); }
    void SetPixelShader(unsigned long v, unsigned long s) override { Log("PixelShader " + U(v) + " " + U(s)); }
    void SetShadingColorSource(unsigned long v, unsigned long s) override { Log("ShadingColorSource " + U(v) + " " + U(s)); }
    void SetSpecular(unsigned long v, unsigned long s) override { Log("Specular " + U(v) + " " + U(s)); }
    void SetStencilBufferState(unsigned long v, unsigned long s) override { Log("Stencil " + U(v) + " " + U(s)); }
    void SetVertexShader(unsigned long v, unsigned long s) override { Log("VertexShader " + U(v) + " " + U(s)); }
    // One count stands for four floats, so data must hold 4 * count of them. Index 5 with {1, 0,
    // 0, 0.5}, count 1 and a last argument of 0 logs "VSConstant 5 1 0 0 0.5 1 0".
    void SetVertexShaderConstant(unsigned long index, float* data, unsigned long count, unsigned long s) override
    {
        std::string text = "VSConstant " + U(index);
        for (unsigned long i = 0; i < 4 * count; ++i) text += " " + F(data[i]);
        Log(text + " " + U(count) + " " + U(s));
        // Only the first four floats are kept, even when count is larger; the log entry has them
        // all. These four are read whatever count is, so data may never be shorter than that.
        constants.push_back({index, {data[0], data[1], data[2], data[3]}});
    }
    struct Constant {
        unsigned long index;
        float values[4];
    };
    // Holds the floats unrounded, for comparisons finer than the six digits of the log.
    std::vector<Constant> constants;
    long RemoveAllLights(unsigned long s) override
    {
        Log("RemoveAllLights " + U(s));
        return 0;
    }
    // Reports success but leaves the reference argument unwritten, so a caller can't rely on a
    // value in it.
    long AddLight(GELight&, unsigned long s, unsigned long&) override
    {
        Log("AddLight " + U(s));
        return 0;
    }
    void SetAmbientColor(const GEColor& c, unsigned long s) override
    {
        Log("AmbientColor " + F(c.GetRed()) + " " + F(c.GetGreen()) + " " + F(c.GetBlue()) + " " + U(s));
    }
    void SetAmbientIntensity(float v, unsigned long s) override { Log("AmbientIntensity " + F(v) + " " + U(s)); }
    bool pixelShaders = true;
    bool GetCanDoPixelShaders(unsigned long) override { return pixelShaders; }
    using GERasterizer::SetPixelShaderConstant;
    using GERasterizer::SetVertexShaderConstant;
    // Only red, green and blue reach the log, so a change to any other part of the colour would
    // not show.
    void SetPixelShaderConstant(unsigned long index, const GEColor& c, unsigned long s) override
    {
        Log("PSConstant " + U(index) + " " + F(c.GetRed()) + " " + F(c.GetGreen()) + " " + F(c.GetBlue()) + " " + U(s));
    }
    // Logged as "VSColor" to keep it apart from the float overload's "VSConstant"; it adds nothing
    // to constants.
    void SetVertexShaderConstant(unsigned long index, const GEColor& c, unsigned long s) override
    {
        Log("VSColor " + U(index) + " " + F(c.GetRed()) + " " + F(c.GetGreen()) + " " + F(c.GetBlue()) + " " + U(s));
    }
    long DrawTerrain(GETerrainMesh&, unsigned long s) override
    {
        Log("DrawTerrain " + U(s));
        return drawResult;
    }
    long DrawTerrainWater(GETerrainMesh&, unsigned long s) override
    {
        Log("DrawTerrainWater " + U(s));
        return drawResult;
    }
    long DrawTerrainWaterCaustic(GETerrainMesh&, unsigned long s) override
    {
        Log("DrawTerrainWaterCaustic " + U(s));
        return drawResult;
    }
    void SetStencilBufferCompareState(unsigned long v, unsigned long s) override { Log("StencilCompare " + U(v) + " " + U(s)); }
    void SetStencilBufferOperationFail(unsigned long v, unsigned long s) override { Log("StencilFail " + U(v) + " " + U(s)); }
    void SetStencilBufferOperationPass(unsigned long v, unsigned long s) override { Log("StencilPass " + U(v) + " " + U(s)); }
    void SetStencilBufferOperationZFail(unsigned long v, unsigned long s) override { Log("StencilZFail " + U(v) + " " + U(s)); }
    void SetStencilBufferValueMask(unsigned long v, unsigned long s) override { Log("StencilMask " + U(v) + " " + U(s)); }
    void SetStencilBufferValueReference(unsigned long v, unsigned long s) override { Log("StencilReference " + U(v) + " " + U(s)); }
    void SetStencilBufferValueWriteMask(unsigned long v, unsigned long s) override { Log("StencilWriteMask " + U(v) + " " + U(s)); }
    // Returns a fixed 5 whatever drawResult is, so a test can tell this call's result from that of
    // the other draws.
    long DrawTerrainShoreWaves(GETerrainMesh&, unsigned long s) override
    {
        Log("DrawTerrainShoreWaves " + U(s));
        return 5;
    }
    long DrawTerrainShoreLine(GETerrainMesh&, unsigned long s) override
    {
        Log("DrawTerrainShoreLine " + U(s));
        return drawResult;
    }
    void SetViewport(const GEViewport& v, unsigned long s) override
    {
        // Of the whole viewport only the depth range is logged; the base then receives the full
        // object.
        float lo = 0, hi = 0;
        v.GetDepthRange(lo, hi);
        Log("Viewport " + F(lo) + " " + F(hi) + " " + U(s));
        GERasterizer::SetViewport(v, s);
    }
    using GEStubRasterizer::Draw;
    // Overriding one Draw would hide the base's other overloads, hence the using declaration
    // above. Which model was drawn is not logged.
    long Draw(GEModel*, unsigned long s, bool, GECachedRenderData*) override
    {
        Log("DrawModel " + U(s));
        return drawResult;
    }
    // The mesh interface handed out for any mesh; it reports sky as set.
    bool skyVisible = false;
    // Defined below the class, because it needs GERecordingMeshInterface to be a complete type.
    GEMeshInterface* CreateMeshInterface(GETerrainMesh* mesh, unsigned long s) override;
    void SetZBuffer(unsigned long v, unsigned long s) override
    {
        Log("ZBuffer " + U(v) + " " + U(s));
        GERasterizer::SetZBuffer(v, s);
    }
    void SetZCompare(unsigned long v, unsigned long s) override
    {
        Log("ZCompare " + U(v) + " " + U(s));
        GERasterizer::SetZCompare(v, s);
    }
    long DrawTerrainFogOfWar(GETerrainMesh&, unsigned long s) override
    {
        Log("DrawTerrainFogOfWar " + U(s));
        return drawResult;
    }
    // Returned by the model draw and by the terrain draws other than the shore waves; a nonzero
    // value lets a test see how a technique passes on a draw's result.
    long drawResult = 0;
};

// A mesh interface whose device and update hooks do nothing, so its contents change only through
// what a test puts in.
class GERecordingMeshInterface : public GEMeshInterface {
public:
    GERecordingMeshInterface(GETerrainMesh* mesh, GERasterizer* r, unsigned long s, bool sky)
        : GEMeshInterface(mesh, r, s)
    {
        mSkyIsVisible = sky;
    }
    void Invalidate() override {}
    void OnActivateScreen() override {}
    void OnDeactivateScreen() override {}
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    void ChangedTextureSet() override {}
    void UpdateFogOfWar(unsigned long, bool) override {}
    // Fills the base's container directly, since UpdateVisibleTerrainData is empty here and
    // collects no textures.
    void AddTexturePair(GETexture* a, GETexture* b) { mTerrainTextures.insert({a, b}); }

protected:
    // Protected, so code outside the class can neither delete the object directly nor place it on
    // the stack.
    ~GERecordingMeshInterface() override = default;
    void UpdateVisibleTerrainData(GEViewport&, unsigned long) override {}
};

inline GEMeshInterface* GERecordingRasterizer::CreateMeshInterface(GETerrainMesh* mesh, unsigned long s)
{
    // The flag is passed by value: changing skyVisible later does not affect an interface already
    // handed out. The caller receives a new object on each call.
    return new GERecordingMeshInterface(mesh, this, s, skyVisible);
}
