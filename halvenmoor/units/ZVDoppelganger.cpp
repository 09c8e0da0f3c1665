/*
 * Makes, hangs, removes, saves and reloads the images that tiles keep for players. Recording
 * filters the units on a tile, allocates an image for those that pass and lists it on the tiles of
 * the unit's footprint; removal works the same footprint out again from the image's unit. An image
 * lives on counted references, one from its allocation and one for each tile that lists it.
 * Loading has two stages: LoadTileImages queues images that know only saved ids, then RepairImages
 * resolves and hangs them or DiscardQueuedImages releases them. The function pointers in mServices
 * may be null and are checked before use.
 */
#include "halvenmoor/units/ZVDoppelganger.h"

#include "corvane/file/FSFile.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"

ZVDoppelgangerManager gDoppelgangerManager;

namespace {

constexpr long kBadData = 9;

// A negative row means no graphic object and is turned away before the cast, since -1 as size_t
// becomes a huge index. Each take needs one matching GiveUse on the same row.
void TakeUse(int32_t graphicObject)
{
    if (graphicObject < 0) return;
    if (ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(size_t(graphicObject))) media->Load();
}

void GiveUse(int32_t graphicObject)
{
    if (graphicObject < 0) return;
    if (ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(size_t(graphicObject))) media->Unload();
}

// The footprint's edge in tiles, never below 1: a missing class or a tile size of 0 gives 1, so
// the footprint loops visit at least one position.
int32_t Side(const ZVUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr && c->mTileSize > 1 ? c->mTileSize : 1;
}

// Negative coordinates are refused before the cast would wrap them to large values. This also
// turns the -10000 of an image without a unit into no tile.
ZVTile* TileOf(ZVMap& map, int32_t x, int32_t y)
{
    return x < 0 || y < 0 ? nullptr : map.GetGameTileAt((unsigned long)x, (unsigned long)y);
}

} // namespace

// ---- the image ----

int32_t ZVDoppelganger::CurrentGraphicObjectOf(const ZVUnit* unit)
{
    if (unit == nullptr) return -1;
    int32_t effect = -1;
    // When the unit has stats they decide alone, even if their effect is negative; the class's
    // effect is read only without them.
    if (const ZVUnitClassUpgrade* stats = unit->GetStats())
        effect = stats->mGraphicEffect;
    else if (const ZVUnitClass* c = unit->GetClass())
        effect = c->mGraphicEffect;
    ZVGraphicEffectEntry entry;
    if (effect < 0 || !ZVGraphicEffect::GetGraphicEffect(size_t(effect), entry)) return -1;
    return entry.mGraphicObject;
}

// Expects an image that holds nothing: mUnit and the graphic row are overwritten without being
// given back, so an image in use must go through Clear first.
void ZVDoppelganger::Initialize(ZVUnit* unit, RTSPlayer* player, ZVTile* anchor)
{
    mRenderSlot = -1;
    mPlayer = player;
    mUnit = unit;
    if (unit != nullptr) unit->Reference();
    mAnchor = anchor;
    // The row is remembered because the unit's current graphic object can change later; Clear must
    // give back the row that was taken, not the one the unit shows by then.
    mGraphicObjectInUse = CurrentGraphicObjectOf(unit);
    TakeUse(mGraphicObjectInUse);
}

void ZVDoppelganger::Clear()
{
    // An image still waiting for repair has no unit and has taken nothing, so it only resets its
    // fields.
    if (mUnit != nullptr) {
        GiveUse(mGraphicObjectInUse);
        mUnit->ReleaseReference();
    }
    mGraphicObjectInUse = -1;
    mUnit = nullptr;
    mPlayer = nullptr;
    mAnchor = nullptr;
    mSavedUnitId = mSavedPlayer = 0;
    mRenderSlot = -1;
}

void ZVDoppelganger::ReleaseReference()
{
    if (GetReferenceCount() > 1) {
        Dereference();
        return;
    }
    // Clear has to come before the last Dereference, which frees the object, because it still
    // needs mUnit and the remembered row.
    Clear();
    Dereference();
}

int32_t ZVDoppelganger::GetGraphicObject() const { return CurrentGraphicObjectOf(mUnit); }
int32_t ZVDoppelganger::GetTileX() const { return mUnit != nullptr ? mUnit->GetTileX() : -10000; }
int32_t ZVDoppelganger::GetTileY() const { return mUnit != nullptr ? mUnit->GetTileY() : -10000; }

