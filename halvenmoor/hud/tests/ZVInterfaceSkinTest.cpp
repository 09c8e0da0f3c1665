#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMainGameEvents.h"
#include "halvenmoor/hud/ZVInterfaceSkinTable.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

using namespace uitest;

namespace {

// The colours the form gives the main group's texts.
class ColourPanels : public ZVUIMainGamePanels {
public:
    explicit ColourPanels(std::vector<GEColor>& colours) : mColours(colours) {}
    void SetTextColor(const GEColor& colour) override { mColours.push_back(colour); }

private:
    std::vector<GEColor>& mColours;
};

ZVTableRecord Skin(const std::string& title, const std::string& texture)
{
    ZVTableRecord record(ZVInterfaceSkinTableInfo().mLayout);
    record.SetText(kzvSkinTitleOffset, kzvSkinTitleWidth, title);
    record.SetText(kzvSkinTextureOffset, kzvSkinTextureWidth, texture);
    return record;
}

// The in-game form with pictures 100, 102, 115, 116 and 119 of the HUD and
// 120 outside it, the skins' textures on the display, and a local player
// whose tech tree names a skin.
struct SkinFixture : ::testing::Test {
    Display display;
    Devices devices;
    GEStubScreen screen;
    GETextureManager textures;
    std::vector<GETexture*> made;
    ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::unique_ptr<ZVUIFMainGame> form;
    std::vector<GEColor> colours;
    std::vector<bool> locks;
    bool hasPlayer = true;
    int32_t skin = 0;
    bool darkText = false;

