#pragma once
// The scenario editor's minimap: the world minimap's images and the view's
// outline, as the game's minimap shows them. A left press and drag moves
// the view to the point under the mouse; the right button orders nothing
// (the editor sends no game messages) and the game's targeting modes do not
// exist here.

#include "halvenmoor/hud/ZVUIMiniMap.h"

class ZVSEUIMiniMap : public ZVUIMiniMap {
public:
    // Control id 8 with a 3-pixel border.
    static constexpr unsigned long kId = 8;
    static constexpr unsigned long kBorder = 3;

    ZVSEUIMiniMap(UIForm* form, const GERectangle& rectangle, unsigned long index);

    long MouseMove(const GE2DPoint& location) override;
    long MouseLButtonUp() override;
    long MouseRButtonDown() override;
    // The rectangle inside the border, where the world minimap is laid out.
    GERectangle GetInnerRectangle() const;

private:
    // Queues a look at the mouse point, held inside the scroll limits.
    void LookAtMouse();
};
