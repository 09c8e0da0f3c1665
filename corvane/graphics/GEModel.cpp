/*
 * Builds, copies, frees and measures a model, and packs its vertex colours. Each constructor
 * registers the model first; the two that know their counts then call AllocateInternalData, which
 * sizes the per-frame, per-material and per-level arrays from those counts. Frames in the skip
 * table hold the same pointers as their replacement frame, so allocation, copying and freeing all
 * ask IsSkipped to find the one frame that owns an array. Sub-models form a tree in which
 * SetSubModel takes and drops the parent's reference, and the graphics setters and totals walk
 * that tree. Dereference decides when a managed model goes back to its manager.
 */
#include "corvane/graphics/GEModel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/GETexture.h"

// ------------------------------------------------------------ nested records

GEMFrameArray::GEMFrameArray(unsigned long vertexCount, unsigned long polygonCount)
    : mData(vertexCount), mPolyNormals(polygonCount, GEVector::kZeroVectorIndex)
{
}

GEMFrameArray::GEMFrameArray(const GEMFrameArray* other) : mData(other->mData), mPolyNormals(other->mPolyNormals) {}

// Takes over the other array's sizes along with its values, so afterwards both counts match the
// source whatever they were before.
void GEMFrameArray::CopyFrom(const GEMFrameArray* other)
{
    mData = other->mData;
    mPolyNormals = other->mPolyNormals;
}

namespace {

// A byte read through this factor and written back with ToByte gives the same byte: 128 becomes
// about 0.50196, which times 255 rounds to 128 again.
constexpr float kByteScale = 0.0039215689f; // 1 / 255

// Expects 0 to 1. Rounds to nearest, so 0.5 gives 127.5 and then 128. The mask only keeps the
// result inside its byte and does not clamp: 1.01 gives 258, which wraps to 2.
std::uint32_t ToByte(float component)
{
    return static_cast<std::uint32_t>(std::lround(component * 255.0f)) & 0xFFu;
}

} // namespace

void GEMVertexArray::GetColor(unsigned long v, GEColor& out) const
{
    const std::uint32_t c = mData[v].mColor;
    out.SetRed(static_cast<float>((c >> 16) & 0xFF) * kByteScale);
    out.SetGreen(static_cast<float>((c >> 8) & 0xFF) * kByteScale);
    out.SetBlue(static_cast<float>(c & 0xFF) * kByteScale);
}

float GEMVertexArray::GetOpacity(unsigned long v) const
{
    return static_cast<float>((mData[v].mColor >> 24) & 0xFF) * kByteScale;
}

// Replaces the low three bytes and keeps the alpha byte: pure red on 0x80FFFFFF gives 0x80FF0000.
void GEMVertexArray::SetColor(unsigned long v, const GEColor& color)
{
    std::uint32_t& c = mData[v].mColor;
    c = (c & 0xFF000000u) | (ToByte(color.GetRed()) << 16) | (ToByte(color.GetGreen()) << 8) |
        ToByte(color.GetBlue());
}

// The counterpart of SetColor, touching the top byte alone: 0.5 on 0xFFFF0000 gives 0x80FF0000.
void GEMVertexArray::SetOpacity(unsigned long v, float opacity)
{
    std::uint32_t& c = mData[v].mColor;
    c = (c & 0x00FFFFFFu) | (ToByte(opacity) << 24);
}

void GEMVertexArray::SetColorAndOpacity(unsigned long v, const GEColor& color, float opacity)
{
    SetColor(v, color);
    SetOpacity(v, opacity);
}

// Stage s takes bytes 8s to 8s + 7, u before v, so stage 7 ends at byte 63 and the colour fills 64
// to 67. The buffer must hold kSavedSize bytes, and Import must keep the same offsets.
void GEMVertexArray::Export(const Data& d, unsigned char* out)
{
    for (unsigned long s = 0; s < kStageCount; ++s) {
        GEByteOrder::PutFloat(out + 8 * s, d.mUV[s].GetU());
        GEByteOrder::PutFloat(out + 8 * s + 4, d.mUV[s].GetV());
    }
    GEByteOrder::PutU32(out + 64, d.mColor);
}

