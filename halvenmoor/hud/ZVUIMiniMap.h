#pragma once
// The minimap control of the in-game form: the camera's outline over the
// world minimap's image, up to eight blinking flares, the selection's order
// markers, the blinking battle marks where this machine's player or an ally
// is attacked, and its clicks: a
// left drag moves the camera, a right click orders the selection to the
// point, and both complete a move, attack-move or flare targeting mode; in
// the power-casting mode a left click casts at the tile the power accepts.
//
// Minimap geometry is kept in reference pixels of an 800 x 600 screen and
// scaled by the window's size (x by W * 0.00125, y by H * 0.0016666667).
// The world minimap is reached through ZVGetMiniMapSource (the game
// installs it); an unset hook answers nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIControl.h"

class GEBitmap;
class GETexture;
class GETextureManager;
class ZVAMiniMap;
class ZVUIFMainGame;

inline constexpr uint32_t kzvMiniMapFlareSlots = 8;
inline constexpr float kzvMiniMapFlareScale = 0.75f;
inline constexpr float kzvFlareTextureSize = 32.0f;
inline constexpr uint32_t kzvFlarePointer = 22;
// An order marker's side in reference pixels, and its colour.
inline constexpr float kzvMiniMapMarkerSize = 3.0f;
// A battle mark's side in reference pixels, and the frames each of its two
// colours (red, then white) lasts.
inline constexpr float kzvMiniMapBattleMarkSize = 5.0f;
inline constexpr uint32_t kzvMiniMapBattleMarkBlinkFrames = 8;

struct ZVUIMiniMapFlare {
    float mX = 0, mY = 0; // world point
    bool mLive = true;
};

struct ZVUIMiniMapSource {
    // The world minimap's section, held around every read.
    std::function<void(bool lock)> lock;
    // Recomputes the camera outline; its four corners A, B, C, D in
    // reference pixels.
    std::function<void()> updateOutline;
    std::function<std::array<GE2DPoint, 4>()> outline;
    // World point -> reference pixels, and back.
    std::function<GE2DPoint(float x, float y)> toMinimap;
    std::function<void(const GE2DPoint& reference, float& x, float& y)> toWorld;
    std::function<std::vector<ZVUIMiniMapFlare>()> flares;
    // The order markers the HUD keeps in the world minimap: tiles (x, y).
    std::function<std::vector<std::array<int32_t, 2>>()> markers;
    // The tiles of the world minimap's battle marks (x, y).
    std::function<std::vector<std::array<int32_t, 2>>()> battleMarks;
    // The world's flag that hides flares.
    std::function<bool()> flaresSuppressed;
    // The map has a tile there.
    std::function<bool(int32_t x, int32_t y)> hasTile;
    // The mouse pointer record shown now.
    std::function<uint32_t()> currentPointer;
    // Fills the camera-move and order action's world hooks.
    std::function<void(ZVAMiniMap& action)> configureAction;
    // The world minimap's terrain image and unit image (null: none yet),
    // and the flares' texture (null: flares are drawn as plain squares).
    std::function<GETexture*()> terrainTexture;
    std::function<GETexture*()> unitTexture;
    std::function<GETexture*()> flareTexture;
};
ZVUIMiniMapSource& ZVGetMiniMapSource();

// The flares' texture "textures\Flare" (32 x 32), loaded with the HUD's
// media (null manager: the game's); one that does not load, or loads with
// no pixels, leaves none and the flares are drawn as plain squares.
void ZVLoadMiniMapFlareTexture(GETextureManager* manager = nullptr);
void ZVFreeMiniMapFlareTexture();
GETexture* ZVMiniMapFlareTexture();

// The camera-move limits in reference pixels (all zero until laid out).
GERectangle& ZVGetMiniMapScrollLimits();
// The layout from the world minimap: the limits from the world points
// (2, y1) and (map width - 3, y2), rounded.
void ZVLayOutMiniMap(float mapWidth, float y1, float y2);

class ZVUIMiniMap : public UIControl {
public:
    ZVUIMiniMap(UIForm* form, const GERectangle& rectangle, unsigned long id, unsigned long index,
                unsigned long borderWidth);
    ~ZVUIMiniMap() override;
    ZVUIMiniMap(const ZVUIMiniMap&) = delete;
    ZVUIMiniMap& operator=(const ZVUIMiniMap&) = delete;

