/*
 * Draws the kinds of background: one stretched picture, repeated tiles, and pictures cut into a
 * grid of separate textures. Drawing cuts the dirty area to what the background covers, finds the
 * tiles or cells it touches, and draws those parts with matching texture coordinates.
 * UIFullBackground fetches its textures at load; the others check at load that the named file
 * exists and pass the name to the form when drawing, so loading must come first. Screen rectangles
 * include their last pixel, which is where many of the + 1 and - 1 terms come from.
 * UICreateTableBackground picks the kind for a table record.
 */
#include "corvane/ui/UIBackgroundKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"

namespace {
// Rounds to the nearest pixel with halves going up, for negative values too: 2.5 becomes 3 and
// -2.5 becomes -2. std::round would send halves away from zero and so treat tiles left of the
// origin differently.
GERectangle Rounded(const GERectangle& r)
{
    return GERectangle(std::floor(r.GetLeft() + 0.5f), std::floor(r.GetTop() + 0.5f), std::floor(r.GetRight() + 0.5f),
                       std::floor(r.GetBottom() + 0.5f));
}
} // namespace

UITextureBackground::UITextureBackground(unsigned long backgroundID, const UWideString& textureFile, bool hasAlpha,
                                         const GERectangle& textureRectangle, const UILayoutUtility& layout,
                                         UIForm* form, unsigned long drawPriority, bool visible)
    : UIBackground(backgroundID, layout, form, drawPriority, visible), mTextureRectangle(textureRectangle),
      mTextureFile(textureFile), mHasAlpha(hasAlpha)
{
}

UIDisplay* UITextureBackground::GetDisplay() const
{
    return mForm != nullptr && mForm->GetManager() != nullptr ? mForm->GetManager()->GetDisplay() : nullptr;
}

void UITextureBackground::ApplyInterfaceStages(GETexture& texture, float mipMapBias)
{
    texture.SetStageAlphaMode(2, 0);
    texture.SetStageColorMode(2, 0);
    texture.SetStageMinFilterMode(2, 0);
    texture.SetStageMagFilterMode(2, 0);
    texture.SetStageMipFilterMode(1, 0);
    texture.SetStageMipMapBias(mipMapBias, 0);
    texture.SetStageTextureAddressingMode(0, 0);
}

// Returns null for an empty name, a missing display or a file the display does not find. Otherwise
// the texture comes back with a reference taken for the caller, who has to release it.
GETexture* UITextureBackground::LoadDisplayTexture(const UWideString& file, float mipMapBias) const
{
    UIDisplay* display = GetDisplay();
    GETexture* texture = display != nullptr && file.GetLength() > 0 ? display->GetTexture(file) : nullptr;
    if (texture == nullptr) return nullptr;
    texture->Reference();
    ApplyInterfaceStages(*texture, mipMapBias);
    return texture;
}

// Bitmaps are reference counted, so this gives up the background's own reference instead of
// deleting an object that others may still hold.
UIBitmapBackground::~UIBitmapBackground()
{
    if (mBitmap != nullptr) mBitmap->Dereference();
}

// The display keeps its textures in the pixel format it was made with; the
// description is kept for a display that loads by description.
GETexture* UIBitmapBackground::LoadTexture(const UWideString& file, const GETextureDescription&) const
{
    return LoadDisplayTexture(file, -1.0f);
}

// Once a texture is set, UIBitmapBackground::DrawBackground uses the bitmap in place of the file;
// setting null goes back to the file. The bitmap is made on first use, and the draw lock covers
// both steps.
void UIBitmapBackground::SetBitmapTexture(GETexture* texture)
{
    if (mForm != nullptr) mForm->LockDrawBackground();
    if (mBitmap == nullptr) mBitmap = new GEBitmap();
    mBitmap->SetTexture(texture);
    if (mForm != nullptr) mForm->UnlockDrawBackground();
}

