// The lobby's later controls: the variant buttons, the difficulty slider,
// the low-memory warning and the map type's picture name.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUILobbyLoad.h"
#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/screens/ZVUILobbySlots.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

// A switch gives its own variant whatever is shown, so {One, 1} stays 1. The name button toggles:
// 1 gives 2, 2 gives 1, and a variant of 0, not yet set, also gives 2.
TEST(LobbyVariant, TheSwitchesChooseTheirVariantAndTheNameTheOther)
{
    const struct {
        unsigned long button;
        int32_t shown, chosen;
    } cases[] = {
        {kzvLobbyVariantTwo, 1, 2}, {kzvLobbyVariantOne, 2, 1}, {kzvLobbyVariantOne, 1, 1},
        {kzvLobbyVariantName, 1, 2}, {kzvLobbyVariantName, 2, 1}, {kzvLobbyVariantName, 0, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVLobbyVariantOf(c.button, c.shown), c.chosen) << c.button << " " << c.shown;
}

TEST(LobbyDifficulty, TheSliderFieldElseTheLevelMapped)
{
    // A slider value of 1 to 10 wins over the level: {1, 2} shows 1, although level 2 alone would
    // show 9. Outside that range (0, 11, -1) the level is mapped instead: 0 to 3, 1 to 6, 2 to 9,
    // and an unknown level such as 7 or -1 to 1.
    const struct {
        int32_t slider, level, shown;
    } cases[] = {{1, 2, 1}, {10, 0, 10}, {0, 0, 3}, {0, 1, 6}, {11, 2, 9}, {0, 7, 1}, {-1, -1, 1}};
    for (const auto& c : cases) EXPECT_EQ(ZVLobbyDifficultyShown(c.slider, c.level), c.shown) << c.slider << " " << c.level;
}

// The warning needs all of these at once: a network game, more than two slots taking part, and a
// known memory size below the limit. Each step below changes one condition and leaves the others
// as they were.
TEST(LobbyLowMemory, ANetworkGameOfThreePlayersOnASmallMachine)
{
    ZVGameOptions options;
    options.mMultiplayer = true;
    // Every record is set first, so that only the slots changed below can count towards the
    // players.
    for (auto& record : options.mPlayerOptions) record.mPlayerType = 3; // open
    options.mPlayerOptions[0].mPlayerType = 1;
    options.mPlayerOptions[1].mPlayerType = 0;
    options.mPlayerOptions[2].mPlayerType = 2; // an observer plays no part
    const uint64_t small = 192ull << 20;
    EXPECT_FALSE(ZVLobbyWarnsOfLowMemory(options, small)); // two players
    // The third slot that takes part, after slots 0 and 1, tips the result. Types 0 and 1 count;
    // the observer in slot 2 and the open slots do not.
    options.mPlayerOptions[3].mPlayerType = 0;
    EXPECT_TRUE(ZVLobbyWarnsOfLowMemory(options, small));
    // The limit itself is enough memory; one byte less is not.
    EXPECT_FALSE(ZVLobbyWarnsOfLowMemory(options, kzvLobbyLowMemoryBytes));
    EXPECT_TRUE(ZVLobbyWarnsOfLowMemory(options, kzvLobbyLowMemoryBytes - 1));
    EXPECT_FALSE(ZVLobbyWarnsOfLowMemory(options, 0)); // unknown
    options.mMultiplayer = false;
    EXPECT_FALSE(ZVLobbyWarnsOfLowMemory(options, small));
}

TEST(LobbyMapPicture, TheNamedTypesPictureElseRandomsElseNone)
{
    // The map types are static and shared by the whole test program, so each test that sets them
    // clears them again at its end.
    ZVRandomMap::SetMapTypes({ZVRandomMapType("Islands", 27001), ZVRandomMapType("Random", 27007)});
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyMapPictureName("Islands"))), "RandomMapIslands");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyMapPictureName("Atlantis"))), "RandomMapRandom");
    // With "Random" gone from the list there is nothing to fall back to, and the name comes back
    // empty rather than naming a picture for an unknown type.
    ZVRandomMap::SetMapTypes({ZVRandomMapType("Islands", 27001)});
    EXPECT_EQ(ZVLobbyMapPictureName("Atlantis").GetLength(), 0u);
    ZVRandomMap::ClearMapTypes();
}

