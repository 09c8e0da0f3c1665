// The game-setup lobby as the data kit builds it: its eight player rows,
// the options panel, the chat and start and cancel at the indexes the lobby
// addresses, of the kinds it works with; every control event id the game's
// forms carry is one the game makes an event for; and the in-game form's
// skin pictures and pop-up frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "platform/strings/StringTable.h"
#include "UITableSources.h"
#include "UITableWriters.h"

namespace fs = std::filesystem;

namespace {

struct Display : UIDisplay {
    unsigned long GetWindowWidth() const override { return 1024; }
    unsigned long GetWindowHeight() const override { return 768; }
};

std::string SourceData()
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return source != nullptr ? (fs::path(source) / "data").string() : std::string("data");
}

class LobbyForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder);
        std::string error;
        ASSERT_TRUE(UIWriteSampleTables(SourceData(), folder.string(), error)) << error;
        ZVClearFormCatalogue();
        ZVEnterCatalogueRows();
        ZVEnterScreenRows();
        manager = std::make_unique<ZVUIManager>(&display, nullptr, 2, 32, nullptr, 0);
        FSFileSpec root((folder.string() + "/").c_str());
        ASSERT_EQ(manager->LoadDatabase(root, ""), 0);
    }
    void TearDown() override
    {
        if (manager != nullptr) manager->PopAll();
        manager.reset();
        ZVClearFormCatalogue();
        fs::remove_all(folder);
    }
    template <class Kind>
    static bool Is(UIForm* form, unsigned long index)
    {
        return dynamic_cast<Kind*>(form->GetControl(index)) != nullptr;
    }

    fs::path folder = fs::temp_directory_path() / ("uilobby_" + std::to_string(::getpid()));
    Display display;
    std::unique_ptr<ZVUIManager> manager;
};

TEST_F(LobbyForm, HasEightPlayerRowsTheOptionsPanelAndTheChat)
{
    manager->CreateBackgrounds();
    UIForm* lobby = manager->GetFormByID(26);
    ASSERT_NE(lobby, nullptr);
    manager->Push(lobby, false);
    for (unsigned long slot = 0; slot < 16; ++slot) {
        const bool row = slot < 8; // the other slots never show
        for (unsigned long list : {30ul, 62ul, 126ul})
            EXPECT_EQ(Is<UIComboBox>(lobby, list + slot), row) << list << " " << slot;
        for (unsigned long label : {46ul, 94ul, 110ul, 142ul, 158ul, 233ul})
            EXPECT_EQ(Is<UITextLabel>(lobby, label + slot), row) << label << " " << slot;
        EXPECT_EQ(Is<UIDualButton>(lobby, 78 + slot), row) << slot; // both clicks change the colour
        EXPECT_EQ(Is<UIStatusBar>(lobby, 12 + slot), row) << slot;
    }
    for (unsigned long list : {175ul, 177ul, 183ul, 185ul, 187ul, 209ul}) EXPECT_TRUE(Is<UIComboBox>(lobby, list)) << list;
    for (unsigned long label : {194ul, 195ul, 198ul, 199ul, 200ul, 223ul, 6ul})
        EXPECT_TRUE(Is<UITextLabel>(lobby, label)) << label;
    // The map's picture beside the options.
    EXPECT_TRUE(Is<UIBitmap>(lobby, 196));
    for (unsigned long box : {189ul, 190ul, 214ul, 215ul, 220ul, 228ul}) EXPECT_TRUE(Is<UICheckBox>(lobby, box)) << box;
    for (unsigned long button : {10ul, 11ul, 28ul, 179ul}) EXPECT_TRUE(Is<UIButton>(lobby, button)) << button;
    EXPECT_TRUE(Is<UIEditBox>(lobby, 9));
    // Its backdrops: a network game's and a single-player game's.
    EXPECT_NE(lobby->GetBackgroundByID(137), nullptr);
    EXPECT_NE(lobby->GetBackgroundByID(162), nullptr);
    // Every text the lobby's controls name is in the string table.
    std::vector<UIDbControl> controls;
    std::vector<UIEventRecord> events;
    std::string error;
    ASSERT_TRUE(UIReadControlSources((fs::path(SourceData()) / "ui" / "controls.toml").string(), controls, events, error))
        << error;
    platform::strings::StringTable texts;
    std::string why;
    ASSERT_EQ(texts.Load((fs::path(SourceData()) / "strings" / "Language.str").string(), &why), 0) << why;
    size_t named = 0;
    for (const UIDbControl& c : controls) {
        if (c.mFormID != 26 || c.mStringBegin <= 0) continue;
        for (int32_t id = c.mStringBegin; id <= c.mStringEnd; ++id) {
            ++named;
            const std::string* text = texts.Find(static_cast<uint32_t>(id));
            EXPECT_TRUE(text != nullptr && !text->empty()) << c.mName << " " << id;
        }
    }
    // And the texts the lobby fills its lists with.
    std::vector<uint32_t> listed = {7211, 7212, 30159, 30240, 30241, 30242, 30250, 30656, 30657, 31254, 31713, 31258,
                                    31259, 31260, 31717, 30534, 30535};
    for (uint32_t id = 29700; id <= 29704; ++id) listed.push_back(id);
    for (uint32_t id = 30150; id <= 30154; ++id) listed.push_back(id);
    for (uint32_t id = 32000; id <= 32003; ++id) listed.push_back(id); // the civilisations' names
    for (uint32_t id : listed) EXPECT_NE(texts.Find(id), nullptr) << id;
    EXPECT_GT(named, 20u);
}

