/*
 * Keeps a picture, a count and two progress bars in step with one referenced unit. SetUnit swaps
 * the unit and its button textures, then Update reads a fresh description, derives the bar flags
 * and rectangles, and rewrites the count when it changes. Drawing, clicks and tooltips all rely on
 * the flags Update leaves behind, so they show the state of the last update, while clicks and
 * tooltips also describe the unit anew. The static helpers hold the arithmetic and the choice of
 * message apart from the control's state.
 */
#include "halvenmoor/hud/ZVUICPortrait.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/units/RTSUnit.h"

namespace {

// Valid levels run from 0 to 15; 16 stands for no improvement.
constexpr int32_t kNoLevel = 16;
// The level is added to this entry, so levels 0 to 15 read entries 57 to 72.
constexpr size_t kLevelPointsEntry = 57;
constexpr size_t kCountCapEntry = 47;
constexpr long kProductionTooltip = 11005;
constexpr long kImprovementTooltip = 11004;

std::unique_ptr<GERhombus> Bar(const GEColor& colour)
{
    auto bar = std::make_unique<GERhombus>();
    bar->SetColor(colour);
    // Half opacity lets the picture, drawn first, show through the bar.
    bar->SetOpacity(0.5f);
    return bar;
}

// The format's first "%s" filled with the name (the rest kept as it is).
UWideString FillName(const UWideString& format, const UWideString& name)
{
    const char* text = format;
    const char* at = std::strstr(text, "%s");
    if (at == nullptr) return format;
    // Only the first marker is replaced: "Stop %s now" with the name "Mill" gives "Stop Mill now".
    // The name is appended as plain text, so a percent sign in it has no effect.
    UWideString out(std::string(text, static_cast<size_t>(at - text)).c_str());
    out += name;
    out += at + 2;
    return out;
}

} // namespace

ZVUICPortrait::ZVUICPortrait(UIForm* form, const GERectangle& rectangle, unsigned long id, unsigned long index)
    : UIControl(0, id, rectangle, form, index, 0, 0),
      mProductionBar(Bar(GEColor(0.15f, 1.0f, 0.15f))), mRemainderBar(Bar(GEColor(1.0f, 0.15f, 0.15f))),
      mImprovementBar(Bar(GEColor(1.0f, 1.0f, 0.15f)))
{
    mRemainderBar->SetRectangle(rectangle);
    // The count is half as high as the control, so a height of 40 asks for size 20. The clamp
    // matters because converting a negative float to an unsigned type is undefined.
    const unsigned long size =
        static_cast<unsigned long>(std::max(0.0f, (rectangle.GetBottom() - rectangle.GetTop()) * 0.5f));
    UIFont* font = UIFontTable::CreateClosestFont(GetManager(), 54, size);
    mCountText = std::make_unique<UIStyledText>(font);
    if (font != nullptr) font->Dereference();
    mCountText->SetAlignment(4);
    mCountText->SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
    mCountText->SetLocation(GE2DPoint(rectangle.GetRight(), rectangle.GetTop()));
    // Reference counted: the destructor gives it up with Dereference, so it must not be deleted
    // directly.
    mPictureBitmap = new GEBitmap();
    mPictureBitmap->SetLocation(GE2DPoint(rectangle.GetLeft(), rectangle.GetTop()));
}

ZVUICPortrait::~ZVUICPortrait()
{
    // Goes first, because releasing the unit also takes the texture off the bitmap, which must
    // still exist then.
    SetUnit(nullptr);
    if (mPictureBitmap != nullptr) mPictureBitmap->Dereference();
}

// Takes a new snapshot of the unit on each call. Callers in this class check or set mUnit first,
// so it is not null here.
ZVHUDPortraitView ZVUICPortrait::Describe() const
{
    ZVHUDPortraitView view;
    ZVHUDDescribePortrait(mUnit, view);
    return view;
}

