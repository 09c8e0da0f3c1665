// The ".cem" model record: "QRVM", u16 major, u16 minor, then the chunks
// counts, miscellaneous, common vertex data, polygons, materials, tag points,
// frames, points and shadows, then one whole record per sub-model. Written as
// 5.0; read for majors 1 to 5 (1 to 4 by the legacy readers).

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "corvane/error/ESError.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelStream.h"
#include "corvane/graphics/GEShadowVolume.h"

using namespace GEModelStream;

namespace {

// The loader compares these four as plain bytes and the saver writes them the same way, so the
// byte order of the machine plays no part.
constexpr unsigned char kMagic[4] = {'Q', 'R', 'V', 'M'};

// Bytes of a vertex sub-chunk, a tag-point sub-chunk and a bump-map
// sub-chunk, and of the fixed fields of a frame.
constexpr std::uint64_t kFrameFixed = 4 + 64 + 1 + 24;

} // namespace

// Can copy the whole file into memory first, which turns the many small field reads into memory
// reads. A file that already is an FSMemoryFile is used directly, since a second copy would gain
// nothing. The copy belongs to this call and is gone when it returns, so nothing in the model may
// keep a pointer into it.
long GEModel::Load(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare, bool loadIntoMemory)
{
    std::unique_ptr<FSMemoryFile> memory;
    FSFileSpec* source = &file;
    if (loadIntoMemory && dynamic_cast<FSMemoryFile*>(&file) == nullptr) {
        if (!file.GetIsOpen()) return 4;
        memory = std::make_unique<FSMemoryFile>(1000, true, 1);
        uint32_t length = 0;
        long result = file.GetLength(length);
        if (result == 0) result = memory->Load(file, length);
        if (result != 0) return result;
        // LoadRecord takes the current position as the start of the record, so the copy has to
        // stand at its first byte here.
        memory->SetPosition(0, 0, false);
        source = memory.get();
    }
    LoadState state;
    return LoadRecord(*source, skippedFrames, prepare, state);
}

// Reads one record from its header to its last sub-model and then completes it. LoadSubModels
// calls it again for each child, so the checks and follow-up steps below run on the innermost
// records first. A failure puts the file back to where this record began. Each enclosing record
// does the same, so after a failed load the position is the start of the outermost one.
long GEModel::LoadRecord(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                         LoadState& state)
{
    if (!file.GetIsOpen()) return 4;
    int32_t start = 0;
    file.GetPosition(start);
    long result = LoadHeaderChunk(file, state);
    if (result == 0) {
        switch (mMajorVersion) {
        case 1:
            result = LoadLegacy1xVersion(file, skippedFrames, prepare, state);
            break;
        case 2:
            result = LoadLegacy2xVersion(file, skippedFrames, prepare, state);
            break;
        case 3:
            result = LoadLegacy3xVersion(file, skippedFrames, prepare, state);
            break;
        case 4:
            result = LoadLegacy4xCurrentVersion(file, skippedFrames, prepare, state);
            break;
        // LoadHeaderChunk has refused majors outside 1 to 5, so only 5 arrives here.
        default:
            result = LoadCurrentVersion(file, skippedFrames, prepare, state);
            break;
        }
    }
    // Indices are checked before anything walks them.
    if (result == 0) result = CheckIndices();
    // The readers of majors 1 to 3 keep no polygon normals and read no shadow volume, so both are
    // computed. Majors 1 and 2 also give each frame its own point per vertex; their points go
    // through ComputeUniquePoints first, and the shadow volume follows only if that succeeds.
    if (result == 0 && mMajorVersion <= 3) {
        ComputePolyNormals();
        if (mMajorVersion <= 2) result = ComputeUniquePoints();
        if (result == 0) ComputeShadowVolume(0);
    }
    // CheckIndices has refused null sub-models by now, so the comparison below may follow both
    // pointers. After the sort, a sub-model's index no longer tells its place in the file.
    if (result == 0) {
        // Sub-models in name order; equal names keep their file order.
        std::stable_sort(mSubModels.begin(), mSubModels.end(),
                         [](const GEModel* a, const GEModel* b) { return a->mName < b->mName; });
        // The test goes by the state, which LoadSubModels overwrites with a child's version, while
        // the steps above go by this record's own mMajorVersion. A 5.0 record whose last sub-model
        // is 4.1 therefore makes the call too.
        if (state.mMajor < 4 || (state.mMajor == 4 && state.mMinor < 2)) ComputeInternalTransformChanges();
        ComputeModelHeightAndWidth();
        // The tangent arrays follow the caller's wish, whatever the file held: they are built when
        // wanted and not there, and freed when there but not wanted. Arrays read from the file are
        // kept as they are, because the flag is already set for them.
        if (prepare && !mPreparedForBumpmapping) {
            PrepareForBumpmapping();
        } else if (!prepare && mPreparedForBumpmapping) {
            FreeBumpmapArrays();
            mPreparedForBumpmapping = false;
        }
    }
    if (result != 0) {
        file.SetPosition(start, 0, false);
        if (result == 1) ESGetNativeError();
    }
    return result;
}

