#pragma once
// Remembered images: what a player keeps seeing of buildings, walls and
// resources under the fog of war. When a tile stops being seen by a player,
// an image is made for every qualifying unit standing there and hung on the
// tiles of that unit's footprint (each tile holds one reference); when the
// player sees any of those tiles again, the image is taken off all of them.
//
// This file holds the image base with the plain image (it reads the living
// unit) and the manager's rules. A complex image (a snapshot of what the
// player saw) derives from ZVDoppelganger; its maker installs a factory.
//
// Saved form per image, written by its anchor tile: u8 kind (0 plain, 1
// complex), u32 unit id, u32 player number, then a complex image's own
// fields. A loaded image holds ids until RepairPointers: an unknown unit,
// player or graphic object, or a computer player, gives 9 and the image is
// dropped having taken nothing.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/util/UReferenceCounter.h"

class FSFile;
class RTSPlayer;
class RTSUnit;
class RTSWorld;
class ZVMap;
class ZVTile;
class ZVUnit;

class ZVDoppelganger : public UReferenceCounter {
public:
    ZVDoppelganger() = default;
    ZVDoppelganger(const ZVDoppelganger&) = delete;
    ZVDoppelganger& operator=(const ZVDoppelganger&) = delete;

    // Takes a reference on the unit and, for a plain image, one use of the
    // unit's current graphic object.
    virtual void Initialize(ZVUnit* unit, RTSPlayer* player, ZVTile* anchor);
    // Gives back what Initialize or a repair took; all members reset.
    virtual void Clear();
    virtual bool IsComplex() const { return false; }
    virtual bool IsComplete() const { return true; }
    virtual int32_t GetAnimation() const { return 0; }
    virtual int32_t GetAnimationVariant() const { return 0; }
    // The graphic-object row shown, -1 for none.
    virtual int32_t GetGraphicObject() const;
    virtual int32_t GetHitPoints() const { return -1; }
    virtual int32_t GetTileX() const;
    virtual int32_t GetTileY() const;
    virtual float GetHeading() const { return 0.0f; }
    virtual long Save(FSFile& file) const;
    virtual long LoadFields(FSFile& file);
    virtual long RepairPointers(RTSWorld& world);

    // Drops one reference; the last clears the image and frees it.
    void ReleaseReference();

    ZVUnit* GetUnit() const { return mUnit; }
    RTSPlayer* GetPlayer() const { return mPlayer; }
    ZVTile* GetAnchorTile() const { return mAnchor; }
    void SetAnchorTile(ZVTile* tile) { mAnchor = tile; }
    int16_t mRenderSlot = -1;

protected:
    ~ZVDoppelganger() override = default;
    // The graphic object of the unit owner's current class values.
    static int32_t CurrentGraphicObjectOf(const ZVUnit* unit);

    ZVTile* mAnchor = nullptr;
    ZVUnit* mUnit = nullptr;
    RTSPlayer* mPlayer = nullptr;
    // Between a load and its repair: the saved ids.
    uint32_t mSavedUnitId = 0;
    uint32_t mSavedPlayer = 0;
    int32_t mGraphicObjectInUse = -1; // the use this image holds
};

// The maker of full units' images (ZVComplexDoppelganger.cpp).
ZVDoppelganger* ZVMakeComplexDoppelganger();

// What the rules ask of the rest of the game.
struct ZVDoppelgangerServices {
    bool mScenarioEditor = false;
    bool (*mIsComputerPlayer)(const RTSPlayer*) = nullptr;
    bool (*mIsStealthedFrom)(const ZVUnit*, const RTSPlayer*) = nullptr;
    // Makes a complex image (a snapshot); null: plain images stand in.
    ZVDoppelganger* (*mMakeComplex)() = &ZVMakeComplexDoppelganger;
    // The world's player of a saved player number.
    RTSPlayer* (*mPlayerByNumber)(uint32_t) = nullptr;
};

class ZVDoppelgangerManager {
public:
    ZVDoppelgangerServices mServices;

    // A player lost sight of the tile at (x, y): images of the units there.
    void RecordImagesAtTile(ZVMap& map, int32_t x, int32_t y, RTSPlayer* player);
    // A player sees the tile again: its images there are taken off their
    // footprints and released.
    void RemovePlayerImagesAt(ZVMap& map, int32_t x, int32_t y, RTSPlayer* player);
    void RemoveImagesAt(ZVMap& map, int32_t x, int32_t y);
    void RemoveAllImagesOfPlayer(ZVMap& map, RTSPlayer* player);
    bool IsFootprintUnseen(ZVMap& map, const ZVUnit& unit, const RTSPlayer* player) const;

    ZVDoppelganger* FindImage(const ZVTile* tile, const ZVUnit* unit, const RTSPlayer* player) const;
    bool HasImage(const ZVTile* tile, const ZVUnit* unit, const RTSPlayer* player) const
    {
        return FindImage(tile, unit, player) != nullptr;
    }
    bool HasImageOfUnit(const ZVTile* tile, const ZVUnit* unit) const;
    ZVDoppelganger* AllocateImage(bool complex);
    void AddImageToFootprint(ZVMap& map, ZVDoppelganger* image, int32_t x, int32_t y);
    void RemoveImageFromFootprint(ZVMap& map, ZVDoppelganger* image, int32_t x, int32_t y);

    // A tile's images in their saved form, and back. Loaded images wait in
    // the repair queue; RepairImages resolves them, drops the ones that
    // fail and goes on, and returns the number dropped.
    long SaveTileImages(const ZVTile& tile, FSFile& file) const;
    long LoadTileImages(ZVTile& tile, FSFile& file);
    uint32_t RepairImages(ZVMap& map, RTSWorld& world);
    // A load that failed releases the images it queued, unrepaired; returns
    // their number.
    uint32_t DiscardQueuedImages();
    size_t GetQueuedImageCount() const { return mRepairQueue.size(); }

private:
    std::vector<ZVDoppelganger*> mRepairQueue;
};

extern ZVDoppelgangerManager gDoppelgangerManager;