// Lets go of the old unit completely before taking the new one. With null it stops after that
// release.
void ZVUICPortrait::SetUnit(RTSUnit* unit)
{
    if (mUnit != nullptr) {
        if (mButtonObject != nullptr) mButtonObject->UnloadTextures();
        mButtonObject = nullptr;
        // A unit removed from the world while shown is this reference's
        // alone: its last release hands it back as its kind does (a pooled
        // unit to its pool), never to delete.
        mUnit->ReleaseReference();
        mUnit = nullptr;
        if (mPictureBitmap != nullptr) mPictureBitmap->SetTexture(nullptr);
    }
    if (unit == nullptr) return;
    unit->Reference();
    mUnit = unit;
    // mUnit has to be set by now, since Describe reads it. A negative button index leaves the
    // portrait without a button object, and no icon is set up.
    const ZVHUDPortraitView view = Describe();
    mButtonObject =
        view.mButtonIndex >= 0 ? ZVButtonObjectMedia::Get(static_cast<size_t>(view.mButtonIndex)) : nullptr;
    if (mButtonObject != nullptr) {
        mButtonObject->LoadTextures();
        ZVButtonObjectMedia::SetupIconBitmap(*mButtonObject, *mPictureBitmap, mRectangle);
    }
    // Clearing the flags makes Update treat a bar of the new unit as newly shown, so the help
    // string is refreshed even if the old unit had the same bar.
    mShowProduction = false;
    mShowImprovement = false;
    SetDirty(true);
    Update();
}

// A total of 40 with 10 remaining gives 0.75. Update shows this bar only while time remains, which
// keeps a displayed result below 1.
float ZVUICPortrait::ProductionProgress(float productionTime, float remainingTime)
{
    if (productionTime > 0.0f && productionTime > remainingTime) return (productionTime - remainingTime) / productionTime;
    return 0.0f;
}

int32_t ZVUICPortrait::ImprovementPointsNeeded(int32_t level, bool levelValueIsOne)
{
    // The range check comes before the cast, where a negative level would turn into a huge index.
    if (level < 0 || level >= kNoLevel) return 0;
    const size_t entry = kLevelPointsEntry + static_cast<size_t>(level);
    return levelValueIsOne ? ZVWorldTable::GetInteger(entry) : ZVWorldTable::GetIntegerUpperBound(entry);
}

// With 200 points needed and 50 given the result is 0.75. It lies between 0 and 1 only while the
// points lie between 0 and the need.
float ZVUICPortrait::ImprovementRemainder(int32_t level, float points, bool levelValueIsOne)
{
    const int32_t needed = ImprovementPointsNeeded(level, levelValueIsOne);
    // A level that needs no points has no bar to fill.
    if (needed <= 0) return 0.0f;
    const float n = static_cast<float>(needed);
    return (n - points) / n;
}

// Only the front of the queue counts. An absent class, an empty queue and a kind outside 0 to 15
// all give 16, so callers have a single value to test.
int32_t ZVUICPortrait::GetClassImprovementLevel(const ZVPlayer& player, int32_t classId)
{
    const auto found = player.mQueuedImprovements.find(classId);
    if (found == player.mQueuedImprovements.end() || found->second.mKinds.empty()) return kNoLevel;
    const int32_t kind = found->second.mKinds.front();
    return kind >= 0 && kind < kNoLevel ? kind : kNoLevel;
}

float ZVUICPortrait::GetClassImprovementPoints(const ZVPlayer& player, int32_t classId)
{
    const auto found = player.mQueuedImprovements.find(classId);
    return found != player.mQueuedImprovements.end() ? found->second.mCountdown : 0.0f;
}

// When both bars show they share the height. For x 100 to 160, y 10 to 50, progress 0.5 and
// remainder 0.25, the middle is 30: production covers x 100 to 130, y 10 to 31, and improvement x
// 100 to 116, y 30 to 51. A bar not shown keeps its default rectangle, which Update does not
// apply.
ZVUICPortrait::Bars ZVUICPortrait::ComputeBars(const GERectangle& c, bool showProduction, bool showImprovement,
                                               float progress, float remainder)
{
    const float left = c.GetLeft(), top = c.GetTop(), bottom = c.GetBottom();
    const float w = c.GetRight() - left;
    const float mid = top + (bottom - top) * 0.5f;
    Bars bars;
    if (showProduction && showImprovement) {
        bars.production = GERectangle(left, top, left + w * progress, mid + 1.0f);
        bars.improvement = GERectangle(left, mid, left + w * remainder + 1.0f, bottom + 1.0f);
    } else if (showProduction) {
        bars.production = GERectangle(left, top, left + w * progress, bottom);
    } else if (showImprovement) {
        bars.improvement = GERectangle(left, top, left + w * remainder + 1.0f, bottom + 1.0f);
    }
    return bars;
}