// Version numbers reach the model and the state only after all eight bytes have been read and
// accepted, so a refused header leaves both as they were. The limit on the minor is the same for
// each major: 5.3 passes and is read like 5.0, while 5.4 is refused.
long GEModel::LoadHeaderChunk(FSFileSpec& file, LoadState& state)
{
    // The magic must be read whole: a read that reports an error gives its
    // code (an in-memory file reports 18), a short one 9.
    unsigned char magic[4];
    unsigned long got = 0;
    long result = file.Read(magic, 4, got);
    if (result != 0) return result;
    if (got != 4 || std::memcmp(magic, kMagic, 4) != 0) return kBadFile;
    std::uint16_t major = 0, minor = 0;
    result = ReadU16(file, major);
    if (result == 0) result = ReadU16(file, minor);
    if (result != 0) return result;
    if (major < 1 || major > 5 || minor > 3) return kBadFile;
    mMajorVersion = major;
    mMinorVersion = minor;
    state.mMajor = major;
    state.mMinor = minor;
    return 0;
}

// The calls follow the order of the chunks in the file. Chunks have no tag or length to find them
// by, so a reader that takes too few or too many bytes upsets all that come after it. The counts
// lead because they size the arrays which the later chunks fill, and the points are remapped last,
// when frames, points and sub-models are all in.
long GEModel::LoadCurrentVersion(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                                 LoadState& state)
{
    long result = LoadCountsChunk(file, skippedFrames, state);
    if (result == 0) result = LoadMiscellaneousChunk(file);
    if (result == 0) result = LoadCommonVertexDataChunk(file);
    if (result == 0) result = LoadPolygonsChunk(file);
    if (result == 0) result = LoadMaterialsChunk(file);
    if (result == 0) result = LoadTagPointsChunk(file);
    if (result == 0) result = LoadFrameChunk(file, skippedFrames);
    if (result == 0) result = LoadPointsChunk(file);
    if (result == 0) result = LoadShadowsChunk(file);
    if (result == 0) result = LoadSubModels(file, skippedFrames, prepare, state);
    if (result != 0) return result;
    RemapPointsForFrameSkipping(skippedFrames);
    return 0;
}

// Each sub-model goes into its slot before it is read, so after a failed read it still belongs to
// the parent and is not lost. The children get the same map of skipped frames as the parent.
long GEModel::LoadSubModels(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, bool prepare,
                            LoadState& state)
{
    long result = 0;
    for (unsigned long s = 0; s < mSubModelCount; ++s) {
        GEModel* sub = new GEModel(mModelManager);
        SetSubModel(sub, s);
        // Gives up the reference held since construction. The pointer is still used below, so the
        // slot filled by SetSubModel has to hold a reference of its own.
        sub->UReferenceCounter::Dereference();
        // A new state for each child keeps siblings apart, and the depth grows by one per level.
        // The counts checks refuse sub-models once the next level would pass kMaxSubModelDepth,
        // which ends the recursion on a deeply nested file.
        LoadState childState;
        childState.mDepth = state.mDepth + 1;
        result = sub->LoadRecord(file, skippedFrames, prepare, childState);
        // The version of the last header read decides the later steps.
        if (childState.mMajor != 0) {
            state.mMajor = childState.mMajor;
            state.mMinor = childState.mMinor;
        }
        if (result != 0) return result;
    }
    return 0;
}

// Reads the eight counts in the order SaveCountsChunk writes them. They stay in a local array
// until AcceptCounts has passed them, so refused counts do not reach the model.
long GEModel::LoadCountsChunk(FSFileSpec& file, std::map<unsigned long, long>& skippedFrames, const LoadState& state)
{
    std::uint32_t c[8];
    for (std::uint32_t& v : c) {
        const long result = ReadU32(file, v);
        if (result != 0) return result;
    }
    // Version 3.0 carries no tangents.
    return AcceptCounts(c, file, skippedFrames, state, !(state.mMajor == 3 && state.mMinor == 0));
}

