#pragma once
// The command panel's own controls: the button that shows one button-table
// entry (icon in a frame, dithered, embargo and auto-cast overlays, a queue
// count), the command buttons of the selected unit, the attribute rows, the
// transparent error log, the base of the panel groups, and the tribute
// panel's recipient event.
//
// Every button of this family closes the in-game form's three pop-up panels
// (behaviour: group 9 with background 151; formation: group 8 with 152;
// tribute: group 11 with 168) when it is released.

#include <cstdint>
#include <memory>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIBUpgrade.h"

class UIControlsTable;
class UIManager;
class ZVButtonObjectMedia;

// The pop-up panels of the in-game form: entity group and background index.
struct ZVPopupPanel {
    unsigned long mGroup;
    unsigned long mBackground;
};
inline constexpr ZVPopupPanel kzvBehaviourPanel{9, 151};
inline constexpr ZVPopupPanel kzvFormationPanel{8, 152};
inline constexpr ZVPopupPanel kzvTributePanel{11, 168};

// Disables the panel's group and hides its background; true when the group
// was enabled (the panel was open).
bool ZVClosePopupPanel(UIForm* form, const ZVPopupPanel& panel);
// All three; true when one was open.
bool ZVCloseAllPopupPanels(UIForm* form);

class ZVUIFMGButtonObjectButton : public UIButton {
public:
    // From one controls-table row: its rectangle, id, index and form (by the
    // row's form id), its two images as the frame's normal and pressed
    // bitmaps, the count text in the row's font at (left + 3, top + 1).
    ZVUIFMGButtonObjectButton(UIManager* manager, const GERectangle& rectangle, UIControlsTable& row);
    // A button of no table row (panel code and tests).
    ZVUIFMGButtonObjectButton(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
                              UIFont* font);
    ~ZVUIFMGButtonObjectButton() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    void SetLocation(const GE2DPoint& location) override;
    void ButtonUp() override;

    virtual void ReleaseButtonObject();
    virtual bool GetIsActionButton() const { return false; }
    virtual bool GetIsDisabled() const { return mIsDisabled; }
    virtual void LoadButtonTextures();

    // Loads the new entry's textures and unloads the old one's; no change
    // for the entry shown.
    void SetButtonObject(ZVButtonObjectMedia* entry);
    ZVButtonObjectMedia* GetButtonObject() const { return mButtonObject; }
    void SetQueueCount(uint32_t count) { mQueueCount = count; }
    uint32_t GetQueueCount() const { return mQueueCount; }
    void SetIsDisabled(bool disabled) { mIsDisabled = disabled; }
    void SetShowEmbargo(bool show) { mShowEmbargo = show; }
    bool GetShowIcon() const { return mShowIcon; }
    bool GetShowQueueCount() const { return mShowQueueCount; }
    bool GetShowEmbargo() const { return mShowEmbargo; }
    bool GetShowAutocast() const { return mShowAutocast; }
    bool GetIconBlended() const { return mIconBlended; }
    const UIStyledText& GetBuildQueueText() const { return *mBuildQueue; }
    GEBitmap* GetIconBitmap() const { return mIconBitmap; }

protected:
    ZVButtonObjectMedia* mButtonObject = nullptr;
    std::unique_ptr<UIStyledText> mBuildQueue;
    GEBitmap* mDitherBitmap = nullptr;
    GEBitmap* mEmbargoBitmap = nullptr;
    GEBitmap* mAutocastBitmap = nullptr;
    GEBitmap* mIconBitmap = nullptr;
    uint32_t mQueueCount = 0;
    bool mIsDisabled = false;
    bool mShowIcon = false;
    bool mShowQueueCount = false;
    bool mShowEmbargo = false;
    bool mIconBlended = false;
    bool mShowAutocast = false;

private:
    void MakeOverlays(UIFont* font);
    void DrawOverlay(GEBitmap* bitmap);
};

// One of the nine command buttons of the selected unit.
class ZVUIFMGActionButton : public ZVUIFMGButtonObjectButton {
public:
    using ZVUIFMGButtonObjectButton::ZVUIFMGButtonObjectButton;
    ~ZVUIFMGActionButton() override = default;

