// The terrain table's textures: counted loads that fetch a ground's four
// textures (normal maps falling back to the backup map) and put them on the
// mesh's texture set, released by the last unload; the terrain kinds' view;
// the dump.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GETextureSet.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"

namespace {

// Textures made and cached here stand in for the texture files.
struct StandInTexture : GETexture {
    explicit StandInTexture(GETextureManager* manager) : GETexture(manager) {}
};
struct StandInManager : GETextureManager {
    using GETextureManager::CacheTexture;
};

class TerrainTextures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVTableRecord meadow(ZVFindTableInfo(12)->mLayout);
        meadow.mStrings[0] = UWideString("Textures\\Meadow");
        meadow.SetText(0, 100, "meadow");
        meadow.SetInt(204, 0);
        ZVTableRecord missing(ZVFindTableInfo(12)->mLayout);
        missing.mStrings[0] = UWideString("Textures\\Nowhere");
        missing.SetText(0, 100, "nowhere");
        missing.SetInt(204, 1);
        ZVGetTable(12)->Assign({meadow, missing});
        // The manager's cache stands in for the files.
        for (const char* name : {"Textures\\Meadow", "Textures\\Meadow Border", "Textures\\BackupNormalMap"}) {
            auto* t = new StandInTexture(&manager);
            // The cache takes over the texture's first reference; the test
            // holds another, so that the last release of the table's leaves
            // the texture in the cache.
            manager.CacheTexture(UWideString((std::string(name) + ".vkx").c_str()), t);
            held.push_back(manager.LoadTexture(UWideString(name), GETextureDescription()));
        }
        unsigned long id = 0;
        mesh.CreateFlatMesh(4, 4, 0.0f);
        mesh.RegisterTextureSet(new GETextureSet(0), id);
        mesh.RegisterTextureSet(new GETextureSet(1), id);
        ZVTerrainTable::SetTextureContext(nullptr, 0, &manager, &mesh);
    }
    void TearDown() override
    {
        ZVTerrainTable::ClearTextureContext();
        while (ZVTerrainTable::GetUseCount(0) > 0) ZVTerrainTable::Unload(0);
        while (ZVTerrainTable::GetUseCount(1) > 0) ZVTerrainTable::Unload(1);
        ZVClearAllTables();
        for (GETexture* t : held) t->Dereference();
    }

    StandInManager manager;
    std::vector<GETexture*> held; // Meadow, Meadow Border, BackupNormalMap
    GETerrainMesh mesh;
};

TEST_F(TerrainTextures, UsesLoadAndReleaseTheFourTextures)
{
    GETexture* base = held[0];
    GETexture* border = held[1];
    GETexture* backup = held[2];
    const unsigned long before = base->GetReferenceCount();
    GETextureSet* set = mesh.GetRegisteredTextureSet(0);

    ZVTerrainEntry entry;
    ASSERT_TRUE(ZVTerrainTable::GetTerrain(0, entry));
    ASSERT_EQ(entry.mTexture, "Textures\\Meadow");
    ZVTerrainTable::Load(0);
    ZVTerrainTable::Load(0);
    GETexture *b = nullptr, *bn = nullptr, *d = nullptr, *dn = nullptr;
    ASSERT_TRUE(ZVTerrainTable::GetTextures(0, b, bn, d, dn));
    EXPECT_EQ(b, base);
    EXPECT_EQ(d, border);
    EXPECT_EQ(bn, backup) << "no screen to draw normal maps: the backup map";
    EXPECT_EQ(dn, backup);
    EXPECT_EQ(set->GetBaseTexture(), base);
    EXPECT_EQ(set->GetBlendTexture(), border);
    EXPECT_EQ(set->GetBlendNormalTexture(), backup);
    EXPECT_EQ(base->GetReferenceCount(), before + 2) << "the table's and the set's";

    ZVTerrainTable::Unload(0);
    EXPECT_EQ(set->GetBaseTexture(), base) << "one use left";
    ZVTerrainTable::Unload(0);
    EXPECT_EQ(set->GetBaseTexture(), nullptr);
    EXPECT_EQ(base->GetReferenceCount(), before);
    EXPECT_FALSE(ZVTerrainTable::GetTextures(0, b, bn, d, dn));

    // A ground whose files are missing is counted but has no textures.
    ZVTerrainTable::Load(1);
    EXPECT_EQ(ZVTerrainTable::GetUseCount(1), 1u);
    ASSERT_TRUE(ZVTerrainTable::GetTextures(1, b, bn, d, dn));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(bn, backup);

    // Another set takes the textures of a ground in use only.
    GETextureSet other(5);
    ZVTerrainTable::ApplyTextures(0, &other);
    EXPECT_EQ(other.GetBaseTexture(), nullptr);
    ZVTerrainTable::Load(0);
    ZVTerrainTable::ApplyTextures(0, &other);
    EXPECT_EQ(other.GetBaseTexture(), base);
    other.SetBaseTexture(nullptr);
    other.SetBaseNormalTexture(nullptr);
    other.SetBlendTexture(nullptr);
    other.SetBlendNormalTexture(nullptr);

    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    ZVTerrainTable::DumpTable(out);
    std::fclose(out);
    const std::string dump(text, size);
    std::free(text);
    EXPECT_NE(dump.find("**********Terrain Table*********"), std::string::npos);
    EXPECT_NE(dump.find("\tmeadow has a media count of 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\tnowhere has a media count of 1\n"), std::string::npos) << dump;
}

