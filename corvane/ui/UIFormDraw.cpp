// The per-frame copy of a form and its drawing: dirty rectangles merged into
// disjoint copy rectangles, the controls to draw, backgrounds under the copy
// rectangles, clipped text.
#include <algorithm>

#include "corvane/graphics/GEBanner.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"

namespace {
// Edges are inclusive, so a shared edge coordinate counts: a right edge of 10 touches a left edge
// of 10 but not one of 11. The 1.0f steps used when rectangles are cut rely on this, as a piece
// that starts one past an edge no longer touches it.
bool Touch(const GERectangle& a, const GERectangle& b)
{
    return a.GetLeft() <= b.GetRight() && a.GetRight() >= b.GetLeft() && a.GetTop() <= b.GetBottom() &&
           a.GetBottom() >= b.GetTop();
}

// True when a lies wholly within b; equal rectangles are inside each other.
bool Inside(const GERectangle& a, const GERectangle& b)
{
    return b.GetLeft() <= a.GetLeft() && a.GetRight() <= b.GetRight() && b.GetTop() <= a.GetTop() &&
           a.GetBottom() <= b.GetBottom();
}

// The parts of r outside the hole, as inclusive rectangles.
void Outside(const GERectangle& r, const GERectangle& hole, std::vector<GERectangle>& out)
{
    // The top and bottom strips take the full width, and the side strips only the height left
    // between them, so the pieces never overlap. From (0,0,9,9) with the hole (3,3,5,5) come
    // (0,0,9,2), (0,6,9,9), (0,3,2,5) and (6,3,9,5). A hole that covers r leaves nothing.
    if (!Touch(r, hole)) {
        out.push_back(r);
        return;
    }
    float top = r.GetTop();
    float bottom = r.GetBottom();
    if (hole.GetTop() > top) {
        out.emplace_back(r.GetLeft(), top, r.GetRight(), hole.GetTop() - 1.0f);
        // Moving top, and bottom below, in to the hole keeps the side strips out of the strips
        // already stored.
        top = hole.GetTop();
    }
    if (hole.GetBottom() < bottom) {
        out.emplace_back(r.GetLeft(), hole.GetBottom() + 1.0f, r.GetRight(), bottom);
        bottom = hole.GetBottom();
    }
    if (hole.GetLeft() > r.GetLeft()) out.emplace_back(r.GetLeft(), top, hole.GetLeft() - 1.0f, bottom);
    if (hole.GetRight() < r.GetRight()) out.emplace_back(hole.GetRight() + 1.0f, top, r.GetRight(), bottom);
}
} // namespace

// Queues r to be repainted once on each surface, here and in all child forms. The queue is turned
// round once: every entry is taken from the front and put back unless r replaces it, so the order
// of those kept stays the same.
void UIForm::AddDirtyRectangle(const GERectangle& r, UIControl* control)
{
    // A pop-up touched by r is marked for a redraw as well, unless the pop-up is itself the
    // control that reports the rectangle.
    if (mPopup != nullptr && mPopup != control && Touch(r, mPopup->GetRectangle())) mPopup->SetDirty(true);
    const uint32_t frames = mManager != nullptr ? static_cast<uint32_t>(mManager->GetNumberOfSurfaces()) : 1u;
    const size_t n = mDirtyRectangles.size();
    bool needed = true;
    for (size_t i = 0; i < n; ++i) {
        DirtyRectangle e = mDirtyRectangles.front();
        mDirtyRectangles.pop_front();
        // An entry makes r needless only if it still has its full count of frames. With two
        // surfaces, an entry equal to r but with one frame left would miss a surface, so it fails
        // this test, is dropped by the next one and r goes in with a count of 2. A larger entry
        // with one frame left stays beside r.
        if (Inside(r, e.mRectangle) && e.mFramesLeft == frames) {
            mDirtyRectangles.push_back(e);
            needed = false;
        } else if (!Inside(e.mRectangle, r)) {
            mDirtyRectangles.push_back(e);
        }
    }
    if (needed) mDirtyRectangles.push_back({r, frames});
    for (size_t i = mChildForms.size(); i-- > 0;) mChildForms[i]->AddDirtyRectangle(r, nullptr);
}

