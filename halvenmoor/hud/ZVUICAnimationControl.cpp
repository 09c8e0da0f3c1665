/*
 * Shows an animated model as a button or as a form background. ZVGraphicEffectMedia finds the
 * model through a graphic effect record and holds its descriptor, and a ZVAnimation plays it at an
 * anchor worked out from the rectangle. The button advances its animation in CopyData and queues
 * the resulting copy in DrawPolygons, while the background does both in DrawBackground. Mouse
 * input switches the button between its idle and pressed animations. The copy carries a bare
 * descriptor pointer, so unloading has to clear it along with the media.
 */
#include "halvenmoor/hud/ZVUICAnimationControl.h"

#include <algorithm>

#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVUIB3DScenePainter.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

float WindowWidth(const UIForm* form)
{
    // Without a form or manager the width is 0, so the anchor is simply not shifted to the screen
    // centre.
    UIManager* m = form != nullptr ? form->GetManager() : nullptr;
    return m != nullptr ? static_cast<float>(m->GetWindowWidth()) : 0.0f;
}

float WindowHeight(const UIForm* form)
{
    UIManager* m = form != nullptr ? form->GetManager() : nullptr;
    return m != nullptr ? static_cast<float>(m->GetWindowHeight()) : 0.0f;
}

// The game's manager of a form, whose queue paints the models.
ZVUIPlaneModels* PlaneModels(const UIForm* form)
{
    // The cast gives null when the form's manager is not a ZVUIManager; the callers then queue
    // nothing and the model is not painted.
    auto* manager = form != nullptr ? dynamic_cast<ZVUIManager*>(form->GetManager()) : nullptr;
    return manager != nullptr ? &manager->GetPlaneModels() : nullptr;
}

// The copy of an animation as it is now, placed at the anchor with the yaw.
void CopyDrawn(const ZVAnimation& animation, const float* position, float size, float yaw, ZVAnimatedModelCopy& out)
{
    // The frames, the blend and the parts are taken together, so the queued model shows one moment
    // of the animation even if that moves on before painting.
    out.mDescriptor = animation.GetDescriptor();
    out.mAnimation = animation.GetCurrentAnimation();
    out.mCurrentFrame = animation.GetCurrentFrame();
    out.mNextFrame = animation.GetNextFrame();
    out.mBlend = animation.GetFrameBlend();
    out.mSize = size;
    out.mParts.CopyFrom(animation);
    out.mTransformation.SetFastOrientationYPR(yaw, 0.0f, 0.0f);
    out.mTransformation.SetPosition(position[0], position[1], position[2]);
}

} // namespace

// =================================================================== media

ZVGraphicEffectMedia::~ZVGraphicEffectMedia()
{
    // A virtual call in a destructor reaches this class's own UnloadMedia, never an override
    // further down.
    if (mDescriptor != nullptr) {
        UnloadMedia();
    }
}

bool ZVGraphicEffectMedia::GetHasModel() const
{
    // The sign is tested before the cast, since -1 as a size_t would become a huge index. Media
    // built with -1, as in the constructors that are handed their media, therefore has no model.
    ZVGraphicEffectEntry effect;
    return mGraphicEffect >= 0 && ZVGraphicEffect::GetGraphicEffect(static_cast<size_t>(mGraphicEffect), effect) &&
           effect.mGraphicObject >= 0;
}

long ZVGraphicEffectMedia::LoadMedia()
{
    ZVGraphicEffectEntry effect;
    ZVGraphicObjectEntry object;
    // A held descriptor ends the call here, so repeated loads count one use and take one
    // reference. The result is 0 whether or not a model was loaded; GetDescriptor tells which.
    if (mDescriptor != nullptr || !GetHasModel() ||
        !ZVGraphicEffect::GetGraphicEffect(static_cast<size_t>(mGraphicEffect), effect) ||
        !ZVGraphicObject::GetGraphicObject(static_cast<size_t>(effect.mGraphicObject), object)) {
        return 0;
    }
    ZVGraphicEffectUses::Load(static_cast<size_t>(mGraphicEffect), false);
    RTSUnitManager* cache = RTSUnitManager::GetCurrent();
    if (cache != nullptr) {
        mDescriptor = cache->GetUnitDescriptor(UWideString(object.mName.c_str()), false, true);
        ZVHoldModelParts(mDescriptor);
    }
    return 0;
}