// Tests the counts, then stores them and allocates for them. LoadLegacy2xVersion comes here as
// well, with a point count it has worked out itself. Refused counts give kBadFile and exhausted
// memory gives 8. With bumpmaps false, no tangent arrays are made and the flag for them is left
// alone.
long GEModel::AcceptCounts(const std::uint32_t c[8], FSFileSpec& file, std::map<unsigned long, long>& skippedFrames,
                           const LoadState& state, bool bumpmaps)
{
    const unsigned long depth = state.mDepth;
    const std::uint64_t polygons = c[0], vertices = c[1], tagPoints = c[2], materials = c[3], frames = c[4],
                        subModels = c[5], lods = c[6], points = c[7];
    if (polygons == 0 || vertices == 0 || materials == 0 || frames == 0) return kBadFile;
    // No level of detail at all cannot be drawn: the model always keeps
    // level 0.
    if (lods == 0) return kBadFile;
    if (points > kMaxPoints) return kBadFile;
    if (subModels > 0 && depth + 1 > kMaxSubModelDepth) return kBadFile;
    // Everything the counts promise must fit in what the file still holds
    // before anything is allocated for them (a lower bound of the record's
    // size in its version's layout).
    const std::uint64_t major = state.mMajor, minor = state.mMinor;
    // Header and counts have been read by now and are not part of the sum. Take a 5.0 record with
    // one triangle, three vertices, three points, one material, one level and one frame, without
    // tag points or sub-models: 4 + 12 + 4 + 28 gives 48 here, and the branch below adds 4 + 204 +
    // 6 + 119 + 36 + 4 = 373, so 421 bytes must be left.
    std::uint64_t need = 4 + 12 +                                        // name, centre
                         4 * lods +                                      // level counts
                         materials * (4 + 4 + 8 * lods + 4 + 4 + 4) +    // materials
                         4 * tagPoints +                                 // tag names
                         subModels * (8 + 28);                           // sub-model heads
    // The branches mirror what the readers take. Tangents need 4 bytes per vertex from 4.2 on and
    // 24 before that; a 3.x vertex has a 2-byte point index and a 12-byte normal, 14 in all; a 2.x
    // vertex has position, normal and coordinate, 12 + 12 + 8 = 32. Only the polygons of level 0
    // are counted, as the sizes of the other levels are not known yet.
    if (major == 5)
        need += 4 + 68 * vertices + 6 * polygons + frames * (kFrameFixed + 2 * polygons + 8 * vertices + 12 * tagPoints) +
                12 * points + 4;
    else if (major == 4)
        need += 36 * vertices + 12 * polygons +
                frames * (4 + 64 + 24 + (minor >= 1 ? 1 : 0) + 2 * polygons + 4 * vertices + 12 * tagPoints +
                          (minor >= 2 ? 4 : 24) * vertices) +
                12 * points + 4;
    else if (major == 3)
        need += 36 * vertices + 12 * polygons +
                frames * (4 + 64 + 24 + 14 * vertices + 12 * tagPoints + (minor >= 1 ? 24 * vertices : 0)) + 12 * points;
    else
        need += 12 * polygons + frames * (4 + 64 + 24 + 32 * vertices + 12 * tagPoints);
    if (need > BytesLeft(file)) return kBadFile;
    // Every skipped frame must name a frame that is itself drawn.
    for (const auto& [f, d] : skippedFrames) {
        // Sub-models get the same map and may have fewer frames, so entries past the end are
        // passed over. With 10 frames, {3: -1} is accepted, because frame 3 is drawn as frame 2.
        // {3: -1, 2: -1} is refused, as frame 2 is skipped itself, and so is {0: -1}, which points
        // before the first frame. An offset of 0 is refused too, since the frame would name
        // itself.
        if (f >= frames) continue;
        const long long target = static_cast<long long>(f) + d;
        if (target < 0 || static_cast<std::uint64_t>(target) >= frames) return kBadFile;
        if (skippedFrames.count(static_cast<unsigned long>(target)) != 0) return kBadFile;
    }
    mPolygonCount = c[0];
    mVertexCount = c[1];
    mTagPointCount = c[2];
    mMaterialCount = c[3];
    mFrameCount = c[4];
    mSubModelCount = c[5];
    mLODCount = c[6];
    mPointCount = c[7];
    // The counts have to be stored before this call, which allocates the model's arrays for them.
    if (AllocateInternalData(skippedFrames) != 0) return 8;
    if (!bumpmaps) return 0;
    try {
        mBumpmapArrays.assign(mFrameCount, nullptr);
        for (unsigned long f = 0; f < mFrameCount; ++f)
            if (!IsSkipped(f)) mBumpmapArrays[f] = new GEMBumpmapArray(mVertexCount);
        // A skipped frame shares the array of the frame it is drawn as, so one array can stand in
        // several slots and must be freed only once. The sum is unsigned and wraps, which gives
        // the right index for a negative offset: 3 and -1 make 2. It needs a second loop, because
        // a target may lie after the frame that uses it.
        for (const auto& [f, d] : mSkippedFrames) mBumpmapArrays[f] = mBumpmapArrays[f + d];
    } catch (const std::bad_alloc&) {
        return 8;
    }
    // Set as soon as the arrays exist; their contents arrive later with the frame chunk.
    mPreparedForBumpmapping = true;
    return 0;
}

