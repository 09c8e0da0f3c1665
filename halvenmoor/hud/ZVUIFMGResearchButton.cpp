/*
 * Runs a grid button that either offers a technology (mode 0) or switches the research display on
 * (mode 1) or off (mode 2). SetTechnology and SetResearchDisplay choose the mode, the picture and
 * the event behind trigger 1008; the other methods read the stored ids and mode, so one of the two
 * has to run first. CopyData then works out afresh whether the button is disabled and which
 * markers it shows. A right click bypasses the trigger and sends its own message, to toggle
 * auto-cast or to remove a queued technology.
 */
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"

#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/tables/ZVButtonMedia.h"

namespace {

constexpr int32_t kAbilityKind = 5;
constexpr int32_t kCountedKind = 8;
constexpr int32_t kAbilityRecord = 1976;

} // namespace

// The maker lives in a function-local static, created on first use, and callers assign through the
// returned reference. It is empty until then, so it must be tested before it is called.
std::function<UIEvent*(int32_t, uint32_t, uint32_t)>& ZVTechnologyClickEventMaker()
{
    static std::function<UIEvent*(int32_t, uint32_t, uint32_t)> maker;
    return maker;
}

std::function<void(bool, int32_t)>& ZVResearchDisplaySetter()
{
    static std::function<void(bool, int32_t)> setter;
    return setter;
}

long ZVUIEMGToggleResearchDisplay::ProcessEvent(UIForm* form, UIEntity*)
{
    // Switching off passes 0 whatever value the event carries, and sends no swap message.
    if (ZVResearchDisplaySetter()) ZVResearchDisplaySetter()(mOn, mOn ? mValue : 0);
    if (mOn) ZVHUDSend(new ZVMSwapSelectedUnits(mUnitId));
    ZVHUDInvalidate(form);
    ZVHUDPlaySound(kzvAcceptedCommandSound);
    return 0;
}

// Both setters call this first, so a button that is bound again does not keep the last picture or
// queue count when the new technology has none. The trigger is not cleared here; each setter
// replaces it.
void ZVUIFMGResearchButton::Reset()
{
    ReleaseButtonObject();
    SetQueueCount(0);
}

void ZVUIFMGResearchButton::SetTechnology(int32_t technologyId, uint32_t classId, uint32_t ownerId, bool hotKeyFlag)
{
    Reset();
    mTechnologyId = technologyId;
    mClassId = classId;
    mOwnerId = ownerId;
    mHotKeyFlag = hotKeyFlag;
    mMode = 0;
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(technologyId, technology);
    if (technology.mExists && technology.mButtonIndex >= 0)
        SetButtonObject(ZVButtonObjectMedia::Get(static_cast<size_t>(technology.mButtonIndex)));
    UIEvent* click = ZVTechnologyClickEventMaker() ? ZVTechnologyClickEventMaker()(technologyId, classId, ownerId)
                                                   : nullptr;
    SetTriggerEvent(1008, click);
    // Gives up the reference held since creation, so the pointer must not be used after this.
    if (click != nullptr) click->Dereference();
}

void ZVUIFMGResearchButton::SetResearchDisplay(int32_t technologyId, uint32_t unitId, int32_t value, bool on)
{
    Reset();
    mTechnologyId = technologyId;
    mOwnerId = 0;
    // In the display modes this field holds a unit id instead of a class id, which is why CopyData
    // asks about research and class kind in mode 0 only.
    mClassId = unitId;
    mMode = on ? 1 : 2;
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(technologyId, technology);
    // The off record also serves when switching on if the technology is unknown or has no button
    // index.
    const size_t record = on && technology.mExists && technology.mButtonIndex >= 0
                              ? static_cast<size_t>(technology.mButtonIndex)
                              : kzvResearchDisplayOffRecord;
    SetButtonObject(ZVButtonObjectMedia::Get(record));
    auto* toggle = new ZVUIEMGToggleResearchDisplay(unitId, value, on);
    SetTriggerEvent(1008, toggle);
    toggle->Dereference();
}