// Keeps the stored rectangles free of any overlap, so that no background area is drawn twice in a
// frame: r is stored only once it touches none of them, and is otherwise cut up and its parts sent
// through here again. With (0,0,9,9) stored, (5,5,14,14) adds (10,5,14,14) and then, from its
// lower part, (5,10,9,14).
void UIForm::AddCopyDirtyRectangle(const GERectangle& r)
{
    for (size_t i = 0; i < mCopyRectangles.size(); ++i) {
        // This has to be a copy, since the calls below add to and erase from the vector while e is
        // still read.
        const GERectangle e = mCopyRectangles[i];
        if (Inside(e, r)) {
            // The erase shifts the indexes, so r starts over against the shortened list.
            mCopyRectangles.erase(mCopyRectangles.begin() + static_cast<std::ptrdiff_t>(i));
            AddCopyDirtyRectangle(r);
            return;
        }
        if (Inside(r, e)) return;
        if (Touch(r, e)) {
            // Unlike the strips in Outside, these four can overlap at the corners; each one is
            // checked against those stored before it, which removes the overlap.
            if (e.GetRight() < r.GetRight())
                AddCopyDirtyRectangle(GERectangle(e.GetRight() + 1.0f, r.GetTop(), r.GetRight(), r.GetBottom()));
            if (e.GetLeft() > r.GetLeft())
                AddCopyDirtyRectangle(GERectangle(r.GetLeft(), r.GetTop(), e.GetLeft() - 1.0f, r.GetBottom()));
            if (e.GetTop() > r.GetTop())
                AddCopyDirtyRectangle(GERectangle(r.GetLeft(), r.GetTop(), r.GetRight(), e.GetTop() - 1.0f));
            if (e.GetBottom() < r.GetBottom())
                AddCopyDirtyRectangle(GERectangle(r.GetLeft(), e.GetBottom() + 1.0f, r.GetRight(), r.GetBottom()));
            return;
        }
    }
    mCopyRectangles.push_back(r);
}

// Marks the controls over r so that they are drawn again after what lies beneath them. The pop-up
// is passed over, as are leaveOut and the disabled groups.
void UIForm::RedrawIntersectControls(const GERectangle& r, UIControl* leaveOut)
{
    for (size_t g = mGroups.size(); g-- > 0;) {
        if (!mGroups[g]->GetIsEnabled()) continue;
        const std::vector<UIEntity*>& entities = mGroups[g]->mEntities;
        for (size_t e = entities.size(); e-- > 0;) {
            // Entity type 1 is what makes the cast to UIControl valid; keep the test ahead of it.
            if (entities[e] == nullptr || entities[e]->GetEntityType() != 1) continue;
            auto* control = static_cast<UIControl*>(entities[e]);
            if (control->GetDisplayMode() != 0 && Touch(control->GetRectangle(), r) && control != leaveOut &&
                control != mPopup)
                control->SetDirty(true);
        }
    }
    for (size_t i = mChildForms.size(); i-- > 0;) mChildForms[i]->RedrawIntersectControls(r, leaveOut);
}

void UIForm::SetAllControlsDirty(bool includeChildren)
{
    for (size_t i = mControls.size(); i-- > 0;)
        if (mControls[i] != nullptr) mControls[i]->SetDirty(true);
    if (includeChildren)
        for (size_t i = mChildForms.size(); i-- > 0;) mChildForms[i]->SetAllControlsDirty(true);
}

// Despite the name, these are areas that text is kept out of: DrawClippedText cuts them from the
// text rectangle. While a form has any, they take the place of the cuts for the pop-up and the
// candidate window.
void UIForm::AddClipRectangle(const GERectangle& r)
{
    mClipRectangles.push_back(r);
    for (UIForm* child : mChildForms) child->AddClipRectangle(r);
}

void UIForm::GetToolTipShadowRectangle(const GERectangle& in, GERectangle& out)
{
    out = GERectangle(in.GetLeft() + 3.0f, in.GetTop() + 3.0f, in.GetRight() + 3.0f, in.GetBottom() + 3.0f);
}

