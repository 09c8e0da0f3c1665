// The status box's attribute buttons show the owner's improvement levels
// of their categories, for the local player's own units only.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/tests/UIControlFixture.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/units/RTSUnit.h"

namespace {

// RTSUnit leaves these two player hooks to its derived classes; empty bodies are enough for a unit
// that never joins a player.
struct AnyUnit : RTSUnit {
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

// Builds a status box with a full set of attribute buttons, whose subject is whatever view holds
// when the box asks. Tests change view and then call SetUnit or RefreshValues.
struct StatusBoxLevels : uitest::ControlFixture {
    uitest::Fonts fonts;
    ZVHUDStatusSubject view;
    AnyUnit unit;
    std::unique_ptr<ZVUIFMGStatusBox> box;
    std::vector<ZVUIFMGAttribute*> buttons;

    void SetUp() override
    {
        Open(16);
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        // The reference is given up at once though the pointer is used below, so the font has to
        // be kept alive elsewhere while the buttons are made.
        font->Dereference();
        box = std::make_unique<ZVUIFMGStatusBox>(form.get());
        for (unsigned long i = 0; i < kzvuifmgsbMaxAttributes; ++i) {
            const auto top = static_cast<float>(20 * i);
            // Buttons are stacked 20 apart and 18 high, so they do not overlap.
            auto& b = Make<ZVUIFMGAttribute>(font, form.get(), GERectangle(0.0f, top, 60.0f, top + 18.0f), i, 32 + i,
                                             GEColor(1.0f, 1.0f, 1.0f), 0, 2);
            Add(b);
            box->mAttributeButtons[i] = &b;
            buttons.push_back(&b);
        }
        view.mExists = view.mLive = view.mFull = true;
        view.mAttack.mBase = 5;
        view.mSpeed.mBase = 1.0f;
        ZVStatusSubjectHook() = [this](const ZVHUDStatusRequest&, ZVHUDStatusSubject& out) { out = view; };
    }
    void TearDown() override
    {
        // The hook is global and captures this fixture, so it is cleared first. The box then lets
        // go of its unit and is destroyed before the base class takes down the form it was built
        // on.
        ZVStatusSubjectHook() = nullptr;
        if (box) box->SetUnit(nullptr);
        box.reset();
        uitest::ControlFixture::TearDown();
    }
    std::vector<int32_t> Levels() const
    {
        std::vector<int32_t> out;
        // Only the buttons the box uses for this unit are read, which may be fewer than were made.
        for (uint32_t i = 0; i < box->GetAttributeCount(); ++i) out.push_back(buttons[i]->GetDisplayValue());
        return out;
    }
};

TEST_F(StatusBoxLevels, OwnUnitsShowTheLevelOfEachButtonsCategory)
{
    view.mOwnedByLocal = true;
    box->SetUnit(&unit);
    ASSERT_GE(box->GetAttributeCount(), 2u);
    std::vector<uint32_t> categories;
    // Categories are read after SetUnit, once the box has settled which attributes it shows.
    for (uint32_t i = 0; i < box->GetAttributeCount(); ++i) categories.push_back(buttons[i]->GetCategory());
    // Levels by category: 3 for the first button's, 1 for the second's.
    view.mImprovementLevels.fill(0);
    view.mImprovementLevels[categories[0]] = 3;
    // If both buttons share a category, writing 1 would overwrite the 3 just stored. The level is
    // then left alone, and the second button is expected to show 3 as well.
    if (categories[1] != categories[0]) view.mImprovementLevels[categories[1]] = 1;
    // Clearing the flags first means that a dirty button afterwards was marked by RefreshValues
    // and not by SetUnit.
    for (ZVUIFMGAttribute* b : buttons) b->SetDirty(false);
    box->RefreshValues(&unit);
    EXPECT_EQ(buttons[0]->GetDisplayValue(), 3);
    EXPECT_EQ(buttons[1]->GetDisplayValue(), categories[1] != categories[0] ? 1 : 3);
    EXPECT_TRUE(buttons[0]->GetIsDirty());

    // The same levels again redraw nothing.
    for (ZVUIFMGAttribute* b : buttons) b->SetDirty(false);
    // A refresh has to compare with the value already shown, or each one would cause a redraw.
    box->RefreshValues(&unit);
    for (uint32_t i = 0; i < box->GetAttributeCount(); ++i) EXPECT_FALSE(buttons[i]->GetIsDirty()) << i;

    // A negative level (no upgrade record) shows nothing.
    view.mImprovementLevels[categories[0]] = -1;
    box->RefreshValues(&unit);
    EXPECT_EQ(buttons[0]->GetDisplayValue(), 0);
}

TEST_F(StatusBoxLevels, OtherPlayersUnitsShowNoLevels)
{
    view.mOwnedByLocal = false;
    // Each category has level 4, so the zeros expected below can come only from the unit not being
    // the local player's.
    view.mImprovementLevels.fill(4);
    box->SetUnit(&unit);
    box->RefreshValues(&unit);
    for (int32_t level : Levels()) EXPECT_EQ(level, 0);
}

} // namespace
