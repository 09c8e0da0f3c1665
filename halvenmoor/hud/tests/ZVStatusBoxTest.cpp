// The status box's attribute rows over scripted unit views.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/tests/UIControlFixture.h"
#include "halvenmoor/hud/ZVUICPortrait.h"

#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/units/RTSUnit.h"

namespace {

// Both hooks are empty, so a test unit needs no player around it.
struct AnyUnit : RTSUnit {
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

// The hook copies view whenever the box asks for its subject, so a test edits view first and then
// calls SetUnit or RefreshValues; an edit without such a call does not reach the box. The box is
// built on a null form and given no controls, so these tests read the computed positions and texts
// instead of widgets.
struct StatusBox : ::testing::Test {
    ZVHUDStatusSubject view;
    AnyUnit unit;
    ZVUIFMGStatusBox box{nullptr};

    void SetUp() override
    {
        view.mExists = true;
        view.mFull = true;
        // The hook is shared by the whole program and this one captures the fixture, so TearDown
        // has to clear it before the fixture goes. The check on mUnit also makes a test fail if
        // the box asks about any other unit, or about null.
        ZVStatusSubjectHook() = [this](const ZVHUDStatusRequest& r, ZVHUDStatusSubject& out) {
            EXPECT_EQ(r.mUnit, &unit);
            out = view;
        };
    }
    void TearDown() override { ZVStatusSubjectHook() = nullptr; }
    // Entry k is the button position of attribute kind k, or -1 when that kind has no button. The
    // list is therefore read by kind and not in display order: a 5 at entry 4 puts kind 4 on the
    // sixth button.
    std::vector<int32_t> Indexes() const
    {
        std::vector<int32_t> out;
        for (uint32_t k = 0; k < kzvStatusAttributeKinds; ++k) out.push_back(box.GetAttributeIndex(k));
        return out;
    }
    // Asks for twelve attributes: attack, speed, nine through the class flags and one through the
    // first capacity. Range gets its row from a flag, as no range value is set here.
    void EveryAttribute()
    {
        view.mAttack.mBase = 5;
        view.mSpeed.mBase = 1.2f;
        for (int flag : {13, 14, 15, 16, 17, 18, 19, 20, 21}) view.mClassFlags.set(size_t(flag));
        view.mFirstCapacity = 4;
    }
};

TEST_F(StatusBox, TwelveAttributesAreCutToTheNineButtons)
{
    EveryAttribute();
    view.mResourceType = 3;
    view.mResourceAmount = 5;
    box.SetUnit(&unit);
    // Twelve wanted on nine buttons leaves three kinds without a place. With the two kinds this
    // unit does not ask for, they make the five entries of -1 in the list below.
    EXPECT_EQ(box.GetAttributeCount(), kzvuifmgsbMaxAttributes);
    // Attack, range, speed, category 0, category 12, then armour 1, 3, 2, 4.
    EXPECT_EQ(Indexes(), (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7, 8, -1, -1, 4, -1, -1, -1}));
    EXPECT_FALSE(box.GetResourceShown()) << "no button is left for the resource";
}

TEST_F(StatusBox, NineAttributesFillEveryButton)
{
    EveryAttribute();
    // Dropping two flags and the capacity leaves 12 - 3 = 9, exactly the limit, so nothing is cut
    // and the last row lands on button 8.
    view.mClassFlags.reset(13);
    view.mClassFlags.reset(14);
    view.mFirstCapacity = 0;
    box.SetUnit(&unit);
    EXPECT_EQ(box.GetAttributeCount(), 9u);
    EXPECT_EQ(box.GetAttributeIndex(9), 8) << "armour 5 last";
}

TEST_F(StatusBox, AHolderWithoutItsUnitShowsNoFightingValues)
{
    EveryAttribute();
    // For this class with no live held unit, kinds 0 to 3 lose their buttons. Kind 10 stays and
    // moves up to button 0, because positions are packed again and leave no gaps.
    view.mClassID = 507;
    box.SetUnit(&unit);
    for (uint32_t k : {0u, 1u, 2u, 3u}) EXPECT_EQ(box.GetAttributeIndex(k), -1) << k;
    EXPECT_EQ(box.GetAttributeIndex(10), 0);
    view.mHeldAlive = true;
    // The box works from its last copy of view, so the change to mHeldAlive counts once SetUnit
    // has read it again.
    box.SetUnit(&unit);
    EXPECT_EQ(box.GetAttributeIndex(0), 0);
}

TEST_F(StatusBox, ACarriedResourceTakesTheButtonAfterTheLastAttribute)
{
    // The attack is the one attribute and takes button 0, which is why the resource is looked for
    // on button 1.
    view.mAttack.mBase = 3;
    view.mKind = 6; // a land citizen
    view.mCarryCapacity = 10;
    box.SetUnit(&unit);
    EXPECT_FALSE(box.GetResourceShown());
    view.mResourceType = 4;
    view.mResourceAmount = 7.6f;
    // RefreshValues alone must make the row come and go, since a unit loads and unloads while it
    // stays selected.
    box.RefreshValues(&unit);
    ASSERT_TRUE(box.GetResourceShown());
    // The amount 7.6 is cut to 7; the rounding used for attribute values would have given 8.
    EXPECT_EQ(box.GetValueText(1), "7/10");
    EXPECT_EQ(box.GetAttributeCount(), 1u) << "the resource is not counted";

    view.mResourceAmount = 0;
    box.RefreshValues(&unit);
    EXPECT_FALSE(box.GetResourceShown());
    // The text has to be emptied along with the row, or the old amount would stay on the button.
    EXPECT_EQ(box.GetValueText(1), "");

    // Not a citizen: the world's entry, marked, or the amount.
    view.mKind = 4;
    view.mResourceAmount = 20;
    view.mHasWorldEntry = true;
    view.mWorldEntry = 3;
    box.RefreshValues(&unit);
    // The world's entry 3 takes precedence over the amount 20.
    EXPECT_EQ(box.GetValueText(1), "3*");
    view.mHasWorldEntry = false;
    box.RefreshValues(&unit);
    // The capacity is still 10, yet no "/10" follows, as that form was tied to the citizen kind
    // set above.
    EXPECT_EQ(box.GetValueText(1), "20");
}

TEST_F(StatusBox, ValuesRoundHalfUpWithTheUpgradesBias)
{
    struct Case {
        ZVHUDStatusValue value;
        float scale;
        int32_t shown;
    };
    // The rows fit this sum: first number plus second minus third, times the scale, then 0.5 added
    // and the fraction dropped. {2, 2.5, 2} gives 2.5 and shows 3. {0.25, 0.3, 0.25} at scale 10
    // gives 3.0 and shows 3. In {3, 2.5, 3} the difference is negative, so 2.5 becomes 2.4999 and
    // shows 2.
    const Case cases[] = {
        {{2.5f, 0, 0}, 1, 3},         // exactly half: up
        {{2, 2.5f, 2}, 1, 3},         // half after the upgrade difference
        {{3, 2.5f, 3}, 1, 2},         // a downgrade to x.5 rounds with -0.0001
        {{1, 1.4f, 1}, 1, 1},
        {{0.25f, 0.3f, 0.25f}, 10, 3}, // 2.5 + 0.5 tenths
        {{0, 0, 0}, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVStatusRound(c.value, c.scale), c.shown) << c.value.mBase << " " << c.value.mUpgraded;
}

TEST_F(StatusBox, ValueTextsFollowTheirSources)
{
    view.mAttack = {4, 6, 4};
    view.mClassFlags.set(21);
    view.mRange = {5, 5, 5};
    // Speeds are shown times 20, so 1.5 reads as 30.
    view.mSpeed = {1.5f, 1.5f, 1.5f};
    view.mMaxVelocity = 1.5f;
    view.mClassFlags.set(15);
    view.mArmour[0] = {2, 3, 2};
    view.mSecondCapacity = 6;
    view.mCurrentCount = 2;
    box.SetUnit(&unit);
    // Attack 4 + 2, range 5, speed 30, armour 3, capacity 2/6.
    EXPECT_EQ(box.GetValueText(0), "6");
    EXPECT_EQ(box.GetValueText(1), "5");
    EXPECT_EQ(box.GetValueText(2), "30");
    EXPECT_EQ(box.GetValueText(3), "3");
    EXPECT_EQ(box.GetValueText(4), "2/6");

    // A live unit: its current figures.
    view.mLive = true;
    view.mAttackModified = true;
    view.mCurrentAttack = 8.5f;
    view.mCurrentSpeed = 1.26f;
    view.mSecondStateFlag = true;
    view.mCurrentRange = 6.4f;
    box.RefreshValues(&unit);
    EXPECT_EQ(box.GetValueText(0), "9");
    EXPECT_EQ(box.GetValueText(1), "6");
    EXPECT_EQ(box.GetValueText(2), "25");
}

TEST_F(StatusBox, NoUnitPlacesNothing)
{
    EveryAttribute();
    // The box is filled first so that clearing it has something to remove. The hook would report a
    // request for null, so the empty case must be settled without asking it.
    box.SetUnit(&unit);
    box.SetUnit(nullptr);
    EXPECT_EQ(box.GetAttributeCount(), 0u);
    EXPECT_EQ(Indexes(), std::vector<int32_t>(kzvStatusAttributeKinds, -1));
}



// The box's single controls: name, civilisation, portrait and both bars.
struct StatusBoxControls : uitest::ControlFixture {
    uitest::Fonts fonts;
    ZVHUDStatusSubject view;
    AnyUnit unit;
    std::unique_ptr<ZVUIFMGStatusBox> box;
    UITextLabel* name = nullptr;
    UITextLabel* civilisation = nullptr;
    UIStatusBar* hitPoints = nullptr;
    UIStatusBar* reserve = nullptr;
    ZVUICPortrait* portrait = nullptr;

    // Each test calls this itself, as the control pointers and the box are null until then.
    void Build()
    {
        Open(16);
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        // The reference is given back at once although font is used below, so this relies on the
        // font store keeping the font alive.
        font->Dereference();
        name = &Make<UITextLabel>(font, 30, GERectangle(0, 0, 100, 14), form.get(), 0, 0, 0, 0, 0);
        civilisation = &Make<UITextLabel>(font, 31, GERectangle(0, 16, 100, 30), form.get(), 0, 1, 0, 0, 0);
        hitPoints = &Make<UIStatusBar>(43, GERectangle(0, 32, 100, 40), form.get(), 2, 0, 0, 0);
        reserve = &Make<UIStatusBar>(68, GERectangle(0, 42, 100, 50), form.get(), 3, 0, 0, 0);
        portrait = &Make<ZVUICPortrait>(form.get(), GERectangle(0, 52, 40, 92), 42, 4);
        box = std::make_unique<ZVUIFMGStatusBox>(form.get());
        box->mNameLabel = name;
        box->mCivilizationLabel = civilisation;
        box->mHitPointBar = hitPoints;
        box->mReserveBar = reserve;
        box->mPortrait = portrait;
        view.mExists = view.mLive = view.mFull = true;
        view.mName = "Villager";
        view.mCivilizationName = "Northmarch";
        view.mOwnerNumber = 1;
        view.mHitPointBar = view.mHitPointText = true;
        view.mHitPoints = 12.5f;
        view.mMaxHitPoints = 25.0f;
        // Unlike the hook of the other fixture, this one does not check the unit, because one test
        // shows a second unit.
        ZVStatusSubjectHook() = [this](const ZVHUDStatusRequest&, ZVHUDStatusSubject& out) { out = view; };
    }
    void TearDown() override
    {
        ZVStatusSubjectHook() = nullptr;
        // The portrait holds a reference to the unit shown, so it must let go while the unit and
        // the controls still exist; then the box goes, and the base fixture last. The test on box
        // covers a test that built none.
        if (box) box->SetUnit(nullptr);
        box.reset();
        uitest::ControlFixture::TearDown();
    }
    static std::string Text(const UITextLabel* label)
    {
        UWideString text;
        // A label without lines reads as an empty string; otherwise the first line alone is read.
        if (label->GetLineCount() > 0) label->GetText(text, 0);
        return static_cast<const char*>(text);
    }
};

TEST_F(StatusBoxControls, NameCivilisationBarsAndPortraitFollowTheUnit)
{
    Build();
    view.mReserveKind = kzvReserveTimed;
    view.mReserveValue = 29.6f;
    view.mReserveMaximum = 60.0f;
    box->SetUnit(&unit);
    EXPECT_EQ(Text(name), "Villager");
    EXPECT_EQ(Text(civilisation), "Northmarch");
    for (UIControl* c : std::initializer_list<UIControl*>{name, civilisation, hitPoints, reserve, portrait})
        EXPECT_EQ(c->GetDisplayMode(), 1u) << c->GetId();
    EXPECT_EQ(hitPoints->GetMaxRange(), 25);
    // The bar takes whole numbers, so 12.5 of 25 becomes 13, in step with the text below; the
    // reserve's 29.6 likewise shows as 30.
    EXPECT_EQ(hitPoints->GetCurrentRangeValue(), 13) << "half up";
    EXPECT_EQ(box->GetHitPointText(), "13/25");
    EXPECT_EQ(box->GetReserveText(), "30/60");
    EXPECT_EQ(portrait->GetUnit(), &unit);

    // A refresh rewrites only what changed.
    view.mHitPoints = 7.0f;
    view.mName = "Villager (idle)";
    box->RefreshValues(&unit);
    EXPECT_EQ(box->GetHitPointText(), "7/25");
    EXPECT_EQ(hitPoints->GetCurrentRangeValue(), 7);
    EXPECT_EQ(Text(name), "Villager (idle)");

    // Nature's units name no civilisation; units without a reserve or
    // whose class hides the bar show neither bar.
    view.mOwnerNumber = 0;
    view.mReserveKind = kzvReserveNone;
    view.mHitPointBar = false;
    box->SetUnit(&unit);
    EXPECT_EQ(civilisation->GetDisplayMode(), 0u);
    EXPECT_EQ(reserve->GetDisplayMode(), 0u);
    EXPECT_EQ(hitPoints->GetDisplayMode(), 0u);
    // mHitPointText is still true here, so hiding the bar is enough to empty its text.
    EXPECT_EQ(box->GetHitPointText(), "");

    // No unit: everything hidden, the portrait empty.
    box->SetUnit(nullptr);
    for (UIControl* c : std::initializer_list<UIControl*>{name, civilisation, hitPoints, reserve, portrait})
        EXPECT_EQ(c->GetDisplayMode(), 0u) << c->GetId();
    EXPECT_EQ(portrait->GetUnit(), nullptr);
}

// A unit the world removed while the box showed it (the editor deletes the
// selection shown, a unit dies in the game) leaves the portrait's the last
// reference; the portrait's release hands it back as its kind does (a
// pooled unit to its pool, not to delete).
TEST_F(StatusBoxControls, AUnitRemovedWhileShownGoesBackAsItsKindDecidesWhenTheBoxMovesOn)
{
    // The unit lives on the stack, so its last release must not delete it; the override merely
    // notes the call.
    struct PooledUnit : AnyUnit {
        bool handedBack = false;
        void OnLastReference() override { handedBack = true; }
    };
    Build();
    PooledUnit shown;
    box->SetUnit(&shown);
    ASSERT_EQ(portrait->GetUnit(), &shown);
    // The owner's removal drops the reference the unit was born with.
    shown.ReleaseReference();
    EXPECT_FALSE(shown.handedBack) << "the portrait still holds it";
    box->SetUnit(&unit);
    EXPECT_TRUE(shown.handedBack);
    EXPECT_EQ(portrait->GetUnit(), &unit);
}

TEST_F(StatusBoxControls, TheColourReachesEveryLabel)
{
    Build();
    // The three components differ, so red and blue changing places would be noticed.
    box->SetTextColor(GEColor(0.25f, 0.5f, 0.75f));
    for (const UITextLabel* label : {name, civilisation}) {
        const GEColor& c = label->GetGEText()->GetFgColor();
        EXPECT_FLOAT_EQ(c.GetRed(), 0.25f);
        EXPECT_FLOAT_EQ(c.GetBlue(), 0.75f);
    }
}

// A texture of no manager: the test deletes it once no bitmap holds it.
struct IconTexture : GETexture {
    IconTexture() : GETexture(nullptr) {}
    ~IconTexture() override = default;
};

// The effect icons show the live unit's first four entries with their
// pictures and ids; a fifth entry has no icon, a unit that is not live and
// no unit hide them all.
TEST_F(StatusBoxControls, EffectIconsFollowTheUnitsFirstFourEntries)
{
    Build();
    std::array<UIButton*, kzvStatusEffectIcons> icons{};
    for (unsigned long i = 0; i < kzvStatusEffectIcons; ++i) {
        const GERectangle r(float(50 + 20 * i), 52.0f, float(66 + 20 * i), 68.0f);
        icons[i] = &Make<UIButton>(424 + i, nullptr, nullptr, nullptr, r, form.get(), 5 + i, 0, 0, 0, false);
        box->mEffectIcons[i] = icons[i];
    }
    std::vector<IconTexture*> textures;
    for (int i = 0; i < 5; ++i) textures.push_back(new IconTexture);
    // One and three entries leave some icons hidden, while five exceeds the four icons and must
    // simply light them all.
    for (int shown : {1, 3, 5}) {
        view.mEffectIcons.clear();
        for (int i = 0; i < shown; ++i) view.mEffectIcons.push_back({textures[size_t(i)], {100 + i, 200 + i}});
        box->SetUnit(&unit);
        for (uint32_t i = 0; i < kzvStatusEffectIcons; ++i) {
            const bool on = int(i) < shown;
            EXPECT_EQ(icons[i]->GetDisplayMode(), on ? 1u : 0u) << shown << " " << i;
            if (!on) continue;
            ASSERT_NE(icons[i]->GetNormalBitmap(), nullptr);
            EXPECT_EQ(icons[i]->GetNormalBitmap()->GetTexture(), textures[i]);
            EXPECT_EQ(box->GetEffectIconIds(i)[0], int32_t(100 + i));
            EXPECT_EQ(box->GetEffectIconIds(i)[1], int32_t(200 + i));
        }
    }
    // A refresh with the same entries keeps the pictures it made.
    const GEBitmap* first = icons[0]->GetNormalBitmap();
    box->RefreshValues(&unit);
    EXPECT_EQ(icons[0]->GetNormalBitmap(), first);
    view.mLive = false;
    box->RefreshValues(&unit);
    for (UIButton* icon : icons) EXPECT_EQ(icon->GetDisplayMode(), 0u);
    view.mLive = true;
    // Shows the icons again first, so that hiding them for null is really tested.
    box->SetUnit(&unit);
    box->SetUnit(nullptr);
    for (UIButton* icon : icons) EXPECT_EQ(icon->GetDisplayMode(), 0u);
    // The buttons' bitmaps refer to the textures, so they are dropped before the textures are
    // deleted.
    for (UIButton* icon : icons) icon->SetNormalBitmap(nullptr);
    for (IconTexture* t : textures) delete t;
}

} // namespace
