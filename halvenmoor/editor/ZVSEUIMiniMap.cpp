/*
 * Turns presses, drags and releases on the editor's minimap into queued looks at a map point. A
 * drag or release counts only while this control holds the mouse capture; both go through one
 * routine that converts the mouse position, holds it inside the scroll limits and queues the
 * control's own action.
 */
#include "halvenmoor/editor/ZVSEUIMiniMap.h"

#include <algorithm>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVAMiniMap.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"

ZVSEUIMiniMap::ZVSEUIMiniMap(UIForm* form, const GERectangle& rectangle, unsigned long index)
    : ZVUIMiniMap(form, rectangle, kId, index, kBorder)
{
}

GERectangle ZVSEUIMiniMap::GetInnerRectangle() const
{
    const GERectangle& r = GetRectangle();
    const auto b = static_cast<float>(kBorder);
    return GERectangle(r.GetLeft() + b, r.GetTop() + b, r.GetRight() - b, r.GetBottom() - b);
}

void ZVSEUIMiniMap::LookAtMouse()
{
    const UIForm* form = GetForm();
    ZVAMiniMap* action = GetAction();
    if (form == nullptr || action == nullptr) return;
    GE2DPoint p = ToReference(form->GetMouseLocation());
    const GERectangle& limits = ZVGetMiniMapScrollLimits();
    // std::clamp is undefined when its upper bound lies below its lower one, so the upper bound is
    // raised first: limits running from 10 to 4 give 10 for any x.
    p = GE2DPoint(std::clamp(p.GetX(), limits.GetLeft(), std::max(limits.GetLeft(), limits.GetRight())),
                  std::clamp(p.GetY(), limits.GetTop(), std::max(limits.GetTop(), limits.GetBottom())));
    action->mPoint = p;
    action->mMode = 0;
    action->mModifiers = 0;
    ZVActionQueue::Add(action);
}

long ZVSEUIMiniMap::MouseMove(const GE2DPoint&)
{
    if (!GetHasMouseCapture()) return 0;
    const UIInputEntity* left = UIManager::GetLMouseButton();
    if (left == nullptr || left->GetValue() == 0) return 0;
    LookAtMouse();
    SetDirty(true);
    return 0;
}

long ZVSEUIMiniMap::MouseLButtonUp()
{
    if (!GetHasMouseCapture()) return 0;
    LookAtMouse();
    ReleaseCapturedMouse();
    return 0;
}

long ZVSEUIMiniMap::MouseRButtonDown() { return 0; }
