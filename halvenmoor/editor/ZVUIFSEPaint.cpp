/*
 * Turns mouse presses and moves over the map view into paint actions for elevation and terrain. A
 * press asks the subclass for an action, which also decides how tiles are tested, and moves then
 * add brush rectangles to that same action until the mouse capture is released. The control holds
 * a reference to the action for the length of the stroke and queues it when a dab reports a
 * change. Tiles between two pointer positions are filled in, so a fast move leaves no gaps.
 */
#include "halvenmoor/editor/ZVUIFSEPaint.h"

#include <cmath>
#include <vector>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/editor/ZVUIFSETerrain.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIPicking.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Rounds to the nearest whole tile, halves upwards: 2.4 gives 2, 2.5 gives 3 and -0.6 gives -1.
int32_t TileOf(float v) { return int32_t(std::floor(v + 0.5f)); }

// A missing form, a missing control and a control that is not a radio button all count as
// unchecked.
bool IsChecked(const UIForm* form, unsigned long id)
{
    const UIControl* control = form != nullptr ? form->GetControlById(id) : nullptr;
    const auto* button = dynamic_cast<const UIRadioButton*>(control);
    return button != nullptr && button->GetIsChecked();
}

} // namespace

ZVUIFSEPaint::ZVUIFSEPaint(ZVAScroll* scroll, ZVSEBrushPanel* brushPanel, unsigned long id, const GE2DPoint& origin,
                           unsigned long width, unsigned long height, UIForm* form, unsigned long index)
    : UIControl(0, id,
                GERectangle(origin.GetX(), origin.GetY(), origin.GetX() + float(width) - 1.0f,
                            origin.GetY() + float(height) - 1.0f),
                form, index, 0, 0),
      mBrushPanel(brushPanel), mScrollAction(scroll)
{
}

ZVUIFSEPaint::~ZVUIFSEPaint()
{
    // A stroke may still be running when the control goes away.
    if (mAction != nullptr) mAction->Dereference();
}

long ZVUIFSEPaint::CopyData()
{
    // The stroke goes on while the view scrolls under a still pointer.
    if (mAction != nullptr) ContinueStroke(GetMouseLocation());
    return UIControl::CopyData();
}

long ZVUIFSEPaint::MouseLButtonDown()
{
    // A press on the map takes the focus from a list clicked before, so the
    // arrow keys scroll the map again.
    if (mForm != nullptr && mForm->GetTabStop() != mIndex) mForm->SetTabStop(mIndex);
    CaptureMouse();
    BeginStroke(GetMouseLocation());
    return 0;
}

long ZVUIFSEPaint::MouseLButtonUp()
{
    ReleaseCapturedMouse();
    return 0;
}

long ZVUIFSEPaint::MouseMove(const GE2DPoint& location)
{
    if (mAction != nullptr) ContinueStroke(location);
    return 0;
}

// Ends the stroke here rather than in MouseLButtonUp, so giving up the capture by another way
// through this method ends it too.
void ZVUIFSEPaint::ReleaseCapturedMouse()
{
    UIControl::ReleaseCapturedMouse();
    EndStroke();
}

// Fills in the tile even when it returns false, and BeginStroke makes use of that. With
// mUseTileTest set, the result of the pick is replaced by whether the map has a tile there.
bool ZVUIFSEPaint::TileUnder(const GE2DPoint& screen, GE3DPoint& ground, int32_t& x, int32_t& y) const
{
    bool hit = false;
    if (sPickGround) {
        hit = sPickGround(screen, ground);
    } else {
        RTSTile* tile = nullptr;
        hit = ZVUIPickUnitOrGroundPoint(screen, tile, ground, false) && tile != nullptr;
    }
    x = TileOf(ground.GetX());
    y = TileOf(ground.GetY());
    if (mUseTileTest) {
        const ZVMap* map = gWorld.GetGameMap();
        // Negative values are ruled out before the casts, which would turn them into huge unsigned
        // numbers.
        hit = map != nullptr && x >= 0 && y >= 0 && map->GetTileAt((unsigned long)x, (unsigned long)y) != nullptr;
    }
    return hit;
}

// The brush size is a reach in each direction: size 0 covers the tile itself, and size 2 at (10,
// 10) passes the corners (8, 12) and (12, 8). Needs a current action.
bool ZVUIFSEPaint::Dab(int32_t x, int32_t y)
{
    const int32_t s = int32_t(mBrushSize);
    return mAction->AddRectangle(x - s, y + s, x + s, y - s);
}

void ZVUIFSEPaint::Queue()
{
    if (mAction != nullptr) ZVActionQueue::Add(mAction);
}