// Asking for the size tests that the file is there; the picture is drawn later by name. Open marks
// the background as loaded whatever is returned here, so mTextureLoaded is what keeps a missing
// picture from being drawn. An empty name counts as success and leaves that flag alone.
long UIBitmapBackground::LoadBackground()
{
    if (mTextureFile.GetLength() == 0) return 0;
    UIDisplay* display = GetDisplay();
    unsigned long w = 0;
    unsigned long h = 0;
    mTextureLoaded = display != nullptr && display->GetTextureSize(mTextureFile, w, h);
    if (!mTextureLoaded) {
        ESReportMessage("background %lu: texture \"%s\" not found", GetBackgroundID(),
                        static_cast<const char*>(mTextureFile));
        return 3;
    }
    return 0;
}

// Forgets the file's picture only; a texture set through SetBitmapTexture stays in the bitmap.
long UIBitmapBackground::UnloadBackground()
{
    mTextureLoaded = false;
    return 0;
}

long UIBitmapBackground::DrawBackground(const GERectangle& area)
{
    GERectangle clip;
    if (!area.And(mRectangle, clip)) return 0;
    if (mBitmap != nullptr && mBitmap->GetTexture() != nullptr && mForm != nullptr) {
        // The whole rectangle fixes the scale and the clip picks the part, so the picture keeps
        // its size when just a strip is redrawn.
        mBitmap->ComputeStretchedCoordsAndScale(mRectangle, clip, mTextureRectangle);
        mBitmap->SetLocation(GE2DPoint(clip.GetLeft(), clip.GetTop()));
        mBitmap->ComputeRotation();
        return mForm->Draw(*mBitmap, !mNotAffectedByTransition);
    }
    return DrawStretchedBackground(mRectangle, clip, mTextureRectangle);
}

// Maps the clip back into the texture rectangle t. Screen edges are inclusive and texture edges
// are not, hence the + 1 on the clip's right and bottom. For a rectangle from 0 to 99, a clip from
// 20 to 59 and t from 0 to 50, the source runs from 20 * 50 / 100 = 10 to 60 * 50 / 100 = 30.
long UIBitmapBackground::DrawStretchedBackground(const GERectangle& rectangle, const GERectangle& clip,
                                                 const GERectangle& t)
{
    if (!mTextureLoaded || mForm == nullptr) return 0;
    const float w = rectangle.GetRight() - rectangle.GetLeft() + 1.0f;
    const float h = rectangle.GetBottom() - rectangle.GetTop() + 1.0f;
    if (w <= 0.0f || h <= 0.0f) return 0;
    const float tw = t.GetRight() - t.GetLeft();
    const float th = t.GetBottom() - t.GetTop();
    const GERectangle source(t.GetLeft() + (clip.GetLeft() - rectangle.GetLeft()) * tw / w,
                             t.GetTop() + (clip.GetTop() - rectangle.GetTop()) * th / h,
                             t.GetLeft() + (clip.GetRight() + 1.0f - rectangle.GetLeft()) * tw / w,
                             t.GetTop() + (clip.GetBottom() + 1.0f - rectangle.GetTop()) * th / h);
    return mForm->DrawQuad(mTextureFile, source, clip, 1.0f, !mNotAffectedByTransition);
}

