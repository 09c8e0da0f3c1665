/*
 * Fills a status box with one unit's name, bars, portrait, effect icons and attribute values.
 * SetUnit hides everything, has the hook describe the unit in a ZVHUDStatusSubject, gives each
 * attribute the unit has the next free button, and ends in RefreshValues. RefreshValues can run
 * again for the same unit: it takes a new description and rewrites only what changed. The two
 * share mAttributeIndex, which maps an attribute kind to its button or to -1, and the cached
 * texts, which must be cleared whenever a control is hidden.
 */
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/hud/ZVUIFMGImprovementButtons.h"

#include "corvane/ui/UIControlsTable.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>
#include <cstdio>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVAttributeAtlas.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"

namespace {

constexpr uint32_t kHolderClass = 507;
constexpr uint32_t kNoLinkedAttackClass = 1570;
constexpr uint32_t kLandCitizen = 6;
constexpr uint32_t kNavalCitizen = 22;

// Armour kinds 4 to 9: their class flag, normal cell and category.
struct Armour {
    uint32_t flag, cell, category, value;
};
// The row is the kind less 4, and the last number is the index into the subject's mArmour. Kind 5
// is row 1: it needs class flag 16, uses cells 10 and 11 and category 6, and reads mArmour[2].
constexpr Armour kArmour[6] = {{15, 8, 7, 0}, {16, 10, 6, 2}, {17, 12, 2, 1},
                               {19, 14, 3, 3}, {20, 16, 5, 5}, {18, 18, 4, 4}};

// The resource cells by resource type 2 to 6.
constexpr uint32_t kResourceCells[5] = {34, 32, 28, 30, 36};

std::string Number(int32_t v) { return std::to_string(v); }

std::string Pair(int32_t a, int32_t b) { return std::to_string(a) + "/" + std::to_string(b); }

// A tiny push that decides exact halves, and absorbs small float errors, before Shown rounds.
float Bias(bool atLeast) { return atLeast ? 0.0001f : -0.0001f; }

// Adds a half and cuts toward zero, so this rounds to nearest for values from 0 up.
int32_t Shown(float value) { return static_cast<int32_t>(value + 0.5f); }

} // namespace

std::function<void(const ZVHUDStatusRequest&, ZVHUDStatusSubject&)>& ZVStatusSubjectHook()
{
    // Callers assign the hook through the returned reference. Calling an empty std::function
    // throws, so each use tests it first.
    static std::function<void(const ZVHUDStatusRequest&, ZVHUDStatusSubject&)> hook;
    return hook;
}

int32_t ZVStatusRound(const ZVHUDStatusValue& v, float scale)
{
    // The result is the base plus what upgrades added. Base 10 with 12 upgraded from 10 shows 12.
    // Halves go up unless the upgrade lowered the value: base 4 with 3.5 upgraded from 5 is 2.5,
    // biased to 2.4999, and shows 2.
    const float value = scale * v.mBase + scale * (v.mUpgraded - v.mUpgradedBase);
    return Shown(value + Bias(v.mUpgraded >= v.mUpgradedBase));
}

void ZVUIFMGStatusBox::Show(uint32_t button, bool shown, uint32_t category, uint32_t normalCell)
{
    ZVUIFMGAttribute* b = mAttributeButtons[button];
    UITextLabel* label = mAttributeLabels[button];
    if (b != nullptr) {
        if (shown) {
            b->SetCategory(category);
            // A button reused for another attribute must lose the old improvement level. It is
            // marked dirty only if there was one to remove.
            if (b->GetDisplayValue() != 0) b->SetDirty(true);
            b->SetDisplayValue(0);
            b->SetAttachedLabel(label);
            // The pressed picture is the cell after the normal one, so both indexes must lie
            // inside the table.
            if (normalCell + 1 < kzvAttributeIconCount && gAttributeBitmaps[normalCell].mBitmap != nullptr) {
                const unsigned long width =
                    mForm != nullptr && mForm->GetManager() != nullptr ? mForm->GetManager()->GetWindowWidth() : 800;
                GERectangle icon;
                b->GetMarkerRectangle(icon, width, false);
                for (uint32_t cell : {normalCell, normalCell + 1}) {
                    GEBitmap* bitmap = gAttributeBitmaps[cell].mBitmap;
                    if (bitmap != nullptr)
                        bitmap->ComputeStretchedCoordsAndScale(icon, icon, gAttributeBitmaps[cell].mSource);
                }
                b->SetNormalBitmap(gAttributeBitmaps[normalCell].mBitmap);
                b->SetPressedBitmap(gAttributeBitmaps[normalCell + 1].mBitmap);
            }
        } else {
            b->SetAttachedLabel(nullptr);
        }
        b->SetDisplayMode(shown ? 1 : 0);
    }
    if (label != nullptr) label->SetDisplayMode(shown ? 1 : 0);
    // With the cached text gone, the next value counts as new even if it reads the same as the one
    // shown before hiding.
    if (!shown) mTexts[button].clear();
}

