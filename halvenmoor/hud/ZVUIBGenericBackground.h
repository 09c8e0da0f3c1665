#pragma once
// The game's own form backgrounds:
//   101 a scalable panel: the frame texture cut into nine pieces (edges
//       stretched or repeated, corners as they are), a centre stretched,
//       tiled or filled with a colour, and optional corner ornaments (one
//       texture mirrored into all four corners, "<frame>_corner") and side
//       ornaments ("<frame>_side");
//   104 one large picture cut into 256 x 256 textures.
// The panel's geometry is planned as a list of pieces (texture, screen
// rectangle, texture rectangle) and then drawn through the form; a texture
// rectangle whose left lies right of its right (or top below bottom) is
// drawn mirrored.

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIBackgroundKinds.h"

class UIBackgroundTable;

enum class ZVPanelTexture : uint8_t { Frame, Centre, Corner, Side, Fill };

struct ZVPanelPiece {
    ZVPanelTexture mTexture = ZVPanelTexture::Frame;
    GERectangle mScreen;  // inclusive pixel edges, unclipped
    GERectangle mSource;  // texels
    GERectangle mClipped; // the part that falls in the clip
};

// Everything the panel's geometry depends on.
struct ZVPanelLayout {
    GERectangle mRectangle; // L, T, R, B
    GERectangle mFrameRectangle;
    GERectangle mCenterRectangle;
    float mScaleX = 1.0f, mScaleY = 1.0f;
    float mCenterTilesX = 1.0f, mCenterTilesY = 1.0f;
    float mFrameTilesX = 1.0f, mFrameTilesY = 1.0f;
    float mFillOpacity = 0.0f;
    uint32_t mFlags = 0;
    uint32_t mBorderWidth = 0, mBorderHeight = 0;   // scaled
    uint32_t mBorderTexelsX = 0, mBorderTexelsY = 0;
    uint32_t mCornerWidth = 0, mCornerHeight = 0;   // ornament textures, texels
    uint32_t mSideWidth = 0, mSideHeight = 0;
};

inline constexpr uint32_t kzvPanelNinePiece = 1;
inline constexpr uint32_t kzvPanelCorners = 2;
inline constexpr uint32_t kzvPanelSides = 4;
inline constexpr uint32_t kzvPanelEdgeRepeatFromTexture = 0x10;
inline constexpr uint32_t kzvPanelCentreTileCount = 0x20;
inline constexpr uint32_t kzvPanelEdgeRepeatFromCount = 0x40;
inline constexpr uint32_t kzvPanelCentreTileSize = 0x80;

// The pieces of the panel that the clip touches, in drawing order: centre,
// frame edges, frame corners, corner ornaments, side ornaments. A tile or
// repeat length below one pixel stretches the piece instead.
std::vector<ZVPanelPiece> ZVPlanPanel(const ZVPanelLayout& layout, const GERectangle& clip);

// The scaled border: floor(texels x scale), but 1 for a border of texels
// that would come out as 0.
uint32_t ZVScaledBorder(uint32_t texels, float scale);

class ZVUIBGenericBackground : public UIStretchedTiledBackground {
public:
    // From a background-table row (kind 101).
    ZVUIBGenericBackground(const UIBackgroundTable& row, const GETextureDescription& description, UIForm* form);
    // With explicit settings (the scenario editor's panels).
    ZVUIBGenericBackground(unsigned long backgroundID, const UWideString& frameTexture,
                           const GETextureDescription& description, const GERectangle& frameRectangle,
                           float centerTilesX, float centerTilesY, const UILayoutUtility& layout, UIForm* form,
                           unsigned long drawPriority, const GEColor& fillColor, bool visible, float fillOpacity,
                           uint32_t flags, uint32_t borderTexelsX, uint32_t borderTexelsY);

    void SetScreenScale(float scaleX, float scaleY);
    void Open() override;
    // The layout's rectangle for the new screen, and the border scale for
    // its size, as opening gives them.
    void RelayoutBackground(const GERectangle& parent) override;

    long LoadBackground() override;
    long DrawBackground(const GERectangle& area) override;
    long UnloadBackground() override;

    // The geometry as it stands (ornament sizes from the loaded textures).
    ZVPanelLayout GetPanelLayout() const;
    void SetOrnamentSizes(uint32_t cornerW, uint32_t cornerH, uint32_t sideW, uint32_t sideH);
    uint32_t GetFlags() const { return mFlags; }
    uint32_t GetBorderWidth() const { return mBorderWidth; }
    uint32_t GetBorderHeight() const { return mBorderHeight; }

private:
    // The border scale for the manager's window against the form's design size.
    void FollowScreenScale();
    long DrawPiece(const ZVPanelPiece& piece);
    const char* TextureName(ZVPanelTexture t) const;

    std::string mCenterTextureName;
    std::string mCornerTextureName;
    std::string mSideTextureName;
    GERectangle mCenterRectangle;
    float mFillOpacity = 0.0f;
    float mScaleX = 1.0f, mScaleY = 1.0f;
    float mCenterTilesX = 1.0f, mCenterTilesY = 1.0f;
    GEColor mFillColor{1.0f, 1.0f, 1.0f};
    uint32_t mFlags = 0;
    uint32_t mBorderWidth = 0, mBorderHeight = 0;
    uint32_t mBorderTexelsX = 0, mBorderTexelsY = 0;
    uint32_t mCornerWidth = 0, mCornerHeight = 0, mSideWidth = 0, mSideHeight = 0;
    uint8_t mCenterDescriptionFlag = 0;
};

// The 256 x 256 cells of a picture: columns, rows and each cell's region
// (x from 256 i to min(256 i + 256, width), likewise y), column by column.
struct ZVMapCell {
    uint32_t mColumn, mRow, mLeft, mTop, mRight, mBottom; // right, bottom exclusive
};
std::vector<ZVMapCell> ZVMapCells(uint32_t width, uint32_t height, uint32_t& columns, uint32_t& rows);
// True for a name read as a TGA image (its last four characters ".tga", in
// any case).
bool ZVIsTgaName(const std::string& name);

// Enters the background kind 101 into the form catalogue.
void ZVEnterPanelCatalogueRows();
