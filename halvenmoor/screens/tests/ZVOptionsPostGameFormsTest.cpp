// The options screen and the post-game summary as the built data set makes
// them: the main menu's and the in-game menu's buttons open the options, a
// setting changed there is kept by OK and not by Cancel, and the summary of
// a finished game shows each player's figures.
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIGraph.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIPGSLineGraph.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIInGameGraphs.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/screens/ZVUIPostGame.h"
#include "halvenmoor/screens/ZVUILobbyLoad.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVGameSummary.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Opens the options, the in-game menu, the post-game summary, the load form and the in-game form
// from the built data, works their controls and checks what is shown, stored and sent. The forms
// reach the rest of the game through sets of callbacks kept in global services, which the tests
// fill with lambdas that record calls or supply values. Settings go through gRegistrySettings,
// WriteAll and ReadAll, so a test can tell what was stored from what is only in memory.
// OptionsDisplayForms adds two display systems with their screens and modes. A few tests call the
// display comparison and the summary rule directly, without forms.
class BuiltForms : public BuiltFormsFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms(
            {kzvFormCommandLineStart, kzvFormOptions, kzvFormInGameMenu, kzvFormChatLog, kzvFormPostGame}, false, false));
    }
    void TearDown() override
    {
        // The lambdas put into these sets often capture a test's locals by reference, and those
        // are gone by now. The sets are emptied before the forms are unloaded, so no form event
        // can call into them.
        ZVGetOptionsServices() = ZVOptionsServices();
        ZVGetPostGameServices() = ZVPostGameServices();
        ZVGetInGameMenuServices() = ZVInGameMenuServices();
        UnloadBuiltForms();
    }
    UIForm* OpenOptionsFromMainMenu()
    {
        UIForm* menu = manager->GetFormByID(kzvFormCommandLineStart);
        EXPECT_NE(menu, nullptr);
        // EXPECT does not end the function, so it returns by itself before the missing menu would
        // be used.
        if (menu == nullptr) return nullptr;
        manager->Push(menu, false);
        Cycles(2);
        Trigger(menu, 2, kzvTriggerReleased); // the main screen's Options
        Cycles(4);
        // The main menu stays on the stack under the options, which is why Cancel and OK lead back
        // to it.
        return manager->GetCurrentForm();
    }
    static std::string ButtonText(UIButton* button)
    {
        UWideString caption;
        // A missing button or a button without a text object gives an empty string instead of a
        // crash.
        if (UITextObject* text = button != nullptr ? button->GetTextObject() : nullptr) text->GetUnparsedText(caption);
        return static_cast<const char*>(caption);
    }
};

TEST_F(BuiltForms, EveryEventTheRowsNameIsMadeAndBound)
{
    // Each row names a control, a trigger and the exact class of the event bound there. The class
    // is held by reference because a type_info cannot be copied.
    const struct {
        unsigned long form, index, trigger;
        const std::type_info& made;
    } rows[] = {
        {kzvFormOptions, kzvOptionsCancel, 1008, typeid(ZVUIEGSECancel)},
        {kzvFormOptions, kzvOptionsRestoreDefaults, 1008, typeid(ZVUIEGSERestoreDefault)},
        {kzvFormOptions, kzvOptionsVideoTab, 1008, typeid(ZVUIEGSETab)},
        {kzvFormOptions, kzvOptionsInterfaceTab, 1008, typeid(ZVUIEGSETab)},
        {kzvFormOptions, kzvOptionsRenderingSystems, 1003, typeid(ZVUIEGSERenderingSystemListBox)},
        {kzvFormOptions, kzvOptionsVideoCard, 1003, typeid(ZVUIEGSEVideoCardComboBox)},
        {kzvFormOptions, kzvOptionsMusicVolume, 1000, typeid(ZVUIEGSEVolumeSlider)},
        {kzvFormOptions, kzvOptionsSoundVolume, 1000, typeid(ZVUIEGSEVolumeSlider)},
        {kzvFormOptions, kzvOptionsMusic, 1003, typeid(ZVUIEGSEMusicQualityRadio)},
        {kzvFormOptions, kzvOptionsSoundQuality, 1003, typeid(ZVUIEGSESoundQualityRadio)},
        {kzvFormOptions, 26, 1008, typeid(ZVUIEGSETestSoundVolume)},
        {kzvFormPostGame, 34, 1001, typeid(ZVUIEPGSETab)},
        {kzvFormPostGame, 40, 1001, typeid(ZVUIEPGSETab)},
        {kzvFormPostGame, 41, 1008, typeid(ZVUIEPGSEExit)},
        {kzvFormPostGame, 42, 1008, typeid(ZVUIEPGSENextGraph)},
        {kzvFormPostGame, 1468, 1001, typeid(ZVUIEPGSEPlayerChecked)},
        {kzvFormPostGame, 1475, 1002, typeid(ZVUIEPGSEPlayerUnChecked)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "form " << row.form << " control " << row.index);
        UIForm* form = manager->GetFormByID(row.form);
        ASSERT_NE(form, nullptr);
        // The form has to be open for a cycle before its controls are looked up. Rows of one form
        // stand together, so it is opened once for all of them.
        if (manager->GetCurrentForm() != form) {
            manager->PopAll();
            manager->Push(form, false);
            Cycles(1);
        }
        UIControl* control = form->GetControl(row.index);
        ASSERT_NE(control, nullptr);
        UIEvent* event = control->GetTriggerEvent(row.trigger);
        ASSERT_NE(event, nullptr);
        // Compares the exact class: an event of a derived class would fail here, where a
        // dynamic_cast would let it pass.
        EXPECT_EQ(typeid(*event), row.made);
    }
    // The post-game summary's graph and the kinds its events address.
    UIForm* summary = manager->GetFormByID(kzvFormPostGame);
    EXPECT_NE(dynamic_cast<ZVUIPGSLineGraph*>(summary->GetControl(0)), nullptr);
    for (unsigned long templ : {440ul, 50ul, 153ul, 271ul, 387ul, 534ul})
        EXPECT_NE(dynamic_cast<UIStatusBar*>(summary->GetControl(templ)), nullptr) << templ;
    EXPECT_NE(summary->GetFormOpenEvent(), nullptr);
    EXPECT_NE(summary->GetFormCloseEvent(), nullptr);
}

TEST_F(BuiltForms, OptionsOpenFromBothMenusOnTheVideoPage)
{
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->GetFormID(), kzvFormOptions);
    // Exactly one of the two page groups is enabled. Both on or both off would make the two sides
    // equal.
    EXPECT_NE(options->GetEntityGroup(1)->GetIsEnabled(), options->GetEntityGroup(2)->GetIsEnabled());
    // The fixed lists hold their lines; the one rendering system is listed.
    auto* music = dynamic_cast<UIComboBox*>(options->GetControl(kzvOptionsMusic));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetListBox()->GetLineCount(), 3u);
    auto* behaviour = dynamic_cast<UIComboBox*>(options->GetControl(kzvOptionsUnitBehavior));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetListBox()->GetLineCount(), 4u);
    EXPECT_EQ(Text(options->GetControl(kzvOptionsAutoSaveText)), "10 min");
    // Out of the menu by Cancel; the in-game menu's button opens it in game.
    Trigger(options, kzvOptionsCancel, 1008);
    Cycles(4);
    EXPECT_EQ(manager->GetCurrentForm()->GetFormID(), kzvFormCommandLineStart);
    UIForm* inGameMenu = manager->GetFormByID(kzvFormInGameMenu);
    ASSERT_NE(inGameMenu, nullptr);
    // The tests push the menu themselves, so they also bind the event that sets it up as it opens.
    ZVBindFormOpenEvent(inGameMenu, new ZVUIEMGOEOpenOptionsScreen);
    manager->Push(inGameMenu, false);
    Cycles(2);
    ASSERT_NE(dynamic_cast<UIButton*>(inGameMenu->GetControl(kzvMenuSettings)), nullptr);
    // The briefing and load-scenario buttons are there and bound (a
    // single-machine game).
    for (unsigned long button : {kzvMenuBriefing, kzvMenuLoadScenario}) {
        UIControl* control = inGameMenu->GetControl(button);
        ASSERT_NE(dynamic_cast<UIButton*>(control), nullptr) << button;
        EXPECT_NE(control->GetTriggerEvent(1008), nullptr) << button;
    }
    Trigger(inGameMenu, kzvMenuSettings, 1008);
    Cycles(4);
    // The same form object as from the main menu, so what it showed there has to be adapted to a
    // running game.
    ASSERT_EQ(manager->GetCurrentForm(), options);
    // In game the sound quality and the credits are not offered.
    EXPECT_EQ(options->GetControl(kzvOptionsSoundQuality)->GetDisplayMode(), 0u);
    EXPECT_EQ(options->GetControl(kzvOptionsCredits)->GetDisplayMode(), 0u);
    // OK in game tells every machine the new default behaviour.
    std::vector<uint32_t> sent;
    // Counts only the message about the default behaviour, so other messages that OK may send do
    // not disturb the check.
    ZVGetInGameMenuServices().send = [&sent](const ZVMessage& message) {
        if (const auto* behaviour = dynamic_cast<const ZVMDefaultUnitBehavior*>(&message)) sent.push_back(behaviour->mBehavior);
    };
    dynamic_cast<UIComboBox*>(options->GetControl(kzvOptionsUnitBehavior))->SetCurrentSelection(2);
    Trigger(options, kzvOptionsOK, 1008);
    EXPECT_EQ(sent, std::vector<uint32_t>{2});
    // The callback holds a reference to sent, which ends with the test body, before TearDown
    // clears the services.
    ZVGetInGameMenuServices() = ZVInGameMenuServices();
}