long GEModel::LoadMiscellaneousChunk(FSFileSpec& file)
{
    long result = mName.Load(file);
    if (result == 0) result = mCenter.Load(file);
    return result;
}

// The leading word is read only to get past it. SaveCommonVertexDataChunk puts the vertex count
// there, but the size used here is the one from the counts chunk.
long GEModel::LoadCommonVertexDataChunk(FSFileSpec& file)
{
    std::uint32_t ignored = 0;
    long result = ReadU32(file, ignored);
    if (result != 0) return result;
    std::vector<unsigned char> block(static_cast<size_t>(mVertexCount) * GEMVertexArray::kSavedSize);
    result = ReadBytes(file, block.data(), static_cast<unsigned long>(block.size()));
    if (result != 0) return result;
    GEMVertexArray::Data* data = mVertexArray->GetData();
    for (unsigned long v = 0; v < mVertexCount; ++v)
        GEMVertexArray::Import(data[v], block.data() + v * GEMVertexArray::kSavedSize);
    return 0;
}

namespace {

// Fills an array that already has its final size. A triangle is three 16-bit corners, so ten
// triangles are 60 bytes and 30 corners.
long ReadTriangles(FSFileSpec& file, GEPolygonArray& array)
{
    const unsigned long n = array.GetSize();
    std::vector<unsigned char> block(static_cast<size_t>(n) * 6);
    const long result = ReadBytes(file, block.data(), static_cast<unsigned long>(block.size()));
    if (result != 0) return result;
    unsigned short* out = array.GetData();
    for (size_t i = 0; i < static_cast<size_t>(n) * 3; ++i) out[i] = GEByteOrder::GetU16(block.data() + 2 * i);
    return 0;
}

} // namespace

// Levels above 0 state their size only here, so their arrays are made here, after Fits has held
// the size against the file at 6 bytes a triangle. Such a level may be empty.
long GEModel::LoadPolygonsChunk(FSFileSpec& file)
{
    for (unsigned long l = 0; l < mLODCount; ++l) {
        std::uint32_t count = 0;
        long result = ReadU32(file, count);
        if (result != 0) return result;
        if (l == 0) {
            // Level 0's array was sized by the counts chunk.
            if (count != mPolygonCount) return kBadFile;
        } else {
            if (!Fits(file, count, 6)) return kBadFile;
            try {
                mPolygonArrays[l] = new GEPolygonArray(count);
            } catch (const std::bad_alloc&) {
                return 8;
            }
        }
        result = ReadTriangles(file, *mPolygonArrays[l]);
        if (result != 0) return result;
    }
    return 0;
}

// Stores the ranges as they are read. They can be judged only against the finished arrays, which
// CheckIndices does once the whole record is in. Each material has one pair of first polygon and
// polygon count per level of detail, so mLODCount decides how many words are taken.
long GEModel::LoadMaterialsChunk(FSFileSpec& file)
{
    for (unsigned long m = 0; m < mMaterialCount; ++m) {
        GEMaterial* material = mMaterials[m];
        UWideString name;
        long result = name.Load(file);
        if (result != 0) return result;
        material->SetName(name);
        std::uint32_t value = 0;
        result = ReadU32(file, value);
        if (result != 0) return result;
        material->SetTextureIndex(value);
        for (unsigned long l = 0; l < mLODCount; ++l) {
            std::uint32_t first = 0, count = 0;
            result = ReadU32(file, first);
            if (result == 0) result = ReadU32(file, count);
            if (result != 0) return result;
            material->SetPolygonStartingIndex(first, l);
            material->SetPolygonRangeLength(count, l);
        }
        std::uint32_t firstVertex = 0, vertexCount = 0;
        result = ReadU32(file, firstVertex);
        if (result == 0) result = ReadU32(file, vertexCount);
        if (result != 0) return result;
        material->SetVertexStartingIndex(firstVertex);
        material->SetVertexRangeLength(vertexCount);
        result = mTextureFileNames[m].Load(file);
        if (result != 0) return result;
    }
    return 0;
}