void ZVUICPortrait::Update()
{
    if (mUnit == nullptr) return;
    const ZVHUDPortraitView view = Describe();
    const bool wasProduction = mShowProduction, wasImprovement = mShowImprovement;
    // A unit whose view is not local gets no bars, since SetUnit cleared the flags and only this
    // branch sets them. The count below is followed for such units too.
    if (view.mAlive && view.mLocal) {
        const bool production = view.mRemainingTime > 0.0f;
        if (production != mShowProduction) {
            mShowProduction = production;
            SetDirty(true);
        }
        // A level needing no points shows no bar (nothing to divide by).
        const bool improvement =
            view.mLevel != kNoLevel && ImprovementPointsNeeded(view.mLevel, view.mLevelValueIsOne) > 0;
        if (improvement != mShowImprovement) {
            mShowImprovement = improvement;
            SetDirty(true);
        }
        const Bars bars =
            ComputeBars(mRectangle, mShowProduction, mShowImprovement,
                        ProductionProgress(view.mProductionTime, view.mRemainingTime),
                        ImprovementRemainder(view.mLevel, view.mPoints, view.mLevelValueIsOne));
        if (mShowProduction) mProductionBar->SetRectangle(bars.production);
        if (mShowImprovement) mImprovementBar->SetRectangle(bars.improvement);
    }
    const int32_t cap = ZVWorldTable::GetInteger(kCountCapEntry);
    // With a cap of 99 a count of 120 becomes 99. A negative cap means no limit; testing it first
    // keeps the cast from making it a huge number.
    const uint32_t count = cap >= 0 ? std::min(view.mCount, static_cast<uint32_t>(cap)) : view.mCount;
    if (count != mCount) {
        mCount = count;
        char digits[16] = "";
        // A count of 0 leaves the text empty, and DrawTextA skips it as well.
        if (count > 0) std::snprintf(digits, sizeof digits, "%d", static_cast<int>(count));
        mCountText->SetText(UWideString(digits));
        SetDirty(true);
    }
    // The tooltip depends on which bars show, so it is refreshed when either one appears or goes.
    if ((wasProduction != mShowProduction || wasImprovement != mShowImprovement) && mForm != nullptr)
        mForm->UpdateHelpString();
}

long ZVUICPortrait::DrawPolygons()
{
    long result = UIControl::DrawPolygons();
    if (mForm == nullptr) return result;
    if (mPictureBitmap->GetTexture() != nullptr) result = mForm->Draw(*mPictureBitmap, !mIsNotAffectedByTransition);
    // One unit past the edge, matching the extra unit in the improvement bar: at a remainder of 1
    // the red part has no width.
    const float right = mRectangle.GetRight() + 1.0f;
    auto drawWithRemainder = [&](GERhombus& bar) {
        mForm->Draw(bar, !mIsNotAffectedByTransition);
        const GERectangle& r = bar.GetRectangle();
        // One red bar serves both rows. It is moved to fill the space right of the bar just drawn,
        // so its rectangle holds no state between draws.
        mRemainderBar->SetRectangle(GERectangle(r.GetRight(), r.GetTop(), right, r.GetBottom()));
        mForm->Draw(*mRemainderBar, !mIsNotAffectedByTransition);
    };
    if (mShowProduction) drawWithRemainder(*mProductionBar);
    if (mShowImprovement) drawWithRemainder(*mImprovementBar);
    return result;
}

long ZVUICPortrait::DrawTextA()
{
    const long result = UIControl::DrawTextA();
    if (mCount > 0 && mForm != nullptr) mForm->DrawClippedText(mRectangle, *mCountText, this);
    return result;
}

// With fewer than two bars the whole control counts as production, even if only the improvement
// shows, so callers must test the flags too. The middle line itself belongs to the production
// half, as split in ComputeBars.
bool ZVUICPortrait::InProductionRegion(const GE2DPoint& at) const
{
    if (!(mShowProduction && mShowImprovement)) return true;
    const float mid = mRectangle.GetTop() + (mRectangle.GetBottom() - mRectangle.GetTop()) * 0.5f;
    return at.GetY() <= mid;
}