// A player of a network game resigns from the built menu: the button is
// there and shown, and asks its question before anything is sent.
TEST_F(BuiltForms, TheInGameMenuOffersResignWhichAsksFirst)
{
    UIForm* inGameMenu = manager->GetFormByID(kzvFormInGameMenu);
    ASSERT_NE(inGameMenu, nullptr);
    int sent = 0;
    ZVInGameMenuServices& services = ZVGetInGameMenuServices();
    services.isNetworkSession = [] { return true; };
    // Adds 1 for a resign message and 0 for any other, so only resigning is counted.
    services.send = [&sent](const ZVMessage& message) { sent += dynamic_cast<const ZVMResign*>(&message) != nullptr; };
    ZVBindFormOpenEvent(inGameMenu, new ZVUIEMGOEOpenOptionsScreen);
    manager->Push(inGameMenu, false);
    Cycles(2);
    UIControl* resign = inGameMenu->GetControl(kzvMenuResign);
    ASSERT_NE(dynamic_cast<UIButton*>(resign), nullptr);
    EXPECT_EQ(resign->GetDisplayMode(), 1u);
    UWideString caption;
    if (UITextObject* text = dynamic_cast<UIButton*>(resign)->GetTextObject()) text->GetUnparsedText(caption);
    // The caption is compared as unparsed text, so codes in it would be seen as they are written.
    EXPECT_EQ(std::string(static_cast<const char*>(caption)), static_cast<const char*>(ZVScreenText(60890)));
    // It lies apart from every other shown button of the menu.
    for (unsigned long i = 0; i < inGameMenu->GetControlCount(); ++i) {
        UIControl* other = inGameMenu->GetControl(i);
        // Skips the button itself, gaps in the numbering and hidden controls, which may lie in the
        // same place without harm.
        if (i == kzvMenuResign || other == nullptr || other->GetDisplayMode() == 0) continue;
        const GERectangle& a = resign->GetRectangle();
        const GERectangle& b = other->GetRectangle();
        // Two rectangles are apart when one ends where the other begins, or before that, on at
        // least one axis. Touching edges count as apart.
        EXPECT_TRUE(a.GetBottom() <= b.GetTop() || b.GetBottom() <= a.GetTop() || a.GetRight() <= b.GetLeft() ||
                    b.GetRight() <= a.GetLeft())
            << "control " << i;
    }
    Trigger(inGameMenu, kzvMenuResign, kzvTriggerReleased);
    Cycles(2);
    EXPECT_NE(manager->GetCurrentForm(), inGameMenu) << "the question shows";
    // Opening the question must not send anything yet. The test then drops the question
    // unanswered.
    EXPECT_EQ(sent, 0);
    manager->PopAll();
    Cycles(2);
}

// The menu's Restart: offered in a game of this machine alone, where it
// asks first and restarts only once the question is answered yes; absent
// from a network game.
TEST_F(BuiltForms, TheInGameMenuOffersRestartOnlyAloneAndAsksFirst)
{
    UIForm* inGameMenu = manager->GetFormByID(kzvFormInGameMenu);
    ASSERT_NE(inGameMenu, nullptr);
    // The network round comes second on the same form object, so the button that was shown and
    // bound in the first round has to be hidden and unbound again.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network game" : "alone");
        int restarts = 0;
        ZVInGameMenuServices& services = ZVGetInGameMenuServices();
        services.isNetworkSession = [network] { return network; };
        // restarts lives for one round only, so the services are emptied at the end of each round
        // before it goes.
        services.restart = [&restarts] { ++restarts; };
        ZVBindFormOpenEvent(inGameMenu, new ZVUIEMGOEOpenOptionsScreen);
        manager->Push(inGameMenu, false);
        Cycles(2);
        auto* restart = dynamic_cast<UIButton*>(inGameMenu->GetControl(kzvMenuRestart));
        ASSERT_NE(restart, nullptr);
        EXPECT_EQ(ButtonText(restart), static_cast<const char*>(ZVScreenText(47088)));
        if (network) {
            EXPECT_EQ(restart->GetDisplayMode(), 0u);
            // The event is gone as well as the button, so a trigger on the hidden control can
            // start nothing.
            EXPECT_EQ(restart->GetTriggerEvent(kzvTriggerReleased), nullptr);
        } else {
            EXPECT_EQ(restart->GetDisplayMode(), 1u);
            // It stays inside the menu and apart from every other button.
            const GERectangle& a = restart->GetRectangle();
            const GERectangle& menu = inGameMenu->GetRectangle();
            // All four edges of the button lie within the menu's rectangle, and an edge may
            // coincide with the menu's.
            EXPECT_TRUE(menu.GetLeft() <= a.GetLeft() && a.GetRight() <= menu.GetRight() && menu.GetTop() <= a.GetTop() &&
                        a.GetBottom() <= menu.GetBottom());
            for (unsigned long i = 0; i < inGameMenu->GetControlCount(); ++i) {
                UIControl* other = inGameMenu->GetControl(i);
                if (i == kzvMenuRestart || other == nullptr || other->GetDisplayMode() == 0) continue;
                const GERectangle& b = other->GetRectangle();
                EXPECT_TRUE(a.GetBottom() <= b.GetTop() || b.GetBottom() <= a.GetTop() || a.GetRight() <= b.GetLeft() ||
                            b.GetRight() <= a.GetLeft())
                    << "control " << i;
            }
            Trigger(inGameMenu, kzvMenuRestart, kzvTriggerReleased);
            Cycles(2);
            auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
            ASSERT_NE(box, nullptr) << "the question shows";
            EXPECT_EQ(restarts, 0);
            // Answers yes by letting the box's OK button up. The restart is counted after some
            // cycles, as it need not happen within the click itself.
            box->GetOkButton()->ButtonUp();
            Cycles(4);
            EXPECT_EQ(restarts, 1);
        }
        manager->PopAll();
        Cycles(2);
        // services is a reference, so this empties the global set itself and not a copy.
        services = ZVInGameMenuServices();
    }
}

// The menu's Previous Messages, in any game, puts the message history in
// the menu's place, showing the game's earlier lines.
TEST_F(BuiltForms, TheInGameMenusPreviousMessagesOpensTheMessageHistory)
{
    UIForm* inGameMenu = manager->GetFormByID(kzvFormInGameMenu);
    UIForm* history = manager->GetFormByID(kzvFormChatLog);
    ASSERT_NE(inGameMenu, nullptr);
    ASSERT_NE(history, nullptr);
    // A network game is chosen because it is the case in which the menu leaves buttons out.
    // Previous Messages has to be there all the same.
    ZVGetInGameMenuServices().isNetworkSession = [] { return true; };
    ZVBindFormOpenEvent(inGameMenu, new ZVUIEMGOEOpenOptionsScreen);
    manager->Push(inGameMenu, false);
    Cycles(2);
    auto* messages = dynamic_cast<UIButton*>(inGameMenu->GetControl(kzvMenuMessages));
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->GetDisplayMode(), 1u);
    EXPECT_EQ(ButtonText(messages), static_cast<const char*>(ZVScreenText(60950)));
    // If the text were missing, the caption and the expected text would both be empty and the
    // comparison above would pass, so the text itself is checked too.
    EXPECT_NE(std::string(static_cast<const char*>(ZVScreenText(60950))), "");
    Trigger(inGameMenu, kzvMenuMessages, kzvTriggerReleased);
    Cycles(4);
    EXPECT_EQ(manager->GetCurrentForm(), history);
    // The history takes the menu's place instead of covering it, so closing it does not bring the
    // menu back.
    EXPECT_FALSE(manager->IsFormOnStack(inGameMenu));
    manager->PopAll();
    Cycles(2);
}