TEST(LobbyOnlineSetup, TheHostReportsItsKindEpochRandomMapTypesIndexAndSeats)
{
    // The order matters: the expected mapType is a position in this list, Islands 0, Unnamed 1,
    // Highland 2. Unnamed has text id 0, so that a game whose own text id is 0 could wrongly match
    // it.
    ZVRandomMap::SetMapTypes({ZVRandomMapType("Islands", 27001), ZVRandomMapType("Unnamed", 0),
                              ZVRandomMapType("Highland", 27003)});
    // The first five columns go into the options and the last three are expected back. The epoch
    // is reported counted from 5 (5 gives 0, 9 gives 4, 14 gives 9). The kind is 0 for the plain
    // game, 1 for the second variant and 3 for the second variant with death match.
    const struct {
        int32_t gameKind, mapText, resources, variant, epoch;
        int32_t kind, shownEpoch, mapType;
    } cases[] = {
        {0, 27003, 0, 1, 5, 0, 0, 2},    // the type's index, never its text id
        {0, 27001, 1, 2, 9, 3, 4, 0},    // death match and the second variant
        {0, 27001, 0, 2, 14, 1, 9, 0},
        {0, 27099, 0, 1, 5, 0, 0, -1},   // a text no type of this machine has
        {0, 0, 0, 1, 5, 0, 0, -1},       // nor the type without a name
        {2, 27001, 0, 1, 5, 0, 0, -1},   // a saved game names no random map
        {1, 27003, 0, 1, 5, 0, 0, -1},   // nor a scenario
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.gameKind << ", map " << c.mapText << ", epoch " << c.epoch);
        ZVGameOptions options;
        options.mGameKind = c.gameKind;
        options.mMapTypeStringID = c.mapText;
        options.mStartingResources = c.resources;
        options.mGameVariant = c.variant;
        options.mStartingEpoch = c.epoch;
        const ZVLobbyOnlineSetup setup = ZVLobbyOnlineSetupOf(options);
        EXPECT_EQ(setup.kind, c.kind);
        EXPECT_EQ(setup.epoch, c.shownEpoch);
        EXPECT_EQ(setup.mapType, c.mapType);
    }
    // The seats: open, human and observer slots; not a computer's.
    ZVGameOptions options;
    // Type 4 takes no seat, so filling every slot with it gives a base of 0 for the count that
    // follows.
    for (auto& record : options.mPlayerOptions) record.mPlayerType = 4;
    EXPECT_EQ(ZVLobbyOnlineSetupOf(options).seats, 0);
    options.mPlayerOptions[0].mPlayerType = 1;
    options.mPlayerOptions[1].mPlayerType = 0;
    options.mPlayerOptions[2].mPlayerType = 2;
    options.mPlayerOptions[5].mPlayerType = 3;
    // Four slots now hold one each of the types 0 to 3, but the computer's is left out, which
    // makes 3.
    EXPECT_EQ(ZVLobbyOnlineSetupOf(options).seats, 3);
    ZVRandomMap::ClearMapTypes();
}

TEST(LobbyMapPicture, ASavedGameShowsThePictureOfItsOwnRandomMapType)
{
    ZVRandomMap::SetMapTypes({ZVRandomMapType("Islands", 27001), ZVRandomMapType("Random", 27007)});
    // The file's map type text: a random-map type is kept as the saved
    // game's own; anything else (a scenario's name) keeps none, also over an
    // earlier load's.
    const struct {
        const char* fileMapType;
        int32_t lobbyKind;
        const char* kept;
        const char* shown;
    } cases[] = {
        {"Islands", 2, "Islands", "Islands"},
        {"Ford", 2, "", "Ages.sav"},
        {"Islands", 0, "Islands", "Ages.sav"}, // another game type shows the map type text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileMapType);
        ZVGameOptions file;
        file.mMapType = c.fileMapType;
        ZVGameOptions lobby;
        // This stands for an earlier load's type. Without it the "Ford" row would pass even if the
        // load left the field untouched.
        lobby.mSavedMapType = "Islands";
        ZVLobbyApplyLoadedOptions(file, lobby);
        EXPECT_EQ(std::string(static_cast<const char*>(lobby.mSavedMapType)), c.kept);
        lobby.mGameKind = c.lobbyKind;
        lobby.mMapType = "Ages.sav";
        // The saved type is shown only when the game kind is 2 and a type was kept. The "Ford" row
        // has the kind but kept nothing, and the last row has the type but another kind, so both
        // show mMapType.
        EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyShownMapType(lobby))), c.shown);
    }
    // The button's picture for a saved game's file name falls back to
    // "Random"'s; the one shown beside it is the saved game's type's.
    ZVGameOptions lobby;
    lobby.mGameKind = 2;
    lobby.mMapType = "Ages.sav";
    lobby.mSavedMapType = "Islands";
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyMapPictureName(lobby.mMapType))), "RandomMapRandom");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyMapPictureName(ZVLobbyShownMapType(lobby)))),
              "RandomMapIslands");
    ZVRandomMap::ClearMapTypes();
}

// A slider the test can hold as if dragged.
class HeldSlider : public UISlider {
public:
    using UISlider::SetIsDragging;
    using UISlider::UISlider;
};

