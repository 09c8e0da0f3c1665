// The in-game form's dialog, toggle and developer keys: what each key of
// the table makes, what it sends or opens, and the objectives list and game
// clock they switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUICMainScreenOutput.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMainGameEvents.h"
#include "halvenmoor/hud/ZVUIMainGameKeyEvents.h"
#include "halvenmoor/hud/ZVUITLObjectives.h"
#include "halvenmoor/screens/ZVUIHotKeys.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"
#include "ZVHUDTestSupport.h"

namespace {

// Matches scan code and modifiers exactly, so a table row for Shift+F9 is not found when plain F9
// is asked for. The result points into the caller's vector and lasts only as long as that table; a
// key without a row gives null.
const ZVInGameHotKey* Find(const std::vector<ZVInGameHotKey>& table, uint32_t scan, uint32_t modifiers)
{
    for (const ZVInGameHotKey& k : table)
        if (k.mScanCode == scan && k.mModifiers == modifiers) return &k;
    return nullptr;
}

// Stands in for the game around the keys: the flags answer the services' questions, and what an
// event opens or stores is written to calls as text, in order. A test flips a flag or clears the
// log between presses.
struct KeyFixture : ::testing::Test {
    hudtest::Recorder recorder;
    std::vector<std::string> calls;
    bool localPlayer = true;
    bool multiplayer = false;
    bool diplomacy = true;
    bool playingBack = false;

