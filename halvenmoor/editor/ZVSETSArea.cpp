/*
 * Runs the trigger editor's area tab, where an area is a rectangle dragged over the map or a
 * single centre tile, and can be linked to another area. ShowEntry copies the record into the
 * tab's fields, pointer input changes them and ApplyEntry writes them back. mRectangleMode picks
 * the shape that the pointer edits, while mHasRectangle and mHasCentre tell which shapes exist.
 * During a drag mPaintAction holds the corners, and MoveDrag and EndDrag copy them into the
 * fields, so a drag must end before another entry is loaded.
 */
#include "halvenmoor/editor/ZVSETSArea.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIPicking.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

using namespace zvsets;

namespace {

constexpr uint32_t kGroup = 11;

// The control callbacks find the tab through their form when they run instead of holding a pointer
// to it. The result is null when there is no trigger screen or its area tab is not a ZVSETSArea.
ZVSETSArea* AreaTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSArea*>(screen->GetTab(kzvTSArea)) : nullptr;
}

// Rounds to the nearest whole tile, so tile 4 covers 3.5 up to but not including 4.5. Using floor
// rather than a plain cast keeps this rule below zero: -1.2 gives -1.
int32_t TileOf(float v) { return int32_t(std::floor(v + 0.5f)); }

ZVUIFScenarioEditor* EditorOf(ZVSETriggerScreen* screen)
{
    return screen != nullptr ? dynamic_cast<ZVUIFScenarioEditor*>(screen->GetForm()) : nullptr;
}

// The main viewport's ray over the world's map.
bool ComputedTile(const GE2DPoint& point, int32_t& x, int32_t& y)
{
    // Without a ZVMap, or with one of width 0, there is no tile to compute and x and y stay
    // untouched.
    const auto* map = dynamic_cast<const ZVMap*>(gWorld.GetMap());
    if (map == nullptr || map->GetWidth() == 0) return false;
    GE3DLine ray;
    ZVMap::GetPickLine(gMainViewport, point, ray);
    // A crossing outside the map has no tile and counts as height 0.
    const auto nearestHeight = [map](const GE3DPoint& crossing) {
        long tx = 0, ty = 0;
        const RTSTile* tile = map->GetTileAtPoint(crossing, tx, ty);
        return tile != nullptr ? tile->GetElevation() : 0.0f;
    };
    return ZVSETileUnderRay(ray, nearestHeight, map->GetWidth(), x, y);
}

} // namespace

bool ZVSETileUnderRay(const GE3DLine& ray, const std::function<float(const GE3DPoint& crossing)>& nearestHeight,
                      uint32_t size, int32_t& x, int32_t& y)
{
    if (size == 0) return false;
    // The ray is solved twice: first against height 0, then against the ground height found at
    // that crossing. A ray from (0, 0, 10) that falls one unit for each unit of x crosses height 0
    // at x = 10; if the ground there is 2 high, the second solution is x = 8. This is a single
    // correction, not a search along the ray. A ray that does not meet either plane gives false.
    float t = 0.0f;
    GE3DPoint crossing;
    if (!ray.SolveForZ(0.0f, t, crossing)) return false;
    GE3DPoint at;
    if (!ray.SolveForZ(nearestHeight ? nearestHeight(crossing) : 0.0f, t, at)) return false;
    // Past the map's side the drag stays on its last row or column.
    const auto hold = [size](float v) {
        const float r = std::floor(v + 0.5f);
        // Written as a negated test so that a NaN also ends at 0. Both limits are checked as
        // floats before the cast, since casting a float too large for int32_t is undefined. With
        // size 64, a value of 70.2 gives 63.
        if (!(r >= 0.0f)) return int32_t(0);
        if (r > float(size - 1)) return int32_t(size - 1);
        return int32_t(r);
    };
    x = hold(at.GetX());
    y = hold(at.GetY());
    return true;
}

std::unique_ptr<ZVSETSBaseObject> ZVSETSArea::Create(ZVSETriggerScreen& screen, uint32_t)
{
    return std::make_unique<ZVSETSArea>(screen);
}