// The flags and the region matter only when the unit has both an item and a level. Then the upper
// half cancels production if its bar shows, and a failed mProductionTest there sends nothing
// rather than removing the improvement. If just the improvement bar shows, the whole control
// removes the improvement.
ZVMessage* ZVUICPortrait::ClickMessage(const ZVHUDPortraitView& unit, bool showProduction, bool showImprovement,
                                       bool inProductionRegion)
{
    if (!unit.mAlive) return nullptr;
    const bool producing = unit.mItem != kzvNoTechnology;
    const bool improving = unit.mLevel != kNoLevel;
    auto cancel = [&]() -> ZVMessage* {
        return new ZVMRemoveTechnology(unit.mUnitId, static_cast<uint32_t>(unit.mItem), 1, 0);
    };
    auto remove = [&]() -> ZVMessage* {
        return new ZVMRemoveImprovement(unit.mUnitId, static_cast<uint32_t>(unit.mLevel));
    };
    if (producing && improving) {
        if (showProduction && inProductionRegion) return unit.mProductionTest ? cancel() : nullptr;
        return showImprovement ? remove() : nullptr;
    }
    if (producing) return unit.mProductionTest ? cancel() : nullptr;
    if (improving) return remove();
    return nullptr;
}

long ZVUICPortrait::MouseLButtonDown()
{
    if (mUnit != nullptr) {
        const ZVHUDPortraitView view = Describe();
        if (ZVMessage* message =
                ClickMessage(view, mShowProduction, mShowImprovement, InProductionRegion(GetMouseLocation()))) {
            ZVHUDSend(message);
            ZVHUDPlaySound(kzvAcceptedCommandSound);
        }
    }
    // Capture happens whether or not a message was sent. Right clicks come through here too, so
    // both button-up handlers release it.
    CaptureMouse();
    return 0;
}

long ZVUICPortrait::MouseLButtonUp()
{
    ReleaseCapturedMouse();
    return 0;
}

long ZVUICPortrait::MouseRButtonUp()
{
    ReleaseCapturedMouse();
    return 0;
}

long ZVUICPortrait::MouseMove(const GE2DPoint&)
{
    // Only with two bars does the tooltip depend on the pointer's position.
    if (mShowProduction && mShowImprovement && mForm != nullptr) mForm->UpdateHelpString();
    return 0;
}

bool ZVUICPortrait::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr || mUnit == nullptr) return false;
    const ZVHUDPortraitView view = Describe();
    if (!view.mAlive) return false;
    const bool inProduction = InProductionRegion(GetMouseLocation());
    long format = 0;
    UWideString name;
    const bool productionReady = view.mProductionTest && (!view.mNeedsConstruction || view.mConstructionComplete);
    // With both bars, the upper half asks only for mProductionTest; with the production bar alone,
    // any required construction must be complete as well. What fails this test falls through to
    // the improvement text if that bar shows.
    if (mShowProduction && view.mProductionTest &&
        ((mShowImprovement && inProduction) || (!mShowImprovement && productionReady))) {
        // Without an item name the tooltip would have a gap, so none is given.
        if (view.mItemName.GetLength() == 0) return false;
        format = kProductionTooltip;
        name = view.mItemName;
    } else if (mShowImprovement) {
        format = kImprovementTooltip;
        name = view.mImprovementName;
    } else {
        return false;
    }
    UIManager* manager = GetManager();
    UWideString text;
    // A nonzero result from GetString counts as failure. The label is written only after this
    // check, so every false return leaves it untouched.
    if (manager == nullptr || manager->GetStringTable() == nullptr ||
        manager->GetStringTable()->GetString(format, text) != 0)
        return false;
    label->SetText(FillName(text, name));
    return true;
}

void ZVEnterPortraitKind()
{
    ZVEnterControlKind(1009, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        // The portrait starts without a unit and shows no count or bars until SetUnit is called.
        return new ZVUICPortrait(form, ZVRowRectangle(manager, row), static_cast<unsigned long>(row.GetID()),
                                 static_cast<unsigned long>(row.GetFormIndex()));
    });
}