TEST_F(BuiltForms, OkKeepsAChangedSettingInTheRegistryAndCancelKeepsTheOld)
{
    gRegistrySettings.mUnitDefaultBehavior = 5;
    gRegistrySettings.mMusicEnabled = true;
    // Written out first, so that a later ReadAll brings back these values unless the screen has
    // stored others.
    ZVRegistrySettings::WriteAll();
    bool musicOn = true;
    ZVGetOptionsServices().setMusicOn = [&musicOn](bool on) { musicOn = on; };
    // Cancel: the music switched off while the screen was open comes back.
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    auto* music = dynamic_cast<UIComboBox*>(options->GetControl(kzvOptionsMusic));
    ASSERT_NE(music, nullptr);
    music->SetCurrentSelection(kzvMusicOff);
    Cycles(2);
    // The music follows the list at once, while the screen is still open. Cancel therefore has
    // something to undo.
    EXPECT_FALSE(musicOn);
    dynamic_cast<UIComboBox*>(options->GetControl(kzvOptionsUnitBehavior))->SetCurrentSelection(3);
    Trigger(options, kzvOptionsCancel, 1008);
    Cycles(4);
    // Cancel has to call the same service again to switch the music back on; leaving the stored
    // setting alone would not be enough.
    EXPECT_TRUE(musicOn);
    ZVRegistrySettings::ReadAll();
    EXPECT_TRUE(gRegistrySettings.mMusicEnabled);
    EXPECT_EQ(gRegistrySettings.mUnitDefaultBehavior, 5);
    // OK: the choices are written and read back.
    manager->PopAll();
    options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    dynamic_cast<UIComboBox*>(options->GetControl(kzvOptionsMusic))->SetCurrentSelection(kzvMusicOff);
    dynamic_cast<UIComboBox*>(options->GetControl(kzvOptionsUnitBehavior))->SetCurrentSelection(3);
    Trigger(options, kzvOptionsOK, 1008);
    Cycles(4);
    // Puts the old values back in memory before reading, so only what OK stored can make the
    // checks below true.
    gRegistrySettings.mMusicEnabled = true;
    gRegistrySettings.mUnitDefaultBehavior = 5;
    ZVRegistrySettings::ReadAll();
    EXPECT_FALSE(gRegistrySettings.mMusicEnabled);
    // The fourth line, index 3, is stored as 0: the list's order is not the order of the values.
    EXPECT_EQ(gRegistrySettings.mUnitDefaultBehavior, 0);
}

TEST_F(BuiltForms, RestoreDefaultsFillsThePagesAndCancelStoresNothing)
{
    gRegistrySettings.mUnitDefaultBehavior = 0;
    gRegistrySettings.mReverbEnabled = true;
    gRegistrySettings.mMusicVolume = 0.4f;
    gRegistrySettings.mAutoSaveInterval = 0;
    ZVRegistrySettings::WriteAll();
    float music = 0.4f;
    // Reading and setting the volume share one variable, so the test sees what the screen applies
    // and the screen sees it in turn.
    ZVGetOptionsServices().musicVolume = [&music] { return music; };
    ZVGetOptionsServices().setMusicVolume = [&music](float v) { music = v; };
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    auto line = [&](unsigned long index) {
        unsigned long selected = 99;
        dynamic_cast<UIComboBox*>(options->GetControl(index))->GetCurrentSelection(selected);
        return selected;
    };
    EXPECT_EQ(line(kzvOptionsUnitBehavior), 3u);
    EXPECT_EQ(line(kzvOptionsMusic), kzvMusicWithReverb);
    // An interval of 0 is written as a text of its own and not as a number of minutes.
    EXPECT_EQ(Text(options->GetControl(kzvOptionsAutoSaveText)), static_cast<const char*>(ZVScreenText(30280)));
    Trigger(options, kzvOptionsRestoreDefaults, 1008);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    // The defaults are filled in only after the question is answered. The box is on top directly
    // after the trigger.
    box->GetOkButton()->ButtonUp();
    Cycles(4);
    ASSERT_EQ(manager->GetCurrentForm(), options);
    EXPECT_EQ(line(kzvOptionsUnitBehavior), 0u);
    EXPECT_EQ(line(kzvOptionsMusic), 1u);
    // The default volume is heard at once, before OK. That is why Cancel has to set 0.4 again
    // below.
    EXPECT_FLOAT_EQ(music, 0.75f);
    EXPECT_EQ(static_cast<UISlider*>(options->GetControl(kzvOptionsAutoSave))->GetCurrentRangeValue(), 10);
    // Nothing was stored; Cancel gives the stored volume back.
    Trigger(options, kzvOptionsCancel, 1008);
    Cycles(4);
    EXPECT_FLOAT_EQ(music, 0.4f);
    // Reads the stored values back over those in memory. They are still the ones written at the
    // start, so neither the reset nor Cancel wrote anything.
    ZVRegistrySettings::ReadAll();
    EXPECT_EQ(gRegistrySettings.mUnitDefaultBehavior, 0);
    EXPECT_TRUE(gRegistrySettings.mReverbEnabled);
    EXPECT_EQ(gRegistrySettings.mAutoSaveInterval, 0);
}

// Without a sound device the services have no volume to give or take: the
// volumes the player sets are kept all the same, and a start-and-exit
// round trip through the settings keeps each one as it was.
TEST_F(BuiltForms, VolumesChosenWithoutASoundDeviceAreKept)
{
    gRegistrySettings.mSoundVolume = 0.9f;
    gRegistrySettings.mMusicVolume = 0.9f;
    ZVRegistrySettings::WriteAll();
    // These callbacks drop the value and no getter is given, so a volume read back from the device
    // could not supply what is stored. It has to come from the slider.
    ZVGetOptionsServices().setSoundVolume = [](float) {};
    ZVGetOptionsServices().setMusicVolume = [](float) {};
    // The slider counts in hundredths, so 37 is stored as 0.37. 0 and 100 are the ends of the
    // range. 0.89 has no exact binary form, so a conversion that cut instead of rounding could
    // lose a step.
    for (const int chosen : {37, 0, 100, 89}) {
        SCOPED_TRACE(chosen);
        UIForm* options = OpenOptionsFromMainMenu();
        ASSERT_NE(options, nullptr);
        for (const unsigned long index : {kzvOptionsSoundVolume, kzvOptionsMusicVolume}) {
            auto* slider = dynamic_cast<UISlider*>(options->GetControl(index));
            ASSERT_NE(slider, nullptr);
            slider->SetCurrentRangeValue(chosen);
            // Setting the value in code is followed by the trigger that a moved slider gives, so
            // the slider's event runs as it would for the player.
            Trigger(options, index, kzvTriggerSliderMoved);
        }
        Trigger(options, kzvOptionsOK, 1008);
        Cycles(4);
        // Repeats the reading and writing, so an error too small to see in one round trip can add
        // up and show.
        for (int start = 0; start < 5; ++start) {
            ZVRegistrySettings::ReadAll();
            ZVRegistrySettings::WriteAll();
        }
        ZVRegistrySettings::ReadAll();
        EXPECT_FLOAT_EQ(gRegistrySettings.mSoundVolume, chosen / 100.0f);
        EXPECT_FLOAT_EQ(gRegistrySettings.mMusicVolume, chosen / 100.0f);
        // Goes back down to the main menu one form at a time, and ends as well if the stack runs
        // empty.
        while (manager->GetCurrentForm() != nullptr && manager->GetCurrentForm()->GetFormID() != kzvFormCommandLineStart) {
            manager->Pop(false);
            Cycles(2);
        }
    }
}

// Makes a finished game of three records. Record 0 is Nature, which the summary does not list.
// Record 1 is Anna, human and the local player, with the better figures: 14 kills against 6 and a
// score of 120 against 80. Record 2 is the computer player. Rows on the form therefore start at
// record 1.
ZVGameSummary FinishedGame()
{
    ZVGameSummary summary;
    summary.mRecords.resize(3);
    const char* names[] = {"Nature", "Anna", "Computer"};
    for (size_t p = 0; p < 3; ++p) {
        ZVPostGamePlayerRecord& record = summary.mRecords[p];
        record.mDisplayName = names[p];
        record.mColor = GEColor(0.2f * static_cast<float>(p), 0.5f, 0.8f);
        record.mEliminationTime = 600000;
        record.mQuitState = p == 1 ? 1 : 2;
        record.mHuman = p == 1 ? 1 : 0;
        record.mScores[1] = p == 1 ? 120 : 80;
        // GetSeries returns a const series, so the cast is needed to write samples by hand. The
        // maximum has to be set with them, as it is not worked out from samples put in this way.
        auto& kills = const_cast<ZVPStatisticSeries&>(record.mStatistics.GetSeries(3));
        kills.mSamples = {{0, 0}, {p == 1 ? 14u : 6u, 1000}};
        kills.mMaximum = p == 1 ? 14 : 6;
        auto& epochs = const_cast<ZVPStatisticSeries&>(record.mStatistics.GetSeries(12));
        // A sample is a value and the time it was reached in milliseconds. Epoch 2 comes at
        // 3723000, which is 3600000 + 120000 + 3000 and so reads 1:02:03. Epochs 0 and 1 are both
        // at time 0.
        epochs.mSamples = {{0, 0}, {1, 0}, {2, 3723000}};
        epochs.mMaximum = 2;
    }
    summary.mLocalRecord = 1;
    return summary;
}

