/*
 * Turns raw table records into typed entries by reading fields at fixed byte offsets, and manages
 * the textures of the terrains. The readers fetch a record by table and position and report a
 * missing one by their result, so callers can walk from 0 to the count and skip gaps. Graphic
 * objects are also grouped by effect kind, which has to be done before the groups are asked for.
 * Terrain uses are counted with or without a texture context; setting a context loads the textures
 * of the terrains already counted, and clearing it releases textures but keeps counts.
 */
#include "halvenmoor/tables/ZVMediaTables.h"

#include <cmath>
#include <mutex>

#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GETextureSet.h"
#include "corvane/util/UResourceFile.h"
#include "corvane/util/UWideString.h"

namespace {

ZVTableEntry Entry(int32_t taskId, size_t index) { return ZVGetTableEntry(taskId, index); }
size_t Count(int32_t taskId) { return ZVGetTableCount(taskId); }

// The ids under which the tables are looked up. They have to match the ids the tables are
// registered with.
constexpr int32_t kMusic = 1;
constexpr int32_t kGraphics = 3;
constexpr int32_t kSounds = 4;
constexpr int32_t kButtons = 5;
constexpr int32_t kTerrain = 12;
constexpr int32_t kTerrainType = 14;
constexpr int32_t kGfxEffects = 18;
constexpr int32_t kBehavior = 26;
constexpr int32_t kCliffs = 33;
constexpr int32_t kEffectNames = 38;

// Guards sGroups only; the records are read without it.
std::mutex sGroupsLock;
std::vector<std::vector<size_t>> sGroups;

// Turns a link that leaves the table into -1, so that code following links needs only a test for
// negative. With 50 records, 49 stays and 50 becomes -1. The linked record may still be missing.
int32_t Link(int32_t index, size_t count) { return index >= 0 && size_t(index) < count ? index : -1; }

} // namespace

size_t ZVGraphicObject::GetCount() { return Count(kGraphics); }

// The offsets are the record's layout: the name fills 104 bytes from 100, so the next field starts
// at 204.
bool ZVGraphicObject::GetGraphicObject(size_t index, ZVGraphicObjectEntry& out)
{
    const ZVTableEntry entry = Entry(kGraphics, index);
    if (!entry) return false;
    out.mName = entry->GetText(100, 104);
    // ZVGraphicObjectMedia loads nothing for an empty name, so a nameless record gets this one and
    // still shows something if the loader knows it.
    if (out.mName.empty()) out.mName = "StandIn";
    out.mDescriptorCount = entry->GetInt(204);
    out.mVisible = entry->GetByte(208);
    out.mEffectKind = entry->GetInt(784);
    return true;
}

// Needs to run again after the graphic object table changes, since the groups hold positions in
// it. They are built aside and exchanged under the lock, so a reader sees either the old groups or
// the new ones.
void ZVGraphicObject::GroupByEffectKind()
{
    std::vector<std::vector<size_t>> groups(kEffectKinds);
    ZVDatabaseTable* table = ZVGetTable(kGraphics);
    const std::vector<ZVTableEntry> entries = table != nullptr ? table->GetAll() : std::vector<ZVTableEntry>();
    for (size_t i = 0; i < entries.size(); ++i) {
        // A missing record is skipped but still uses up its position, so the stored numbers work
        // as indexes for GetGraphicObject.
        if (!entries[i]) continue;
        const int32_t kind = entries[i]->GetInt(784);
        // A kind outside 0 to kEffectKinds - 1 joins no group, so such an object is found only by
        // its position.
        if (kind >= 0 && kind < kEffectKinds) groups[size_t(kind)].push_back(i);
    }
    std::lock_guard lock(sGroupsLock);
    sGroups = std::move(groups);
}

// Returns a copy, so the caller can load media while going through it without holding the lock.
// Before the first grouping the result is empty for every kind.
std::vector<size_t> ZVGraphicObject::GetObjectsOfKind(int32_t kind)
{
    std::lock_guard lock(sGroupsLock);
    if (kind < 0 || size_t(kind) >= sGroups.size()) return {};
    return sGroups[size_t(kind)];
}

size_t ZVGraphicEffect::GetCount() { return Count(kGfxEffects); }

