#pragma once
// The main screen: the first menu after start-up and where every return to
// the menus leads. Its buttons lead to the single-player and multiplayer
// screens, the options, the credits and out of the program.

#include "corvane/ui/UIEvent.h"

// Main screen open (form event 1): shows the credits button and the version,
// adds the media-dump hot keys and frees the editor's form.
class ZVUIEMSEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEMSESinglePlayer : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEMSEMultiPlayer : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEMSEExitGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEMSEGameSettings : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEMSETestButton : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

class ZVUIEMSEInGameCredits : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Writes the loaded-media list: a new file or appended, detailed or not.
class ZVUIEMGDumpLoadedMedia : public UIEvent {
public:
    ZVUIEMGDumpLoadedMedia(bool newFile, bool detailed) : mNewFile(newFile), mDetailed(detailed) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    bool GetNewFile() const { return mNewFile; }
    bool GetDetailed() const { return mDetailed; }

private:
    bool mNewFile;
    bool mDetailed;
};

// Key and modifier codes of the media-dump hot keys.
inline constexpr unsigned long kzvDumpMediaKey = 32;
inline constexpr unsigned long kzvModifierControl = 224;
inline constexpr unsigned long kzvModifierShift = 225;
inline constexpr unsigned long kzvNoModifier = 32767;

// Controls of the main screen's form.
inline constexpr unsigned long kzvMainVersionLabel = 5;
inline constexpr unsigned long kzvMainCreditsButton = 7;
inline constexpr unsigned long kzvMainExtraButton = 8;

// The editors sub-menu (form 9) and its four choices: the campaign editor
// (form 24), the scenario editor, the custom hot keys (back is the in-game
// commands' ZVUIEEEEMainMenu).
class ZVUIEEEESubMenuOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEEEEEditor : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEEEEScenarioEditor : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
inline constexpr unsigned long kzvFormCampaignEditor = 24;

// Ends an open online session.
void ZVEndOnlineSession();

void ZVEnterMainScreenRows();