    GETexture* Texture(const std::string& name)
    {
        auto* surface = new GEStubSurface(&screen, 64, 64, 0, true);
        GETexture* t = textures.MakeTexture(surface);
        surface->Dereference();
        t->Reference();
        made.push_back(t);
        display.engineTextures[name] = t;
        return t;
    }
    void SetUp() override
    {
        for (const char* name : {"textures\\hudskin0a", "textures\\hudskin0b", "textures\\hudskin1a", "textures\\hudskin1b"})
            Texture(name);
        ZVInterfaceSkinTable().Assign({Skin("Dark Stone", "textures\\hudskin0"), Skin("Light", "textures\\hudskin1"),
                                       Skin("Lost", "textures\\nothing")});
        form = std::make_unique<ZVUIFMainGame>(&manager, 400, 12);
        form->SetRectangle(GERectangle(0, 0, 799, 599));
        for (unsigned long id : {100ul, 102ul, 115ul, 116ul, 119ul, 120ul})
            form->AddBackground(new UIBitmapBackground(id, "textures\\hudskin0a", false, GERectangle(0, 0, 64, 64),
                                                       UILayoutUtility(), form.get(), 0, true));
        form->SetPanels(new ColourPanels(colours));
        form->GetHooks().localInterfaceSkin = [this](bool lockWorld, int32_t& s, bool& dark) {
            locks.push_back(lockWorld);
            s = skin;
            dark = darkText;
            return hasPlayer;
        };
        // Opening the form applies the local player's skin (0 here).
        manager.Push(form.get(), false);
        locks.clear();
        colours.clear();
    }
    void TearDown() override
    {
        manager.PopAll();
        form.reset();
        ZVInterfaceSkinTable().Clear();
        for (GETexture* t : made) t->Dereference();
    }
    // The texture a picture draws in place of its file's, or null.
    GETexture* Shown(unsigned long id) const
    {
        auto* picture = dynamic_cast<UIBitmapBackground*>(form->GetBackgroundByID(id));
        return picture != nullptr && picture->GetBitmap() != nullptr ? picture->GetBitmap()->GetTexture() : nullptr;
    }
    GETexture* Named(const char* name) { return display.engineTextures[name]; }
};

bool Same(const GEColor& a, const GEColor& b)
{
    return a.GetRed() == b.GetRed() && a.GetGreen() == b.GetGreen() && a.GetBlue() == b.GetBlue();
}

// Each skin puts its "a" texture on the HUD's pictures and its "b" texture
// on 115 and 116; a skin whose textures are missing, or an index the table
// does not hold, leaves the pictures as the skin before made them. The text
// is black only for a skin with dark text.
TEST_F(SkinFixture, TheSkinGoesOnTheHudPicturesAndSetsTheTextColour)
{
    struct Case {
        int32_t skin;
        bool dark;
        const char* panels; // on 100, 102 and 119
        const char* frames; // on 115 and 116
    };
    const Case cases[] = {
        {1, true, "textures\\hudskin1a", "textures\\hudskin1b"},
        {0, false, "textures\\hudskin0a", "textures\\hudskin0b"},
        {2, true, "textures\\hudskin0a", "textures\\hudskin0b"},  // its textures are missing
        {7, false, "textures\\hudskin0a", "textures\\hudskin0b"}, // no such skin
        {-1, false, "textures\\hudskin0a", "textures\\hudskin0b"},
    };
    EXPECT_EQ(ZVUIFMainGame(&manager, 400, 12).GetInterfaceSkin(), -1) << "before the first";
    EXPECT_EQ(form->GetInterfaceSkin(), 0) << "applied when the form opened";
    EXPECT_EQ(Shown(100), Named("textures\\hudskin0a"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        skin = c.skin;
        darkText = c.dark;
        colours.clear();
        form->ApplyInterfaceSkin(false);
        EXPECT_EQ(form->GetInterfaceSkin(), c.skin);
        for (unsigned long id : {100ul, 102ul, 119ul}) EXPECT_EQ(Shown(id), Named(c.panels)) << id;
        for (unsigned long id : {115ul, 116ul}) EXPECT_EQ(Shown(id), Named(c.frames)) << id;
        EXPECT_EQ(Shown(120), nullptr) << "outside the HUD's pictures";
        ASSERT_EQ(colours.size(), 1u);
        EXPECT_TRUE(Same(colours[0], c.dark ? GEColor(0, 0, 0) : GEColor(1, 1, 1)));
    }
    EXPECT_EQ(locks, std::vector<bool>(std::size(cases), false));
}

// Without a local player with a tech tree, or while the form is not shown,
// nothing changes.
TEST_F(SkinFixture, NothingChangesWithoutALocalPlayerOrWhileTheFormIsHidden)
{
    skin = 1;
    darkText = true;
    hasPlayer = false;
    form->ApplyInterfaceSkin(false);
    EXPECT_EQ(form->GetInterfaceSkin(), 0);
    EXPECT_EQ(Shown(100), Named("textures\\hudskin0a"));
    EXPECT_EQ(Shown(115), Named("textures\\hudskin0b"));
    hasPlayer = true;
    skin = 0;
    manager.PopAll();
    skin = 1;
    colours.clear();
    form->ApplyInterfaceSkin(false);
    EXPECT_EQ(form->GetInterfaceSkin(), 0);
    EXPECT_EQ(Shown(100), Named("textures\\hudskin0a"));
    EXPECT_TRUE(colours.empty());
}

// The refresh message of the local player's unit classes applies the skin
// with the world read lock, and the current form is drawn again whole.
TEST_F(SkinFixture, TheRefreshMessageAppliesTheSkinAndRedrawsTheWholeWindow)
{
    clicktest::MessageRecorder recorder;
    gUIManager = &manager;
    manager.mInGameForm = form.get();
    ZVRegisterMainGameHandlers(*recorder.ui);
    skin = 1;
    recorder.ui->ProcessMessage(ZVUIMessage{kzvuiRefreshMainGame, 0, 100000});
    EXPECT_EQ(locks, std::vector<bool>{true});
    EXPECT_EQ(Shown(102), Named("textures\\hudskin1a"));
    EXPECT_EQ(Shown(116), Named("textures\\hudskin1b"));
    bool whole = false;
    for (const auto& dirty : form->GetDirtyRectangles())
        whole = whole || (dirty.mRectangle.GetLeft() <= 0 && dirty.mRectangle.GetTop() <= 0 &&
                          dirty.mRectangle.GetRight() >= 799 && dirty.mRectangle.GetBottom() >= 599);
    EXPECT_TRUE(whole);
    manager.mInGameForm = nullptr;
    gUIManager = nullptr;
}

} // namespace
