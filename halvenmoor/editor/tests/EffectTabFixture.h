#pragma once
// The trigger screen on its effect tab, with stand-ins for the program's
// calamity and file lists and a scenario of three players.

#include "TriggerScreenFixture.h"
#include "halvenmoor/editor/ZVSETSEffect.h"

class EffectTabTest : public TriggerScreenFixture {
public:
    void SetUp() override
    {
        TriggerScreenFixture::SetUp();
        ZVSETSEffect::sPlayerCount = [] { return 3u; };
        ZVSETSEffect::sCalamityChoices = [] {
            return std::vector<std::pair<uint32_t, UWideString>>{{4, UWideString("Plague")}, {9, UWideString("Fire")}};
        };
        ZVSETSEffect::sFileChoices = [](const char*, const char*) {
            return std::vector<UWideString>{UWideString("rain"), UWideString("snow")};
        };
        tab = dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect));
        ASSERT_NE(tab, nullptr);
    }
    void TearDown() override
    {
        ZVSETSEffect::sPlayerCount = nullptr;
        ZVSETSEffect::sCalamityChoices = nullptr;
        ZVSETSEffect::sFileChoices = nullptr;
        TriggerScreenFixture::TearDown();
    }
    ZVSMEffect& OpenEffect()
    {
        OpenPage();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
        Fire(kzvTSNewButton, 1008);
        return *scenario->mEffects[ZVScenarioManager::kBuiltInEffects + tab->mSelection];
    }
    ZVSETSEffectControls& panel() { return tab->GetControls(); }
    ZVSETSEffect* tab = nullptr;
};