// Only the names stand here; the positions change from frame to frame and come with the frame
// chunk.
long GEModel::LoadTagPointsChunk(FSFileSpec& file)
{
    for (unsigned long t = 0; t < mTagPointCount; ++t) {
        const long result = mTagPointNames[t].Load(file);
        if (result != 0) return result;
    }
    return 0;
}

// A skipped frame has to be read in full, because nothing in the file tells how far to jump. Its
// radius, transform, flag and box are still stored under its own number; only vertices, tag points
// and tangents go to the scratch arrays.
long GEModel::LoadFrameChunk(FSFileSpec& file, std::map<unsigned long, long>&)
{
    // A skipped frame's arrays are read into scratch ones and dropped.
    std::unique_ptr<GEMFrameArray> scratchFrame;
    std::unique_ptr<GEMBumpmapArray> scratchBump;
    std::vector<GE3DPoint> scratchTags(mTagPointCount);
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        const bool skipped = IsSkipped(f);
        // Made at the first skipped frame, so a load that skips nothing does not pay for them.
        // Later skipped frames overwrite the contents.
        if (skipped && !scratchFrame) {
            scratchFrame = std::make_unique<GEMFrameArray>(mVertexCount, mPolygonCount);
            scratchBump = std::make_unique<GEMBumpmapArray>(mVertexCount);
        }
        long result = ReadF32(file, mBoundingRadii[f]);
        if (result == 0) result = LoadVertexSubChunk(file, skipped ? scratchFrame.get() : mFrameArrays[f]);
        // Without tag points mTagPoints[f] is not looked at, and the reader then loops zero times.
        if (result == 0)
            result = LoadTagPointsSubChunk(file, skipped || mTagPointCount == 0 ? scratchTags.data() : mTagPoints[f]);
        if (result == 0) result = mInternalTransforms[f].Load(file);
        if (result == 0) {
            std::uint8_t flag = 0;
            result = ReadU8(file, flag);
            mTransformChanges[f] = flag;
        }
        if (result == 0) result = mBoundingBoxes[f].Load(file);
        if (result == 0) result = LoadBumpmapSubChunk(file, skipped ? scratchBump.get() : mBumpmapArrays[f]);
        if (result != 0) return result;
    }
    return 0;
}

// The block holds all polygon normals first, then a point index and a normal index per vertex.
// With 2 polygons and 3 vertices it has 4 + 12 = 16 bytes, and vertex 1 starts at byte 8.
// LoadLegacyFrameChunk uses the same reader for major 4.
long GEModel::LoadVertexSubChunk(FSFileSpec& file, GEMFrameArray* frame)
{
    std::vector<unsigned char> block(2 * static_cast<size_t>(mPolygonCount) + 4 * static_cast<size_t>(mVertexCount));
    const long result = ReadBytes(file, block.data(), static_cast<unsigned long>(block.size()));
    if (result != 0) return result;
    const unsigned char* in = block.data();
    std::uint16_t* normals = frame->GetPolyNormalData();
    for (unsigned long p = 0; p < mPolygonCount; ++p, in += 2) normals[p] = GEByteOrder::GetU16(in);
    GEMFrameArray::Data* data = frame->GetData();
    for (unsigned long v = 0; v < mVertexCount; ++v, in += 4) {
        data[v].mPointIndex = GEByteOrder::GetU16(in);
        data[v].mNormalIndex = GEByteOrder::GetU16(in + 2);
    }
    return 0;
}

long GEModel::LoadTagPointsSubChunk(FSFileSpec& file, GE3DPoint* tagPoints)
{
    for (unsigned long t = 0; t < mTagPointCount; ++t) {
        const long result = tagPoints[t].Load(file);
        if (result != 0) return result;
    }
    return 0;
}