ZVSETSArea::ZVSETSArea(ZVSETriggerScreen& screen) : ZVSETSBaseObject(&screen, kzvTSArea)
{
    UIForm* form = screen.GetForm();
    UIFont* font = screen.GetFont();
    // Hands the control to the screen under the tab's group after giving it the common background
    // opacity.
    const auto own = [&](UIControl* c) {
        c->SetBgOpacity(0.4f);
        screen.Own(c, kGroup);
    };
    std::vector<UWideString> types = Texts(30700, 30702);
    mAreaTypeCombo = new UIComboBox(2200, 1, types, screen.GetTextStyle(), GERectangle(329L, 336L, 578L, 355L), 100,
                                    form, screen.NextIndex(), 0, 0, 0, 0);
    mAreaTypeCombo->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
    own(mAreaTypeCombo);
    Bind(mAreaTypeCombo, {1003}, [](UIForm* f, UIControl* c) {
        ZVSETSArea* tab = AreaTab(f);
        auto* combo = dynamic_cast<UIComboBox*>(c);
        unsigned long line = 0;
        if (tab == nullptr || combo == nullptr || combo->GetCurrentSelection(line) != 0) return;
        tab->SetRectangleMode(line == 0);
    });

    mLinkLabel = new UITextLabel(font, 2205, GERectangle(329L, 380L, 478L, 399L), form, 0, screen.NextIndex(), 0, 0, 0);
    mLinkLabel->SetText(ZVSETSText(30715));
    own(mLinkLabel);
    std::vector<UWideString> links = Texts(30720, 30724);
    mLinkTypeCombo = new UIComboBox(2203, 1, links, screen.GetTextStyle(), GERectangle(329L, 404L, 388L, 423L), 100,
                                    form, screen.NextIndex(), 0, 0, 0, 0);
    mLinkTypeCombo->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
    own(mLinkTypeCombo);
    std::vector<UWideString> none;
    mLinkedAreaCombo = new ZVSETSEScenarioComboBox(kzvTSArea, kzvTSArea, 2204, none, screen.GetTextStyle(),
                                                   GE2DPoint(393.0f, 404.0f), 180.0f, 400, form, screen.NextIndex());
    mLinkedAreaCombo->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
    own(mLinkedAreaCombo);

    mUndefinedLabel =
        new UITextLabel(font, 2203, GERectangle(589L, 418L, 788L, 437L), form, 0, screen.NextIndex(), 0, 0, 0);
    mUndefinedLabel->SetText(ZVSETSText(30326));
    own(mUndefinedLabel);
    mCentreButton = new UIButton(2202, nullptr, nullptr, nullptr, GERectangle(589L, 418L, 788L, 437L), form,
                                 screen.NextIndex(), 0, 0, 0, false);
    mCentreButton->SetText(ZVSETSText(30325), nullptr);
    own(mCentreButton);
    // A sCentreView function, when set, takes the place of the camera move. An area whose current
    // shape is not defined has no centre, and the button then does nothing.
    Bind(mCentreButton, {1008}, [](UIForm* f, UIControl*) {
        ZVSETSArea* tab = AreaTab(f);
        GE2DPoint centre;
        if (tab == nullptr || !tab->GetCentre(centre)) return;
        if (sCentreView)
            sCentreView(centre.GetX(), centre.GetY());
        else
            gWorld.mCameraControl.LookAt(GEVector(centre.GetX(), centre.GetY(), 0.0f), true, true);
    });
}

ZVSETSArea::~ZVSETSArea()
{
    // Gives back the reference held by a drag that is still running; EndDrag does this for a drag
    // that ends normally.
    if (mPaintAction != nullptr) mPaintAction->Dereference();
}

ZVSMArea* ZVSETSArea::GetRecord() const
{
    // The record is looked up by index on each use and no pointer to it is kept, so callers must
    // test for null every time.
    ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr ? m->GetArea(GetManagerIndex()) : nullptr;
}

