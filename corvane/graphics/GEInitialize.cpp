/*
 * Fills the engine's rasterizer list from the display plug-ins of a folder and tears it down
 * again. Each accepted module is held by a wrapper whose deletion unloads it, while the rasterizer
 * obtained from it goes into the static lists of GERasterizer. Because those pointers come from
 * the modules, start-up and shutdown both empty the static lists first, then release device
 * interfaces, and unload the modules last.
 */
#include "corvane/graphics/GEInitialize.h"

#include <algorithm>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/util/PIMModule.h"
#include "corvane/util/UShutdown.h"

namespace {

using RasterizerEntry = GERasterizer* (*)();

class RasterizerWrapper {
public:
    explicit RasterizerWrapper(PIMModule* module)
        : mEntry(reinterpret_cast<RasterizerEntry>(module->GetEntry("RPIMGetRasterizer"))), mModule(module)
    {
    }
    // Deleting the wrapper unloads the module, so copies are ruled out: two wrappers on one module
    // would unload it twice.
    virtual ~RasterizerWrapper() { mModule->Unload(); }
    RasterizerWrapper(const RasterizerWrapper&) = delete;
    RasterizerWrapper& operator=(const RasterizerWrapper&) = delete;

    GERasterizer* GetRasterizer() const { return mEntry != nullptr ? mEntry() : nullptr; }

private:
    RasterizerEntry mEntry;
    PIMModule* mModule;
};

std::vector<RasterizerWrapper*>& ModuleList()
{
    static std::vector<RasterizerWrapper*> list;
    return list;
}

std::vector<GEInterfaceReleaseRoutine>& ReleaseRoutines()
{
    static std::vector<GEInterfaceReleaseRoutine> routines;
    return routines;
}

void ReleaseEverything()
{
    // The device interfaces of engine objects go before the plug-ins that
    // made them: optimised models, then fonts, then shadow volumes; then
    // whatever else registered.
    GEModel::GetInterfaceManager()->ReleaseAll();
    GEFont::GetInterfaceManager()->ReleaseAll();
    GEShadowVolume::GetInterfaceManager()->ReleaseAll();
    // The routines stay registered after this run, so each must cope with being called again at
    // the next teardown.
    for (GEInterfaceReleaseRoutine routine : ReleaseRoutines()) routine();
    std::vector<RasterizerWrapper*> list;
    list.swap(ModuleList());
    for (RasterizerWrapper* wrapper : list) delete wrapper;
}

} // namespace

void GERegisterInterfaceRelease(GEInterfaceReleaseRoutine routine)
{
    auto& routines = ReleaseRoutines();
    if (std::find(routines.begin(), routines.end(), routine) == routines.end()) routines.push_back(routine);
}

GERasterizer* GESelectRasterizer(const UWideString& name)
{
    for (GERasterizer* r : GERasterizer::sRasterizers)
        if (r->GetName() == name) return r;
    return GERasterizer::sRasterizers.empty() ? nullptr : GERasterizer::sRasterizers.front();
}

unsigned long GEGetLoadedDisplayPlugInCount() { return static_cast<unsigned long>(ModuleList().size()); }

void GEShutdownDisplayPlugIns(bool)
{
    GERasterizer::sRasterizers.clear();
    GERasterizer::sActiveRasterizer = nullptr;
    ReleaseEverything();
}

long GEInitialize(FSFileSpec& folder, void* instance)
{
    URegisterShutdown(&GEShutdownDisplayPlugIns);
    GEScreen::sInstance = instance;
    GERasterizer::sRasterizers.clear();
    GERasterizer::sActiveRasterizer = nullptr;
    ReleaseEverything();

    PIMModule::Directory() = folder;
    PIMModule::sType = kpimTypeRasterizer;
    PIMModule* module = nullptr;
    long result = PIMModule::GetModule(true, module);
    while (result == 0) {
        if (!module->IsValid()) {
            module->Unload();
        } else {
            // The wrapper takes over the module here, so a missing entry point or a null
            // rasterizer is handled by deleting the wrapper; an invalid module has no wrapper and
            // is unloaded directly.
            RasterizerWrapper* wrapper = new RasterizerWrapper(module);
            GERasterizer* rasterizer = wrapper->GetRasterizer();
            if (rasterizer == nullptr) {
                // A display plug-in without its rasterizer is of no use.
                delete wrapper;
            } else {
                ModuleList().push_back(wrapper);
                GERasterizer::sRasterizers.push_back(rasterizer);
            }
        }
        module = nullptr;
        result = PIMModule::GetModule(false, module);
    }
    // Code 7 ends the scan normally and becomes 0. Any other code is passed on, and plug-ins
    // accepted before it stay loaded and listed.
    return result == 7 ? 0 : result;
}