bool ZVGraphicEffect::GetGraphicEffect(size_t index, ZVGraphicEffectEntry& out)
{
    const ZVTableEntry entry = Entry(kGfxEffects, index);
    if (!entry) return false;
    const size_t count = GetCount();
    out.mId = entry->GetInt(104);
    out.mEffectKind = entry->GetInt(108);
    const int32_t graphic = entry->GetInt(116);
    ZVGraphicObjectEntry object;
    // -1 tells the effect loader to use all objects of the effect's kind. A link to a missing
    // record becomes -1 as well, so such an effect also falls back to its kind.
    out.mGraphicObject = graphic >= 0 && ZVGraphicObject::GetGraphicObject(size_t(graphic), object) ? graphic : -1;
    out.mFirstChild = Link(entry->GetInt(156), count);
    out.mSecondChild = Link(entry->GetInt(160), count);
    out.mNext = Link(entry->GetInt(164), count);
    // Twelve integers from 172 to 219; the flags follow directly at 220.
    for (size_t i = 0; i < 12; ++i) out.mParameters[i] = entry->GetInt(uint32_t(172 + 4 * i));
    out.mValueD = entry->GetInt(112);
    out.mValueB = entry->GetInt(120);
    out.mValueA = entry->GetInt(124);
    out.mValueC = entry->GetInt(128);
    // Two runs of three: mValuesF at 132, 136 and 140, then mValuesE at 144, 148 and 152, just
    // before the first child link at 156.
    for (size_t i = 0; i < 3; ++i) {
        out.mValuesF[i] = entry->GetInt(uint32_t(132 + 4 * i));
        out.mValuesE[i] = entry->GetInt(uint32_t(144 + 4 * i));
    }
    out.mValueG = entry->GetInt(168);
    out.mValueI = entry->GetInt(228);
    // Flags 1 and 2 at 220 and 221, flag 4 at 222, flag 5 at 223, flag 3 at 224.
    out.mFlags[0] = entry->GetByte(220);
    out.mFlags[1] = entry->GetByte(221);
    out.mFlags[3] = entry->GetByte(222);
    out.mFlags[4] = entry->GetByte(223);
    out.mFlags[2] = entry->GetByte(224);
    return true;
}

// Reads the whole table on each call and keeps nothing, unlike the prepared groups of graphic
// objects, so it is always current but costs one pass.
std::vector<size_t> ZVGraphicEffect::GetEffectsOfKind(int32_t kind)
{
    std::vector<size_t> found;
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        const ZVTableEntry entry = Entry(kGfxEffects, i);
        if (entry && entry->GetInt(108) == kind) found.push_back(i);
    }
    return found;
}

size_t ZVSoundObject::GetCount() { return Count(kSounds); }

bool ZVSoundObject::GetSoundObject(size_t index, ZVSoundObjectEntry& out)
{
    const ZVTableEntry entry = Entry(kSounds, index);
    if (!entry) return false;
    const std::string path = static_cast<const char*>(entry->mStrings.at(0));
    const size_t slash = path.find('\\');
    out.mName = slash == std::string::npos ? path : path.substr(slash + 1);
    out.mDefinition = entry->GetText(100, 108);
    for (size_t i = 0; i < 3; ++i) out.mValues[i] = entry->GetInt(uint32_t(208 + 4 * i));
    out.mPlay = entry->GetByte(220);
    // The record holds a percentage: 75 becomes 0.75.
    out.mVolume = float(entry->GetInt(224)) * 0.01f;
    return true;
}

size_t ZVMusicObject::GetCount() { return Count(kMusic); }

bool ZVMusicObject::GetMusicObject(size_t index, ZVMusicObjectEntry& out)
{
    const ZVTableEntry entry = Entry(kMusic, index);
    if (!entry) return false;
    out.mId = entry->GetInt(4);
    out.mName = entry->GetText(8, 100);
    out.mScript = entry->GetText(108, 52);
    // Bytes 181 to 194, one for each of the stages 0 to 13. Byte 195 follows as the flag for all
    // levels.
    for (size_t i = 0; i < 14; ++i) out.mStages[i] = entry->GetByte(uint32_t(181 + i));
    const bool all = entry->GetByte(195) != 0;
    // Level 1 is read from byte 196 and level 11 from byte 206. The flag at 195 overrides them
    // all. Place 0 is not written, as levels start at 1.
    for (size_t level = 1; level <= 11; ++level) out.mLevels[level] = all ? 1 : entry->GetByte(uint32_t(195 + level));
    for (size_t i = 0; i < 4; ++i) out.mValues[i] = entry->GetInt(uint32_t(160 + 4 * i));
    return true;
}

