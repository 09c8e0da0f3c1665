#pragma once
// The editor's elevation page: four tools (fine height, coarse height for
// cliffs, smoothing, height drag), the target level on two sliders (the
// fine one 0 to 64, level = 40 - value; the coarse one 0 to 16, level =
// 4 x (10 - value) in fine units), and the map's cliff terrain chosen from
// the cliff entries the editor offers. The page's paint control reads the
// tools and sliders by id.

#include <cstdint>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"
#include "halvenmoor/uishell/ZVAction.h"

class UIControl;
class UIRadioButton;
class UITextLabel;
class ZVAScroll;
class ZVSEBrushPanel;
class ZVSEUITerrainTypeLB;
class ZVUIFSEPaintElevation;
class ZVUIFSEElevation;

enum : unsigned long {
    kzvSEEFineTool = 150,
    kzvSEECoarseTool = 151,
    kzvSEELevelLabel1 = 152,
    kzvSEELevelLabel2 = 153,
    kzvSEEFineSlider = 157,
    kzvSEELevelValue = 159,
    kzvSEESmoothTool = 160,
    kzvSEEPaint = 161,
    kzvSEECoarseSlider = 162,
    kzvSEEDragTool = 166,
    kzvSEECliffList = 167,
    kzvSEECliffLabel = 168,
};

// The fine slider: its level shown as it moves.
class ZVUIFSEESElevation : public UISlider {
public:
    ZVUIFSEESElevation(unsigned long id, const GE2DPoint& at, unsigned long length, UIForm* form, unsigned long index);
    void ChangeRange(unsigned long value) override;
};

// The coarse slider: its level shown in fine units.
class ZVUIFSEESCoarse : public UISlider {
public:
    ZVUIFSEESCoarse(unsigned long id, const GE2DPoint& at, unsigned long length, UIForm* form, unsigned long index);
    void ChangeRange(unsigned long value) override;
};

// A tool button checked: the controls of the tool shown.
class ZVUIEElevationTool : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The cliff list's selection: the map's cliff terrain follows (an action).
class ZVUIECliffTerrainTypeChange : public UIEvent {
public:
    explicit ZVUIECliffTerrainTypeChange(ZVUIFSEElevation* page) : mPage(page) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVUIFSEElevation* mPage;
};

// Gives the world's map a cliff terrain (a cliff table position); undoable.
class ZVSEAChangeCliffTerrain : public ZVAction {
public:
    explicit ZVSEAChangeCliffTerrain(uint32_t cliff) : ZVAction(true), mCliff(cliff) {}
    long Execute() override;
    long Reverse() override;

private:
    uint32_t mCliff;
    uint32_t mPrevious = 0;
    bool mHadMap = false;
};

class ZVUIFSEElevation : public ZVUIFSEMainGroup {
public:
    ZVUIFSEElevation(ZVAScroll* scroll, ZVSEBrushPanel* brushPanel, unsigned long& controlCounter,
                     ZVUIFScenarioEditor* form, UIFont* font, uint32_t group);
    ~ZVUIFSEElevation() override;

    void Activate() override;
    void Deactivate() override;
    // The cliff list, once clicked, moves its selection by the keys.
    long UpdateKeyboard() override;
    // The tool's controls shown (by the tool button's id).
    void ShowTool(unsigned long toolId);
    // The list's line chosen: its media loaded (the previous ones released)
    // and the map's cliff terrain changed.
    void ChooseCliff(int32_t line);

    // The cliff table positions of the list's lines.
    const std::vector<uint32_t>& GetCliffs() const { return mCliffs; }
    UIControl* GetControl(unsigned long id) const;
    ZVUIFSEPaintElevation* GetPaintControl() const { return mPaintElevation; }
    static void ShowLevel(UIForm* form, long level);

private:
    template <class T>
    T* Add(T* control);
    void LoadCliffMedia(int32_t line);
    void ReleaseCliffMedia();

    std::vector<uint32_t> mCliffs;
    std::vector<UIControl*> mControls;
    ZVUIFSEPaintElevation* mPaintElevation = nullptr;
    UIRadioButton* mHeightDragButton = nullptr;
    ZVSEUITerrainTypeLB* mCliffTerrainType = nullptr;
    // The terrain position whose media the page holds (-1: none).
    int64_t mLoadedTerrain = -1;
    bool mActive = false;
};
