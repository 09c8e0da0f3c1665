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

void Paint(ZVUIB3DScene&, const ZVUIB3DModel& model, GERasterizer& rasterizer, unsigned long screen, bool reflected)
{
    const RTSUnitDescriptor* d = model.mUnitDescriptor;
    if (d == nullptr || model.mOpacity <= 0.0f) return;
    const ZVAnimation* animation = model.mAnimation.get();
    uint32_t index = animation != nullptr ? animation->GetCurrentAnimation() : 0;
    if (index >= krtsAnimationCount || d->GetMedia(index).mModelName.GetLength() == 0) index = 0;
    const RTSUnitDescriptor::AnimationMedia& media = d->GetMedia(index);
    Cache& c = Loaded();
    std::lock_guard<std::mutex> lock(c.mLock);
    if (!c.mOpen) return;
    GEModel* m = FindModel(c, media.mModelName);
    if (m == nullptr) return;
    GETexture* texture = FindTexture(c, media.mTextureNames[0]);
    const unsigned long frames = m->GetFrameCount();
    if (frames > 0 && animation != nullptr) {
        m->SetGraphicsCurrentFrame(animation->GetCurrentFrame() % frames);
        m->SetGraphicsNextFrame(animation->GetNextFrame() % frames);
        m->SetFractionalFramePosition(animation->GetFrameBlend());
    }
    if (texture != nullptr) m->SetTexture(texture);
    m->SetOpacity(model.mOpacity < 1.0f ? model.mOpacity : 1.0f);
    m->SetGraphicsScale(model.mScale * d->mModelScale);
    GETransformation world = model.mTransformation;
    if (reflected) world.Scale(1.0f, 1.0f, -1.0f);
    m->SetGraphicsPostModelTransform(world);
    m->PrepareTransforms();
    rasterizer.Draw(m, screen, false, nullptr);
    ++gPainted;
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