// Missing records are left out, so a name's place in the result need not be its position in the
// table.
std::vector<std::string> ZVDNewGfxEffects::GetNames()
{
    std::vector<std::string> names;
    ZVDatabaseTable* table = ZVGetTable(kEffectNames);
    if (table == nullptr) return names;
    for (const ZVTableEntry& entry : table->GetAll())
        if (entry) names.push_back(entry->GetText(100, 104));
    return names;
}

size_t ZVButtonObject::GetCount() { return Count(kButtons); }

bool ZVButtonObject::GetButton(size_t index, ZVButtonEntry& out)
{
    const ZVTableEntry entry = Entry(kButtons, index);
    if (!entry) return false;
    out.mName = entry->GetText(100, 104);
    out.mValue4 = entry->GetInt(204);
    out.mValue3 = entry->GetInt(208);
    out.mValue2 = entry->GetInt(212);
    out.mValue1 = entry->GetInt(216);
    out.mBorderStyle = entry->GetInt(224);
    return true;
}

const char* ZVButtonObject::GetBorderName(size_t style)
{
    static const char* const kNames[7] = {
        "textures\\square_xborder", "textures\\circle_xsilverborder", "textures\\circle_xgoldborder",
        "textures\\octa_xborder",   "textures\\border_xOneShot",      "textures\\border_xEconomicTech",
        "textures\\border_xMedal",
    };
    return style < 7 ? kNames[style] : "";
}

// Style 0 and styles out of range have no flag; 1 to 6 have it.
bool ZVButtonObject::GetBorderFlag(size_t style) { return style >= 1 && style < 7; }

size_t ZVTerrainTable::GetCount() { return Count(kTerrain); }

ZVTerrainEntry ZVTerrainTable::FromRecord(const ZVTableRecord& record)
{
    ZVTerrainEntry entry;
    entry.mTexture = record.mStrings.empty() ? std::string() : std::string(static_cast<const char*>(record.mStrings[0]));
    entry.mName = record.GetText(0, 100);
    entry.mListBoxTexture = record.GetText(100, 104);
    entry.mTerrainId = record.GetInt(204);
    entry.mNameStringId = record.GetInt(212);
    entry.mDisplayId = record.GetInt(220);
    // Colour parts of 0 to 255 become 0 to 1: 51 gives 0.2. Values outside that range are not
    // clamped.
    for (size_t c = 0; c < 3; ++c) entry.mColor[c] = float(record.GetInt(uint32_t(276 + 4 * c))) / 255.0f;
    entry.mKind = record.GetInt(208);
    entry.mDrawPriority = static_cast<uint32_t>(record.GetInt(268));
    // The sign is dropped first and the fraction after it, so -12.7 gives 12 and not 13.
    entry.mDecorationPercent = std::floor(std::fabs(record.GetFloat(288)));
    entry.mEditorFlag = record.GetByte(232) != 0;
    entry.mNoTexturePainting = record.GetByte(234) != 0;
    // The three lower ends stand together from 240 and the three upper ends from 252, so the
    // second range is read from 244 and 256. Both ends belong to it: 10 and 12 add 10, 11 and 12.
    // A range with a 0 at either end adds nothing.
    for (size_t r = 0; r < 3; ++r) {
        const int32_t low = record.GetInt(uint32_t(240 + 4 * r));
        const int32_t high = record.GetInt(uint32_t(252 + 4 * r));
        // A bounded range only: a damaged record cannot make the set huge.
        if (low > 0 && high > 0 && low <= high && high - low < 65536)
            for (int32_t id = low; id <= high; ++id) entry.mDecorations.insert(id);
    }
    return entry;
}

