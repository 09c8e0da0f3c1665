#pragma once
// The user interface's effect instance: an effect of a menu scene, of a
// model in a scene or of the interface itself, made by the game effect
// manager's CreateUIEffect. It keeps two pointers and a value for whoever
// made it, is always in view (a scene shows all it has), and its children
// are made by the same operation with its own id, package and kept values.

#include <cstdint>

#include "halvenmoor/effects/RTSEffectInstance.h"

class ZVFXManager;

class ZVUIEffectInstance : public RTSEffectInstance {
public:
    ZVUIEffectInstance(ZVFXManager& manager, void* first, void* second, uint32_t value);

    void EmitChild(uint32_t childIndex, float scaleFactor, const GEVector& velocity) override;
    bool IsInViewArea() override { return true; }

    void* GetFirst() const { return mFirst; }
    void* GetSecond() const { return mSecond; }
    uint32_t GetValue() const { return mValue; }

protected:
    ~ZVUIEffectInstance() override = default;

private:
    ZVFXManager& mManager;
    void* mFirst;
    void* mSecond;
    uint32_t mValue;
};
