#include "halvenmoor/uishell/ZVUIB3DScenePainter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/uishell/ZVAnimation.h"
#include "halvenmoor/units/RTSAnimatedParts.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

struct Cache {
    std::mutex mLock;
    std::map<std::string, GEModel*> mModels;     // one reference each (null: did not load)
    std::map<std::string, GETexture*> mTextures; // one reference each (null: did not load)
    std::map<const GEModel*, RTSModelParts> mParts; // the moving parts of each loaded model
    bool mOpen = false;
};

Cache& Loaded()
{
    static Cache cache;
    return cache;
}

std::atomic<unsigned long> gPainted{0};

// Gives back the models of the parts held for descriptors (below).
void ReleaseHeldModelParts();

std::string Key(const UWideString& name) { return static_cast<const char*>(name); }

GEModel* FindModel(Cache& c, const UWideString& name)
{
    const std::string key = Key(name);
    auto it = c.mModels.find(key);
    if (it != c.mModels.end()) return it->second;
    GEModel* model = nullptr;
    if (gModelManager != nullptr && !key.empty()) {
        std::map<unsigned long, long> skipped;
        model = gModelManager->LoadModel(UWideString("Models\\") + name, skipped, false, true);
    }
    c.mModels[key] = model;
    return model;
}

GETexture* FindTexture(Cache& c, const UWideString& name)
{
    const std::string key = Key(name);
    auto it = c.mTextures.find(key);
    if (it != c.mTextures.end()) return it->second;
    GETexture* texture = nullptr;
    if (gTextureManager != nullptr && !key.empty()) {
        GETextureDescription description;
        description.mBitsPerPixel = 32;
        texture = gTextureManager->LoadTexture(UWideString("Textures\\") + name, description);
    }
    c.mTextures[key] = texture;
    return texture;
}

