#pragma once
// Typed views of the media tables (graphic objects, graphic effects, sound
// objects, music objects, effect names), the button table and the ground
// tables (terrain, cliffs). The use-counted loading of the media themselves
// belongs to the display and sound code that holds them.

#include <array>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/tables/ZVDatabaseTable.h"

class GERasterizer;
class GETerrainMesh;
class GETexture;
class GETextureManager;
class GETextureSet;
class UResourceFile;
class UWideString;

struct ZVGraphicObjectEntry {
    std::string mName; // never empty: "StandIn" when the file gives none
    int32_t mDescriptorCount = -1;
    uint8_t mVisible = 0;
    int32_t mEffectKind = -1;
};

class ZVGraphicObject {
public:
    static size_t GetCount();
    // False for an index out of range or a discarded record.
    static bool GetGraphicObject(size_t index, ZVGraphicObjectEntry& out);
    // Start-up task 43: puts every entry whose effect kind is below 72 into
    // the list of its kind (the lists are rebuilt each time).
    static void GroupByEffectKind();
    static std::vector<size_t> GetObjectsOfKind(int32_t kind);
    static constexpr int32_t kEffectKinds = 72;
};

struct ZVGraphicEffectEntry {
    int32_t mId = 0;
    int32_t mEffectKind = 0;
    int32_t mGraphicObject = -1; // -1 when the index names no graphic object
    // Links to other effects by position; -1 when out of range.
    int32_t mFirstChild = -1;
    int32_t mSecondChild = -1;
    int32_t mNext = -1;
    std::array<int32_t, 12> mParameters{};
    // The record's further values, kept as read: A, B, C, D, the three
    // values E and F, G and I, and the five flag bytes (flag k at k - 1).
    int32_t mValueA = 0, mValueB = 0, mValueC = 0, mValueD = 0, mValueG = 0, mValueI = 0;
    std::array<int32_t, 3> mValuesE{}, mValuesF{};
    std::array<uint8_t, 5> mFlags{};
};

class ZVGraphicEffect {
public:
    static size_t GetCount();
    static bool GetGraphicEffect(size_t index, ZVGraphicEffectEntry& out);
    // The positions of the effects of one kind (the effect groups).
    static std::vector<size_t> GetEffectsOfKind(int32_t kind);
};

struct ZVSoundObjectEntry {
    std::string mName;       // the path's text after its first backslash
    std::string mDefinition; // the sound definition name
    float mVolume = 1.0f;
    std::array<int32_t, 3> mValues{};
    uint8_t mPlay = 0;
};

class ZVSoundObject {
public:
    static size_t GetCount();
    static bool GetSoundObject(size_t index, ZVSoundObjectEntry& out);
};

struct ZVMusicObjectEntry {
    int32_t mId = 0;
    std::string mName;
    std::string mScript;
    std::array<uint8_t, 14> mStages{};
    std::array<uint8_t, 12> mLevels{}; // levels 1 to 11
    std::array<int32_t, 4> mValues{};  // values 1 to 4
};

class ZVMusicObject {
public:
    static size_t GetCount();
    static bool GetMusicObject(size_t index, ZVMusicObjectEntry& out);
};

class ZVDNewGfxEffects {
public:
    static std::vector<std::string> GetNames();
};

struct ZVButtonEntry {
    std::string mName; // the icon texture
    int32_t mValue4 = 0;
    int32_t mValue3 = 0, mValue2 = 0, mValue1 = 0;
    int32_t mBorderStyle = 0; // 0 to 6
};

class ZVButtonObject {
public:
    static size_t GetCount();
    static bool GetButton(size_t index, ZVButtonEntry& out);
    // The border styles 0 to 6: texture base name and flag.
    static const char* GetBorderName(size_t style);
    static bool GetBorderFlag(size_t style);
};

struct ZVTerrainEntry {
    std::string mName;
    std::string mTexture;
    std::string mListBoxTexture;
    int32_t mTerrainId = -1;
    int32_t mNameStringId = 0;
    int32_t mDisplayId = 0;
    std::array<float, 3> mColor{1.0f, 1.0f, 1.0f};
    // The terrain kind code: 1 deep water, 2 the kind a map keeps one
    // terrain of, 9 cliff, 10 shallow water, others without meaning to the map.
    int32_t mKind = 0;
    // Higher priorities blend into their lower neighbours.
    uint32_t mDrawPriority = 0;
    // Decoration object classes (the id ranges) and how much of the ground
    // they cover, in percent.
    float mDecorationPercent = 0.0f;
    std::set<int32_t> mDecorations;
    // The scenario editor offers the terrain for painting and blank maps.
    bool mEditorFlag = false;
    // Painting the terrain changes the ground's kind but not its texture.
    bool mNoTexturePainting = false;
};