void GEMVertexArray::Import(Data& d, const unsigned char* in)
{
    for (unsigned long s = 0; s < kStageCount; ++s)
        d.mUV[s].Set(GEByteOrder::GetFloat(in + 8 * s), GEByteOrder::GetFloat(in + 8 * s + 4));
    d.mColor = GEByteOrder::GetU32(in + 64);
}

// ------------------------------------------------------------ registry

template <>
void GEReleaseManagedOwner<GEModel>(GEModel* owner)
{
    // The static type selects GEModel::Dereference, with its model manager check, rather than the
    // plain counter.
    owner->Dereference();
}

GEModelInterfaceManager* GEModel::GetInterfaceManager()
{
    // Lives for the whole process: models still referenced at exit stay
    // reachable. Holds one reference on every model.
    static GEModelInterfaceManager* const manager = new GEModelInterfaceManager(true);
    return manager;
}

// Set from the function so that both name the same manager. Code that runs during static
// initialisation must call the function, since this constant may not be set yet.
GEModelInterfaceManager* const GEModel::sInterfaceManager = GEModel::GetInterfaceManager();

// Runs first in every constructor, so the interface map exists before any data is allocated and
// the destructor has one to delete.
void GEModel::Register()
{
    mInterfaceMap = new GEModelInterfaceMap(this);
    GetInterfaceManager()->RegisterOwner(this);
}

// ------------------------------------------------------------ life

GEModel::GEModel(GEModelManager* manager) : mModelManager(manager)
{
    Register();
}

GEModel::GEModel(unsigned long polygonCount, unsigned long vertexCount, unsigned long pointCount,
                 unsigned long materialCount, unsigned long tagPointCount, unsigned long frameCount,
                 unsigned long subModelCount, const UWideString& name, GEModelManager* manager)
    : mName(name), mModelManager(manager), mSubModelCount(static_cast<std::uint32_t>(subModelCount)),
      mFrameCount(static_cast<std::uint32_t>(frameCount)), mMaterialCount(static_cast<std::uint32_t>(materialCount)),
      mPolygonCount(static_cast<std::uint32_t>(polygonCount)), mVertexCount(static_cast<std::uint32_t>(vertexCount)),
      mPointCount(static_cast<std::uint32_t>(pointCount)), mTagPointCount(static_cast<std::uint32_t>(tagPointCount))
{
    Register();
    // An empty skip table, so every frame gets arrays of its own.
    std::map<unsigned long, long> none;
    AllocateInternalData(none);
}

