#pragma once
// The editor's list of terrain types: one line per type, a 16 x 16 swatch of
// its texture and its name after it, in rows of 16 pixels. The terrain and
// elevation pages give the lines their textures while they are shown.

#include <memory>
#include <vector>

#include "corvane/ui/UILBString.h"

class GEBitmap;
class GETexture;

class ZVSEUITerrainTypeLB : public UILBString {
public:
    // Rows are 16 pixels high, with five in an 85-pixel box.
    static constexpr unsigned long kRowHeight = 16;

    // `text`: the page's style, whose colour the names take in the list's
    // 12-point font.
    ZVSEUITerrainTypeLB(unsigned long id, std::vector<UWideString>& names, const UIStyledText* text,
                        const GERectangle& rectangle, UIForm* form, unsigned long index, unsigned long margin);
    ~ZVSEUITerrainTypeLB() override;
    // Drops the line's picture and takes a reference on the new one (null:
    // none). Lines out of range are ignored.
    void SetEntryTexture(GETexture* texture, unsigned long line);
    GETexture* GetEntryTexture(unsigned long line) const;
    // Every line's picture dropped.
    void ClearEntryTextures();
    // Once clicked (the form's focus) and while shown, the list takes the
    // keys that move its selection: Up, Down, Home and End. True while Up
    // or Down is held, when those keys are the list's alone (the map does
    // not scroll by them too).
    bool TakeKeys();

    // The shown lines' swatches are copied for drawing (a reference each),
    // then drawn beside the names.
    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;

    // The drawing copy's swatches, one per shown line (null: none).
    const std::vector<GETexture*>& GetShownTextures() const { return mShownTextures; }

private:
    void DropShownTextures();
    // The row rectangle of the shown line, from the inner left edge.
    GERectangle RowRectangle(size_t shownLine) const;

    std::vector<GETexture*> mTextures;
    std::vector<GETexture*> mShownTextures;
    std::unique_ptr<GEBitmap> mSwatch;
};
