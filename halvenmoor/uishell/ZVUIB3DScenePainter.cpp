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
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

struct Cache {
    std::mutex mLock;
    std::map<std::string, GEModel*> mModels;     // one reference each (null: did not load)
    std::map<std::string, GETexture*> mTextures; // one reference each (null: did not load)
    bool mOpen = false;
};

Cache& Loaded()
{
    static Cache cache;
    return cache;
}

std::atomic<unsigned long> gPainted{0};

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

// One model of a descriptor's animation at its frames, scaled, faded and
// placed; false when nothing was drawn.
bool PaintAnimated(const RTSUnitDescriptor* d, uint32_t index, bool hasFrames, uint32_t current, uint32_t next,
                   float blend, float scale, float opacity, GETransformation world, bool centred,
                   GERasterizer& rasterizer, unsigned long screen)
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
    PaintAnimated(model.mUnitDescriptor, animation != nullptr ? animation->GetCurrentAnimation() : 0,
                  animation != nullptr, animation != nullptr ? animation->GetCurrentFrame() : 0,
                  animation != nullptr ? animation->GetNextFrame() : 0,
                  animation != nullptr ? animation->GetFrameBlend() : 0.0f, model.mScale, model.mOpacity, world,
                  false, rasterizer, screen);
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
                  model.mSize, 1.0f, model.mTransformation, true, rasterizer, screen);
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
    std::lock_guard<std::mutex> lock(c.mLock);
    for (auto& [name, model] : c.mModels)
        if (model != nullptr) model->Dereference();
    for (auto& [name, texture] : c.mTextures)
        if (texture != nullptr) texture->Dereference();
    c.mModels.clear();
    c.mTextures.clear();
    c.mOpen = false;
}

unsigned long ZVGetScenePaintCount() { return gPainted; }