long ZVGraphicEffectMedia::UnloadMedia()
{
    if (mDescriptor != nullptr) {
        // The parts are let go while the reference still keeps the descriptor alive. Clearing the
        // pointer afterwards makes a second unload do nothing.
        ZVReleaseModelParts(mDescriptor);
        mDescriptor->Release();
        mDescriptor = nullptr;
        ZVGraphicEffectUses::Unload(static_cast<size_t>(mGraphicEffect));
    }
    return 0;
}

// ========================================================== animated button

ZVUICAnimationControl::ZVUICAnimationControl(unsigned long id, int32_t graphicEffect, const GERectangle& rectangle,
                                             UIForm* form, unsigned long index, unsigned long widthBorder, float scale,
                                             float yaw)
    : UIControl(0, id, rectangle, form, index, widthBorder, 0), mOwnMedia(graphicEffect),
      mAnimation(&mOwnMedia, nullptr), mScale(scale), mYaw(yaw)
{
    mLastTime = TMGetTime();
    // During construction the virtual call runs this class's LoadAnimationMedia, so an override in
    // a derived class has no effect here.
    LoadAnimationMedia();
    Place();
    PlayAnimation(kIdle);
}

ZVUICAnimationControl::ZVUICAnimationControl(unsigned long id, ZVAnimationMedia* media, const GERectangle& rectangle,
                                             UIForm* form, unsigned long index, unsigned long widthBorder, float scale,
                                             float yaw)
    : UIControl(0, id, rectangle, form, index, widthBorder, 0), mOwnMedia(-1), mAnimation(media, nullptr),
      mScale(scale), mYaw(yaw)
{
    mLastTime = TMGetTime();
    LoadAnimationMedia();
    Place();
    PlayAnimation(kIdle);
}

ZVUICAnimationControl::~ZVUICAnimationControl()
{
    // As in the constructors, this runs the version of this class, not an override.
    UnloadAnimationMedia();
}

void ZVUICAnimationControl::LoadAnimationMedia()
{
    mAnimation.LoadMedia();
    mAnimation.AllocatePartArrays();
}

void ZVUICAnimationControl::UnloadAnimationMedia()
{
    mAnimation.UnloadMedia();
    // The drawn copy still points at the descriptor just given up, and a later DrawPolygons would
    // queue it.
    mDrawn.mDescriptor = nullptr;
}

// The anchor: the inner rectangle's centre in the UI plane (origin at the
// screen centre, one unit a pixel).
void ZVUICAnimationControl::Place()
{
    // The border narrows the rectangle at the left and right but not at the top and bottom. In an
    // 800 by 600 window, a rectangle from (100,50) to (200,110) with border 10 and scale 1 leaves
    // 80 by 60, so the size is 30. The anchor is x = 110 + 40 - 400 = -250, y = 30 and z = 300 -
    // (50 + 30) = 220; z grows upwards while screen rows grow downwards.
    const float border = static_cast<float>(mWidthBorderThickness);
    const float left = mRectangle.GetLeft() + border, right = mRectangle.GetRight() - border;
    const float top = mRectangle.GetTop(), bottom = mRectangle.GetBottom();
    // A border wider than half the rectangle gives width 0 and so size 0, not a negative size.
    const float width = std::max(right - left, 0.0f), height = std::max(bottom - top, 0.0f);
    mSize = std::min(width, height) * 0.5f * mScale;
    mPosition[0] = left + width * 0.5f - WindowWidth(mForm) * 0.5f;
    mPosition[1] = mSize;
    mPosition[2] = WindowHeight(mForm) * 0.5f - (top + height * 0.5f);
}