// A turn by `angle` about the axis (0 x, 1 y, 2 z) through `centre`, as a
// transformation applied to a sub-model's points before its own.
GETransformation TurnAbout(const GE3DPoint& centre, int axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3; // the plane turned in
    float e[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    e[a][a] = c;
    e[a][b] = s;
    e[b][a] = -s;
    e[b][b] = c;
    const float p[3] = {centre.GetX(), centre.GetY(), centre.GetZ()};
    // Points are rows: p' = (p - centre) R + centre.
    for (int k = 0; k < 3; ++k) e[3][k] = p[k] - (p[0] * e[0][k] + p[1] * e[1][k] + p[2] * e[2][k]);
    return GETransformation(e);
}

// The axis of a part's first-frame box along which it is thinnest: a wheel
// rolls, and a sail or a star spins, about it.
int ThinnestAxis(const GEBoundingBox& box)
{
    const float w = box.GetWidth(), d = box.GetDepth(), h = box.GetHeight();
    if (d <= w && d <= h) return 1;
    return h < w ? 2 : 0;
}

// The moving parts of a loaded model turned by the animation's values:
// orbitals and wheels about their thinnest axis through their box's centre,
// turrets about the up axis through their own origin. Parts the animation
// has no value for, or a model painted without an animation, stand as
// built; treads scroll their texture by the animation's offset.
void PoseParts(Cache& c, GEModel& model, const ZVModelPartValues* values)
{
    auto found = c.mParts.find(&model);
    if (found == c.mParts.end()) {
        // The walk the descriptor makes of its model, so the indices agree.
        RTSModelParts parts;
        parts.Build(&model, GETransformation());
        found = c.mParts.emplace(&model, std::move(parts)).first;
    }
    const RTSModelParts& parts = found->second;
    auto centre = [](const GEModel& part) {
        GE3DPoint at;
        if (part.GetFrameCount() > 0) part.GetBoundingBox(0).GetCenterPoint(at);
        return at;
    };
    auto thinnest = [](const GEModel& part) { return part.GetFrameCount() > 0 ? ThinnestAxis(part.GetBoundingBox(0)) : 1; };
    // Each part of a kind with its value, turned about its centre's axis or
    // the up axis through its origin; without a value it stands as built.
    auto pose = [&](GEModel* part, size_t i, const std::array<float, ZVModelPartValues::kMaxParts>* angles,
                    size_t count, bool aboutCentre) {
        if (part == nullptr) return;
        const bool turned = angles != nullptr && i < count && std::isfinite((*angles)[i]);
        part->SetGraphicsPreModelTransform(
            !turned ? GETransformation()
                    : aboutCentre ? TurnAbout(centre(*part), thinnest(*part), (*angles)[i])
                                  : TurnAbout(GE3DPoint(), 2, (*angles)[i]));
    };
    for (size_t i = 0; i < parts.mOrbitals.size(); ++i)
        pose(parts.mOrbitals[i].mModel, i, values != nullptr ? &values->mOrbitals : nullptr,
             values != nullptr ? values->mOrbitalCount : 0, true);
    for (size_t i = 0; i < parts.mWheels.size(); ++i)
        pose(parts.mWheels[i].mModel, i, values != nullptr ? &values->mWheels : nullptr,
             values != nullptr ? values->mWheelCount : 0, true);
    for (size_t i = 0; i < parts.mTurrets.size(); ++i)
        pose(parts.mTurrets[i].mModel, i, values != nullptr ? &values->mTurrets : nullptr,
             values != nullptr ? values->mTurretCount : 0, false);
    // Treads scroll their texture by the animation's offset.
    for (size_t i = 0; i < parts.mTreads.size(); ++i)
        RTSTread::ScrollTexture(parts.mTreads[i].mModel,
                                values != nullptr && i < values->mTreadCount ? values->mTreads[i] : 0.0f);
}

// One model of a descriptor's animation at its frames, scaled, faded and
// placed, its moving parts turned by the animation's values when it has
// one; false when nothing was drawn.
bool PaintAnimated(const RTSUnitDescriptor* d, uint32_t index, bool hasFrames, uint32_t current, uint32_t next,
                   float blend, float scale, float opacity, GETransformation world, bool centred,
                   GERasterizer& rasterizer, unsigned long screen, const ZVModelPartValues* parts)
{
    if (d == nullptr || !(opacity > 0.0f)) return false;
    if (index >= krtsAnimationCount || d->GetMedia(index).mModelName.GetLength() == 0) index = 0;
    const RTSUnitDescriptor::AnimationMedia& media = d->GetMedia(index);
    Cache& c = Loaded();
    std::lock_guard<std::mutex> lock(c.mLock);
    if (!c.mOpen) return false;
    GEModel* m = FindModel(c, media.mModelName);
    if (m == nullptr) return false;
    GETexture* texture = FindTexture(c, media.mTextureNames[0]);
    const unsigned long frames = m->GetFrameCount();
    if (frames > 0 && hasFrames) {
        m->SetGraphicsCurrentFrame(current % frames);
        m->SetGraphicsNextFrame(next % frames);
        m->SetFractionalFramePosition(blend);
    }
    if (texture != nullptr) m->SetTexture(texture);
    m->SetOpacity(opacity < 1.0f ? opacity : 1.0f);
    m->SetGraphicsScale(scale * d->mModelScale);
    if (centred && frames > 0) {
        // The current frame's box centred on the anchor across and up.
        GE3DPoint centre;
        m->GetBoundingBox(hasFrames ? current % frames : 0).GetCenterPoint(centre);
        const GE3DPoint& at = world.GetPosition();
        const float drawn = scale * d->mModelScale;
        const float x = at.GetX() - centre.GetX() * drawn, z = at.GetZ() - centre.GetZ() * drawn;
        if (std::isfinite(x) && std::isfinite(z)) world.SetPosition(x, at.GetY(), z);
    }
    m->SetGraphicsPostModelTransform(world);
    PoseParts(c, *m, parts);
    m->PrepareTransforms();
    rasterizer.Draw(m, screen, false, nullptr);
    ++gPainted;
    return true;
}

void Paint(ZVUIB3DScene&, const ZVUIB3DModel& model, GERasterizer& rasterizer, unsigned long screen, bool reflected)
{
    const ZVAnimation* animation = model.mAnimation.get();
    GETransformation world = model.mTransformation;
    if (reflected) world.Scale(1.0f, 1.0f, -1.0f);
    ZVModelPartValues parts;
    if (animation != nullptr) parts.CopyFrom(*animation);
    PaintAnimated(model.mUnitDescriptor, animation != nullptr ? animation->GetCurrentAnimation() : 0,
                  animation != nullptr, animation != nullptr ? animation->GetCurrentFrame() : 0,
                  animation != nullptr ? animation->GetNextFrame() : 0,
                  animation != nullptr ? animation->GetFrameBlend() : 0.0f, model.mScale, model.mOpacity, world,
                  false, rasterizer, screen, animation != nullptr ? &parts : nullptr);
}

} // namespace

