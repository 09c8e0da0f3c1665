#pragma once
// The invisible paint controls over the editor's 3D view. A left-button
// stroke asks the stroke's action to record the brush rectangle at every
// tile the pointer passes (the line between two pointer positions is
// filled tile by tile) and queues the action whenever something was
// recorded; the action changes the world when the interface runs it.
//
// The elevation control takes its mode and level from the elevation page's
// controls on the editor form (ids 150, 151, 157, 162); the terrain control
// from the terrain page (200, 204).

#include <cstdint>
#include <functional>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/ui/UIControl.h"
#include "halvenmoor/editor/ZVSEAPaint.h"

class ZVAScroll;
class ZVSEBrushPanel;
class ZVUIFSETerrain;

class ZVUIFSEPaint : public UIControl {
public:
    ZVUIFSEPaint(ZVAScroll* scroll, ZVSEBrushPanel* brushPanel, unsigned long id, const GE2DPoint& origin,
                 unsigned long width, unsigned long height, UIForm* form, unsigned long index);
    ~ZVUIFSEPaint() override;

    long CopyData() override;
    long DrawPolygons() override { return 0; }
    long DrawTextA() override { return 0; }
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return 0; }
    void ReleaseCapturedMouse() override;
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }
    // A new action for a stroke (one reference for the caller), or null.
    virtual ZVSEAPaint* CreatePaintAction() = 0;

    // The stroke's steps at a screen point (the mouse handlers pass the
    // pointer's location).
    void BeginStroke(const GE2DPoint& screen);
    void ContinueStroke(const GE2DPoint& screen);
    void EndStroke();

    bool IsStroking() const { return mAction != nullptr; }
    ZVSEAPaint* GetAction() const { return mAction; }
    int32_t GetLastTileX() const { return mLastTileX; }
    int32_t GetLastTileY() const { return mLastTileY; }
    bool GetUseTileTest() const { return mUseTileTest; }

    // The ground point under a screen point and whether the pointer's ray
    // met a tile (unset: the interface's pick of the world view).
    static inline std::function<bool(const GE2DPoint& screen, GE3DPoint& ground)> sPickGround;

protected:
    ZVSEBrushPanel* mBrushPanel;
    ZVAScroll* mScrollAction;
    uint32_t mBrushSize = 0;
    ZVSEAPaint* mAction = nullptr;
    int32_t mLastTileX = 0;
    int32_t mLastTileY = 0;
    bool mUseTileTest = false;

private:
    // The tile under the pointer; false when there is none.
    bool TileUnder(const GE2DPoint& screen, GE3DPoint& ground, int32_t& x, int32_t& y) const;
    bool Dab(int32_t x, int32_t y);
    void Queue();
};

// The elevation page's control: the level and mode of the page's tools.
class ZVUIFSEPaintElevation : public ZVUIFSEPaint {
public:
    using ZVUIFSEPaint::ZVUIFSEPaint;
    ZVSEAPaint* CreatePaintAction() override;
    // The page's tool as the form's buttons hold it.
    static ZVSEElevationMode GetMode(const UIForm* form);
    // The fine level of slider 157 (maximum - value - 24) and the coarse of
    // slider 162 (maximum - value - 6).
    static int32_t GetLevel(const UIForm* form, ZVSEElevationMode mode);
};

// The terrain page's control: the chosen terrain type (a table position);
// null when none is chosen.
class ZVUIFSETerrainPaint : public ZVUIFSEPaint {
public:
    ZVUIFSETerrainPaint(ZVAScroll* scroll, ZVSEBrushPanel* brushPanel, unsigned long id, const GE2DPoint& origin,
                        unsigned long width, unsigned long height, UIForm* form, unsigned long index,
                        ZVUIFSETerrain* page);
    ZVSEAPaint* CreatePaintAction() override;

private:
    ZVUIFSETerrain* mPage;
};
