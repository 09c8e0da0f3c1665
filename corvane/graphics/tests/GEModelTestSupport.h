#pragma once
// Small models for the model tests, built through a model manager as the
// game builds its own, and memory files to save them into and load them from.

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"

namespace GEModelTest {

inline std::unique_ptr<FSMemoryFile> MemoryFile(const std::vector<unsigned char>& bytes)
{
    char* block = FSMemoryFile::AllocateBlock(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return std::make_unique<FSMemoryFile>(block, bytes.size(), 1000, true);
}

inline std::vector<unsigned char> Bytes(const FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    const auto* data = reinterpret_cast<const unsigned char*>(file.GetData());
    return std::vector<unsigned char>(data, data + length);
}

// A unit cube of 12 triangles over 8 shared vertices (one material), with
// `frames` frames, frame f translated by (f, 0, 0), and tag points "top" and
// "base".
inline void FillCube(GEModel* m, unsigned long frames, float shift = 0.0f);

inline GEModel* MakeCube(GEModelManager& manager, unsigned long frames = 2, const char* name = "cube")
{
    GEModel* m = manager.CreateModel(12, 8, 8 * frames, 1, 2, frames, 0, name);
    FillCube(m, frames);
    m->ComputeModelNormals();
    m->ComputeBoundingVolumes();
    m->ComputeShadowVolume(0);
    return m;
}

// A model made with the cube's counts (12, 8, 8 x frames, 1, 2, frames).
inline void FillCube(GEModel* m, unsigned long frames, float shift)
{
    static const float kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Outward-facing (counter-clockwise seen from outside).
    static const unsigned short kTriangles[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7},
                                                     {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                                     {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    GEMaterial* material = m->GetMaterial(0);
    material->SetName("box");
    material->SetPolygonStartingIndex(0, 0);
    material->SetPolygonRangeLength(12, 0);
    material->SetVertexStartingIndex(0);
    material->SetVertexRangeLength(8);
    m->SetTextureFilename("box.tga", 0);
    for (unsigned long t = 0; t < 12; ++t)
        m->GetPolygonIndexArray(0)->SetVertexIndices(t, kTriangles[t][0], kTriangles[t][1], kTriangles[t][2]);
    for (unsigned long v = 0; v < 8; ++v) {
        m->GetVertexData()->SetUV(v, 0, GETextureCoordinate(kCorners[v][0], kCorners[v][1] + kCorners[v][2]));
        m->GetVertexData()->SetPackedColor(v, 0xFF000000u | (v * 0x101010u));
    }
    for (unsigned long f = 0; f < frames; ++f) {
        for (unsigned long v = 0; v < 8; ++v) {
            m->SetPoint(8 * f + v, GE3DPoint(kCorners[v][0] + f + shift, kCorners[v][1], kCorners[v][2]));
            m->GetFrameData(f)->SetPointIndex(v, static_cast<unsigned short>(8 * f + v));
        }
        m->SetTagPoint(f, 0, GE3DPoint(0.5f + f, 0.5f, 1.0f));
        m->SetTagPoint(f, 1, GE3DPoint(0.5f + f, 0.5f, 0.0f));
    }
    m->SetTagPointName("top", 0);
    m->SetTagPointName("base", 1);
}

inline std::vector<unsigned char> Save(GEModel* model)
{
    FSMemoryFile file(1000, true, 1);
    EXPECT_EQ(model->Save(file), 0);
    return Bytes(file);
}

// A material's corners at a level, local to the material.
inline std::vector<std::uint32_t> Corners(const GEModel* m, unsigned long material, unsigned long lod)
{
    std::vector<std::uint32_t> out;
    const GEMaterial* mt = m->GetMaterial(material);
    for (unsigned long t = mt->GetPolygonStartingIndex(lod); t < mt->GetPolygonStartingIndex(lod) + mt->GetPolygonRangeLength(lod);
         ++t)
        for (int c = 0; c < 3; ++c) out.push_back(m->GetPolygonIndexArray(lod)->GetData()[3 * t + c]);
    return out;
}

} // namespace GEModelTest