// Takes two 16-bit vector indices per vertex, S before T. Records from 4.2 on share this layout,
// so the legacy frame reader calls it too.
long GEModel::LoadBumpmapSubChunk(FSFileSpec& file, GEMBumpmapArray* bumpmap)
{
    std::vector<unsigned char> block(4 * static_cast<size_t>(mVertexCount));
    const long result = ReadBytes(file, block.data(), static_cast<unsigned long>(block.size()));
    if (result != 0) return result;
    GEMBumpmapArray::Data* data = bumpmap->GetData();
    for (unsigned long v = 0; v < mVertexCount; ++v) {
        data[v].mS = GEByteOrder::GetU16(block.data() + 4 * v);
        data[v].mT = GEByteOrder::GetU16(block.data() + 4 * v + 2);
    }
    return 0;
}

// A point is three floats, so point 2 starts at byte 24. The frames that refer to the points come
// earlier in the file, which is why their indices are checked only after the whole record has been
// read.
long GEModel::LoadPointsChunk(FSFileSpec& file)
{
    std::vector<unsigned char> block(12 * static_cast<size_t>(mPointCount));
    const long result = ReadBytes(file, block.data(), static_cast<unsigned long>(block.size()));
    if (result != 0) return result;
    for (unsigned long p = 0; p < mPointCount; ++p) {
        const unsigned char* in = block.data() + 12 * p;
        mPoints[p].SetXYZ(GEByteOrder::GetFloat(in), GEByteOrder::GetFloat(in + 4), GEByteOrder::GetFloat(in + 8));
    }
    return 0;
}

// Makes a volume only if the model has none. Whether its contents suit this model's polygons and
// vertices is left to CheckIndices.
long GEModel::LoadShadowsChunk(FSFileSpec& file)
{
    if (mShadowVolume == nullptr) mShadowVolume = new GEShadowVolume();
    return mShadowVolume->Load(file);
}

// ------------------------------------------------------------ checks

long GEModel::CheckIndices() const
{
    for (unsigned long l = 0; l < mLODCount; ++l)
        if (mPolygonArrays[l] == nullptr) return kBadFile;
    for (const GEMaterial* m : mMaterials) {
        // The values come from 32-bit fields and are added in 64 bits, so the sum cannot wrap:
        // 4,294,967,295 + 1 stays above mVertexCount and does not turn into 0.
        const std::uint64_t firstVertex = m->GetVertexStartingIndex();
        const std::uint64_t vertexCount = m->GetVertexRangeLength();
        if (vertexCount > kMaxRangeVertices || firstVertex + vertexCount > mVertexCount) return kBadFile;
        for (unsigned long l = 0; l < mLODCount; ++l) {
            const GEPolygonArray* array = mPolygonArrays[l];
            // Corners count from the material's first vertex and not from the model's. With a
            // first vertex of 100, corner 5 means vertex 105, and it is that sum which must lie
            // below mVertexCount.
            const std::uint64_t first = m->GetPolygonStartingIndex(l);
            const std::uint64_t count = m->GetPolygonRangeLength(l);
            if (first + count > array->GetSize()) return kBadFile;
            const unsigned short* corners = array->GetData();
            for (std::uint64_t t = first; t < first + count; ++t)
                for (int k = 0; k < 3; ++k)
                    if (firstVertex + corners[3 * t + k] >= mVertexCount) return kBadFile;
        }
    }
    // Skipped frames are passed over, as their indices went to scratch arrays. A record without
    // points gets through the counts check but fails here: it has at least one vertex and at least
    // one drawn frame, and even index 0 is then too large.
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        if (IsSkipped(f)) continue;
        const GEMFrameArray::Data* data = mFrameArrays[f]->GetData();
        for (unsigned long v = 0; v < mVertexCount; ++v)
            if (data[v].mPointIndex >= mPointCount) return kBadFile;
    }
    // Majors 1 to 3 have read no volume at this stage; LoadRecord computes theirs after this
    // check.
    if (mShadowVolume != nullptr && mShadowVolume->Check(mPolygonCount, mVertexCount) != 0) return kBadFile;
    for (const GEModel* s : mSubModels)
        if (s == nullptr) return kBadFile;
    return 0;
}

// ------------------------------------------------------------ saving

long GEModel::Save(FSFileSpec& file)
{
    // Saving changes the model: volumes, tag point order, scale and tangents are brought up to
    // date before the first byte is written. A model with a parent skips these steps and is
    // written as it stands. If a frame had no tangents, SaveBumpmapSubChunk would write zeros for
    // it.
    if (mParent == nullptr) {
        ComputeBoundingVolumes();
        SortTagPoints();
        mGraphicsScale = 1.0f;
        RemoveScale();
        PrepareForBumpmapping();
    }
    return SaveRecord(file);
}

