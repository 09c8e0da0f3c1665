#include "halvenmoor/screens/ZVUIScenarioLoad.h"

#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/shell/ZVGameOptions.h"
#include "halvenmoor/shell/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

UIForm* sReturnForm = nullptr;

inline constexpr unsigned long kScenarioList = 3;
inline constexpr long kUnreadable = 7153;
inline constexpr long kPasswordProtected = 10070;

std::string WithoutExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

void ZVSetScenarioLoadReturnForm(UIForm* form) { sReturnForm = form; }
UIForm* ZVGetScenarioLoadReturnForm() { return sReturnForm; }

void ZVUISCIFormManager::Reset() { *this = ZVUISCIFormManager(); }

UWideString ZVUISCIFormManager::GetText(ZVScenarioText which) const
{
    return which < mMediaStrings.mStrings.size() ? mMediaStrings.mStrings[which] : UWideString();
}

bool ZVUISCIFormManager::HasBriefingMedia() const
{
    for (ZVScenarioText text : {kzvScenarioInstructions, kzvScenarioHints, kzvScenarioHistory})
        if (GetText(text).GetLength() != 0) return true;
    return !mPictureFile.empty() || !mMovieFile.empty() || !mSoundFile.empty();
}

ZVUISCIFormManager* ZVGetScenarioBriefingManager()
{
    UIForm* form = ZVGetForm(kzvFormBriefing);
    if (form == nullptr) return nullptr;
    auto* manager = dynamic_cast<ZVUISCIFormManager*>(form->GetFormManager());
    if (manager == nullptr) {
        manager = new ZVUISCIFormManager;
        form->SetFormManager(manager);
    }
    return manager;
}

ZVScenarioServices& ZVGetScenarioServices()
{
    static ZVScenarioServices services;
    return services;
}

long ZVUIESCLELoadFile::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* list = dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kScenarioList) : nullptr);
    unsigned long line = 0;
    if (list == nullptr || list->GetCurrentSelection(line) != 0) return 0;
    UWideString picked;
    list->GetData(picked, line);
    const UWideString file((std::string(static_cast<const char*>(picked)) + ".scn").c_str());
    ZVGameOptions options;
    ZVSMMediaStrings media;
    std::string path;
    const auto& services = ZVGetScenarioServices();
    const long read = services.readScenario ? services.readScenario(file, options, media, path) : kUnreadable;
    if (read != 0) {
        ZVShowMessage(ZVScreenText(read));
        return 0;
    }
    if (options.mCampaignPassword.GetLength() != 0) {
        ZVShowMessage(ZVScreenText(kPasswordProtected));
        return 0;
    }
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mGameKind = 1;
    }
    if (ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager()) {
        briefing->mMediaStrings = media;
        briefing->mScenarioFile = path.empty() ? std::string(static_cast<const char*>(file)) : path;
        briefing->mCampaignGame = false;
    }
    gRegistrySettings.mLastScenarioFile = picked;
    if (gUserInterface != nullptr) {
        auto* start = new ZVUIESIEStart;
        gUserInterface->PostExecuteAction(start, nullptr);
        start->Dereference();
    }
    return 0;
}

long ZVUIESIEStart::ProcessEvent(UIForm*, UIEntity*)
{
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (briefing == nullptr || briefing->mScenarioFile.empty()) return 0;
    if (briefing->mViewedDuringGame) return 0;
    std::string name = briefing->mScenarioFile;
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions = gRegistrySettings.mGameOptions;
        gGameOptions.mGameKind = 1;
        gGameOptions.SetMapType(UWideString(name.c_str()));
        gGameOptions.mMultiplayer = false;
    }
    gRegistrySettings.mLastScenarioFile = UWideString(WithoutExtension(name).c_str());
    if (ZVGetScenarioServices().hostScenario) ZVGetScenarioServices().hostScenario();
    return 0;
}

void ZVEnterScenarioRows()
{
    for (uint32_t id : {101u, 102u})
        ZVEnterControlEvent(ZVUIEventTable::ScenarioLoad, id, [](UIForm*, unsigned long) -> UIEvent* {
            return new ZVUIESCLELoadFile;
        });
    ZVEnterControlEvent(ZVUIEventTable::ScenarioLoad, 103, [](UIForm*, unsigned long) -> UIEvent* {
        return new ZVUIEFunction([](UIForm*, UIEntity*) -> long {
            if (gUserInterface == nullptr) return 0;
            if (UIForm* back = ZVGetScenarioLoadReturnForm()) {
                gUserInterface->PostSwapForm(back, true);
            } else {
                gUserInterface->PostPopForm(nullptr, true);
            }
            if (ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager()) briefing->mRestartInPlace = false;
            return 0;
        });
    });
}