// tileWidth and tileHeight are the distance between inclusive edges, one less than the pixels
// covered, so tiles repeat every size + 1. With a width of 31, column 2 covers 64 to 95 from the
// rectangle's left. The result is that of the last part drawn, or 0 if there was none.
long UITiledBackground::DrawTiledBackground(const GERectangle& rectangle, const GERectangle& clip,
                                            const GERectangle& textureRectangle, unsigned long firstRow,
                                            unsigned long lastRow, unsigned long firstColumn, unsigned long lastColumn,
                                            float tileWidth, float tileHeight)
{
    long result = 0;
    for (unsigned long r = firstRow; r <= lastRow && firstRow <= lastRow; ++r) {
        for (unsigned long c = firstColumn; c <= lastColumn && firstColumn <= lastColumn; ++c) {
            const float left = rectangle.GetLeft() + static_cast<float>(c) * (tileWidth + 1.0f);
            const float top = rectangle.GetTop() + static_cast<float>(r) * (tileHeight + 1.0f);
            // Rounding whole tiles keeps neighbours flush at fractional sizes. With a width of
            // 31.5, tile 0 ends at 31.5, rounded to 32, and tile 1 starts at 32.5, rounded to 33,
            // so there is neither gap nor overlap.
            const GERectangle tile = Rounded(GERectangle(left, top, left + tileWidth, top + tileHeight));
            GERectangle part;
            // Rounding can move a tile at the end of the range just outside the clip.
            if (!tile.And(clip, part)) continue;
            result = DrawStretchedBackground(tile, Rounded(part), textureRectangle);
        }
    }
    return result;
}

// An axis marked as single keeps its index range at 0 to 0 and stretches one tile over the given
// size. The other axis gets its range from UITileRange, measured from the background's corner and
// not from the clip, so tiles stay put whichever part is redrawn.
long UITiledBackground::DrawTiles(const GERectangle& area, float tileWidth, float tileHeight, bool oneRow,
                                  bool oneColumn)
{
    GERectangle clip;
    if (!area.And(mRectangle, clip)) return 0;
    unsigned long firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    if (!oneRow && !UITileRange(mRectangle.GetTop(), clip.GetTop(), clip.GetBottom(), tileHeight + 1.0f, firstRow, lastRow))
        return 0;
    if (!oneColumn &&
        !UITileRange(mRectangle.GetLeft(), clip.GetLeft(), clip.GetRight(), tileWidth + 1.0f, firstColumn, lastColumn))
        return 0;
    // A single tile along an axis still needs a size to stretch over.
    if ((oneRow && !(tileHeight > 0.0f)) || (oneColumn && !(tileWidth > 0.0f))) return 0;
    return DrawTiledBackground(mRectangle, clip, mTextureRectangle, firstRow, lastRow, firstColumn, lastColumn,
                               tileWidth, tileHeight);
}

// Tiles at the texture's own size: a texture rectangle 32 wide gives a tile width of 31 and a
// pitch of 32.
long UITiledBackground::DrawBackground(const GERectangle& area)
{
    return DrawTiles(area, mTextureRectangle.GetWidth() - 1.0f, mTextureRectangle.GetHeight() - 1.0f, false, false);
}

// Repeats the picture downwards in one column as wide as the background.
long UITBTiledBackground::DrawBackground(const GERectangle& area)
{
    return DrawTiles(area, mRectangle.GetRight() - mRectangle.GetLeft(), mTextureRectangle.GetHeight() - 1.0f, false,
                     true);
}

// Repeats the picture sideways in one row as tall as the background.
long UILRTiledBackground::DrawBackground(const GERectangle& area)
{
    return DrawTiles(area, mTextureRectangle.GetWidth() - 1.0f, mRectangle.GetBottom() - mRectangle.GetTop(), true,
                     false);
}

