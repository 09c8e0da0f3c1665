#pragma once
// The textures of the button table's entries (the command and portrait
// buttons of the in-game interface): each entry loads its icon and the six
// textures of its border style on its first use and releases them on its
// last, its count guarded by the one button media lock.
//
// The entries follow the loaded button records by position; LoadTable and
// ClearTable rebuild and empty them. Without a texture manager (headless)
// nothing can load: a first use answers 3.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "corvane/graphics/GETextureDescription.h"
#include "halvenmoor/tables/ZVMedia.h"

class GEBitmap;
class GERectangle;
class GETexture;
class GETextureManager;

class ZVButtonObjectMedia : public ZVMedia {
public:
    enum Texture : uint32_t { kIcon, kUp, kDown, kDithered, kEmbargo, kAutoCast, kTextureCount };

    ZVButtonObjectMedia(std::string name, int32_t borderStyle, int32_t value1, int32_t value2, int32_t value3,
                        int32_t value4);
    ~ZVButtonObjectMedia() override;

    // One use more (the first loads the textures): 0, or 3 when the icon or
    // one of the up, down, dithered and embargo textures is missing (the
    // entry then holds nothing and is unused). A missing auto-cast texture is
    // no error.
    long LoadTextures() { return Load(); }
    // One use fewer; the last releases every texture.
    long UnloadTextures() { return Unload(); }
    const std::string& GetName() const { return mName; }
    int32_t GetBorderStyle() const { return mBorderStyle; }
    int32_t GetValue(int which) const { return which >= 1 && which <= 4 ? mValues[which - 1] : 0; }
    GETexture* GetTexture(Texture which) const { return which < kTextureCount ? mTextures[which] : nullptr; }

    // The entries by position; null out of range.
    static ZVButtonObjectMedia* Get(size_t index);
    static size_t GetCount();
    static void LoadTable();
    static void ClearTable();
    // After a display-mode change: every entry in use, in table order, loads
    // its icon, up, down, dithered and embargo textures again; the first
    // failure ends it with its result.
    static long ReloadAllTextures();
    // Before the texture manager goes: every entry gives its textures back
    // and no more are loaded from it. Use counts stay as they are, so that
    // the users' later unloads still balance (and release nothing).
    static void ReleaseAllTextures();
    // The icon on the bitmap, fitted into the rectangle from the icon's
    // (0, 0)-(64, 64), or (1, 1)-(65, 65) for the inset form; nothing while
    // the icon is not loaded.
    static void SetupIconBitmap(const ZVButtonObjectMedia& entry, GEBitmap& bitmap, const GERectangle& rectangle);
    static void SetupIconBitmapInset(const ZVButtonObjectMedia& entry, GEBitmap& bitmap, const GERectangle& rectangle);
    static bool GetBorderFlag(const ZVButtonObjectMedia& entry);
    static void DumpTable(std::FILE* out);
    // Where the textures come from and how they are made: the program's
    // texture settings, with one level fewer on screens 800 pixels wide or
    // less.
    static void SetTextureSource(GETextureManager* manager, const GETextureDescription& description,
                                 unsigned long screenWidth);

protected:
    long LoadResources() override;
    long UnloadResources() override;

private:
    void ReleaseTextures();

    std::string mName;
    GETexture* mTextures[kTextureCount] = {};
    int32_t mBorderStyle;
    int32_t mValues[4];
};
