#pragma once
// The campaign screens: the campaign scenario selection (form 33), the custom
// campaign chooser (form 34), the campaign buttons of the single-player and
// pick-campaign screens, and what follows a won campaign scenario (the next
// scenario offered, its briefing opened).
//
// A campaign is the archive "Campaigns\NAME.vkd" on the data path; its
// scenarios are read from it once it is mounted as the scenario archive,
// under "Scenarios\" with the member prefix. Every name read from an archive
// or a progress file is a plain file name before it becomes part of a path.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMMediaStrings.h"

class ZVCampaign;
class ZVCampaignProgress;
class ZVGameOptions;

// Controls of the campaign scenario selection (form 33).
inline constexpr unsigned long kzvCampaignScenarioList = 2;
inline constexpr unsigned long kzvCampaignDescription = 4;
inline constexpr unsigned long kzvCampaignDifficulty = 6;
inline constexpr unsigned long kzvCampaignStart = 7;
inline constexpr unsigned long kzvCampaignBack = 8;
inline constexpr unsigned long kzvCampaignList = 9;
// Controls of the custom campaign chooser (form 34).
inline constexpr unsigned long kzvCustomCampaignOk = 0;
inline constexpr unsigned long kzvCustomCampaignDescription = 1;
inline constexpr unsigned long kzvCustomCampaignList = 2;
inline constexpr unsigned long kzvCustomCampaignCancel = 3;
// The single-player screen's campaign buttons: the three built-in campaigns,
// then the custom campaign (shown).
inline constexpr unsigned long kzvSinglePlayerCampaignButtons[3] = {12, 13, 14};
inline constexpr unsigned long kzvSinglePlayerCustomCampaign = 15;
// The single-player screen's way to the pick-campaign screen, and that form.
inline constexpr unsigned long kzvSinglePlayerPickCampaign = 16;
inline constexpr unsigned long kzvFormPickCampaign = 7;

// What the campaign screens keep between their events; attached to form 33.
class ZVCampaignFormManager : public UIFormManager {
public:
    UWideString mCampaignName;
    UWideString mCampaignDescription;
    UWideString mRequiredCivText;
    // Every scenario listed (a custom campaign), else only those reached.
    bool mAllScenarios = false;
    int32_t mDifficultyLevel = 0;
    UWideString mScenarioTitle;
    // The checksum of the campaign's archive the progress is kept under.
    uint32_t mCampaignChecksum = 0;
};
// Form 33's manager (made on first use); null without form 33.
ZVCampaignFormManager* ZVGetCampaignFormManager();

struct ZVCampaignScreenServices {
    // The native path of "Campaigns\NAME.vkd" on the data path (empty when
    // it is not there).
    std::function<std::string(const UWideString& campaign)> findArchive;
    // Mounts the archive as the current scenario archive; false when it
    // cannot be.
    std::function<bool(const std::string& archivePath)> mountArchive;
    // Leaves no scenario archive current (the data path without one).
    // Whether a file ("Scenarios\NAME") is on the data path.
    std::function<bool(const std::string& name)> dataFileExists;
    std::function<void()> clearArchive;
    // The profile's progress through the campaign whose archive has that
    // checksum; false when none can be read.
    std::function<bool(const UWideString& campaign, uint32_t checksum, ZVCampaignProgress& progress)> loadProgress;
    // A campaign scenario's header ("Scenarios\" + prefix + file + ".scn" on
    // the data path): 0, or the string of the refusal.
    std::function<long(const UWideString& file, ZVGameOptions& options, ZVSMMediaStrings& media, std::string& path)>
        readScenario;
    // The names of the campaign archives in the campaigns folder, with
    // their extensions.
    std::function<std::vector<UWideString>()> listCampaignFiles;
};
ZVCampaignScreenServices& ZVGetCampaignScreenServices();

// Opens the campaign by name through the services: false with the text id
// (7152 when its archive is not found or does not open).
bool ZVOpenCampaign(const UWideString& name, ZVCampaign& campaign, uint32_t& error, std::string* archivePath = nullptr);

// The lines the scenario selection lists for a campaign: every scenario
// with the all-scenarios flag, else those reached (the completed ones and
// the next); the completed ones end in the mark. The selected line comes
// back in selected.
std::vector<UWideString> ZVCampaignScenarioLines(const std::vector<UWideString>& titles,
                                                 const std::vector<UWideString>& files,
                                                 const std::vector<UWideString>& completed, bool allScenarios,
                                                 const UWideString& mark, unsigned long& selected);

// The scenario that follows the running game's in its campaign (its file
// name without prefix or extension): false after the last one, or when the
// campaign or the player's progress cannot be read.
bool ZVNextCampaignScenario(const ZVGameOptions& game, UWideString& next);
// Mounts the campaign's archive as the scenario archive again (the end of
// a campaign game takes it off the data path): false when it is not found
// or cannot be mounted.
bool ZVMountCampaignArchive(const UWideString& campaign);
// The campaign scenario of that file name (without prefix or extension) of
// the running game's campaign: its briefing is prepared and the game left
// for it. False when its file or header cannot be read.
bool ZVStartCampaignScenario(const UWideString& campaign, const UWideString& file);

// Opens the scenario selection for a campaign (the campaign buttons and the
// custom chooser's OK).
void ZVOpenCampaignSelection(UIForm* from, const UWideString& name, const UWideString& description,
                             const UWideString& requiredCiv, bool allScenarios, bool push);

// Form 33.
class ZVUIECSSEFormOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECSSEFormClose : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};
class ZVUIECSSEActivateEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECSSESelectCampaign : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECSSESelectScenario : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECSSESelectDifficultyLevel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECSSEStartScenario : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECSSEBack : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Refreshes form 33: the campaign's scenarios listed, the reached ones
// marked. With an expected checksum above 1, an archive of another checksum
// is refused. With the picture flag the campaign's background picture, when
// it is found, is laid over the form in place of its 3D scene. False when
// the campaign could not be shown (the message is up).
bool ZVRefreshCampaignSelection(UIForm* form, uint32_t expected, bool picture = false);
// The checksum a built-in campaign's archive shipped with (the string
// table's number for it; 1, no check, without one); 0 for any other.
uint32_t ZVExpectedCampaignChecksum(const UWideString& campaign);

// Form 34.
class ZVUIECCCEFormOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECCCEFormClose : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};
class ZVUIECCCESelectCampaign : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECCCEOk : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIECCCECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// A built-in campaign's button (index 0 to 2 of the built-in names).
class ZVUIEBuiltInCampaign : public UIEvent {
public:
    ZVUIEBuiltInCampaign(size_t index, bool ownTexts) : mIndex(index), mOwnTexts(ownTexts) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    size_t GetIndex() const { return mIndex; }

private:
    size_t mIndex;
    bool mOwnTexts;
};
// The custom campaign: form 34 opens.
// Opens the custom campaign chooser; the single-player screen's also puts
// the other campaigns' scene behind the campaign scenario selection.
class ZVUIESPECampaign : public UIEvent {
public:
    explicit ZVUIESPECampaign(bool showScene = true) : mShowScene(showScene) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mShowScene;
};
// Opens the pick-campaign screen over the single-player screen.
class ZVUIESPEPickCampaign : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEPCEBackToSinglePlayer : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The single-player screen's open: the built-in campaigns' texts read and
// their buttons bound, and the button to the pick-campaign screen.
void ZVBindSinglePlayerCampaignButtons(UIForm* form);

void ZVEnterCampaignRows();