bool ZVTerrainTable::GetTerrain(size_t index, ZVTerrainEntry& out)
{
    const ZVTableEntry entry = Entry(kTerrain, index);
    // A record with a negative terrain id counts as no terrain. Exists makes the same test, so the
    // two agree.
    if (!entry || entry->GetInt(204) < 0) return false;
    out = FromRecord(*entry);
    return true;
}

// Searches from the end, so the last of several records with the same display id wins. Only the
// display id is compared; a record that GetTerrain refuses for its negative terrain id can be
// found here.
bool ZVTerrainTable::FindByDisplayId(int32_t displayId, ZVTerrainEntry& out)
{
    // The test comes before the decrement, so the unsigned counter visits count - 1 down to 0 and
    // an empty table ends at once.
    for (size_t i = GetCount(); i-- > 0;) {
        const ZVTableEntry entry = Entry(kTerrain, i);
        if (entry && entry->GetInt(220) == displayId) {
            out = FromRecord(*entry);
            return true;
        }
    }
    return false;
}

int32_t ZVTerrainTable::GetDefaultTerrainId()
{
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        const ZVTableEntry entry = Entry(kTerrain, i);
        if (entry && !entry->GetText(0, 100).empty() && entry->GetInt(204) != -1) return entry->GetInt(204);
    }
    return -1;
}

// Picks the same record as GetDefaultTerrainId but answers its position. 0 also comes back when no
// record qualifies, so a caller that must tell the two apart has to check the entry.
uint32_t ZVTerrainTable::GetDefaultTerrainIndex()
{
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        const ZVTableEntry entry = Entry(kTerrain, i);
        if (entry && !entry->GetText(0, 100).empty() && entry->GetInt(204) != -1) return uint32_t(i);
    }
    return 0;
}

bool ZVTerrainTable::Exists(size_t index)
{
    const ZVTableEntry entry = Entry(kTerrain, index);
    return entry && entry->GetInt(204) >= 0;
}

// A missing terrain answers 0, which a present one may answer too; Exists tells them apart.
int32_t ZVTerrainTable::GetKind(size_t index)
{
    const ZVTableEntry entry = Entry(kTerrain, index);
    return entry && entry->GetInt(204) >= 0 ? entry->GetInt(208) : 0;
}

uint32_t ZVTerrainTable::GetDrawPriority(size_t index)
{
    const ZVTableEntry entry = Entry(kTerrain, index);
    return entry && entry->GetInt(204) >= 0 ? uint32_t(entry->GetInt(268)) : 0;
}

// On false, index keeps the value it had.
bool ZVTerrainTable::FindLastOfKind(int32_t kind, uint32_t& index)
{
    for (size_t i = GetCount(); i-- > 0;) {
        const ZVTableEntry entry = Entry(kTerrain, i);
        if (entry && entry->GetInt(204) >= 0 && entry->GetInt(208) == kind) {
            index = uint32_t(i);
            return true;
        }
    }
    return false;
}

