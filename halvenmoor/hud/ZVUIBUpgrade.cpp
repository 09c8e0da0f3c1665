/*
 * Lets the player buy or give back levels of a unit improvement through a button. The state of the
 * category is asked afresh through Describe at each event, and only the last look, level and
 * message time are remembered, to avoid needless updates. A click ends in a ZVAUpgradeImprovement,
 * which queues itself when constructed and sends its game message later, when Execute runs. A unit
 * obtained from ZVHUDUpgradeTarget is released by the code that asked for it, while the action
 * holds a reference of its own. Copying, text drawing and dirtiness are passed on to the attached
 * label.
 */
#include "halvenmoor/hud/ZVUIBUpgrade.h"

#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"

namespace {

constexpr float kAvailableBgOpacity = 0.15f;
// The number of an entry in the world table, not the interval itself; ButtonUp looks the interval
// up at each refusal.
constexpr unsigned long kRefusalIntervalEntry = 75;

} // namespace

// ====================================================================== ZVUIBUpgrade

ZVUIBUpgrade::ZVUIBUpgrade(unsigned long id, const GE2DPoint& topLeft, long width, long height, UIForm* form,
                           unsigned long index, uint8_t mode, unsigned long widthBorderThickness)
    : UIButton(id, nullptr, nullptr, nullptr,
               GERectangle(topLeft.GetX(), topLeft.GetY(), topLeft.GetX() + static_cast<float>(width - 1),
                           topLeft.GetY() + static_cast<float>(height - 1)),
               form, index, widthBorderThickness, 0, 0, false),
      mObjectMode(mode)
{
    // The button starts in the available look, with a border opacity of 3 x 0.15 = 0.45. This has
    // to agree with mUnavailableLook starting at 0, because UpdateDisplay changes the look only
    // when that value changes.
    SetBgOpacity(kAvailableBgOpacity);
    SetBorderOpacity(3.0f * kAvailableBgOpacity);
    SetWidthBorderThickness(1);
    SetDirty(true);
    SetHeightBorderThickness(1);
    SetDirty(true);
}

ZVUIBUpgrade::~ZVUIBUpgrade() = default;

ZVHUDUpgradeView ZVUIBUpgrade::Describe() const
{
    ZVHUDUpgradeView view;
    if (mCategory != kzvNoImprovementCategory) ZVHUDDescribeUpgrade(mCategory, mObjectMode != 0, mForm, view);
    if (mCategory == kzvNoImprovementCategory) view = ZVHUDUpgradeView{};
    return view;
}

// The reason is filled in before any test, so it is there for a refusal too. The unit is handed
// out before the last test: in class mode, category 9 with a value of 1 returns false although the
// unit has been set. Callers should therefore start with a null pointer and release whatever they
// get, regardless of the result.
bool ZVUIBUpgrade::GetUpgradeTarget(RTSUnit** unit, UWideString* reason) const
{
    const ZVHUDUpgradeView view = Describe();
    if (reason != nullptr) *reason = view.mReason;
    if (!view.mHasTarget || !view.mCanImprove) return false;
    if (unit != nullptr) *unit = ZVHUDUpgradeTarget(mObjectMode != 0, mForm);
    // The categories that can be bought only once while the unit's value is 0.
    if (mObjectMode == 0 && (mCategory == 1 || mCategory == 9 || mCategory == 14))
        return view.mCategoryValue == 0.0f;
    return true;
}

// Narrower than "cannot be bought now": a category that exists but is refused gives false here and
// false from GetUpgradeTarget, and ButtonUp uses that difference to tell a refusal from a dead
// button.
bool ZVUIBUpgrade::GetIsUnavailable() const
{
    const ZVHUDUpgradeView view = Describe();
    return !view.mHasTarget || view.mUnavailable;
}

