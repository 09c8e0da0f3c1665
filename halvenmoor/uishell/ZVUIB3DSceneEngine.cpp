// The menu scenes' way into the engine: files through the data search path
// (loose or inside data.vkd), tag points and models through the model
// manager, descriptors through the descriptor cache, settings from the live
// registry settings. Effect classes come with the effects: until they are
// installed, an AddEffect finds no class.

#include <memory>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "halvenmoor/shell/ZVDataPath.h"
#include "halvenmoor/shell/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVTableFile.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

// "Models\NAME" names the model manager's NAME.
std::string ModelName(const std::string& path)
{
    const std::string prefix = "Models\\";
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

void CollectTagPoints(GEModel& model, ZVTagPointList& out)
{
    for (unsigned long i = 0; i < model.GetTagPointCount(); ++i) {
        out.emplace_back(static_cast<const char*>(model.GetTagPointName(i)), model.GetTagPoint(i));
    }
}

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
        GEModel* model = gModelManager->LoadModel(UWideString(ModelName(modelPath).c_str()), skipped, false, true);
        if (model == nullptr) {
            return false;
        }
        CollectTagPoints(*model, out);
        model->Dereference();
        return true;
    }
    RTSUnitDescriptor* LoadUnitDescriptor(const std::string& name) override
    {
        RTSUnitManager* cache = RTSUnitManager::GetCurrent();
        if (cache == nullptr) {
            return nullptr;
        }
        const bool showBlood = gRegistrySettings.mShowBlood;
        RTSUnitDescriptor* d =
            cache->GetUnitDescriptor(UWideString(name.c_str()), showBlood, !showBlood && gRegistrySettings.mIsBloodAllowed);
        if (d != nullptr) {
            d->LoadMedia(nullptr, false);
        }
        return d;
    }
    void ReleaseUnitDescriptor(RTSUnitDescriptor* d) override
    {
        d->UnloadMedia(nullptr);
        d->Release();
    }
    void GetModelPlacement(RTSUnitDescriptor& d, GETransformation& placement, ZVTagPointList& tags) override
    {
        placement = GETransformation();
        if (gModelManager == nullptr || d.GetMedia(0).mModelName.GetLength() == 0) {
            return;
        }
        std::map<unsigned long, long> skipped;
        GEModel* model = gModelManager->LoadModel(d.GetMedia(0).mModelName, skipped, false, true);
        if (model == nullptr) {
            return;
        }
        CollectTagPoints(*model, tags);
        model->Dereference();
    }
    void* LoadEffectClass(const std::string&) override { return nullptr; }
    void ReleaseEffectClass(void*) override {}
    void StartEffect(ZVUIB3DScene&, void*, const GE3DPoint&, float) override {}
    void RemoveAllEffects(ZVUIB3DScene&) override {}
    int32_t GetEffectiveShadowQuality() override { return gRegistrySettings.GetEffectiveShadowQuality(true); }
    bool GetRenderReflections() override { return gRegistrySettings.mRenderReflections; }
};

} // namespace

void ZVInstallSceneServices()
{
    static EngineSceneServices services;
    ZVSetSceneServices(&services);
}