namespace {

// The terrain media lock: texture uses and set ids of the terrains. The
// first use of a terrain is where its textures would be loaded, which may
// wait for another thread's load; the lock is recursive for that reason.
std::recursive_mutex sTerrainMediaLock;
// This and the two vectors below are indexed by terrain position and grow on demand, each by
// itself. Every reader has to check the size of the one it uses.
std::vector<uint32_t> sTerrainUses;
// -1 means that no set was assigned; the terrain then uses the set with its own position as id.
std::vector<int32_t> sTerrainTextureSets;

// The textures of a terrain in use, and its list-box picture.
struct TerrainTextures {
    GETexture* base = nullptr;
    GETexture* baseNormal = nullptr;
    GETexture* border = nullptr;
    GETexture* borderNormal = nullptr;
    GETexture* listBox = nullptr;
};
// Each pointer that is not null owns one reference, given back through Release.
std::vector<TerrainTextures> sTerrainTextures;
// The pointers are borrowed: no reference is taken or given back for them. Whoever destroys the
// mesh has to call ForgetMesh first.
struct TerrainTextureContext {
    GERasterizer* rasterizer = nullptr;
    unsigned long screen = 0;
    GETextureManager* textures = nullptr;
    GETerrainMesh* mesh = nullptr;
};
TerrainTextureContext sTerrainContext;

// Sets the caller's pointer to null, so releasing the same slot again does nothing.
void Release(GETexture*& texture)
{
    if (texture != nullptr) texture->Dereference();
    texture = nullptr;
}

GETextureDescription TerrainDescription()
{
    GETextureDescription d;
    d.mBitsPerPixel = 32;
    return d;
}

// The mesh's texture set that shows a terrain (lock held).
GETextureSet* ShownSet(size_t index)
{
    if (sTerrainContext.mesh == nullptr) return nullptr;
    // With assigned ids {5, -1}, terrain 0 shows in set 5, terrain 1 in set 1, and terrain 2,
    // beyond the vector, in set 2.
    const int32_t id = index < sTerrainTextureSets.size() && sTerrainTextureSets[index] >= 0
                           ? sTerrainTextureSets[index]
                           : int32_t(index);
    return sTerrainContext.mesh->GetRegisteredTextureSet(static_cast<unsigned long>(id));
}

// A null t empties all four places. The border textures go into the set's blend places.
void SetSetTextures(GETextureSet* set, const TerrainTextures* t)
{
    if (set == nullptr) return;
    set->SetBaseTexture(t != nullptr ? t->base : nullptr);
    set->SetBaseNormalTexture(t != nullptr ? t->baseNormal : nullptr);
    set->SetBlendTexture(t != nullptr ? t->border : nullptr);
    set->SetBlendNormalTexture(t != nullptr ? t->borderNormal : nullptr);
}

// Releases a terrain's four textures and empties the set showing it (lock held).
void DropTextures(size_t index)
{
    if (index >= sTerrainTextures.size()) return;
    // The set is emptied before the references are given back, so it does not go on pointing at
    // textures released here. The list-box picture is not touched; it has its own release.
    SetSetTextures(ShownSet(index), nullptr);
    TerrainTextures& t = sTerrainTextures[index];
    Release(t.base);
    Release(t.baseNormal);
    Release(t.border);
    Release(t.borderNormal);
}

} // namespace

// Refusing positions beyond the table keeps the vector from growing without bound. Textures
// already shown stay in the old set; the new id takes effect at the next load or drop.
void ZVTerrainTable::SetTextureSetId(size_t index, int32_t id)
{
    std::lock_guard lock(sTerrainMediaLock);
    if (index >= GetCount()) return;
    if (sTerrainTextureSets.size() <= index) sTerrainTextureSets.resize(index + 1, -1);
    sTerrainTextureSets[index] = id;
}

int32_t ZVTerrainTable::GetTextureSetId(size_t index)
{
    std::lock_guard lock(sTerrainMediaLock);
    return index < sTerrainTextureSets.size() ? sTerrainTextureSets[index] : -1;
}

void ZVTerrainTable::Load(size_t index)
{
    if (!Exists(index)) return;
    std::lock_guard lock(sTerrainMediaLock);
    if (sTerrainUses.size() <= index) sTerrainUses.resize(index + 1, 0);
    // The first use loads the textures once a rasterizer is there to hold
    // them; without one only the count is kept.
    if (sTerrainUses[index]++ != 0 || sTerrainContext.textures == nullptr) return;
    LoadGroundTextures(index);
}

// Leaves the use count alone, which is why SetTextureContext can call it for terrains already
// counted. A base or border texture that is already held is not loaded again.
void ZVTerrainTable::LoadGroundTextures(size_t index)
{
    std::lock_guard lock(sTerrainMediaLock);
    if (sTerrainTextures.size() <= index) sTerrainTextures.resize(index + 1);
    // The resize has to come first, as it may move the elements and would leave this reference
    // pointing nowhere.
    TerrainTextures& t = sTerrainTextures[index];
    ZVTerrainEntry entry;
    if (!GetTerrain(index, entry)) return;
    // A terrain texture "Grass" leads to "Grass" and "Grass Border" here, and LoadTexture adds
    // "Grass Bump" and "Grass Border Bump" for the normal maps.
    const UWideString name(entry.mTexture.c_str());
    UWideString border = name;
    border += " Border";
    if (t.base == nullptr) LoadTexture(name, true, t.base, t.baseNormal);
    if (t.border == nullptr) LoadTexture(border, true, t.border, t.borderNormal);
    SetSetTextures(ShownSet(index), &t);
}

