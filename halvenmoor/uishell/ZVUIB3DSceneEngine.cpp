// The menu scenes' way into the engine: files through the data search path
// (loose or inside data.vkd), tag points and models through the model
// manager, descriptors through the descriptor cache, settings from the live
// registry settings. Effect classes come from the program's effect class
// cache with their media; each scene's effects run in a manager of its own.

#include <memory>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/uishell/ZVUIB3DFXManager.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/uishell/ZVUIB3DScenePainter.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

// The model manager finds models under "Models\": a descriptor's model
// name gets the folder, a scene's tag-point path has it already.
std::string ModelPath(const std::string& name)
{
    // The prefix is seven characters with a single backslash: "Tank" becomes "Models\Tank", and
    // "Models\Tank" stays as it is. A name shorter than the prefix simply compares unequal. The
    // match is case-sensitive.
    const std::string prefix = "Models\\";
    return name.compare(0, prefix.size(), prefix) == 0 ? name : prefix + name;
}

// Appends without clearing the list, keeps the model's order and keeps repeated names. Names and
// points are copied, so the list stays valid after the model is given back.
void CollectTagPoints(GEModel& model, ZVTagPointList& out)
{
    for (unsigned long i = 0; i < model.GetTagPointCount(); ++i) {
        out.emplace_back(static_cast<const char*>(model.GetTagPointName(i)), model.GetTagPoint(i));
    }
}

// Holds no state: each call reads the global managers afresh. The loading calls report failure
// while their manager is null, so a scene asked for too early fails to load its content.
class EngineSceneServices : public ZVUIB3DSceneServices {
public:
    bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) override
    {
        if (gDataPath == nullptr) {
            return false;
        }
        FSFileSpec* spec = nullptr;
        if (gDataPath->FindFile(UWideString(path.c_str()), spec) != 0 || spec == nullptr) {
            return false;
        }
        // The found spec belongs to this call and is deleted on each way out from here. The error
        // text is dropped; the caller learns only that the read failed.
        std::unique_ptr<FSFileSpec> owned(spec);
        std::string error;
        return ZVReadWholeFile(*owned, bytes, error, 16u << 20) == 0;
    }
    bool FileExists(const std::string& path) override
    {
        return gDataPath != nullptr && gDataPath->FindFile(UWideString(path.c_str())) == 0;
    }
    bool LoadTagPoints(const std::string& modelPath, ZVTagPointList& out) override
    {
        if (gModelManager == nullptr) {
            return false;
        }
        std::map<unsigned long, long> skipped;
        GEModel* model = gModelManager->LoadModel(UWideString(ModelPath(modelPath).c_str()), skipped, false, true);
        if (model == nullptr) {
            return false;
        }
        CollectTagPoints(*model, out);
        // Gives back the reference LoadModel returned; only the copied points are needed.
        model->Dereference();
        return true;
    }
    RTSUnitDescriptor* LoadUnitDescriptor(const std::string& name) override
    {
        RTSUnitManager* cache = RTSUnitManager::GetCurrent();
        if (cache == nullptr) {
            return nullptr;
        }
        // The two flags are never both true. With blood shown they are true and false; with it
        // hidden but allowed, false and true; with it hidden and not allowed, false and false.
        const bool showBlood = gRegistrySettings.mShowBlood;
        RTSUnitDescriptor* d =
            cache->GetUnitDescriptor(UWideString(name.c_str()), showBlood, !showBlood && gRegistrySettings.mIsBloodAllowed);
        if (d != nullptr) {
            // The media come first because ZVHoldModelParts builds parts only for a descriptor
            // that has none; parts built by its own media are then left alone.
            d->LoadMedia(nullptr, false);
            ZVHoldModelParts(d);
        }
        return d;
    }
    void ReleaseUnitDescriptor(RTSUnitDescriptor* d) override
    {
        // Undoes LoadUnitDescriptor in reverse. The hold is keyed by the descriptor's address and
        // may clear its parts, so it has to end while our reference still keeps the descriptor
        // alive. Expects a descriptor that LoadUnitDescriptor returned, not null.
        ZVReleaseModelParts(d);
        d->UnloadMedia(nullptr);
        d->Release();
    }
    void GetModelPlacement(RTSUnitDescriptor& d, GETransformation& placement, ZVTagPointList& tags) override
    {
        // The placement is the default transformation in every case; the model adds only its tag
        // points. With no manager, no model name or a failed load, the tag list stays as the
        // caller passed it.
        placement = GETransformation();
        if (gModelManager == nullptr || d.GetMedia(0).mModelName.GetLength() == 0) {
            return;
        }
        std::map<unsigned long, long> skipped;
        GEModel* model = gModelManager->LoadModel(
            UWideString(ModelPath(static_cast<const char*>(d.GetMedia(0).mModelName)).c_str()), skipped, false, true);
        if (model == nullptr) {
            return;
        }
        CollectTagPoints(*model, tags);
        model->Dereference();
    }
    void* LoadEffectClass(const std::string& name) override
    {
        RTSEffectManager* cache = gEffectClassManager;
        if (cache == nullptr) {
            return nullptr;
        }
        RTSEffect* effect = cache->GetEffect(UWideString(name.c_str()));
        if (effect == nullptr) {
            return nullptr;
        }
        // Loaded with the same four managers that ReleaseEffectClass unloads from, so each
        // successful call needs one release.
        effect->LoadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager, false);
        return effect;
    }
    void ReleaseEffectClass(void* effectClass) override
    {
        // The pointer went out as an RTSEffect*, and a void* must be cast back to exactly that
        // type, here and in StartEffect.
        auto* effect = static_cast<RTSEffect*>(effectClass);
        if (effect == nullptr) {
            return;
        }
        // Unloading comes before Release, since the effect must not be touched once our reference
        // is gone.
        effect->UnloadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager);
        effect->Release();
    }
    void StartEffect(ZVUIB3DScene& scene, void* effectClass, const GE3DPoint& at, float scale) override
    {
        if (effectClass == nullptr) {
            return;
        }
        // True asks for the scene's manager to be made when it has none yet, so scenes without
        // effects go without one until RemoveAllEffects or drawing looks for it.
        ZVUIB3DFXManager::ForScene(scene, true)->CreateEffect(static_cast<RTSEffect*>(effectClass), at, scale, 1.0f);
    }
    void RemoveAllEffects(ZVUIB3DScene& scene) override { ZVUIB3DFXManager::RemoveForScene(scene); }
    int32_t GetEffectiveShadowQuality() override { return gRegistrySettings.GetEffectiveShadowQuality(true); }
    bool GetRenderReflections() override { return gRegistrySettings.mRenderReflections; }
};

} // namespace

void ZVInstallSceneServices()
{
    // A function static is built on the first call and lives until the program ends, so the
    // pointer handed over stays valid and a repeated call installs the same object.
    static EngineSceneServices services;
    ZVSetSceneServices(&services);
}
