/*
 * Turns one image file into a grid of textures. Loading finds the file, reads its size, loads the
 * whole picture into a working surface, and then has CopyRegion move each region listed by
 * ZVMapCells into a surface of its own, from which the texture is made. The grid base class is
 * told which texture belongs to which cell, while mTextures keeps the references that
 * ReleaseTextures drops. A load begins with an unload, so it can be repeated on the same object.
 * Failures come back as nonzero codes, 3 being used here when no file, screen or surface can be
 * had.
 */
#include "halvenmoor/hud/ZVUIBMapBackground.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/graphics/GESurface.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/hud/ZVUIBGenericBackground.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"

namespace {

// The picture's file on the data path (3 without a path).
long FindDataFile(const UWideString& name, FSFileSpec& out)
{
    // An installed finder replaces the search below entirely, and its error code is passed on as
    // it is.
    if (ZVUIBMapBackground::sFindDataFile != nullptr) return ZVUIBMapBackground::sFindDataFile(name, out);
    if (gDataPath == nullptr) return 3;
    FSFileSpec* found = nullptr;
    const long result = gDataPath->FindFile(name, found);
    if (result == 0 && found != nullptr) out = *found;
    delete found;
    // A search that reports success but yields no file still counts as not found, so a result of 0
    // means that out has been filled.
    return result != 0 ? result : (found == nullptr ? 3 : 0);
}

constexpr unsigned long kzvMapCellSide = 256;

// Gives a 32-bit surface without further mip levels, or null on failure. The caller owns the
// reference and must drop it with Dereference.
GESurface* MakeSurface(GEScreen& screen, unsigned long width, unsigned long height, bool texture)
{
    GESurfaceDescription d;
    d.mKind = texture ? 1 : 0;
    d.mPixelFormat = kgePixelFormatA8R8G8B8;
    d.mWidth = width;
    d.mHeight = height;
    d.mMipLevelCount = 1;
    GESurface* surface = nullptr;
    if (screen.CreateSurface(d, surface) != 0) {
        return nullptr;
    }
    return surface;
}

// Copies the region (right, bottom exclusive) of the picture into the
// cell's top-left corner, four bytes a pixel; the rest of the cell stays
// clear.
bool CopyRegion(GESurface& picture, GESurface& cell, const ZVMapCell& region)
{
    // The copy below counts four bytes for each pixel, so any other depth would make it address
    // the wrong memory. This is tested before locking, which leaves nothing to undo.
    if (picture.GetPixelDepth() != 32 || cell.GetPixelDepth() != 32) {
        return false;
    }
    if (picture.Lock() != 0) {
        return false;
    }
    if (cell.Lock() != 0) {
        picture.Unlock();
        return false;
    }
    const unsigned char* from = picture.GetMemoryAddress();
    unsigned char* to = cell.GetMemoryAddress();
    const bool ok = from != nullptr && to != nullptr;
    if (ok) {
        const unsigned long fromRow = picture.GetBytesPerRow();
        const unsigned long toRow = cell.GetBytesPerRow();
        for (unsigned long y = 0; y < cell.GetHeight(); ++y) {
            std::memset(to + y * toRow, 0, cell.GetWidth() * 4);
        }
        // For a picture 600 x 300 the cell in column 2, row 1 covers x 512 to 600 and y 256 to
        // 300: 88 pixels make 352 bytes a row, read from byte 2048 of each picture row, for 44
        // rows. The two surfaces may have different row lengths, so each is stepped by its own.
        const size_t bytes = static_cast<size_t>(region.mRight - region.mLeft) * 4;
        for (uint32_t y = region.mTop; y < region.mBottom; ++y) {
            std::memcpy(to + (y - region.mTop) * toRow, from + y * fromRow + region.mLeft * 4, bytes);
        }
    }
    cell.Unlock();
    picture.Unlock();
    return ok;
}

} // namespace

ZVUIBMapBackground::ZVUIBMapBackground(const UIBackgroundTable& row, UIForm* form)
    : UIBFull(row.GetBackgroundID(), row.GetTextureFile(), row.GetHasAlpha(), row.GetTextureRect(), row.GetLayout(),
              form, row.GetDrawPriority(), 1, 1, row.GetVisible())
{
}

// The empty texture rectangle and the 1 x 1 grid are only starting values; LoadBackground replaces
// both once the picture's size is known.
ZVUIBMapBackground::ZVUIBMapBackground(unsigned long backgroundID, const UWideString& pictureFile,
                                       const UILayoutUtility& layout, UIForm* form, unsigned long drawPriority,
                                       bool visible)
    : UIBFull(backgroundID, pictureFile, false, GERectangle(), layout, form, drawPriority, 1, 1, visible)
{
}

ZVUIBMapBackground::~ZVUIBMapBackground() { ReleaseTextures(); }