void ZVUIBUpgrade::UpdateDisplay(const UWideString& text)
{
    if (mAttachedLabel != nullptr) {
        UWideString shown;
        mAttachedLabel->GetText(shown, 0);
        // Equal text is not set again, so repeated calls do not cause a redraw.
        if (!(shown == text)) {
            mAttachedLabel->SetText(text);
            SetDirty(true);
        }
    }
    const uint8_t unavailable = GetIsUnavailable() ? 1 : 0;
    if (unavailable == mUnavailableLook) return;
    mUnavailableLook = unavailable;
    if (unavailable == 0) {
        SetBgOpacity(kAvailableBgOpacity);
        SetBorderOpacity(3.0f * kAvailableBgOpacity);
        SetWidthBorderThickness(1);
        SetHeightBorderThickness(1);
    } else {
        // The border opacity is left as it was, since the thickness drops to zero; the other
        // branch sets it again.
        SetBgOpacity(0.0f);
        SetWidthBorderThickness(0);
        SetHeightBorderThickness(0);
    }
    SetDirty(true);
}

void ZVUIBUpgrade::QueueImprovement(bool add)
{
    // Only for a target whose category exists: nothing selected, or a
    // category the target does not have, queues nothing.
    if (GetIsUnavailable()) return;
    RTSUnit* unit = ZVHUDUpgradeTarget(mObjectMode != 0, mForm);
    if (unit == nullptr) return;
    new ZVAUpgradeImprovement(unit, mCategory, add ? 1 : 0, mObjectMode == 0 ? 1 : 0);
    // The action took its own reference in its constructor, so the one from ZVHUDUpgradeTarget can
    // go at once.
    unit->ReleaseReference();
}

void ZVUIBUpgrade::ButtonDown()
{
    // An unavailable category never reaches the base class's press handling; ButtonUp likewise
    // calls the base only from the pressed state.
    if (!GetIsUnavailable()) UIButton::ButtonDown();
    if (mForm != nullptr) mForm->UpdateHelpString();
}

// Has three outcomes: a purchase with the accepting sound, a refusal with its own sound and
// perhaps a chat line, or silence when the category is unavailable.
void ZVUIBUpgrade::ButtonUp()
{
    RTSUnit* unit = nullptr;
    UWideString reason;
    const bool canBuy = GetUpgradeTarget(&unit, &reason);
    if (canBuy && unit != nullptr) {
        ZVHUDPlaySound(kzvAcceptedCommandSound);
        new ZVAUpgradeImprovement(unit, mCategory, 1, mObjectMode == 0 ? 1 : 0);
    } else if (!GetIsUnavailable()) {
        ZVHUDPlaySound(kzvRefusedCommandSound);
        const uint32_t now = TMGetTime();
        const uint32_t interval = static_cast<uint32_t>(ZVWorldTable::GetInteger(kRefusalIntervalEntry));
        // The refusal sound plays each time, but the chat line is held back until the interval has
        // passed. The unsigned subtraction survives a wrap of the clock: a last time of 4294967290
        // and a present time of 10 give 16.
        if (reason.GetLength() > 0 && now - mLastMessageTime > interval) {
            ZVHUDPostSystemChatLine(reason);
            mLastMessageTime = now;
        }
    }
    // Needed after a refusal as well, because GetUpgradeTarget may have set the unit and still
    // returned false.
    if (unit != nullptr) unit->ReleaseReference();
    if (mForm != nullptr) mForm->UpdateHelpString();
    if (mButtonState == kPressed) UIButton::ButtonUp();
}

long ZVUIBUpgrade::MouseRButtonDown()
{
    CaptureMouse();
    ButtonDown();
    return 0;
}

long ZVUIBUpgrade::MouseRButtonUp()
{
    // With the mouse captured on the press, the release can arrive from outside the button; moving
    // off before letting go cancels the return of a level.
    if (mRectangle.Contains(GetMouseLocation())) QueueImprovement(false);
    if (mForm != nullptr) mForm->UpdateHelpString();
    if (GetUpgradeTarget(nullptr, nullptr)) UIButton::ButtonUp();
    ReleaseCapturedMouse();
    RestoreLook();
    return UIControl::MouseRButtonUp();
}

void ZVUIBUpgrade::MouseOver()
{
    if (GetUpgradeTarget(nullptr, nullptr)) UIButton::MouseOver();
}