void ZVSETSArea::SetHighlight(bool visible)
{
    // The caller has to make sure that the shape exists, since the has-flags are not tested here.
    // A centre tile is passed as a rectangle whose two corners coincide. Hiding leaves the
    // editor's last rectangle as it is.
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    if (editor == nullptr) return;
    if (visible) {
        if (mRectangleMode)
            editor->SetAreaHighlightRectangle(GERectangle(mLeft, mTop, mRight, mBottom));
        else
            editor->SetAreaHighlightRectangle(
                GERectangle(mCentre.GetX(), mCentre.GetY(), mCentre.GetX(), mCentre.GetY()));
    }
    editor->SetAreaHighlightVisible(visible);
}

void ZVSETSArea::ShowDefined(bool defined)
{
    // The label and the button lie on the same rectangle, so one must be hidden when the other is
    // shown. While the screen's controls are hidden nothing is done, as Show would bring one of
    // them back.
    if (mScreen->GetControlsHidden()) return;
    Show(mUndefinedLabel, !defined);
    Show(mCentreButton, defined);
}

void ZVSETSArea::ShowHighlight()
{
    // Only the current mode's shape counts here, so an area with just a centre tile reads as
    // undefined in rectangle mode.
    const bool defined = mRectangleMode ? mHasRectangle : mHasCentre;
    SetHighlight(defined);
    ShowDefined(defined);
}

void ZVSETSArea::SetRectangleMode(bool rectangle)
{
    // The coordinates and has-flags of both shapes are kept, so switching back shows the earlier
    // shape again.
    mRectangleMode = rectangle;
    ShowHighlight();
}

bool ZVSETSArea::GetCentre(GE2DPoint& out) const
{
    // The centre belongs to the current mode's shape: edges 2 and 6 give 4, while the tile mode
    // returns the tile itself. On false, out is not written.
    if (mRectangleMode) {
        if (!mHasRectangle) return false;
        out = GE2DPoint((mLeft + mRight) / 2.0f, (mBottom + mTop) / 2.0f);
        return true;
    }
    if (!mHasCentre) return false;
    out = mCentre;
    return true;
}

void ZVSETSArea::DeleteEntry()
{
    // The drag ends before the record goes, because its action was made for this entry's index and
    // must not be steered any further.
    EndDrag();
    ZVSETSBaseObject::DeleteEntry();
    SetHighlight(false);
}

void ZVSETSArea::Deactivate()
{
    EndDrag();
    SetHighlight(false);
}

void ZVSETSArea::Activate()
{
    if (mScreen == nullptr) return;
    mScreen->HideTextBox();
    mScreen->ShowSortButton();
    mScreen->ShowShowIDsCheckBox();
    mLinkedAreaCombo->Fill();
}

void ZVSETSArea::HideControls()
{
    HideAll({mUndefinedLabel, mAreaTypeCombo, mCentreButton, mLinkTypeCombo, mLinkedAreaCombo});
}

void ZVSETSArea::ShowControls()
{
    const bool defined = mHasRectangle || mHasCentre;
    Show(mUndefinedLabel, !defined);
    Show(mCentreButton, defined);
    Show(mAreaTypeCombo, true);
    Show(mLinkTypeCombo, true);
    Show(mLinkedAreaCombo, true);
}