// A plain image takes 1 + 4 + 4 = 9 bytes. Each write runs only while result is 0, so the caller
// gets the first error. A missing unit or player is written as 0.
long ZVDoppelganger::Save(FSFile& file) const
{
    long result = file.Write(static_cast<unsigned char>(IsComplex() ? 1 : 0));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mUnit != nullptr ? mUnit->GetID() : 0));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mPlayer != nullptr ? mPlayer->GetPlayerNumber() : 0));
    return result;
}

// The kind byte is not read here: LoadTileImages has already used it to choose which image to
// allocate. The saved ids change only after both reads succeed.
long ZVDoppelganger::LoadFields(FSFile& file)
{
    unsigned int id = 0;
    unsigned int player = 0;
    long result = file.Read(id);
    if (result == 0) result = file.Read(player);
    if (result != 0) return result;
    mSavedUnitId = id;
    mSavedPlayer = player;
    mRenderSlot = -1;
    return 0;
}

long ZVDoppelganger::RepairPointers(RTSWorld& world)
{
    // Nothing is taken until every id resolves.
    auto* unit = dynamic_cast<ZVUnit*>(world.GetUnit(mSavedUnitId));
    const ZVDoppelgangerServices& services = gDoppelgangerManager.mServices;
    // With no lookup installed the player stays null, and the image fails its repair.
    RTSPlayer* player = services.mPlayerByNumber != nullptr ? services.mPlayerByNumber(mSavedPlayer) : nullptr;
    if (unit == nullptr || player == nullptr ||
        (services.mIsComputerPlayer != nullptr && services.mIsComputerPlayer(player)))
        return kBadData;
    // The unit's graphic object needs no media: an image is recorded without
    // them (a game that draws nothing has none) and must come back alike.
    Initialize(unit, player, mAnchor);
    return 0;
}

// ---- the manager ----

ZVDoppelganger* ZVDoppelgangerManager::AllocateImage(bool complex)
{
    if (complex && mServices.mMakeComplex != nullptr) return mServices.mMakeComplex();
    return new ZVDoppelganger(); // born with the allocation's reference
}

ZVDoppelganger* ZVDoppelgangerManager::FindImage(const ZVTile* tile, const ZVUnit* unit, const RTSPlayer* player) const
{
    if (tile == nullptr) return nullptr;
    for (ZVDoppelganger* image : tile->GetDoppelgangers())
        if (image->GetPlayer() == player && image->GetUnit() == unit) return image;
    return nullptr;
}

bool ZVDoppelgangerManager::HasImageOfUnit(const ZVTile* tile, const ZVUnit* unit) const
{
    if (tile == nullptr) return false;
    for (ZVDoppelganger* image : tile->GetDoppelgangers())
        if (image->GetUnit() == unit) return true;
    return false;
}

// Each tile that lists the image gets its own reference. A unit of side 2 with all its tiles
// present gives 4, and the allocation's makes 5.
void ZVDoppelgangerManager::AddImageToFootprint(ZVMap& map, ZVDoppelganger* image, int32_t x, int32_t y)
{
    const int32_t side = image->GetUnit() != nullptr ? Side(*image->GetUnit()) : 1;
    for (int32_t tx = x; tx < x + side; ++tx)
        for (int32_t ty = y; ty < y + side; ++ty)
            if (ZVTile* tile = TileOf(map, tx, ty)) {
                image->Reference();
                tile->AddDoppelganger(image);
            }
}

// Releases a reference only for a tile that really lists the image, so tiles skipped when it was
// added do no harm to the count. The caller must hold a reference across the call, and the image
// must still have its unit, which gives the side.
void ZVDoppelgangerManager::RemoveImageFromFootprint(ZVMap& map, ZVDoppelganger* image, int32_t x, int32_t y)
{
    const int32_t side = image->GetUnit() != nullptr ? Side(*image->GetUnit()) : 1;
    for (int32_t tx = x; tx < x + side; ++tx)
        for (int32_t ty = y; ty < y + side; ++ty) {
            ZVTile* tile = TileOf(map, tx, ty);
            if (tile == nullptr) continue;
            const auto& images = tile->GetDoppelgangers();
            if (std::find(images.begin(), images.end(), image) == images.end()) continue;
            tile->RemoveDoppelganger(image);
            image->ReleaseReference();
        }
}