// Gathers what DrawPolygons and DrawTextA will need for this frame, so it runs before both.
// Backgrounds come first because they can mark controls dirty, then the update event, so that its
// changes are seen by the control loop, and the dirty queue is emptied into copy rectangles after
// that loop. The result is that of the last step that set it; earlier ones are overwritten.
long UIForm::CopyData()
{
    long result = 0;
    bool redrawAll = mManager != nullptr && mManager->GetRedrawAll();
    for (size_t i = mChildForms.size(); i-- > 0;) result = mChildForms[i]->CopyData();
    if (mManager != nullptr) {
        if (!redrawAll) {
            for (UIBackground* background : mBackgrounds) {
                if (!background->GetIsVisible() || !background->GetAlwaysDraw()) continue;
                // An always-drawn background that fills the form forces every shown control to be
                // copied again, so the remaining backgrounds need no check. A smaller one dirties
                // its own area and the controls that touch it.
                if (background->GetRectangle() == mRectangle) {
                    mManager->AddDirtyRectangle(mRectangle, this);
                    redrawAll = true;
                    break;
                }
                mManager->AddDirtyRectangle(background->GetRectangle(), this);
                RedrawIntersectControls(background->GetRectangle(), nullptr);
            }
        } else {
            mManager->AddDirtyRectangle(mRectangle, this);
        }
    }
    if (mUpdateEvent != nullptr) result = mUpdateEvent->ProcessEvent(this, nullptr);
    const uint32_t frames = mManager != nullptr ? static_cast<uint32_t>(mManager->GetNumberOfSurfaces()) : 1u;
    for (size_t g = mGroups.size(); g-- > 0;) {
        if (!mGroups[g]->GetIsEnabled()) continue;
        const std::vector<UIEntity*>& entities = mGroups[g]->mEntities;
        for (size_t e = entities.size(); e-- > 0;) {
            if (entities[e] == nullptr || entities[e]->GetEntityType() != 1) continue;
            auto* control = static_cast<UIControl*>(entities[e]);
            if (control->GetDisplayMode() != 1) continue;
            if (control->GetIsDirty() || redrawAll) {
                if (mManager != nullptr) mManager->AddDirtyRectangle(control->GetRectangle(), this);
                // A copied control that touches the pop-up would be painted over it, so the pop-up
                // is redrawn for as many frames as there are surfaces.
                if (mPopup != nullptr && (control == mPopup || Touch(control->GetRectangle(), mPopup->GetRectangle()))) {
                    mPopupSnapshot = mPopup->GetRectangle();
                    mPopupRedrawFrames = frames;
                }
                result = control->CopyData();
            }
            // This stands outside the dirty test, so a control copied in an earlier frame is still
            // queued while its draw count lasts. The pop-up is left out because it is drawn by
            // itself, after the list.
            if (control->GetDrawCount() > 0 && control != mPopup) AddDrawControl(control->GetIndex());
        }
    }
    mToolTipShadowVisible = false;
    if ((mPopup != nullptr && mPopupRedrawFrames > 0) || redrawAll) {
        // Only the help text label gets a shadow, in the colour of its text, or GEColor(0,0,0) if
        // it is no UITextLabel or has no text object.
        if (mPopup != nullptr && mToolTipShadowEnable && mPopup == mHelpTextLabel) {
            GetToolTipShadowRectangle(mPopup->GetRectangle(), mToolTipShadowRectangle);
            auto* label = dynamic_cast<UITextLabel*>(mHelpTextLabel);
            mToolTipShadowColor = label != nullptr && label->GetGEText() != nullptr ? label->GetGEText()->GetFgColor()
                                                                                    : GEColor(0.0f, 0.0f, 0.0f);
            mToolTipShadowVisible = true;
        }
        mDrawnPopup = mPopup;
    }
    // The count is taken first, so entries put back at the end are not handled twice in a frame.
    // With two surfaces, a rectangle is copied now, put back with 1, copied in the next frame and
    // then dropped.
    const size_t n = mDirtyRectangles.size();
    for (size_t i = 0; i < n; ++i) {
        DirtyRectangle e = mDirtyRectangles.front();
        mDirtyRectangles.pop_front();
        AddCopyDirtyRectangle(e.mRectangle);
        // A count that is already 0 is not lowered; such an entry is copied once and dropped.
        if (e.mFramesLeft > 0) --e.mFramesLeft;
        if (e.mFramesLeft > 0) mDirtyRectangles.push_back(e);
    }
    // mDrawnPopup is already chosen here, so a pop-up changed by the help text gets into it only
    // with the next CopyData.
    if (mHelpTextLabel != nullptr && GetOutermostForm()->mMouseOverControl != nullptr) UpdateHelpText(false);
    return result;
}

long UIForm::DrawBackground(const GERectangle& area)
{
    for (size_t i = mChildForms.size(); i-- > 0;) mChildForms[i]->DrawBackground(area);
    long result = 0;
    // Backgrounds are drawn in list order, so a later one covers an earlier one where they
    // overlap.
    for (UIBackground* background : mBackgrounds)
        if (background->GetIsVisible() && Touch(background->GetRectangle(), area) && background->GetCanDrawBackground())
            result = background->DrawBackground(area);
    return result;
}

