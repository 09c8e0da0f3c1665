#pragma once
// The strip of square icons at the foot of the in-game screen: 30 equal
// slots split by a movable divider (slot 19 to 29). Left of it one icon per
// unit or item of the local player's context; right of it up to ten saved-
// group buttons; the divider itself is a grip the user drags.
//
// Slot i covers L + floor(W i / 30) to L + floor(W (i + 1) / 30) - 1, W the
// width inside the borders and L the control's left edge; the hit test
// uses the same edges, so a click always lands in the slot drawn under it.
// A strip with no width inside its borders has no slots.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIControl.h"

class GEBitmap;
class RTSPlayer;
class ZVButtonObjectMedia;
class ZVComplexUnit;
class ZVSelectedGroup;

inline constexpr uint32_t kzvIconBarSlots = 30;
inline constexpr uint32_t kzvNoSlot = 30;
inline constexpr uint32_t kzvFirstDividerSlot = 19;
inline constexpr uint32_t kzvLastDividerSlot = 29;
inline constexpr uint32_t kzvIconBarClickSound = 519;
// The button-table entry whose icon is the divider grip.
inline constexpr size_t kzvIconBarGripButton = 2026;
// The icon bar's control on the in-game form.
inline constexpr unsigned long kzvUnitIconBarControl = 222;

// One icon left of the divider.
struct ZVUICUIBSelectData {
    uint32_t mUnitId = 0xFFFFFFFFu;
    uint32_t mTypeId = 0;
    ZVButtonObjectMedia* mButtonObject = nullptr;
    float mHealth = 0.0f;
    float mProgress = 0.0f;
    // Equal when this one has an icon and every field matches exactly.
    bool operator==(const ZVUICUIBSelectData& o) const
    {
        return mButtonObject != nullptr && mUnitId == o.mUnitId && mTypeId == o.mTypeId &&
               mButtonObject == o.mButtonObject && mHealth == o.mHealth && mProgress == o.mProgress;
    }
};

// What the left area shows.
enum : uint32_t {
    kzvIconBarSelection = 0,
    kzvIconBarProduction = 1,
    kzvIconBarCargo = 2,
    kzvIconBarAircraft = 3,
};

// Where the bar finds the local player and its selection (installed with
// the game on screen; read under the world read lock).
struct ZVUnitIconBarSources {
    std::function<RTSPlayer*()> localPlayer;
    std::function<ZVSelectedGroup*()> selection;
};
ZVUnitIconBarSources& ZVGetUnitIconBarSources();

// The frames drawn over each slot, normal and pressed, with their texture
// rectangles (null: none); the bar takes a reference to each.
struct ZVUnitIconBarFrames {
    GEBitmap* normal = nullptr;
    GEBitmap* pressed = nullptr;
    GERectangle normalRect;
    GERectangle pressedRect;
};

class ZVUICUnitIconBar : public UIControl {
public:
    using Frames = ZVUnitIconBarFrames;
    ZVUICUnitIconBar(const GERectangle& rectangle, UIForm* form, unsigned long id, unsigned long index,
                     const Frames& frames = Frames());
    ~ZVUICUnitIconBar() override;
    ZVUICUnitIconBar(const ZVUICUnitIconBar&) = delete;
    ZVUICUnitIconBar& operator=(const ZVUICUnitIconBar&) = delete;