bool ZVDoppelgangerManager::IsFootprintUnseen(ZVMap& map, const ZVUnit& unit, const RTSPlayer* player) const
{
    // A computer player gets false here, which keeps RecordImagesAtTile from making images for it.
    if (mServices.mIsComputerPlayer != nullptr && mServices.mIsComputerPlayer(player)) return false;
    const ZVUnitClass* c = unit.GetClass();
    int32_t side = Side(unit);
    int32_t x0 = unit.GetTileX();
    int32_t y0 = unit.GetTileY();
    // For such a class one tile decides: a unit at (10, 20) is judged by tile (11, 21) alone.
    if (c != nullptr && c->mClassFlags.Test(53) && side == 2) {
        ++x0;
        ++y0;
        side = 1;
    }
    const uint32_t slot = RTSPlayerSlot(player);
    for (int32_t x = x0; x < x0 + side; ++x)
        for (int32_t y = y0; y < y0 + side; ++y) {
            const ZVTile* tile = TileOf(map, x, y);
            // A count of 1 still passes as unseen. A missing tile fails the whole footprint.
            if (tile == nullptr || tile->GetVisibilityCount(slot) > 1) return false;
        }
    return true;
}

void ZVDoppelgangerManager::RecordImagesAtTile(ZVMap& map, int32_t x, int32_t y, RTSPlayer* player)
{
    ZVTile* tile = TileOf(map, x, y);
    if (tile == nullptr || tile->GetUnitList() == nullptr || mServices.mScenarioEditor) return;
    if (tile->GetVisibilityCount(RTSPlayerSlot(player)) > 1) return;
    // Units are gathered first and images made afterwards, so each unit is judged before this call
    // hangs anything.
    std::vector<ZVUnit*> qualifying;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        auto* unit = dynamic_cast<ZVUnit*>(node->mUnit);
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        const ZVUnitClass& c = *unit->GetClass();
        if (c.mAnimalValue != 1000) continue;
        const bool stealthed = mServices.mIsStealthedFrom != nullptr && mServices.mIsStealthedFrom(unit, player);
        // Two ways to qualify: a class with mDbByte754 set, unless the unit is stealthed from this
        // player, or class flag 31 on a unit the player owns, stealthed or not.
        if (!((c.mDbByte754 != 0 && !stealthed) || (c.mClassFlags.Test(31) && unit->GetOwner() == player))) continue;
        if (c.mKind != 0 && c.mKind != 1 && unit->mHitPoints < 1) continue;
        ZVTile* own = TileOf(map, unit->GetTileX(), unit->GetTileY());
        // The search for an existing image uses the unit's own tile, not (x, y). A unit of side 2
        // that got its image when one tile went dark gets no second one when the next tile does.
        if (HasImage(own, unit, player) || !IsFootprintUnseen(map, *unit, player)) continue;
        if (c.mUnitScale < 0.0f || own == nullptr) continue;
        qualifying.push_back(unit);
    }
    for (ZVUnit* unit : qualifying) {
        const bool complex = unit->GetComplexUnit() != nullptr || Side(*unit) >= 2;
        ZVDoppelganger* image = AllocateImage(complex);
        ZVTile* own = TileOf(map, unit->GetTileX(), unit->GetTileY());
        image->Initialize(unit, player, own);
        AddImageToFootprint(map, image, unit->GetTileX(), unit->GetTileY());
    }
}

void ZVDoppelgangerManager::RemovePlayerImagesAt(ZVMap& map, int32_t x, int32_t y, RTSPlayer* player)
{
    ZVTile* tile = TileOf(map, x, y);
    if (tile == nullptr) return;
    // The index moves only past images that stay, because a removal shortens the list.
    for (size_t i = 0; i < tile->GetDoppelgangers().size();) {
        ZVDoppelganger* image = tile->GetDoppelgangers()[i];
        if (player != nullptr && image->GetPlayer() != player) {
            ++i;
            continue;
        }
        // The footprint starts at the unit's own tile.
        const int32_t ax = image->GetUnit() != nullptr ? image->GetTileX() : x;
        const int32_t ay = image->GetUnit() != nullptr ? image->GetTileY() : y;
        // For side 2 the hold raises 5 references to 6, the footprint gives back 4, and the last
        // two releases below take the count to 0 and free the image.
        image->Reference(); // held while it leaves its tiles
        RemoveImageFromFootprint(map, image, ax, ay);
        const auto& images = tile->GetDoppelgangers();
        // This tile must not list the image any longer, or the loop would meet a freed image at
        // the same index.
        if (std::find(images.begin(), images.end(), image) != images.end()) {
            tile->RemoveDoppelganger(image); // a tile off its footprint
            image->ReleaseReference();
        }
        image->ReleaseReference(); // the hold
        image->ReleaseReference(); // the allocation's own reference
    }
}

void ZVDoppelgangerManager::RemoveImagesAt(ZVMap& map, int32_t x, int32_t y) { RemovePlayerImagesAt(map, x, y, nullptr); }

