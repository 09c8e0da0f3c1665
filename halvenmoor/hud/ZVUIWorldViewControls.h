#pragma once
// The two invisible controls over the world view. The band selection
// control (kind 1007) turns a left drag into a rubber band and a band
// selection, a click into a selection click and a double click on an own
// selected unit into the selection of its class in view. The command
// control (kind 1008) turns a right click or drag into one command, with a
// facing arrow once the drag is long enough, and a Ctrl + right drag into a
// band attack. Neither holds selection logic: they hand the gestures to the
// in-game form's click and band actions.

#include <array>
#include <cstdint>
#include <optional>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIControl.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/uishell/ZVClickScene.h"

class ZVALasso;
class ZVAMouseClick;

inline constexpr uint32_t kzvSelectUnitsControlKind = 1007;
inline constexpr uint32_t kzvCommandUnitsControlKind = 1008;
// A drag shorter than this is a click.
inline constexpr float kzvBandThreshold = 10.0f;

// The rubber band both controls draw.
class ZVUIBand {
public:
    // The corner follows the point, kept inside the view (the bottom edge
    // one pixel inside), rounded to whole pixels. True when it moved.
    bool MoveCorner(const GE2DPoint& point, const GERectangle& view);
    GERectangle Spanned() const;
    // Sets up the outline of a drawn band (8 lines, 2 for a flat one) and
    // returns how many.
    size_t BuildLines(const GERectangle& drawn);
    GELine& GetLine(size_t i) { return mLines[i]; }

    GE2DPoint mStart;
    GE2DPoint mCorner;
    GERectangle mDrawn;
    bool mActive = false;
    bool mVisible = false;

private:
    std::array<GELine, 8> mLines;
};

GE2DPoint ZVUIRoundPoint(const GE2DPoint& p);

class ZVUICSelectUnits : public UIControl, public ZVUIWorldViewInput {
public:
    ZVUICSelectUnits(UIForm* form, unsigned long id, unsigned long index, ZVAMouseClick* click, ZVALasso* lasso);
    ~ZVUICSelectUnits() override;

    void BeginAt(const GE2DPoint& mouse) override { BeginBand(mouse); }
    void BeginBand(const GE2DPoint& point);

    long CopyData() override;
    long DrawPolygons() override;
    long MouseLButtonDown() override { return 0; }
    long MouseLButtonUp() override;
    long MouseLButtonDoublePressed() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return 0; }
    long MouseRButtonUp() override { return 0; }
    void ReleaseCapturedMouse() override;
    bool GetTabable() const override { return false; }
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    const ZVUIBand& GetBand() const { return mBand; }
    const std::optional<ZVClickUnit>& GetCandidate() const { return mCandidate; }

private:
    void FreeMouse();

    ZVUIBand mBand;
    std::optional<ZVClickUnit> mCandidate;
    ZVAMouseClick* mClickAction;
    ZVALasso* mLassoAction;
};

class ZVUICCommandUnits : public UIControl, public ZVUIWorldViewInput {
public:
    ZVUICCommandUnits(UIForm* form, unsigned long id, unsigned long index, ZVAMouseClick* click, ZVALasso* lasso);
    ~ZVUICCommandUnits() override;

    void BeginAt(const GE2DPoint& mouse) override { BeginCommand(mouse); }
    virtual void BeginCommand(const GE2DPoint& point);

    long CopyData() override;
    long DrawPolygons() override;
    long MouseLButtonDown() override { return 0; }
    long MouseLButtonUp() override { return 0; }
    long MouseLButtonDoublePressed() override { return 0; }
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return 0; }
    long MouseRButtonUp() override;
    void ReleaseCapturedMouse() override;
    bool GetTabable() const override { return false; }
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    bool GetFacingSet() const { return mFacingSet; }
    bool GetCanFace() const { return mCanFace; }
    float GetFacingAngle() const { return mFacingAngle; }
    const ZVUIBand& GetBand() const { return mBand; }

private:
    ZVUIBand mBand;
    GE2DPoint mPressPoint;
    GE3DPoint mPressWorldPoint;
    float mFacingAngle = 0.0f;
    float mDrawnFacingAngle = 0.0f;
    bool mCanFace = false;
    bool mFacingSet = false;
    bool mDrawnFacingSet = false;
    bool mBandCtrlHeld = false;
    ZVAMouseClick* mClickAction;
    ZVALasso* mLassoAction;
};

// The unit kinds a facing can be given to.
bool ZVUIKindCanFace(uint32_t kind);
