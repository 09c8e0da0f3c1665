/*
 * Runs two kinds of table-built button. The improvement slot shows a technology's media record
 * through its base class, and asks the HUD services about that technology again at each copy pass
 * and for each help text, so its visibility follows the player's tree without a new
 * SetImprovement. Its left press depends on the mode of the in-game form. The random-map entry
 * holds a map type, shows its name, and turns a double press into trigger 1004 followed by a
 * normal press.
 */
#include "halvenmoor/hud/ZVUIFMGImprovementButtons.h"

#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/uishell/ZVMainGameModes.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

void ZVUIFMGUnitImprovementButton::SetImprovement(int32_t technologyId)
{
    ReleaseButtonObject();
    mImprovementTechID = technologyId;
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(technologyId, technology);
    // The sign is tested before the cast, because a negative index would become a huge size_t.
    const size_t record = technology.mExists && technology.mButtonIndex >= 0
                              ? static_cast<size_t>(technology.mButtonIndex)
                              : kzvMissingImprovementRecord;
    SetButtonObject(ZVButtonObjectMedia::Get(record));
}

// Sets the display mode anew at each pass, so a mode given from outside lasts until the next one:
// 1 with the technology, 0 without it, whatever record SetImprovement chose.
long ZVUIFMGUnitImprovementButton::CopyData()
{
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(mImprovementTechID, technology);
    if (technology.mExists) {
        SetIsDisabled(false);
        SetBgOpacity(0.0f);
        SetDisplayMode(1);
    } else {
        SetDisplayMode(0);
    }
    return ZVUIFMGButtonObjectButton::CopyData();
}

bool ZVUIFMGUnitImprovementButton::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr) return false;
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(mImprovementTechID, technology);
    // Text 1 needs both the advanced-help switch and a technology that has such a text; otherwise
    // text 0 is used. An id of 0 or below leaves the label untouched.
    const bool advanced = UIControlsTable::GetUseAdvancedHelp() && technology.mAdvancedHelp;
    const int32_t id = technology.mHelpTextIds[advanced ? 1 : 0];
    if (id <= 0) return false;
    UWideString text;
    UIManager* manager = GetManager();
    if (manager != nullptr && manager->GetStringTable() != nullptr) manager->GetStringTable()->GetString(id, text);
    UITOParser parser(new ZVUITOPTechGETextParser(manager, nullptr, nullptr, 0, mImprovementTechID, 1, 0, 0),
                      new UITOPMultiLineParser());
    label->SetText(text, &parser);
    return true;
}

long ZVUIFMGUnitImprovementButton::MouseLButtonDown()
{
    const ZVMainGameModes* modes = nullptr;
    if (const auto* manager = dynamic_cast<ZVUIManager*>(GetManager()))
        modes = dynamic_cast<const ZVMainGameModes*>(manager->mInGameForm);
    // The button's own form is asked when the manager gives no in-game form with modes.
    if (modes == nullptr) modes = dynamic_cast<const ZVMainGameModes*>(GetForm());
    long result = 0;
    // In other modes the base press is skipped and 0 is returned, but the mouse is captured either
    // way.
    if (modes != nullptr && modes->GetMode() == kzvModeUnitImprovement) result = UIButton::MouseLButtonDown();
    CaptureMouse();
    return result;
}

// ====================================================================== ZVUIRandomMapButton

ZVUIRandomMapButton::ZVUIRandomMapButton(UIManager* manager, const GERectangle& rectangle, UIControlsTable& row)
    : UIButton(static_cast<unsigned long>(row.GetID()), nullptr, nullptr, nullptr, rectangle,
               manager != nullptr ? manager->GetFormByID(static_cast<unsigned long>(row.GetFormID())) : nullptr,
               static_cast<unsigned long>(row.GetFormIndex()), row.GetWidthBorderThickness(),
               row.GetHeightBorderThickness(), row.GetTextParserType(), false)
{
    SetButtonDownSound(static_cast<unsigned long>(row.GetPrimarySound()));
    SetButtonUpSound(static_cast<unsigned long>(row.GetSecondarySound()));
}

ZVUIRandomMapButton::ZVUIRandomMapButton(unsigned long id, const GERectangle& rectangle, UIForm* form,
                                         unsigned long index)
    : UIButton(id, nullptr, nullptr, nullptr, rectangle, form, index, 0, 0, 0, false)
{
}

void ZVUIRandomMapButton::SetMapType(int32_t index)
{
    mMapType = index;
    // A negative index is kept as the type but shows an empty text.
    SetText(index >= 0 ? ZVRandomMap::GetMapTypeDisplayName(static_cast<size_t>(index)) : UWideString(), nullptr);
}

long ZVUIRandomMapButton::MouseLButtonDoublePressed()
{
    // The trigger fires before the press is handled; the call below then treats the second press
    // like a single one.
    FireTriggerEvent(1004);
    mButtonState = kPressed;
    return MouseLButtonDown();
}

void ZVEnterImprovementButtonKinds()
{
    ZVEnterControlKind(1023, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        return new ZVUIFMGUnitImprovementButton(&manager, ZVRowRectangle(manager, row), row);
    });
    ZVEnterControlKind(1025, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        return new ZVUIRandomMapButton(&manager, ZVRowRectangle(manager, row), row);
    });
}
