#pragma once
// A form background of one large picture (a map or a splash), read from its
// image file and cut into 256 x 256 textures, drawn as the picture grid
// background draws its cells.

#include <vector>

#include "corvane/ui/UIBackgroundKinds.h"

class FSFileSpec;
class GETexture;
class GEScreen;
class UIBackgroundTable;

class ZVUIBMapBackground : public UIBFull {
public:
    ZVUIBMapBackground(const UIBackgroundTable& row, UIForm* form);
    ZVUIBMapBackground(unsigned long backgroundID, const UWideString& pictureFile, const UILayoutUtility& layout,
                       UIForm* form, unsigned long drawPriority, bool visible);
    ~ZVUIBMapBackground() override;

    // Finds the picture (data folders, then the start-up folder), reads it
    // (".tga" as TGA, any other name as JPEG) and gives every cell its
    // texture. The file system's or the image's error when the picture
    // cannot be had; the background then draws nothing.
    long LoadBackground() override;
    long UnloadBackground() override;

    // The screen the cells' textures are made on; null: the form's UI
    // manager's screen of the display's rasterizer.
    void SetScreen(GEScreen* screen) { mScreen = screen; }

    // The program's finder of a file on the data path: 0 with the file, else
    // its error. The start-up installs the one that lets the saves in
    // progress finish first; unset, the data path is asked at once.
    static inline long (*sFindDataFile)(const UWideString& name, FSFileSpec& out) = nullptr;

private:
    GEScreen* FindScreen() const;
    void ReleaseTextures();

    GEScreen* mScreen = nullptr;
    std::vector<GETexture*> mTextures; // one reference each
};

// Enters the background kind 104 into the form catalogue.
void ZVEnterMapBackgroundRows();
