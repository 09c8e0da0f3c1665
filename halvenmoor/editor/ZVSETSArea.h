#pragma once
// The area tab: a scenario area's kind, its painted rectangle or picked
// tile, and its link to another area. A left-button drag on the map paints
// the rectangle (left and right the smaller and larger x, bottom and top the
// smaller and larger y, both corners included); in tile mode a click picks
// the tile. What is painted or picked stays in the tab until the entry is
// written, while the editor's area highlight shows it. While a drag runs the
// pointer is kept inside the view, and the view scrolls at its edges.
//
// The list never shows the manager's two built-in areas: line L is manager
// index L + 2.

#include <cstdint>
#include <functional>
#include <memory>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPoint.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"

class UIButton;
class UIComboBox;
class UITextLabel;
class ZVSEAPaintArea;
class ZVSMArea;

class GE3DLine;

// The tile a view ray stands over where it meets no terrain: the ray meets
// the level of the tile nearest to its crossing of height 0 (the lookup
// gives that height), rounded to the nearest tile and held on a map of
// `size` tiles a side. False for a ray that never falls or rises.
bool ZVSETileUnderRay(const GE3DLine& ray, const std::function<float(const GE3DPoint& crossing)>& nearestHeight,
                      uint32_t size, int32_t& x, int32_t& y);

class ZVSETSArea : public ZVSETSBaseObject {
public:
    explicit ZVSETSArea(ZVSETriggerScreen& screen);
    ~ZVSETSArea() override;
    static std::unique_ptr<ZVSETSBaseObject> Create(ZVSETriggerScreen& screen, uint32_t kind);

    void Update() override;
    void DeleteEntry() override;
    void Deactivate() override;
    void Activate() override;
    void ApplyEntry() override;
    void HideControls() override;
    void ShowEntry() override;
    void ShowControls() override;
    long UpdateMouse(const GE2DPoint& point) override;

    // The area type's line 0 (a rectangle) or another (a tile).
    void SetRectangleMode(bool rectangle);
    // The shown area's centre (tile units): the rectangle's in rectangle
    // mode, the tile in tile mode; false when that is not set.
    bool GetCentre(GE2DPoint& out) const;
    // One pointer step over the map with the left button's state.
    void PointerStep(const GE2DPoint& point, bool justPressed, bool held, bool justReleased);
    // A frame of a drag: it follows the tile under a pointer that stands
    // still while the view scrolls under it.
    void FollowPointer(const GE2DPoint& point, bool held);

    ZVSMArea* GetRecord() const;
    bool GetRectangleMode() const { return mRectangleMode; }
    bool GetHasRectangle() const { return mHasRectangle; }
    bool GetHasCentre() const { return mHasCentre; }
    bool IsDragging() const { return mPaintAction != nullptr; }
    // Left, bottom, right, top in tiles.
    float GetLeft() const { return mLeft; }
    float GetBottom() const { return mBottom; }
    float GetRight() const { return mRight; }
    float GetTop() const { return mTop; }
    const GE2DPoint& GetTile() const { return mCentre; }
    UIComboBox* GetAreaTypeCombo() const { return mAreaTypeCombo; }
    UIComboBox* GetLinkTypeCombo() const { return mLinkTypeCombo; }
    ZVSETSEScenarioComboBox* GetLinkedAreaCombo() const { return mLinkedAreaCombo; }
    UIButton* GetCentreButton() const { return mCentreButton; }
    UITextLabel* GetUndefinedLabel() const { return mUndefinedLabel; }

    // The tile under a screen point; false where the pointer meets no tile
    // (unset: the world view's pick).
    static inline std::function<bool(const GE2DPoint& screen, int32_t& x, int32_t& y)> sPickTile;
    // Where a drag's pointer meets no tile: the tile computed from the
    // view ray (unset: the main viewport's ray over the world's map).
    static inline std::function<bool(const GE2DPoint& screen, int32_t& x, int32_t& y)> sComputeTile;
    // Moves the view to a tile (unset: the world's camera looks at it).
    static inline std::function<void(float x, float y)> sCentreView;

private:
    bool InView(const GE2DPoint& point) const;
    bool PickTile(const GE2DPoint& point, int32_t& x, int32_t& y) const;
    // The highlight shown with what the mode has, and the centre button or
    // the undefined label.
    void ShowHighlight();
    void SetHighlight(bool visible);
    void ShowDefined(bool defined);
    void EndDrag();
    // The tile a running drag follows: the picked one, else the computed.
    bool DragTile(const GE2DPoint& point, int32_t& x, int32_t& y) const;
    void MoveDrag(const GE2DPoint& point);

    UIComboBox* mAreaTypeCombo = nullptr;
    UIButton* mCentreButton = nullptr;
    UITextLabel* mUndefinedLabel = nullptr;
    UITextLabel* mLinkLabel = nullptr;
    UIComboBox* mLinkTypeCombo = nullptr;
    ZVSETSEScenarioComboBox* mLinkedAreaCombo = nullptr;
    ZVSEAPaintArea* mPaintAction = nullptr;
    float mLeft = 0.0f, mBottom = 0.0f, mRight = 0.0f, mTop = 0.0f;
    GE2DPoint mCentre;
    bool mRectangleMode = true;
    bool mHasRectangle = false;
    bool mHasCentre = false;
};