TEST_F(BuiltForms, TheSummaryOfAFinishedGameShowsEachPlayersFigures)
{
    ZVGameSummary summary = FinishedGame();
    // The rule asks for more than one record and a decided result for the local player. This game
    // has three records and quit state 1.
    ASSERT_TRUE(ZVPGSShowsAfterGame(summary));
    ZVGetPostGameServices().summary = [&summary] { return &summary; };
    // The stored page decides which tab the summary opens on. Page 3 goes with entity group 3,
    // checked below.
    gRegistrySettings.mLastPostGameStatsPage = 3; // Military
    UIForm* form = manager->GetFormByID(kzvFormPostGame);
    ASSERT_NE(form, nullptr);
    manager->Push(form, false);
    Cycles(2);
    EXPECT_EQ(Text(form->GetControl(1)), "Anna");
    EXPECT_EQ(Text(form->GetControl(2)), "Computer");
    // Two players give two rows. The third name label exists in the data but has to be hidden.
    EXPECT_EQ(form->GetControl(3)->GetDisplayMode(), 0u);
    // Units killed (statistic 3): one bar a player, the best one full.
    auto* first = dynamic_cast<UIStatusBar*>(form->GetControl(50));
    auto* second = dynamic_cast<UIStatusBar*>(form->GetControl(51));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetCurrentRangeValue(), 14);
    EXPECT_EQ(second->GetCurrentRangeValue(), 6);
    // The best player's bar has the gold star; the other's none.
    UIControl* star = form->GetControl(kzvPostGameStarTemplate);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetDisplayMode(), 1u);
    // The star is placed at the right end of the bar it belongs to, so their right edges are
    // equal.
    EXPECT_EQ(star->GetRectangle().GetRight(), first->GetRectangle().GetRight());
    UIControl* none = form->GetControl(kzvPostGameStarTemplate + 1);
    // A star for the second row need not have been made at all, so a missing one counts the same
    // as a hidden one.
    EXPECT_TRUE(none == nullptr || none->GetDisplayMode() == 0u);
    EXPECT_TRUE(form->GetEntityGroup(3)->GetIsEnabled());
    EXPECT_FALSE(form->GetEntityGroup(1)->GetIsEnabled());
    // The time line: a series per player; unchecking the second row hides it.
    auto* graph = dynamic_cast<ZVUIPGSLineGraph*>(form->GetControl(0));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetStatisticGraph(3)->GetSeriesCount(), 2u);
    EXPECT_EQ(graph->GetCurrentStatistic(), 23u);
    // The rows' check boxes start at 1468, so 1469 is the second row, and 1002 is the trigger for
    // unchecking. Series 1 goes and series 0 stays.
    Trigger(form, 1469, 1002);
    EXPECT_FALSE(graph->GetStatisticGraph(3)->GetSeries(1).GetIsEnabled());
    EXPECT_TRUE(graph->GetStatisticGraph(3)->GetSeries(0).GetIsEnabled());
    // The Epoch tab: epochs 1 and 2, each player's bar written with the time
    // it was reached; epoch 0 is not in the range.
    auto barText = [&](unsigned long index) {
        auto* bar = dynamic_cast<UIStatusBar*>(form->GetControl(index));
        // A missing bar or text object gives "none", which cannot be mistaken for a bar with
        // nothing written on it.
        if (bar == nullptr || bar->GetTextObject() == nullptr) return std::string("none");
        UWideString text;
        bar->GetTextObject()->GetUnparsedText(text);
        return std::string(static_cast<const char*>(text));
    };
    // An epoch's column is 16 controls wide: + 32 is epoch 2 in the first row, + 33 the same epoch
    // in the second row, and + 16 is epoch 1, which was reached at time 0.
    EXPECT_EQ(barText(kzvPostGameFirstEpochColumn + 32), "1:02:03");
    EXPECT_EQ(barText(kzvPostGameFirstEpochColumn + 33), "1:02:03");
    EXPECT_EQ(barText(kzvPostGameFirstEpochColumn + 16), "0:00:00");
    // The captions are counted by epoch from 0, so the first belongs to the epoch outside the
    // range and is hidden, while the one at + 2 shows.
    EXPECT_EQ(form->GetControl(kzvPostGameFirstEpochCaption)->GetDisplayMode(), 0u);
    EXPECT_EQ(form->GetControl(kzvPostGameFirstEpochCaption + 2)->GetDisplayMode(), 1u);
    EXPECT_EQ(barText(51), "6");
    // Exit goes back to what was under it.
    Trigger(form, 41, 1008);
    Cycles(4);
    EXPECT_NE(manager->GetCurrentForm(), form);
}

// Every bar tab's column has a title above it, in the tab's group, and
// every figure written on a bar is drawn in the rows' font.
TEST_F(BuiltForms, EveryColumnOfTheSummaryHasATitleAndItsFiguresAFont)
{
    ZVGameSummary summary = FinishedGame();
    ZVGetPostGameServices().summary = [&summary] { return &summary; };
    UIForm* form = manager->GetFormByID(kzvFormPostGame);
    ASSERT_NE(form, nullptr);
    manager->Push(form, false);
    Cycles(2);
    struct Tab {
        unsigned long button, group;
        std::vector<unsigned long> columns;
    };
    // Each entry holds the tab's button, its entity group and the first row's bar of each column,
    // which is enough to find the title above and to check the figure's font.
    const std::vector<Tab> tabs = {{34, 1, {440, 456, 472, 488}},
                                   {36, 3, {50, 66, 82, 98, 114, 130}},
                                   {37, 4, {153, 169, 185, 201, 233, 249}},
                                   {39, 6, {271, 303, 319, 335, 351}},
                                   {40, 7, {371, 387, 403, 419}}};
    for (const Tab& tab : tabs) {
        // Checking the button switches the tab. The group is looked at only after the cycles that
        // follow.
        Trigger(form, tab.button, kzvTriggerChecked);
        Cycles(2);
        for (unsigned long column : tab.columns) {
            UIControl* bar = form->GetControl(column);
            ASSERT_NE(bar, nullptr) << column;
            auto* cell = dynamic_cast<UIStatusBar*>(bar);
            ASSERT_NE(cell, nullptr) << column;
            ASSERT_NE(cell->GetTextObject(), nullptr) << column;
            // The figure is written in the row's own font (none without a
            // display, in which case both have none).
            const UIStyledText* style = cell->GetTextObject()->GetDefaultText();
            // The name label of the first row serves as the measure for the rows' font.
            auto* name = dynamic_cast<UITextLabel*>(form->GetControl(1));
            ASSERT_TRUE(style != nullptr && name != nullptr && name->GetGEText() != nullptr) << column;
            // Compares the font objects themselves, so another font that only looked the same
            // would fail.
            EXPECT_EQ(style->GetFont(), name->GetGEText()->GetFont()) << "column " << column;
            // A shown label of the tab's group whose text stands over the column.
            const GERectangle& at = bar->GetRectangle();
            bool titled = false;
            for (unsigned long index = 0; index < form->GetControlCount() && !titled; ++index) {
                auto* label = dynamic_cast<UITextLabel*>(form->GetControl(index));
                // Hidden labels and labels without text cannot be a title, even when they stand in
                // the right place.
                if (label == nullptr || label->GetDisplayMode() == 0 || Text(label).empty()) continue;
                const GERectangle& r = label->GetRectangle();
                // The label has to end at or above the bar's top, by 40 units at the most, and
                // keep within the column's sides give or take 1. For a bar whose top is at 200,
                // the label's bottom may lie from 160 to 200. The tab's group has to be enabled as
                // well.
                titled = r.GetBottom() <= at.GetTop() && r.GetBottom() + 40 >= at.GetTop() &&
                         r.GetLeft() >= at.GetLeft() - 1 && r.GetRight() <= at.GetRight() + 1 &&
                         form->GetEntityGroup(tab.group)->GetIsEnabled();
            }
            EXPECT_TRUE(titled) << "column " << column << " of tab " << tab.button << " has no title";
        }
    }
}

