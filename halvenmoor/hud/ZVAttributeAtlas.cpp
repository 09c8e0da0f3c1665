/*
 * Cuts the attribute icons out of three shared textures and keeps one bitmap per icon in
 * gAttributeBitmaps. The fixed rows become gAttributeIconCells at startup; loading picks each
 * cell's texture by its id and turns the pixel edges into texture coordinates.
 * gAttributeBitmapsLoaded tells whether a load has run, not whether its textures were found, so a
 * reader must expect a null mBitmap. A change of display reloads the textures and then builds all
 * bitmaps anew.
 */
#include "halvenmoor/hud/ZVAttributeAtlas.h"

#include <utility>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "halvenmoor/tables/ZVMediaManagers.h"

namespace {

// One icon in pixels. The size is given apart from the edges because they need not agree: row 0
// spans 1 to 80, which is 79, but is 80 wide. The edges give the texture coordinates, the size
// gives the scale. The id is also the index into gAttributeBitmaps, so it must be unique and below
// kzvAttributeIconCount.
struct Row {
    uint32_t id;
    float left, top, right, bottom;
    uint32_t width, height;
};

// id, left, top, right, bottom, width, height.
constexpr Row kRows[kzvAttributeIconCount] = {
    {0, 1, 1, 80, 80, 80, 80},
    {1, 0, 0, 79, 79, 80, 80},
    {2, 161, 1, 240, 80, 80, 80},
    {3, 160, 0, 239, 79, 80, 80},
    {4, 81, 1, 160, 80, 80, 80},
    {5, 80, 0, 159, 79, 80, 80},
    {6, 161, 161, 240, 240, 80, 80},
    {7, 160, 160, 239, 239, 80, 80},
    {8, 1, 81, 80, 160, 80, 80},
    {9, 0, 80, 79, 159, 80, 80},
    {10, 161, 81, 240, 160, 80, 80},
    {11, 160, 80, 239, 159, 80, 80},
    {12, 81, 81, 160, 160, 80, 80},
    {13, 80, 80, 159, 159, 80, 80},
    {14, 1, 161, 80, 240, 80, 80},
    {15, 0, 160, 79, 239, 80, 80},
    {16, 0, 40, 35, 57, 35, 17},
    {17, 35, 40, 70, 57, 35, 17},
    {18, 81, 161, 160, 240, 80, 80},
    {19, 80, 160, 159, 239, 80, 80},
    {20, 96, 0, 131, 17, 35, 17},
    {21, 131, 0, 166, 17, 35, 17},
    {22, 96, 0, 131, 17, 35, 17},
    {23, 131, 0, 166, 17, 35, 17},
    {24, 1, 81, 63, 143, 63, 63},
    {25, 0, 80, 62, 142, 63, 63},
    {26, 1, 144, 63, 206, 63, 63},
    {27, 0, 143, 62, 205, 63, 63},
    {28, 160, 1, 239, 80, 80, 80},
    {29, 160, 1, 239, 80, 80, 80},
    {30, 1, 80, 80, 159, 80, 80},
    {31, 1, 80, 80, 159, 80, 80},
    {32, 81, 1, 160, 80, 80, 80},
    {33, 81, 1, 160, 80, 80, 80},
    {34, 1, 1, 80, 80, 80, 80},
    {35, 1, 1, 80, 80, 80, 80},
    {36, 81, 80, 160, 159, 80, 80},
    {37, 81, 80, 160, 159, 80, 80},
    {38, 196, 143, 218, 160, 22, 17},
    {39, 196, 143, 218, 160, 22, 17},
    {40, 196, 41, 218, 58, 22, 17},
    {41, 196, 41, 218, 58, 22, 17},
    {42, 81, 1, 160, 81, 80, 80},
    {43, 80, 0, 159, 80, 80, 80},
    {44, 1, 1, 80, 81, 80, 80},
    {45, 0, 0, 79, 80, 80, 80},
    {46, 1, 1, 80, 81, 80, 80},
    {47, 0, 0, 79, 80, 80, 80},
};

std::array<ZVAttributeIconCell, kzvAttributeIconCount> MakeCells()
{
    return [] <size_t... I>(std::index_sequence<I...>) {
        return std::array<ZVAttributeIconCell, kzvAttributeIconCount>{ZVAttributeIconCell(
            kRows[I].id, kRows[I].left, kRows[I].top, kRows[I].right, kRows[I].bottom, kRows[I].width,
            kRows[I].height)...};
    }(std::make_index_sequence<kzvAttributeIconCount>());
}

// The result can still be null when no manager is given and the global one is not set; callers
// have to check.
GETextureManager* Manager(GETextureManager* given) { return given != nullptr ? given : gTextureManager; }

} // namespace

const std::array<ZVAttributeIconCell, kzvAttributeIconCount> gAttributeIconCells = MakeCells();
std::array<ZVAttributeBitmap, kzvAttributeIconCount> gAttributeBitmaps{};
// Set at the end of a load even if every texture failed, and cleared by ZVFreeAttributeBitmaps.
bool gAttributeBitmapsLoaded = false;

// The order is fixed by ZVAttributeTextureOf, whose result indexes both this list and the loaded
// textures.
const char* const kzvAttributeTextureNames[3] = {"textures\\unit improvements_01", "textures\\unit improvements_02",
                                                  "textures\\unit upgrades_03"};

// A cell whose flag is 0 uses texture 0 whatever its id. Otherwise the id decides: 25 and 44 give
// 1, 30 gives 2, and 40 falls through to 0.
uint32_t ZVAttributeTextureOf(const ZVAttributeIconCell& cell)
{
    if (cell.mFlag == 0) return 0;
    if ((cell.mID >= 24 && cell.mID <= 27) || cell.mID >= 42) return 1;
    if (cell.mID >= 28 && cell.mID <= 37) return 2;
    return 0;
}

