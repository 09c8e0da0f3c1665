#pragma once
// The in-game selection hot keys: numbered groups (create, add, recall) and
// the choice of units of a kind (buildings cycled by id, idle units, all of
// them). Selections change only through game messages; the counting of hot
// key use and the reading of the player's units happen under the world lock.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"

class ZVMessage;

// A unit that may be chosen, and whether the selection already holds it.
struct ZVHKCandidate {
    uint32_t mUnitId = 0;
    bool mInSelection = false;
};

// The units a press chooses: all candidates in their order, or one: the
// next id above the highest one selected, wrapping to the smallest id not
// selected, and the smallest id when every candidate is selected.
std::vector<uint32_t> ZVHKChooseUnits(const std::vector<ZVHKCandidate>& candidates, bool selectAll);

// The messages of a choice: the first unit selected alone (unless adding),
// the others added in one message. Returns the unit the camera goes to (0:
// none: adding, all of them, or nothing chosen).
uint32_t ZVHKSendChoice(const std::vector<uint32_t>& chosen, bool addMode, bool selectAll, uint8_t owner);

struct ZVHotKeyServices {
    std::function<void(const ZVMessage&)> send;
    // Whether the add-to-selection key is down.
    std::function<bool()> addKeyDown;
};
ZVHotKeyServices& ZVGetHotKeyServices();

// Numbered groups: 0 create, 1 add the selection, 2 recall (with the select flag).
class ZVUIEHKGroup : public UIEvent {
public:
    enum Kind { kCreate, kAdd, kSelect };
    ZVUIEHKGroup(Kind kind, uint8_t group, bool select = false) : mKind(kind), mGroup(group), mSelect(select) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    Kind mKind;
    uint8_t mGroup;
    bool mSelect;
};
