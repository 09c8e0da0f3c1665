#pragma once
// The in-game form's unit placement tool: the unit classes a player could
// place, sorted by name, offered in the form's class combo box (control 98)
// each time the form opens. Its click operation never takes a click: the
// band selection goes on with every click it is offered.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/util/UWideString.h"

class UIForm;
class ZVUnitClass;

inline constexpr unsigned long kzvClassComboBoxControl = 98;

class ZVUnitPlacementTool {
public:
    // Builds the class list from the global unit-class table.
    explicit ZVUnitPlacementTool(UIForm* form);

    // The form's combo box (control 98) shows the list, entry 0 chosen;
    // nothing without such a control.
    void FillClassList();
    // 9: the click is not consumed (0 would consume it).
    long PlaceUnit(const GE2DPoint& screen) const;

    const std::vector<UWideString>& GetClassNames() const { return mClassNames; }
    const std::vector<int32_t>& GetClassIndices() const { return mClassIndices; }

    // Whether a class is offered at all. The class records carry no
    // placement flags of their own, so by default an enabled class counts.
    static inline bool (*sPlaceable)(const ZVUnitClass& unitClass) = nullptr;

private:
    void BuildClassList();

    std::vector<UWideString> mClassNames;
    std::vector<int32_t> mClassIndices;
    UIForm* mForm = nullptr;
    int32_t mMode = 0;
};
