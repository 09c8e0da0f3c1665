/*
 * Draws one technology of the civilisation panel from a view of the game that is fetched anew at
 * each CopyData. SetTechnology picks the media record and the production event; CopyData then
 * derives progress, availability, visibility, borders, background and the split texts. The draw
 * methods work from those stored results, so a change in the game shows after the next CopyData.
 * The layout is fixed in the constructor, and the factory for kind 1020 repeats part of its
 * arithmetic to choose the fonts.
 */
#include "halvenmoor/hud/ZVUIFMGCivTechButton.h"

#include <cmath>
#include <cstdio>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLayout.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

std::unique_ptr<UIStyledText> Text(UIFont* font, float x, float y)
{
    auto text = std::make_unique<UIStyledText>(font);
    text->SetFlag(UIStyledText::kTransparent, true);
    text->SetLocation(GE2DPoint(x, y));
    return text;
}

std::unique_ptr<GERhombus> HalfBar(const GEColor& colour)
{
    auto bar = std::make_unique<GERhombus>();
    bar->SetColor(colour);
    // Half opacity lets the icon drawn beneath show through the progress bars.
    bar->SetOpacity(0.5f);
    return bar;
}

// Splits a text at what fits in the width: (before, rest).
void Split(const UWideString& text, const UIStyledText& style, float width, UWideString& first, UWideString& second)
{
    // Without a font or a positive width the whole text goes to the first part. The second part is
    // assigned in either case, so a caller can reuse its strings.
    const unsigned long length = text.GetLength();
    const unsigned long cut = style.GetFont() != nullptr && width > 0.0f
                                  ? UIGetStringCutOffIndex(text, style.GetFont(), static_cast<unsigned long>(width), true, true)
                                  : length;
    first = text.GetSubstring(0, cut < length ? cut : length);
    second = cut < length ? text.GetSubstring(cut, length - cut) : UWideString();
}

} // namespace

// The icon takes the lower half of the area inside the borders. A control from (0, 0) to (100, 44)
// with borders of 2 gives left 2, top 2 + 40 / 2 = 22, right 2 + 20 = 22 and bottom 42, a square
// of 20. The width is reckoned with the width border, so unequal borders give an icon that is not
// square.
GERectangle ZVUIFMGCivTechButton::IconRectangle(const GERectangle& c, unsigned long widthBorder,
                                                unsigned long heightBorder)
{
    const float wb = static_cast<float>(widthBorder), hb = static_cast<float>(heightBorder);
    const float h = c.GetBottom() - c.GetTop();
    return GERectangle(c.GetLeft() + wb, c.GetTop() + hb + (h - 2.0f * hb) * 0.5f,
                       c.GetLeft() + wb + (h - 2.0f * wb) * 0.5f, c.GetBottom() - hb);
}

float ZVUIFMGCivTechButton::Progress(float total, float remaining)
{
    // The negated test also sends a NaN total to 0. A total of 40 with 10 remaining gives 30 / 40
    // = 0.75.
    if (!(total > 0.0f)) return 0.0f;
    return (total - remaining) / total;
}

// The floor keeps the seam a whole number of pixels from the icon's left edge. For an icon from 2
// to 22 and progress 0.75, d is 15: green runs from 2 to 18 and red from 17 to 23, so they overlap
// by one pixel.
void ZVUIFMGCivTechButton::ProgressSpans(const GERectangle& icon, float progress, GERectangle& green, GERectangle& red)
{
    const float d = std::floor((icon.GetRight() - icon.GetLeft()) * progress);
    green = GERectangle(icon.GetLeft(), icon.GetTop(), icon.GetLeft() + d + 1.0f, icon.GetBottom());
    red = GERectangle(icon.GetLeft() + d, icon.GetTop(), icon.GetRight() + 1.0f, icon.GetBottom());
}

