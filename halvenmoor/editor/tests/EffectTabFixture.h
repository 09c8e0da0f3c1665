#pragma once
// The trigger screen on its effect tab, with stand-ins for the program's
// calamity and file lists and a scenario of three players.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TriggerScreenFixture.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSText.h"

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
    // After a row's controls are set: the composed name in the name box and,
    // once committed, in the record.
    void ExpectComposedName(const std::string& expected)
    {
        tab->UpdateDefaultName();
        EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(screen->GetNameEditBox()))), expected);
        ZVSMEffect* e = tab->GetRecord();
        ASSERT_NE(e, nullptr);
        screen->ApplyChanges();
        EXPECT_STREQ(static_cast<const char*>(e->mName), expected.c_str());
    }
    // Each row of a family's table: a new effect authored (the row's
    // controls set), committed and checked; then the scenario saved, read
    // back and every effect checked again.
    template <class Row>
    void AuthorSaveAndReload(const Row* rows, size_t count, const std::function<ZVSMEffect&(const Row&)>& author,
                             const std::function<void(const Row&, const ZVSMEffect&)>& check)
    {
        std::vector<uint32_t> made;
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            ZVSMEffect& e = author(rows[i]);
            Pump();
            screen->ApplyChanges();
            check(rows[i], e);
            made.push_back(scenario->GetEffectIndex(&e));
        }
        const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("reloaded row " + std::to_string(i));
            const ZVSMEffect* e = again->GetEffect(made[i]);
            ASSERT_NE(e, nullptr);
            check(rows[i], *e);
        }
    }
    ZVSETSEffect* tab = nullptr;
};
