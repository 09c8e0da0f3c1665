// The status box's effect icons: the unit's spell-icon list, a calamity by
// its class's button, an area effect by its template's button, in the
// list's order; entries without a loaded picture are left out.

#include <gtest/gtest.h>

#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/hud/ZVHUDStatusIcons.h"
#include "halvenmoor/hud/tests/ZVHUDTestSupport.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

class StatusIcons : public ::testing::Test {
protected:
    void SetUp() override
    {
        textures.Load();
        // Button 0 shows icon_a, button 1 icon_b; only button 1's pictures
        // are loaded.
        ZVButtonObjectMedia::Get(1)->LoadTextures();
        ZVCalamityClass calamity(23, 0.0f, 0);
        calamity.mButtonRow = 1;
        ZVCalamityManager::GetSingleton().SetCalamityClass(calamity);
        ZVCalamityClass plain(24, 0.0f, 0); // names no button
        ZVCalamityManager::GetSingleton().SetCalamityClass(plain);
        mZones = new ZVZoneManager();
        gWorld.SetZoneManager(mZones);
        ZVAreaEffectTemplate aura;
        aura.mID = 51;
        aura.mButton = 1;
        mZones->AddAreaEffectTemplate(aura);
        ZVAreaEffectTemplate dark = aura;
        dark.mID = 52;
        dark.mButton = 0; // button 0 means none
        mZones->AddAreaEffectTemplate(dark);
    }
    void TearDown() override
    {
        gWorld.SetZoneManager(nullptr);
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        ZVButtonObjectMedia::Get(1)->UnloadTextures();
    }

    hudtest::ButtonTextures textures;
    ZVZoneManager* mZones = nullptr;
};

} // namespace

TEST_F(StatusIcons, TheButtonsOfTheListedCalamitiesAndAreaEffects)
{
    ZVButtonObjectMedia* shown = ZVButtonObjectMedia::Get(1);
    struct Case {
        int32_t calamity, areaEffect;
        const ZVButtonObjectMedia* button;
    };
    for (const Case c : {Case{23, 0, shown}, Case{0, 51, shown}, Case{24, 0, nullptr}, Case{0, 52, nullptr},
                         Case{99, 0, nullptr}, Case{0, 999, nullptr}, Case{0, 0, nullptr}, Case{-3, 51, nullptr}}) {
        EXPECT_EQ(ZVStatusIconButton(c.calamity, c.areaEffect), c.button) << c.calamity << " " << c.areaEffect;
    }
    ZVUnit unit;
    unit.mSpellIcons = {{0, 52, 1}, {0, 51, 2}, {24, 0, 1}, {23, 0, 1}, {0, 51, 0}};
    std::vector<ZVHUDStatusEffectIcon> icons(3); // replaced, not added to
    ZVCollectStatusEffectIcons(unit, icons);
    ASSERT_EQ(icons.size(), 2u);
    const GETexture* picture = shown->GetTexture(ZVButtonObjectMedia::kIcon);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(icons[0].mTexture, picture);
    EXPECT_EQ(icons[0].mIds, (std::array<int32_t, 2>{0, 51}));
    EXPECT_EQ(icons[1].mIds, (std::array<int32_t, 2>{23, 0}));
    // A button whose pictures are not loaded shows nothing.
    shown->UnloadTextures();
    ZVCollectStatusEffectIcons(unit, icons);
    EXPECT_TRUE(icons.empty());
    shown->LoadTextures();
}