    long CopyData() override;
    // The icons (opaque), each slot's frame and bars, the group buttons'
    // icons and frames, and the divider grip where it is, or where it is
    // dragged to.
    long DrawPolygons() override;
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseLButtonDoublePressed() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override;
    // The hovered slot's tooltip: the grip (11016), a group (11015), or an
    // icon of the mode (11012 production, 11014 cargo, 11011 aircraft,
    // 11013 the selection); no text for the cargo of a carrier with class
    // flag 0.
    bool SetHelpString(UITextLabel* label) const override;
    // The tooltip's string id for a hovered slot, divider and mode; 0 none.
    static int32_t HelpTextId(uint32_t hover, uint32_t divider, uint32_t mode);
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }
    bool GetTabable() const override { return false; }

    // The stored divider slot, or 19 for one outside 19 to 29.
    static uint32_t ClampStoredDivider(int32_t stored);
    // Slot i's left and right pixel (inclusive); false when the strip has
    // no width inside its borders or i is not a slot.
    static bool SlotEdges(float left, float right, unsigned long widthBorder, uint32_t slot, int32_t& from,
                          int32_t& to);
    // The slot under an x (30 for none).
    static uint32_t SlotAtX(float left, float right, unsigned long widthBorder, float x);
    // The number of group buttons for a divider.
    static uint32_t GroupCount(uint32_t divider) { return divider >= 29 ? 0 : (29 - divider < 10 ? 29 - divider : 10); }

    // The left area's mode for a selection: 0 unless it holds exactly one
    // complete unit; then 3 for an aircraft base (class flag 37), 2 for a
    // class with cargo room, 1 for a producer, else 0.
    static uint32_t ComputeMode(const ZVSelectedGroup* selection);
    // The entries of a mode, at most `most`: the selection's units, the
    // building's item in production and its queue, or the carried units;
    // health is hit points over their maximum, capped at 1.
    static std::vector<ZVUICUIBSelectData> RebuildEntries(uint32_t mode, const ZVSelectedGroup* selection,
                                                          size_t most);
    // Rebuilds the shown entries, mode and group buttons from the local
    // player's selection and saved groups (nothing changes for entries that
    // stay equal); each icon shown holds one load of its button entry.
    void Refresh();
    // A click on an icon left of the divider: the selection's unit is
    // selected (Ctrl: taken out of the selection), a production item is
    // cancelled (Shift: every queued copy), a carried unit is unloaded
    // (Shift: every carried unit of its class); then the click sound (520
    // with Shift, else 519). Without a local player nothing happens.
    void ClickUnitSlot(uint32_t slot, bool shift, bool control);
    uint32_t GetMode() const { return mMode; }
    bool GetShowHealth() const { return mShowHealth; }
    bool GetShowProgress() const { return mShowProgress; }
    const ZVUICUIBSelectData& GetEntry(size_t i) const { return mEntries[i]; }
    // The group buttons' icons (null: an empty group), one per group slot.
    const std::vector<ZVButtonObjectMedia*>& GetGroupIcons() const { return mGroupIcons; }
    // The health bar's band and inset, set by the refresh.
    float GetHealthBarTop() const { return mHealthBarTop; }
    float GetHealthBarBottom() const { return mHealthBarBottom; }
    // The parts of a slot's bar (health, or the aircraft's turnaround) for
    // a slot from x0 to x1: the filled part from x0 + inset, floor of the
    // fraction of the width between the insets, then the rest up to
    // x1 - inset; a part without width is left out (zero rectangle).
    static void BarParts(float x0, float x1, float inset, float top, float bottom, float fraction, GERectangle& filled,
                         GERectangle& rest);

    uint32_t GetDividerSlot() const { return mDividerSlot; }
    uint32_t GetPressedSlot() const { return mPressedSlot; }
    uint32_t GetHoverSlot() const { return mHoverSlot; }
    size_t GetEntryCount() const { return mEntries.size(); }
    void SetEntries(std::vector<ZVUICUIBSelectData> entries) { ReplaceEntries(std::move(entries)); }
    // The drawn span of the dragged grip, kept within slots 19 to 29.
    void GetDraggedGripSpan(float& x0, float& x1) const;
    bool GetRefreshPending() const { return mRefreshPending != 0; }

private:
    bool SlotAt(const GE2DPoint& at, uint32_t& slot) const;
    uint32_t DividerSlotAt(const GE2DPoint& at) const;
    bool IsDragging() const;
    void ClickGroupSlot();
    void SyncGroupIcons();
    void ReplaceEntries(std::vector<ZVUICUIBSelectData> entries);
    // Slot i's rectangle on the inner rectangle's rows (false: no slot).
    bool SlotRectangle(uint32_t slot, GERectangle& out) const;
    void DrawIcon(ZVButtonObjectMedia* icon, GEBitmap& bitmap, const GERectangle& slot, bool pressed);
    void DrawFrame(const GERectangle& slot, bool pressed);
    void DrawBar(const GERectangle& slot, float top, float bottom, float fraction, const GEColor& filled,
                 const GEColor& rest);

    std::vector<ZVUICUIBSelectData> mEntries;
    std::vector<ZVButtonObjectMedia*> mGroupIcons;
    ZVButtonObjectMedia* mGrip = nullptr;
    GEBitmap* mNormalFrame = nullptr;
    GEBitmap* mPressedFrame = nullptr;
    GEBitmap* mGripBitmap = nullptr;
    GEBitmap* mIconBitmap = nullptr;
    GERectangle mNormalTextureRect;
    GERectangle mPressedTextureRect;
    GERectangle mInnerRect;
    float mHealthBarTop = 0.0f;
    float mHealthBarBottom = 0.0f;
    float mHealthBarInset = 0.0f;
    uint32_t mDrawnDividerSlot = kzvFirstDividerSlot;
    uint32_t mDrawnPressedSlot = kzvNoSlot;
    bool mShowProgress = false;
    GERectangle mDragLimits;
    GE2DPoint mDragPoint;
    float mDragOffset = 0.0f;
    float mSlotPixelWidth = 0.0f;
    uint32_t mDividerSlot = kzvFirstDividerSlot;
    uint32_t mPressedSlot = 0;
    uint32_t mHoverSlot = 0;
    uint8_t mRefreshPending = 0;
    uint32_t mMode = kzvIconBarSelection;
    bool mShowHealth = false;
};

// Whether the local player's saved group (0 to 9) holds units (installed
// with the game on screen; none hold units without it).
using ZVSavedGroupHasUnits = bool (*)(uint8_t group);
void ZVSetSavedGroupQuery(ZVSavedGroupHasUnits query);

// Enters kind 1014 into the catalogue.
void ZVEnterUnitIconBarKind();
