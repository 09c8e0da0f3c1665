/*
 * Builds small animated models with known corners, colours and coordinates, and runs a rasterizer
 * for them with shader files copied to a temporary directory. Tests fill a model, hand it to the
 * fixture to keep and then draw it through the rasterizer. The fixture releases kept models before
 * it shuts the rasterizer down. Derived tests change the backend, the screen size or the device
 * profile by overriding the virtual getters that the set-up reads.
 */
#pragma once
// Models for the model drawing tests and a rasterizer fixture whose screen
// has the built-in model vertex shaders loaded.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "DX8Fixture.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GEViewport.h"
#include "platform/d3d/GlslShaderTranslator.h"

namespace dx8test {

// A unit cube over 8 vertices and 12 triangles in one material, frame f
// shifted by (f, 0, 0); vertex v has colour v x 0x101010 and coordinates
// (x, y + z) on every stage.
inline void FillModelCube(GEModel* m, unsigned long frames, unsigned long material = 0, unsigned long vertexBase = 0,
                          unsigned long polygonBase = 0)
{
    static const float kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Indices count from the cube's own first vertex and are stored without vertexBase; the
    // material's starting index supplies the offset.
    static const unsigned short kTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7},
                                                     {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                                     {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    GEMaterial* mt = m->GetMaterial(material);
    mt->SetPolygonStartingIndex(polygonBase, 0);
    mt->SetPolygonRangeLength(12, 0);
    mt->SetVertexStartingIndex(vertexBase);
    mt->SetVertexRangeLength(8);
    for (unsigned long t = 0; t < 12; ++t)
        m->GetPolygonIndexArray(0)->SetVertexIndices(polygonBase + t, kTriangles[t][0], kTriangles[t][1],
                                                     kTriangles[t][2]);
    // The model's points are shared out evenly among the frames, so the frames argument has to be
    // the model's real frame count and not 0. With 32 points and 2 frames there are 16 to a frame.
    const unsigned long points = m->GetPointCount() / frames;
    for (unsigned long v = 0; v < 8; ++v)
        for (unsigned long k = 0; k < 4; ++k)
            m->GetVertexData()->SetUV(vertexBase + v, k,
                                      GETextureCoordinate(kCorners[v][0], kCorners[v][1] + kCorners[v][2]));
    // The largest factor is 7, giving 0x707070, so no channel carries into the next.
    for (unsigned long v = 0; v < 8; ++v) m->GetVertexData()->SetPackedColor(vertexBase + v, 0xFF000000u | (v * 0x101010u));
    for (unsigned long f = 0; f < frames; ++f)
        for (unsigned long v = 0; v < 8; ++v) {
            // For frame 1, vertexBase 8 and v = 2 this is 16 + 8 + 2 = point 26. No two vertices
            // share a point, so a test can move one corner by itself.
            const unsigned long p = f * points + vertexBase + v;
            m->SetPoint(p, GE3DPoint(kCorners[v][0] + float(f), kCorners[v][1], kCorners[v][2]));
            m->GetFrameData(f)->SetPointIndex(vertexBase + v, static_cast<unsigned short>(p));
        }
}

// Computes normals and bounds once the points are in place. With a single frame the next frame is
// frame 0 again, so it never names a frame that does not exist. The caller takes over the model,
// usually through Keep.
inline GEModel* MakeModelCube(GEModelManager& manager, unsigned long frames = 2, const char* name = "cube")
{
    GEModel* m = manager.CreateModel(12, 8, 8 * frames, 1, 0, frames, 0, name);
    FillModelCube(m, frames);
    m->ComputeModelNormals();
    m->ComputeBoundingVolumes();
    m->SetGraphicsCurrentFrame(0);
    m->SetGraphicsNextFrame(frames > 1 ? 1 : 0);
    return m;
}

// A translation.
inline GETransformation Moved(float x, float y, float z)
{
    GETransformation t;
    t.SetPosition(x, y, z);
    return t;
}

// A view from the origin along +y over the fixture's screen.
inline GEViewport LookingAlongY(float width, float height, const GETransformation& camera = GETransformation())
{
    GEViewport viewport(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(width, height)), camera, 1.0f, 100.0f,
                        1.0f);
    // The matrices and planes are worked out here, so callers get a viewport ready to use.
    viewport.ComputeMatrices();
    viewport.ComputePlanes();
    return viewport;
}

// The fixture's screen with the shader files of data/shaders.
class DX8ModelFixture : public DX8Fixture {
protected:
    void SetUp() override
    {
        d3d::SetShaderTranslator(&translator);
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "modeldraw-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so it needs a writable buffer
        // and gives each test a directory of its own.
        root = mkdtemp(pattern.data());
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        fs::create_directories(fs::path(root) / "Vertex Shaders" / "DX8");
        // The shaders are copied so that DamageVertexShaderFile can overwrite one without touching
        // the source tree.
        for (const auto& entry : fs::directory_iterator(fs::path(source) / "data" / "shaders"))
            if (entry.path().extension() == ".vsh")
                fs::copy_file(entry.path(), fs::path(root) / "Vertex Shaders" / "DX8" / entry.path().filename());
        path = new FSPath;
        path->AddDirectory(FSFileSpec(UWideString((root + "/").c_str())), true);
        Start(Adapter(Profile()), Width(), Height(), Backend(), true, BackendFactory());
        // The data path is set after Start, which creates the rasterizer, and before the reload,
        // which looks for the shader files there.
        rasterizer->SetDataPath(path);
        ASSERT_EQ(rasterizer->ReloadPixelAndVertexShaders(0, 0), 0);
        // Drops the calls made by start-up and shader loading, so a test begins with an empty
        // journal.
        control->ClearJournal();
    }
    void TearDown() override
    {
        for (GEModel* m : models) {
            // The per-rasterizer interfaces of a model go while the rasterizer still exists; the
            // base TearDown comes after this loop.
            m->GetInterfaceMap()->RemoveAllInterfaces();
            m->Dereference();
        }
        models.clear();
        DX8Fixture::TearDown();
        if (path == nullptr) return; // skipped before the set-up
        path->Dereference();
        d3d::SetShaderTranslator(nullptr);
        // With an error code remove_all reports trouble instead of throwing, so a leftover file
        // cannot fail a test.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    virtual std::string Profile() const { return "hardware_tnl=0"; }
    virtual d3d::BackendKind Backend() const { return d3d::BackendKind::Fake; }
    virtual unsigned long Height() const { return 48; }
    virtual unsigned long Width() const { return 64; }
    // A backend of the test's own in place of the kind's (none: the kind's).
    virtual decltype(d3d::DisplayOptions::backendFactory) BackendFactory() { return {}; }

    // Replaces a vertex-shader file by one that does not assemble and
    // reloads the shaders: its number keeps the fixed-function format.
    void DamageVertexShaderFile(const std::string& name)
    {
        // The stream is a temporary, so the file is written and closed at the end of the
        // statement, before the reload reads it. The register q0 does not exist in vs.1.1.
        std::ofstream(std::filesystem::path(root) / "Vertex Shaders" / "DX8" / (name + ".vsh"), std::ios::binary)
            << "vs.1.1\nmov oPos, q0\n";
        ASSERT_EQ(rasterizer->ReloadPixelAndVertexShaders(0, 0), 0);
        control->ClearJournal();
    }

    // Takes over the caller's reference until TearDown and returns the model, so it can wrap a
    // create call. The tests keep only root models here, not sub-models.
    GEModel* Keep(GEModel* m)
    {
        models.push_back(m);
        return m;
    }

    d3d::GlslShaderTranslator translator;
    std::string root;
    FSPath* path = nullptr;
    GEModelManager manager{nullptr};
    std::vector<GEModel*> models;
};

} // namespace dx8test
