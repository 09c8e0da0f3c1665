/*
 * Turns a unit's spell-icon entries into status icons by way of the button table.
 * ZVCollectStatusEffectIcons asks ZVStatusIconButton about each entry with a count above zero and
 * drops those without a button or an icon texture, so the result can be shorter than the list.
 */
#include "halvenmoor/hud/ZVHUDStatusIcons.h"

#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

ZVButtonObjectMedia* ZVStatusIconButton(int32_t calamityId, int32_t templateId)
{
    // Zero means no button, and it stays when neither id picks a source: the pairs (-1, 5) and (0,
    // 0) both reach the last line with 0 and give null.
    int32_t button = 0;
    if (calamityId > 0) {
        const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(uint32_t(calamityId));
        if (c == nullptr) return nullptr;
        button = c->mButtonRow;
    } else if (calamityId == 0 && templateId > 0) {
        ZVAreaEffectTemplate found;
        const ZVZoneManager* zones = gWorld.GetZoneManager();
        // Without a zone manager ZVAEManager's templates answer instead, and one counts as known
        // only when its mID is above 0.
        const bool known = zones != nullptr ? zones->GetAreaEffectTemplate(templateId, found)
                                            : ZVAEManager::GetTemplate(size_t(templateId), found) && found.mID > 0;
        if (!known) return nullptr;
        button = found.mButton;
    }
    return button >= 1 ? ZVButtonObjectMedia::Get(size_t(button)) : nullptr;
}

void ZVCollectStatusEffectIcons(const ZVUnit& unit, std::vector<ZVHUDStatusEffectIcon>& out)
{
    out.clear();
    for (const ZVUSpellIcon& icon : unit.mSpellIcons) {
        if (icon.mCount == 0) continue;
        const ZVButtonObjectMedia* button = ZVStatusIconButton(icon.mCalamityId, icon.mTemplateId);
        GETexture* texture = button != nullptr ? button->GetTexture(ZVButtonObjectMedia::kIcon) : nullptr;
        if (texture == nullptr) continue;
        ZVHUDStatusEffectIcon entry;
        entry.mTexture = texture;
        entry.mIds = {icon.mCalamityId, icon.mTemplateId};
        out.push_back(entry);
    }
}
