#pragma once
// Resource rubble, aimed at a resource (a unit of the row's unit set, such
// as a mine): after the row's delay the rubble falls and the world's rubble
// count of the resource becomes the row's. While the count is above 0 the
// mining building working the resource spends each of its work cycles
// taking one off instead of producing; the calamity ends in the first
// update that finds the count at 0.
//
// Its state is the running calamity's own: mElapsedTime counts the delay
// and is -1 once the rubble lies. A caster of a flying class (bit 0 of its
// class's movement domain) drops the rubble at once, without the charge.

#include <cstdint>

#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"

class ZVCCResourceRubble : public ZVUnitCalamityClass {
public:
    static constexpr int32_t kKind = 23;
    // What Update answers while the calamity runs.
    static constexpr int32_t kRunning = 3;
    // mElapsedTime once the rubble has fallen.
    static constexpr float kFallen = -1.0f;

    ZVCalamityClass* Clone() const override { return new ZVCCResourceRubble(*this); }
    // Record: the rubble count (180); the unit set of its targets is the
    // area-effect field (228).
    void LoadFromRecord(const ZVCalamityTableRecord& record) override;
    bool Start(ZVCalamity& calamity) override;
    void Finish(ZVCalamity& calamity) override;
    // The sounds are loaded as the player takes the class; nothing more.
    void AddPlayerReference(ZVPlayer*, bool) override {}
    void RemovePlayerReference(ZVPlayer*) override {}
    void ReplaceUnit(ZVCalamity& calamity, ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit) override
    {
        calamity.ReplaceUnit(oldUnit, newUnit);
    }
    int32_t Update(ZVCalamity& calamity, float dt) override;
    bool IsValidTarget(const ZVComplexUnit* caster, const ZVComplexUnit* target) const override;

    uint32_t mRubbleCount = 0;
};
