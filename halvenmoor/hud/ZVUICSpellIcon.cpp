/*
 * Builds a spell icon's tooltip from calamity data. The panel sets one of two ids on the control;
 * SetHelpString picks the matching record, chooses its plain or advanced string, and passes the
 * text to the label through a parser that knows both ids. The catalogue entry creates the control
 * with a new bitmap.
 */
#include "halvenmoor/hud/ZVUICSpellIcon.h"

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

ZVUICSpellIcon::ZVUICSpellIcon(unsigned long id, GEBitmap* bitmap, const GERectangle& rectangle, UIForm* form,
                               unsigned long index)
    : UIBitmap(id, bitmap, rectangle, form, index)
{
}

bool ZVUICSpellIcon::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr) {
        return false;
    }
    const bool advanced = UIControlsTable::GetUseAdvancedHelp();
    const ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    int32_t id = 0;
    // A class id takes precedence: if it has no record the method fails and does not fall back to
    // the power index.
    if (mCalamityClassId != 0) {
        const ZVCalamityClass* c = calamities.GetCalamityClass(mCalamityClassId);
        if (c == nullptr) {
            return false;
        }
        id = advanced ? c->mAdvancedHelpStringID : c->mHelpStringID;
    } else {
        const ZVZonePowerRecord* power = calamities.GetZonePower(mPowerIndex);
        if (power == nullptr) {
            return false;
        }
        id = advanced ? power->mAdvancedHelpStringID : power->mHelpStringID;
    }
    // Checked before the label is touched, so a record without help leaves the old text in place.
    if (id <= 0) {
        return false;
    }
    UWideString text;
    UIManager* manager = GetManager();
    if (manager != nullptr && manager->GetStringTable() != nullptr) {
        manager->GetStringTable()->GetString(id, text);
    }
    // The parser lives on the stack, so the label can use it only during SetText.
    UITOParser parser(new ZVUITOPSpellGETextParser(manager, static_cast<int32_t>(mCalamityClassId),
                                                   static_cast<int32_t>(mPowerIndex)),
                      new UITOPMultiLineParser());
    label->SetText(text, &parser);
    return true;
}

void ZVEnterSpellIconRows()
{
    ZVEnterControlKind(1026, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        GEBitmap* bitmap = new GEBitmap();
        UIControl* icon = new ZVUICSpellIcon(static_cast<unsigned long>(row.GetID()), bitmap,
                                             ZVRowRectangle(manager, row), form,
                                             static_cast<unsigned long>(row.GetFormIndex()));
        // The icon has to receive the bitmap before this function gives up its own reference.
        bitmap->Dereference();
        return icon;
    });
}
