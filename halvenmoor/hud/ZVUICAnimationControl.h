#pragma once
// Controls and backgrounds that show an animated unit model of a graphic
// effect record:
//   1021 a button drawn as the model, idle (animation 13) until pressed,
//        pressed (0) while held with the mouse inside; it fires the button
//        events on press (1007) and release inside (1008), and 1012 when an
//        animation has played to its end;
//   102  a background with the model centred in its rectangle.
// At the draw phase both queue their model's copy with the game's UI
// manager, which paints it over the form's polygons in the UI plane.

#include <cstdint>

#include "corvane/graphics/GETransformation.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIControl.h"
#include "halvenmoor/uishell/ZVAnimation.h"
#include "halvenmoor/uishell/ZVUIPlaneModels.h"

// The graphic object of a graphic effect record as an animation's media:
// its uses counted, its unit descriptor held while loaded.
class ZVGraphicEffectMedia : public ZVAnimationMedia {
public:
    explicit ZVGraphicEffectMedia(int32_t graphicEffect) : mGraphicEffect(graphicEffect) {}
    ~ZVGraphicEffectMedia() override;
    long LoadMedia() override;
    long UnloadMedia() override;
    RTSUnitDescriptor* GetDescriptor() const override { return mDescriptor; }
    bool GetHasModel() const;

private:
    int32_t mGraphicEffect;
    RTSUnitDescriptor* mDescriptor = nullptr;
};

// What a drawn model needs, copied at the copy phase.
using ZVAnimatedModelCopy = ZVUIPlaneModel;

class ZVUICAnimationControl : public UIControl {
public:
    ZVUICAnimationControl(unsigned long id, int32_t graphicEffect, const GERectangle& rectangle, UIForm* form,
                          unsigned long index, unsigned long widthBorder, float scale, float yaw);
    // For tests and code that supplies the media itself.
    ZVUICAnimationControl(unsigned long id, ZVAnimationMedia* media, const GERectangle& rectangle, UIForm* form,
                          unsigned long index, unsigned long widthBorder, float scale, float yaw);
    ~ZVUICAnimationControl() override;

    static constexpr uint32_t kIdle = 13;
    static constexpr uint32_t kPressed = 0;
    virtual void LoadAnimationMedia();
    virtual void UnloadAnimationMedia();
    void PlayAnimation(uint32_t kind);

    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return 0; }
    long CopyData() override;
    // Queues the drawn copy; draws nothing itself.
    long DrawPolygons() override;
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    const ZVAnimation& GetAnimation() const { return mAnimation; }
    const ZVAnimatedModelCopy& GetDrawnCopy() const { return mDrawn; }
    uint32_t GetVisualState() const { return mVisualState; }
    float GetSize() const { return mSize; }
    const float* GetPosition() const { return mPosition; }

protected:
    // Fires a trigger event of the control.
    virtual void FireEvent(unsigned long kind) { FireTriggerEvent(kind); }
    // Whether the control holds the mouse capture.
    virtual bool GetHasCapture() const;

private:
    void Place();

    ZVGraphicEffectMedia mOwnMedia;
    ZVAnimation mAnimation;
    ZVAnimatedModelCopy mDrawn;
    float mPosition[3] = {0.0f, 0.0f, 0.0f};
    float mSize = 1.0f;
    float mScale;
    float mYaw;
    uint32_t mLastTime = 0;
    uint32_t mVisualState = 0;
    bool mFinished = false;
};

class ZVUIBAnimationBackground : public UIBackground {
public:
    ZVUIBAnimationBackground(unsigned long backgroundID, int32_t graphicEffect, const UILayoutUtility& layout,
                             UIForm* form, unsigned long drawPriority, bool visible, float scale, float secondScale);
    ZVUIBAnimationBackground(unsigned long backgroundID, ZVAnimationMedia* media, const UILayoutUtility& layout,
                             UIForm* form, unsigned long drawPriority, bool visible, float scale);

    void Open() override;
    long LoadBackground() override;
    // Advances the animation to now and queues the model (once a pass).
    long DrawBackground(const GERectangle&) override;
    long UnloadBackground() override;
    const ZVAnimation& GetAnimation() const { return mAnimation; }
    const ZVAnimatedModelCopy& GetDrawnCopy() const { return mDrawn; }
    float GetSize() const { return mSize; }
    const float* GetPosition() const { return mPosition; }

private:
    ZVGraphicEffectMedia mOwnMedia;
    ZVAnimationMedia* mMedia;
    ZVAnimation mAnimation;
    ZVAnimatedModelCopy mDrawn;
    float mPosition[3] = {0.0f, 0.0f, 0.0f};
    float mSize = 1.0f;
    float mScale = 1.0f;
    uint32_t mLastTime = 0;
};

// Enters kinds 1021 and 102 into the form catalogue.
void ZVEnterAnimatedControlRows();
