// Model records of majors 2 to 4 (the header already read). They differ from
// the current record in single fields: 36-byte vertex records with four
// texture stages, 32-bit corners, normals and tangents as three floats,
// missing flags, points or shadows. Each reader checks its counts against the
// bytes left as the current one does, and the loader checks every index
// afterwards.

#include <array>
#include <cmath>
#include <vector>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelStream.h"
#include "corvane/graphics/GEShadowVolume.h"

using namespace GEModelStream;

namespace {

// A three-float vector read and quantised.
long ReadQuantizedVector(FSFileSpec& file, std::uint16_t& index)
{
    // The index is set only once the 12 bytes are in; after a failed read the caller's value stays
    // as it was.
    unsigned char b[12];
    const long result = ReadBytes(file, b, 12);
    if (result != 0) return result;
    GEVector v(GEByteOrder::GetFloat(b), GEByteOrder::GetFloat(b + 4), GEByteOrder::GetFloat(b + 8));
    // A stored normal is meant as a direction; lengths differ in old files.
    if (!(v.GetMagnitudeSquared() >= 0.0f) || !std::isfinite(v.GetMagnitudeSquared())) {
        // The first test is negated so that NaN lands here as well, because a comparison with NaN
        // is false. Neither NaN nor an infinite length can be brought to length one, so such a
        // vector becomes the zero vector and the load goes on.
        index = GEVector::kZeroVectorIndex;
        return 0;
    }
    v.Normalize();
    index = v.GetQuantizedVersionIndex();
    return 0;
}

} // namespace

// A record is a colour and four coordinate pairs. Stage s has its U at byte 4 + 8s and its V at 8
// + 8s, so stage 3 fills bytes 28 to 35. Unlike the current chunk, no word stands in front of the
// data.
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

// Works like LoadPolygonsChunk with 12 bytes a triangle. Level 0 must agree with the counts chunk
// because its array exists already; the other levels are allocated once their size is known to fit
// the file.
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
            // Without the test above, 65,536 would be cut to 0 here and then pass CheckIndices as
            // the first vertex of its material.
            out[i] = static_cast<unsigned short>(corner);
        }
    }
    return 0;
}

// Reads the frames of majors 2 to 4, with the version deciding which fields exist and how wide
// they are. The order is the same throughout: radius, vertices, tag points, transform, flag, box,
// tangents. Skipped frames are read in full into scratch objects, as nothing in the file tells how
// far to jump.
long GEModel::LoadLegacyFrameChunk(FSFileSpec& file, const LoadState& state)
{
    const unsigned short major = state.mMajor, minor = state.mMinor;
    GEMFrameArray scratchFrame(mVertexCount, mPolygonCount);
    GEMBumpmapArray scratchBump(mVertexCount);
    std::vector<GE3DPoint> scratchTags(mTagPointCount);
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        const bool skipped = IsSkipped(f);
        GEMFrameArray* frame = skipped ? &scratchFrame : mFrameArrays[f];
        // A record without tangent arrays falls back to the scratch one, so the pointer is valid
        // even where no tangents are read.
        GEMBumpmapArray* bump = skipped || mBumpmapArrays.empty() ? &scratchBump : mBumpmapArrays[f];
        long result = ReadF32(file, mBoundingRadii[f]);
        if (result == 0) {
            if (major == 4) {
                result = LoadVertexSubChunk(file, frame);
            } else if (major == 3) {
                // A vertex takes 14 bytes: a 16-bit point index and a normal as three floats. The
                // points themselves follow in a chunk of their own, as in the current layout.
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
                    // Leaves before anything of a half-read vertex is stored; the error is
                    // returned at the end of the frame.
                    if (result != 0) break;
                    // With 4 vertices per frame, vertex 1 of frame 2 is point 2 x 4 + 1 = 9.
                    // LoadLegacy2xVersion has set the point count to frames x vertices to match.
                    const unsigned long point = (f * mVertexCount + v) % 65536;
                    // The positions of a skipped frame are dropped, but their numbers stay
                    // reserved, so the numbering of the other frames does not shift.
                    if (!skipped) {
                        if (point < mPointCount) mPoints[point] = p;
                        frame->SetPointIndex(v, static_cast<unsigned short>(point));
                        frame->SetNormalIndex(v, normal);
                    }
                    // The model has one set of coordinates for all frames. Each frame overwrites
                    // the one before, so the values of the last frame remain, even if that frame
                    // is skipped.
                    mVertexArray->SetUV(v, 0, GETextureCoordinate(uv[0], uv[1]));
                }
            }
        }
        if (result == 0)
            result = LoadTagPointsSubChunk(file, skipped || mTagPointCount == 0 ? scratchTags.data() : mTagPoints[f]);
        if (result == 0) result = mInternalTransforms[f].Load(file);
        // The flag byte exists from 4.1 on. It has to be taken even though LoadRecord calls
        // ComputeInternalTransformChanges for versions below 4.2, or the box would be read one
        // byte early.
        if (result == 0 && major == 4 && minor >= 1) {
            std::uint8_t flag = 0;
            result = ReadU8(file, flag);
            mTransformChanges[f] = flag;
        }
        if (result == 0) result = mBoundingBoxes[f].Load(file);
        // Version 2 and 3.0 have no tangents. From 3.1 to 4.1 they are two vectors of three
        // floats, 24 bytes per vertex; from 4.2 on they are two 16-bit indices, 4 bytes.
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

