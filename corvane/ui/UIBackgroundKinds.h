#pragma once
// The toolkit's own background kinds: one picture stretched over the
// rectangle, the texture rectangle tiled (both ways, down, across, or scaled
// with the window), and a picture cut into a grid of textures.
#include <vector>

#include "corvane/ui/UIBackground.h"

class UIBackgroundTable;
class UIDisplay;

class UITextureBackground : public UIBackground {
public:
    UITextureBackground(unsigned long backgroundID, const UWideString& textureFile, bool hasAlpha,
                        const GERectangle& textureRectangle, const UILayoutUtility& layout, UIForm* form,
                        unsigned long drawPriority, bool visible);
    const GERectangle& GetTextureRectangle() const { return mTextureRectangle; }
    void SetTextureRectangle(const GERectangle& r) { mTextureRectangle = r; }
    const UWideString& GetTextureFileName() const { return mTextureFile; }
    void SetTextureFileName(const UWideString& name) { mTextureFile = name; }
    bool GetHasAlpha() const { return mHasAlpha; }

protected:
    UIDisplay* GetDisplay() const;

    GERectangle mTextureRectangle;
    UWideString mTextureFile;
    bool mHasAlpha;
};

class UIBitmapBackground : public UITextureBackground {
public:
    using UITextureBackground::UITextureBackground;
    // 0; 3 when the texture cannot be found (the background then draws nothing).
    long LoadBackground() override;
    long DrawBackground(const GERectangle& area) override;
    long UnloadBackground() override;
    bool GetTextureLoaded() const { return mTextureLoaded; }

    // Draws the part of the texture rectangle that falls in the clip when the
    // whole texture rectangle is stretched over the rectangle.
    long DrawStretchedBackground(const GERectangle& rectangle, const GERectangle& clip,
                                 const GERectangle& textureRectangle);

protected:
    bool mTextureLoaded = false;
};

class UITiledBackground : public UIBitmapBackground {
public:
    using UIBitmapBackground::UIBitmapBackground;
    long DrawBackground(const GERectangle& area) override;
    // Tiles from the rectangle's top-left corner with a pitch of tile size + 1.
    long DrawTiledBackground(const GERectangle& rectangle, const GERectangle& clip, const GERectangle& textureRectangle,
                             unsigned long firstRow, unsigned long lastRow, unsigned long firstColumn,
                             unsigned long lastColumn, float tileWidth, float tileHeight);

protected:
    long DrawTiles(const GERectangle& area, float tileWidth, float tileHeight, bool oneRow, bool oneColumn);
};

class UITBTiledBackground : public UITiledBackground {
public:
    using UITiledBackground::UITiledBackground;
    long DrawBackground(const GERectangle& area) override;
};

class UILRTiledBackground : public UITiledBackground {
public:
    using UITiledBackground::UITiledBackground;
    long DrawBackground(const GERectangle& area) override;
};

class UIStretchedTiledBackground : public UITiledBackground {
public:
    using UITiledBackground::UITiledBackground;
    void SetRectangle(const GERectangle& r) override;
    void SetRectangleForControl(const GERectangle& r) override;
    void Open() override;
    long DrawBackground(const GERectangle& area) override;
    void ComputeTileWidthAndHeightPercents(const GERectangle& rectangle, const GERectangle& textureRectangle,
                                           float& widthPercent, float& heightPercent) const;
    float GetTileWidthPercent() const { return mTileWidthPercent; }
    float GetTileHeightPercent() const { return mTileHeightPercent; }

private:
    float mTileWidthPercent = 1.0f;
    float mTileHeightPercent = 1.0f;
};

// A picture cut into columns x rows textures named file_row_column (from 1),
// drawn over the whole form.
class UIBFull : public UITextureBackground {
public:
    UIBFull(unsigned long backgroundID, const UWideString& textureFile, bool hasAlpha,
            const GERectangle& textureRectangle, const UILayoutUtility& layout, UIForm* form,
            unsigned long drawPriority, unsigned long columns, unsigned long rows, bool visible);
    long LoadBackground() override;
    long DrawBackground(const GERectangle& area) override;
    long UnloadBackground() override;
    unsigned long GetNumberColumns() const { return mColumns; }
    unsigned long GetNumberRows() const { return mRows; }
    UWideString GetCellTextureName(unsigned long column, unsigned long row) const;

private:
    unsigned long mColumns;
    unsigned long mRows;
    std::vector<bool> mCellLoaded;
    unsigned long mCellWidth = 0;
    unsigned long mCellHeight = 0;
};

// The background of a table record: null (with the reason in error) for a
// kind the toolkit does not know or a record it cannot draw.
UIBackground* UICreateTableBackground(const UIBackgroundTable& record, UIForm* form, std::string& error);