// Shared by load and reload so that both ask for the same form of a texture. A width of 800 or
// less drops one mip level, 1024 drops none.
GETextureDescription ZVAttributeTextureDescription(uint32_t screenWidth, uint32_t bitsPerPixel)
{
    GETextureDescription description;
    description.mBitsPerPixel = bitsPerPixel;
    description.mMipLevelsToDrop = screenWidth <= 800 ? 1 : 0;
    description.mHighResolutionAlpha = false;
    description.mUseMIPMaps = false;
    return description;
}

void ZVLoadAttributeBitmaps(uint32_t screenWidth, uint32_t bitsPerPixel, GETextureManager* given)
{
    // Loading over live records would overwrite their bitmap pointers and lose the references they
    // hold.
    if (gAttributeBitmapsLoaded) ZVFreeAttributeBitmaps();
    GETextureManager* manager = Manager(given);
    const GETextureDescription description = ZVAttributeTextureDescription(screenWidth, bitsPerPixel);
    GETexture* textures[3] = {nullptr, nullptr, nullptr};
    for (uint32_t t = 0; t < 3; ++t) {
        // With no manager the three textures stay null; the loop below then fills in the source
        // rectangles only.
        if (manager == nullptr) break;
        GETexture* texture = manager->LoadTexture(kzvAttributeTextureNames[t], description, true);
        // A texture without a surface is as good as none: its cells stay empty.
        if (texture != nullptr && (texture->GetWidth() == 0 || texture->GetHeight() == 0)) {
            // The reference from LoadTexture has to be given back before the pointer is dropped.
            texture->Dereference();
            texture = nullptr;
        }
        // A missing texture costs only its own cells; the others are still loaded.
        if (texture == nullptr) continue;
        texture->SetStageAlphaMode(2, 0);
        texture->SetStageColorMode(2, 0);
        texture->SetStageMinFilterMode(2, 0);
        texture->SetStageMagFilterMode(2, 0);
        texture->SetStageMipFilterMode(1, 0);
        texture->SetStageMipMapBias(-1.0f, 0);
        texture->SetStageTextureAddressingMode(0, 0);
        textures[t] = texture;
    }
    for (const ZVAttributeIconCell& cell : gAttributeIconCells) {
        ZVAttributeBitmap& record = gAttributeBitmaps[cell.mID];
        // Set before the texture is checked, so the rectangle is valid even for a cell without a
        // bitmap.
        record.mSource = GERectangle(cell.mLeft, cell.mTop, cell.mRight, cell.mBottom);
        GETexture* texture = textures[ZVAttributeTextureOf(cell)];
        if (texture == nullptr) continue;
        const auto w = static_cast<float>(texture->GetWidth());
        const auto h = static_cast<float>(texture->GetHeight());
        auto* bitmap = new GEBitmap;
        bitmap->SetTexture(texture);
        // Corners go left to right, top row first, as fractions of the texture's real size. On a
        // texture 256 wide, cell 0 runs from 1/256 to 80/256, and its x scale below is 80/256 =
        // 0.3125.
        bitmap->SetTextureCoordinates(GETextureCoordinate(cell.mLeft / w, cell.mTop / h),
                                      GETextureCoordinate(cell.mRight / w, cell.mTop / h),
                                      GETextureCoordinate(cell.mLeft / w, cell.mBottom / h),
                                      GETextureCoordinate(cell.mRight / w, cell.mBottom / h));
        bitmap->SetXYScale(static_cast<float>(cell.mWidth) / w, static_cast<float>(cell.mHeight) / h);
        bitmap->ComputeRotation();
        // The record takes over the reference from new and holds it until ZVFreeAttributeBitmaps.
        record.mBitmap = bitmap;
    }
    // Many cells share one texture, so the references from LoadTexture are dropped only after the
    // last cell has been set up.
    for (GETexture* texture : textures)
        if (texture != nullptr) texture->Dereference();
    gAttributeBitmapsLoaded = true;
}

void ZVFreeAttributeBitmaps()
{
    for (ZVAttributeBitmap& record : gAttributeBitmaps) {
        if (record.mBitmap != nullptr) record.mBitmap->Dereference();
        // Clearing the pointer makes a second call harmless. The source rectangles are left as
        // they were.
        record.mBitmap = nullptr;
    }
    gAttributeBitmapsLoaded = false;
}

// Returns 3 without a manager, otherwise the first result that is not 0. It stops there, so the
// textures after a failed one are not reloaded.
long ZVReloadAttributeTextures(uint32_t screenWidth, uint32_t bitsPerPixel, GETextureManager* given)
{
    GETextureManager* manager = Manager(given);
    if (manager == nullptr) return 3;
    const GETextureDescription description = ZVAttributeTextureDescription(screenWidth, bitsPerPixel);
    for (const char* name : kzvAttributeTextureNames)
        if (const long result = manager->ReloadTexture(name, description); result != 0) return result;
    return 0;
}

// Does nothing before the first load. Afterwards each bitmap is replaced by a new object, so a
// pointer copied from gAttributeBitmaps earlier must be fetched again.
void ZVAttributeBitmapsDisplayChanged(uint32_t screenWidth, uint32_t bitsPerPixel, GETextureManager* manager)
{
    if (!gAttributeBitmapsLoaded) return;
    ZVReloadAttributeTextures(screenWidth, bitsPerPixel, manager);
    // Reloading the textures alone is not enough: coordinates and scales were worked out from the
    // old texture sizes, which may change with the mip level dropped at 800 or less. The rebuild
    // follows whatever the reload returned.
    ZVFreeAttributeBitmaps();
    ZVLoadAttributeBitmaps(screenWidth, bitsPerPixel, manager);
}