// w and h receive numbers of copies, not percentages. The rectangle is first converted to the
// form's designed size, so when window and rectangle grow together the tiles grow instead of
// multiplying. With a designed width of 800, a window of 1600, a rectangle spanning 638 and a
// texture 64 wide, w is (638 * 800 / 1600 + 1) / 64 = 5. A designed size of 0 falls back to the
// window's, which means no conversion.
void UIStretchedTiledBackground::ComputeTileWidthAndHeightPercents(const GERectangle& rectangle,
                                                                   const GERectangle& t, float& w, float& h) const
{
    UIManager* manager = mForm != nullptr ? mForm->GetManager() : nullptr;
    const float windowWidth = manager != nullptr ? static_cast<float>(manager->GetWindowWidth()) : 0.0f;
    const float windowHeight = manager != nullptr ? static_cast<float>(manager->GetWindowHeight()) : 0.0f;
    const float designedWidth = mForm != nullptr && mForm->GetDesignedWidth() != 0 ? static_cast<float>(mForm->GetDesignedWidth()) : windowWidth;
    const float designedHeight = mForm != nullptr && mForm->GetDesignedHeight() != 0 ? static_cast<float>(mForm->GetDesignedHeight()) : windowHeight;
    const float tw = t.GetRight() - t.GetLeft();
    const float th = t.GetBottom() - t.GetTop();
    // Without a window or a texture there is one copy.
    w = windowWidth > 0.0f && tw > 0.0f ? ((rectangle.GetRight() - rectangle.GetLeft()) * designedWidth / windowWidth + 1.0f) / tw : 1.0f;
    h = windowHeight > 0.0f && th > 0.0f ? ((rectangle.GetBottom() - rectangle.GetTop()) * designedHeight / windowHeight + 1.0f) / th : 1.0f;
}

// The outer lock keeps drawing from meeting the new rectangle with the old tile counts. The base
// method takes the same lock again, so the form's lock has to allow nesting on one thread.
void UIStretchedTiledBackground::SetRectangle(const GERectangle& r)
{
    if (mForm != nullptr) mForm->LockDrawBackground();
    UIBackground::SetRectangle(r);
    ComputeTileWidthAndHeightPercents(mRectangle, mTextureRectangle, mTileWidthPercent, mTileHeightPercent);
    if (mForm != nullptr) mForm->UnlockDrawBackground();
}

// Keeps rectangle and tile counts together as SetRectangle does, but the base method here marks
// nothing dirty.
void UIStretchedTiledBackground::SetRectangleForControl(const GERectangle& r)
{
    if (mForm != nullptr) mForm->LockDrawBackground();
    UIBackground::SetRectangleForControl(r);
    ComputeTileWidthAndHeightPercents(mRectangle, mTextureRectangle, mTileWidthPercent, mTileHeightPercent);
    if (mForm != nullptr) mForm->UnlockDrawBackground();
}

void UIStretchedTiledBackground::Open()
{
    UIBackground::Open();
    // Must follow the base call, which computes mRectangle from the layout.
    ComputeTileWidthAndHeightPercents(mRectangle, mTextureRectangle, mTileWidthPercent, mTileHeightPercent);
}

// Divides the rectangle's span by the copy counts to get the tile size: 638 over 5 copies gives
// 127.6. The negated comparisons also turn away counts that are not a number.
long UIStretchedTiledBackground::DrawBackground(const GERectangle& area)
{
    if (!(mTileWidthPercent > 0.0f) || !(mTileHeightPercent > 0.0f)) return 0;
    return DrawTiles(area, (mRectangle.GetRight() - mRectangle.GetLeft()) / mTileWidthPercent,
                     (mRectangle.GetBottom() - mRectangle.GetTop()) / mTileHeightPercent, false, false);
}

// A grid with either count outside 1 to 64 becomes 0 by 0, so it has no cells and draws nothing.
// Members initialise in the order the class declares them, so mColumns and mRows have to be
// declared before mCellLoaded, which is sized from them.
UIBFull::UIBFull(unsigned long backgroundID, const UWideString& textureFile, bool hasAlpha,
                 const GERectangle& textureRectangle, const UILayoutUtility& layout, UIForm* form,
                 unsigned long drawPriority, unsigned long columns, unsigned long rows, bool visible)
    : UITextureBackground(backgroundID, textureFile, hasAlpha, textureRectangle, layout, form, drawPriority, visible),
      mColumns(UIValidGridSize(static_cast<long>(columns), static_cast<long>(rows)) ? columns : 0),
      mRows(UIValidGridSize(static_cast<long>(columns), static_cast<long>(rows)) ? rows : 0),
      mCellLoaded(mColumns * mRows, false)
{
    for (unsigned long i = 0; i < mColumns * mRows; ++i) mCells.push_back(new GEBitmap());
}

