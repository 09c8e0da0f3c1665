#pragma once
// Screens over unit classes for the gatherer searches: whether a class can
// call up a calamity of one of the listed kinds through its commands.

#include <cstdint>
#include <vector>

class ZVTechTree;
class ZVUnitClass;

class ZVUnitClassGathererBaseScreen {
public:
    virtual ~ZVUnitClassGathererBaseScreen() = default;
    virtual bool Test(const ZVUnitClass& unitClass) const = 0;
};

// True when one of the class's commands (last to first) names an ability
// node of the tree whose calamity kind (the node's item value) is listed.
class ZVUnitClassGathererHasCalamityTypeScreen : public ZVUnitClassGathererBaseScreen {
public:
    ZVUnitClassGathererHasCalamityTypeScreen(uint32_t calamityKind, const ZVTechTree* tree)
        : mCalamityKinds{calamityKind}, mTree(tree)
    {
    }
    bool Test(const ZVUnitClass& unitClass) const override;
    void AddCalamityKind(uint32_t kind) { mCalamityKinds.push_back(kind); }

private:
    std::vector<uint32_t> mCalamityKinds;
    const ZVTechTree* mTree;
};