// The order of the chunks must match LoadCurrentVersion. Sub-models come through here and not
// through Save, so the steps for the root are not started again from each child. After a failure
// only the position goes back; bytes already written are not taken out.
long GEModel::SaveRecord(FSFileSpec& file)
{
    if (!file.GetIsOpen()) return 4;
    int32_t start = 0;
    file.GetPosition(start);
    long result = SaveHeaderChunk(file);
    if (result == 0) result = SaveCountsChunk(file);
    if (result == 0) result = SaveMiscellaneousChunk(file);
    if (result == 0) result = SaveCommonVertexDataChunk(file);
    if (result == 0) result = SavePolygonsChunk(file);
    if (result == 0) result = SaveMaterialsChunk(file);
    if (result == 0) result = SaveTagPointsChunk(file);
    if (result == 0) result = SaveFrameChunk(file);
    if (result == 0) result = SavePointsChunk(file);
    if (result == 0) result = SaveShadowsChunk(file);
    for (unsigned long s = 0; result == 0 && s < mSubModelCount; ++s)
        if (mSubModels[s] != nullptr) result = mSubModels[s]->SaveRecord(file);
    if (result != 0) {
        file.SetPosition(start, 0, false);
        if (result == 1) ESGetNativeError();
    }
    return result;
}

// The version names the layout written below, not the one in mMajorVersion, so a model read from
// an older record is saved as 5.0.
long GEModel::SaveHeaderChunk(FSFile& file)
{
    long result = file.Write(kMagic, 4);
    if (result == 0) result = WriteU16(file, 5);
    if (result == 0) result = WriteU16(file, 0);
    return result;
}

long GEModel::SaveCountsChunk(FSFile& file)
{
    const std::uint32_t c[8] = {mPolygonCount, mVertexCount, mTagPointCount, mMaterialCount,
                                mFrameCount,   mSubModelCount, mLODCount,    mPointCount};
    for (std::uint32_t v : c) {
        const long result = WriteU32(file, v);
        if (result != 0) return result;
    }
    return 0;
}

long GEModel::SaveMiscellaneousChunk(FSFile& file)
{
    long result = mName.Save(file);
    if (result == 0) result = mCenter.Save(file);
    return result;
}

// The count is repeated in front of the data because LoadCommonVertexDataChunk takes one word
// before the vertices.
long GEModel::SaveCommonVertexDataChunk(FSFile& file)
{
    long result = WriteU32(file, mVertexCount);
    if (result != 0) return result;
    std::vector<unsigned char> block(static_cast<size_t>(mVertexCount) * GEMVertexArray::kSavedSize);
    const GEMVertexArray::Data* data = mVertexArray->GetData();
    for (unsigned long v = 0; v < mVertexCount; ++v)
        GEMVertexArray::Export(data[v], block.data() + v * GEMVertexArray::kSavedSize);
    return file.Write(block.data(), static_cast<unsigned long>(block.size()));
}

// A level without an array is written as a count of 0, and the loader makes an empty array from
// it.
long GEModel::SavePolygonsChunk(FSFile& file)
{
    for (unsigned long l = 0; l < mLODCount; ++l) {
        const GEPolygonArray* array = mPolygonArrays[l];
        const unsigned long n = array != nullptr ? array->GetSize() : 0;
        long result = WriteU32(file, static_cast<std::uint32_t>(n));
        if (result != 0) return result;
        if (n == 0) continue;
        std::vector<unsigned char> block(static_cast<size_t>(n) * 6);
        const unsigned short* in = array->GetData();
        for (size_t i = 0; i < static_cast<size_t>(n) * 3; ++i) GEByteOrder::PutU16(block.data() + 2 * i, in[i]);
        result = file.Write(block.data(), static_cast<unsigned long>(block.size()));
        if (result != 0) return result;
    }
    return 0;
}

// Has to write exactly mLODCount pairs per material, as the loader reads that many without a count
// in the file.
long GEModel::SaveMaterialsChunk(FSFile& file)
{
    for (unsigned long m = 0; m < mMaterialCount; ++m) {
        const GEMaterial* material = mMaterials[m];
        long result = material->GetName().Save(file);
        if (result == 0) result = WriteU32(file, static_cast<std::uint32_t>(material->GetTextureIndex()));
        for (unsigned long l = 0; result == 0 && l < mLODCount; ++l) {
            result = WriteU32(file, static_cast<std::uint32_t>(material->GetPolygonStartingIndex(l)));
            if (result == 0) result = WriteU32(file, static_cast<std::uint32_t>(material->GetPolygonRangeLength(l)));
        }
        if (result == 0) result = WriteU32(file, static_cast<std::uint32_t>(material->GetVertexStartingIndex()));
        if (result == 0) result = WriteU32(file, static_cast<std::uint32_t>(material->GetVertexRangeLength()));
        if (result == 0) result = mTextureFileNames[m].Save(file);
        if (result != 0) return result;
    }
    return 0;
}