void ZVUICAnimationControl::PlayAnimation(uint32_t kind)
{
    // Placing again at every start picks up a rectangle or window that has changed. Between starts
    // CopyData goes on using the stored anchor.
    Place();
    mAnimation.Play(kind, mPosition, mSize, ZVAnimation::kFirstFrame, false, false);
    // Lets CopyData advance the animation again and fire 1012 at its next end.
    mFinished = false;
}

bool ZVUICAnimationControl::GetHasCapture() const
{
    return mForm != nullptr && mForm->GetMouseCaptured() == this;
}

long ZVUICAnimationControl::MouseLButtonDown()
{
    // The capture is what lets MouseMove tell a held press from plain hovering, so the pressed
    // look depends on it.
    CaptureMouse();
    FireEvent(1007);
    PlayAnimation(kPressed);
    mVisualState = 1;
    return 0;
}

long ZVUICAnimationControl::MouseLButtonUp()
{
    ReleaseCapturedMouse();
    ReleaseCapturedKeyboard();
    // Letting go outside the rectangle fires no 1008, so the player can cancel a press by dragging
    // away.
    if (mRectangle.Contains(GetMouseLocation())) {
        FireEvent(1008);
    }
    PlayAnimation(kIdle);
    mVisualState = 0;
    return 0;
}

long ZVUICAnimationControl::MouseMove(const GE2DPoint& location)
{
    const uint32_t kind = GetHasCapture() && mRectangle.Contains(location) ? kPressed : kIdle;
    // Play starts at the first frame, so restarting on every move would freeze the model there.
    // Dragging out while held changes to idle once, and dragging back in changes to pressed once.
    if (mAnimation.GetCurrentAnimation() != kind) {
        PlayAnimation(kind);
        mVisualState = kind != kIdle ? 1 : 0;
    }
    return 0;
}

long ZVUICAnimationControl::CopyData()
{
    const uint32_t now = TMGetTime();
    if (mAnimation.GetDescriptor() != nullptr && !mFinished) {
        bool finished = false;
        // The unsigned difference stays right when the clock wraps: from 0xFFFFFFFB to 5 is 10.
        mAnimation.Update(now - mLastTime, mPosition, mSize, &finished);
        if (finished) {
            // Set before the event, because a handler may call PlayAnimation, which clears the
            // flag again. The copy below then already shows the new animation.
            mFinished = true;
            FireEvent(1012);
        } else {
            // Marks the control dirty for as long as the animation runs; once it has ended, this
            // stops.
            SetDirty(true);
        }
    }
    // Moves on even when nothing played, so that idle time is not added to the first step of the
    // next animation.
    mLastTime = now;
    CopyDrawn(mAnimation, mPosition, mSize, mYaw, mDrawn);
    return UIControl::CopyData();
}

long ZVUICAnimationControl::DrawPolygons()
{
    if (ZVUIPlaneModels* models = PlaneModels(mForm)) models->Queue(this, mDrawn);
    return 0;
}

// ====================================================== animation background

ZVUIBAnimationBackground::ZVUIBAnimationBackground(unsigned long backgroundID, int32_t graphicEffect,
                                                   const UILayoutUtility& layout, UIForm* form,
                                                   unsigned long drawPriority, bool visible, float scale, float)
    : UIBackground(backgroundID, layout, form, drawPriority, visible), mOwnMedia(graphicEffect), mMedia(&mOwnMedia),
      mAnimation(&mOwnMedia, nullptr), mScale(scale > 0.0f ? scale : 1.0f)
{
}