long ZVUIBUpgrade::MouseMove(const GE2DPoint& location)
{
    UITextLabel* help = mForm != nullptr ? dynamic_cast<UITextLabel*>(mForm->GetHelpTextLabel()) : nullptr;
    if (mCategory != kzvNoImprovementCategory) {
        const ZVHUDUpgradeView view = Describe();
        // The help text is rebuilt only when the level differs from the last one seen, not on each
        // movement.
        if (view.mHasTarget && view.mLevel != mLastLevel) {
            mLastLevel = view.mLevel;
            if (help != nullptr) SetHelpString(help);
        }
    } else if (help != nullptr) {
        SetHelpString(help);
    }
    return UIButton::MouseMove(location);
}

// False means that the label was left untouched. Object mode shows the text as it is, while class
// mode shows it only with advanced help on, run through a parser that is given the unit.
bool ZVUIBUpgrade::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr || mCategory == kzvNoImprovementCategory) return false;
    const ZVHUDUpgradeView view = Describe();
    if (!view.mHasTarget) return false;
    if (mObjectMode != 0) {
        label->SetText(view.mHelpText);
        return true;
    }
    if (!UIControlsTable::GetUseAdvancedHelp()) return false;
    RTSUnit* unit = ZVHUDUpgradeTarget(false, mForm);
    UITOParser parser(new ZVUITOPTechGETextParser(GetManager(), unit), new UITOPMultiLineParser());
    label->SetText(view.mHelpText, &parser);
    // The unit is held until SetText has finished, because the parser works with the plain
    // pointer.
    if (unit != nullptr) unit->ReleaseReference();
    return true;
}

long ZVUIBUpgrade::CopyData()
{
    const long result = UIButton::CopyData();
    if (result == 0 && mAttachedLabel != nullptr) {
        // The label has a rectangle of its own, so its area is reported separately. This happens
        // only after the button's copy has succeeded, and the button's result is the one returned.
        if (UIManager* manager = GetManager()) manager->AddDirtyRectangle(mAttachedLabel->GetRectangle(), mForm);
        mAttachedLabel->CopyData();
    }
    return result;
}

long ZVUIBUpgrade::DrawTextA()
{
    const long result = UIButton::DrawTextA();
    if (mAttachedLabel != nullptr) mAttachedLabel->DrawTextA();
    return result;
}

void ZVUIBUpgrade::SetDirty(bool dirty)
{
    UIButton::SetDirty(dirty);
    // Only setting is passed on; clearing the button leaves the label's own state alone. The null
    // test also covers the calls made in the constructor, before a label is attached.
    if (dirty && mAttachedLabel != nullptr) mAttachedLabel->SetDirty(true);
}

// ====================================================================== ZVAUpgradeImprovement

ZVAUpgradeImprovement::ZVAUpgradeImprovement(RTSUnit* unit, uint32_t category, uint8_t add, uint8_t send)
    : ZVAction(false), mUnit(unit), mImprovementID(category), mAdd(add), mSend(send)
{
    // The reference is taken before queueing, so the action already holds its unit when the queue
    // first sees it.
    if (mUnit != nullptr) mUnit->Reference();
    ZVHUDQueueAction(this);
}

ZVAUpgradeImprovement::~ZVAUpgradeImprovement()
{
    // The unit may have left the world while the action waited: the last
    // release hands it back as its kind does (a pooled unit to its pool).
    if (mUnit != nullptr) mUnit->ReleaseReference();
}

long ZVAUpgradeImprovement::Execute()
{
    // Actions queued in object mode carry mSend 0 and end here without a message.
    if (mUnit == nullptr || mSend == 0) return 0;
    // The unit's ID is read now rather than when the click was made; the reference held since
    // construction keeps the pointer valid until then.
    if (mAdd != 0)
        ZVHUDSend(new ZVMImproveUnit(mUnit->GetID(), mImprovementID));
    else
        ZVHUDSend(new ZVMRemoveImprovement(mUnit->GetID(), mImprovementID));
    return 0;
}