class ZVTerrainTable {
public:
    static size_t GetCount();
    // False for an index out of range or a terrain id below 0.
    static bool GetTerrain(size_t index, ZVTerrainEntry& out);
    // The last entry (searching from the end) with the display id.
    static bool FindByDisplayId(int32_t displayId, ZVTerrainEntry& out);
    // The first entry with a name and a terrain id other than -1; -1 when none.
    static int32_t GetDefaultTerrainId();
    // The position of that entry; 0 when there is none.
    static uint32_t GetDefaultTerrainIndex();
    static ZVTerrainEntry FromRecord(const ZVTableRecord& record);

    // Whether the index names a terrain (in range, terrain id 0 or more).
    static bool Exists(size_t index);
    // The kind code of a terrain; 0 for an index that names none.
    static int32_t GetKind(size_t index);
    static uint32_t GetDrawPriority(size_t index);
    // The position of the last terrain (searching from the end) of a kind.
    static bool FindLastOfKind(int32_t kind, uint32_t& index);

    // The texture-set id the terrain mesh gave the terrain (its position when
    // the map registers one set per terrain in table order); -1 until set.
    static void SetTextureSetId(size_t index, int32_t id);
    static int32_t GetTextureSetId(size_t index);

    // Counted uses of a terrain's textures, under the terrain media lock:
    // the first use would load the textures and the last release free them
    // (neither happens without a rasterizer). Indices naming no terrain are
    // ignored, as is a release of a terrain without uses.
    static void Load(size_t index);
    static void Unload(size_t index);
    static uint32_t GetUseCount(size_t index);
    // The sum of every terrain's uses (a balance check for tests and reports).
    static uint64_t GetTotalUseCount();

    // Where terrain textures are loaded: the rasterizer and screen that
    // draw them, the texture manager, and the mesh whose registered texture
    // set (at the terrain's texture-set id, else its position) shows them.
    // Without a context only the uses are counted. Clearing it (or the
    // table) releases every loaded texture and empties those sets.
    // Setting one loads the grounds already counted.
    static void SetTextureContext(GERasterizer* rasterizer, unsigned long screen, GETextureManager* textures,
                                  GETerrainMesh* mesh);
    static void ClearTextureContext();
    // Clears the context when it names the mesh (a map that goes): no
    // later context change reads the mesh's texture sets.
    static void ForgetMesh(const GETerrainMesh* mesh);
    static bool HasTextureContext(GERasterizer* rasterizer, unsigned long screen, GETextureManager* textures,
                                  GETerrainMesh* mesh);
    // The four textures of a terrain in use (null while not loaded).
    static bool GetTextures(size_t index, GETexture*& base, GETexture*& baseNormal, GETexture*& border,
                            GETexture*& borderNormal);
    // A texture and, asked for, its normal map: name + " Bump" when the
    // screen can draw normal maps, else (or when that is missing)
    // "Textures\BackupNormalMap"; each with a reference for the caller,
    // null when it cannot be had.
    static void LoadTexture(const UWideString& name, bool withNormal, GETexture*& texture, GETexture*& normal);
    // A counted ground's four textures, loaded (when not yet) and put on the
    // mesh's set that shows it.
    static void LoadGroundTextures(size_t index);
    // Puts a terrain's four textures on a texture set while it is in use.
    static void ApplyTextures(size_t index, GETextureSet* set);
    // The terrain's name from the program's strings; false when it has none.
    static bool GetName(size_t index, const UResourceFile& strings, UWideString& out);
    // The small pictures of the terrain list: every terrain's list-box
    // texture ("Textures\StandinSmile" when missing), drawn as it is.
    static void LoadListBoxTextures();
    static void ReleaseListBoxTextures();
    static GETexture* GetListBoxTexture(size_t index);
    // The terrains in use and those loaded for the list box.
    static void DumpTable(std::FILE* out);
};

// The terrain kinds' values, by position: five numbers and a flag.
class ZVTerrainTypeTable {
public:
    static size_t GetCount();
    // Value k (0 to 4) of a terrain kind; false for a position or k out of range.
    static bool GetValue(size_t index, size_t k, int32_t& out);
    static uint8_t GetFlag(size_t index);
};

class ZVCliffTerrainTable {
public:
    static size_t GetCount();
    // The position of the first entry made, or -1.
    static int32_t GetDefaultCliffIndex();
    // Whether the position holds an entry.
    static bool Exists(size_t index);
    // The first and last terrain of a cliff entry; a last below the first
    // gives the first. False for a position without an entry.
    static bool GetTerrains(size_t index, uint32_t& first, uint32_t& last);
    // Whether the scenario editor offers the entry (false for none).
    static bool GetEditorFlag(size_t index);
    // The entry's name: the text of its name id in the strings given (may
    // be null), else its title; false for a position without an entry.
    static bool GetName(size_t index, const UResourceFile* strings, UWideString& out);
};

// Computer-player behaviour rows by index (1 to 148); the row of index 48
// has its float at 48 squared.
class ZVComputerPlayerBehaviorTable {
public:
    static bool GetFloat(size_t index, uint32_t offset, float& out);
    // A record's integer word at the byte offset.
    static bool GetInt(size_t index, uint32_t offset, int32_t& out);
};
