#pragma once
// The civilisation-choice dialog (form 75), opened when the player starts
// the move into a new epoch: one research button per civilisation the
// local player may take up there (two or three; only buttons with a
// candidate are shown), its name beside it, and the dialog closed by a
// click outside it or by Escape. Also the debug sound panel's ten adjust
// events, which change nothing.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"

class UIControl;

// A node of an epoch of the local player's tree, as the dialog sees it.
struct ZVEpochNode {
    int32_t mId = 0;
    int32_t mKind = 0;
    int32_t mCivilisation = 0;
    bool mAvailable = false;
};

// The epoch a transition technology leads to (-1 none).
int32_t ZVTransitionEpoch(uint32_t technologyId);
// The candidates among an epoch's nodes, in ascending id order: kind 2,
// civilisation 1 to 11, available.
std::vector<int32_t> ZVCivilisationCandidates(std::vector<ZVEpochNode> nodes);

struct ZVCivilisationChoiceServices {
    // The nodes of an epoch of the local player's tree.
    std::function<void(int32_t epoch, std::vector<ZVEpochNode>& out)> epochNodes;
    // A node's civilisation index (0 none), the tree's current
    // civilisation and epoch.
    std::function<int32_t(int32_t nodeId)> nodeCivilisation;
    std::function<int32_t()> currentCivilisation;
    std::function<int32_t()> currentEpoch;
    // Binds a research button to a node (the production grid's buttons do
    // it themselves; without the hook the button fires the node's
    // production event).
    std::function<void(UIControl* button, int32_t nodeId, uint32_t producer, uint32_t producerId)> setResearchButton;
};
ZVCivilisationChoiceServices& ZVGetCivilisationChoiceServices();

class ZVUIECSEOpen : public UIEvent {
public:
    ZVUIECSEOpen(uint32_t technologyId, uint32_t producer, uint32_t unitId)
        : mTechnologyID(technologyId), mProducer(producer), mUnitID(unitId)
    {
    }
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint32_t mTechnologyID;
    uint32_t mProducer;
    uint32_t mUnitID;
};

class ZVUIECSEEscape : public UIEvent {
public:
    explicit ZVUIECSEEscape(bool always) : mAlways(always ? 1 : 0) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    uint8_t mAlways;
};

// The debug sound panel's sliders (sound kinds 1 to 10): no unit sound of
// these kinds can be looked up, so each answers 3 and changes nothing.
class ZVDSUIAdjustSound : public UIEvent {
public:
    explicit ZVDSUIAdjustSound(uint32_t kind) : mKind(kind) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetKind() const { return mKind; }

private:
    uint32_t mKind;
};
