// Rebuilding a player's tech tree in place (after the scenario editor
// changed its civilisation or epochs).

#include <set>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerPowers.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The saved-game version the tree's record is written and read in.
constexpr uint32_t kRecordMajor = 2, kRecordMinor = 22;

// Null for a null unit and for one that is not a ZVUnit, so callers can walk a mixed unit list and
// skip on null.
const ZVUnitClass* ClassOf(const RTSUnit* unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    return simple != nullptr ? simple->GetClass() : nullptr;
}

// Unit kinds that hold resources but are never revealed this way.
constexpr int32_t kHiddenResourceKindA = 6, kHiddenResourceKindB = 22;

// A unit the reveal shows: it holds a resource and is neither a building
// nor of the two hidden kinds.
bool ShowsResource(const RTSUnit* unit)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(unit);
    const ZVUnitClass* c = simple != nullptr ? simple->GetClass() : nullptr;
    return c != nullptr && simple->mResourceType != 0 && c->mKind != kHiddenResourceKindA &&
           c->mKind != kHiddenResourceKindB && !c->IsBuilding();
}

void AppendDisc(const RTSUnit& unit, float radius, ZVTileList& tiles)
{
    const auto* simple = dynamic_cast<const ZVUnit*>(&unit);
    if (simple == nullptr) return;
    float x = 0.0f, y = 0.0f;
    simple->GetPosition2D(x, y);
    ZVUUCollectTilesInRadius(x, y, radius, tiles);
}

} // namespace

// Throws away the player's research state in favour of a copy of the template; without a template
// nothing changes. RebuildTechTree saves the old tree before it calls this.
void ZVPlayer::ResetTechTree()
{
    const ZVTechTree* source = ZVGetTechTreeTemplate();
    if (source == nullptr) return;
    if (mTechTree == nullptr) mTechTree = std::make_unique<ZVTechTree>();
    mTechTree->CopyFrom(*source);
    // Set after the copy, so that the tree ends up with this player's number and owner whatever
    // CopyFrom brought along.
    mTechTree->SetPlayerNumber(GetPlayerNumber());
    mTechTree->SetOwner(this);
    // Back to the defaults of ZVTechTreeOwner::Values, so that effects of the discarded tree do
    // not linger in them.
    mValues.mEffectFlag = 0;
    mValues.mPopulationBonusB = 0;
    mValues.mResearchTimeFactor = 1.0f;
    mValues.mRateD = 0.4f;
    mAIProfile = 6;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        const ZVUnitClass* c = ClassOf(unit);
        // Full units go back to the node of their class; other units are passed over.
        if (full != nullptr && c != nullptr) full->mTechTreeNodeId = c->mTechNodeId;
    }
}

// Writes the present tree to a memory record, replaces the tree with a fresh template copy and
// loads the record over it. The units' media and data references are given back before the change
// and taken again after it.
void ZVPlayer::RebuildTechTree(uint8_t keepTemplate)
{
    if (mTechTree == nullptr || ZVGetTechTreeTemplate() == nullptr) return;
    // Copied out now because ResetTechTree overwrites the tree; the range is put back once the
    // record is loaded.
    const int32_t start = mTechTree->mStartEpoch, end = mTechTree->mEndEpoch;
    FSMemoryFile file(1000, true, 1);

    // Every class the units use keeps one more media reference for the
    // whole rebuild, so nothing is unloaded and loaded again.
    std::set<int32_t> held;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (const ZVUnitClass* c = ClassOf(unit)) held.insert(c->mId);
    // One reference for each class, however many units use it. With three units the units' own
    // count of 3 goes to 4, then 1 after the release, 4 after the new acquire and 3 at the end, so
    // it never touches zero.
    for (int32_t id : held) AcquireUnitClassMedia(id);

    // Both directions read the class afresh, so a unit whose class changed in between takes
    // references to its new class. Data is counted only for full units whose construction is
    // complete, media for every unit with a class.
    auto forEachUnit = [this](bool acquire) {
        for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            const ZVUnitClass* c = ClassOf(unit);
            if (c == nullptr) continue;
            const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
            const bool complete = full != nullptr && full->mConstructionComplete == 1;
            if (acquire) {
                AcquireUnitClassMedia(c->mId);
                if (complete) AcquireUnitClassData(c->mId);
            } else {
                ReleaseUnitClassMedia(c->mId);
                if (complete) ReleaseUnitClassData(c->mId);
            }
        }
    };
    forEachUnit(false);

    const int32_t civilisation = mTechTree->mCivilisation;
    // Must come before the first ChangeCivilization and the reset, while the tree still holds the
    // player's own state.
    const long saved = mTechTree->Save(kRecordMajor, kRecordMinor, file);
    // Player number 0 skips all three civilisation steps but still gets its tree rebuilt.
    const bool player = GetPlayerNumber() != 0;
    if (player) ChangeCivilization(civilisation, 0, true, false);
    if (ZVGetPowerServices().mWithdrawKind4Bonus) ZVGetPowerServices().mWithdrawKind4Bonus();
    ResetTechTree();
    if (player) ChangeCivilization(civilisation, 0, false, false);
    RescaleUnitsToUpgrades();

    // A record that could not be written is not read back: the tree stays
    // the fresh copy.
    if (saved == 0 && file.SetPosition(0, 0, false) == 0 && mTechTree->Load(kRecordMajor, kRecordMinor, file) == 0) {
        mTechTree->SetEpochRange(start, end);
        mTechTree->Initialise(true, keepTemplate == 0, true, true);
    }
    if (player) ChangeCivilization(civilisation, 1, false, true);
    forEachUnit(true);
    // Given back last, when the units hold their own references again.
    for (int32_t id : held) ReleaseUnitClassMedia(id);
}

