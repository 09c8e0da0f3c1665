#pragma once
// The scenario load screen (form 20) and the scenario briefing (form 19):
// what the briefing keeps between its events (the scenario's media texts,
// its files and its flags), its pages, and the scenario's start.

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

// Form events of the two screens.
inline constexpr uint32_t kzvBriefingOpenEvent = 7;
inline constexpr uint32_t kzvBriefingCloseEvent = 10;
inline constexpr uint32_t kzvScenarioLoadOpenEvent = 12;

// Controls and backgrounds of the scenario load screen and the briefing.
inline constexpr unsigned long kzvScenarioList = 3;
inline constexpr unsigned long kzvBriefingMapButton = 0;
inline constexpr unsigned long kzvBriefingMovieButton = 4;
inline constexpr unsigned long kzvBriefingStartButton = 5;
inline constexpr unsigned long kzvBriefingTextBox = 7;
inline constexpr unsigned long kzvBriefingTitle = 8;
inline constexpr unsigned long kzvBriefingTextPanel = 73;
inline constexpr unsigned long kzvBriefingCover = 129;
// The scenario's picture, added behind the controls while the briefing shows.
// (Background ids are 32-bit: -2 is 0xFFFFFFFE.)
inline constexpr unsigned long kzvBriefingPictureBackground = 0xFFFFFFFEul;

// The folders and extension of scenarios and their media.
inline constexpr const char* kzvScenarioExtension = ".scn";

class ZVUISCIFormManager : public UIFormManager {
public:
    void Reset();
    // A media text (empty when the record has none at that place).
    UWideString GetText(ZVScenarioText which) const;
    // Whether the briefing has anything to show.
    bool HasBriefingMedia() const;
    // Takes the scenario's media texts and finds the files they name: the
    // picture ("Scenarios\" name ".jpg", else ".tga", kept by that name in
    // the data search path), the movie ("Movies\" name ".bik") and the
    // narration ("Sounds\" name ".mp3"). A name that is not one plain file
    // name names no file.
    void SetMedia(const ZVSMMediaStrings& media);

    ZVSMMediaStrings mMediaStrings;
    std::string mPictureFile;
    std::string mMovieFile;
    std::string mScenarioFile;
    std::string mSoundFile;
    bool mUnusedFlag = false;
    bool mViewedDuringGame = false;
    bool mRestartInPlace = false;
    bool mCampaignGame = false;
    // A campaign game: its campaign, the scenario's name in the campaign's
    // progress, its place (from 1) and the difficulty chosen.
    UWideString mCampaignName;
    UWideString mCampaignScenarioName;
    int32_t mCampaignScenarioNumber = 0;
    int32_t mCampaignDifficulty = 0;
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
    // A file of the data search path ("Scenarios\x.jpg"): its path, or
    // empty when there is none.
    std::function<std::string(const std::string& relative)> findFile;
    // The narration: played once (a handle, -1 when it could not be), and
    // stopped.
    std::function<long(const std::string& path)> playNarration;
    std::function<void(long handle)> stopNarration;
    // The movie: played full screen until it ends or the player skips it;
    // false when it could not be played.
    std::function<bool(const std::string& path)> playMovie;
    // Loads the scenario in place of the running game.
    std::function<void(const std::string& path)> loadInPlace;
    // Whether the session has run a tick (the briefing during a game waits
    // for it), and the pause of a single-machine game for a dialog.
    std::function<bool()> sessionStarted;
    std::function<void()> pauseForDialog;
};
ZVScenarioServices& ZVGetScenarioServices();

// The narration playing (-1: none).
long ZVGetBriefingNarration();

// The scenario load screen opens: its list shows the scenarios, the last one
// played selected (else the first).
class ZVUIESCLEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The scenario load screen's load button: the selected scenario's header
// read, refused with 10070 when it has a password, else started.
class ZVUIESCLELoadFile : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Back to the form that opened the screen.
class ZVUIESCLECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The briefing opens: its picture behind the controls, the buttons its media
// need, then the first page (or the scenario starts when there is nothing
// to show).
class ZVUIESIEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIESIEClose : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIESIEBack : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The three text pages: the instructions, the hints and the history.
class ZVUIESIEPage : public UIEvent {
public:
    explicit ZVUIESIEPage(ZVScenarioText text) : mText(text) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    ZVScenarioText GetText() const { return mText; }

private:
    ZVScenarioText mText;
};
class ZVUIESIEBriefing : public ZVUIESIEPage {
public:
    ZVUIESIEBriefing() : ZVUIESIEPage(kzvScenarioInstructions) {}
};
class ZVUIESIEHints : public ZVUIESIEPage {
public:
    ZVUIESIEHints() : ZVUIESIEPage(kzvScenarioHints) {}
};
class ZVUIESIEHistory : public ZVUIESIEPage {
public:
    ZVUIESIEHistory() : ZVUIESIEPage(kzvScenarioHistory) {}
};
// The picture uncovered: no title, no text.
class ZVUIESIEMap : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The movie plays (at the briefing's opening and from its movie button),
// then the briefing goes on as after a scenario without one.
class ZVUIESIEMovie : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The movie is over: the buttons work, the narration plays, the briefing
// page shows.
class ZVUIESIESoundOver : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Starts the briefing's scenario: the set-up options reset to the settings'
// defaults, a scenario of the file's name, then hosted here.
class ZVUIESIEStart : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The briefing buttons' pointer over and away: nothing changes.
class ZVUISIEMouseOverButton : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};
class ZVUISIEMouseOutButton : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};

// The briefing during a game: the running scenario's texts in the briefing,
// shown over the game (in place of the in-game menu when that is open) when
// it has anything to show. False when nothing opened.
bool ZVUIOpenScenarioBriefing();
// The in-game form's scenario-introduction button and the in-game menu's
// briefing button.
class ZVUIEMGDisplayScenarioIntro : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override;
};
class ZVUIEMGOEGameBriefing : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override;
};

void ZVEnterScenarioRows();