// A deep copy, sub-models included. The parent link and the managed flag keep their defaults, so
// the copy starts outside any tree and unmanaged; the current frame goes back to 0 in
// AllocateInternalData.
GEModel::GEModel(GEModel* source, GEModelManager* manager) : mModelManager(manager)
{
    Register();
    mSubModelCount = source->mSubModelCount;
    mFrameCount = source->mFrameCount;
    mMaterialCount = source->mMaterialCount;
    mPolygonCount = source->mPolygonCount;
    mVertexCount = source->mVertexCount;
    mPointCount = source->mPointCount;
    mTagPointCount = source->mTagPointCount;
    // Needed before the allocation, which sizes the level list and creates the materials from it.
    mLODCount = source->mLODCount;
    mMajorVersion = source->mMajorVersion;
    mMinorVersion = source->mMinorVersion;
    mGraphicsCurrentLOD = source->mGraphicsCurrentLOD;
    mGraphicsNextFrame = source->mGraphicsNextFrame;
    mGraphicsPreModelTransform = source->mGraphicsPreModelTransform;
    mGraphicsPostModelTransform = source->mGraphicsPostModelTransform;
    mGraphicsTransform = source->mGraphicsTransform;
    mCenter = source->mCenter;
    mName = source->mName;
    mGraphicsScale = source->mGraphicsScale;
    mModelHeight = source->mModelHeight;
    mModelWidth = source->mModelWidth;
    mModelOpacity = source->mModelOpacity;
    mFractionalFramePosition = source->mFractionalFramePosition;
    mShouldDraw = source->mShouldDraw;
    std::map<unsigned long, long> table = source->mSkippedFrames;
    if (AllocateInternalData(table) != 0) return;
    // The array contents can only be copied from here on, because the allocation fills every list
    // with defaults.
    mTransformChanges = source->mTransformChanges;
    if (source->mShadowVolume != nullptr) {
        mShadowVolume = new GEShadowVolume();
        *mShadowVolume = *source->mShadowVolume;
    }
    mInternalTransforms = source->mInternalTransforms;
    // Level 0 was already allocated and is filled in place. Higher levels were left null, so they
    // are created here, and a level the source lacks stays null.
    mPolygonArrays[0]->CopyFrom(source->mPolygonArrays[0]);
    for (unsigned long l = 1; l < mLODCount; ++l)
        mPolygonArrays[l] = source->mPolygonArrays[l] != nullptr ? new GEPolygonArray(source->mPolygonArrays[l]) : nullptr;
    // Skipped frames need no copy: their pointers already lead to the array of the replacement
    // frame filled here.
    for (unsigned long f = 0; f < mFrameCount; ++f)
        if (!IsSkipped(f)) mFrameArrays[f]->CopyFrom(source->mFrameArrays[f]);
    // AllocateInternalData makes no bump-map arrays, so they are created here in two passes: first
    // the frames that own one, then the skipped frames that borrow it. With offset -2, frame 5
    // takes the pointer of frame 3.
    if (source->mPreparedForBumpmapping && !source->mBumpmapArrays.empty()) {
        mBumpmapArrays.assign(mFrameCount, nullptr);
        for (unsigned long f = 0; f < mFrameCount; ++f)
            if (!IsSkipped(f)) mBumpmapArrays[f] = new GEMBumpmapArray(source->mBumpmapArrays[f]);
        for (const auto& [f, d] : mSkippedFrames)
            if (f < mFrameCount) mBumpmapArrays[f] = mBumpmapArrays[f + d];
        mPreparedForBumpmapping = true;
    }
    mVertexArray->CopyFrom(source->mVertexArray);
    mPoints = source->mPoints;
    for (unsigned long m = 0; m < mMaterialCount; ++m) {
        mMaterials[m]->CopyFrom(source->mMaterials[m]);
        mTextureFileNames[m] = source->mTextureFileNames[m];
    }
    for (unsigned long f = 0; f < mFrameCount; ++f) {
        if (!IsSkipped(f) && mTagPointCount > 0)
            std::copy(source->mTagPoints[f], source->mTagPoints[f] + mTagPointCount, mTagPoints[f]);
        // Boxes and radii are held by value for every frame, so skipped frames need their own copy
        // too.
        mBoundingBoxes[f] = source->mBoundingBoxes[f];
        mBoundingRadii[f] = source->mBoundingRadii[f];
    }
    mTagPointNames = source->mTagPointNames;
    for (unsigned long s = 0; s < mSubModelCount; ++s) {
        if (source->mSubModels[s] == nullptr) continue;
        GEModel* copy = new GEModel(source->mSubModels[s], manager);
        SetSubModel(copy, s);
        // SetSubModel took a reference for the parent, so the one from creation is given back. The
        // qualified call goes straight to the counter, past the manager check.
        copy->UReferenceCounter::Dereference();
    }
}