ZVUIFMGCivTechButton::ZVUIFMGCivTechButton(unsigned long id, const GERectangle& r, UIForm* form, unsigned long index,
                                           unsigned long widthBorder, unsigned long heightBorder, UIFont* nameFont,
                                           UIFont* queueFont)
    : UIButton(id, nullptr, nullptr, nullptr, r, form, index, widthBorder, heightBorder, 0, false),
      mGreen(HalfBar(GEColor(0.0f, 1.0f, 0.0f))), mRed(HalfBar(GEColor(1.0f, 0.0f, 0.0f)))
{
    const float wb = static_cast<float>(widthBorder), hb = static_cast<float>(heightBorder);
    mIconRectangle = IconRectangle(r, widthBorder, heightBorder);
    // k, half the height above the icon, is the pitch of the name and cost lines; k2 puts the
    // queue text in the icon's lower half. With a control 44 high at top 0 and borders of 2 both
    // are 10: names at 2 and 12, costs at 22 and 32, queue text at 32.
    const float k = std::floor((mIconRectangle.GetTop() - r.GetTop() - hb) * 0.5f);
    const float k2 = std::floor(std::fabs(mIconRectangle.GetBottom() - mIconRectangle.GetTop()) * 0.5f);
    mNameText1 = Text(nameFont, r.GetLeft() + wb, r.GetTop() + hb);
    mNameText2 = Text(nameFont, r.GetLeft() + wb, r.GetTop() + hb + k);
    mCostText1 = Text(nameFont, mIconRectangle.GetRight() + 2.0f, mIconRectangle.GetTop());
    mCostText2 = Text(nameFont, mIconRectangle.GetRight() + 2.0f, mIconRectangle.GetTop() + k);
    mQueueText = Text(queueFont, r.GetLeft() + wb, mIconRectangle.GetTop() + k2);
    mIconBitmap = new GEBitmap();
    mIconBitmap->SetLocation(GE2DPoint(r.GetLeft(), r.GetTop()));
    SetDirty(true);
}

ZVUIFMGCivTechButton::~ZVUIFMGCivTechButton()
{
    // Balances the LoadTextures made by the last SetTechnology.
    if (mButtonObject != nullptr) mButtonObject->UnloadTextures();
    if (mIconBitmap != nullptr) mIconBitmap->Dereference();
}

void ZVUIFMGCivTechButton::SetTechnology(int32_t technologyId)
{
    // The old record is unloaded before the new one loads, so the button has at most one load
    // outstanding.
    if (mButtonObject != nullptr) mButtonObject->UnloadTextures();
    mButtonObject = nullptr;
    ZVHUDCivTechView view;
    ZVHUDDescribeCivTech(technologyId, view);
    if (view.mButtonIndex >= 0) mButtonObject = ZVButtonObjectMedia::Get(static_cast<size_t>(view.mButtonIndex));
    if (mButtonObject != nullptr) mButtonObject->LoadTextures();
    ZVHUDProductionNode node;
    ZVHUDDescribeProductionNode(technologyId, node);
    // Set after the description is filled in, so the event carries this id whatever the service
    // left in the node.
    node.mId = technologyId;
    UIEvent* event = ZVCreateProductionEvent(node, 0, 0xFFFFFFFFu);
    SetTriggerEvent(1008, event);
    if (event != nullptr) event->Dereference();
    mTechnologyID = technologyId;
}

long ZVUIFMGCivTechButton::CopyData()
{
    ZVHUDCivTechView view;
    ZVHUDDescribeCivTech(mTechnologyID, view);
    mShowQueueText = false;
    if (mButtonObject != nullptr) {
        if (GETexture* icon = mButtonObject->GetTexture(ZVButtonObjectMedia::kIcon)) {
            mIconBitmap->SetTexture(icon);
            mIconBitmap->ComputeStretchedCoordsAndScale(
                mIconRectangle, mIconRectangle,
                GERectangle(0.0f, 0.0f, static_cast<float>(icon->GetWidth()), static_cast<float>(icon->GetHeight())));
        }
    }
    mProgress = view.mInResearchList ? Progress(view.mTotalTime, view.mRemainingTime) : 0.0f;
    // A listed technology whose remaining time still equals its total has no bars to draw, so the
    // text 1 marks it instead.
    if (view.mInResearchList && mProgress == 0.0f) {
        mQueueText->SetText("1");
        mShowQueueText = true;
    }
    SetWidthBorderThickness(2);
    SetHeightBorderThickness(2);
    SetBgColor(GEColor(0.0f, 0.0f, 0.0f));
    // Research under way counts as available even when the view says otherwise. The researched
    // look replaces the plain borders and black ground just when the technology is not available.
    mIsAvailable = mProgress > 0.0f || view.mAvailable;
    if (!mIsAvailable && view.mResearched) {
        SetWidthBorderThickness(0);
        SetHeightBorderThickness(0);
        SetBgColor(GEColor(0.0f, 0.0f, 1.0f));
    }
    mIsVisible = !view.mAdvanceAtEnd;

    UWideString cost;
    for (int i = 0; i < 5; ++i) {
        // A cost of 0 leaves no gap. With 50 and 20 as first and third costs the text is 50,
        // string 30130, a space, 20, string 30132 and a space; without a string table the amounts
        // stand alone.
        if (view.mCosts[i] == 0) continue;
        UWideString shortName;
        if (UIManager* m = GetManager(); m != nullptr && m->GetStringTable() != nullptr)
            m->GetStringTable()->GetString(30128 + 2 + i, shortName);
        char amount[24];
        std::snprintf(amount, sizeof amount, "%d", static_cast<int>(view.mCosts[i]));
        cost += amount;
        cost += shortName;
        cost += " ";
    }
    const float right = mRectangle.GetRight() - static_cast<float>(GetWidthBorderThickness());
    UWideString first, rest;
    // A cost that fits on one line goes to the lower line and the upper one is emptied; a longer
    // one starts on the upper line.
    Split(cost, *mCostText1, right - mCostText1->GetLocation().GetX(), first, rest);
    if (rest.GetLength() > 0) {
        mCostText1->SetText(first);
        mCostText2->SetText(rest);
    } else {
        mCostText1->SetText("");
        mCostText2->SetText(cost);
    }
    // The name fills from the top instead, so a short one leaves its second line empty.
    Split(view.mName, *mNameText1, right - mNameText1->GetLocation().GetX(), first, rest);
    mNameText1->SetText(first);
    mNameText2->SetText(rest);
    return UIButton::CopyData();
}