    void SetUp() override
    {
        ZVInGameKeyServices& k = ZVGetInGameKeyServices();
        // The lambdas capture the fixture and read its members when called, so a flag changed in
        // the middle of a test counts from the next key on.
        k.hasLocalPlayer = [this] { return localPlayer; };
        // A number other than zero, so that the war message's mPlayerNumber of 3 can only match if
        // the index was really asked for and filled in.
        k.localPlayerIndex = [] { return 3u; };
        k.multiplayerSession = [this] { return multiplayer; };
        k.diplomacyAllowed = [this] { return diplomacy; };
        k.hostPlayingBack = [this] { return playingBack; };
        k.pushForm = [this](unsigned long id) { calls.push_back("push " + std::to_string(id)); };
        k.openChat = [this](uint32_t kind) { calls.push_back("chat " + std::to_string(kind)); };
        k.toggleTechTreePanel = [this] { calls.push_back("tech tree"); };
        k.storeClockSetting = [this](bool on) { calls.push_back(on ? "clock on" : "clock off"); };
        ZVGetMenuEventServices().openOptions = [this] { calls.push_back("options"); };
    }
    void TearDown() override
    {
        // The services are global and their lambdas hold this fixture's address. Without the reset
        // a later test could call into a destroyed fixture.
        ZVGetInGameKeyServices() = ZVInGameKeyServices();
        ZVGetMenuEventServices().openOptions = nullptr;
    }
    // Runs the event the table binds to the key (in the editor's table
    // when asked).
    void Press(uint32_t scan, uint32_t modifiers, bool editor = false, UIForm* form = nullptr)
    {
        // The found key points into this vector, so it has to stay a named local until the event
        // has been made from it.
        const auto table = ZVInGameHotKeyTable(false, editor);
        const ZVInGameHotKey* key = Find(table, scan, modifiers);
        // A failed ASSERT leaves Press but not the test that called it; the expectations after the
        // press still run.
        ASSERT_NE(key, nullptr) << scan << "/" << modifiers;
        UIEvent* event = ZVMakeInGameHotKeyEvent(*key);
        ASSERT_NE(event, nullptr) << key->mEvent;
        // Each event run through here must return 0, with a form or with null.
        EXPECT_EQ(event->ProcessEvent(form, nullptr), 0);
        // Releases the reference that came with the made event, so nobody may use the event after
        // Press.
        event->Dereference();
    }
};

TEST_F(KeyFixture, EveryKeyOfTheFixedTablesMakesItsEvent)
{
    for (bool editor : {false, true})
        for (const ZVInGameHotKey& key : ZVInGameHotKeyTable(false, editor)) {
            // The camera's keys are made with the form's scroll action;
            // these are not built yet.
            static const std::vector<std::string> elsewhere = {
                "ZVUIEKeyboardScroll", "ZVUIEHotKeyZoom", "ZVUIEDisableMouseMove", "ZVUIERotateCamera",
                "ZVUIEEnableMouseMove", "ZVUIEMGToggleSelectionCircle", "ZVUIEMGEnterScenarioEditor"};
            // Events on the list are passed over by name. A new row whose event the factory
            // doesn't know fails here until it is either built or listed.
            if (std::find(elsewhere.begin(), elsewhere.end(), key.mEvent) != elsewhere.end()) continue;
            UIEvent* event = ZVMakeInGameHotKeyEvent(key);
            // EXPECT instead of ASSERT, so that one run reports every key without an event; the
            // null check below lets the loop go on.
            EXPECT_NE(event, nullptr) << key.mEvent << " on " << key.mScanCode;
            if (event != nullptr) event->Dereference();
        }
}

TEST_F(KeyFixture, DeleteRemovesTheSelectionAndShiftDeleteAllOfIt)
{
    struct Case {
        uint32_t modifiers;
        uint8_t all;
    };
    // One message type serves both chords, and its mAllSelected tells them apart: 0 for plain
    // Delete, 1 with Shift.
    for (const Case c : {Case{0, 0}, Case{kzvShift, 1}}) {
        // Drops the message of the case before, so that sent[0] below belongs to this press.
        recorder.Clear();
        Press(211, c.modifiers);
        // Must stop the test on a mismatch: the next line indexes sent[0] and casts it without a
        // check of its own.
        ASSERT_EQ(recorder.SentTypes(), (std::vector<int>{kzvmtKillUnit})) << c.modifiers;
        EXPECT_EQ(static_cast<ZVMKillUnit*>(recorder.sent[0])->mAllSelected, c.all);
    }
}

TEST_F(KeyFixture, WarOnEveryoneNamesTheLocalPlayerOutsideNetworkGamesOnly)
{
    struct Case {
        uint32_t modifiers;
        bool multiplayer;
        std::vector<int> sent;
        uint8_t allies;
    };
    // Ctrl+Shift appears twice on purpose. The same chord sends the attack with allies included in
    // a local game and nothing at all in a multiplayer session.
    const Case cases[] = {
        {kzvCtrl | kzvAlt, false, {kzvmtAttackPlayers}, 0},
        {kzvCtrl | kzvShift, false, {kzvmtAttackPlayers}, 1},
        {kzvCtrl | kzvShift, true, {}, 0},
    };
    for (const Case& c : cases) {
        recorder.Clear();
        multiplayer = c.multiplayer;
        Press(44, c.modifiers);
        ASSERT_EQ(recorder.SentTypes(), c.sent) << c.modifiers << " " << c.multiplayer;
        // With nothing sent there is no message to look at, so the allies value of that row is
        // never compared.
        if (c.sent.empty()) continue;
        const auto* m = static_cast<ZVMAttackPlayers*>(recorder.sent[0]);
        EXPECT_EQ(m->mPlayerNumber, 3u);
        EXPECT_EQ(m->mAlliesToo, c.allies);
    }
}

TEST_F(KeyFixture, TheEditorsUncoverKeySendsTheVisibleWorld)
{
    // Looks the chord up in the editor's table, which the third argument selects.
    Press(47, kzvCtrl | kzvShift, true);
    EXPECT_EQ(recorder.SentTypes(), (std::vector<int>{kzvmtMakeWorldVisible}));
}

TEST_F(KeyFixture, EnterOpensTheChatBoxForItsKindOnlyWithALocalPlayer)
{
    // Both scan codes of Enter must behave alike, hence the expected list is the same three
    // entries twice: kind 4 for the plain key, 0 with Shift, 2 with Ctrl.
    for (uint32_t enter : {28u, 156u}) {
        Press(enter, 0);
        Press(enter, kzvShift);
        Press(enter, kzvCtrl);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"chat 4", "chat 0", "chat 2", "chat 4", "chat 0", "chat 2"}));
    calls.clear();
    localPlayer = false;
    // The table still has the key and its event still returns 0; it just doesn't reach openChat
    // without a local player.
    Press(28, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(KeyFixture, DialogKeysOpenTheirForms)
{
    Press(68, 0); // F10 (on release)
    Press(201, 0); // Page Up
    EXPECT_EQ(calls, (std::vector<std::string>{"options", "push 29"}));
    // Opening a dialog stays on this machine's interface: no game message goes out for either key.
    EXPECT_TRUE(recorder.sent.empty());
}

TEST_F(KeyFixture, TheAlliancesScreenNeedsThePlayerTheScenarioAndNoPlayback)
{
    struct Case {
        bool local, allowed, playback;
        bool opens;
    };
    // The first row meets all three conditions, and each row after it breaks exactly one, so a
    // failure names the condition that was ignored.
    const Case cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    for (const Case& c : cases) {
        calls.clear();
        localPlayer = c.local;
        diplomacy = c.allowed;
        playingBack = c.playback;
        // Made directly instead of through the table, so the outcome depends on the event's own
        // checks alone. It also has to work with a null form.
        ZVUIEMGDisplayDiplomacy event;
        event.ProcessEvent(nullptr, nullptr);
        EXPECT_EQ(calls, c.opens ? std::vector<std::string>{"push 27"} : std::vector<std::string>{})
            << c.local << c.allowed << c.playback;
    }
}

TEST_F(KeyFixture, TheTechTreeKeyPlaysTheOkSoundAndSwitchesThePanels)
{
    ZVUIEMGToggleCivTechTree event;
    event.ProcessEvent(nullptr, nullptr);
    // One press gives exactly one sound and one switch of the panels, again without a form.
    EXPECT_EQ(recorder.sounds, (std::vector<uint32_t>{1158}));
    EXPECT_EQ(calls, (std::vector<std::string>{"tech tree"}));
}

TEST_F(KeyFixture, NamedKeysMakeTheDialogEventsToo)
{
    for (const char* name : {"ZVUIEMGToggleCivTechTree", "ZVUIEMGDisplayDiplomacy", "ZVUIEMGToggleObjectives"}) {
        // A row made by hand with zeros in its number fields: the event's name alone must be
        // enough for the factory.
        UIEvent* event = ZVMakeInGameHotKeyEvent(ZVInGameHotKey{0, 0, 0, "JP", name, 0, 0});
        EXPECT_NE(event, nullptr) << name;
        if (event != nullptr) event->Dereference();
    }
    // Chat kinds run from 0 to 4, so 5 is refused with null instead of giving an event for a kind
    // that doesn't exist.
    EXPECT_EQ(ZVMakeInGameDialogKeyEvent("ZVUIEMGDisplayChat", 5, 0), nullptr) << "no sixth chat kind";
    EXPECT_EQ(ZVMakeInGameDialogKeyEvent("ZVUIEMGNoSuchKey", 0, 0), nullptr);
    // A missing name is answered like an unknown one, with null.
    EXPECT_EQ(ZVMakeInGameDialogKeyEvent(nullptr, 0, 0), nullptr);
}

TEST_F(KeyFixture, NamedSelectionKeysCarryTheirFilters)
{
    struct Case {
        const char* suffix;
        uint32_t kind, unitSet;
        bool citizens, military, all;
    };
    // The suffix picks the row, and the filter says what it selects. The four idle rows share kind
    // 42 and differ in their flags; the hero row has kind 42 too, but with unit set 380 and no
    // idle flag.
    const Case cases[] = {
        {"_Citizen Select", 42, 0, true, false, false},
        {"_All idle Citizens", 42, 0, true, false, true},
        {"_Idle Military Add Select", 42, 0, false, true, false},
        {"_All idle Military", 42, 0, false, true, true},
        {"_Town Center Select", 4, 0, false, false, false},
        {"_Barracks Select", 6, 0, false, false, false},
        {"_Hero Select", 42, 380, false, false, false},
    };
    const auto table = ZVCustomInGameHotKeyTable();
    for (const Case& c : cases) {
        const auto row = std::find_if(table.begin(), table.end(),
                                      [&](const ZVCustomInGameHotKey& r) { return std::string(r.mSuffix) == c.suffix; });
        // Must stop here when the suffix is missing, since row would be the table's end and
        // row->mKey could not be read.
        ASSERT_NE(row, table.end()) << c.suffix;
        UIEvent* event = ZVMakeInGameHotKeyEvent(row->mKey);
        // The factory returns the base type; the cast gives null if the name led to another kind
        // of event.
        auto* selection = dynamic_cast<ZVUIEHKUnitSelection*>(event);
        ASSERT_NE(selection, nullptr) << c.suffix;
        const ZVHKUnitFilter& f = selection->GetFilter();
        EXPECT_EQ(f.mKind, c.kind) << c.suffix;
        EXPECT_EQ(f.mUnitSet, c.unitSet) << c.suffix;
        EXPECT_EQ(f.mIdleCitizens, c.citizens) << c.suffix;
        EXPECT_EQ(f.mIdleMilitary, c.military) << c.suffix;
        EXPECT_EQ(f.mSelectAll, c.all) << c.suffix;
        event->Dereference();
    }
    // The next player event goes to the interface thread as an action.
    UIEvent* next = ZVMakeInGameHotKeyEvent(ZVInGameHotKey{0, 0, 0, "JP", "ZVUIEHKPlayerEvent", 0, 0});
    ASSERT_NE(next, nullptr);
    next->ProcessEvent(nullptr, nullptr);
    next->Dereference();
    ASSERT_EQ(recorder.actions.size(), 1u);
    EXPECT_NE(dynamic_cast<ZVAPlayerEvent*>(recorder.actions[0]), nullptr);
}

// F9 and its chords on a session of this machine or of several.
struct QuickSaveFixture : KeyFixture {
    bool started = true;
    bool host = true;
    bool loadable = true;
    // One log for saves, loads, remembered names and errors, so that comparing it checks their
    // order as well as their content.
    std::vector<std::string> files;

    void SetUp() override
    {
        // Runs first because it fills the same services struct. Its TearDown replaces that struct
        // whole, which also removes the entries added below.
        KeyFixture::SetUp();
        ZVInGameKeyServices& k = ZVGetInGameKeyServices();
        k.sessionStarted = [this] { return started; };
        k.isHost = [this] { return host; };
        k.text = [](int32_t id) { return UWideString(("t" + std::to_string(id)).c_str()); };
        k.localTime = [] {
            std::tm t{};
            // std::tm counts years from 1900 and months from 0: 126 and 11 stand for December
            // 2026, so the name must read 2026.12.29.
            t.tm_year = 126;
            t.tm_mon = 11;
            t.tm_mday = 29;
            // Hour, minute and second have one digit each, which shows that the name pads them:
            // 09h.05m.07s.
            t.tm_hour = 9;
            t.tm_min = 5;
            t.tm_sec = 7;
            return t;
        };
        k.saveGame = [this](const UWideString& f) {
            files.push_back(std::string("save ") + static_cast<const char*>(f));
            return true;
        };
        k.rememberQuickSave = [this](const UWideString& f) {
            files.push_back(std::string("remember ") + static_cast<const char*>(f));
        };
        // Kind 1 yields the name that the Shift+F9 load is expected to ask for.
        k.rememberedName = [](uint32_t kind) { return UWideString(kind == 1 ? "quick.zvs" : ""); };
        k.loadGame = [this](const UWideString& f) {
            files.push_back(std::string("load ") + static_cast<const char*>(f));
            // The attempt is logged before the answer, so a failed load leaves its load entry
            // followed by the error.
            return loadable;
        };
        k.showError = [this](int32_t id) { files.push_back("error " + std::to_string(id)); };
    }
};

TEST_F(QuickSaveFixture, F9SavesUnderTheDatedNameAndShiftF9LoadsIt)
{
    Press(67, 0);
    // The name is remembered before the save is written, and both must get the same string.
    EXPECT_EQ(files, (std::vector<std::string>{"remember t30680 2026.12.29 - 09h.05m.07s.zvs",
                                               "save t30680 2026.12.29 - 09h.05m.07s.zvs"}));
    files.clear();
    Press(67, kzvShift);
    EXPECT_EQ(files, (std::vector<std::string>{"load quick.zvs"}));
    files.clear();
    loadable = false;
    Press(67, kzvShift);
    EXPECT_EQ(files, (std::vector<std::string>{"load quick.zvs", "error 10019"}));
    files.clear();
    Press(67, kzvCtrl);
    EXPECT_EQ(files, (std::vector<std::string>{"error 10019"})) << "no second name remembered: nothing looked for";
    EXPECT_TRUE(recorder.chat.empty());

    // A recording keeps the remembered name.
    files.clear();
    // Mode 3 takes text 30681 and the ending zvr where F9 takes 30680 and zvs, and leaves no
    // remember entry.
    ZVUIEMGInGameLoadAndSave recording(3);
    recording.ProcessEvent(nullptr, nullptr);
    EXPECT_EQ(files, (std::vector<std::string>{"save t30681 2026.12.29 - 09h.05m.07s.zvr"}));
}

TEST_F(QuickSaveFixture, OnlyTheHostOfARunningGameSavesAndNetworkGamesNeverQuickLoad)
{
    // Not started is the silent refusal: neither a file nor a chat line. The refusals further down
    // each tell the player why.
    started = false;
    Press(67, 0);
    Press(67, kzvShift);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(recorder.chat.empty()) << "before the first tick nothing at all";

    started = true;
    host = false;
    Press(67, 0);
    EXPECT_TRUE(files.empty());
    // A guest who tries to save gets text 30665; quick loading in a network game gets 30664
    // instead.
    EXPECT_EQ(recorder.chat, (std::vector<std::string>{"t30665"}));

    host = true;
    multiplayer = true;
    recorder.Clear();
    Press(67, kzvShift);
    EXPECT_TRUE(files.empty()) << "never looked for";
    EXPECT_EQ(recorder.chat, (std::vector<std::string>{"t30664"}));
    Press(67, 0);
    // Two entries for one save: the remembered name and the save itself.
    EXPECT_EQ(files.size(), 2u) << "the host of a network game saves on every machine";
}

// The in-game form with its objectives list at control 403.
struct FormFixture : KeyFixture {
    uitest::Display display;
    // Takes the address of display, so display has to be declared before it; members are built in
    // that order and destroyed in reverse.
    ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    uitest::Fonts fonts;
    std::unique_ptr<ZVUIFMainGame> form;
    std::unique_ptr<ZVUITLObjectives> list;
    std::vector<ZVObjectiveEntry> objectives;

    void SetUp() override
    {
        KeyFixture::SetUp();
        form = std::make_unique<ZVUIFMainGame>(&manager, 432, 12);
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        // Gives back the reference just received while the pointer is still used on the next line,
        // so the font needs another holder to stay alive.
        font->Dereference();
        list = std::make_unique<ZVUITLObjectives>(font, 403, GERectangle(0.0f, 0.0f, 400.0f, 600.0f), form.get(),
                                                  kzvMainGameObjectivesControl);
        form->AddControl(list.get(), 0);
        ZVObjectiveServices& s = ZVGetObjectiveServices();
        // Three objectives make 0, 1 and 2 valid numbers; an entry numbered 3 or higher lies past
        // the table.
        s.objectiveCount = [] { return 3; };
        // Hands out the vector as it is at the moment of the call. A test changes objectives and
        // then refreshes to see the effect.
        s.localObjectives = [this](std::vector<ZVObjectiveEntry>& out) { out = objectives; };
    }
    void TearDown() override
    {
        // Cleared first, since the lambda reads this fixture's objectives.
        ZVGetObjectiveServices() = ZVObjectiveServices();
        // The list was built with a pointer to the form, so it goes before the form does.
        list.reset();
        form.reset();
        KeyFixture::TearDown();
    }
    // Reduces the list's lines to objective numbers, counting neighbouring lines of one objective
    // once: lines -1, 0, 0, 2, -1 give -1, 0, 2, -1.
    std::vector<int32_t> LineObjectives() const
    {
        std::vector<int32_t> out;
        // Neither an objective's number nor the -1 of heading and footing, so the first line is
        // always kept.
        int32_t last = -2;
        for (unsigned long i = 0; i < list->GetLineCount(); ++i) {
            const int32_t o = list->GetLineObjective(i);
            // Lines marked -1 are never merged, so a heading directly followed by a footing would
            // show up as two entries.
            if (o != last || o == -1) out.push_back(o);
            last = o;
        }
        return out;
    }
};

TEST_F(FormFixture, TheObjectivesListShowsTheTablesObjectivesBetweenHeadingAndFooting)
{
    objectives = {{0, false, UWideString("Build a keep")}, {7, false, UWideString("Not in the table")},
                  {2, true, UWideString("Gather wood")}};
    form->RefreshObjectives();
    EXPECT_EQ(list->GetDisplayMode(), 1ul);
    // Heading, objectives 0 and 2 (7 lies past the table), footing.
    EXPECT_EQ(LineObjectives(), (std::vector<int32_t>{-1, 0, 2, -1}));

    // The key hides it and empties it; again shows it.
    ZVUIEMGToggleObjectives toggle;
    // The toggle works on the form it is given. Hiding clears the lines as well as the display
    // mode, and showing has to fill them anew from the services.
    toggle.ProcessEvent(form.get(), nullptr);
    EXPECT_FALSE(form->GetShowObjectives());
    EXPECT_EQ(list->GetDisplayMode(), 0ul);
    EXPECT_EQ(list->GetLineCount(), 0ul);
    toggle.ProcessEvent(form.get(), nullptr);
    EXPECT_EQ(list->GetDisplayMode(), 1ul);
    EXPECT_EQ(LineObjectives(), (std::vector<int32_t>{-1, 0, 2, -1}));
}

// A scenario effect that gives the local player an objective during the
// game posts the refresh: the list shows it then, not only from the form's
// start.
TEST_F(FormFixture, TheRefreshMessageFillsTheListAgainWithTheObjectivesGivenSince)
{
    clicktest::MessageRecorder recorder;
    ZVRegisterMainGameHandlers(*recorder.ui);
    // The message carries no form. The test supplies one through this global and its mInGameForm,
    // so the first refresh has to cope with a null form.
    gUIManager = &manager;
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiRefreshObjectives, 0, 0}); // no in-game form yet
    manager.mInGameForm = form.get();
    // Starts from a hidden, empty list, so that its appearing below can only come from the
    // message.
    form->RefreshObjectives();
    EXPECT_EQ(list->GetDisplayMode(), 0ul);
    objectives = {{1, false, UWideString("Raise the gate")}};
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiRefreshObjectives, 0, 0});
    EXPECT_EQ(list->GetDisplayMode(), 1ul);
    EXPECT_EQ(LineObjectives(), (std::vector<int32_t>{-1, 1, -1}));
    objectives.clear();
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiRefreshObjectives, 0, 0});
    EXPECT_EQ(list->GetDisplayMode(), 0ul) << "a taken objective goes too";
    // Manager and form belong to the fixture and die after the test; the pointers must not outlive
    // them.
    manager.mInGameForm = nullptr;
    gUIManager = nullptr;
}