    long CopyData() override;
    bool SetHelpString(UITextLabel* label) const override;
    long MouseRButtonDown() override;
    long MouseRButtonUp() override;
    bool GetIsActionButton() const override { return true; }

    // Shows the technology of the local player's tree: its command code,
    // its icon, and trigger event 1008 the command event made for them.
    void SetCommand(int32_t technologyId, uint8_t helpFlag);
    int32_t GetTechnologyID() const { return mTechnologyID; }
    uint32_t GetCommandType() const { return mCommandType; }
    uint8_t GetHelpFlag() const { return mHelpFlag; }

    // Whether a command button is disabled, from its technology record's
    // kind, command code and technology id and what the selection says;
    // `previous` is kept where the rules leave the look unchanged.
    static bool DecideDisabled(int32_t recordKind, uint32_t commandCode, int32_t technologyId,
                               const ZVHUDCommandView& view, bool previous);

private:
    int32_t mTechnologyID = kzvNoTechnology;
    uint32_t mCommandType = 0;
    int32_t mRecordKind = 0;
    uint8_t mHelpFlag = 1;
};

// The command event a panel button fires for a command code and technology
// (null: the code has none). Installed by the command events' code.
using ZVCommandEventMaker = UIEvent* (*)(uint32_t commandCode, int32_t technologyId);
void ZVSetCommandEventMaker(ZVCommandEventMaker maker);
UIEvent* ZVMakeCommandEvent(uint32_t commandCode, int32_t technologyId);

// An attribute row: an improvement button that shows a number.
class ZVUIFMGAttribute : public ZVUIBUpgrade {
public:
    ZVUIFMGAttribute(UIFont* font, UIForm* form, const GERectangle& rectangle, unsigned long index, unsigned long id,
                     const GEColor& textColor, uint8_t mode, unsigned long widthBorderThickness);
    ~ZVUIFMGAttribute() override;

    long CopyData() override;
    long DrawTextA() override;
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    // The marker of a status-box row: from the left edge to left + w - 1,
    // w = floor(0.02 x the game window's width) (16 while the scenario
    // editor is open), and from the top to bottom - 1.
    GERectangle& GetMarkerRectangle(GERectangle& out, unsigned long gameWindowWidth, bool inEditor) const;
    bool GetShowValue() const { return mShowValue; }
    const UIStyledText& GetValueText() const { return *mValueText; }

private:
    std::unique_ptr<UIStyledText> mValueText;
    bool mShowValue = false;
};

// The transparent list of error and event lines: white text, no
// background; a click on a line never keeps the mouse.
class ZVUIFMGErrorLog : public UILBString {
public:
    ZVUIFMGErrorLog(const GERectangle& rectangle, UIForm* form, const UIStyledText* text,
                    std::vector<UWideString>& strings, unsigned long index, unsigned long id);
    long MouseLButtonDown() override;
};

// The base of the panel groups (the main group is one).
class ZVUIFMGGroup {
public:
    explicit ZVUIFMGGroup(UIForm* form) : mForm(form) {}
    virtual ~ZVUIFMGGroup() = default;
    virtual void Update() = 0;
    virtual void Rebuild() = 0;
    virtual void Release() = 0;
    virtual void RequestRebuild() {}
    virtual bool GetSelectionChanged() const { return false; }
    UIForm* GetForm() const { return mForm; }

protected:
    UIForm* mForm;
};

// A recipient button of the tribute panel: closes the panel and, for a
// player index other than 0, gives the selected units to that player.
class ZVUIEMGUnitTributeEvent : public UIEvent {
public:
    explicit ZVUIEMGUnitTributeEvent(uint32_t playerIndex) : mPlayerIndex(playerIndex) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetPlayerIndex() const { return mPlayerIndex; }

private:
    uint32_t mPlayerIndex;
};

// The rectangle a controls-table row gives on its form at the window's size.
GERectangle ZVRowRectangle(UIManager& manager, const UIControlsTable& row);

// Enters the panel controls' kinds (1000, 1003, 1005, 1022) into the catalogue.
void ZVEnterPanelButtonKinds();