// A map counts its grounds before the game's screen is known: the context
// set later loads what is counted (and only that), and clearing it drops the
// textures while the counts stay.
TEST_F(TerrainTextures, AContextSetAfterTheUsesLoadsTheCountedGrounds)
{
    ZVTerrainTable::ClearTextureContext();
    ZVTerrainTable::Load(0);
    GETextureSet* set = mesh.GetRegisteredTextureSet(0);
    GETexture *b = nullptr, *bn = nullptr, *d = nullptr, *dn = nullptr;
    ASSERT_TRUE(ZVTerrainTable::GetTextures(0, b, bn, d, dn));
    EXPECT_EQ(b, nullptr) << "no context yet: only counted";
    EXPECT_EQ(set->GetBaseTexture(), nullptr);
    EXPECT_FALSE(ZVTerrainTable::HasTextureContext(nullptr, 0, &manager, &mesh));

    ZVTerrainTable::SetTextureContext(nullptr, 0, &manager, &mesh);
    EXPECT_TRUE(ZVTerrainTable::HasTextureContext(nullptr, 0, &manager, &mesh));
    ASSERT_TRUE(ZVTerrainTable::GetTextures(0, b, bn, d, dn));
    EXPECT_EQ(b, held[0]);
    EXPECT_EQ(d, held[1]);
    EXPECT_EQ(set->GetBaseTexture(), held[0]);
    EXPECT_EQ(set->GetBlendNormalTexture(), held[2]);
    EXPECT_EQ(mesh.GetRegisteredTextureSet(1)->GetBaseTexture(), nullptr) << "the uncounted ground stays unloaded";
    EXPECT_FALSE(ZVTerrainTable::GetTextures(1, b, bn, d, dn));

    ZVTerrainTable::ClearTextureContext();
    EXPECT_EQ(set->GetBaseTexture(), nullptr);
    EXPECT_EQ(ZVTerrainTable::GetUseCount(0), 1u);
    // Set again (the next game on the same map object): loaded once more.
    ZVTerrainTable::SetTextureContext(nullptr, 0, &manager, &mesh);
    EXPECT_EQ(set->GetBaseTexture(), held[0]);
}

TEST_F(TerrainTextures, TerrainKindsByPosition)
{
    ZVTableRecord kind(ZVFindTableInfo(14)->mLayout);
    for (uint32_t k = 0; k < 5; ++k) kind.SetInt(104 + 4 * k, int32_t(10 + k));
    kind.SetByte(124, 3);
    ZVGetTable(14)->Assign({kind});
    EXPECT_EQ(ZVTerrainTypeTable::GetCount(), 1u);
    int32_t v = 0;
    ASSERT_TRUE(ZVTerrainTypeTable::GetValue(0, 4, v));
    EXPECT_EQ(v, 14);
    EXPECT_FALSE(ZVTerrainTypeTable::GetValue(0, 5, v));
    EXPECT_FALSE(ZVTerrainTypeTable::GetValue(1, 0, v));
    EXPECT_EQ(ZVTerrainTypeTable::GetFlag(0), 3);
}

} // namespace