long ZVUIFMGResearchButton::CopyData()
{
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(mTechnologyId, technology);
    bool disabled = false;
    if (technology.mRecordKind == kAbilityKind || mTechnologyId == kAbilityRecord) {
        // Some selected unit that is complete, lists the ability and holds
        // its calamity's charge.
        ZVHUDSelection selection;
        ZVHUDDescribeSelection(mTechnologyId, selection);
        // Starts disabled and needs one fitting unit, so an empty selection leaves the button
        // disabled. With a cost of 50 and two able units charged 30 and 60, the second one enables
        // it.
        disabled = true;
        for (const ZVHUDSelectedUnit& unit : selection.mUnits)
            if (unit.mCanCast && unit.mCharge >= selection.mCalamityCost) {
                disabled = false;
                break;
            }
    } else if (mMode == 0) {
        UWideString cost;
        int32_t reason = 0;
        const ZVHUDServices& s = ZVGetHUDServices();
        // Without a canResearch service an existing technology stays enabled. The cost and reason
        // are filled only because the call requires them; the result alone counts here.
        disabled = !technology.mExists || (s.canResearch && !s.canResearch(mTechnologyId, mClassId, 1, cost, reason));
    }
    SetIsDisabled(disabled);
    const long result = ZVUIFMGButtonObjectButton::CopyData();
    // The second marker: a flagged technology of a class other than a
    // citizen while the player has effects in force.
    if (mMode == 0) {
        const ZVHUDServices& s = ZVGetHUDServices();
        // Without the service the kind is -1, which matches neither excluded kind, so the marker
        // then depends on the technology's two flags alone.
        const int32_t kind = s.unitClassKind ? s.unitClassKind(mClassId) : -1;
        SetShowEmbargo(technology.mFirstFlag && technology.mPlayerEffectsActive && kind != 6 && kind != 22);
    }
    ZVHUDCommandView command;
    ZVHUDDescribeCommand(mTechnologyId, 0, command);
    if (command.mAutoCastOn) mShowAutocast = true;
    return result;
}

bool ZVUIFMGResearchButton::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr) return false;
    const bool advancedSetting = UIControlsTable::GetUseAdvancedHelp();
    int32_t id = 0;
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(mTechnologyId, technology);
    if (mMode == 1) {
        id = advancedSetting ? 30525 : 30524;
    } else if (mMode == 2) {
        id = 30526;
    } else {
        if (!technology.mExists) return false;
        if (technology.mRecordKind == kCountedKind)
            id = advancedSetting ? 24014 : 24012;
        else
            id = technology.mHelpTextIds[advancedSetting && technology.mAdvancedHelp ? 1 : 0];
    }
    // Returning false leaves the label as it was.
    if (id < 1) return false;
    UWideString text;
    UIManager* manager = GetManager();
    if (manager != nullptr && manager->GetStringTable() != nullptr) manager->GetStringTable()->GetString(id, text);
    UITOParser parser(new ZVUITOPTechGETextParser(manager, nullptr, nullptr, static_cast<int32_t>(mClassId),
                                                  mTechnologyId, 1, mHotKeyFlag ? 1 : 0, 0),
                      new UITOPMultiLineParser());
    label->SetText(text, &parser);
    return true;
}

long ZVUIFMGResearchButton::MouseRButtonDown()
{
    // With the mouse captured, the release reaches this button even when the pointer has left it,
    // so MouseRButtonUp can always undo the pressed look.
    CaptureMouse();
    UIButton::ButtonDown();
    return 0;
}

long ZVUIFMGResearchButton::MouseRButtonUp()
{
    // A release outside the button cancels the click: no message is sent and only the look is
    // restored.
    const bool inside = mRectangle.Contains(GetMouseLocation());
    ReleaseCapturedMouse();
    if (inside) {
        ZVHUDTechnologyView technology;
        ZVHUDDescribeTechnology(mTechnologyId, technology);
        if (technology.mRecordKind == kAbilityKind) {
            ZVHUDSend(new ZVMToggleAutoCast(static_cast<uint32_t>(mTechnologyId)));
        } else {
            // Shift cancels five of a queued unit; a building, a gate or a
            // non-unit technology is cancelled one at a time.
            ZVHUDProductionNode node;
            ZVHUDDescribeProductionNode(mTechnologyId, node);
            // Class kinds 21 and 31 are taken out of the building test, so they can still pass as
            // units below. A kind 21 building class that is loaded, produced by a node of kind 1,
            // sends 1 with Shift held; kind 25 sends 0 either way.
            const bool building = node.mClassIsBuilding && node.mClassKind != 21 && node.mClassKind != 31;
            const bool unitClass = node.mProducedClass > 0 && node.mClassLoaded && !building &&
                                   node.mKind != 6 && node.mKind != 10 && node.mClassKind != 25;
            const bool shift = (ZVUIModifierState() & 1) != 0 && unitClass;
            ZVHUDSend(new ZVMRemoveTechnology(mOwnerId, static_cast<uint32_t>(mTechnologyId), 0, shift ? 1 : 0));
            ZVHUDPlaySound(kzvAcceptedCommandSound);
        }
        ButtonUp();
    }
    RestoreLook();
    return UIControl::MouseRButtonUp();
}