TEST_F(BuiltForms, TheMiscTabWritesTheShareOfTheMapEachPlayerExplored)
{
    ZVGameSummary summary = FinishedGame();
    // The share is the explored tiles over this total: 100 of 400 is 25%, and 41 of 400 is 10.25%,
    // written as "10%". Statistic 24 holds the tiles a player explored.
    summary.mMapTileCount = 400;
    summary.mRecords[1].mStatistics.SetStatistic(24, 100);
    summary.mRecords[2].mStatistics.SetStatistic(24, 41);
    ZVGetPostGameServices().summary = [&summary] { return &summary; };
    gRegistrySettings.mLastPostGameStatsPage = 7; // Misc
    UIForm* form = manager->GetFormByID(kzvFormPostGame);
    ASSERT_NE(form, nullptr);
    manager->Push(form, false);
    Cycles(2);
    EXPECT_TRUE(form->GetEntityGroup(7)->GetIsEnabled());
    auto bar = [&](unsigned long index) { return dynamic_cast<UIStatusBar*>(form->GetControl(index)); };
    ASSERT_NE(bar(kzvPostGameExploredColumn), nullptr);
    ASSERT_NE(bar(kzvPostGameExploredColumn + 1), nullptr);
    // The bar itself holds the number of tiles. Only the text on it is turned into a percentage.
    EXPECT_EQ(bar(kzvPostGameExploredColumn)->GetCurrentRangeValue(), 100);
    EXPECT_EQ(bar(kzvPostGameExploredColumn + 1)->GetCurrentRangeValue(), 41);
    auto text = [&](unsigned long index) {
        UWideString written;
        if (bar(index)->GetTextObject() != nullptr) bar(index)->GetTextObject()->GetUnparsedText(written);
        return std::string(static_cast<const char*>(written));
    };
    EXPECT_EQ(text(kzvPostGameExploredColumn), "25%");
    EXPECT_EQ(text(kzvPostGameExploredColumn + 1), "10%");
    // The time line's boxes of the two rows show, the third row's does not.
    EXPECT_EQ(form->GetControl(kzvPostGameFirstPlayerBox)->GetDisplayMode(), 1u);
    EXPECT_EQ(form->GetControl(kzvPostGameFirstPlayerBox + 1)->GetDisplayMode(), 1u);
    EXPECT_EQ(form->GetControl(kzvPostGameFirstPlayerBox + 2)->GetDisplayMode(), 0u);
}

TEST(OptionsDisplay, OkSwitchesTheSystemOrScreenOrOnlyTheMode)
{
    // The mode now set: system, screen, width, height and bit depth. Each case is compared with
    // it.
    const ZVDisplayChoice base{UWideString("Pyrlith"), 0, 1024, 768, 32};
    // Changes a copy of base, so a case differs from it only in the fields its lambda sets.
    auto with = [&](auto change) {
        ZVDisplayChoice c = base;
        change(c);
        return c;
    };
    // Names of systems are compared without regard to case, so "PYRLITH" is no change. Width,
    // height or depth alone is a change of mode. Another system or another screen is the bigger
    // change and wins even when the width differs too, as in the last case.
    const struct {
        ZVDisplayChoice after;
        ZVDisplayChange change;
    } cases[] = {
        {base, ZVDisplayChange::None},
        {with([](ZVDisplayChoice& c) { c.mRasterizer = "PYRLITH"; }), ZVDisplayChange::None},
        {with([](ZVDisplayChoice& c) { c.mWidth = 1280; }), ZVDisplayChange::Mode},
        {with([](ZVDisplayChoice& c) { c.mHeight = 600; }), ZVDisplayChange::Mode},
        {with([](ZVDisplayChoice& c) { c.mBitDepth = 16; }), ZVDisplayChange::Mode},
        {with([](ZVDisplayChoice& c) { c.mRasterizer = "Sarnwick"; }), ZVDisplayChange::Rasterizer},
        {with([](ZVDisplayChoice& c) {
             c.mScreen = 1;
             c.mWidth = 800;
         }),
         ZVDisplayChange::Rasterizer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVCompareDisplay(base, c.after), c.change)
            << static_cast<const char*>(c.after.mRasterizer) << " " << c.after.mScreen << " " << c.after.mWidth;
}

// Two display plug-ins: the first with two screens, whose second offers
// only wide modes; the second with one screen.
class OptionsDisplayForms : public BuiltForms {
protected:
    void SetUp() override
    {
        BuiltForms::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is asked for
        // here before the interface is used.
        if (HasFatalFailure()) return;
        // The stored choice that the screen should find again: the second system in the list
        // below, its only screen, and 1024 x 768 at 32 bits.
        gRegistrySettings.mRasterizerName = "Sarnwick";
        gRegistrySettings.mScreenID = 0;
        gRegistrySettings.mGameWindowWidth = 1024;
        gRegistrySettings.mGameWindowHeight = 768;
        gRegistrySettings.mGameBitDepth = 32;
        ZVOptionsServices& services = ZVGetOptionsServices();
        services.rasterizers = [] { return std::vector<UWideString>{"Pyrlith", "Sarnwick"}; };
        services.screens = [](unsigned long r) {
            return r == 0 ? std::vector<UWideString>{"first card", "wide card"} : std::vector<UWideString>{"only card"};
        };
        // The modes are given out of order and with other shapes among them, so the tests can see
        // both the sorting and the choice of 4:3 modes. The second screen of the first system has
        // no 4:3 mode at all.
        services.displayModes = [](unsigned long r, unsigned long screen) -> std::vector<ZVDisplayMode> {
            if (r == 0 && screen == 1) return {{1280, 720, 32, 60}, {1920, 1080, 32, 60}};
            if (r == 0) return {{800, 600, 16, 60}, {1600, 1200, 32, 60}};
            return {{800, 600, 32, 60}, {1280, 720, 32, 60}, {1024, 768, 32, 60}, {1280, 1024, 32, 60}, {1600, 1200, 32, 60}};
        };
        services.changeRasterizer = [this](unsigned long r, unsigned long screen) { switches.push_back({r, screen}); };
        // The handlers note which message the screen posted and take the form off themselves, so a
        // test can tell a plain closing from one that sets the display.
        ui->RegisterHandler(kzvuiPopForm, [this](ZVUserInterface&, const ZVUIMessage&) {
            posted.push_back(kzvuiPopForm);
            manager->Pop(false);
        });
        ui->RegisterHandler(kzvuiRestoreDisplayAndPopTo, [this](ZVUserInterface&, const ZVUIMessage&) {
            posted.push_back(kzvuiRestoreDisplayAndPopTo);
            manager->Pop(false);
        });
    }
    static UILBString* List(UIForm* form, unsigned long index)
    {
        UIControl* control = form->GetControl(index);
        // A combo box keeps its lines in an inner list box, while a plain list is that box itself.
        // Callers need not know which kind a control is.
        if (auto* combo = dynamic_cast<UIComboBox*>(control)) return combo->GetListBox();
        return dynamic_cast<UILBString*>(control);
    }
    static std::vector<std::string> Lines(UIForm* form, unsigned long index)
    {
        std::vector<std::string> lines;
        UILBString* list = List(form, index);
        if (list == nullptr) return lines;
        for (unsigned long i = 0; i < list->GetLineCount(); ++i) {
            UWideString line;
            list->GetData(line, i);
            lines.emplace_back(static_cast<const char*>(line));
        }
        return lines;
    }
    static long Selected(UIForm* form, unsigned long index)
    {
        unsigned long line = 0;
        UILBString* list = List(form, index);
        // GetCurrentSelection returns 0 when there is a selection. No list and no selection both
        // give -1, which is no valid line.
        return list != nullptr && list->GetCurrentSelection(line) == 0 ? static_cast<long>(line) : -1;
    }
    // A line chosen as a click chooses it: the list's event runs.
    void Choose(UIForm* form, unsigned long index, unsigned long line)
    {
        // For a combo box, setting the selection and running two cycles is enough. A plain list
        // needs its trigger fired by hand after the line is changed.
        if (auto* combo = dynamic_cast<UIComboBox*>(form->GetControl(index))) {
            combo->SetCurrentSelection(line);
            Cycles(2);
            return;
        }
        List(form, index)->ChangeSelectionIndex(line, false, false);
        Trigger(form, index, 1003);
    }

    std::vector<std::pair<unsigned long, unsigned long>> switches;
    std::vector<uint32_t> posted;
};

TEST_F(OptionsDisplayForms, TheVideoPageListsTheSystemsScreensAndFourThreeModes)
{
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Lines(options, kzvOptionsRenderingSystems), (std::vector<std::string>{"Pyrlith", "Sarnwick"}));
    EXPECT_EQ(Selected(options, kzvOptionsRenderingSystems), 1);
    EXPECT_EQ(Lines(options, kzvOptionsVideoCard), (std::vector<std::string>{"only card"}));
    // Of the five modes offered three remain, the widest first. 1280 x 720 and 1280 x 1024 are
    // left out because their sides are not 4 to 3.
    EXPECT_EQ(Lines(options, kzvOptionsDisplayModes),
              (std::vector<std::string>{"1600 x 1200 x 32 Bit", "1024 x 768 x 32 Bit", "800 x 600 x 32 Bit"}));
    EXPECT_EQ(Selected(options, kzvOptionsDisplayModes), 1);
    // Another system lists its screens and the first screen's modes; a
    // screen of wide modes only lists none.
    Choose(options, kzvOptionsRenderingSystems, 0);
    EXPECT_EQ(Lines(options, kzvOptionsVideoCard), (std::vector<std::string>{"first card", "wide card"}));
    // The depth belongs to the mode and is shown with it: this screen has 800 x 600 only at 16
    // bits.
    EXPECT_EQ(Lines(options, kzvOptionsDisplayModes),
              (std::vector<std::string>{"1600 x 1200 x 32 Bit", "800 x 600 x 16 Bit"}));
    Choose(options, kzvOptionsVideoCard, 1);
    EXPECT_TRUE(Lines(options, kzvOptionsDisplayModes).empty());
}

