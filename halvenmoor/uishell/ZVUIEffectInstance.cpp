/*
 * Plays an effect inside the interface, placed at a scene model's node, at the mouse, or at a
 * fixed start point. Construction loads the effect's media, settles the position and only then
 * initialises the base instance. Instances made by Create and EmitChild are also queued with the
 * manager, while MakeInterfaceInstance returns its instance unqueued. Releasing unloads the media
 * again, at the latest in the destructor.
 */
#include "halvenmoor/uishell/ZVUIEffectInstance.h"

#include "corvane/graphics/GEModelManager.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/uishell/ZVUIB3DScene.h"

ZVUIEffectInstance::ZVUIEffectInstance(ZVFXManager& manager, uint32_t id, RTSEffect* effect, const GE3DPoint& start,
                                       const GEVector& velocity, ZVUIB3DModel* sceneObject, UIForm* form,
                                       float scale, float timeScale, uint32_t node)
    : ZVEffectInstance(manager), mUIManager(manager), mSceneObject(sceneObject), mForm(form), mNode(node),
      mStartPosition(start)
{
    if (effect != nullptr) {
        effect->LoadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager, true);
        // Remembered so that ReleaseResources unloads what was loaded here; it stays untouched
        // when there is no effect.
        mMediaEffect = effect;
    }
    GE3DPoint at;
    // Reads the model, form, node and start set in the initialiser list. The result replaces the
    // start, so later fallbacks return the settled place, not the one passed in.
    GetCurrentPosition(false, at);
    mStartPosition = at;
    Initialize(id, effect, at, velocity, scale, timeScale);
}

ZVUIEffectInstance::~ZVUIEffectInstance() { ZVUIEffectInstance::ReleaseResources(); }

ZVUIEffectInstance* ZVUIEffectInstance::Create(ZVFXManager& manager, uint32_t id, RTSEffect* effect,
                                               const GE3DPoint& start, ZVUIB3DModel* sceneObject, UIForm* form,
                                               float scale, uint32_t node)
{
    if (effect == nullptr) {
        return nullptr;
    }
    auto* instance =
        new ZVUIEffectInstance(manager, id, effect, start, GEVector(), sceneObject, form, scale, 1.0f, node);
    manager.QueueEffectInstance(instance, id, nullptr, true);
    return instance;
}

ZVEffectInstance* ZVUIEffectInstance::MakeInterfaceInstance(ZVFXManager& manager, uint32_t id, RTSEffect* effect,
                                                            const GE3DPoint& start, const GEVector& velocity,
                                                            void* sceneModel, float scale, float timeScale,
                                                            uint32_t node)
{
    // The form is null, so the mouse is never used for these instances. The void pointer must
    // really hold a ZVUIB3DModel, as the cast checks nothing.
    return new ZVUIEffectInstance(manager, id, effect, start, velocity, static_cast<ZVUIB3DModel*>(sceneModel), nullptr,
                                  scale, timeScale, node);
}

void ZVUIEffectInstance::GetCurrentPosition(bool useModel, GE3DPoint& out) const
{
    // Passing true for useModel skips the model and goes on to the mouse or the stored start.
    if (mSceneObject != nullptr && !useModel) {
        GE3DPoint local;
        if (sModelNodePoint == nullptr || !sModelNodePoint(*mSceneObject, mNode, local)) {
            // Without a node point the local origin is used, which puts the effect at the model's
            // own position.
            local = GE3DPoint(0.0f, 0.0f, 0.0f);
        }
        mSceneObject->mTransformation.Apply(local, out);
        return;
    }
    if (mForm != nullptr && mForm->GetManager() != nullptr) {
        const UIManager& ui = *mForm->GetManager();
        const GE2DPoint& mouse = mForm->GetMouseLocation();
        // Moves the origin to the window's centre and flips the vertical axis into z. In an 800 by
        // 600 window, mouse (500, 100) gives x = 100, y = 0, z = 200.
        out = GE3DPoint(mouse.GetX() - static_cast<float>(ui.GetWindowWidth()) * 0.5f, 0.0f,
                        static_cast<float>(ui.GetWindowHeight()) * 0.5f - mouse.GetY());
        return;
    }
    out = mStartPosition;
}

void ZVUIEffectInstance::EmitChild(uint32_t childIndex, float scaleFactor, const GEVector& velocity)
{
    RTSEffect* effect = GetEffect();
    if (effect == nullptr || childIndex >= effect->mChildren.size()) {
        return;
    }
    RTSEffect* child = effect->mChildren[childIndex];
    // Optional children are dropped while the mShowBlood setting is off; the others are emitted
    // regardless.
    if (child == nullptr || (child->mOptional && !mUIManager.GetSettings().mShowBlood)) {
        return;
    }
    // The child's constructor settles its position anew, so mWorldPosition only counts when there
    // is neither a model nor a form with a manager. Scales multiply: factor 0.5 under a parent
    // scale of 2 gives 1.
    auto* instance = new ZVUIEffectInstance(mUIManager, GetID(), child, mWorldPosition, velocity, mSceneObject,
                                            mForm, scaleFactor * mScale, 1.0f, mNode);
    mUIManager.QueueEffectInstance(instance, GetID(), GetPackage(), true);
}

void ZVUIEffectInstance::ReleaseResources()
{
    if (mMediaEffect != nullptr) {
        mMediaEffect->UnloadMedia(gModelManager, gTextureManager, gSoundClassManager, gSoundManager);
        // Cleared so that the destructor's call, after an earlier release, does not unload the
        // media twice.
        mMediaEffect = nullptr;
    }
    ZVEffectInstance::ReleaseResources();
}