TEST_F(FormFixture, WithoutObjectivesTheListIsHidden)
{
    form->RefreshObjectives();
    EXPECT_EQ(list->GetDisplayMode(), 0ul);
    EXPECT_EQ(list->GetLineCount(), 0ul);
    // Now the service itself is missing while an objective exists, so the list has to stay hidden
    // for want of a source, not of entries.
    ZVGetObjectiveServices().localObjectives = nullptr;
    objectives = {{0, false, UWideString("Build a keep")}};
    form->RefreshObjectives();
    EXPECT_EQ(list->GetDisplayMode(), 0ul) << "no scenario, no list";
}

TEST_F(FormFixture, CtrlHStepsTheDebugPagesAndCameraCentreTurnsTheCameraHome)
{
    ZVUICMainScreenOutput* output = form->GetMainScreenOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->GetShown());
    // The editor's table has Ctrl+H. The first press shows page 1, which is also the last, so the
    // second hides the output.
    Press(35, kzvCtrl, true, form.get());
    EXPECT_TRUE(output->GetShown());
    EXPECT_EQ(output->GetPage(), 1);
    Press(35, kzvCtrl, true, form.get());
    EXPECT_FALSE(output->GetShown()) << "past the last page: hidden";
    // Built with 0 to step backward: from hidden it comes to page 1 again.
    ZVUIEMGToggleMainScreenOutput back(0);
    back.ProcessEvent(form.get(), nullptr);
    EXPECT_EQ(output->GetPage(), 1) << "backward wraps to the last page";

    int home = 0;
    form->GetHooks().returnToHomeRotation = [&home] { ++home; };
    UIEvent* centre = ZVMakeInGameHotKeyEvent(ZVInGameHotKey{0, 0, 0, "JP", "ZVUIEMGReturnToHomeRotation", 0, 0});
    ASSERT_NE(centre, nullptr);
    centre->ProcessEvent(form.get(), nullptr);
    // Without a form there is no hook to call. Two runs of the event therefore leave the count at
    // 1.
    centre->ProcessEvent(nullptr, nullptr);
    centre->Dereference();
    EXPECT_EQ(home, 1);
}