TEST_F(OptionsDisplayForms, AnotherModeOfTheSameScreenIsSetAsTheFormGoes)
{
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    List(options, kzvOptionsDisplayModes)->ChangeSelectionIndex(0, false, false);
    Trigger(options, kzvOptionsOK, 1008);
    Cycles(4);
    // A new mode on the same screen posts the message that sets the display along with closing the
    // form. The system is not switched, so changeRasterizer is not called.
    EXPECT_EQ(posted, std::vector<uint32_t>{kzvuiRestoreDisplayAndPopTo});
    EXPECT_TRUE(switches.empty());
    EXPECT_EQ(manager->GetCurrentForm()->GetFormID(), kzvFormCommandLineStart);
    // Cleared in memory, so the 1600 below can only come from what OK wrote.
    gRegistrySettings.mGameWindowWidth = 0;
    ZVRegistrySettings::ReadAll();
    EXPECT_EQ(gRegistrySettings.mGameWindowWidth, 1600);
    EXPECT_EQ(gRegistrySettings.mGameWindowHeight, 1200);
    EXPECT_EQ(gRegistrySettings.mTextureBitDepth, 32);
    // The same mode again changes nothing: the form slides away.
    posted.clear();
    options = OpenOptionsFromMainMenu();
    Trigger(options, kzvOptionsOK, 1008);
    Cycles(4);
    EXPECT_EQ(posted, std::vector<uint32_t>{kzvuiPopForm});
}

TEST_F(OptionsDisplayForms, AnotherSystemIsSwitchedToAndAWideOnlyScreenKeepsTheStoredSize)
{
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    Choose(options, kzvOptionsRenderingSystems, 0);
    Choose(options, kzvOptionsVideoCard, 1);
    Trigger(options, kzvOptionsOK, 1008);
    Cycles(4);
    // First system, second screen, and a single call: the two choices on the page cause no switch
    // until OK.
    EXPECT_EQ(switches, (std::vector<std::pair<unsigned long, unsigned long>>{{0, 1}}));
    EXPECT_EQ(posted, std::vector<uint32_t>{kzvuiPopForm});
    EXPECT_EQ(static_cast<const char*>(gRegistrySettings.mRasterizerName), std::string("Pyrlith"));
    EXPECT_EQ(gRegistrySettings.mScreenID, 1);
    // The chosen screen listed no modes, so there was no selected line to take a size from and the
    // stored one stays.
    EXPECT_EQ(gRegistrySettings.mGameWindowWidth, 1024);
    EXPECT_EQ(gRegistrySettings.mGameWindowHeight, 768);
}

TEST_F(OptionsDisplayForms, AModeNotOfferedSelectsTheRunningModeAndTheTestButtonPlaysASound)
{
    // The stored 640 x 480 is in no list, so the screen has to fall back on the mode now running.
    // That is 800 x 600, the last of the three lines.
    gRegistrySettings.mGameWindowWidth = 640;
    gRegistrySettings.mGameWindowHeight = 480;
    ZVGetOptionsServices().currentMode = [](ZVDisplayMode& mode) {
        mode = {800, 600, 32, 60};
        return true;
    };
    std::vector<uint32_t> played;
    ZVGetOptionsServices().playSound = [&played](uint32_t entry) { played.push_back(entry); };
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Selected(options, kzvOptionsDisplayModes), 2);
    Trigger(options, 26, 1008); // the test sound button
    ASSERT_EQ(played.size(), 1u);
    // Which of the test sounds is played is left open. It only has to be one of the table's.
    EXPECT_NE(std::find(std::begin(kzvTestSounds), std::end(kzvTestSounds), played[0]), std::end(kzvTestSounds));
}

std::atomic<int> gEffectRebuilds{0};
// A global, like the counter above, because the rebuild callback captures nothing. -1 means that
// no rebuild has noted a count, so a 0 at the end can only have come from one.
std::atomic<long> gReadersAtRebuild{-1};

TEST_F(OptionsDisplayForms, OkAppliesANewQualitySoundQualityAndCameraView)
{
    // The starting point for each choice below: lowest quality, ordinary sounds and the first
    // camera view. Every one of them is changed before OK.
    gRegistrySettings.mGraphicsQuality = 0;
    gRegistrySettings.UpdateGraphicsQualityLevel();
    gRegistrySettings.mUseHighQualitySounds = false;
    gRegistrySettings.mCameraView = 0;
    std::vector<int32_t> qualities;
    int rebuiltPaths = 0, resets = 0;
    std::vector<uint32_t> views;
    ZVOptionsServices& services = ZVGetOptionsServices();
    services.applyGraphicsQuality = [&qualities](int32_t q) { qualities.push_back(q); };
    services.rebuildSearchPaths = [&rebuiltPaths] { ++rebuiltPaths; };
    services.cameraView = [] { return 0u; };
    services.setCameraView = [&views](uint32_t v) { views.push_back(v); };
    services.resetCameraView = [&resets] { ++resets; };
    // The effects manager of a running game, at the old quality.
    auto* effects = new ZVFXManager();
    // The manager's own quality has to be the old one too, or the new setting would bring no
    // change and no rebuild.
    ZVFXManager::Settings settings = effects->GetSettings();
    settings.mGraphicsQuality = 0;
    effects->SetSettings(settings);
    effects->SetMap(40);
    gWorld.SetFXManager(effects);
    gEffectRebuilds = 0;
    ZVFXManager::sRebuildUnitEffects = [] {
        ++gEffectRebuilds;
        // Notes how many readers hold the world's lock at the moment of the rebuild. The test
        // wants none.
        gReadersAtRebuild = gWorld.GetLock()->GetReadLockCount();
    };
    ZVFXManager::sRefreshForests = [] {};

    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    auto* quality = static_cast<UISlider*>(options->GetControl(kzvOptionsGraphicsQuality));
    // The slider runs against the setting: quality is the highest value less the slider's. The
    // highest value less 50 therefore means a quality of 50.
    quality->SetCurrentRangeValue(quality->GetMaxRange() - 50);
    Choose(options, kzvOptionsSoundQuality, 0);
    Choose(options, kzvOptionsCameraView, 2);
    // OK runs as the interface runs events: under the world's read lock,
    // which the effects' rebuild must not wait for.
    UIControl* ok = options->GetControl(kzvOptionsOK);
    ASSERT_NE(ok, nullptr);
    gWorld.GetLock()->ReadLock();
    // Runs the event directly instead of through Trigger, so the lock is held exactly around it.
    ok->GetTriggerEvent(kzvTriggerReleased)->ProcessEvent(options, ok);
    // OK must only leave the rebuild for later. If it waited here for the readers to leave, it
    // would wait for this thread's own lock and never return.
    EXPECT_EQ(gEffectRebuilds.load(), 0);
    gWorld.GetLock()->ReadUnlock();
    // With the lock given back, the cycles carry out the rebuild that was put off.
    Cycles(4);
    EXPECT_EQ(qualities, std::vector<int32_t>{50});
    EXPECT_EQ(rebuiltPaths, 1);
    EXPECT_TRUE(gRegistrySettings.mUseHighQualitySounds);
    EXPECT_EQ(views, std::vector<uint32_t>{2});
    EXPECT_EQ(gRegistrySettings.mCameraView, 2);
    EXPECT_EQ(resets, 1);
    // The new detail level rebuilt the unit effects once, with no reader
    // left in the world.
    EXPECT_EQ(gEffectRebuilds.load(), 1);
    EXPECT_EQ(gReadersAtRebuild.load(), 0);
    EXPECT_EQ(effects->GetSettings().mGraphicsQuality, 50);
    // These callbacks are static and are not cleared by TearDown, so they would still be set in
    // later tests.
    ZVFXManager::sRebuildUnitEffects = nullptr;
    ZVFXManager::sRefreshForests = nullptr;
    gWorld.SetFXManager(nullptr);
}

