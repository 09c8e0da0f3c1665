#pragma once
// The editor's terrain page: paint a terrain type or clear what stands on
// the ground. The list offers the editor's terrains in the map page's
// order (by name); while the page is current the chosen terrain's media
// stay loaded through the editor's worker, one use taken on entering or on
// a new choice and given back on leaving or on the next choice.

#include <cstdint>
#include <vector>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEvent.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"

class UIControl;
class UITextLabel;
class ZVAScroll;
class ZVSEBrushPanel;
class ZVSEUITerrainTypeLB;
class ZVUIFSETerrainPaint;
class ZVUIFSETerrain;

enum : unsigned long {
    kzvSETTerrainMode = 200,
    kzvSETPreview = 201,
    kzvSETClearMode = 202,
    kzvSETTerrainLabel = 203,
    kzvSETTerrainList = 204,
    kzvSETPaint = 205,
};

// A paint-type button: the terrain button shows the list, the clearing
// button hides it.
class ZVUIFSETRBPaintType : public UIRadioButton {
public:
    ZVUIFSETRBPaintType(ZVUIFSETerrain* page, unsigned long id, const GERectangle& rectangle, UIForm* form,
                        unsigned long index, bool checked);
    void Check() override;

private:
    ZVUIFSETerrain* mPage;
};

// The list's selection: the chosen terrain's media follow it.
class ZVUIETerrainTypeChange : public UIEvent {
public:
    explicit ZVUIETerrainTypeChange(ZVUIFSETerrain* page) : mPage(page) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVUIFSETerrain* mPage;
};

class ZVUIFSETerrain : public ZVUIFSEMainGroup {
public:
    ZVUIFSETerrain(ZVAScroll* scroll, ZVSEBrushPanel* brushPanel, unsigned long& controlCounter,
                   ZVUIFScenarioEditor* form, UIFont* font, uint32_t group);
    ~ZVUIFSETerrain() override;

    void Activate() override;
    void Deactivate() override;
    // The terrain list, once clicked, moves its selection by the keys.
    long UpdateKeyboard() override;

    // The terrain (a table position) the list's line names; false without a
    // selection or in clearing mode.
    bool GetChosenTerrain(uint32_t& terrain) const;
    // Whether a stroke clears what stands on the ground (the terrain
    // button is not checked).
    bool IsClearing() const;
    // The list's line i becomes the chosen terrain (its media loaded, the
    // previous one's released); a line out of range chooses none.
    void SelectTerrain(int32_t line);
    void ShowTerrainControls(bool shown);
    const std::vector<uint32_t>& GetTerrainTypes() const { return mTerrainTypes; }
    int32_t GetSelectedTerrain() const { return mSelectedTerrain; }
    ZVSEUITerrainTypeLB* GetList() const { return mTerrainType; }
    ZVUIFSETerrainPaint* GetPaintControl() const { return mPaintControl; }
    UIControl* GetControl(unsigned long id) const;

private:
    template <class T>
    T* Add(T* control);
    void ReleaseLoaded();

    std::vector<uint32_t> mTerrainTypes;
    std::vector<UIControl*> mControls;
    ZVUIFSETRBPaintType* mPaintType[2] = {};
    ZVUIFSETerrainPaint* mPaintControl = nullptr;
    UITextLabel* mTerrainTypeLabel = nullptr;
    ZVSEUITerrainTypeLB* mTerrainType = nullptr;
    int32_t mSelectedTerrain = -1;
    // The terrain position whose media this page holds (-1: none).
    int64_t mLoadedTerrain = -1;
    bool mActive = false;
};