TEST_F(FormFixture, OpeningFillsTheObjectivesAndTheIdleButtonPicksAnIdleCitizen)
{
    uitest::TestControl idle(206, GERectangle(0.0f, 0.0f, 30.0f, 16.0f), form.get(), kzvMainGameIdleCitizensControl);
    form->AddControl(&idle, 0);
    objectives = {{1, false, UWideString("Hold the ford")}};
    // Does two things without further calls: it fills the list from the services and puts the
    // selection event on the idle button's trigger 1008.
    form->OpenAfterTransition();
    EXPECT_EQ(list->GetDisplayMode(), 1ul);
    EXPECT_EQ(LineObjectives(), (std::vector<int32_t>{-1, 1, -1}));
    auto* pick = dynamic_cast<ZVUIEHKUnitSelection*>(idle.GetTriggerEvent(1008));
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(pick->GetFilter().mIdleCitizens);
    // The button picks a single idle citizen, unlike the key for all idle citizens, which sets
    // mSelectAll.
    EXPECT_FALSE(pick->GetFilter().mSelectAll);
    form->Close();
    // idle lives on this function's stack while the form lives until TearDown, so the form must
    // let go of it here.
    form->RemoveControl(&idle, 0);
}

TEST_F(FormFixture, F11SwitchesTheGameClockAndTheSettingFollows)
{
    EXPECT_FALSE(form->GetShowGameClock());
    Press(87, 0, false, form.get());
    EXPECT_TRUE(form->GetShowGameClock());
    // The form has to be marked for redrawing, or the clock would not appear at once.
    EXPECT_TRUE(form->GetInvalid());
    Press(87, 0, false, form.get());
    EXPECT_FALSE(form->GetShowGameClock());
    // Every switch stores the new state, in the order of the presses.
    EXPECT_EQ(calls, (std::vector<std::string>{"clock on", "clock off"}));
    Press(87, 0, false, nullptr);
    EXPECT_EQ(calls.size(), 2u) << "no in-game form, nothing switched";
}

} // namespace
