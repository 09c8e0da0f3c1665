/*
 * Implements two mouse controls over the world: the left button selects by click or dragged band,
 * the right button gives commands and can set a facing by dragging. A press records its start and
 * captures the mouse, MouseMove grows the band or turns the facing, and letting go passes the
 * result to the lasso or click action. CopyData fixes the state that DrawPolygons then draws. An
 * active band outlives the button release and is taken down by the next CopyData that finds the
 * capture gone. Both controls work from the one shared world view.
 */
#include "halvenmoor/hud/ZVUIWorldViewControls.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEColor.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIPicking.h"
#include "halvenmoor/uishell/ZVUnitPlacementTool.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "corvane/graphics/GE3DLine.h"

namespace {

const GEColor sBandShadowColor(0.0f, 0.0f, 0.0f);
const GEColor sBandColor(1.0f, 1.0f, 1.0f);

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float Round(float v) { return std::floor(v + 0.5f); }

// Rectangles that don't meet give a right edge left of the left one, or a bottom above the top;
// BuildLines doesn't treat such a result as solid.
GERectangle Intersection(const GERectangle& a, const GERectangle& b)
{
    return GERectangle(std::max(a.GetLeft(), b.GetLeft()), std::max(a.GetTop(), b.GetTop()),
                       std::min(a.GetRight(), b.GetRight()), std::min(a.GetBottom(), b.GetBottom()));
}

// A zero-size rectangle at a point, one pixel of the world view's corner.
GERectangle At(const GE2DPoint& p) { return GERectangle(p, p); }

// Marks the area dirty with the manager, if the form has one, and has the form redraw the controls
// that cross it.
void Redraw(UIForm* form, const GERectangle& area)
{
    if (form == nullptr) return;
    if (UIManager* manager = form->GetManager()) manager->AddDirtyRectangle(area, form);
    form->RedrawIntersectControls(area, nullptr);
}

// Each control takes a reference to its actions when built and drops it in its destructor; a null
// action is allowed throughout.
void Acquire(ZVAction* action)
{
    if (action != nullptr) action->Reference();
}

void Release(ZVAction* action)
{
    if (action != nullptr) action->Dereference();
}

// Widens the mouse's confinement from the world rectangle, set when a band begins, back to the
// whole window.
void BoundMouseToWindow()
{
    ZVUIWorldView& view = ZVGetWorldView();
    if (view.boundMouse) view.boundMouse(GERectangle(0.0f, 0.0f, view.mWindowWidth, view.mWindowHeight));
}

void ToFloats(const GERectangle& r, float out[4])
{
    out[0] = r.GetLeft();
    out[1] = r.GetTop();
    out[2] = r.GetRight();
    out[3] = r.GetBottom();
}

float Distance(const GE2DPoint& a, const GE2DPoint& b)
{
    const float dx = a.GetX() - b.GetX(), dy = a.GetY() - b.GetY();
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

ZVUIWorldView& ZVGetWorldView()
{
    static ZVUIWorldView view;
    return view;
}

void ZVUseMainViewportPicking(ZVUIWorldView& view)
{
    view.pickGround = [](const GE2DPoint& screen, GE3DPoint& ground) {
        RTSTile* tile = nullptr;
        // The tile is required by the call but not passed on; callers get the point and the hit.
        return ZVUIPickUnitOrGroundPoint(screen, tile, ground, true);
    };
    view.rayAtHeight = [](const GE2DPoint& screen, float z) {
        GE3DLine line;
        ZVMap::GetPickLine(gMainViewport, screen, line);
        // Starting from a point of the line gives the result a defined value before the solve.
        GE3DPoint at = line.GetPoint();
        float t = 0.0f;
        line.SolveForZ(z, t, at);
        return at;
    };
}

uint32_t ZVUIModifierState()
{
    // The bits add up: Shift with Alt gives 5.
    return (UIControl::ShiftKeyPressed() ? 1u : 0u) | (UIControl::ControlKeyPressed() ? 2u : 0u) |
           (UIControl::AltKeyPressed() ? 4u : 0u);
}

// Zero looks along +y and angles grow towards -x: from (0, 0), a target at (0, 10) gives 0, one at
// (-10, 0) gives half pi and one at (10, 0) minus half pi.
float ZVUIFacingAngle(float ax, float ay, float bx, float by) { return UMArcTan2(ax - bx, by - ay); }

GE2DPoint ZVUIRoundPoint(const GE2DPoint& p) { return GE2DPoint(Round(p.GetX()), Round(p.GetY())); }

// The list has gaps: 9, 11, 12, 19, 20, 24 and 25 lie within its range but can't face.
bool ZVUIKindCanFace(uint32_t kind)
{
    switch (kind) {
    case 4: case 5: case 6: case 7: case 8: case 10: case 13: case 14: case 15: case 16: case 17: case 18:
    case 21: case 22: case 23: case 26:
        return true;
    default:
        return false;
    }
}

// The band.

bool ZVUIBand::MoveCorner(const GE2DPoint& point, const GERectangle& view)
{
    GE2DPoint corner = point;
    // A point outside is pulled to the nearest edge, with the bottom one pixel further in: in a
    // view from (0, 0) to (799, 599), the point (900, 700) becomes (799, 598).
    if (!view.Contains(point)) {
        corner = GE2DPoint(std::clamp(point.GetX(), view.GetLeft(), view.GetRight()),
                           std::clamp(point.GetY(), view.GetTop(), view.GetBottom() - 1.0f));
    }
    corner = ZVUIRoundPoint(corner);
    // Compared after rounding, so a move within one pixel, such as 10.2 to 10.4, reports false and
    // costs no redraw.
    const bool moved = corner.GetX() != mCorner.GetX() || corner.GetY() != mCorner.GetY();
    mCorner = corner;
    return moved;
}

// The drag may go any way from its start: start (50, 40) with corner (10, 90) spans left 10, top
// 40, right 50, bottom 90.
GERectangle ZVUIBand::Spanned() const
{
    return GERectangle(std::min(mStart.GetX(), mCorner.GetX()), std::min(mStart.GetY(), mCorner.GetY()),
                       std::max(mStart.GetX(), mCorner.GetX()), std::max(mStart.GetY(), mCorner.GetY()));
}

// Returns how many entries of mLines were written, 8 for a solid band and 2 for one without width
// or height. Callers must draw just that many, as the entries beyond keep older lines.
size_t ZVUIBand::BuildLines(const GERectangle& r)
{
    const float l = r.GetLeft(), t = r.GetTop(), rt = r.GetRight(), b = r.GetBottom();
    const bool solid = rt > l && b > t;
    struct Segment {
        float x0, y0, x1, y1;
    };
    std::vector<Segment> segments;
    if (solid) {
        // The shadow is the outline moved one pixel right and down. For a band from (10, 20) to
        // (110, 70), its top runs from (11, 21) to (111, 21), while the band's own top runs from
        // (10, 20) to (111, 20).
        segments.push_back({l + 1, t + 1, rt + 1, t + 1});
        segments.push_back({l + 1, t + 1, l + 1, b + 1});
        segments.push_back({l + 1, b, rt + 1, b});
        segments.push_back({rt, t + 1, rt, b + 1});
    }
    segments.push_back({l, t, rt + 1, t});
    segments.push_back({l, t, l, b});
    if (solid) {
        segments.push_back({l, b - 1, rt, b - 1});
        segments.push_back({rt - 1, t, rt - 1, b});
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        // In a solid band the shadow's four segments come first, so the white ones are drawn over
        // them.
        const GEColor& colour = i < 4 ? sBandShadowColor : sBandColor;
        mLines[i] = GELine(GE2DPoint(s.x0, s.y0), GE2DPoint(s.x1, s.y1), colour, colour, 1.0f);
    }
    return segments.size();
}

// The band selection control.

ZVUICSelectUnits::ZVUICSelectUnits(UIForm* form, unsigned long id, unsigned long index, ZVAMouseClick* click,
                                   ZVALasso* lasso)
    : UIControl(0, id, At(GE2DPoint(ZVGetWorldView().mViewRect.GetLeft(), ZVGetWorldView().mViewRect.GetTop())),
                form, index, 0, 0),
      mClickAction(click), mLassoAction(lasso)
{
    Acquire(mClickAction);
    Acquire(mLassoAction);
    // Hidden until BeginBand shows it; MouseMove takes display mode 1 as the sign of a press in
    // progress.
    mDisplayMode = 0;
    SetAlwaysDirty(true);
}

ZVUICSelectUnits::~ZVUICSelectUnits()
{
    Release(mClickAction);
    Release(mLassoAction);
}

// Starts a press that may end as a click or a band. The band stays inactive with both corners on
// the pressed pixel until MouseMove finds enough distance.
void ZVUICSelectUnits::BeginBand(const GE2DPoint& point)
{
    mCandidate.reset();
    if (const ZVClickScene* scene = ZVUIGetClickScene()) mCandidate = scene->PickOwn(point, false);
    mBand.mStart = mBand.mCorner = ZVUIRoundPoint(point);
    mBand.mActive = false;
    const ZVUIWorldView& view = ZVGetWorldView();
    // Keeps the mouse in the world's rectangle for the drag; FreeMouse undoes this.
    if (view.boundMouse) view.boundMouse(view.mViewRect);
    SetRectangle(At(mBand.mStart));
    CaptureKeyboard();
    CaptureMouse();
    // The keyboard is held only while the mouse capture is taken, so keys aren't kept from others
    // during the drag.
    ReleaseCapturedKeyboard();
    SetDisplayMode(1);
    UIControl::UpdateMouse(point);
}

long ZVUICSelectUnits::MouseMove(const GE2DPoint& location)
{
    const bool moved = mBand.MoveCorner(location, ZVGetWorldView().mViewRect);
    bool began = false;
    // Once active, the band stays so even if the corner comes back near the start, so a drag can't
    // turn into a click again.
    if (!mBand.mActive && GetDisplayMode() == 1 && Distance(mBand.mStart, mBand.mCorner) >= kzvBandThreshold) {
        mBand.mActive = true;
        // A drag is no longer a click on the unit found at the press.
        mCandidate.reset();
        began = true;
    }
    // Crossing the threshold forces an update of its own, apart from whether the corner moved.
    if (moved || began) {
        SetRectangle(mBand.Spanned());
        Redraw(GetForm(), GetRectangle());
    }
    return 0;
}

void ZVUICSelectUnits::FreeMouse()
{
    BoundMouseToWindow();
    ReleaseCapturedMouse();
}

// An active band goes to the lasso. Otherwise a release inside the world's rectangle is a click,
// and one outside it selects nothing.
long ZVUICSelectUnits::MouseLButtonUp()
{
    const uint32_t modifiers = ZVUIModifierState();
    if (mBand.mActive) {
        float band[4];
        ToFloats(mBand.Spanned(), band);
        if (mLassoAction != nullptr)
            mLassoAction->ApplyBandSelection(band, &mBand.mStart, modifiers, kzvNoClassFilter, 0, false, 0);
    } else if (ZVGetWorldView().mViewRect.Contains(GetMouseLocation())) {
        // The form's placement tool is offered the click first (0: taken).
        const auto* game = dynamic_cast<const ZVUIFMainGame*>(GetForm());
        const ZVUnitPlacementTool* tool = game != nullptr ? game->GetPlacementTool() : nullptr;
        if ((tool == nullptr || tool->PlaceUnit(GetMouseLocation()) != 0) && mClickAction != nullptr)
            mClickAction->SelectUnit(modifiers, std::nullopt);
    }
    // The band is left active here: CopyData still needs it to repaint the area it covered.
    FreeMouse();
    return 0;
}

// A double press on a living unit of the local player that is already selected applies the lasso
// to the whole 3-D view, filtered to that unit's class. Anything else is handled as a plain press.
long ZVUICSelectUnits::MouseLButtonDoublePressed()
{
    const uint32_t modifiers = ZVUIModifierState();
    const ZVClickScene* scene = ZVUIGetClickScene();
    std::optional<ZVClickUnit> unit;
    if (scene != nullptr) unit = scene->PickOwn(scene->GetMousePosition(), false);
    bool selected = false;
    // A unit can only have come from a scene, so testing the unit first also covers the scene
    // pointer.
    if (unit && unit->mHitPoints > 0.0f && unit->mOwner == scene->GetLocalPlayer()) {
        for (const ZVClickUnit& member : scene->GetSelection())
            if (member.mID == unit->mID) selected = true;
    }
    // Past this point both the scene and the unit are known to be set.
    if (!selected) return MouseLButtonDown();
    float band[4];
    ToFloats(ZVGetWorldView().mViewportRect, band);
    const GE2DPoint mouse = scene->GetMousePosition();
    if (mLassoAction != nullptr)
        mLassoAction->ApplyBandSelection(band, &mouse, modifiers, unit->mClassID, unit->mID, false,
                                         unit->mHasFullRecord && unit->mStateFlag ? 1 : 0);
    FreeMouse();
    return 0;
}

void ZVUICSelectUnits::ReleaseCapturedMouse()
{
    UIControl::ReleaseCapturedMouse();
    // An active band stays displayed for CopyData to take down; a plain click has nothing to erase
    // and hides at once.
    if (!mBand.mActive) SetDisplayMode(0);
}

// While the mouse is captured, takes the band's rectangle, clipped to the world, for drawing. Once
// the capture is gone, it ends the band.
long ZVUICSelectUnits::CopyData()
{
    if (mBand.mActive) {
        if (GetHasMouseCapture()) {
            mBand.mDrawn = Intersection(GetRectangle(), ZVGetWorldView().mViewRect);
            Redraw(GetForm(), mBand.mDrawn);
            const ZVUIWorldView& view = ZVGetWorldView();
            // Movie mode hides the lines only; the band stays active and still selects.
            mBand.mVisible = !(view.movieMode && view.movieMode());
        } else {
            SetDisplayMode(0);
            // Repaints the area last drawn, which is where the old lines are, before the band's
            // flags are dropped.
            Redraw(GetForm(), mBand.mDrawn);
            mBand.mActive = mBand.mVisible = false;
        }
    }
    return UIControl::CopyData();
}

long ZVUICSelectUnits::DrawPolygons()
{
    if (mBand.mVisible && GetForm() != nullptr) {
        // Works from the rectangle taken in CopyData, not the live one that mouse moves keep
        // changing.
        const size_t count = mBand.BuildLines(mBand.mDrawn);
        for (size_t i = 0; i < count; ++i) GetForm()->Draw(mBand.GetLine(i), false);
    }
    return UIControl::DrawPolygons();
}

// The command control.

ZVUICCommandUnits::ZVUICCommandUnits(UIForm* form, unsigned long id, unsigned long index, ZVAMouseClick* click,
                                     ZVALasso* lasso)
    : UIControl(0, id, At(GE2DPoint(ZVGetWorldView().mViewRect.GetLeft(), ZVGetWorldView().mViewRect.GetTop())),
                form, index, 0, 0),
      mClickAction(click), mLassoAction(lasso)
{
    Acquire(mClickAction);
    Acquire(mLassoAction);
    mDisplayMode = 0;
    SetAlwaysDirty(true);
}

ZVUICCommandUnits::~ZVUICCommandUnits()
{
    Release(mClickAction);
    Release(mLassoAction);
}

// Starts a right-button press. It notes the ground point, whether the selection can face, and a
// band start in case Ctrl is held during the drag.
void ZVUICCommandUnits::BeginCommand(const GE2DPoint& point)
{
    const uint32_t modifiers = ZVUIModifierState();
    const ZVUIWorldView& view = ZVGetWorldView();
    mBand.mStart = mBand.mCorner = ZVUIRoundPoint(point);
    mBand.mActive = false;
    GE3DPoint ground;
    if (!view.pickGround || !view.pickGround(point, ground)) {
        // Off the ground the command goes out at once with its hit argument false, and the mouse
        // isn't captured, so no drag follows.
        if (mClickAction != nullptr) mClickAction->IssueCommand(0, 0, false, modifiers, false, 0, false);
        return;
    }
    mPressWorldPoint = ground;
    mCanFace = false;
    if (const ZVClickScene* scene = ZVUIGetClickScene()) {
        for (const ZVClickUnit& member : scene->GetSelection()) {
            // One member that can face is enough for the whole selection.
            if (ZVUIKindCanFace(member.mKind)) {
                mCanFace = true;
                break;
            }
        }
    }
    mFacingSet = false;
    mPressPoint = ZVUIRoundPoint(point);
    SetRectangle(At(mPressPoint));
    Redraw(GetForm(), GetRectangle());
    CaptureKeyboard();
    CaptureMouse();
    ReleaseCapturedKeyboard();
    UIControl::UpdateMouse(point);
    SetDisplayMode(1);
}

// Serves two drags at once: a band while Ctrl is held, and a facing for selections that can turn.
long ZVUICCommandUnits::MouseMove(const GE2DPoint& location)
{
    const ZVUIWorldView& view = ZVGetWorldView();
    // Two percent of the window's width: about 16 pixels at 800. The squares are compared below,
    // which saves a root.
    const float threshold = view.mWindowWidth * 0.02f;
    const float dx = location.GetX() - mPressPoint.GetX(), dy = location.GetY() - mPressPoint.GetY();
    const float squared = dx * dx + dy * dy;
    mBandCtrlHeld = (ZVUIModifierState() & 2) != 0;
    if (mBandCtrlHeld) {
        const bool moved = mBand.MoveCorner(location, view.mViewRect);
        bool began = false;
        if (!mBand.mActive && GetDisplayMode() == 1 && Distance(mBand.mStart, mBand.mCorner) >= kzvBandThreshold) {
            mBand.mActive = true;
            began = true;
        }
        if (moved || began) {
            SetRectangle(mBand.Spanned());
            Redraw(GetForm(), GetRectangle());
        }
    }
    // The band is dealt with above, so it works without the ray service; only the facing needs it.
    if (!view.rayAtHeight) return 0;
    // Meeting the ray at the pressed point's height keeps hills under the mouse from shifting the
    // angle.
    const GE3DPoint ground = view.rayAtHeight(location, mPressWorldPoint.GetZ());
    // The facing latches: moving back inside the threshold keeps it and goes on turning it.
    if (mCanFace && !mFacingSet && threshold * threshold < squared) mFacingSet = true;
    if (mFacingSet)
        mFacingAngle = ZVUIFacingAngle(mPressWorldPoint.GetX(), mPressWorldPoint.GetY(), ground.GetX(), ground.GetY());
    return 0;
}

long ZVUICCommandUnits::MouseRButtonUp()
{
    const uint32_t modifiers = ZVUIModifierState();
    // Taken before the facing may be filled in below, so the command can tell a dragged facing
    // from a derived one.
    const bool dragged = mFacingSet;
    const ZVUIWorldView& view = ZVGetWorldView();
    GE3DPoint world;
    // Picks under the pressed point, not the release point, since dragging turns the units and
    // doesn't move the target.
    const bool hit = view.pickGround && view.pickGround(mPressPoint, world);
    float cx = 0, cy = 0;
    // Without a drag, units that can face look from the centre of the selection towards the
    // target.
    if (mCanFace && !mFacingSet && view.selectionCentre && view.selectionCentre(cx, cy)) {
        mFacingAngle = ZVUIFacingAngle(cx, cy, mPressWorldPoint.GetX(), mPressWorldPoint.GetY());
        mFacingSet = true;
    }
    if (mBand.mActive) {
        float band[4];
        ToFloats(mBand.Spanned(), band);
        if (mLassoAction != nullptr)
            mLassoAction->ApplyBandSelection(band, &mBand.mStart, modifiers, kzvNoClassFilter, 0, true, 0);
    } else if (mClickAction != nullptr) {
        mClickAction->IssueCommand(world.GetX(), world.GetY(), hit, modifiers, mFacingSet, mFacingAngle, dragged);
    }
    ReleaseCapturedMouse();
    return 0;
}

void ZVUICCommandUnits::ReleaseCapturedMouse()
{
    UIControl::ReleaseCapturedMouse();
    // As with selection, an active band is left for CopyData to erase.
    if (!mBand.mActive) SetDisplayMode(0);
}

long ZVUICCommandUnits::CopyData()
{
    // DrawPolygons uses these copies, so a mouse move between copy and drawing can't change the
    // arrow's angle midway.
    mDrawnFacingSet = mFacingSet;
    mDrawnFacingAngle = mFacingAngle;
    if (mBand.mActive) {
        // The Ctrl state is that of the last mouse move; a band whose Ctrl was let go ends even
        // with the button still down.
        if (GetHasMouseCapture() && mBandCtrlHeld) {
            mBand.mDrawn = Intersection(GetRectangle(), ZVGetWorldView().mViewRect);
            Redraw(GetForm(), mBand.mDrawn);
            mBand.mVisible = true;
        } else {
            // Leaving display mode 1 also keeps MouseMove from starting another band before the
            // next press.
            SetDisplayMode(0);
            Redraw(GetForm(), mBand.mDrawn);
            mBand.mActive = mBand.mVisible = false;
        }
    } else {
        mBand.mVisible = false;
    }
    return UIControl::CopyData();
}

long ZVUICCommandUnits::DrawPolygons()
{
    if (mBand.mVisible && GetForm() != nullptr) {
        const size_t count = mBand.BuildLines(mBand.mDrawn);
        // A visible band takes the place of the facing arrow; the two aren't drawn together.
        for (size_t i = 0; i < count; ++i) GetForm()->Draw(mBand.GetLine(i), false);
    } else if (mDrawnFacingSet) {
        const ZVUIWorldView& view = ZVGetWorldView();
        if (view.drawArrow) view.drawArrow(mDrawnFacingAngle, mPressWorldPoint);
    }
    return UIControl::DrawPolygons();
}