// A screen given through SetScreen wins. Otherwise the manager's screen number is checked against
// the rasterizer's count, and null is returned when a link in the chain is absent.
GEScreen* ZVUIBMapBackground::FindScreen() const
{
    if (mScreen != nullptr) {
        return mScreen;
    }
    UIDisplay* display = GetDisplay();
    GERasterizer* rasterizer = display != nullptr ? display->GetRasterizer() : nullptr;
    if (rasterizer == nullptr || mForm == nullptr || mForm->GetManager() == nullptr) {
        return nullptr;
    }
    const unsigned long index = mForm->GetManager()->GetScreen();
    return index < rasterizer->GetScreenCount() ? rasterizer->GetScreen(index) : nullptr;
}

void ZVUIBMapBackground::ReleaseTextures()
{
    for (GETexture* texture : mTextures) {
        texture->Dereference();
    }
    mTextures.clear();
}

long ZVUIBMapBackground::LoadBackground()
{
    UnloadBackground();
    const UWideString& name = GetTextureFileName();
    FSFileSpec file;
    long result = FindDataFile(name, file);
    if (result != 0) {
        // The start-up folder is tried only after the data path has failed. Opening serves as the
        // test for existence, and if that fails too, the caller gets the error of the first
        // search.
        FSFileSpec startup(gStartupVolume + gStartupDirectory + name);
        if (startup.Open(1) != 0) {
            return result;
        }
        startup.Close();
        file = startup;
    }
    const unsigned char format = ZVIsTgaName(static_cast<const char*>(name)) ? kgeImageTGA : kgeImageJPEG;
    unsigned long width = 0, height = 0, depth = 0;
    result = GESurface::GetImageFileAttributes(file, format, width, height, depth);
    if (result != 0) {
        return result;
    }
    // An empty picture has to stop here: the sizes are unsigned, so width - 1 further down would
    // wrap round to a huge value.
    if (width == 0 || height == 0) {
        return kgeImageDamaged;
    }
    GEScreen* screen = FindScreen();
    if (screen == nullptr) {
        return 3;
    }
    GESurface* picture = MakeSurface(*screen, width, height, false);
    if (picture == nullptr) {
        return 3;
    }
    result = picture->Load(file, format);
    file.Close();
    if (result != 0) {
        picture->Dereference();
        return result;
    }
    uint32_t columns = 0, rows = 0;
    const std::vector<ZVMapCell> cells =
        ZVMapCells(static_cast<uint32_t>(width), static_cast<uint32_t>(height), columns, rows);
    // These counts are also what UnloadBackground walks later, so they must match the cells filled
    // below.
    SetNumberColumnsAndRows(columns, rows);
    SetCellSize(kzvMapCellSide, kzvMapCellSide);
    // The edges are inclusive: a picture 600 x 300 gives the rectangle 0, 0, 599, 299.
    SetTextureRectangle(GERectangle(0.0f, 0.0f, static_cast<float>(width - 1), static_cast<float>(height - 1)));
    GETextureManager* manager = screen->GetTextureManager();
    for (const ZVMapCell& region : cells) {
        GESurface* cell = MakeSurface(*screen, kzvMapCellSide, kzvMapCellSide, true);
        if (cell == nullptr) {
            result = 3;
            continue;
        }
        GETexture* texture = nullptr;
        if (CopyRegion(*picture, *cell, region) && manager != nullptr) {
            texture = manager->MakeTexture(cell);
        }
        // The reference from MakeSurface ends here whether or not a texture was made of the cell.
        cell->Dereference();
        if (texture == nullptr) {
            result = 3;
            continue;
        }
        // This is the reference that mTextures stands for; ReleaseTextures gives back exactly one
        // for each entry.
        texture->Reference();
        ApplyInterfaceStages(*texture, 0.0f);
        mTextures.push_back(texture);
        SetBitmapTexture(texture, region.mColumn, region.mRow);
        result = 0;
    }
    picture->Dereference();
    return result;
}

long ZVUIBMapBackground::UnloadBackground()
{
    // The cells are emptied before the references go, so that no cell still names a texture this
    // object has let go. The loop relies on the column and row counts of the last load.
    for (unsigned long r = 0; r < GetNumberRows(); ++r) {
        for (unsigned long c = 0; c < GetNumberColumns(); ++c) {
            SetBitmapTexture(nullptr, c, r);
        }
    }
    ReleaseTextures();
    return UIBFull::UnloadBackground();
}

void ZVEnterMapBackgroundRows()
{
    // The manager argument stays unused, since FindScreen reaches the manager through the form.
    // The caller receives the new background.
    ZVEnterBackgroundKind(104, [](ZVUIManager&, const UIBackgroundTable& row, UIForm* form) -> UIBackground* {
        return new ZVUIBMapBackground(row, form);
    });
}
