#pragma once
// The editor's map page: a new blank map (a size, a default terrain and an
// optional elevation map with its four scaling boxes), a random map (type,
// size, season, a drawn or a typed seed), the keep-scenario flag, and the
// environment list whose button applies an environment to the current map.
// The create button queues the new-map action of the checked mode.
//
// Terrain types are named by their table position; the default-terrain box
// lists the editor's terrains by name (case-insensitive, ties in table
// order), the order the terrain page uses too.

#include <cstdint>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEvent.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"
#include "halvenmoor/uishell/ZVAction.h"

class UIComboBox;
class UIControl;
class UIEditBox;
class UIForm;
class UITextLabel;
class ZVUIFileComboBox;
class ZVUIFSEMap;

// Control ids of the map page.
enum : unsigned long {
    kzvSEMDefaultTerrainLabel = 100,
    kzvSEMCreateMap = 101,
    kzvSEMFirstDimensionLabel = 102,
    kzvSEMSecondDimensionLabel = 103,
    kzvSEMMapStyleLabel = 104,
    kzvSEMDefaultTerrain = 105,
    kzvSEMMapStyle = 106,
    kzvSEMFirstDimension = 107,
    kzvSEMSecondDimension = 108,
    kzvSEMTypedSeedMode = 109,
    kzvSEMBlankMode = 110,
    kzvSEMDrawnSeedMode = 111,
    kzvSEMSeed = 112,
    kzvSEMSeedValue = 113,
    kzvSEMRandomMapSize = 114,
    kzvSEMRandomMapSizeLabel = 115,
    kzvSEMElevationFileLabel = 116,
    kzvSEMElevationFile = 117,
    kzvSEMLandCutoffLabel = 118,
    kzvSEMLandHeightLabel = 119,
    kzvSEMLandCutoff = 120,
    kzvSEMLandHeight = 121,
    kzvSEMWaterCutoffLabel = 122,
    kzvSEMWaterDepthLabel = 123,
    kzvSEMWaterDepth = 124,
    kzvSEMWaterCutoff = 125,
    kzvSEMKeepScenario = 126,
    kzvSEMSeason = 127,
    kzvSEMEnvironmentLabel = 128,
    kzvSEMEnvironment = 129,
    kzvSEMApplyEnvironment = 130,
};

// The terrain positions the editor offers (editor flag set), ordered by
// name without regard to case; equal names keep their table order.
std::vector<uint32_t> ZVSEEditorTerrains();
// A terrain's name: its text in the second string library, else its title.
UWideString ZVSETerrainName(uint32_t position);

// A mode radio button: checking it shows the mode's controls.
class UIRBMap : public UIRadioButton {
public:
    UIRBMap(ZVUIFSEMap* page, unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
            bool checked);
    void Check() override;
    virtual void HideMapControls();

private:
    ZVUIFSEMap* mPage;
};

// The create button.
class UIBMap : public UIButton {
public:
    UIBMap(ZVUIFSEMap* page, unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index);
    long MouseLButtonUp() override;

private:
    ZVUIFSEMap* mPage;
};

// A dimension box above 400 is set to 400 as it is typed.
class ZVUIFSEMChangeDimension : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The elevation file's selection: line 0 is "no elevation map".
class ZVUIFSEEMapType : public UIEvent {
public:
    explicit ZVUIFSEEMapType(ZVUIFSEMap* page) : mPage(page) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVUIFSEMap* mPage;
};

// The apply button: queues the environment shown in the list.
class ZVUIFSEEMChangeEnvironment : public UIEvent {
public:
    explicit ZVUIFSEEMChangeEnvironment(UIComboBox* box) : mEnvironmentBox(box) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UIComboBox* mEnvironmentBox;
};

// Gives the world's map its environment (and the night one with it); the
// render copies are rebuilt in any case. Undoable: the map's old name
// comes back.
class ZVAChangeEnvironment : public ZVAction {
public:
    explicit ZVAChangeEnvironment(const UWideString& name) : ZVAction(true), mEnvironmentName(name) {}
    long Execute() override;
    long Reverse() override;
    const UWideString& GetEnvironmentName() const { return mEnvironmentName; }

private:
    UWideString mEnvironmentName;
    UWideString mPreviousName;
    bool mHadMap = false;
};

class ZVUIFSEMap : public ZVUIFSEMainGroup {
public:
    ZVUIFSEMap(unsigned long& controlCounter, ZVUIFScenarioEditor* form, UIFont* font, uint32_t group);
    ~ZVUIFSEMap() override;

    void Activate() override;
    // Queues the new-map action of the checked mode.
    void CreateMap();
    void UpdateElevationControls(bool elevationChosen);
    void SelectCurrentEnvironment();
    // Shows the controls of the checked mode (the mode buttons call it).
    void ShowModeControls(unsigned long checkedId);

    const std::vector<uint32_t>& GetTerrainTypes() const { return mTerrainTypes; }
    UIControl* GetControl(unsigned long id) const;
    // The elevation list's selected line (0: no elevation map).
    unsigned long GetElevationLine() const;
    // The seed the last create decided (drawn or typed).
    uint32_t GetRandomSeed() const { return mRandomSeed; }
    // Where a drawn seed starts from (tests fix it; the clock otherwise).
    static inline uint32_t (*sSeedSource)() = nullptr;

private:
    template <class T>
    T* Add(T* control);
    void SetShown(unsigned long id, bool shown);
    static uint32_t ReadDimension(UIEditBox* box);
    uint32_t DrawSeed();

    std::vector<uint32_t> mTerrainTypes;
    std::vector<UIControl*> mControls;
    UIEditBox* mDimension[2] = {};
    UIComboBox* mDefaultTerrain = nullptr;
    UIComboBox* mMapStyle = nullptr;
    UIComboBox* mRandomMapSize = nullptr;
    UIComboBox* mMapSeasonType = nullptr;
    UIEditBox* mSeed = nullptr;
    UITextLabel* mSeedValue = nullptr;
    UITextLabel* mElevationFileLabel = nullptr;
    ZVUIFileComboBox* mElevationFile = nullptr;
    ZVUIFileComboBox* mEnvironment = nullptr;
    UIEditBox* mLandCutoff = nullptr;
    UIEditBox* mLandHeight = nullptr;
    UIEditBox* mWaterDepth = nullptr;
    UIEditBox* mWaterCutoff = nullptr;
    UICheckBox* mKeepScenario = nullptr;
    UIRBMap* mMap[3] = {};
    uint32_t mRandomSeed = 0;
};
