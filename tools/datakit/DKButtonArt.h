#pragma once
// The buttons' pictures and the units' portraits, drawn with cairo from a
// small description per unit class or command: data/textures/art/NAME.toml
// names a silhouette and its body and trim colours, and lists the pictures
// drawn from it ([[picture]]: name, ground colour, emblem). Each picture
// becomes "textures\<name>.tga", 64 by 64, opaque, the same bytes on every
// run.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/DKKit.h"

// What a subject looks like: its outline and its two colours (0xRRGGBB).
struct DKArtSubject {
    std::string mSilhouette;
    uint32_t mBody = 0x808080u;
    uint32_t mTrim = 0xC0C0C0u;
};

// One picture of a subject: the ground behind it and the small sign in its
// corner ("none", or one of DKArtEmblems(); "pips" draws mCount dots).
struct DKArtPicture {
    std::string mName;
    uint32_t mGround = 0x303030u;
    std::string mEmblem = "none";
    uint32_t mEmblemColour = 0xF0E0A0u;
    uint32_t mCount = 1;
};

// The silhouettes and the emblems a description may name.
const std::vector<std::string>& DKArtSilhouettes();
const std::vector<std::string>& DKArtEmblems();

// Draws the picture, size by size pixels (0xAARRGGBB, rows from the top).
// False with error set when the silhouette or the emblem is unknown or the
// size is not from 8 to 512.
bool DKDrawArt(const DKArtSubject& subject, const DKArtPicture& picture, uint32_t size, std::vector<uint32_t>& pixels,
               std::string& error);

// Draws every picture of the descriptions below sourceFolder/textures/art
// into files. A picture named twice, or already drawn by another source, is
// refused.
bool DKBuildButtonArt(const std::string& sourceFolder, DKFiles& files, std::string& error);

// The interface sheets: data/textures/sheets/NAME.toml draws one texture,
// "textures\<name>.tga", of a panel (a blend from its top colour to its
// bottom one inside the sheet's frame colour) and of button cells, each a
// face (dark, or the pressed face) with a silhouette of the button art in
// its middle and the frame round it; the rest of the sheet is clear. Parts
// that overlap, a silhouette the kit does not draw or a picture already
// drawn by another source are refused.
bool DKBuildPanelSheets(const std::string& sourceFolder, DKFiles& files, std::string& error);