TEST_F(OptionsDisplayForms, NothingChangedReloadsNothingAndCancelResetsTheCamera)
{
    int applied = 0, rebuiltPaths = 0, resets = 0;
    ZVOptionsServices& services = ZVGetOptionsServices();
    services.applyGraphicsQuality = [&applied](int32_t) { ++applied; };
    services.rebuildSearchPaths = [&rebuiltPaths] { ++rebuiltPaths; };
    services.resetCameraView = [&resets] { ++resets; };
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    Trigger(options, kzvOptionsOK, 1008);
    Cycles(4);
    // OK with nothing changed must not load textures or search paths again. The camera view is
    // reset all the same, by OK here and by Cancel below, which makes two.
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(rebuiltPaths, 0);
    EXPECT_EQ(resets, 1);
    manager->PopAll();
    options = OpenOptionsFromMainMenu();
    ASSERT_EQ(options->GetFormID(), kzvFormOptions);
    // The buttons the last OK disabled are offered again.
    EXPECT_TRUE(options->GetControl(kzvOptionsOK)->GetEnabled());
    EXPECT_TRUE(options->GetControl(kzvOptionsCancel)->GetEnabled());
    Trigger(options, kzvOptionsCancel, 1008);
    Cycles(4);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(applied, 0);
}

TEST_F(OptionsDisplayForms, RestoreDefaultsAsksTheMachineAndKeepsTheDisplay)
{
    gRegistrySettings.mGraphicsQuality = 40;
    int detections = 0;
    ZVGetOptionsServices().detectHardware = [&detections](ZVRegistrySettings& settings) {
        ++detections;
        // The detection proposes a smaller window on purpose: 800 x 600 is one of the listed
        // modes, so it could be selected if the reset took it over.
        settings.mGraphicsQuality = 100;
        settings.mGameWindowWidth = 800;
        settings.mGameWindowHeight = 600;
    };
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    Trigger(options, kzvOptionsRestoreDefaults, 1008);
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(4);
    EXPECT_EQ(detections, 1);
    auto* quality = static_cast<UISlider*>(options->GetControl(kzvOptionsGraphicsQuality));
    EXPECT_EQ(quality->GetMaxRange() - quality->GetCurrentRangeValue(), 40);
    // Finds the text of the selected line. It is still the stored 1024 x 768, so restoring the
    // defaults leaves the display mode alone.
    EXPECT_EQ(Lines(options, kzvOptionsDisplayModes).at(static_cast<size_t>(Selected(options, kzvOptionsDisplayModes))),
              "1024 x 768 x 32 Bit");
}

TEST_F(BuiltForms, TheInGameFormsGraphPanelIsHiddenUntilAGraphOpens)
{
    UIForm* inGame = manager->GetFormByID(kzvFormInGame);
    ASSERT_NE(inGame, nullptr);
    // Its controls are made as it opens.
    inGame->SetSkipTransition(true);
    manager->Push(inGame, false);
    Cycles(2);
    auto* graph = dynamic_cast<ZVUIPGSLineGraph*>(inGame->GetControl(kzvInGameGraphControl));
    ASSERT_NE(graph, nullptr);
    EXPECT_NE(dynamic_cast<UIButton*>(inGame->GetControl(kzvInGameGraphEconomyToggle)), nullptr);
    EXPECT_NE(dynamic_cast<UIButton*>(inGame->GetControl(kzvInGameGraphClose)), nullptr);
    for (unsigned long row = 0; row < kzvInGameGraphLegendRows; ++row) {
        EXPECT_NE(dynamic_cast<UIStatusBar*>(inGame->GetControl(kzvInGameGraphFirstSquare + row)), nullptr) << row;
        EXPECT_NE(dynamic_cast<UITextLabel*>(inGame->GetControl(kzvInGameGraphFirstName + row)), nullptr) << row;
    }
    // The panel's controls have consecutive numbers from the graph to the last legend name, so one
    // loop covers them all.
    for (unsigned long index = kzvInGameGraphControl; index < kzvInGameGraphFirstName + kzvInGameGraphLegendRows; ++index)
        EXPECT_EQ(inGame->GetControl(index)->GetDisplayMode(), 0u) << index;
    EXPECT_EQ(Text(inGame->GetControl(kzvInGameGraphFirstName)), "");
    // The economy graph with one player: the graph, its toggle and one row.
    ZVGetInGameGraphServices().players = [] {
        ZVInGameGraphPlayer player;
        player.mName = "Anna";
        return std::vector<ZVInGameGraphPlayer>{player};
    };
    // The event counts its references. The test holds the one from new and gives it back with
    // Dereference instead of delete.
    UIEvent* open = new ZVUIEIGShowInGameEconomyGraph;
    // Run without a form or a control, so the event has to find the in-game form by itself.
    open->ProcessEvent(nullptr, nullptr);
    open->Dereference();
    EXPECT_EQ(graph->GetDisplayMode(), 1u);
    EXPECT_EQ(inGame->GetControl(kzvInGameGraphEconomyToggle)->GetDisplayMode(), 1u);
    EXPECT_EQ(inGame->GetControl(kzvInGameGraphFirstName)->GetDisplayMode(), 1u);
    // One player fills one legend row. The next row has to stay hidden although the panel is open.
    EXPECT_EQ(inGame->GetControl(kzvInGameGraphFirstName + 1)->GetDisplayMode(), 0u);
    EXPECT_EQ(Text(inGame->GetControl(kzvInGameGraphFirstName)), "Anna");
    EXPECT_EQ(graph->GetCurrentStatistic(), kzvResourceGraphStatistic);
    // TearDown does not empty this set, so the test does it, or the player would be listed in
    // later tests too.
    ZVGetInGameGraphServices() = ZVInGameGraphServices();
}

TEST_F(BuiltForms, TheInGameFormsBriefingNoticeBlinksUntilTheBriefingIsClosed)
{
    auto* inGame = dynamic_cast<ZVUIFMainGame*>(manager->GetFormByID(kzvFormInGame));
    ASSERT_NE(inGame, nullptr);
    // Set by hand for this test and cleared again at its end, since TearDown does not touch it.
    // The close event below is given no form of its own.
    manager->mInGameForm = inGame;
    inGame->SetSkipTransition(true);
    manager->Push(inGame, false);
    Cycles(2);
    // Both open the running scenario's briefing; both are hidden at first.
    for (unsigned long index : {kzvMainGameBriefingControl, kzvMainGameBriefingNoticeControl}) {
        auto* button = dynamic_cast<UIBlinkingButton*>(inGame->GetControl(index));
        ASSERT_NE(button, nullptr) << index;
        EXPECT_EQ(button->GetDisplayMode(), 0u) << index;
        EXPECT_FALSE(button->GetIsBlinking()) << index;
        // Both buttons carry the same kind of event, so either of them opens the briefing.
        EXPECT_NE(dynamic_cast<ZVUIEMGDisplayScenarioIntro*>(button->GetTriggerEvent(1008)), nullptr) << index;
    }
    auto* button = static_cast<UIBlinkingButton*>(inGame->GetControl(kzvMainGameBriefingControl));
    auto* notice = static_cast<UIBlinkingButton*>(inGame->GetControl(kzvMainGameBriefingNoticeControl));
    // One call sets the flag, starts both buttons blinking and shows the notice. Closing the
    // briefing has to undo all of it.
    inGame->SetBriefingBlink(true);
    EXPECT_TRUE(inGame->GetHasNewBriefing());
    EXPECT_TRUE(button->GetIsBlinking());
    EXPECT_TRUE(notice->GetIsBlinking());
    EXPECT_EQ(notice->GetDisplayMode(), 1u);
    // Closing the briefing, however it was left, stops the notice.
    UIEvent* close = new ZVUIESIEClose;
    close->ProcessEvent(nullptr, nullptr);
    close->Dereference();
    EXPECT_FALSE(inGame->GetHasNewBriefing());
    EXPECT_FALSE(button->GetIsBlinking());
    EXPECT_FALSE(notice->GetIsBlinking());
    EXPECT_EQ(notice->GetDisplayMode(), 0u);
    manager->mInGameForm = nullptr;
}