void ZVDoppelgangerManager::RemoveAllImagesOfPlayer(ZVMap& map, RTSPlayer* player)
{
    const int32_t side = int32_t(map.GetWidth());
    for (int32_t x = 0; x < side; ++x)
        for (int32_t y = 0; y < side; ++y) {
            ZVTile* tile = TileOf(map, x, y);
            if (tile == nullptr) continue;
            for (size_t i = 0; i < tile->GetDoppelgangers().size();) {
                ZVDoppelganger* image = tile->GetDoppelgangers()[i];
                // Matches the images this player keeps and also those other players keep of units
                // this player owns.
                const bool mine = image->GetPlayer() == player ||
                                  (image->GetUnit() != nullptr && image->GetUnit()->GetOwner() == player);
                // An image hung on several tiles is handled once, at its anchor.
                const bool anchored = image->GetAnchorTile() == nullptr || image->GetAnchorTile() == tile;
                if (!mine || !anchored) {
                    ++i;
                    continue;
                }
                const size_t before = tile->GetDoppelgangers().size();
                RemovePlayerImagesAt(map, x, y, image->GetPlayer());
                // If the list kept its length, stepping on stops the loop from retrying the same
                // image forever.
                if (tile->GetDoppelgangers().size() == before) ++i;
            }
        }
}

long ZVDoppelgangerManager::SaveTileImages(const ZVTile& tile, FSFile& file) const
{
    // Filtering comes before the count is written, so the count equals the records that follow. An
    // image hung on four tiles is written only by its anchor.
    std::vector<const ZVDoppelganger*> saved;
    for (const ZVDoppelganger* image : tile.GetDoppelgangers())
        if (image->GetUnit() != nullptr && image->GetUnit()->GetIsValid() &&
            (image->GetAnchorTile() == nullptr || image->GetAnchorTile() == &tile))
            saved.push_back(image);
    long result = file.Write(static_cast<unsigned int>(saved.size()));
    for (const ZVDoppelganger* image : saved)
        if (result == 0) result = image->Save(file);
    return result;
}

// The queue takes over the allocation's reference of each image read. On an error the image in
// hand is released here, while those queued earlier stay until DiscardQueuedImages or RepairImages
// runs.
long ZVDoppelgangerManager::LoadTileImages(ZVTile& tile, FSFile& file)
{
    unsigned int count = 0;
    long result = file.Read(count);
    // Each image takes at least nine bytes; no more than a tile can hold.
    if (result == 0 && count > 4096) result = kBadData;
    for (unsigned int i = 0; i < count && result == 0; ++i) {
        unsigned char kind = 0;
        result = file.Read(kind);
        if (result != 0) break;
        if (kind > 1) {
            result = kBadData;
            break;
        }
        ZVDoppelganger* image = AllocateImage(kind == 1);
        result = image->LoadFields(file);
        if (result != 0) {
            image->ReleaseReference();
            break;
        }
        // The anchor is not in the saved fields: it is the tile being loaded, and RepairPointers
        // hands it on to Initialize.
        image->SetAnchorTile(&tile);
        mRepairQueue.push_back(image);
    }
    return result;
}

uint32_t ZVDoppelgangerManager::DiscardQueuedImages()
{
    std::vector<ZVDoppelganger*> queue;
    queue.swap(mRepairQueue);
    for (ZVDoppelganger* image : queue) image->ReleaseReference();
    return static_cast<uint32_t>(queue.size());
}

// Call this once units and players can be found by their ids, since an image that fails to resolve
// is dropped and not queued again.
uint32_t ZVDoppelgangerManager::RepairImages(ZVMap& map, RTSWorld& world)
{
    uint32_t dropped = 0;
    std::vector<ZVDoppelganger*> queue;
    queue.swap(mRepairQueue);
    for (ZVDoppelganger* image : queue) {
        if (image->RepairPointers(world) != 0) {
            ++dropped;
            image->ReleaseReference();
            continue;
        }
        ZVTile* anchor = image->GetAnchorTile();
        if (image->IsComplex()) {
            if (!HasImage(TileOf(map, image->GetTileX(), image->GetTileY()), image->GetUnit(), image->GetPlayer()))
                AddImageToFootprint(map, image, image->GetTileX(), image->GetTileY());
        } else if (anchor != nullptr) {
            // The tile's entry needs a reference beside the allocation's; RemovePlayerImagesAt
            // later releases both.
            image->Reference();
            anchor->AddDoppelganger(image);
        }
    }
    return dropped;
}