void ZVUIFSEPaint::BeginStroke(const GE2DPoint& screen)
{
    EndStroke();
    // Must come before TileUnder, because creating the action also sets mUseTileTest.
    mAction = CreatePaintAction();
    GE3DPoint ground;
    int32_t x = 0, y = 0;
    const bool hit = TileUnder(screen, ground, x, y);
    // Terrain painting dabs even when the tile under the pointer fails the test; the other actions
    // need a hit.
    if (mAction != nullptr && (hit || dynamic_cast<ZVSEAPaintTerrain*>(mAction) != nullptr)) {
        mBrushSize = mBrushPanel != nullptr ? mBrushPanel->GetSize() : 0;
        if (Dab(x, y)) Queue();
    }
    mLastTileX = x;
    mLastTileY = y;
}

// Does nothing while the pointer stays on the last tile. Otherwise it walks from that tile to the
// new one in steps of one and dabs each point, then queues once for the whole stretch.
void ZVUIFSEPaint::ContinueStroke(const GE2DPoint& screen)
{
    if (mAction == nullptr) return;
    GE3DPoint ground;
    int32_t x = 0, y = 0;
    if (TileUnder(screen, ground, x, y) && (x != mLastTileX || y != mLastTileY)) {
        std::vector<GE2DPoint> line;
        GE2DPoint(float(mLastTileX), float(mLastTileY)).InterpolateTo(GE2DPoint(float(x), float(y)), 1.0f, line);
        bool any = false;
        int32_t lastX = x, lastY = y;
        // Starts at 1 because the first point is the tile the stroke has already reached.
        for (size_t i = 1; i < line.size(); ++i) {
            lastX = TileOf(line[i].GetX());
            lastY = TileOf(line[i].GetY());
            // Dab stands first so that it runs for each point; the other way round, the first
            // success would skip the rest.
            any = Dab(lastX, lastY) || any;
        }
        // The line may stop short of the pointer's tile: that one too.
        if (lastX != x || lastY != y) any = Dab(x, y) || any;
        if (any) Queue();
        mLastTileX = x;
        mLastTileY = y;
    }
    if (mBrushPanel != nullptr) mBrushPanel->SetCenter(ground.GetX(), ground.GetY());
}

// Gives up the stroke's reference and clears the pointer, which turns later moves into no-ops.
// Calling it without a stroke is harmless.
void ZVUIFSEPaint::EndStroke()
{
    if (mAction == nullptr) return;
    mAction->Dereference();
    mAction = nullptr;
}

// ---- elevation ---------------------------------------------------------------------

ZVSEElevationMode ZVUIFSEPaintElevation::GetMode(const UIForm* form)
{
    if (IsChecked(form, 150)) return ZVSEElevationMode::kFine;
    if (IsChecked(form, 151)) return ZVSEElevationMode::kCoarse;
    return ZVSEElevationMode::kSmooth;
}

// The slider runs the other way from the level, so a lower slider value gives a higher level. With
// a coarse maximum of 12 and a value of 4 the result is 12 - 4 - 6 = 2, before clamping. Smooth
// mode reads the coarse slider too, and a missing slider gives 0.
int32_t ZVUIFSEPaintElevation::GetLevel(const UIForm* form, ZVSEElevationMode mode)
{
    const bool fine = mode == ZVSEElevationMode::kFine;
    const auto* slider = dynamic_cast<const UISlider*>(form != nullptr ? form->GetControlById(fine ? 157 : 162)
                                                                        : nullptr);
    if (slider == nullptr) return 0;
    const long level = slider->GetMaxRange() - slider->GetCurrentRangeValue() - (fine ? 24 : 6);
    return int32_t(std::clamp<long>(level, fine ? kzvSEMinFineLevel : kzvSEMinCoarseLevel,
                                    fine ? kzvSEMaxFineLevel : kzvSEMaxCoarseLevel));
}

ZVSEAPaint* ZVUIFSEPaintElevation::CreatePaintAction()
{
    const ZVSEElevationMode mode = GetMode(GetForm());
    // Elevation strokes go by the result of the ground pick.
    mUseTileTest = false;
    return new ZVSEAPaintElevation(GetLevel(GetForm(), mode), mode);
}

// ---- terrain -----------------------------------------------------------------------

ZVUIFSETerrainPaint::ZVUIFSETerrainPaint(ZVAScroll* scroll, ZVSEBrushPanel* brushPanel, unsigned long id,
                                         const GE2DPoint& origin, unsigned long width, unsigned long height,
                                         UIForm* form, unsigned long index, ZVUIFSETerrain* page)
    : ZVUIFSEPaint(scroll, brushPanel, id, origin, width, height, form, index), mPage(page)
{
    mUseTileTest = true;
}

// Returns null without a page or a chosen terrain; the press then paints nothing and later moves
// are ignored. The tile test is set on each call because clearing and painting on the same control
// need different ones.
ZVSEAPaint* ZVUIFSETerrainPaint::CreatePaintAction()
{
    if (mPage == nullptr) return nullptr;
    if (mPage->IsClearing()) {
        mUseTileTest = false;
        return new ZVSEAPaintMoutains;
    }
    uint32_t terrain = 0;
    if (!mPage->GetChosenTerrain(terrain)) return nullptr;
    mUseTileTest = true;
    return new ZVSEAPaintTerrain(terrain);
}
