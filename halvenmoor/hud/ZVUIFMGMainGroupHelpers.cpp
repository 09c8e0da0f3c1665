/*
 * Turns stance, formation and grid codes into control numbers, copies button artwork from template
 * controls, and ties keys to panel buttons. The two image lookups yield a control number or -1,
 * which ZVTakeButtonImages accepts directly and turns down without touching the button. Each key
 * registered here gets a pair of events, one for press and one for release, both put in the same
 * hot-key group so that one call can remove them together.
 */
#include "halvenmoor/hud/ZVUIFMGMainGroupHelpers.h"

#include <algorithm>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"

int32_t ZVFormationImageControl(int32_t formation)
{
    return formation >= 0 && formation <= 7 ? 236 + formation : -1;
}

int32_t ZVStanceImageControl(int32_t behaviour)
{
    switch (behaviour) {
    case 0: return 232;
    case 1: return 228;
    case 2: return 233;
    case 5: return 229;
    default: return -1;
    }
}

namespace {
void Take(GEBitmap* to, const GEBitmap* from, const GERectangle& over)
{
    if (to == nullptr || from == nullptr || from->GetTexture() == nullptr) return;
    GETexture* texture = from->GetTexture();
    to->SetTexture(texture);
    to->ComputeStretchedCoordsAndScale(
        over, over, GERectangle(0.0f, 0.0f, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())));
}
} // namespace

bool ZVTakeButtonImages(UIButton* button, UIForm* form, int32_t templateControl)
{
    if (button == nullptr || form == nullptr || templateControl < 0) return false;
    // A control that exists but is not a button also ends as null here, so it counts as a missing
    // template.
    auto* source = dynamic_cast<UIButton*>(form->GetControl(static_cast<unsigned long>(templateControl)));
    if (source == nullptr) return false;
    Take(button->GetNormalBitmap(), source->GetNormalBitmap(), button->GetRectangle());
    Take(button->GetPressedBitmap(), source->GetPressedBitmap(), button->GetRectangle());
    button->SetDirty(true);
    return true;
}

int32_t ZVGridPosition(int32_t nodePosition, int32_t defaultPosition)
{
    // A node position of 0 or less falls back to the default: 0 with default 12 gives 12. A
    // position of 60 becomes 41, the last of the 42 grid buttons, while 10000 gives -1.
    const int32_t position = nodePosition > 0 ? nodePosition : defaultPosition;
    if (position < 0 || position > 9999) return -1;
    return std::min(position, 41);
}

long ZVUIEMGHotKeyStatusButton::ProcessEvent(UIForm*, UIEntity*)
{
    if (mButton == nullptr) return 0;
    if (mPress)
        mButton->HotKeyPressed(false);
    else
        mButton->HotKeyUnpressed(true);
    return 0;
}

void ZVAddPanelButtonHotKey(UIForm* form, uint32_t key, uint32_t modifierBits, UIButton* button)
{
    if (form == nullptr || button == nullptr) return;
    // 32767 fills the places no modifier uses, and held modifiers are packed from the front: Ctrl
    // with Alt gives 224, 226, 32767.
    uint32_t codes[3] = {32767, 32767, 32767};
    size_t n = 0;
    if (modifierBits & kzvShift) codes[n++] = 225;
    if (modifierBits & kzvCtrl) codes[n++] = 224;
    if (modifierBits & kzvAlt) codes[n++] = 226;
    // The form takes over both events' references.
    form->AddHotKey(key, codes[0], codes[1], codes[2], new ZVUIEMGHotKeyStatusButton(button, true), nullptr,
                    new ZVUIEMGHotKeyStatusButton(button, false), nullptr, kzvPanelHotKeyGroup, true);
}

void ZVClearPanelHotKeys(UIForm* form)
{
    if (form != nullptr) form->RemoveAllHotKeysForAGroup(kzvPanelHotKeyGroup);
}