TEST_F(LobbyForm, EveryControlEventIdOfTheGamesFormsMakesAnEvent)
{
    std::vector<UIDbControl> controls;
    std::vector<UIEventRecord> events;
    std::string error;
    ASSERT_TRUE(UIReadControlSources((fs::path(SourceData()) / "ui" / "controls.toml").string(), controls, events, error))
        << error;
    size_t checked = 0;
    for (const UIEventRecord& e : events) {
        ASSERT_LT(e.mOwner, controls.size());
        const UIDbControl& owner = controls[e.mOwner];
        if (owner.mFormID == 10) continue; // the toolkit's sample screen
        UIForm* form = manager->GetFormByID(static_cast<unsigned long>(owner.mFormID));
        ASSERT_NE(form, nullptr) << owner.mName;
        UIEvent* event = manager->CreateControlEvent(form, static_cast<unsigned long>(e.mEventID));
        EXPECT_NE(event, nullptr) << owner.mName << " event " << e.mEventID;
        if (event != nullptr) event->Dereference();
        ++checked;
    }
    EXPECT_GT(checked, 10u);
}

// The in-game form as built: the skin's pictures ("a" on the panels, "b" on
// the frames 115 and 116) are plain pictures the skin can replace, shown; the
// pop-up panels' frames start hidden.
TEST_F(LobbyForm, TheInGameFormHasItsSkinPicturesAndHiddenPopupFrames)
{
    manager->CreateBackgrounds();
    UIForm* game = manager->GetFormByID(11);
    ASSERT_NE(game, nullptr);
    struct Case {
        unsigned long id;
        const char* texture;
        bool visible;
    };
    const Case cases[] = {
        {100, "textures\\hudskin0a", true}, {102, "textures\\hudskin0a", true}, {103, "textures\\hudskin0a", true},
        {106, "textures\\hudskin0a", true}, {115, "textures\\hudskin0b", true}, {116, "textures\\hudskin0b", true},
        {151, "textures\\hudpopup", false}, {152, "textures\\hudpopup", false}, {168, "textures\\hudpopup", false},
    };
    for (const Case& c : cases) {
        auto* picture = dynamic_cast<UIBitmapBackground*>(game->GetBackgroundByID(c.id));
        ASSERT_NE(picture, nullptr) << c.id;
        EXPECT_EQ(std::string(static_cast<const char*>(picture->GetTextureFileName())), c.texture) << c.id;
        EXPECT_EQ(picture->GetIsVisible(), c.visible) << c.id;
    }
}

} // namespace
