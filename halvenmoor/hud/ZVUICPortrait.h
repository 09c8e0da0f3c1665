#pragma once
// The picture of one unit (its button icon over the whole control), a count
// in the top-right corner, and up to two bars over the picture: green while
// the unit produces something, yellow while its class has an improvement
// level. Clicking a bar cancels what it shows. The status panel gives it its
// unit and asks it to update.

#include <cstdint>
#include <memory>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/hud/ZVHUDServices.h"

class GEBitmap;
class GERhombus;
class RTSUnit;
class ZVButtonObjectMedia;
class ZVMessage;
class ZVPlayer;

class ZVUICPortrait : public UIControl {
public:
    ZVUICPortrait(UIForm* form, const GERectangle& rectangle, unsigned long id, unsigned long index);
    ~ZVUICPortrait() override;

    long DrawPolygons() override;
    long DrawTextA() override;
    bool SetHelpString(UITextLabel* label) const override;
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override { return MouseLButtonDown(); }
    long MouseRButtonUp() override;
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }
    bool GetTabable() const override { return false; }

    // Shows a unit (a reference is held) or none.
    void SetUnit(RTSUnit* unit);
    RTSUnit* GetUnit() const { return mUnit; }
    // Bars and count follow the unit.
    void Update();

    // The bar geometry of a control rectangle: production progress and
    // improvement remainder (each 0 to 1) for the bars shown.
    struct Bars {
        GERectangle production;
        GERectangle improvement;
    };
    static Bars ComputeBars(const GERectangle& control, bool showProduction, bool showImprovement, float progress,
                            float remainder);
    // (T - R) / T when T > 0 and T > R, else 0.
    static float ProductionProgress(float productionTime, float remainingTime);
    // (N - P) / N with N the world constant 57 + level (its first integer
    // when the level's value is 1, else its second); 0 when N is not above 0.
    static float ImprovementRemainder(int32_t level, float points, bool levelValueIsOne);
    // The points a level needs: world constant 57 + level; 0 for no level.
    static int32_t ImprovementPointsNeeded(int32_t level, bool levelValueIsOne);
    // The improvement under way for the player's class (the first of the
    // class's improvement queue): its id, 16 when the class has none.
    static int32_t GetClassImprovementLevel(const ZVPlayer& player, int32_t classId);
    // The time that improvement has left (0 when it has not started or there
    // is none).
    static float GetClassImprovementPoints(const ZVPlayer& player, int32_t classId);
    // The message a click sends (null: none): the production's cancel or
    // the improvement's removal.
    static ZVMessage* ClickMessage(const ZVHUDPortraitView& unit, bool showProduction, bool showImprovement,
                                   bool inProductionRegion);

    bool GetShowProduction() const { return mShowProduction; }
    bool GetShowImprovement() const { return mShowImprovement; }
    uint32_t GetCount() const { return mCount; }
    const UIStyledText& GetCountText() const { return *mCountText; }
    const GERhombus& GetProductionBar() const { return *mProductionBar; }
    const GERhombus& GetImprovementBar() const { return *mImprovementBar; }

private:
    ZVHUDPortraitView Describe() const;
    bool InProductionRegion(const GE2DPoint& at) const;

    std::unique_ptr<UIStyledText> mCountText;
    GEBitmap* mPictureBitmap = nullptr;
    std::unique_ptr<GERhombus> mProductionBar;
    std::unique_ptr<GERhombus> mRemainderBar;
    std::unique_ptr<GERhombus> mImprovementBar;
    RTSUnit* mUnit = nullptr;
    ZVButtonObjectMedia* mButtonObject = nullptr;
    uint32_t mCount = 0;
    bool mShowProduction = false;
    bool mShowImprovement = false;
};

// Enters kind 1009 into the catalogue.
void ZVEnterPortraitKind();
