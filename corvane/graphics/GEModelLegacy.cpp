// Model records of majors 2 to 4 (the header already read). They differ from
// the current record in single fields: 36-byte vertex records with four
// texture stages, 32-bit corners, normals and tangents as three floats,
// missing flags, points or shadows. Each reader checks its counts against the
// bytes left as the current one does, and the loader checks every index
// afterwards.

#include <vector>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelStream.h"
#include "corvane/graphics/GEShadowVolume.h"

using namespace GEModelStream;

namespace {

// A three-float vector read and quantised.
long ReadQuantizedVector(FSFileSpec& file, std::uint16_t& index)
{
    unsigned char b[12];
    const long result = ReadBytes(file, b, 12);
    if (result != 0) return result;
    GEVector v(GEByteOrder::GetFloat(b), GEByteOrder::GetFloat(b + 4), GEByteOrder::GetFloat(b + 8));
    // A stored normal is meant as a direction; lengths differ in old files.
    if (!(v.GetMagnitudeSquared() >= 0.0f) || !std::isfinite(v.GetMagnitudeSquared())) {
        index = GEVector::kZeroVectorIndex;
        return 0;
    }
    v.Normalize();
    index = v.GetQuantizedVersionIndex();
    return 0;
}

} // namespace

long GEModel::LoadLegacyCommonVertexDataChunk(FSFileSpec& file)
{
    std::vector<unsigned char> block(36 * static_cast<size_t>(mVertexCount));
    const long result = ReadBytes(file, block.data(), static_cast<unsigned long>(block.size()));
    if (result != 0) return result;
    GEMVertexArray::Data* data = mVertexArray->GetData();
    for (unsigned long v = 0; v < mVertexCount; ++v) {
        const unsigned char* in = block.data() + 36 * v;
        data[v].mColor = GEByteOrder::GetU32(in);
        for (unsigned long s = 0; s < 4; ++s)
            data[v].mUV[s].Set(GEByteOrder::GetFloat(in + 4 + 8 * s), GEByteOrder::GetFloat(in + 8 + 8 * s));
    }
    return 0;
}

long GEModel::LoadLegacyPolygonsChunk(FSFileSpec& file)
{
    for (unsigned long l = 0; l < mLODCount; ++l) {
        std::uint32_t count = 0;
        long result = ReadU32(file, count);
        if (result != 0) return result;
        if (l == 0) {
            if (count != mPolygonCount) return kBadFile;
        } else {
            if (!Fits(file, count, 12)) return kBadFile;
            mPolygonArrays[l] = new GEPolygonArray(count);
        }
        GEPolygonArray* array = mPolygonArrays[l];
        std::vector<unsigned char> block(12 * static_cast<size_t>(array->GetSize()));
        result = ReadBytes(file, block.data(), static_cast<unsigned long>(block.size()));
        if (result != 0) return result;
        unsigned short* out = array->GetData();
        for (size_t i = 0; i < 3 * static_cast<size_t>(array->GetSize()); ++i) {
            const std::uint32_t corner = GEByteOrder::GetU32(block.data() + 4 * i);
            // Corners are 16-bit in the model: a larger one names no vertex.
            if (corner > 0xFFFFu) return kBadFile;
            out[i] = static_cast<unsigned short>(corner);
        }
    }
    return 0;
}

long GEModel::LoadLegacyFrameChunk(FSFileSpec& file, const LoadState& state)
{
    const unsigned short major = state.mMajor, minor = state.mMinor;
    GEMFrameArray scratchFrame(mVertexCount, mPolygonCount);
    GEMBumpmapArray scratchBump(mVertexCount);
    std::vector<GE3DPoint> scratchTags(mTagPointCount);
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        const bool skipped = IsSkipped(f);
        GEMFrameArray* frame = skipped ? &scratchFrame : mFrameArrays[f];
        GEMBumpmapArray* bump = skipped || mBumpmapArrays.empty() ? &scratchBump : mBumpmapArrays[f];
        long result = ReadF32(file, mBoundingRadii[f]);
        if (result == 0) {
            if (major == 4) {
                result = LoadVertexSubChunk(file, frame);
            } else if (major == 3) {
                for (unsigned long v = 0; result == 0 && v < mVertexCount; ++v) {
                    std::uint16_t point = 0, normal = 0;
                    result = ReadU16(file, point);
                    if (result == 0) result = ReadQuantizedVector(file, normal);
                    frame->SetPointIndex(v, point);
                    frame->SetNormalIndex(v, normal);
                }
            } else {
                // Version 2: a position, a normal and a texture coordinate
                // per vertex; the position is point f x vertices + v.
                for (unsigned long v = 0; result == 0 && v < mVertexCount; ++v) {
                    GE3DPoint p;
                    std::uint16_t normal = 0;
                    float uv[2] = {0, 0};
                    result = p.Load(file);
                    if (result == 0) result = ReadQuantizedVector(file, normal);
                    if (result == 0) result = ReadF32(file, uv[0]);
                    if (result == 0) result = ReadF32(file, uv[1]);
                    if (result != 0) break;
                    const unsigned long point = (f * mVertexCount + v) % 65536;
                    if (!skipped) {
                        if (point < mPointCount) mPoints[point] = p;
                        frame->SetPointIndex(v, static_cast<unsigned short>(point));
                        frame->SetNormalIndex(v, normal);
                    }
                    mVertexArray->SetUV(v, 0, GETextureCoordinate(uv[0], uv[1]));
                }
            }
        }
        if (result == 0)
            result = LoadTagPointsSubChunk(file, skipped || mTagPointCount == 0 ? scratchTags.data() : mTagPoints[f]);
        if (result == 0) result = mInternalTransforms[f].Load(file);
        if (result == 0 && major == 4 && minor >= 1) {
            std::uint8_t flag = 0;
            result = ReadU8(file, flag);
            mTransformChanges[f] = flag;
        }
        if (result == 0) result = mBoundingBoxes[f].Load(file);
        const bool tangents = (major == 4) || (major == 3 && minor >= 1);
        if (result == 0 && tangents) {
            if (major == 4 && minor >= 2) {
                result = LoadBumpmapSubChunk(file, bump);
            } else {
                for (unsigned long v = 0; result == 0 && v < mVertexCount; ++v) {
                    std::uint16_t s = 0, t = 0;
                    result = ReadQuantizedVector(file, s);
                    if (result == 0) result = ReadQuantizedVector(file, t);
                    bump->SetSVectorIndex(v, s);
                    bump->SetTVectorIndex(v, t);
                }
            }
        }
        if (result != 0) return result;
    }
    return 0;
}

