#pragma once
// What the UI manager asks of the visual effects for the effects that
// controls show: effect classes by their table index (counted, with media
// loaded while used) and owned effect instances. The effects subsystem
// provides the real one; without it, no control shows an effect.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"

class UIForm;

class ZVUIEffects {
public:
    using Class = void*; // an effect class; null: none

    virtual ~ZVUIEffects() = default;
    // The class the effect table holds at the index, or null.
    virtual Class FindEffect(uint32_t index) = 0;
    virtual void Reference(Class effect) = 0;
    virtual void Release(Class effect) = 0;
    virtual void LoadMedia(Class effect) = 0;
    virtual void UnloadMedia(Class effect) = 0;
    // A new owned instance: its id, or below 1 when none was made.
    virtual int32_t CreateOwnedEffect(Class effect, const GE3DPoint& at, float radius, float scale, UIForm* owner) = 0;
    // Stops the instance and starts the class anew under the same id.
    virtual void RestartEffect(int32_t id, Class effect, const GE3DPoint& at, float radius, float scale,
                               UIForm* owner) = 0;
    virtual void RemoveEffect(int32_t id) = 0;
    // Stops new particles of the instance; it stays.
    virtual void StopSpawning(int32_t id) = 0;
    // Advances every instance by the elapsed milliseconds.
    virtual void Update(uint32_t elapsed) = 0;
    // The copy step for drawing: true when the forms must be redrawn.
    virtual bool CopyData() = 0;
};