// Follows the chunk order of LoadCurrentVersion. Vertex data, polygons, frames and shadows have
// their own layouts and readers here; the other chunks are shared with the current version.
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

// Has no shadow chunk between the points and the sub-models; LoadRecord computes the volume later,
// after the index check.
long GEModel::LoadLegacy3xVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                                  LoadState& state)
{
    long result = LoadCountsChunk(file, skippedFrames, state);
    // LoadCountsChunk asks for no tangent arrays in a 3.0 record. With the flag cleared,
    // LoadRecord builds them if the caller wants them.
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

// Reads seven counts where later versions have eight. The eighth, the number of points, is
// derived: 3 frames of 400 vertices give 1,200 points. AcceptCounts then treats it like a count
// from the file.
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
    // No vertex chunk comes before the polygons, since the coordinates stand in the frames.
    if (result == 0) result = LoadLegacyPolygonsChunk(file);
    if (result == 0) result = LoadMaterialsChunk(file);
    if (result == 0) result = LoadTagPointsChunk(file);
    if (result == 0) result = LoadLegacyFrameChunk(file, state);
    // Stage 0 is filled by the frame chunk, so the copy to the other stages has to wait until the
    // frames are in.
    if (result == 0) {
        // Every stage draws with the one coordinate the file has.
        for (unsigned long v = 0; v < mVertexCount; ++v)
            for (unsigned long s = 1; s < 4; ++s) mVertexArray->SetUV(v, s, mVertexArray->GetUV(v, 0));
        result = LoadSubModels(file, skippedFrames, prepare, state);
    }
    return result;
}

namespace {

// What a version-1 record holds before it is turned into the model's form.
struct Legacy1Corner {
    // The coordinate belongs to the corner, while in the model it belongs to the vertex. The
    // conversion below has to split vertices for that reason.
    std::uint32_t vertex = 0;
    float u = 0.0f, v = 0.0f;
};

// The points are indexed by the file's point number and the normals by its vertex number;
// vertexPoint in the reader links the two. A transform is read only from 1.2 on and a box only
// from 1.3 on; otherwise they stay as constructed.
struct Legacy1Frame {
    float radius = 0.0f;
    std::vector<GE3DPoint> points;
    std::vector<std::uint16_t> normals;
    std::vector<GE3DPoint> tags;
    GETransformation transform;
    GEBoundingBox box;
};

// The list holds numbers into the record's polygons. The texture name stays empty when the
// material has no texture.
struct Legacy1Material {
    std::vector<std::uint32_t> polygons;
    UWideString texture;
};

// Reads a count and then that many numbers, each of which must be below the limit: a limit of 12
// admits 0 to 11. The count is held against the file before the list is resized, so an outsize one
// is refused and not allocated. Repeated numbers are kept.
long ReadU32List(FSFileSpec& file, std::vector<std::uint32_t>& list, std::uint32_t limit)
{
    std::uint32_t n = 0;
    long result = ReadU32(file, n);
    if (result != 0) return result;
    if (!Fits(file, n, 4)) return kBadFile;
    list.resize(n);
    for (std::uint32_t& v : list) {
        result = ReadU32(file, v);
        if (result != 0) return result;
        if (v >= limit) return kBadFile;
    }
    return 0;
}

} // namespace