// Builds a small lobby form by hand with just the later controls, and records the option messages
// that would go out. The tests work on the global options, registry settings and lobby services,
// so SetUp saves or replaces these and TearDown puts them back.
class LobbyLaterControls : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        saved = gGameOptions;
        savedSlider = gRegistrySettings.mDifficultySlider;
        {
            // The write hold lasts only for this inner block, so it is released before the form is
            // built and its events are bound.
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions.mGameVariant = 1;
            // The difficulty test relies on 5 being the value in force.
            gGameOptions.mDifficultySlider = 5;
        }
        // Takes the place of the network send. Only option messages are recorded, as pairs of
        // option id and value; a message of another type is passed over.
        ZVGetLobbyServices().sendGuaranteed = [this](const ZVMessage& m) {
            if (auto* o = dynamic_cast<const ZVMGameOptions*>(&m)) sent.emplace_back(o->mOptionID, o->mValue);
        };
        lobby = AddForm(kzvFormLobby, 280);
        // This order fixes the indices the tests use: 0 the name, 1 the switch to variant 2, 2 the
        // switch to variant 1.
        for (unsigned long index : {kzvLobbyVariantName, kzvLobbyVariantTwo, kzvLobbyVariantOne})
            buttons.push_back(AddButton(lobby, index));
        slider = Put(lobby, 0, new HeldSlider(kzvLobbyDifficultySlider, GERectangle(0L, 0L, 100L, 10L), 0, lobby,
                                            kzvLobbyDifficultySlider, 0, 0));
        slider->SetRange(1, 10);
        warning = AddLabel(lobby, kzvLobbyLowMemoryWarning);
        ZVLobbyBindOptionEvents(lobby);
        manager->Push(lobby, false);
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        gRegistrySettings.mDifficultySlider = savedSlider;
        // The send function captures this fixture, so it must be gone before the fixture is
        // destroyed.
        ZVGetLobbyServices() = ZVLobbyServices();
        ScreenFixture::TearDown();
    }
    // Runs the control's released event directly, with no mouse input. It depends on
    // ZVLobbyBindOptionEvents having bound the events in SetUp.
    void Click(UIControl* control) { control->GetTriggerEvent(kzvTriggerReleased)->ProcessEvent(lobby, control); }

    ZVGameOptions saved;
    int32_t savedSlider = 0;
    UIForm* lobby = nullptr;
    std::vector<UIButton*> buttons; // name, to variant 2, to variant 1
    HeldSlider* slider = nullptr;
    UITextLabel* warning = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> sent;
};

TEST_F(LobbyLaterControls, TheNameButtonTwiceReturnsToTheFirstVariantAndSendsTwice)
{
    using Sent = std::vector<std::pair<uint32_t, uint32_t>>;
    Click(buttons[0]);
    Click(buttons[0]);
    // Option 8 carries the variant. The second click can only send 1 if the first one already
    // changed the variant in force from 1 to 2.
    EXPECT_EQ(sent, (Sent{{8, 2}, {8, 1}}));
    // The switch to the variant shown sends nothing; the other one sends.
    sent.clear();
    Click(buttons[2]);
    EXPECT_TRUE(sent.empty());
    Click(buttons[1]);
    EXPECT_EQ(sent, (Sent{{8, 2}}));
    // The variant shown has its switch hidden and the other's shown.
    EXPECT_EQ(buttons[1]->GetDisplayMode(), 0u);
    EXPECT_EQ(buttons[2]->GetDisplayMode(), 1u);
}

TEST_F(LobbyLaterControls, TheDifficultyIsSentWhenTheSliderIsLetGoAtANewValue)
{
    using Sent = std::vector<std::pair<uint32_t, uint32_t>>;
    slider->SetCurrentRangeValue(8);
    slider->SetIsDragging(true);
    // A release that arrives while the slider still counts as dragged must send nothing, or a drag
    // would send its values on the way.
    Click(slider);
    EXPECT_TRUE(sent.empty());
    slider->SetIsDragging(false);
    Click(slider);
    EXPECT_EQ(sent, (Sent{{19, 8}}));
    // Letting go also remembers the value in the registry settings, besides sending it as option
    // 19.
    EXPECT_EQ(gRegistrySettings.mDifficultySlider, 8);
    // The value in force sends nothing.
    sent.clear();
    // 5 still counts as in force although 8 was just sent: the comparison is with the game's
    // options from SetUp, not with the last value sent. The variant differs here, as a click
    // changes it at once.
    slider->SetCurrentRangeValue(5);
    Click(slider);
    EXPECT_TRUE(sent.empty());
}

TEST_F(LobbyLaterControls, TheLowMemoryWarningFollowsEveryRowRefresh)
{
    uint64_t memory = 192ull << 20;
    // The memory is captured by reference, so the assignment further down changes what the next
    // refresh reads.
    ZVGetLobbyServices().physicalMemory = [&memory] { return memory; };
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mMultiplayer = true;
        // All eight slots take part, well over the two that a small machine may have without a
        // warning.
        for (uint32_t slot = 0; slot < 8; ++slot) gGameOptions.mPlayerOptions[slot].mPlayerType = slot == 0 ? 1 : 0;
    }
    ZVLobbyRefreshRows(lobby);
    EXPECT_EQ(warning->GetDisplayMode(), 1u);
    // 1 GiB is above the limit. The same refresh that showed the label must also hide it again.
    memory = 1ull << 30;
    ZVLobbyRefreshRows(lobby);
    EXPECT_EQ(warning->GetDisplayMode(), 0u);
}

} // namespace