void ZVSETSArea::ShowEntry()
{
    Activate();
    ZVSMArea* area = GetRecord();
    if (area == nullptr) return;
    // A drag of the entry shown before ends with it.
    EndDrag();
    ZVSETSBaseObject::ShowEntry();
    // Loading has to follow EndDrag, which sets the edges and mHasRectangle itself. The other way
    // round, the old drag's rectangle would replace the one just read from the new record.
    mLeft = area->mLeft;
    mRight = area->mRight;
    mBottom = area->mBottom;
    mTop = area->mTop;
    mCentre = GE2DPoint(float(area->mAnchorX), float(area->mAnchorY));
    mHasRectangle = area->mRectangleSet != 0;
    mHasCentre = area->mAnchorSet != 0;
    mLinkedAreaCombo->ShowLine(area->mLinkedArea);
    {
        // Event 1003 is muted while the line is set from the record. A combination past the last
        // line leaves the selection unchanged.
        ZVSETSMute mute(mLinkTypeCombo, {1003});
        if (area->mCombination < mLinkTypeCombo->GetListBox()->GetNumLines())
            mLinkTypeCombo->SetCurrentSelection(area->mCombination);
    }
    {
        // The mode follows the line at once rather than through the queued
        // event, so that what is shown below is already the record's.
        ZVSETSMute mute(mAreaTypeCombo, {1003});
        const uint32_t kind = area->mKind < mAreaTypeCombo->GetListBox()->GetNumLines() ? area->mKind : 0;
        mAreaTypeCombo->SetCurrentSelection(kind);
        mRectangleMode = kind == 0;
    }
    const bool defined = mHasRectangle || mHasCentre;
    if (!defined) {
        SetHighlight(false);
    } else {
        // The highlight shows the rectangle when there is one, else the tile.
        const bool mode = mRectangleMode;
        // SetHighlight chooses the shape by mRectangleMode, so the mode is swapped for this call
        // and then put back. An area of the tile kind that also has a rectangle is thus
        // highlighted as a rectangle, while the pointer still edits the tile.
        mRectangleMode = mHasRectangle;
        SetHighlight(true);
        mRectangleMode = mode;
    }
    ShowDefined(defined);
}

void ZVSETSArea::ApplyEntry()
{
    ZVSMArea* area = GetRecord();
    ZVScenarioManager* m = ZVSETSManager();
    if (area == nullptr || m == nullptr) return;
    ZVSETSBaseObject::ApplyEntry();
    unsigned long line = 0;
    if (mAreaTypeCombo->GetCurrentSelection(line) == 0) area->mKind = uint32_t(line);
    // Both shapes are written if they exist, whatever the mode, and one that is not set leaves the
    // record's values alone. The edges go in as left, bottom, right, top, unlike GERectangle's
    // left, top, right, bottom.
    if (mHasRectangle) area->SetRectangle(mLeft, mBottom, mRight, mTop);
    if (mHasCentre) area->SetAnchor(TileOf(mCentre.GetX()), TileOf(mCentre.GetY()));
    if (mLinkTypeCombo->GetCurrentSelection(line) == 0) area->mCombination = uint32_t(line);
    uint32_t linked = 0;
    if (mLinkedAreaCombo->GetLine(linked)) area->SetLinkedArea(*m, linked);
}

bool ZVSETSArea::InView(const GE2DPoint& point) const
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    if (editor == nullptr) return false;
    const GERectangle& r = editor->GetViewRectangle();
    // The left and top edges belong to the view, the right and bottom ones do not: in a view from
    // 0 to 800, 799 is inside and 800 is outside.
    return point.GetX() >= r.GetLeft() && point.GetX() < r.GetRight() && point.GetY() >= r.GetTop() &&
           point.GetY() < r.GetBottom();
}

bool ZVSETSArea::PickTile(const GE2DPoint& point, int32_t& x, int32_t& y) const
{
    // A sPickTile function, when set, replaces picking altogether, its failures included.
    // Otherwise both a successful pick and a tile are needed before x and y are written.
    if (sPickTile) return sPickTile(point, x, y);
    RTSTile* tile = nullptr;
    GE3DPoint ground;
    if (!ZVUIPickUnitOrGroundPoint(point, tile, ground, false) || tile == nullptr) return false;
    x = TileOf(ground.GetX());
    y = TileOf(ground.GetY());
    return true;
}

void ZVSETSArea::EndDrag()
{
    // Callers may call this at any time, as it does nothing without a drag. The corners must be
    // read before Dereference, after which the action may be gone. ReleasePointer undoes the
    // ConfinePointer made at the start of the drag.
    if (mPaintAction == nullptr) return;
    mLeft = mPaintAction->GetLeft();
    mRight = mPaintAction->GetRight();
    mBottom = mPaintAction->GetBottom();
    mTop = mPaintAction->GetTop();
    mHasRectangle = true;
    mPaintAction->Dereference();
    mPaintAction = nullptr;
    if (ZVUIFScenarioEditor* editor = EditorOf(mScreen)) editor->ReleasePointer();
}