bool ZVSceneModelNodePoint(const ZVUIB3DModel& model, uint32_t node, GE3DPoint& out)
{
    const RTSUnitDescriptor* d = model.mUnitDescriptor;
    if (d == nullptr) return false;
    const ZVAnimation* animation = model.mAnimation.get();
    uint32_t index = animation != nullptr ? animation->GetCurrentAnimation() : 0;
    if (index >= krtsAnimationCount || d->GetMedia(index).mModelName.GetLength() == 0) index = 0;
    Cache& c = Loaded();
    std::lock_guard<std::mutex> lock(c.mLock);
    if (!c.mOpen) return false;
    GEModel* m = FindModel(c, d->GetMedia(index).mModelName);
    if (m == nullptr) return false;
    const unsigned long frames = m->GetFrameCount();
    if (frames == 0 || node >= m->GetTagPointCount()) return false;
    const unsigned long current = animation != nullptr ? animation->GetCurrentFrame() % frames : 0;
    const unsigned long next = animation != nullptr ? animation->GetNextFrame() % frames : 0;
    const float t = animation != nullptr ? std::clamp(animation->GetFrameBlend(), 0.0f, 1.0f) : 0.0f;
    const GE3DPoint& a = m->GetTagPoint(node, current);
    const GE3DPoint& b = m->GetTagPoint(node, next);
    // Drawn at the model's scale times the descriptor's.
    const float scale = model.mScale * d->mModelScale;
    out = GE3DPoint((a.GetX() + (b.GetX() - a.GetX()) * t) * scale, (a.GetY() + (b.GetY() - a.GetY()) * t) * scale,
                    (a.GetZ() + (b.GetZ() - a.GetZ()) * t) * scale);
    return std::isfinite(out.GetX()) && std::isfinite(out.GetY()) && std::isfinite(out.GetZ());
}

ZVSceneModelPainter ZVMakeSceneModelPainter() { return Paint; }

void ZVPaintUIPlaneModel(const ZVUIPlaneModel& model, GERasterizer& rasterizer, unsigned long screen)
{
    PaintAnimated(model.mDescriptor, model.mAnimation, true, model.mCurrentFrame, model.mNextFrame, model.mBlend,
                  model.mSize, 1.0f, model.mTransformation, true, rasterizer, screen, &model.mParts);
}

void ZVOpenSceneModelPainter()
{
    Cache& c = Loaded();
    std::lock_guard<std::mutex> lock(c.mLock);
    c.mOpen = true;
}

void ZVReleaseSceneModelPainter()
{
    Cache& c = Loaded();
    std::unique_lock<std::mutex> lock(c.mLock);
    for (auto& [name, model] : c.mModels)
        if (model != nullptr) model->Dereference();
    for (auto& [name, texture] : c.mTextures)
        if (texture != nullptr) texture->Dereference();
    c.mModels.clear();
    c.mTextures.clear();
    c.mParts.clear();
    c.mOpen = false;
    lock.unlock();
    ReleaseHeldModelParts();
}


namespace {

// The parts built for descriptors shown outside the world: the model they
// were built from (one reference) and the holds.
struct HeldParts {
    GEModel* mModel = nullptr;
    int mHolds = 0;
};
struct PartHolds {
    std::mutex mLock;
    std::map<RTSUnitDescriptor*, HeldParts> mHeld;
};
PartHolds& Holds()
{
    static PartHolds holds;
    return holds;
}

bool HasParts(const RTSModelParts& p)
{
    return !p.mOrbitals.empty() || !p.mWheels.empty() || !p.mTurrets.empty() || !p.mTreads.empty();
}

void ReleaseHeldModelParts()
{
    // The models go back while their manager exists; the holds stay and
    // end later without them.
    PartHolds& h = Holds();
    std::lock_guard<std::mutex> lock(h.mLock);
    for (auto& [descriptor, held] : h.mHeld) {
        if (held.mModel == nullptr) continue;
        descriptor->mParts[0].Clear();
        held.mModel->Dereference();
        held.mModel = nullptr;
    }
}

} // namespace

void ZVHoldModelParts(RTSUnitDescriptor* d)
{
    if (d == nullptr) return;
    bool open = false;
    {
        Cache& c = Loaded();
        std::lock_guard<std::mutex> lock(c.mLock);
        open = c.mOpen;
    }
    PartHolds& h = Holds();
    std::lock_guard<std::mutex> lock(h.mLock);
    auto held = h.mHeld.find(d);
    if (held != h.mHeld.end()) {
        ++held->second.mHolds;
        return;
    }
    HeldParts entry;
    entry.mHolds = 1;
    // Parts the descriptor already has (its own media built them) stay its own.
    if (open && !HasParts(d->mParts[0]) && gModelManager != nullptr && d->GetMedia(0).mModelName.GetLength() != 0) {
        std::map<unsigned long, long> skipped;
        entry.mModel = gModelManager->LoadModel(UWideString("Models\\") + d->GetMedia(0).mModelName, skipped, false, true);
        if (entry.mModel != nullptr) d->BuildParts(entry.mModel, GETransformation(), 0);
    }
    h.mHeld.emplace(d, entry);
}

void ZVReleaseModelParts(RTSUnitDescriptor* d)
{
    if (d == nullptr) return;
    PartHolds& h = Holds();
    std::lock_guard<std::mutex> lock(h.mLock);
    auto held = h.mHeld.find(d);
    if (held == h.mHeld.end() || --held->second.mHolds > 0) return;
    if (held->second.mModel != nullptr) {
        d->mParts[0].Clear();
        held->second.mModel->Dereference();
    }
    h.mHeld.erase(held);
}

unsigned long ZVGetScenePaintCount() { return gPainted; }
