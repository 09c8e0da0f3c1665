/*
 * Draws a level as a row of lit bars. The rhombi are made once and placed from the control's
 * rectangle; a later change of level only alters how many of them DrawPolygons passes to the form.
 */
#include "halvenmoor/hud/ZVUICPing.h"

#include <cmath>

#include "corvane/graphics/GERhombus.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

ZVUICPing::ZVUICPing(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index)
    : UIControl(0, id, rectangle, form, index, 0, 0)
{
    for (auto& bar : mBars) {
        bar = std::make_unique<GERhombus>();
        bar->SetColor(GEColor(0.0f, 1.0f, 0.0f));
    }
    PlaceBars();
}

// Defined here because the header only declares GERhombus, and destroying the bars needs the
// complete type.
ZVUICPing::~ZVUICPing() = default;

void ZVUICPing::SetRectangle(const GERectangle& rectangle)
{
    UIControl::SetRectangle(rectangle);
    PlaceBars();
}

// Bar i fills five sixths of the i-th fifth of the width, the full height.
void ZVUICPing::PlaceBars()
{
    const GERectangle& r = mRectangle;
    float step = (r.GetRight() - r.GetLeft()) * 0.2f;
    for (uint32_t i = 0; i < kBarCount; ++i) {
        float left = std::floor(r.GetLeft() + static_cast<float>(i) * step);
        // The gap comes from the rounded left edge: with the control at 100 and 50 wide, bar 1
        // spans 110 to 118 and bar 2 starts at 120.
        float right = std::floor(left + step * 0.833333f);
        mBars[i]->SetRectangle(GERectangle(left, r.GetTop(), right, r.GetBottom()));
    }
}

long ZVUICPing::DrawPolygons()
{
    long result = UIControl::DrawPolygons();
    if (mForm == nullptr) {
        return result;
    }
    // Level 0 still draws one bar, and the cap of five keeps i inside mBars.
    for (uint32_t i = 0; i < GetLitBarCount(); ++i) {
        mForm->Draw(*mBars[i], !GetEnabled());
    }
    return result;
}

void ZVEnterSmallControlRows()
{
    ZVEnterControlKind(1017, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        return new ZVUICPing(static_cast<unsigned long>(row.GetID()), ZVRowRectangle(manager, row), form,
                             static_cast<unsigned long>(row.GetFormIndex()));
    });
}
