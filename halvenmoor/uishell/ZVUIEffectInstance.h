#pragma once
// An effect instance shown on a user-interface screen: it follows a form's
// mouse pointer (in the UI plane: origin at the screen centre, x to the
// right, z up, one unit a pixel) or a node of a menu scene's model, or
// stays where it started. Its children keep its attachment. It loads its
// class's media while it lives. Owned by its effect manager like every
// instance; the effects' creation for screens makes it.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/effects/ZVEffectInstance.h"

class UIForm;
class ZVFXManager;
class ZVUIB3DModel;

class ZVUIEffectInstance : public ZVEffectInstance {
public:
    // Loads the class's media, places the instance where its attachment is
    // (the start point when it has none) and sets it up there.
    ZVUIEffectInstance(ZVFXManager& manager, uint32_t id, RTSEffect* effect, const GE3DPoint& start,
                       const GEVector& velocity, ZVUIB3DModel* sceneObject, UIForm* form, float scale,
                       float timeScale, uint32_t node);

    // Makes one and queues it on the manager under the id (the queue takes
    // the reference). Null for no class.
    static ZVUIEffectInstance* Create(ZVFXManager& manager, uint32_t id, RTSEffect* effect, const GE3DPoint& start,
                                      ZVUIB3DModel* sceneObject, UIForm* form, float scale, uint32_t node);
    // The effect manager's maker of interface instances
    // (ZVFXManager::sMakeInterfaceInstance): one carried by the scene model
    // (a ZVUIB3DModel, or null) at the node, following no form.
    static ZVEffectInstance* MakeInterfaceInstance(ZVFXManager& manager, uint32_t id, RTSEffect* effect,
                                                   const GE3DPoint& start, const GEVector& velocity, void* sceneModel,
                                                   float scale, float timeScale, uint32_t node);

    // Where the attachment is now: a scene model's node (taken through the
    // model's transformation; unless useModel asks for the start point), the
    // form's mouse pointer, or the start point.
    void GetCurrentPosition(bool useModel, GE3DPoint& out) const;

    // A child of the same attachment at the instance's place, scaled by the
    // instance's scale; skipped for an optional class while optional
    // effects are off.
    void EmitChild(uint32_t childIndex, float scaleFactor, const GEVector& velocity) override;
    // The screens show every effect they make.
    bool IsInViewArea() override { return true; }
    // A screen has no map, fog, wind, world camera or listener: seen
    // always, nothing to stand on or collide with, still air, unsorted by
    // distance, at full detail, heard as it is.
    bool IsVisible() override { return true; }
    void SnapToGround(GE3DPoint&, float) override {}
    bool CollideWithTerrain(GE3DPoint&, float) override { return false; }
    const GEVector* GetWind() override { return RTSEffectInstance::GetWind(); }
    float GetSortDistance(uint32_t) override { return 0.0f; }
    const GEViewport* GetViewport() override { return nullptr; }
    bool IsHeardFromItsPosition() const override { return false; }
    void UpdatePlacement() override {}
    // The base's resting instances follow their attachment through this.
    void GetUnitAttachmentPoint(uint32_t, GE3DPoint& at) override { GetCurrentPosition(false, at); }
    // Unloads the class's media, then the base's end.
    void ReleaseResources() override;

    ZVUIB3DModel* GetSceneObject() const { return mSceneObject; }
    UIForm* GetForm() const { return mForm; }
    uint32_t GetNode() const { return mNode; }
    const GE3DPoint& GetStartPosition() const { return mStartPosition; }

    // The point of a model's node in the model's own space at its current
    // animation frame (the scene's drawer knows the model); unset or false:
    // the model's origin.
    static inline bool (*sModelNodePoint)(const ZVUIB3DModel& model, uint32_t node, GE3DPoint& out) = nullptr;

protected:
    ~ZVUIEffectInstance() override;

private:
    ZVFXManager& mUIManager;
    ZVUIB3DModel* mSceneObject;
    UIForm* mForm;
    uint32_t mNode;
    GE3DPoint mStartPosition;
    RTSEffect* mMediaEffect = nullptr; // the class whose media this instance loaded
};