void ZVTerrainTable::Unload(size_t index)
{
    std::lock_guard lock(sTerrainMediaLock);
    // A count of 0 is left alone; the unsigned count would otherwise wrap to its largest value.
    if (index >= sTerrainUses.size() || sTerrainUses[index] == 0) return;
    if (--sTerrainUses[index] == 0) DropTextures(index);
}

void ZVTerrainTable::SetTextureContext(GERasterizer* rasterizer, unsigned long screen, GETextureManager* textures,
                                       GETerrainMesh* mesh)
{
    std::lock_guard lock(sTerrainMediaLock);
    // Textures of the old manager are dropped while the old mesh can still be reached. Use counts
    // survive, and the loop below relies on them.
    ClearTextureContext();
    // Has to be set before the loop, because LoadTexture and ShownSet read the manager and the
    // mesh from it.
    sTerrainContext = TerrainTextureContext{rasterizer, screen, textures, mesh};
    // Grounds counted while there was no context (a map made before the
    // game's screen was known) load now.
    if (textures == nullptr) return;
    for (size_t i = 0; i < sTerrainUses.size(); ++i)
        if (sTerrainUses[i] != 0 && Exists(i)) LoadGroundTextures(i);
}

// The mesh must still be alive during this call, since dropping the textures asks it for its sets.
// The whole context goes, not only the mesh, so nothing is loaded until SetTextureContext is
// called again.
void ZVTerrainTable::ForgetMesh(const GETerrainMesh* mesh)
{
    std::lock_guard lock(sTerrainMediaLock);
    if (mesh != nullptr && sTerrainContext.mesh == mesh) ClearTextureContext();
}

bool ZVTerrainTable::HasTextureContext(GERasterizer* rasterizer, unsigned long screen, GETextureManager* textures,
                                       GETerrainMesh* mesh)
{
    std::lock_guard lock(sTerrainMediaLock);
    return sTerrainContext.rasterizer == rasterizer && sTerrainContext.screen == screen &&
           sTerrainContext.textures == textures && sTerrainContext.mesh == mesh;
}

void ZVTerrainTable::ClearTextureContext()
{
    std::lock_guard lock(sTerrainMediaLock);
    // Comes before the context is reset, as DropTextures needs the mesh to find the sets to empty.
    for (size_t i = 0; i < sTerrainTextures.size(); ++i) DropTextures(i);
    ReleaseListBoxTextures();
    sTerrainContext = TerrainTextureContext();
}

// True means that the terrain is in use, not that textures exist: any of the four can still be
// null. The pointers carry no reference for the caller and are good only while the terrain stays
// loaded in this context.
bool ZVTerrainTable::GetTextures(size_t index, GETexture*& base, GETexture*& baseNormal, GETexture*& border,
                                 GETexture*& borderNormal)
{
    std::lock_guard lock(sTerrainMediaLock);
    base = baseNormal = border = borderNormal = nullptr;
    if (index >= sTerrainUses.size() || sTerrainUses[index] == 0) return false;
    // A ground counted before any texture context has none loaded yet.
    if (index >= sTerrainTextures.size()) return true;
    const TerrainTextures& t = sTerrainTextures[index];
    base = t.base;
    baseNormal = t.baseNormal;
    border = t.border;
    borderNormal = t.borderNormal;
    return true;
}

void ZVTerrainTable::LoadTexture(const UWideString& name, bool withNormal, GETexture*& texture, GETexture*& normal)
{
    std::lock_guard lock(sTerrainMediaLock);
    // Both results are overwritten before anything else, so a caller must not pass pointers that
    // still own a texture.
    texture = normal = nullptr;
    GETextureManager* manager = sTerrainContext.textures;
    if (manager == nullptr) return;
    GETextureDescription d = TerrainDescription();
    texture = manager->LoadTexture(name, d);
    if (texture != nullptr) texture->SetFrame(0);
    if (!withNormal) return;
    GERasterizer* r = sTerrainContext.rasterizer;
    // Normal maps are drawn with the dot-product stage operation.
    if (r != nullptr && r->GetCanDoTextureOp(16, sTerrainContext.screen)) {
        UWideString bump = name;
        bump += " Bump";
        GETextureDescription b = d;
        b.mBitsPerPixel = 16;
        normal = manager->LoadTexture(bump, b);
    }
    // Used both when the device lacks the operation and when the terrain has no bump texture of
    // its own. The normal map stays null only if this load fails too.
    if (normal == nullptr) normal = manager->LoadTexture(UWideString("Textures\\BackupNormalMap"), d);
    if (normal != nullptr) normal->SetFrame(0);
}