// Reads the record into temporary lists and fills the model's data only after the last check of
// its own. It cannot fill the arrays while reading, because the final number of vertices is known
// only once texture seams are split and each material has got its own range of vertices.
long GEModel::LoadLegacy1xVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                                  LoadState& state)
{
    const unsigned short minor = state.mMinor;
    // Counts.
    std::uint32_t frames = 0, materials = 0, points = 0, polygons = 0, groups = 0, vertices = 0, tags = 0, subs = 0;
    // The counts grew with the minor version: six words in 1.0, tag points from 1.1, sub-models
    // from 1.2. A count the file does not have stays 0, and the loops over it do nothing.
    long result = ReadU32(file, frames);
    if (result == 0) result = ReadU32(file, materials);
    if (result == 0) result = ReadU32(file, points);
    if (result == 0) result = ReadU32(file, polygons);
    if (result == 0) result = ReadU32(file, groups);
    if (result == 0) result = ReadU32(file, vertices);
    if (result == 0 && minor >= 1) result = ReadU32(file, tags);
    if (result == 0 && minor >= 2) result = ReadU32(file, subs);
    if (result != 0) return result;
    if (frames == 0 || materials == 0 || points == 0 || polygons == 0 || vertices == 0) return kBadFile;
    if (subs > 0 && state.mDepth + 1 > kMaxSubModelDepth) return kBadFile;
    const std::uint64_t F = frames, LP = points, P = polygons, LV = vertices, T = tags;
    // The least size of what follows the counts. A polygon has three corners of 40 bytes, a group
    // the lengths of its name and its list, a material its list length and a flag byte, a vertex
    // two words. Within a frame, vertex normals take 2 bytes from 1.3 on and 12 before, and
    // polygon normals are present only up to 1.2.
    const std::uint64_t need = 4 + 12 + 1 + (minor >= 3 ? 4 * LP : 0) + 120 * P + 8 * std::uint64_t(groups) +
                               5 * std::uint64_t(materials) + 8 * LV + 4 * T +
                               F * (4 + 12 * LP + (minor >= 3 ? 2 : 12) * LV + (minor <= 2 ? 12 * P : 0) + 12 * T +
                                    (minor >= 2 ? 64 : 0) + (minor >= 3 ? 24 : 0)) +
                               36 * std::uint64_t(subs);
    if (need > BytesLeft(file)) return kBadFile;
    // The same rule as in AcceptCounts, which this reader does not call: a skipped frame must
    // point to an existing frame that is drawn itself.
    for (const auto& [f, d] : skippedFrames) {
        if (f >= F) continue;
        const long long target = static_cast<long long>(f) + d;
        if (target < 0 || static_cast<std::uint64_t>(target) >= F || skippedFrames.count(static_cast<unsigned long>(target)))
            return kBadFile;
    }
    // Miscellaneous.
    UWideString name;
    GE3DPoint centre;
    result = name.Load(file);
    if (result == 0) result = centre.Load(file);
    std::uint8_t ignored8 = 0;
    if (result == 0) result = ReadU8(file, ignored8);
    std::uint32_t ignored32 = 0;
    // From 1.3 on one word per point stands here; it is read only to reach the polygons.
    for (std::uint64_t i = 0; result == 0 && minor >= 3 && i < LP; ++i) result = ReadU32(file, ignored32);
    if (result != 0) return result;
    // Polygons: three corners of a vertex index, a texture coordinate, an
    // ignored colour and four ignored words.
    std::vector<std::array<Legacy1Corner, 3>> corners(polygons);
    for (auto& polygon : corners)
        for (Legacy1Corner& c : polygon) {
            unsigned char b[40];
            result = ReadBytes(file, b, 40);
            if (result != 0) return result;
            c.vertex = GEByteOrder::GetU32(b);
            c.u = GEByteOrder::GetFloat(b + 4);
            c.v = GEByteOrder::GetFloat(b + 8);
            // Tested at once because the conversion uses the number as an index long before
            // CheckIndices runs. The same holds for the point numbers of the vertices further
            // down.
            if (c.vertex >= vertices) return kBadFile;
        }
    // Polygon groups: only "player color" is kept.
    std::vector<unsigned char> playerColour(polygons, 0);
    for (std::uint32_t g = 0; g < groups; ++g) {
        UWideString groupName;
        std::vector<std::uint32_t> list;
        result = groupName.Load(file);
        if (result == 0) result = ReadU32List(file, list, polygons);
        if (result != 0) return result;
        // The other groups are read just to get past them. Overlapping groups do no harm, as a
        // mark is merely set again.
        if (groupName == "player color")
            for (std::uint32_t p : list) playerColour[p] = 1;
    }
    // Materials.
    std::vector<Legacy1Material> legacyMaterials(materials);
    for (Legacy1Material& m : legacyMaterials) {
        result = ReadU32List(file, m.polygons, polygons);
        std::uint8_t textured = 0;
        if (result == 0) result = ReadU8(file, textured);
        // The texture name and the word after it are in the file only when the flag byte is not 0.
        if (result == 0 && textured != 0) {
            result = m.texture.Load(file);
            if (result == 0) result = ReadU32(file, ignored32);
        }
        if (result != 0) return result;
    }
    // Vertices: their legacy point.
    std::vector<std::uint32_t> vertexPoint(vertices);
    for (std::uint32_t& p : vertexPoint) {
        result = ReadU32(file, p);
        if (result == 0) result = ReadU32(file, ignored32);
        if (result != 0) return result;
        if (p >= points) return kBadFile;
    }
    std::vector<UWideString> tagNames(tags);
    for (UWideString& t : tagNames) {
        result = t.Load(file);
        if (result != 0) return result;
    }
    // Frames.
    std::vector<Legacy1Frame> legacyFrames(frames);
    // After the first failed read the remaining reads of the frame are passed over, and the error
    // is returned at its end.
    for (Legacy1Frame& fr : legacyFrames) {
        result = ReadF32(file, fr.radius);
        fr.points.resize(points);
        for (GE3DPoint& p : fr.points)
            if (result == 0) result = p.Load(file);
        fr.normals.resize(vertices);
        for (std::uint16_t& n : fr.normals) {
            if (result != 0) break;
            if (minor >= 3) {
                result = ReadU16(file, n);
                // An index outside the table of quantised vectors becomes the zero vector, so one
                // bad normal does not make the whole record fail.
                if (n >= GEVector::kQuantizedVectorCount) n = GEVector::kZeroVectorIndex;
            } else {
                result = ReadQuantizedVector(file, n);
            }
        }
        // Up to 1.2 the polygon normals stand here. They are read and dropped, as LoadRecord
        // computes new ones for these majors.
        for (std::uint64_t i = 0; result == 0 && minor <= 2 && i < P; ++i) {
            std::uint16_t unused = 0;
            result = ReadQuantizedVector(file, unused);
        }
        fr.tags.resize(tags);
        for (GE3DPoint& t : fr.tags)
            if (result == 0) result = t.Load(file);
        if (result == 0 && minor >= 2) result = fr.transform.Load(file);
        if (result == 0 && minor >= 3) result = fr.box.Load(file);
        if (result != 0) return result;
    }

    // ---- the conversion
    // Each vertex takes the coordinate of the last corner that uses it.
    std::vector<std::array<float, 2>> uv(vertices, {0.0f, 0.0f});
    // If vertex 5 is used with (0, 0) in one polygon and with (1, 0) in a later one, it ends up
    // with (1, 0), and the earlier corner has to be split off below.
    for (const auto& polygon : corners)
        for (const Legacy1Corner& c : polygon) uv[c.vertex] = {c.u, c.v};
    // Texture seams: corners whose coordinate differs from their vertex's get
    // a new vertex per distinct coordinate.
    std::vector<std::uint32_t> origin(vertices);
    // Leads from a vertex after the split back to the vertex in the file, whose point and normal
    // it keeps. The first entries lead to themselves; from then on the list grows together with
    // uv, so the two stay equally long.
    for (std::uint32_t v = 0; v < vertices; ++v) origin[v] = v;
    std::vector<std::array<std::uint32_t, 3>> triangle(polygons);
    for (std::uint32_t p = 0; p < polygons; ++p)
        for (int c = 0; c < 3; ++c) triangle[p][c] = corners[p][c].vertex;
    {
        std::vector<std::vector<std::pair<std::uint32_t, int>>> users(vertices);
        for (std::uint32_t p = 0; p < polygons; ++p)
            for (int c = 0; c < 3; ++c) {
                bool earlier = false;
                for (int e = 0; e < c; ++e) earlier = earlier || corners[p][e].vertex == corners[p][c].vertex;
                // A polygon is listed once for each vertex it uses, by the first corner that names
                // it. A polygon with the corners 7, 7, 9 enters corner 0 under vertex 7 and corner
                // 2 under vertex 9; its corner 1 keeps vertex 7.
                if (!earlier) users[corners[p][c].vertex].emplace_back(p, c);
            }
        for (std::uint32_t v = 0; v < vertices; ++v) {
            // Starts empty for each vertex, so only corners of the same vertex can share a copy.
            // Two vertices with equal coordinates stay apart, as their points and normals may
            // differ.
            std::vector<std::pair<std::array<float, 2>, std::uint32_t>> split;
            for (const auto& [p, c] : users[v]) {
                const std::array<float, 2> coordinate = {corners[p][c].u, corners[p][c].v};
                // Corners that agree with their vertex need no copy. A coordinate with a NaN
                // equals nothing, not even itself, so each such corner gets a vertex of its own.
                if (coordinate == uv[v]) continue;
                std::uint32_t target = 0;
                bool found = false;
                for (const auto& s : split)
                    if (s.first == coordinate) {
                        target = s.second;
                        found = true;
                    }
                if (!found) {
                    // New vertices are numbered on from the file's own. With 8 vertices the first
                    // copy is number 8, and if it comes from vertex 5, origin[8] is 5.
                    target = static_cast<std::uint32_t>(uv.size());
                    uv.push_back(coordinate);
                    origin.push_back(v);
                    split.emplace_back(coordinate, target);
                }
                triangle[p][c] = target;
            }
        }
    }
    // Records: each material with polygons, its "player color" polygons in a
    // record of their own right after it.
    struct Record {
        UWideString name;
        UWideString texture;
        std::uint32_t textureIndex = 0;
        // Numbers into triangle, in the order of the material's list.
        std::vector<std::uint32_t> polygons;
        // Numbers after the split, ascending and without repeats. The place in this list becomes
        // the vertex's number within the material.
        std::vector<std::uint32_t> vertices;
    };
    std::vector<Record> records;
    std::uint32_t textureIndex = 0;
    for (const Legacy1Material& m : legacyMaterials) {
        // A material without polygons makes no record and uses up no texture index: of three
        // materials with 4, 0 and 2 polygons, the last gets index 1.
        if (m.polygons.empty()) continue;
        Record plain, player;
        plain.texture = player.texture = m.texture;
        plain.textureIndex = player.textureIndex = textureIndex++;
        player.name = "player color";
        // Only polygons named by a material get into a record; the others do not reach the model.
        // A polygon named twice is kept twice.
        for (std::uint32_t p : m.polygons) (playerColour[p] ? player : plain).polygons.push_back(p);
        if (plain.polygons.empty()) {
            records.push_back(player);
        } else {
            records.push_back(plain);
            if (!player.polygons.empty()) records.push_back(player);
        }
    }
    if (records.empty()) return kBadFile;
    const std::uint32_t allVertices = static_cast<std::uint32_t>(uv.size());
    std::uint64_t finalVertices = 0, finalPolygons = 0;
    for (Record& r : records) {
        // Marks the vertices this record uses. In the model each material has one unbroken range
        // of vertices, so a vertex used by two records is taken into both and counted twice in the
        // total.
        std::vector<unsigned char> used(allVertices, 0);
        for (std::uint32_t p : r.polygons)
            for (std::uint32_t v : triangle[p]) used[v] = 1;
        for (std::uint32_t v = 0; v < allVertices; ++v)
            if (used[v]) r.vertices.push_back(v);
        // Corners are stored as 16-bit numbers within the material's range, so the range is
        // limited, by the same bound that CheckIndices applies.
        if (r.vertices.size() > kMaxRangeVertices) return kBadFile;
        finalVertices += r.vertices.size();
        finalPolygons += r.polygons.size();
    }
    // Positions are per frame and vertex, with 16-bit indices.
    if (finalVertices * F > kMaxPoints || finalPolygons > 0xFFFFFFFFull) return kBadFile;

    // The model is filled from here on. The counts must be set before AllocateInternalData runs.
    // Two records of 100 and 20 vertices in 3 frames give 120 vertices and 360 points.
    mName = name;
    mCenter = centre;
    mFrameCount = frames;
    mMaterialCount = static_cast<std::uint32_t>(records.size());
    mPolygonCount = static_cast<std::uint32_t>(finalPolygons);
    mVertexCount = static_cast<std::uint32_t>(finalVertices);
    mPointCount = static_cast<std::uint32_t>(finalVertices * F);
    mTagPointCount = tags;
    mSubModelCount = subs;
    mLODCount = 1;
    if (AllocateInternalData(skippedFrames) != 0) return 8;
    unsigned long firstVertex = 0, firstPolygon = 0;
    for (unsigned long k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        // The materials have the model's one level of detail.
        GEMaterial* material = mMaterials[k];
        material->SetName(r.name);
        material->SetTextureIndex(r.textureIndex);
        // Has to be taken before the loop over the polygons below, which moves firstPolygon on.
        material->SetPolygonStartingIndex(firstPolygon, 0);
        material->SetPolygonRangeLength(r.polygons.size(), 0);
        material->SetVertexStartingIndex(firstVertex);
        material->SetVertexRangeLength(r.vertices.size());
        mTextureFileNames[k] = r.texture;
        // Turns a number after the split into the place within this record's range. Entries of
        // unused vertices stay 0 but are not looked up, since r.vertices holds the corners of all
        // polygons in the record.
        std::vector<std::uint32_t> local(allVertices, 0);
        for (std::uint32_t i = 0; i < r.vertices.size(); ++i) local[r.vertices[i]] = i;
        for (std::uint32_t p : r.polygons)
            mPolygonArrays[0]->SetVertexIndices(firstPolygon++, local[triangle[p][0]], local[triangle[p][1]],
                                                local[triangle[p][2]]);
        for (std::uint32_t i = 0; i < r.vertices.size(); ++i) {
            const std::uint32_t g = r.vertices[i];
            const unsigned long at = firstVertex + i;
            // The file has one coordinate per corner, so the four stages share it, as for version
            // 2.
            for (unsigned long s = 0; s < 4; ++s) mVertexArray->SetUV(at, s, GETextureCoordinate(uv[g][0], uv[g][1]));
            for (unsigned long f = 0; f < frames; ++f) {
                if (IsSkipped(f)) continue;
                // With 120 vertices, vertex 105 of frame 2 is point 2 x 120 + 105 = 345. The limit
                // on points checked earlier keeps the number within the 16 bits of the index.
                const unsigned long point = f * mVertexCount + at;
                // Two steps lead to the position: origin gives the file's vertex, and vertexPoint
                // gives that vertex's point in the frame. Vertices split at a seam therefore share
                // position and normal.
                mPoints[point] = legacyFrames[f].points[vertexPoint[origin[g]]];
                mFrameArrays[f]->SetPointIndex(at, static_cast<unsigned short>(point));
                mFrameArrays[f]->SetNormalIndex(at, legacyFrames[f].normals[origin[g]]);
            }
        }
        firstVertex += r.vertices.size();
    }
    // Radius, transform and box are stored for skipped frames too, while tag points are written
    // only for drawn ones, as in the other frame readers.
    for (unsigned long f = 0; f < frames; ++f) {
        mBoundingRadii[f] = legacyFrames[f].radius;
        mInternalTransforms[f] = legacyFrames[f].transform;
        mBoundingBoxes[f] = legacyFrames[f].box;
        if (!IsSkipped(f))
            for (unsigned long t = 0; t < tags; ++t) mTagPoints[f][t] = legacyFrames[f].tags[t];
    }
    mTagPointNames = tagNames;
    // The conversion has read nothing from the file, so the position is still right behind the
    // last frame, where the first sub-model's header stands.
    return LoadSubModels(file, skippedFrames, prepare, state);
}