long GEModel::LoadLegacy4xCurrentVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                                         LoadState& state)
{
    long result = LoadCountsChunk(file, skippedFrames, state);
    if (result == 0) result = LoadMiscellaneousChunk(file);
    if (result == 0) result = LoadLegacyCommonVertexDataChunk(file);
    if (result == 0) result = LoadLegacyPolygonsChunk(file);
    if (result == 0) result = LoadMaterialsChunk(file);
    if (result == 0) result = LoadTagPointsChunk(file);
    if (result == 0) result = LoadLegacyFrameChunk(file, state);
    if (result == 0) result = LoadPointsChunk(file);
    if (result == 0) {
        mShadowVolume = new GEShadowVolume();
        result = mShadowVolume->LoadLegacy4x(file);
    }
    if (result == 0) result = LoadSubModels(file, skippedFrames, prepare, state);
    if (result == 0) RemapPointsForFrameSkipping(skippedFrames);
    return result;
}

long GEModel::LoadLegacy3xVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                                  LoadState& state)
{
    long result = LoadCountsChunk(file, skippedFrames, state);
    if (result == 0 && state.mMinor == 0) mPreparedForBumpmapping = false;
    if (result == 0) result = LoadMiscellaneousChunk(file);
    if (result == 0) result = LoadLegacyCommonVertexDataChunk(file);
    if (result == 0) result = LoadLegacyPolygonsChunk(file);
    if (result == 0) result = LoadMaterialsChunk(file);
    if (result == 0) result = LoadTagPointsChunk(file);
    if (result == 0) result = LoadLegacyFrameChunk(file, state);
    if (result == 0) result = LoadPointsChunk(file);
    if (result == 0) result = LoadSubModels(file, skippedFrames, prepare, state);
    return result;
}

long GEModel::LoadLegacy2xVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                                  LoadState& state)
{
    std::uint32_t c[8] = {};
    for (int i = 0; i < 7; ++i) {
        const long result = ReadU32(file, c[i]);
        if (result != 0) return result;
    }
    // Positions are per frame and vertex; indices are 16-bit, so more than
    // 65,536 of them cannot be told apart.
    const std::uint64_t points = static_cast<std::uint64_t>(c[4]) * c[1];
    if (points > kMaxPoints) return kBadFile;
    c[7] = static_cast<std::uint32_t>(points);
    long result = AcceptCounts(c, file, skippedFrames, state, false);
    if (result == 0) result = LoadMiscellaneousChunk(file);
    if (result == 0) result = LoadLegacyPolygonsChunk(file);
    if (result == 0) result = LoadMaterialsChunk(file);
    if (result == 0) result = LoadTagPointsChunk(file);
    if (result == 0) result = LoadLegacyFrameChunk(file, state);
    if (result == 0) {
        // Every stage draws with the one coordinate the file has.
        for (unsigned long v = 0; v < mVertexCount; ++v)
            for (unsigned long s = 1; s < 4; ++s) mVertexArray->SetUV(v, s, mVertexArray->GetUV(v, 0));
        result = LoadSubModels(file, skippedFrames, prepare, state);
    }
    return result;
}

long GEModel::LoadLegacy1xVersion(FSFileSpec&, std::map<unsigned long, long>&, bool, LoadState&)
{
    // The first version's records are not read.
    return kBadFile;
}