// Fills a set chosen by the caller. The set is not remembered: later loads, drops and context
// changes reach only the set found by ShownSet.
void ZVTerrainTable::ApplyTextures(size_t index, GETextureSet* set)
{
    std::lock_guard lock(sTerrainMediaLock);
    if (set == nullptr || index >= sTerrainUses.size() || sTerrainUses[index] == 0 || index >= sTerrainTextures.size())
        return;
    SetSetTextures(set, &sTerrainTextures[index]);
}

bool ZVTerrainTable::GetName(size_t index, const UResourceFile& strings, UWideString& out)
{
    ZVTerrainEntry entry;
    if (!GetTerrain(index, entry)) return false;
    return strings.GetString(entry.mNameStringId, out) == 0;
}

// Works apart from the use counts: every terrain gets a picture, used or not. Calling it again
// loads only the pictures that are still missing.
void ZVTerrainTable::LoadListBoxTextures()
{
    std::lock_guard lock(sTerrainMediaLock);
    GETextureManager* manager = sTerrainContext.textures;
    if (manager == nullptr) return;
    const size_t count = GetCount();
    if (sTerrainTextures.size() < count) sTerrainTextures.resize(count);
    for (size_t i = 0; i < count; ++i) {
        ZVTerrainEntry entry;
        if (!GetTerrain(i, entry) || sTerrainTextures[i].listBox != nullptr) continue;
        const GETextureDescription d = TerrainDescription();
        GETexture* t = entry.mListBoxTexture.empty() ? nullptr : manager->LoadTexture(UWideString(entry.mListBoxTexture.c_str()), d);
        if (t == nullptr) t = manager->LoadTexture(UWideString("Textures\\StandinSmile"), d);
        if (t == nullptr) continue;
        // One stage: the picture modulated by the diffuse colour (the
        // list's quads are white, so the picture shows as drawn; adding the
        // diffuse colour to the current one, as the list once did, samples
        // no texture and shows a white square), linear filtering, wrapped.
        t->SetStageTexture(t, 0);
        t->SetStageColorMode(5, 2, 2, 0);
        t->SetStageAlphaMode(5, 2, 2, 0);
        t->SetStageMinFilterMode(2, 0);
        t->SetStageMagFilterMode(2, 0);
        t->SetStageMipFilterMode(1, 0);
        t->SetStageMipMapBias(0.0f, 0);
        t->SetStageTextureAddressingMode(2, 0);
        t->SetStageTextureCoordIndex(0, 0);
        // Ends the texture stages after the first, so nothing set for stage 1 elsewhere mixes into
        // the picture.
        t->SetStageColorMode(kgeStageOpDisable, 1);
        // The reference from the load moves to the table and is given back by
        // ReleaseListBoxTextures.
        sTerrainTextures[i].listBox = t;
    }
}

void ZVTerrainTable::ReleaseListBoxTextures()
{
    std::lock_guard lock(sTerrainMediaLock);
    // A picture refers to itself in its stage, which is no reference, so it
    // keeps it: a list still holding the picture goes on drawing it.
    for (TerrainTextures& t : sTerrainTextures) Release(t.listBox);
}

// No reference is added, so a caller that keeps the picture beyond its release has to take its
// own.
GETexture* ZVTerrainTable::GetListBoxTexture(size_t index)
{
    std::lock_guard lock(sTerrainMediaLock);
    return index < sTerrainTextures.size() ? sTerrainTextures[index].listBox : nullptr;
}