bool ZVUIFMGStatusBox::Place(uint32_t kind, uint32_t normalCell, uint32_t category)
{
    // Nine buttons: an attribute past them is left out, not written past
    // the rows.
    if (mAttributeCount >= kzvuifmgsbMaxAttributes) {
        mAttributeIndex[kind] = -1;
        return false;
    }
    // Buttons are handed out in call order without gaps. A unit with only kinds 0, 2 and 5 uses
    // buttons 0, 1 and 2, and mAttributeIndex[5] is 2.
    mAttributeIndex[kind] = static_cast<int32_t>(mAttributeCount);
    mCells[kind] = normalCell;
    Show(mAttributeCount, true, category, normalCell);
    ++mAttributeCount;
    return true;
}

void ZVUIFMGStatusBox::SetText(uint32_t button, const std::string& text)
{
    // Refreshing is cheap because an unchanged text stops here, before the button's display is
    // touched.
    if (button >= kzvuifmgsbMaxAttributes || mTexts[button] == text) return;
    mTexts[button] = text;
    if (ZVUIFMGAttribute* b = mAttributeButtons[button]) b->UpdateDisplay(UWideString(text.c_str()));
}

namespace {

void Shown(UIControl* control, bool shown)
{
    if (control != nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

// A label's first line is replaced only when it differs.
void SetLabel(UITextLabel* label, const std::string& text)
{
    if (label == nullptr) return;
    UWideString current;
    if (label->GetLineCount() > 0) label->GetText(current, 0);
    if (std::string(static_cast<const char*>(current)) != text) label->SetText(UWideString(text.c_str()));
}

long Whole(float value) { return static_cast<long>(std::floor(value + 0.5f)); }

} // namespace

void ZVUIFMGStatusBox::HideSingles()
{
    for (UIControl* c : std::initializer_list<UIControl*>{mHitPointBar, mReserveBar, mPortrait, mNameLabel,
                                                          mCivilizationLabel})
        Shown(c, false);
    // RefreshSingles compares against these texts, so they are emptied to make the next unit's
    // bars get their text even when the numbers match.
    mHitPointText.clear();
    mReserveText.clear();
}

void ZVUIFMGStatusBox::HideImprovementQueue()
{
    Shown(mQueueIndicator, false);
    for (ZVUIFMGUnitImprovementButton* button : mImprovementButtons) Shown(button, false);
}

void ZVUIFMGStatusBox::ShowImprovementQueue(const ZVHUDStatusSubject& s)
{
    if (!mInGameForm || !s.mFull || !s.mQueuesImprovements) return;
    if (mQueueIndicator != nullptr) {
        mQueueIndicator->SetStringTableID(UIControlsTable::GetUseAdvancedHelp() ? kzvQueueIndicatorAdvancedHelp
                                                                                 : kzvQueueIndicatorHelp);
        Shown(mQueueIndicator, true);
    }
    if (ZVUIFMGUnitImprovementButton* first = mImprovementButtons[0]) {
        // Both conditions are needed: an improvement is queued, and it is one the subject reports
        // as known. Otherwise the button is emptied and hidden, and the indicator keeps its own
        // help.
        const bool known = s.mQueuedImprovement != kzvNoImprovement && s.mQueuedImprovementKnown;
        first->SetImprovement(known ? s.mQueuedImprovement : kzvNoImprovement);
        Shown(first, known);
        // The improvement's button says what it is: the indicator's own
        // help gives way.
        if (known && mQueueIndicator != nullptr) mQueueIndicator->SetStringTableID(0);
    }
    if (ZVUIFMGUnitImprovementButton* second = mImprovementButtons[1]) {
        second->SetImprovement(kzvNoImprovement);
        Shown(second, false);
    }
}

void ZVUIFMGStatusBox::ShowSingles(RTSUnit* unit, const ZVHUDStatusSubject& s)
{
    Shown(mNameLabel, true);
    // Owner number 0 gets no civilization label, and RefreshSingles leaves that label's text alone
    // for the same owner.
    Shown(mCivilizationLabel, s.mOwnerNumber != 0);
    if (mHitPointBar != nullptr && s.mHitPointBar) {
        // A negative maximum is raised to 0 first, as the cast to unsigned would turn it into a
        // huge range.
        mHitPointBar->SetRange(0, static_cast<unsigned long>(std::max(0L, Whole(s.mMaxHitPoints))));
        mHitPointBar->SetCurrentRangeValue(Whole(s.mHitPoints));
        mHitPointBar->SetDirty(true);
        Shown(mHitPointBar, true);
    }
    if (mPortrait != nullptr) {
        mPortrait->SetUnit(unit);
        Shown(mPortrait, true);
    }
    // RefreshSingles repeats this condition for the bar's text, so the two must be changed
    // together. A maximum above 0 also keeps the cast below from seeing a negative number.
    if (mReserveBar != nullptr && s.mFull && s.mReserveKind != kzvReserveNone && s.mReserveMaximum > 0.0f) {
        mReserveBar->SetStatusBarColor(s.mReserveKind == kzvReserveTimed ? GEColor(1.0f, 1.0f, 0.0f)
                                                                         : GEColor(0.0f, 0.0f, 1.0f));
        mReserveBar->SetRange(0, static_cast<unsigned long>(Whole(s.mReserveMaximum)));
        mReserveBar->SetCurrentRangeValue(Whole(s.mReserveValue));
        Shown(mReserveBar, true);
    }
}

void ZVUIFMGStatusBox::RefreshSingles(const ZVHUDStatusSubject& s)
{
    SetLabel(mNameLabel, s.mName);
    if (s.mOwnerNumber != 0) SetLabel(mCivilizationLabel, s.mCivilizationName);
    if (mHitPointBar != nullptr && s.mHitPointBar && s.mHitPointText) {
        const std::string text = Pair(static_cast<int32_t>(Whole(s.mHitPoints)), static_cast<int32_t>(Whole(s.mMaxHitPoints)));
        // The bar and its text move together, and only when a rounded number changes: 24.6 of 40
        // reads "25/40", and a drop to 24.5 still rounds to 25 and updates nothing.
        if (text != mHitPointText) {
            mHitPointText = text;
            mHitPointBar->SetText(UWideString(text.c_str()), mHitPointBar->GetGEText());
            mHitPointBar->SetCurrentRangeValue(Whole(s.mHitPoints));
        }
    }
    if (mReserveBar != nullptr && s.mFull && s.mReserveKind != kzvReserveNone && s.mReserveMaximum > 0.0f) {
        const std::string text =
            Pair(static_cast<int32_t>(Whole(s.mReserveValue)), static_cast<int32_t>(Whole(s.mReserveMaximum)));
        if (text != mReserveText) {
            mReserveText = text;
            mReserveBar->SetText(UWideString(text.c_str()), mReserveBar->GetGEText());
            mReserveBar->SetCurrentRangeValue(Whole(s.mReserveValue));
        }
    }
    if (mPortrait != nullptr) mPortrait->Update();
}

void ZVUIFMGStatusBox::RefreshEffectIcons(const ZVHUDStatusSubject* s)
{
    for (uint32_t i = 0; i < kzvStatusEffectIcons; ++i) {
        UIButton* icon = mEffectIcons[i];
        if (icon == nullptr) continue;
        // A null subject, one that is not live, or a slot past the subject's list hides the icon
        // and resets its stored ids, so that no ids of an earlier unit remain.
        if (s == nullptr || !s->mLive || i >= s->mEffectIcons.size() || s->mEffectIcons[i].mTexture == nullptr) {
            Shown(icon, false);
            mEffectIconIds[i] = {};
            continue;
        }
        const ZVHUDStatusEffectIcon& entry = s->mEffectIcons[i];
        const GEBitmap* current = icon->GetNormalBitmap();
        // A new bitmap is made only when the texture differs, so repeated refreshes with the same
        // effect allocate nothing.
        if (current == nullptr || current->GetTexture() != entry.mTexture) {
            // The entry's picture stretched from its 64 x 64 source onto the icon.
            auto* bitmap = new GEBitmap;
            bitmap->SetTexture(entry.mTexture);
            const GERectangle& r = icon->GetRectangle();
            bitmap->ComputeStretchedCoordsAndScale(r, r, GERectangle(0.0f, 0.0f, 64.0f, 64.0f));
            icon->SetNormalBitmap(bitmap);
            // The icon has been given the bitmap, so the reference held since new is dropped.
            bitmap->Dereference();
            icon->SetDirty(true);
        }
        Shown(icon, true);
        mEffectIconIds[i] = entry.mIds;
    }
}

void ZVUIFMGStatusBox::SetTextColor(const GEColor& colour)
{
    std::vector<UITextLabel*> labels(mAttributeLabels.begin(), mAttributeLabels.end());
    labels.push_back(mNameLabel);
    labels.push_back(mCivilizationLabel);
    for (UITextLabel* label : labels) {
        if (label == nullptr || label->GetGEText() == nullptr) continue;
        // Starting from a copy of the label's current style changes the colour and keeps the font
        // and the rest.
        UIStyledText style(*label->GetGEText());
        style.SetFgColor(colour);
        // The shown lines and every text set later.
        label->ChangeGEText(&style);
        if (UITextObject* text = label->GetTextObject()) text->SetDefaultText(&style, false);
    }
}

// Starts from a blank box every time, so nothing of the previous unit survives. With no unit, no
// hook or a subject that does not exist, the box stays hidden and the portrait is cleared.
void ZVUIFMGStatusBox::SetUnit(RTSUnit* unit)
{
    mAttributeCount = 0;
    mResourceShown = false;
    mAttributeIndex.fill(-1);
    for (uint32_t i = 0; i < kzvuifmgsbMaxAttributes; ++i) Show(i, false, 0, 0);
    HideSingles();
    HideImprovementQueue();
    ZVHUDStatusSubject s;
    if (unit != nullptr && ZVStatusSubjectHook()) {
        // The world is held for reading only while the hook fills the subject; everything after
        // the block works from that copy.
        ZVHUDWorldRead lock;
        ZVStatusSubjectHook()({unit}, s);
    }
    if (!s.mExists) {
        if (mPortrait != nullptr) mPortrait->SetUnit(nullptr);
        RefreshEffectIcons(nullptr);
        return;
    }
    ShowSingles(unit, s);
    ShowImprovementQueue(s);

    // A holder with nobody alive inside shows none of the kinds 0 to 3, unless it counts as
    // linked, which brings back kinds 0 and 3. The kinds placed further down do not look at this.
    const bool emptyHolder = s.mClassID == kHolderClass && !s.mHeldAlive;
    const bool linked = s.mLinkedAttacker && s.mClassID != kNoLinkedAttackClass;
    // A unit counts as attacking if either its main or its secondary base attack reaches 1.
    // ValueText picks the secondary one on the same limit.
    const bool attacks = s.mAttack.mBase >= 1.0f || (s.mAttack.mBase < 1.0f && s.mSecondaryAttack.mBase >= 1.0f);
    if ((attacks && s.mKind != kNavalCitizen && !emptyHolder) || linked) Place(0, 0, 1);
    if (s.mClassFlags[21] && !emptyHolder) Place(1, 2, 11);
    if (s.mSpeed.mBase > 0.0f && !emptyHolder) Place(2, 4, 14);
    if ((s.mClassFlags[13] && !emptyHolder) || linked) Place(3, 6, 0);
    if (s.mClassFlags[14]) Place(10, 20, 12);
    mAttributeIndex[11] = -1;
    // Counts the attributes up to the end of the armour kinds. It grows only when Place succeeds,
    // so it matches mAttributeCount when it is copied back after the loop.
    mArmorAttributeCount = mAttributeCount;
    for (uint32_t k = 0; k < 6; ++k)
        if (s.mClassFlags[kArmour[k].flag] && Place(4 + k, kArmour[k].cell, kArmour[k].category)) ++mArmorAttributeCount;
    mAttributeCount = mArmorAttributeCount;
    if ((s.mFirstCapacity >= 1 || s.mSecondCapacity >= 1) && !s.mHideCapacity) Place(12, 46, 15);
    // Runs last because it writes texts through mAttributeIndex and puts a carried resource on the
    // button after the final attribute.
    RefreshValues(unit);
}

// Turns one attribute kind into its text, preferring current values for a live unit and base plus
// upgrades otherwise. A kind without a value gives an empty string.
std::string ZVUIFMGStatusBox::ValueText(uint32_t kind, const ZVHUDStatusSubject& s) const
{
    const bool holder = s.mClassID == kHolderClass && s.mHeldAlive;
    const bool second = holder || s.mLinkedAttacker;
    switch (kind) {
    case 0: {
        if (s.mLive && s.mAttackModified) return Number(static_cast<int32_t>(s.mCurrentAttack + 0.5f));
        // A live unit that holds someone or has a linked attacker shows the second set of attack
        // values in place of its own.
        const bool fromSecond = s.mLive && second;
        const ZVHUDStatusValue& attack = fromSecond ? s.mSecondAttack : s.mAttack;
        const ZVHUDStatusValue& secondary = fromSecond ? s.mSecondSecondaryAttack : s.mSecondaryAttack;
        ZVHUDStatusValue v = attack.mBase < 1.0f ? secondary : attack;
        if (s.mLive && !fromSecond) {
            // The bonus applies to the upgraded attack but is added to the base, because
            // ZVStatusRound adds the upgrade afterwards. Base 10, upgraded 12 from 10 and factor
            // 0.5: own is 12, the base becomes 16, and 18 is shown.
            const float own = v.mBase + (v.mUpgraded - v.mUpgradedBase);
            v.mBase += s.mAttackBonusFactor * own;
        }
        return Number(ZVStatusRound(v));
    }
    case 1:
        if (s.mLive && s.mSecondStateFlag) return Number(static_cast<int32_t>(s.mCurrentRange + 0.5f));
        return Number(ZVStatusRound(holder ? s.mSecondRange : s.mRange));
    case 2: {
        // Speeds are shown times 20: 1.25 reads 25.
        if (s.mLive) return Number(Shown(s.mCurrentSpeed * 20.0f + 0.0001f));
        const ZVHUDStatusValue& v = s.mSpeed;
        const float value = v.mBase * 20.0f + 0.0001f + (v.mUpgraded - v.mUpgradedBase) * 20.0f;
        return Number(Shown(value + Bias(s.mMaxVelocity >= v.mBase)));
    }
    case 3: {
        const ZVHUDStatusValue& v = s.mLinkedAttacker || holder ? s.mSecondCategory0 : s.mCategory0;
        // Shown in tenths, so 0.5 reads 5.
        return Number(ZVStatusRound(v, 10.0f));
    }
    case 10: {
        const ZVHUDStatusValue& v = s.mCategory12;
        // Each part loses its fraction before the sum: base 3.9 with 2.9 upgraded from 1.1 gives 2
        // - 1 + 3 = 4, where rounding the sum of 5.7 would give 6.
        return Number(static_cast<int32_t>(v.mUpgraded) - static_cast<int32_t>(v.mUpgradedBase) +
                      static_cast<int32_t>(v.mBase));
    }
    case 12:
        if (!s.mFull) return std::string();
        // The second capacity wins when present and shows the current count against it. The first
        // one shows what is left: 3 used of 10 reads "7/10". With class flag 37 the pool is shown
        // as a single number.
        if (s.mSecondCapacity >= 1) return Pair(s.mCurrentCount, s.mSecondCapacity);
        if (!s.mClassFlags[37]) return Pair(s.mFirstCapacity - s.mUsedCapacity, s.mFirstCapacity);
        return Number(s.mPool);
    default:
        if (kind >= 4 && kind <= 9) return Number(ZVStatusRound(s.mArmour[kArmour[kind - 4].value]));
        return std::string();
    }
}

void ZVUIFMGStatusBox::RefreshImprovementLevels(const ZVHUDStatusSubject& subject)
{
    // The carried resource sits at index mAttributeCount, so the loop stops before it and it never
    // gets a level.
    for (uint32_t i = 0; i < mAttributeCount && i < kzvuifmgsbMaxAttributes; ++i) {
        ZVUIFMGAttribute* b = mAttributeButtons[i];
        if (b == nullptr || b->GetDisplayMode() == 0) continue;
        const uint32_t category = b->GetCategory();
        // A category past the end of the list, or a negative level, counts as 0.
        const int32_t level =
            category < subject.mImprovementLevels.size() ? std::max(0, subject.mImprovementLevels[category]) : 0;
        if (b->GetDisplayValue() == level) continue;
        b->SetDisplayValue(level);
        b->SetDirty(true);
    }
}

void ZVUIFMGStatusBox::RefreshValues(RTSUnit* unit)
{
    ZVHUDStatusSubject s;
    if (unit != nullptr && ZVStatusSubjectHook()) {
        ZVHUDWorldRead lock;
        ZVStatusSubjectHook()({unit}, s);
    }
    if (!s.mExists) {
        RefreshEffectIcons(nullptr);
        return;
    }
    RefreshSingles(s);
    RefreshEffectIcons(&s);
    // Kinds without a button hold -1 and are skipped.
    for (uint32_t kind = 0; kind < kzvStatusAttributeKinds; ++kind)
        if (mAttributeIndex[kind] >= 0) SetText(static_cast<uint32_t>(mAttributeIndex[kind]), ValueText(kind, s));
    // Levels are brought up to date only for units the local player owns.
    if (s.mOwnedByLocal) RefreshImprovementLevels(s);

    // The carried resource, on the button after the last attribute.
    const bool carries = s.mResourceType >= 2 && s.mResourceType <= 6 && s.mResourceAmount > 0.0f;
    if (!carries) {
        // The button is hidden once, when the unit stops carrying. mResourceButton is read only
        // while mResourceShown is true.
        if (mResourceShown) Show(mResourceButton, false, 0, 0);
        mResourceShown = false;
        return;
    }
    if (!mResourceShown) {
        // Nine attributes leave no button for it.
        if (mAttributeCount >= kzvuifmgsbMaxAttributes) return;
        mResourceButton = mAttributeCount;
        // The table starts at type 2, so type 4 takes entry 2, cell 28.
        Show(mResourceButton, true, 15, kResourceCells[s.mResourceType - 2]);
        mResourceShown = true;
    }
    std::string text;
    const auto amount = static_cast<int32_t>(s.mResourceAmount);
    // The two citizen kinds show the load against their capacity, with fractions cut: 12.7 of 20
    // reads "12/20". Others show their world entry with a star, such as "3*", or else the worked
    // amount, falling back to the carried amount when that is negative.
    if (s.mKind == kLandCitizen || s.mKind == kNavalCitizen)
        text = Pair(amount, static_cast<int32_t>(s.mCarryCapacity));
    else if (s.mHasWorldEntry)
        text = Number(s.mWorldEntry) + "*";
    else
        text = Number(s.mWorkedAmount >= 0.0f ? static_cast<int32_t>(s.mWorkedAmount) : amount);
    SetText(mResourceButton, text);
}
