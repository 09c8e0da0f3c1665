#pragma once
// The pictures behind forms and controls. The base keeps where the
// background lies, its draw priority, visibility and load state; the kinds
// draw themselves into a dirty area.
#include <cstdint>
#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/util/UWideString.h"

class UIForm;

class UIBackground {
public:
    UIBackground(unsigned long backgroundID, const UILayoutUtility& layout, UIForm* form, unsigned long drawPriority,
                 bool visible);
    UIBackground(const UIBackground&) = delete;
    UIBackground& operator=(const UIBackground&) = delete;
    virtual ~UIBackground() = default;

    virtual void Close();
    virtual bool GetCanDrawBackground() const { return true; }
    virtual void Open();
    virtual void RelayoutBackground(const GERectangle& parent);
    virtual void SetRectangle(const GERectangle& rectangle);
    virtual void SetRectangleForControl(const GERectangle& rectangle);
    virtual long LoadBackground() = 0;
    virtual long DrawBackground(const GERectangle& area) = 0;
    virtual long UnloadBackground() = 0;

    const UILayoutUtility& GetLayout() const { return mLayout; }
    const GERectangle& GetRectangle() const { return mRectangle; }
    unsigned long GetBackgroundID() const { return mBackgroundID; }
    unsigned long GetDrawPriority() const { return mDrawPriority; }
    unsigned long GetStringTableID() const { return mStringTableID; }
    void SetStringTableID(unsigned long id) { mStringTableID = static_cast<uint32_t>(id); }
    UIForm* GetForm() const { return mForm; }
    bool GetIsVisible() const { return mVisible; }
    void SetVisibility(bool visible);
    bool GetIsNotAffectedByTransition() const { return mNotAffectedByTransition; }
    void SetIsNotAffectedByTransition(bool v) { mNotAffectedByTransition = v; }
    bool GetAlwaysDraw() const { return mAlwaysDraw; }
    bool GetShouldSkipBackground() const { return mShouldSkip; }
    void SetShouldSkipBackground(bool v) { mShouldSkip = v; }
    bool GetIsLoaded() const { return mLoaded; }
    void SetIsLoaded(bool v) { mLoaded = v; }

protected:
    void SetAlwaysDraw(bool v) { mAlwaysDraw = v; }
    void MarkDirty(const GERectangle& rectangle);

    UILayoutUtility mLayout;
    GERectangle mRectangle;
    uint32_t mBackgroundID = 0;
    uint32_t mDrawPriority = 1;
    uint32_t mStringTableID = 0;
    UIForm* mForm = nullptr;
    bool mVisible = true;
    bool mNotAffectedByTransition = false;
    bool mAlwaysDraw = false;
    bool mShouldSkip = false;
    bool mLoaded = false;
};

// Tile geometry shared by the tiled kinds: the first and last tile index
// along an axis that an interval of a clip touches, tiles laid out from
// origin with the given pitch (tile size + 1). False when the pitch is too
// small to lay tiles out (1 pixel or less), or the interval misses them.
bool UITileRange(float origin, float clipNear, float clipFar, float pitch, unsigned long& first, unsigned long& last);

// A grid of a full background: both counts from 1 to 64.
inline constexpr long kuiMaxGridCells = 64;
bool UIValidGridSize(long columns, long rows);