// The loader reads as many names as the counts chunk states, so the list must hold mTagPointCount
// entries.
long GEModel::SaveTagPointsChunk(FSFile& file)
{
    for (const UWideString& name : mTagPointNames) {
        const long result = name.Save(file);
        if (result != 0) return result;
    }
    return 0;
}

// Writes all mFrameCount frames at full length, since no field in the file marks a skipped one.
// The order of the fields must match LoadFrameChunk.
long GEModel::SaveFrameChunk(FSFile& file)
{
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        long result = WriteF32(file, mBoundingRadii[f]);
        if (result == 0) result = SaveVertexSubChunk(file, f);
        if (result == 0) result = SaveTagPointsSubChunk(file, f);
        if (result == 0) result = mInternalTransforms[f].Save(file);
        if (result == 0) result = WriteU8(file, mTransformChanges[f]);
        if (result == 0) result = mBoundingBoxes[f].Save(file);
        if (result == 0) result = SaveBumpmapSubChunk(file, f);
        if (result != 0) return result;
    }
    return 0;
}

long GEModel::SaveVertexSubChunk(FSFile& file, unsigned long frame)
{
    const GEMFrameArray* array = mFrameArrays[frame];
    std::vector<unsigned char> block(2 * static_cast<size_t>(mPolygonCount) + 4 * static_cast<size_t>(mVertexCount));
    unsigned char* out = block.data();
    // The loader takes exactly mPolygonCount normals, so polygons beyond the frame's own count are
    // filled up with the zero vector.
    for (unsigned long p = 0; p < mPolygonCount; ++p, out += 2)
        GEByteOrder::PutU16(out, p < array->GetPolyCount() ? array->GetPolyNormalIndex(p) : GEVector::kZeroVectorIndex);
    for (unsigned long v = 0; v < mVertexCount; ++v, out += 4) {
        GEByteOrder::PutU16(out, array->GetPointIndex(v));
        GEByteOrder::PutU16(out + 2, array->GetNormalIndex(v));
    }
    return file.Write(block.data(), static_cast<unsigned long>(block.size()));
}

long GEModel::SaveTagPointsSubChunk(FSFile& file, unsigned long frame)
{
    for (unsigned long t = 0; t < mTagPointCount; ++t) {
        const long result = mTagPoints[frame][t].Save(file);
        if (result != 0) return result;
    }
    return 0;
}

long GEModel::SaveBumpmapSubChunk(FSFile& file, unsigned long frame)
{
    // Starting from zeros keeps the block at 4 bytes per vertex even when a frame has no tangent
    // array or a shorter one, so the next frame still begins where the loader looks for it.
    std::vector<unsigned char> block(4 * static_cast<size_t>(mVertexCount), 0);
    const GEMBumpmapArray* array = GetBumpmapData(frame);
    if (array != nullptr)
        for (unsigned long v = 0; v < mVertexCount && v < array->GetSize(); ++v) {
            GEByteOrder::PutU16(block.data() + 4 * v, array->GetData()[v].mS);
            GEByteOrder::PutU16(block.data() + 4 * v + 2, array->GetData()[v].mT);
        }
    return file.Write(block.data(), static_cast<unsigned long>(block.size()));
}

long GEModel::SavePointsChunk(FSFile& file)
{
    std::vector<unsigned char> block(12 * static_cast<size_t>(mPointCount));
    for (unsigned long p = 0; p < mPointCount; ++p) {
        unsigned char* out = block.data() + 12 * p;
        GEByteOrder::PutFloat(out, mPoints[p].GetX());
        GEByteOrder::PutFloat(out + 4, mPoints[p].GetY());
        GEByteOrder::PutFloat(out + 8, mPoints[p].GetZ());
    }
    return file.Write(block.data(), static_cast<unsigned long>(block.size()));
}

// A 5.0 record has a shadow chunk in any case, so a model without a volume gets one computed here.
// The last line depends on ComputeShadowVolume having set mShadowVolume.
long GEModel::SaveShadowsChunk(FSFile& file)
{
    if (mShadowVolume == nullptr) ComputeShadowVolume(0);
    return mShadowVolume->Save(file);
}