GEModel::~GEModel()
{
    delete mInterfaceMap;
    mInterfaceMap = nullptr;
    FreeInternalData();
    // FreeInternalData leaves the shadow volume alone, so it is released here, after its
    // interfaces are removed.
    if (mShadowVolume != nullptr) {
        mShadowVolume->GetInterfaceMap()->RemoveAllInterfaces();
        mShadowVolume->Dereference();
        mShadowVolume = nullptr;
    }
}

// Relies on the skip table that was in force when the arrays were shared; with another table a
// shared array would be deleted twice or not at all.
void GEModel::FreeBumpmapArrays()
{
    for (unsigned long f = 0; f < mBumpmapArrays.size(); ++f)
        if (!IsSkipped(f)) delete mBumpmapArrays[f];
    mBumpmapArrays.clear();
}

// Copes with a partly filled model, as a failed allocation leaves behind. The counts and the skip
// table stay as they were, so the counts no longer describe the emptied lists until data is
// allocated again.
void GEModel::FreeInternalData()
{
    for (unsigned long f = 0; f < mFrameArrays.size(); ++f)
        if (!IsSkipped(f)) delete mFrameArrays[f];
    mFrameArrays.clear();
    for (unsigned long f = 0; f < mTagPoints.size(); ++f)
        if (!IsSkipped(f)) delete[] mTagPoints[f];
    mTagPoints.clear();
    // Pointed into one of the arrays just deleted.
    mCurrentTagPoints = nullptr;
    FreeBumpmapArrays();
    for (GEPolygonArray* p : mPolygonArrays) delete p;
    mPolygonArrays.clear();
    delete mVertexArray;
    mVertexArray = nullptr;
    for (GEMaterial* m : mMaterials)
        if (m != nullptr) m->Dereference();
    mMaterials.clear();
    for (unsigned long s = 0; s < mSubModels.size(); ++s) {
        GEModel* sub = mSubModels[s];
        if (sub == nullptr) continue;
        // The parent's reference keeps the sub-model alive through these two calls; SetSubModel
        // drops it last. A sub-model that someone else still holds lives on without a parent.
        sub->mInterfaceMap->RemoveAllInterfaces();
        GetInterfaceManager()->UnregisterOwner(sub);
        SetSubModel(nullptr, s);
    }
    mSubModels.clear();
    mBoundingBoxes.clear();
    mGraphicsBoundingBox = nullptr;
    mBoundingRadii.clear();
    mPoints.clear();
    mInternalTransforms.clear();
    mTransformChanges.clear();
    mTextureFileNames.clear();
    mTagPointNames.clear();
}

// With a count of 3 the caller's reference is dropped first, so the manager receives the model at
// 2; at 2 nothing is dropped here. Any other count is a plain decrement. The model may be gone
// after RemoveModel, so no member may be touched after it.
void GEModel::Dereference()
{
    const unsigned long count = GetReferenceCount();
    if (mManagedByModelManager && mModelManager != nullptr && (count == 2 || count == 3)) {
        if (count == 3) UReferenceCounter::Dereference();
        mModelManager->RemoveModel(this);
        return;
    }
    UReferenceCounter::Dereference();
}

