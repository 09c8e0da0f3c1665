#pragma once
// Typed views of the media tables (graphic objects, graphic effects, sound
// objects, music objects, effect names), the button table and the ground
// tables (terrain, cliffs). The use-counted loading of the media themselves
// belongs to the display and sound code that holds them.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/shell/ZVDatabaseTable.h"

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
    float mValueK = 0.0f;
    std::set<int32_t> mNeighbours;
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
    static ZVTerrainEntry FromRecord(const ZVTableRecord& record);
};

class ZVCliffTerrainTable {
public:
    // The position of the first entry made, or -1.
    static int32_t GetDefaultCliffIndex();
};

// Computer-player behaviour rows by index (1 to 148); the row of index 48
// has its float at 48 squared.
class ZVComputerPlayerBehaviorTable {
public:
    static bool GetFloat(size_t index, uint32_t offset, float& out);
};
