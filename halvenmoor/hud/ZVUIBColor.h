#pragma once
// A 24 x 24 button showing a player colour; a left click steps to the next
// of the sixteen colours, a right click to the one before (both wrap).

#include <cstdint>

#include "corvane/ui/UIButton.h"

class ZVUIBColor : public UIButton {
public:
    ZVUIBColor(int32_t colorIndex, unsigned long id, const GE2DPoint& topLeft, UIForm* form, unsigned long index);

    static constexpr int32_t kColorCount = 16;
    // Stores the index (16 or more: 0; below 0: 15) and shows its colour.
    void SetColorIndex(int32_t index);
    int32_t GetColorIndex() const { return mColorIndex; }
    // The colour shown for an index (colour 0 of its colour-table entry;
    // white when the table has none).
    static GEColor ColorOf(int32_t index);

    long MouseLButtonUp() override;
    long MouseRButtonUp() override;

private:
    int32_t mColorIndex = 0;
};