    long CopyData() override;
    // The terrain image, the unit image, the order markers, the battle
    // marks, the shown flares, then the camera outline clipped to the image
    // inside the border.
    long DrawPolygons() override;
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& location) override;
    long MouseRButtonDown() override;
    void SetLocation(const GE2DPoint& location) override;
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    // A screen point in reference pixels from the image origin, and from
    // the control's corner (the tile picks).
    GE2DPoint ToReference(const GE2DPoint& screen) const;
    GE2DPoint ToReferenceFromCorner(const GE2DPoint& screen) const;
    // The world point and tile of a reference point; false off the map.
    bool TileAt(const GE2DPoint& reference, float& x, float& y, int32_t& tileX, int32_t& tileY) const;

    struct FlareImage {
        GE2DPoint mLocation;
        float mScaleX = 1, mScaleY = 1;
        bool mRed = true;
    };
    const FlareImage& GetFlare(uint32_t slot) const { return mFlares[slot]; }
    bool IsFlareShown(uint32_t slot) const { return mFlareShown[slot] != 0; }
    // The order markers' squares on the screen, as the last CopyData placed
    // them (those inside the control's rectangle only).
    const std::vector<GERectangle>& GetMarkers() const { return mMarkers; }
    // The battle marks' squares, placed as the order markers are, and their
    // colour this frame: red for the first blink frames after marks appear,
    // then white as long, and so on.
    const std::vector<GERectangle>& GetBattleMarks() const { return mBattleMarks; }
    bool IsBattleMarkRed() const { return (mBattleFrame / kzvMiniMapBattleMarkBlinkFrames) % 2 == 0; }
    // The outline's four lines A-C, C-D, D-B, B-A on the screen.
    const std::array<std::array<GE2DPoint, 2>, 4>& GetOutline() const { return mLines; }
    // The rectangle the outline is clipped to.
    GERectangle GetOutlineClip() const;
    const GEBitmap& GetTerrainBitmap() const { return *mTerrainBitmap; }
    const GEBitmap& GetUnitBitmap() const { return *mUnitBitmap; }
    float GetOriginX() const { return mOriginX; }
    float GetOriginY() const { return mOriginY; }
    ZVAMiniMap* GetAction() const { return mAction; }

private:
    float ScaleX() const;
    float ScaleY() const;
    ZVUIFMainGame* Game() const;
    void Scroll();
    void Queue(const GE2DPoint& reference, uint32_t mode, uint32_t modifiers);
    // In the power-casting mode: the tile under the mouse is on the map and
    // the calamity action accepts it.
    bool CastTargetAt(const GE2DPoint& mouse, int32_t& tileX, int32_t& tileY) const;
    bool OutsideEdgeBand(const FlareImage& flare) const;

    void PlaceImage(GEBitmap& bitmap, GETexture* texture, bool onePixelPerPixel);
    // Squares of the side centred on the tiles, those reaching past the
    // control left out.
    void PlaceSquares(const std::vector<std::array<int32_t, 2>>& tiles, float side, std::vector<GERectangle>& out) const;

    float mOriginX = 0, mOriginY = 0;
    unsigned long mBorder = 0;
    GEBitmap* mTerrainBitmap = nullptr;
    GEBitmap* mUnitBitmap = nullptr;
    std::array<GEBitmap*, kzvMiniMapFlareSlots> mFlareBitmaps{};
    std::array<std::array<GE2DPoint, 2>, 4> mLines{};
    ZVAMiniMap* mAction = nullptr;
    std::array<FlareImage, kzvMiniMapFlareSlots> mFlares{};
    std::array<uint8_t, kzvMiniMapFlareSlots> mFlareShown{};
    std::array<uint8_t, 4> mLineShown{};
    std::vector<GERectangle> mMarkers;
    std::vector<GERectangle> mBattleMarks;
    uint32_t mBattleFrame = 0; // frames since the battle marks appeared
};

// The part of the segment a-b inside the rectangle (edges included); false
// when none of it is.
bool ZVClipSegment(const GERectangle& rectangle, GE2DPoint& a, GE2DPoint& b);

// Enters the minimap's control kind (1001) into the form catalogue.
void ZVEnterMiniMapKind();