// Paints from the bottom up: child forms, backgrounds under the copy rectangles, controls, then
// the pop-up with its shadow beneath it. It must come before DrawTextA, which empties the draw
// list and forgets the pop-up.
long UIForm::DrawPolygons()
{
    long result = 0;
    if (mCurrentTransition != nullptr) result = mCurrentTransition->DrawPrePolygons();
    // A non-zero result from the transition or a child form skips the remaining child forms, but
    // not this form's own drawing.
    for (size_t i = mChildForms.size(); i-- > 0 && result == 0;) result = mChildForms[i]->DrawPolygons();
    mDrawBackgroundLock->Enter();
    for (const GERectangle& r : mCopyRectangles) result = DrawBackground(r);
    // The rectangles serve one frame; those still due on other surfaces come back from the dirty
    // queue in the next CopyData.
    mCopyRectangles.clear();
    mDrawBackgroundLock->Leave();
    for (UIControl* control : mDrawList)
        if (control != nullptr) result = control->DrawPolygons();
    if (mDrawnPopup != nullptr) {
        // The shadow follows the form's opacity only if the pop-up does: at mOpacity 0.5 it is
        // drawn with 0.2 instead of 0.4.
        if (mToolTipShadowVisible)
            result = DrawFilledRectangle(mToolTipShadowRectangle, mToolTipShadowColor, 0.4f,
                                         !mDrawnPopup->GetIsNotAffectedByTransition());
        result = mDrawnPopup->DrawPolygons();
    }
    if (mCurrentTransition != nullptr) result = mCurrentTransition->DrawPostPolygons();
    return result;
}

long UIForm::DrawTextA()
{
    long result = 0;
    if (mCurrentTransition != nullptr) result = mCurrentTransition->DrawPreText();
    for (size_t i = mChildForms.size(); i-- > 0 && result == 0;) result = mChildForms[i]->DrawTextA();
    for (size_t i = mDrawList.size(); i-- > 0;) {
        if (mDrawList[i] == nullptr) continue;
        result = mDrawList[i]->DrawTextA();
        // Slots are set to null, not erased, which is why the loops over the list test for null.
        mDrawList[i] = nullptr;
    }
    if (mDrawnPopup != nullptr) {
        result = mDrawnPopup->DrawTextA();
        // Counted down only when the pop-up was really drawn, so each surface gets its turn. A
        // pop-up drawn just because everything is redrawn can find the count at 0, and it stays
        // there.
        if (mPopupRedrawFrames > 0) --mPopupRedrawFrames;
        mDrawnPopup = nullptr;
    }
    if (mCurrentTransition != nullptr) result = mCurrentTransition->DrawPostText();
    return result;
}

// Without a manager or display nothing is drawn and 0 is returned, the same as for success; the
// other drawing methods that fetch the display do likewise.
long UIForm::DrawFilledRectangle(const GERectangle& r, const GEColor& color, float opacity, bool applyOpacity)
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    return display->DrawFilledRectangle(r, color, applyOpacity ? opacity * mOpacity : opacity);
}

long UIForm::DrawLine(float x0, float y0, float x1, float y1, const GEColor& color, float opacity, bool applyOpacity)
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    return display->DrawLine(x0, y0, x1, y1, color, applyOpacity ? opacity * mOpacity : opacity);
}

long UIForm::DrawQuad(const char* texture, const GERectangle& source, const GERectangle& destination, float opacity,
                      bool applyOpacity)
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    UIDisplayQuad quad;
    quad.mTexture = texture;
    quad.mSource = source;
    quad.mDestination = destination;
    quad.mOpacity = applyOpacity ? opacity * mOpacity : opacity;
    return display->DrawQuad(quad);
}

long UIForm::Draw(GELine& line, bool applyOpacity)
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    if (!applyOpacity || mOpacity == 1.0f) return display->DrawLines(&line, 1);
    float o0 = 0.0f, o1 = 0.0f;
    line.GetOpacityPerVertex(o0, o1);
    // The form's opacity is put on the line for this one call and taken off again. Left in place
    // it would build up: 0.8 at mOpacity 0.5 gives 0.4, and the next frame would make it 0.2.
    line.SetOpacityPerVertex(o0 * mOpacity, o1 * mOpacity);
    const long result = display->DrawLines(&line, 1);
    line.SetOpacityPerVertex(o0, o1);
    return result;
}