UIBFull::~UIBFull() { ReleaseCells(); }

void UIBFull::ReleaseCells()
{
    for (GEBitmap* cell : mCells) cell->Dereference();
    mCells.clear();
}

// Starts over with empty bitmaps and cleared load flags, so textures set on the old cells are let
// go and nothing is drawn until cells are loaded or set again. The lock spans the whole swap,
// because DrawBackground indexes mCells and mCellLoaded by these counts and the four must agree.
void UIBFull::SetNumberColumnsAndRows(unsigned long columns, unsigned long rows)
{
    if (mForm != nullptr) mForm->LockDrawBackground();
    ReleaseCells();
    const bool valid = UIValidGridSize(static_cast<long>(columns), static_cast<long>(rows));
    mColumns = valid ? columns : 0;
    mRows = valid ? rows : 0;
    mCellLoaded.assign(mColumns * mRows, false);
    for (unsigned long i = 0; i < mColumns * mRows; ++i) mCells.push_back(new GEBitmap());
    if (mForm != nullptr) mForm->UnlockDrawBackground();
}

// Cells lie row by row: column 2 of row 1 in a grid of 4 columns is index 1 * 4 + 2 = 6. Outside
// the grid the result is null, as it is for any position in a 0 by 0 grid.
GEBitmap* UIBFull::GetBackgroundBitmap(unsigned long column, unsigned long row) const
{
    return column < mColumns && row < mRows ? mCells[row * mColumns + column] : nullptr;
}

void UIBFull::SetBitmapTexture(GETexture* texture, unsigned long column, unsigned long row)
{
    GEBitmap* cell = GetBackgroundBitmap(column, row);
    if (cell == nullptr) return;
    if (mForm != nullptr) mForm->LockDrawBackground();
    cell->SetTexture(texture);
    if (mForm != nullptr) mForm->UnlockDrawBackground();
}

// Names count from 1 and put the row first, so column 2 of row 0 ends in _1_3. Grid counts stop at
// 64, so the longest suffix for a real cell is _64_64, well within the buffer.
UWideString UIBFull::GetCellTextureName(unsigned long column, unsigned long row) const
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%lu_%lu", row + 1, column + 1);
    UWideString name(mTextureFile);
    name += suffix;
    return name;
}

// A missing cell makes the result 3 but does not stop the loop, so the flags of the other cells
// are still set.
long UIBFull::LoadBackground()
{
    UIDisplay* display = GetDisplay();
    long result = 0;
    for (unsigned long r = 0; r < mRows; ++r) {
        for (unsigned long c = 0; c < mColumns; ++c) {
            unsigned long w = 0, h = 0;
            const bool found = display != nullptr && display->GetTextureSize(GetCellTextureName(c, r), w, h);
            mCellLoaded[r * mColumns + c] = found;
            // The top-left cell's size stands for every cell. If it is missing, the size is 0 and
            // DrawBackground draws nothing at all.
            if (r == 0 && c == 0) {
                mCellWidth = found ? w : 0;
                mCellHeight = found ? h : 0;
            }
            if (!found) result = 3;
        }
    }
    return result;
}

// Lets go of the textures but keeps the empty bitmaps, so the grid can be loaded or filled again
// without being rebuilt.
long UIBFull::UnloadBackground()
{
    std::fill(mCellLoaded.begin(), mCellLoaded.end(), false);
    for (GEBitmap* cell : mCells)
        if (cell->GetTexture() != nullptr) cell->SetTexture(nullptr);
    return 0;
}