bool ZVSETSArea::DragTile(const GE2DPoint& point, int32_t& x, int32_t& y) const
{
    // A drag can go on where picking finds nothing, such as past the map's side, because the
    // computed tile is held to the edge. Starting a drag or placing a centre uses PickTile alone
    // and so needs a real hit.
    if (PickTile(point, x, y)) return true;
    if (sComputeTile) return sComputeTile(point, x, y);
    return ComputedTile(point, x, y);
}

void ZVSETSArea::MoveDrag(const GE2DPoint& point)
{
    // Needs a running drag, since mPaintAction is used without a test. If no tile is found, the
    // second corner stays where it was.
    int32_t x = 0, y = 0;
    if (DragTile(point, x, y)) mPaintAction->SetSecondCorner(x, y);
    mLeft = mPaintAction->GetLeft();
    mRight = mPaintAction->GetRight();
    mBottom = mPaintAction->GetBottom();
    mTop = mPaintAction->GetTop();
    SetHighlight(true);
}

void ZVSETSArea::FollowPointer(const GE2DPoint& point, bool held)
{
    // Update calls this on its own, so the corner keeps up with a view that scrolls under a
    // resting pointer. It only moves a drag; PointerStep starts and ends it.
    if (!mRectangleMode || mPaintAction == nullptr || !held || !InView(point) || GetRecord() == nullptr) return;
    MoveDrag(point);
}

void ZVSETSArea::PointerStep(const GE2DPoint& point, bool justPressed, bool held, bool justReleased)
{
    if (!InView(point) || GetRecord() == nullptr) return;
    int32_t x = 0, y = 0;
    // In rectangle mode a press starts the drag, holding moves it and the release ends it; in tile
    // mode the release alone places the centre. A running drag returns from this block, so it
    // cannot start a second action.
    if (mRectangleMode && mPaintAction != nullptr) {
        if (!held && justReleased) {
            EndDrag();
            ShowHighlight();
            return;
        }
        if (held) MoveDrag(point);
        return;
    }
    if (mRectangleMode) {
        if (!justPressed || !PickTile(point, x, y)) return;
        // The drag's action writes the area as it runs, one undo step.
        mPaintAction = new ZVSEAPaintArea(GetManagerIndex(), x, y);
        ZVActionQueue::Add(mPaintAction);
        // The rectangle begins as a single tile: a press on (5, 7) sets left and right to 5,
        // bottom and top to 7.
        mLeft = mRight = float(x);
        mBottom = mTop = float(y);
        // The pointer stays over the view until the release, and the view
        // scrolls where it meets the view's edges.
        if (ZVUIFScenarioEditor* editor = EditorOf(mScreen)) editor->ConfinePointer(editor->GetViewRectangle());
    } else {
        if (!justReleased || !PickTile(point, x, y)) return;
        mHasCentre = true;
        mCentre = GE2DPoint(float(x), float(y));
    }
    // Called directly rather than through ShowHighlight, because mHasRectangle is not set until
    // EndDrag. A first rectangle would otherwise stay hidden and read as undefined while it is
    // being drawn.
    SetHighlight(true);
    ShowDefined(true);
}

long ZVSETSArea::UpdateMouse(const GE2DPoint& point)
{
    PointerStep(point, UIManager::sLMouseButton->JustPressed(), UIManager::sLMouseButton->GetValue() != 0,
                UIManager::sLMouseButton->JustUnpressed());
    return 0;
}

void ZVSETSArea::Update()
{
    auto* editor = EditorOf(mScreen);
    if (editor == nullptr) return;
    FollowPointer(editor->GetMouseLocation(), UIManager::sLMouseButton->GetValue() != 0);
}