ZVUIBAnimationBackground::ZVUIBAnimationBackground(unsigned long backgroundID, ZVAnimationMedia* media,
                                                   const UILayoutUtility& layout, UIForm* form,
                                                   unsigned long drawPriority, bool visible, float scale)
    : UIBackground(backgroundID, layout, form, drawPriority, visible), mOwnMedia(-1), mMedia(media),
      mAnimation(media, nullptr), mScale(scale > 0.0f ? scale : 1.0f)
{
}

void ZVUIBAnimationBackground::Open()
{
    UIBackground::Open();
    // The anchor follows the button's formula without a border or yaw: 200 by 100 at scale 1 gives
    // size 50. It is worked out here and not while drawing, so a changed window size shows at the
    // next Open.
    const float width = mRectangle.GetRight() - mRectangle.GetLeft();
    const float height = mRectangle.GetBottom() - mRectangle.GetTop();
    mSize = mScale * std::min(width, height) * 0.5f;
    mPosition[0] = mRectangle.GetLeft() + width * 0.5f - WindowWidth(mForm) * 0.5f;
    mPosition[1] = mSize;
    mPosition[2] = WindowHeight(mForm) * 0.5f - (mRectangle.GetTop() + height * 0.5f);
    mAnimation.Play(13, mPosition, mSize, ZVAnimation::kFirstFrame, false, false);
    // Without this the first draw would advance the animation by the time since the last draw, or
    // since clock zero.
    mLastTime = TMGetTime();
    CopyDrawn(mAnimation, mPosition, mSize, 0.0f, mDrawn);
}

long ZVUIBAnimationBackground::DrawBackground(const GERectangle&)
{
    const uint32_t now = TMGetTime();
    if (mAnimation.GetDescriptor() != nullptr && now != mLastTime) {
        // No finished flag is asked for, as the background fires no event when its animation ends.
        mAnimation.Update(now - mLastTime, mPosition, mSize, nullptr);
    }
    mLastTime = now;
    CopyDrawn(mAnimation, mPosition, mSize, 0.0f, mDrawn);
    if (ZVUIPlaneModels* models = PlaneModels(mForm)) models->Queue(this, mDrawn);
    return 0;
}

long ZVUIBAnimationBackground::LoadBackground()
{
    if (mMedia != nullptr) {
        mAnimation.LoadMedia();
        mAnimation.AllocatePartArrays();
        // Loaded means that a descriptor is there, since a load that found no model does not
        // report it otherwise.
        SetIsLoaded(mAnimation.GetDescriptor() != nullptr);
    }
    return 0;
}

long ZVUIBAnimationBackground::UnloadBackground()
{
    mAnimation.UnloadMedia();
    // Keeps the copy from pointing at a descriptor this background no longer holds.
    mDrawn.mDescriptor = nullptr;
    SetIsLoaded(false);
    return 0;
}

void ZVEnterAnimatedControlRows()
{
    // Both kinds pass the row's graphic object column as the graphic effect index, so it has to
    // hold an effect record's number.
    ZVEnterControlKind(1021, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        // The button's constructor takes its scale as given, so a row's 0 is turned into 1 here;
        // the background's constructor does this itself.
        float scale = row.GetScaleModifier() > 0.0f ? row.GetScaleModifier() : 1.0f;
        return new ZVUICAnimationControl(static_cast<unsigned long>(row.GetID()),
                                         static_cast<int32_t>(row.GetGraphicObject()), ZVRowRectangle(manager, row),
                                         form, static_cast<unsigned long>(row.GetFormIndex()),
                                         row.GetWidthBorderThickness(), scale, row.GetYaw());
    });
    ZVEnterBackgroundKind(102, [](ZVUIManager&, const UIBackgroundTable& row, UIForm* form) -> UIBackground* {
        return new ZVUIBAnimationBackground(row.GetBackgroundID(), static_cast<int32_t>(row.GetGraphicObject()),
                                            row.GetLayout(), form, row.GetDrawPriority(), row.GetVisible(),
                                            row.GetScaleModifier(), 0.0f);
    });
}