// The counts must be set and any earlier data freed beforehand, since the pointers are
// overwritten. Returns 0, or 8 when memory runs out; what was allocated by then stays in the
// members for FreeInternalData. The table passed must not be mSkippedFrames itself, which is
// cleared before the table is read.
long GEModel::AllocateInternalData(std::map<unsigned long, long>& skippedFrames)
{
    try {
        mGraphicsCurrentFrame = 0;
        mVertexArray = new GEMVertexArray(mVertexCount);
        mSkippedFrames.clear();
        for (const auto& [f, d] : skippedFrames)
            if (f < mFrameCount) mSkippedFrames[f] = d;
        mFrameArrays.assign(mFrameCount, nullptr);
        for (unsigned long f = 0; f < mFrameCount; ++f)
            if (!IsSkipped(f)) mFrameArrays[f] = new GEMFrameArray(mVertexCount, mPolygonCount);
        mTransformChanges.assign(mFrameCount, 0);
        mPoints.assign(mPointCount, GE3DPoint());
        // Level 0 must exist, as it is filled in just below.
        if (mLODCount == 0) mLODCount = 1;
        mPolygonArrays.assign(mLODCount, nullptr);
        mPolygonArrays[0] = new GEPolygonArray(mPolygonCount);
        mInternalTransforms.assign(mFrameCount, GETransformation());
        mSubModels.assign(mSubModelCount, nullptr);
        mBoundingBoxes.assign(mFrameCount, GEBoundingBox());
        // Points into the vector, so mBoundingBoxes must not be resized without setting this
        // again.
        mGraphicsBoundingBox = mFrameCount > 0 ? &mBoundingBoxes[0] : nullptr;
        mBoundingRadii.assign(mFrameCount, 0.0f);
        mTagPoints.assign(mFrameCount, nullptr);
        if (mTagPointCount > 0)
            for (unsigned long f = 0; f < mFrameCount; ++f)
                if (!IsSkipped(f)) mTagPoints[f] = new GE3DPoint[mTagPointCount]();
        // Runs once the owning frames have their arrays. The map is walked in ascending order, so
        // an offset may lead to an owning frame or to an earlier skipped one, already filled in.
        // The frame reached must lie inside the model.
        for (const auto& [f, d] : mSkippedFrames) {
            mFrameArrays[f] = mFrameArrays[f + d];
            mTagPoints[f] = mTagPoints[f + d];
        }
        mCurrentTagPoints = mFrameCount > 0 ? mTagPoints[0] : nullptr;
        mMaterials.assign(mMaterialCount, nullptr);
        for (unsigned long m = 0; m < mMaterialCount; ++m) mMaterials[m] = new GEMaterial(mLODCount);
        mTextureFileNames.assign(mMaterialCount, UWideString());
        mTagPointNames.assign(mTagPointCount, UWideString());
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

// ------------------------------------------------------------ accessors

GEShadowVolume* GEModel::GetShadowVolume(unsigned long lod)
{
    // The level matters only while no volume is held; after that the held one is returned whatever
    // level is asked for.
    if (mShadowVolume == nullptr) ComputeShadowVolume(lod);
    return mShadowVolume;
}

bool GEModel::GetWasFrameSkipped(unsigned long frame, unsigned long& replacement) const
{
    const auto it = mSkippedFrames.find(frame);
    if (it == mSkippedFrames.end()) return false;
    // The offset is signed, so the sum is done in long: frame 5 with offset -2 gives 3.
    replacement = static_cast<unsigned long>(static_cast<long>(frame) + it->second);
    return true;
}

unsigned long GEModel::GetPolygonCount(unsigned long lod) const
{
    unsigned long n = 0;
    for (const GEMaterial* m : mMaterials) n += m->GetPolygonRangeLength(lod);
    return n;
}

unsigned long GEModel::GetPolygonCountOfHierarchy(unsigned long lod) const
{
    unsigned long n = GetPolygonCount(lod);
    for (const GEModel* s : mSubModels)
        if (s != nullptr) n += s->GetPolygonCountOfHierarchy(lod);
    return n;
}

unsigned long GEModel::GetVertexCountOfHierarchy() const
{
    unsigned long n = mVertexCount;
    for (const GEModel* s : mSubModels)
        if (s != nullptr) n += s->GetVertexCountOfHierarchy();
    return n;
}

// Overwrites the value in the whole tree below, including any set on a single sub-model. The other
// graphics setters recurse the same way.
void GEModel::SetOpacity(float opacity)
{
    mModelOpacity = opacity;
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->SetOpacity(opacity);
}

void GEModel::SetFractionalFramePosition(float t)
{
    mFractionalFramePosition = t;
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->SetFractionalFramePosition(t);
}

void GEModel::SetGraphicsNextFrame(unsigned long frame)
{
    mGraphicsNextFrame = static_cast<std::uint32_t>(frame);
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->SetGraphicsNextFrame(frame);
}

void GEModel::SetGraphicsCurrentLODIndex(unsigned long lod)
{
    mGraphicsCurrentLOD = static_cast<std::uint32_t>(lod);
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->SetGraphicsCurrentLODIndex(lod);
}

// For a frame past a model's last one, the tag points and box stay on the frame they showed
// before, though the number is still stored. Skipped frames need no special case, as their slots
// hold the shared pointer.
void GEModel::SetGraphicsCurrentFrame(unsigned long frame)
{
    mGraphicsCurrentFrame = static_cast<std::uint32_t>(frame);
    if (frame < mTagPoints.size()) mCurrentTagPoints = mTagPoints[frame];
    if (frame < mBoundingBoxes.size()) mGraphicsBoundingBox = &mBoundingBoxes[frame];
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->SetGraphicsCurrentFrame(frame);
}

void GEModel::SetTexture(GETexture* texture)
{
    for (GEMaterial* m : mMaterials) m->SetTexture(texture);
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->SetTexture(texture);
}

void GEModel::SetSubModel(GEModel* model, unsigned long index)
{
    GEModel* old = mSubModels[index];
    // Without this return, setting the same model again would end with its parent link cleared
    // below.
    if (old == model) return;
    if (model != nullptr) {
        model->Reference();
        model->mParent = this;
    }
    // The slot is changed before the old model is released, so the tree never points at a model
    // that may be destroyed.
    mSubModels[index] = model;
    if (old != nullptr) {
        old->mParent = nullptr;
        old->Dereference();
    }
}

void GEModel::BuildSubModelCachingList(std::vector<GEModel*>& list, bool skipSelf)
{
    // Parents come before their sub-models. Only the top model can be left out, as the recursion
    // passes false. The list holds plain pointers and takes no references.
    if (!skipSelf) list.push_back(this);
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->BuildSubModelCachingList(list, false);
}

void GEModel::GetTagPointData(std::vector<GEMTagPointData*>& list)
{
    // Each entry is made with new and not kept by the model, so whoever receives the list must
    // delete them.
    for (unsigned long i = 0; i < mTagPointCount; ++i) list.push_back(new GEMTagPointData{this, i});
    for (GEModel* s : mSubModels)
        if (s != nullptr) s->GetTagPointData(list);
}

unsigned long GEModel::SizeOf() const
{
    unsigned long n = 397 + mName.SizeOf() + 109 * mFrameCount + 8 * GetNumberOfSkippedFrames();
    for (const GEModel* s : mSubModels) n += 4 + (s != nullptr ? s->SizeOf() : 0);
    for (const GEPolygonArray* p : mPolygonArrays) n += 4 + (p != nullptr ? p->SizeOf() : 0);
    // Shared arrays are counted once: 10 frames with 3 skipped count 7. Frame 0's array stands for
    // the rest; with 100 vertices and 50 triangles it is 2 * 50 + 4 * 100 + 16 = 516 bytes, so
    // 3612 in all.
    const unsigned long unskipped = mFrameCount - GetNumberOfSkippedFrames();
    if (!mFrameArrays.empty() && mFrameArrays[0] != nullptr) n += unskipped * mFrameArrays[0]->GetSizeOf();
    if (mPreparedForBumpmapping && !mBumpmapArrays.empty() && mBumpmapArrays[0] != nullptr)
        n += unskipped * mBumpmapArrays[0]->GetSizeOf();
    n += 12 * mPointCount + 4 * mMaterialCount + 68 * mVertexCount;
    for (const GEMaterial* m : mMaterials) n += m->SizeOf();
    n += 12 * mTagPointCount * unskipped;
    for (const UWideString& s : mTextureFileNames) n += s.SizeOf();
    for (const UWideString& s : mTagPointNames) n += s.SizeOf();
    if (mShadowVolume != nullptr) n += mShadowVolume->SizeOf();
    return n;
}
