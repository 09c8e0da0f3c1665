#pragma once
// The toolkit's own background kinds: one picture stretched over the
// rectangle, the texture rectangle tiled (both ways, down, across, or scaled
// with the window), and a picture cut into a grid of textures.
#include <vector>

#include "corvane/graphics/GETextureDescription.h"
#include "corvane/ui/UIBackground.h"

class GEBitmap;
class GETexture;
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
    // The pixel format asked for when the texture is loaded.
    const GETextureDescription& GetTextureDescription() const { return mTextureDescription; }
    void SetTextureDescription(const GETextureDescription& d) { mTextureDescription = d; }
    // The stage settings every interface texture is drawn with: linear
    // filtering without mip-maps' sharpening beyond the bias, clamped.
    static void ApplyInterfaceStages(GETexture& texture, float mipMapBias);

protected:
    UIDisplay* GetDisplay() const;
    // The display's texture of the name with one reference for the caller
    // and the UI's stage settings (mip-map bias as given), or null.
    GETexture* LoadDisplayTexture(const UWideString& file, float mipMapBias) const;

    GERectangle mTextureRectangle;
    UWideString mTextureFile;
    GETextureDescription mTextureDescription;
    bool mHasAlpha;
};

class UIBitmapBackground : public UITextureBackground {
public:
    using UITextureBackground::UITextureBackground;
    ~UIBitmapBackground() override;
    // The texture of the file (one reference for the caller), or null.
    GETexture* LoadTexture(const UWideString& file, const GETextureDescription& description) const;
    GETexture* LoadTexture(const UWideString& file) const { return LoadTexture(file, mTextureDescription); }
    // A texture the program gives the background (null takes it away): while
    // the bitmap has one, the background draws it in place of its file's.
    void SetBitmapTexture(GETexture* texture);
    GEBitmap* GetBitmap() const { return mBitmap; }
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
    GEBitmap* mBitmap = nullptr; // made on first use, one reference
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
    ~UIBFull() override;
    unsigned long GetNumberColumns() const { return mColumns; }
    unsigned long GetNumberRows() const { return mRows; }
    UWideString GetCellTextureName(unsigned long column, unsigned long row) const;
    // A new grid of empty cell bitmaps (a grid outside 1 to 64 each way has
    // no cells); the old cells are released.
    void SetNumberColumnsAndRows(unsigned long columns, unsigned long rows);
    // The cell's bitmap, or null outside the grid.
    GEBitmap* GetBackgroundBitmap(unsigned long column, unsigned long row) const;
    // A texture the program gives one cell; the cell draws it in place of its
    // file's while it has one.
    void SetBitmapTexture(GETexture* texture, unsigned long column, unsigned long row);
    // The texel size of one cell, for cells whose textures the program gives
    // (the cells' files are not asked then).
    void SetCellSize(unsigned long width, unsigned long height)
    {
        mCellWidth = width;
        mCellHeight = height;
    }

private:
    void ReleaseCells();

    unsigned long mColumns;
    unsigned long mRows;
    std::vector<bool> mCellLoaded;
    std::vector<GEBitmap*> mCells;
    unsigned long mCellWidth = 0;
    unsigned long mCellHeight = 0;
};

// A picture cut into columns x rows textures (file_row_column, from 1),
// drawn over the whole window from its origin: no form background; the
// program loads, draws and unloads it itself.
class UIFullBackground {
public:
    UIFullBackground(const UWideString& pictureFile, unsigned long columns, unsigned long rows, UIForm* form,
                     unsigned long pictureWidth, unsigned long pictureHeight);
    UIFullBackground(const UIFullBackground&) = delete;
    UIFullBackground& operator=(const UIFullBackground&) = delete;
    virtual ~UIFullBackground();
    // 0; 3 when a cell's texture cannot be found (that cell draws nothing).
    virtual long LoadBackground(const GETextureDescription& description);
    virtual long DrawBackground(const GERectangle& area);
    virtual long UnloadBackground();
    GEBitmap* GetCellBitmap(unsigned long column, unsigned long row) const;
    unsigned long GetNumberColumns() const { return mColumns; }
    unsigned long GetNumberRows() const { return mRows; }

private:
    UIDisplay* GetDisplay() const;

    UWideString mPictureFile;
    UIForm* mForm;
    std::vector<GEBitmap*> mCells;
    unsigned long mColumns;
    unsigned long mRows;
    unsigned long mPictureWidth;
    unsigned long mPictureHeight;
};

// The background of a table record: null (with the reason in error) for a
// kind the toolkit does not know or a record it cannot draw.
UIBackground* UICreateTableBackground(const UIBackgroundTable& record, UIForm* form, std::string& error);