// Lays the grid over the form's rectangle, not over mRectangle, with the texture rectangle giving
// the size of the whole picture. For a form 800 wide, a picture 1024 wide and cells 256 wide, a
// cell covers 256 * 800 / 1024 = 200 pixels. A clip from 150 to 450 then touches columns 0 to 2.
long UIBFull::DrawBackground(const GERectangle& area)
{
    if (mForm == nullptr || mColumns == 0 || mCellWidth == 0 || mCellHeight == 0) return 0;
    const GERectangle& f = mForm->GetRectangle();
    GERectangle clip;
    if (!f.And(area, clip)) return 0;
    const float tw = mTextureRectangle.GetRight() - mTextureRectangle.GetLeft();
    const float th = mTextureRectangle.GetBottom() - mTextureRectangle.GetTop();
    if (!(tw > 0.0f) || !(th > 0.0f)) return 0;
    const float cw = static_cast<float>(mCellWidth) * (f.GetRight() - f.GetLeft() + 1.0f) / tw;
    const float ch = (f.GetBottom() - f.GetTop() + 1.0f) / th * static_cast<float>(mCellHeight);
    if (!(cw >= 1.0f) || !(ch >= 1.0f)) return 0;
    // clip lies inside the form's rectangle, so the first indices cannot be negative. The last
    // ones are capped because the form may reach past the grid's final row or column.
    const long firstRow = static_cast<long>(std::floor((clip.GetTop() - f.GetTop()) / ch));
    const long lastRow = std::min(static_cast<long>(std::floor((clip.GetBottom() - f.GetTop()) / ch)), static_cast<long>(mRows) - 1);
    const long firstColumn = static_cast<long>(std::floor((clip.GetLeft() - f.GetLeft()) / cw));
    const long lastColumn =
        std::min(static_cast<long>(std::floor((clip.GetRight() - f.GetLeft()) / cw)), static_cast<long>(mColumns) - 1);
    long result = 0;
    for (long r = firstRow; r <= lastRow; ++r) {
        for (long c = firstColumn; c <= lastColumn; ++c) {
            GEBitmap* bitmap = mCells[static_cast<size_t>(r) * mColumns + static_cast<size_t>(c)];
            const bool given = bitmap->GetTexture() != nullptr;
            // A texture set by the caller wins over the cell's file and needs no load flag.
            if (!given && !mCellLoaded[static_cast<size_t>(r) * mColumns + static_cast<size_t>(c)]) continue;
            const float left = f.GetLeft() + static_cast<float>(c) * cw;
            const float top = f.GetTop() + static_cast<float>(r) * ch;
            const GERectangle cell(left, top, left + cw - 1.0f, top + ch - 1.0f);
            GERectangle part;
            if (!cell.And(clip, part)) continue;
            if (given) {
                bitmap->ComputeStretchedCoordsAndScale(
                    cell, part, GERectangle(0.0f, 0.0f, static_cast<float>(mCellWidth), static_cast<float>(mCellHeight)));
                bitmap->SetLocation(GE2DPoint(part.GetLeft(), part.GetTop()));
                bitmap->ComputeRotation();
                result = mForm->Draw(*bitmap, !mNotAffectedByTransition);
                continue;
            }
            // Each cell has its own texture, so the source is measured from the cell's corner.
            // With 256 texture pixels shown over 200, sx is 1.28, and a part from 50 to 149 within
            // the cell reads 64 to 192.
            const float sx = static_cast<float>(mCellWidth) / cw;
            const float sy = static_cast<float>(mCellHeight) / ch;
            const GERectangle source((part.GetLeft() - cell.GetLeft()) * sx, (part.GetTop() - cell.GetTop()) * sy,
                                     (part.GetRight() + 1.0f - cell.GetLeft()) * sx,
                                     (part.GetBottom() + 1.0f - cell.GetTop()) * sy);
            const UWideString name = GetCellTextureName(static_cast<unsigned long>(c), static_cast<unsigned long>(r));
            result = mForm->DrawQuad(name, source, part, 1.0f, !mNotAffectedByTransition);
        }
    }
    return result;
}