long UIForm::Draw(GEBitmap& bitmap, bool applyOpacity)
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    if (!applyOpacity || mOpacity == 1.0f) return display->DrawBitmap(&bitmap);
    float o[4];
    bitmap.GetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    bitmap.SetOpacityPerVertex(o[0] * mOpacity, o[1] * mOpacity, o[2] * mOpacity, o[3] * mOpacity);
    const long result = display->DrawBitmap(&bitmap);
    bitmap.SetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    return result;
}

// The left bitmap is required: without it the result is 9, and if it fails the others are not
// tried. The middle and right ones are optional, and their results are not passed on.
long UIForm::Draw(GEBanner& banner, bool applyOpacity)
{
    if (banner.GetLeftSideBitmap() == nullptr) return 9;
    const long result = Draw(*banner.GetLeftSideBitmap(), applyOpacity);
    if (result != 0) return result;
    if (banner.GetMiddleBitmap() != nullptr) Draw(*banner.GetMiddleBitmap(), applyOpacity);
    if (banner.GetRightSideBitmap() != nullptr) Draw(*banner.GetRightSideBitmap(), applyOpacity);
    return result;
}

long UIForm::Draw(GERhombus& rhombus, bool applyOpacity)
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    if (!applyOpacity || mOpacity == 1.0f) return display->DrawRhombus(&rhombus);
    float o[4];
    rhombus.GetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    rhombus.SetOpacityPerVertex(o[0] * mOpacity, o[1] * mOpacity, o[2] * mOpacity, o[3] * mOpacity);
    const long result = display->DrawRhombus(&rhombus);
    rhombus.SetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    return result;
}

// Models come with their own opacity, which the model code scales; here
// they are handed on as they stand.
long UIForm::Draw(GEModel* model, bool)
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr || model == nullptr) return 0;
    return display->DrawModel(model);
}

// Text fades with mTextOpacity, apart from the mOpacity used for the shapes above.
long UIForm::DrawText(const UIStyledText& text, const GERectangle& clip)
{
    UIDisplay* display = mManager != nullptr ? mManager->GetDisplay() : nullptr;
    if (display == nullptr) return 0;
    return display->DrawText(text, clip, text.GetOpacity() * mTextOpacity);
}

// Draws the text once for each piece of r left after the holes are cut out, with that piece as the
// clip. For r (0,0,99,19) and a pop-up at (40,0,59,19), the pieces are (0,0,39,19) and
// (60,0,99,19). If the holes cover r, nothing is drawn and the result is 0.
long UIForm::DrawClippedText(const GERectangle& r, const UIStyledText& text, UIControl* owner)
{
    long result = 0;
    auto drawPieces = [&](const std::vector<GERectangle>& pieces) {
        for (const GERectangle& piece : pieces) {
            result = DrawText(text, piece);
            // The first failure ends the drawing of the remaining pieces.
            if (result != 0) break;
        }
    };
    if (!mClipRectangles.empty()) {
        std::vector<GERectangle> pieces;
        bool touched = false;
        for (const GERectangle& k : mClipRectangles) {
            if (!Touch(k, r)) continue;
            if (!touched) {
                pieces.push_back(r);
                touched = true;
            }
            std::vector<GERectangle> next;
            // Each hole is cut from what the earlier ones left, so holes may overlap one another.
            for (const GERectangle& piece : pieces) Outside(piece, k, next);
            pieces.swap(next);
        }
        if (!touched)
            result = DrawText(text, r);
        else
            drawPieces(pieces);
        return result;
    }
    // Text is cut around the drawn pop-up (but the pop-up's own text, and
    // that of the parts it is built of, is drawn whole) and around the IME
    // candidate window, which lies over everything.
    std::vector<GERectangle> holes;
    if (mDrawnPopup != nullptr && owner != mDrawnPopup && !mDrawnPopup->HasPart(owner))
        holes.push_back(mDrawnPopup->GetCopiedDrawRectangle());
    if (mManager != nullptr && mManager->GetDrawCandidateWindow() && mManager->GetCandidateWindow() != nullptr)
        if (const GERectangle* area = mManager->GetCandidateWindow()->GetCopiedArea()) holes.push_back(*area);
    std::vector<GERectangle> pieces{r};
    bool touched = false;
    for (const GERectangle& hole : holes) {
        if (!Touch(r, hole)) continue;
        touched = true;
        std::vector<GERectangle> next;
        for (const GERectangle& piece : pieces) Outside(piece, hole, next);
        pieces.swap(next);
    }
    if (touched) {
        drawPieces(pieces);
        return result;
    }
    return DrawText(text, r);
}
