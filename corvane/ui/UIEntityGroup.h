#pragma once
// A numbered set of a form's controls (and hot keys) switched on and off
// together.
#include <cstdint>
#include <vector>

class UIEntity;
class UIForm;

class UIEntityGroup {
public:
    UIEntityGroup() = default;
    unsigned long GetEntityCount() const { return static_cast<unsigned long>(mEntities.size()); }
    UIEntity* GetEntity(unsigned long i) const { return i < mEntities.size() ? mEntities[i] : nullptr; }
    bool GetIsEnabled() const { return mDisabled == 0; }
    void Enable();
    void Disable();

private:
    friend class UIForm;
    long AddEntity(UIEntity* entity);
    long RemoveEntity(UIEntity* entity);

    std::vector<UIEntity*> mEntities;
    uint32_t mDisabled = 1;
};