TEST_F(BuiltForms, TheLoadFormShowsTheLobbysTitleAndButtonsOnlyWhenTheLobbyOpensIt)
{
    UIForm* load = manager->GetFormByID(kzvFormLoadList);
    ASSERT_NE(load, nullptr);
    const unsigned long game[] = {kzvLoadFormGameTitle, kzvLoadFormGameLoad, kzvLoadFormGameCancel};
    const unsigned long lobby[] = {kzvLoadFormLobbyLoad, kzvLoadFormLobbyCancel, kzvLoadFormLobbyTitle,
                                   kzvLoadFormLobbyInformation};
    auto shown = [&](unsigned long index) {
        UIControl* control = load->GetControl(index);
        EXPECT_NE(control, nullptr) << index;
        // A missing control fails at once and then counts as not shown, so the loops can go on to
        // the others.
        return control != nullptr && control->GetDisplayMode() != 0;
    };
    // As the data lays it out: the in-game screen's.
    manager->Push(load, false);
    Cycles(2);
    for (unsigned long index : game) EXPECT_TRUE(shown(index)) << index;
    for (unsigned long index : lobby) EXPECT_FALSE(shown(index)) << index;
    EXPECT_NE(dynamic_cast<UIButton*>(load->GetControl(kzvLoadFormLobbyLoad)), nullptr);
    EXPECT_NE(dynamic_cast<UIButton*>(load->GetControl(kzvLoadFormLobbyCancel)), nullptr);
    EXPECT_NE(dynamic_cast<UITextLabel*>(load->GetControl(kzvLoadFormLobbyTitle)), nullptr);
    manager->Pop(false);
    Cycles(2);
    // As the lobby opens it.
    ZVBindFormOpenEvent(load, new ZVUIELEOpenLoadSavedGame(0));
    manager->Push(load, false);
    Cycles(2);
    for (unsigned long index : game) EXPECT_FALSE(shown(index)) << index;
    for (unsigned long index : lobby) EXPECT_TRUE(shown(index)) << index;
    ASSERT_NE(load->GetControl(kzvLoadFormLobbyLoad), nullptr);
    // The lobby's buttons get events of the lobby's own classes as it opens the form. The in-game
    // buttons are hidden but keep theirs.
    EXPECT_NE(dynamic_cast<ZVUIELELoadSavedGame*>(load->GetControl(kzvLoadFormLobbyLoad)->GetTriggerEvent(1008)),
              nullptr);
    EXPECT_NE(dynamic_cast<ZVUIELECancelLoad*>(load->GetControl(kzvLoadFormLobbyCancel)->GetTriggerEvent(1008)),
              nullptr);
    // The in-game screen's own buttons keep the events of their rows.
    EXPECT_NE(load->GetControl(kzvLoadFormGameLoad)->GetTriggerEvent(1008), nullptr);
    EXPECT_NE(load->GetControl(kzvLoadFormGameCancel)->GetTriggerEvent(1008), nullptr);
    // The in-game screen's turn: its own again.
    ZVShowLoadFormFor(load, false);
    // Switching back has to undo both halves, showing the game's controls and hiding the lobby's,
    // since the same form serves both.
    for (unsigned long index : game) EXPECT_TRUE(shown(index)) << index;
    for (unsigned long index : lobby) EXPECT_FALSE(shown(index)) << index;
    manager->Pop(false);
    Cycles(2);
    // Takes the lobby's event off again, so a later opening of this form does not turn it into the
    // lobby's.
    ZVBindFormOpenEvent(load, nullptr);
}

TEST_F(OptionsDisplayForms, ShadowsOfferFourLinesWhereTheScreenHasTheBetterOnes)
{
    gRegistrySettings.mShadowQuality = 3;
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Lines(options, kzvOptionsShadows).size(), 2u);
    EXPECT_EQ(Selected(options, kzvOptionsShadows), 1);
    // Left by Cancel, so the shortened choice is not written over the stored 3, which the second
    // opening has to find.
    Trigger(options, kzvOptionsCancel, 1008);
    Cycles(4);
    ZVGetOptionsServices().betterShadows = [] { return true; };
    options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Lines(options, kzvOptionsShadows).size(), 4u);
    EXPECT_EQ(Selected(options, kzvOptionsShadows), 3);
    Trigger(options, kzvOptionsOK, 1008);
    Cycles(4);
    // Set to another value in memory, so the 3 below has to come from the stored settings.
    gRegistrySettings.mShadowQuality = 0;
    ZVRegistrySettings::ReadAll();
    EXPECT_EQ(gRegistrySettings.mShadowQuality, 3);
}

TEST_F(OptionsDisplayForms, AHighGraphicsQualityStaysAsItIsInAGame)
{
    gRegistrySettings.mGraphicsQuality = 95;
    UIForm* inGameMenu = manager->GetFormByID(kzvFormInGameMenu);
    ASSERT_NE(inGameMenu, nullptr);
    ZVBindFormOpenEvent(inGameMenu, new ZVUIEMGOEOpenOptionsScreen);
    manager->Push(inGameMenu, false);
    Cycles(2);
    Trigger(inGameMenu, kzvMenuSettings, 1008);
    Cycles(4);
    UIForm* options = manager->GetCurrentForm();
    ASSERT_EQ(options->GetFormID(), kzvFormOptions);
    // A quality of 95 takes the slider and its label away while a game runs and shows a notice in
    // their place.
    EXPECT_EQ(options->GetControl(kzvOptionsGraphicsQuality)->GetDisplayMode(), 0u);
    EXPECT_EQ(options->GetControl(kzvOptionsGraphicsQualityLabel)->GetDisplayMode(), 0u);
    EXPECT_EQ(options->GetControl(kzvOptionsGraphicsQualityNotice)->GetDisplayMode(), 1u);
    EXPECT_FALSE(Text(options->GetControl(kzvOptionsGraphicsQualityNotice)).empty());
    // Moves the slider although it is hidden. OK must not take its value, so the quality stays 95.
    static_cast<UISlider*>(options->GetControl(kzvOptionsGraphicsQuality))->SetCurrentRangeValue(100);
    Trigger(options, kzvOptionsOK, 1008);
    Cycles(4);
    gRegistrySettings.mGraphicsQuality = 0;
    ZVRegistrySettings::ReadAll();
    EXPECT_EQ(gRegistrySettings.mGraphicsQuality, 95);
    // Out of a game the slider is offered.
    manager->PopAll();
    options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->GetControl(kzvOptionsGraphicsQuality)->GetDisplayMode(), 1u);
    EXPECT_EQ(options->GetControl(kzvOptionsGraphicsQualityNotice)->GetDisplayMode(), 0u);
}

TEST_F(OptionsDisplayForms, TheAdapterComboListsTheProtocolsAdaptersAfterItsFirstLine)
{
    ZVGetOptionsServices().networkAdapters = [] { return std::vector<UWideString>{"eth0", "wlan0"}; };
    // The setting is a line number: 0 is the general first line, and the adapters follow from 1.
    // So 2 is "wlan0", the second adapter.
    gRegistrySettings.mNetworkAdapter = 2;
    UIForm* options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    const std::vector<std::string> lines = Lines(options, kzvOptionsNetworkAdapter);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], static_cast<const char*>(ZVScreenText(32813)));
    EXPECT_EQ(lines[2], "wlan0");
    EXPECT_EQ(Selected(options, kzvOptionsNetworkAdapter), 2);
    Trigger(options, kzvOptionsCancel, 1008);
    Cycles(4);
    // A setting beyond the adapters there are selects the first line.
    gRegistrySettings.mNetworkAdapter = 7;
    // There are only two adapters, so 7 names none of them and the list falls back on its first
    // line.
    options = OpenOptionsFromMainMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Selected(options, kzvOptionsNetworkAdapter), 0);
    dynamic_cast<UIComboBox*>(options->GetControl(kzvOptionsNetworkAdapter))->SetCurrentSelection(1);
    Trigger(options, kzvOptionsOK, 1008);
    Cycles(4);
    gRegistrySettings.mNetworkAdapter = 0;
    ZVRegistrySettings::ReadAll();
    EXPECT_EQ(gRegistrySettings.mNetworkAdapter, 1);
}

TEST(PostGameAfterGame, OnlyADecidedGameWithPlayersShowsTheSummary)
{
    // Quit states 1 and 2 show the summary, 0 and 3 do not. A single record or none never does,
    // whatever the state given in the row.
    const struct {
        size_t records;
        uint32_t quit;
        bool shows;
    } cases[] = {{3, 1, true}, {3, 2, true}, {3, 0, false}, {3, 3, false}, {1, 1, false}, {0, 1, false}};
    for (const auto& c : cases) {
        ZVGameSummary summary;
        summary.mRecords.resize(c.records);
        summary.mLocalRecord = 1;
        // With fewer than two records the local index 1 is past the end, so there is nothing to
        // write to. The rule has to look at the number of records before it uses that index.
        if (c.records > 1) summary.mRecords[1].mQuitState = c.quit;
        EXPECT_EQ(ZVPGSShowsAfterGame(summary), c.shows) << c.records << " " << c.quit;
    }
}

} // namespace
