#pragma once
// The scenario load screen (form 20) and what the scenario briefing (form
// 19) keeps between its events: the scenario's media texts, its files and
// its flags; and the scenario's start.

#include <cstdint>
#include <functional>
#include <string>

#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMMediaStrings.h"

class ZVGameOptions;

// The form the scenario load screen's cancel returns to (null: it pops).
void ZVSetScenarioLoadReturnForm(UIForm* form);
UIForm* ZVGetScenarioLoadReturnForm();

// The media texts by their place in the record.
enum ZVScenarioText : size_t {
    kzvScenarioName = 0,
    kzvScenarioAfterMath = 1,
    kzvScenarioHints = 2,
    kzvScenarioHistory = 3,
    kzvScenarioMovie = 4,
    kzvScenarioNarration = 5,
    kzvScenarioInstructions = 6,
    kzvScenarioPicture = 7,
};

class ZVUISCIFormManager : public UIFormManager {
public:
    void Reset();
    // A media text (empty when the record has none at that place).
    UWideString GetText(ZVScenarioText which) const;
    // Whether the briefing has anything to show.
    bool HasBriefingMedia() const;

    ZVSMMediaStrings mMediaStrings;
    std::string mPictureFile;
    std::string mMovieFile;
    std::string mScenarioFile;
    std::string mSoundFile;
    bool mUnusedFlag = false;
    bool mViewedDuringGame = false;
    bool mRestartInPlace = false;
    bool mCampaignGame = false;
    bool mScrollToEnd = false;
};
// The briefing form's manager (made on first use); null without form 19.
ZVUISCIFormManager* ZVGetScenarioBriefingManager();

struct ZVScenarioServices {
    // Reads a scenario's header: 0, or the string of the refusal (7153).
    std::function<long(const UWideString& file, ZVGameOptions& options, ZVSMMediaStrings& media, std::string& path)>
        readScenario;
    // Replaces the communications object with a host of this machine that
    // starts loading the set-up game.
    std::function<void()> hostScenario;
};
ZVScenarioServices& ZVGetScenarioServices();

// The scenario load screen's load button: the selected scenario's header
// read, refused with 10070 when it has a password, else started.
class ZVUIESCLELoadFile : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Starts the briefing's scenario: the set-up options reset to the settings'
// defaults, a scenario of the file's name, then hosted here.
class ZVUIESIEStart : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

void ZVEnterScenarioRows();