long ZVUIFMGCivTechButton::DrawPolygons()
{
    // An invisible button skips the base drawing too. Otherwise the icon must be drawn before the
    // bars that lie over it.
    if (!mIsVisible || mForm == nullptr) return 0;
    if (mIconBitmap->GetTexture() != nullptr) mForm->Draw(*mIconBitmap, !mIsNotAffectedByTransition);
    if (mProgress > 0.0f) {
        GERectangle green, red;
        ProgressSpans(mIconRectangle, mProgress, green, red);
        mGreen->SetRectangle(green);
        mRed->SetRectangle(red);
        mForm->Draw(*mGreen, !mIsNotAffectedByTransition);
        mForm->Draw(*mRed, !mIsNotAffectedByTransition);
    }
    return UIButton::DrawPolygons();
}

long ZVUIFMGCivTechButton::DrawTextA()
{
    if (!mIsVisible || mForm == nullptr) return 0;
    for (UIStyledText* t : {mNameText1.get(), mNameText2.get(), mCostText1.get(), mCostText2.get()})
        if (t->GetText().GetLength() > 0) mForm->DrawClippedText(mCopiedDrawRectangle, *t, this);
    if (mShowQueueText) mForm->DrawClippedText(mCopiedDrawRectangle, *mQueueText, this);
    return UIButton::DrawTextA();
}

long ZVUIFMGCivTechButton::MouseRButtonDown()
{
    // The capture brings the release here even after the pointer has left the button, so
    // MouseRButtonUp can tell whether the click was finished inside.
    CaptureMouse();
    UIButton::ButtonDown();
    return 0;
}

long ZVUIFMGCivTechButton::MouseRButtonUp()
{
    const bool inside = mRectangle.Contains(GetMouseLocation());
    ReleaseCapturedMouse();
    // A release outside sends nothing. Inside, the base ButtonUp is named explicitly, which
    // bypasses this class's override and so does not close the pop-up panels.
    if (inside) {
        ZVHUDSend(new ZVMRemoveTechnology(0xFFFFFFFFu, static_cast<uint32_t>(mTechnologyID), 1, 0));
        UIButton::ButtonUp();
    }
    RestoreLook();
    return UIControl::MouseRButtonUp();
}

void ZVUIFMGCivTechButton::ButtonUp()
{
    ZVCloseAllPopupPanels(mForm);
    UIButton::ButtonUp();
}

void ZVEnterCivTechButtonKind()
{
    ZVEnterControlKind(1020, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        const GERectangle r = ZVRowRectangle(manager, row);
        const GERectangle icon = ZVUIFMGCivTechButton::IconRectangle(r, row.GetWidthBorderThickness(),
                                                                     row.GetHeightBorderThickness());
        // The same k and k2 as in the constructor, here to choose the fonts; a change to the line
        // layout there must be repeated here.
        const auto k = static_cast<unsigned long>(
            std::floor((icon.GetTop() - r.GetTop() - float(row.GetHeightBorderThickness())) * 0.5f));
        const auto k2 = static_cast<unsigned long>(std::floor(std::fabs(icon.GetBottom() - icon.GetTop()) * 0.5f));
        UIFont* nameFont = UIFontTable::CreateClosestFont(&manager, row.GetFontTableIndex(), k);
        UIFont* queueFont = UIFontTable::CreateClosestFont(&manager, row.GetFontTableIndex(), k2);
        auto* button = new ZVUIFMGCivTechButton(static_cast<unsigned long>(row.GetID()), r, form,
                                                static_cast<unsigned long>(row.GetFormIndex()),
                                                row.GetWidthBorderThickness(), row.GetHeightBorderThickness(),
                                                nameFont, queueFont);
        if (nameFont != nullptr) nameFont->Dereference();
        if (queueFont != nullptr) queueFont->Dereference();
        button->SetBgOpacity(row.GetBackgroundOpacity());
        // CopyData later replaces this colour with black or blue; the opacity from the row is not
        // set again by this class.
        button->SetBgColor(row.GetBackground());
        return button;
    });
}