// Cells start as null and stay so until LoadBackground finds their textures. The picture size is
// that of the whole picture, and DrawBackground divides by it to scale to the window.
UIFullBackground::UIFullBackground(const UWideString& pictureFile, unsigned long columns, unsigned long rows,
                                   UIForm* form, unsigned long pictureWidth, unsigned long pictureHeight)
    : mPictureFile(pictureFile), mForm(form),
      mColumns(UIValidGridSize(static_cast<long>(columns), static_cast<long>(rows)) ? columns : 0),
      mRows(UIValidGridSize(static_cast<long>(columns), static_cast<long>(rows)) ? rows : 0),
      mPictureWidth(pictureWidth), mPictureHeight(pictureHeight)
{
    mCells.assign(mColumns * mRows, nullptr);
}

UIFullBackground::~UIFullBackground() { UnloadBackground(); }

UIDisplay* UIFullBackground::GetDisplay() const
{
    return mForm != nullptr && mForm->GetManager() != nullptr ? mForm->GetManager()->GetDisplay() : nullptr;
}

GEBitmap* UIFullBackground::GetCellBitmap(unsigned long column, unsigned long row) const
{
    return column < mColumns && row < mRows ? mCells[row * mColumns + column] : nullptr;
}

// A texture that is not found makes the result 3 and leaves its slot as it was, null on a first
// load, while the remaining cells still load. Names follow the same pattern as in UIBFull, row
// before column and counted from 1.
long UIFullBackground::LoadBackground(const GETextureDescription&)
{
    UIDisplay* display = GetDisplay();
    long result = 0;
    for (unsigned long r = 0; r < mRows; ++r)
        for (unsigned long c = 0; c < mColumns; ++c) {
            const std::string suffix = "_" + std::to_string(r + 1) + "_" + std::to_string(c + 1);
            UWideString name(mPictureFile);
            name += suffix.c_str();
            GETexture* texture = display != nullptr ? display->GetTexture(name) : nullptr;
            if (texture == nullptr) {
                result = 3;
                continue;
            }
            texture->SetPlainStageZero();
            // A reference into the array, so a new bitmap lands in its slot; loading again reuses
            // the bitmap already there.
            GEBitmap*& cell = mCells[r * mColumns + c];
            if (cell == nullptr) cell = new GEBitmap();
            cell->SetTexture(texture);
        }
    return result;
}

// Slots are set to null but not removed, so LoadBackground can index them again and a second
// unload, such as the destructor's, finds nothing to release.
long UIFullBackground::UnloadBackground()
{
    for (GEBitmap*& cell : mCells) {
        if (cell != nullptr) cell->Dereference();
        cell = nullptr;
    }
    return 0;
}

// Scales the grid to the window, spacing all cells by the size of the top-left one. For a window
// 1600 wide, a picture 1280 wide and a first cell of 256, cw is 1600 / 1280 * 256 = 320, and an
// area from 300 to 700 touches columns 0 to 2.
long UIFullBackground::DrawBackground(const GERectangle& area)
{
    UIDisplay* display = GetDisplay();
    GEBitmap* first = GetCellBitmap(0, 0);
    // Without the top-left cell there is no cell size to lay the grid by.
    if (display == nullptr || first == nullptr || first->GetTexture() == nullptr || mPictureWidth == 0 ||
        mPictureHeight == 0)
        return 0;
    const float w = first->GetBaseWidth(), h = first->GetBaseHeight();
    const float cw = static_cast<float>(display->GetWindowWidth()) / static_cast<float>(mPictureWidth) * w;
    const float ch = static_cast<float>(display->GetWindowHeight()) / static_cast<float>(mPictureHeight) * h;
    if (!(cw >= 1.0f) || !(ch >= 1.0f)) return 0;
    // The area is not cut to the window first, so it may start at a negative position; clamping
    // keeps the index from going below 0.
    const long firstRow = std::max(0L, static_cast<long>(std::floor(area.GetTop() / ch)));
    const long lastRow = std::min(static_cast<long>(std::floor(area.GetBottom() / ch)), static_cast<long>(mRows) - 1);
    const long firstColumn = std::max(0L, static_cast<long>(std::floor(area.GetLeft() / cw)));
    const long lastColumn =
        std::min(static_cast<long>(std::floor(area.GetRight() / cw)), static_cast<long>(mColumns) - 1);
    long result = 0;
    for (long r = firstRow; r <= lastRow; ++r)
        for (long c = firstColumn; c <= lastColumn; ++c) {
            GEBitmap* bitmap = mCells[static_cast<size_t>(r) * mColumns + static_cast<size_t>(c)];
            if (bitmap == nullptr || bitmap->GetTexture() == nullptr) continue;
            // Edges are inclusive, so at a width of 320 column 1 covers 320 to 639 and column 2
            // starts at 640.
            const GERectangle cell(static_cast<float>(c) * cw, static_cast<float>(r) * ch,
                                   static_cast<float>(c) * cw + cw - 1.0f, static_cast<float>(r) * ch + ch - 1.0f);
            GERectangle part;
            if (!cell.And(area, part)) continue;
            bitmap->ComputeStretchedCoordsAndScale(cell, part, GERectangle(0.0f, 0.0f, w, h));
            bitmap->SetLocation(GE2DPoint(part.GetLeft(), part.GetTop()));
            bitmap->ComputeRotation();
            result = display->DrawBitmap(bitmap);
        }
    return result;
}