// With byUnit set, id is a single unit, whoever owns it; otherwise id is a unit class, and each of
// this player's units of that class standing on a tile gets a disc.
void ZVPlayer::RevealResourcesAround(uint8_t byUnit, float radius, int32_t id)
{
    ZVMap* map = gWorld.GetGameMap();
    if (map == nullptr) return;
    ZVTileList tiles;
    if (byUnit != 0) {
        if (const RTSUnit* unit = gWorld.GetUnit(uint32_t(id))) AppendDisc(*unit, radius, tiles);
    } else {
        for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            const ZVUnitClass* c = ClassOf(unit);
            if (c != nullptr && c->mId == id && unit->GetTile() != nullptr) AppendDisc(*unit, radius, tiles);
        }
    }
    GETerrainMesh* mesh = map->GetTerrainMesh();
    for (const ZVTilePoint& p : tiles) {
        // A disc near the map's edge can reach below zero, and -1 would become a huge number in
        // the unsigned cast that follows.
        if (p.x < 0 || p.y < 0) continue;
        const auto x = static_cast<unsigned long>(p.x), y = static_cast<unsigned long>(p.y);
        RTSTile* tile = map->GetTileAt(x, y);
        if (tile == nullptr || !mesh->GetIsValidTile(x, y)) continue;
        // Over a copy: the sight changes refresh the tile's remembered images.
        std::vector<RTSUnit*> standing;
        for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext)
            if (node->mUnit != nullptr) standing.push_back(node->mUnit);
        for (RTSUnit* unit : standing) {
            if (!ShowsResource(unit)) continue;
            // Display work, needed only on the machine whose player is looking.
            if (IsLocalPlayer()) {
                map->UpdateTileTexture(x, y);
                mesh->DereferenceVertex(x, y);
            }
            // Sight is given and taken back at once: the player's vision count ends where it was,
            // but the tile's remembered images have been refreshed with the resource on it.
            AddOwnVisionAtTile(tile, p.x, p.y);
            RemoveOwnVisionAtTile(tile, p.x, p.y);
        }
    }
    if (gMiniMap != nullptr) gMiniMap->RebuildTexture();
}

void ZVPlayer::RevealResourcesAroundUnitSet(float radius, int32_t unitSet)
{
    // The negative test comes first, since the cast would turn -1 into a large index.
    if (unitSet < 0 || uint32_t(unitSet) >= gUnitSetManager.GetUnitSetCount()) return;
    // Ids are gathered before any reveal, so the unit list is not walked while sight changes run.
    // Each reveal looks its unit up again and does nothing if it is gone.
    std::vector<uint32_t> ids;
    for (RTSUnit* unit = GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        const ZVUnitClass* c = ClassOf(unit);
        if (c != nullptr && c->mId >= 0 && ZVIsUnitInUnitSet(uint32_t(c->mId), uint32_t(unitSet)))
            ids.push_back(unit->GetID());
    }
    for (uint32_t id : ids) {
        RevealResourcesAround(1, radius, int32_t(id));
        // Each ally runs the reveal itself, so the sight and the local display test are the ally's
        // own. Numbers without a ZVPlayer are skipped, and the alliance is asked from this
        // player's side.
        for (uint32_t number = 1; number <= 15; ++number) {
            auto* other = dynamic_cast<ZVPlayer*>(gWorld.FindPlayerByNumber(int8_t(number)));
            if (other != nullptr && IsAlliedWith(other)) other->RevealResourcesAround(1, radius, int32_t(id));
        }
    }
}
