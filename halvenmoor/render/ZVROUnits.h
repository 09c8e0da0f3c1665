#pragma once
// The layer that draws the units. Its place in the graphics thread's list
// decides whether units can be picked: joining the list switches the unit
// picker on, leaving it empties the picker and switches it off. (The copy,
// culling and drawing of units build on this class.)

#include "halvenmoor/render/ZVRenderObject.h"

class ZVUnitPicker;

class ZVROUnits : public ZVRenderObject {
public:
    // The picker the layer switches (the game's one when null).
    explicit ZVROUnits(ZVUnitPicker* picker = nullptr) : mPicker(picker) {}
    ~ZVROUnits() override = default;

    void Initialize() override;
    void CopyData() override {}
    void Uninitialize() override;
    void PrepareFrame() override {}
    void Render() override {}
    void RenderSecondPass() override {}

private:
    ZVUnitPicker* Picker() const;

    ZVUnitPicker* mPicker;
};
