#pragma once
// The editor's list of terrain types: one line per terrain (its name) with
// the terrain's small picture while the page that shows it is current. Each
// line holds one reference on its picture while it has one.

#include <cstdint>
#include <vector>

#include "corvane/ui/UILBString.h"

class GETexture;

class ZVSEUITerrainTypeLB : public UILBString {
public:
    ZVSEUITerrainTypeLB(unsigned long id, std::vector<UWideString>& names, const GERectangle& rectangle, UIForm* form,
                        unsigned long index, unsigned long margin);
    ~ZVSEUITerrainTypeLB() override;
    // Drops the line's picture and takes a reference on the new one (null:
    // none). Lines out of range are ignored.
    void SetEntryTexture(GETexture* texture, unsigned long line);
    GETexture* GetEntryTexture(unsigned long line) const;
    // Every line's picture dropped.
    void ClearEntryTextures();

private:
    std::vector<GETexture*> mTextures;
};