// Returns a new background that the caller owns, or null. For an unusable record error says why;
// an unknown type also gives null but leaves error as it was, so a caller can tell the two apart
// if error was empty beforehand.
UIBackground* UICreateTableBackground(const UIBackgroundTable& record, UIForm* form, std::string& error)
{
    const unsigned long id = record.GetBackgroundID();
    const UWideString& file = record.GetTextureFile();
    const bool alpha = record.GetHasAlpha();
    const GERectangle& t = record.GetTextureRect();
    const UILayoutUtility& layout = record.GetLayout();
    const unsigned long priority = record.GetDrawPriority();
    const bool visible = record.GetVisible();
    const unsigned long type = record.GetBackgroundType();
    const bool tiled = type == 1 || type == 3 || type == 4 || type == 5;
    // For plain tiles the pitch equals the texture rectangle's width or height, and UITileRange
    // refuses a pitch of 1 or less. Such a record is turned down here with a message instead of
    // becoming a background that draws nothing.
    if (tiled && (t.GetWidth() <= 1.0f || t.GetHeight() <= 1.0f)) {
        error = "background " + std::to_string(id) + ": a tiled texture rectangle must be more than one pixel wide and high";
        return nullptr;
    }
    switch (type) {
    case 0:
        return new UIBitmapBackground(id, file, alpha, t, layout, form, priority, visible);
    case 1:
        return new UITiledBackground(id, file, alpha, t, layout, form, priority, visible);
    case 2:
        // The UIBFull constructor would quietly turn a bad grid into an empty one, so the check
        // here is what produces a message. It comes before the casts to unsigned, so the text
        // shows the counts as the record gives them.
        if (!UIValidGridSize(record.GetNumCols(), record.GetNumRows())) {
            error = "background " + std::to_string(id) + ": a picture grid of " + std::to_string(record.GetNumCols()) +
                    " x " + std::to_string(record.GetNumRows()) + " cells (each count must be 1 to 64)";
            return nullptr;
        }
        return new UIBFull(id, file, alpha, t, layout, form, priority, static_cast<unsigned long>(record.GetNumCols()),
                           static_cast<unsigned long>(record.GetNumRows()), visible);
    case 3:
        return new UILRTiledBackground(id, file, alpha, t, layout, form, priority, visible);
    case 4:
        return new UITBTiledBackground(id, file, alpha, t, layout, form, priority, visible);
    case 5:
        return new UIStretchedTiledBackground(id, file, alpha, t, layout, form, priority, visible);
    default:
        return nullptr;
    }
}