void ZVTerrainTable::DumpTable(std::FILE* out)
{
    std::lock_guard lock(sTerrainMediaLock);
    std::fprintf(out, "\n\n**********Terrain Table*********\n\n");
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        ZVTerrainEntry entry;
        if (!GetTerrain(i, entry)) continue;
        if (i < sTerrainUses.size() && sTerrainUses[i] > 0)
            std::fprintf(out, "\t%s has a media count of %d\n", entry.mName.c_str(), int(sTerrainUses[i]));
        if (i < sTerrainTextures.size() && sTerrainTextures[i].listBox != nullptr)
            std::fprintf(out, "\t%s was loaded for list box display\n", entry.mName.c_str());
    }
}

size_t ZVTerrainTypeTable::GetCount() { return Count(kTerrainType); }

bool ZVTerrainTypeTable::GetValue(size_t index, size_t k, int32_t& out)
{
    const ZVTableEntry entry = Entry(kTerrainType, index);
    // The five values lie at 104, 108, 112, 116 and 120; the flag byte of GetFlag follows at 124.
    if (!entry || k >= 5) return false;
    out = entry->GetInt(uint32_t(104 + 4 * k));
    return true;
}

uint8_t ZVTerrainTypeTable::GetFlag(size_t index)
{
    const ZVTableEntry entry = Entry(kTerrainType, index);
    return entry ? entry->GetByte(124) : 0;
}

uint32_t ZVTerrainTable::GetUseCount(size_t index)
{
    std::lock_guard lock(sTerrainMediaLock);
    return index < sTerrainUses.size() ? sTerrainUses[index] : 0;
}

uint64_t ZVTerrainTable::GetTotalUseCount()
{
    std::lock_guard lock(sTerrainMediaLock);
    // Wider than the single counts, so that adding them up does not overflow.
    uint64_t total = 0;
    for (uint32_t uses : sTerrainUses) total += uses;
    return total;
}

size_t ZVCliffTerrainTable::GetCount() { return Count(kCliffs); }

bool ZVCliffTerrainTable::Exists(size_t index) { return bool(Entry(kCliffs, index)); }

bool ZVCliffTerrainTable::GetTerrains(size_t index, uint32_t& first, uint32_t& last)
{
    const ZVTableEntry entry = Entry(kCliffs, index);
    if (!entry) return false;
    const int32_t a = entry->GetInt(108);
    const int32_t b = entry->GetInt(112);
    first = uint32_t(a < 0 ? 0 : a);
    // An upper end below the lower one shrinks the range to a single terrain: 5 and 3 give 5 and
    // 5.
    last = b < a ? first : uint32_t(b);
    return true;
}

bool ZVCliffTerrainTable::GetEditorFlag(size_t index)
{
    const ZVTableEntry entry = Entry(kCliffs, index);
    return entry && entry->GetByte(120) != 0;
}

bool ZVCliffTerrainTable::GetName(size_t index, const UResourceFile* strings, UWideString& out)
{
    const ZVTableEntry entry = Entry(kCliffs, index);
    if (!entry) return false;
    // The translated name counts only if the lookup succeeds and gives some text. Otherwise, or
    // without a string file, the name in the record itself is used, so every present record gives
    // true.
    if (strings != nullptr && strings->GetString(entry->GetInt(116), out) == 0 && out.GetLength() != 0) return true;
    out = UWideString(entry->GetText(0, 100).c_str());
    return true;
}

int32_t ZVCliffTerrainTable::GetDefaultCliffIndex()
{
    const size_t count = Count(kCliffs);
    for (size_t i = 0; i < count; ++i)
        if (Entry(kCliffs, i)) return static_cast<int32_t>(i);
    return -1;
}

bool ZVComputerPlayerBehaviorTable::GetFloat(size_t index, uint32_t offset, float& out)
{
    const ZVTableEntry entry = Entry(kBehavior, index);
    if (!entry) return false;
    out = entry->GetFloat(offset);
    // This one field is handed out squared: a stored 3 comes back as 9, while the record stays as
    // it is. GetInt has no such exception.
    if (index == 48 && offset == 48) out *= out;
    return true;
}

bool ZVComputerPlayerBehaviorTable::GetInt(size_t index, uint32_t offset, int32_t& out)
{
    const ZVTableEntry entry = Entry(kBehavior, index);
    if (!entry) return false;
    out = entry->GetInt(offset);
    return true;
}
