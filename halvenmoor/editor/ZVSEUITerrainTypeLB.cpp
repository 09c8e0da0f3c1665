#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"

#include "corvane/graphics/GETexture.h"

ZVSEUITerrainTypeLB::ZVSEUITerrainTypeLB(unsigned long id, std::vector<UWideString>& names,
                                         const GERectangle& rectangle, UIForm* form, unsigned long index,
                                         unsigned long margin)
    : UILBString(id, names, nullptr, true, rectangle, form, index, margin, margin, 0), mTextures(names.size(), nullptr)
{
}

ZVSEUITerrainTypeLB::~ZVSEUITerrainTypeLB() { ClearEntryTextures(); }

void ZVSEUITerrainTypeLB::SetEntryTexture(GETexture* texture, unsigned long line)
{
    if (line >= mTextures.size()) return;
    if (texture != nullptr) texture->Reference();
    if (mTextures[line] != nullptr) mTextures[line]->Dereference();
    mTextures[line] = texture;
}

GETexture* ZVSEUITerrainTypeLB::GetEntryTexture(unsigned long line) const
{
    return line < mTextures.size() ? mTextures[line] : nullptr;
}

void ZVSEUITerrainTypeLB::ClearEntryTextures()
{
    for (unsigned long i = 0; i < mTextures.size(); ++i) SetEntryTexture(nullptr, i);
}
