#pragma once
// The connection meter (control kind 1017): five green bars side by side,
// of which level + 1 are lit (at most all five, whatever the level).

#include <array>
#include <cstdint>
#include <memory>

#include "corvane/ui/UIControl.h"

class GERhombus;

class ZVUICPing : public UIControl {
public:
    ZVUICPing(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index);
    ~ZVUICPing() override;

    static constexpr uint32_t kBarCount = 5;
    void SetLevel(uint32_t level) { mLevel = level; }
    uint32_t GetLevel() const { return mLevel; }
    // The bars drawn at this level.
    uint32_t GetLitBarCount() const { return mLevel < kBarCount ? mLevel + 1 : kBarCount; }
    const GERhombus& GetBar(uint32_t i) const { return *mBars[i]; }

    void SetRectangle(const GERectangle& rectangle) override;
    long DrawPolygons() override;
    long MouseLButtonDown() override { return 0; }
    long MouseLButtonUp() override { return 0; }
    long MouseMove(const GE2DPoint&) override { return 0; }
    long MouseRButtonDown() override { return 0; }
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

private:
    void PlaceBars();

    std::array<std::unique_ptr<GERhombus>, kBarCount> mBars;
    uint32_t mLevel = 0;
};

// Enters the game's small controls (the connection meter, 1017) into the
// form catalogue. Repeating it changes nothing.
void ZVEnterSmallControlRows();
