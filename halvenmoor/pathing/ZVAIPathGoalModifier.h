#pragma once
// A path goal modifier bends a unit's tile search: when one is attached to a
// unit path goal its tile test and step cost replace the goal's own, and its
// estimate mode becomes the goal's. Reference counted; the goal holds one
// reference while attached.

#include <cstdint>

#include "corvane/util/UReferenceCounter.h"

class ZVAIAStarPathfindingGoalBase;
class ZVComplexUnit;

class ZVAIPathGoalModifier : public UReferenceCounter {
public:
    // flag 0: moving through the tile; 1: ending on it.
    virtual bool TestTile(std::uint32_t x, std::uint32_t y, int flag) = 0;
    virtual std::uint32_t GetStepCost(std::uint32_t fromX, std::uint32_t fromY, std::uint32_t toX,
                                      std::uint32_t toY) = 0;
    virtual long GetEstimateMode() const { return 0; }
    virtual void SetGoal(ZVAIAStarPathfindingGoalBase* goal) { mGoal = goal; }
    // The goal's new unit (its SetUnit ends here); nothing by default.
    virtual void PrepareForUnit(const ZVComplexUnit*) {}
    ZVAIAStarPathfindingGoalBase* GetGoal() const { return mGoal; }
    // Modifiers of bounded searches hear every end test.
    virtual bool IsBoundedModifier() const { return false; }
    virtual void OnEndTest(std::uint32_t /*x*/, std::uint32_t /*y*/, bool /*done*/) {}

protected:
    ZVAIPathGoalModifier() = default;
    ~ZVAIPathGoalModifier() override = default;

    ZVAIAStarPathfindingGoalBase* mGoal = nullptr;
};
