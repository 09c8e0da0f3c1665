#pragma once
// The scenario-wide settings of the editor's player page, beside its
// diplomacy grid: the computer players' difficulty, the game speed, the
// game variant, the unit limit with the units each player gets, the
// wonders needed for victory and the option boxes. The panel reads them
// from the world, its map and the world's game options when the page
// refreshes and writes them back when the page applies.

#include <array>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GERectangle.h"

class UICheckBox;
class UIComboBox;
class UIControl;
class UIFont;
class UISlider;
class UITextLabel;
class ZVSEPlayerScreen;

// Control ids of the panel.
enum : unsigned long {
    kzvSESPUnitLimitCaption = 351,
    kzvSESPUnitLimitSlider = 352,
    kzvSESPUnitsPerPlayerCaption = 353,
    kzvSESPUnitsPerPlayer = 354,
    kzvSESPWondersCaption = 355,
    kzvSESPWondersSlider = 356,
    kzvSESPWonders = 357,
    kzvSESPVictory = 358,
    kzvSESPLockTeams = 359,
    kzvSESPCheatCodes = 360,
    kzvSESPUpgradeButtons = 361,
    kzvSESPUnitLimit = 362,
    kzvSESPGridTitle = 378,
    kzvSESPSettingsTitle = 379,
    kzvSESPDifficultyCaption = 380,
    kzvSESPDifficultySlider = 381,
    kzvSESPSpeedCaption = 382,
    kzvSESPSpeedCombo = 383,
    kzvSESPVariantCaption = 384,
    kzvSESPVariantCombo = 385,
    kzvSESPMapFlag = 386,
    kzvSESPExitConfirmation = 393,
    kzvSESPDiplomacyScreen = 394,
};

// The difficulty level (0 to 2) of a slider value 1 to 10, and the slider
// value that stands for a level (1 for a level outside 0 to 2).
int32_t ZVSEDifficultyLevelFromSlider(int32_t slider);
int32_t ZVSEDifficultySliderFromLevel(int32_t level);
// The speed line (0 to 3) a world speed falls in: the first whose speed is
// at least it.
uint32_t ZVSESpeedLineOf(float speed);
float ZVSESpeedOfLine(uint32_t line);

class ZVSEPSSettingsPanel {
public:
    ZVSEPSSettingsPanel(ZVSEPlayerScreen* page, unsigned long& counter, UIFont* font, uint32_t group);
    ~ZVSEPSSettingsPanel();
    ZVSEPSSettingsPanel(const ZVSEPSSettingsPanel&) = delete;
    ZVSEPSSettingsPanel& operator=(const ZVSEPSSettingsPanel&) = delete;

    // n players: the units-per-player label follows.
    void SetPlayerCount(uint32_t n);
    void Refresh();
    void Apply();
    // Every frame the page is shown: the value labels follow the sliders
    // (the units per player the scenario's players too).
    void Update();

    UISlider* GetDifficultySlider() const { return mDifficulty; }
    UISlider* GetUnitLimitSlider() const { return mUnitLimit; }
    UISlider* GetWondersSlider() const { return mWonders; }
    UIComboBox* GetSpeedCombo() const { return mSpeed; }
    UIComboBox* GetVariantCombo() const { return mVariant; }
    UITextLabel* GetUnitsPerPlayerLabel() const { return mUnitsPerPlayer; }
    UITextLabel* GetDifficultyCaption() const { return mDifficultyCaption; }
    // The option box of the id, null for another id.
    UICheckBox* GetBox(unsigned long id) const;

private:
    template <class T>
    T* Own(T* control);

    ZVSEPlayerScreen* mPage;
    uint32_t mGroup;
    std::vector<UIControl*> mControls;
    UITextLabel* mDifficultyCaption = nullptr;
    UITextLabel* mUnitLimitValue = nullptr;
    UITextLabel* mUnitsPerPlayer = nullptr;
    UITextLabel* mWondersValue = nullptr;
    UISlider* mDifficulty = nullptr;
    UISlider* mUnitLimit = nullptr;
    UISlider* mWonders = nullptr;
    UIComboBox* mSpeed = nullptr;
    UIComboBox* mVariant = nullptr;
    std::vector<std::pair<unsigned long, UICheckBox*>> mBoxes;
    // What the controls showed when the panel was read: a control left so
    // writes nothing.
    struct Read {
        bool mValid = false;
        long mDifficulty = -1, mUnitLimit = -1, mWonders = -1, mSpeed = -1, mVariant = -1;
        std::vector<std::pair<unsigned long, bool>> mBoxes;
    };
    bool Changed(long now, long read) const;
    bool BoxChanged(unsigned long id) const;
    Read mRead;
    std::array<long, 3> mShown{-1, -1, -1};
    uint32_t mShownSlots = 0;
};
