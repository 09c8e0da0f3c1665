/*
 * Builds interface skin tables in memory, serves them to the loader through a replaced data file
 * finder and checks which skins can then be looked up. Each test encodes its records to bytes,
 * stores them under the table's path and runs the loader, which asks the finder for the file. The
 * skin table and the finder are global, so the fixture resets both around every test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/shell/ZVInterfaceSkins.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

ZVTableRecord Skin(const std::string& texture)
{
    ZVTableRecord record(ZVInterfaceSkinTableInfo().mLayout);
    record.SetText(kzvSkinTitleOffset, kzvSkinTitleWidth, "a skin");
    record.SetText(kzvSkinTextureOffset, kzvSkinTextureWidth, texture);
    return record;
}

// A failed encoding is reported but does not stop the test, which goes on with whatever bytes were
// written.
std::vector<uint8_t> Bytes(const std::vector<ZVTableRecord>& records)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ZVEncodeTable(ZVInterfaceSkinTableInfo().mLayout, records, bytes, error)) << error;
    return bytes;
}

class InterfaceSkinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVInterfaceSkinTable().Clear();
        ZVSetDataFileFinder([this](const UWideString& name, std::unique_ptr<FSFile>& file) -> long {
            std::string native = static_cast<const char*>(name);
            // The loader asks with backslashes while the keys of mFiles use forward slashes, so
            // db\dbinterfaceskin.dat is looked up as db/dbinterfaceskin.dat.
            for (char& c : native)
                if (c == '\\') c = '/';
            // Any nonzero result tells the loader that there is no such file.
            if (mFiles.count(native) == 0) return 3;
            file = std::make_unique<FSFileSpec>(mFolder.Put(native, mFiles[native]).c_str());
            return 0;
        });
    }
    void TearDown() override
    {
        // The finder holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        ZVSetDataFileFinder(nullptr);
        ZVInterfaceSkinTable().Clear();
    }
    ScratchFolder mFolder;
    std::map<std::string, std::vector<uint8_t>> mFiles;
};

// A skin is found by its index; a record whose base name is no plain texture
// name makes no entry, and an index outside the table finds nothing.
TEST_F(InterfaceSkinsTest, SkinsAreFoundByIndexAndRecordsWithBadNamesMakeNoEntry)
{
    struct Case {
        const char* texture;
        bool kept;
    };
    // The kept names are relative, with backslashes between their parts, and may hold spaces.
    const Case cases[] = {
        {"textures\\hudskin0", true},
        {"", false},
        {"..\\..\\secret", false},
        {"textures\\..\\x", false},
        {"c:\\windows\\x", false},
        {"\\textures\\x", false},
        {"/etc/passwd", false},
        {"textures/x", false},
        {"textures\\x\x01", false},
        {"textures\\\xC3\xA9t\xC3\xA9", false},
        {"Skins\\Light Parchment 2", true},
    };
    std::vector<ZVTableRecord> records;
    for (const Case& c : cases) records.push_back(Skin(c.texture));
    mFiles["db/dbinterfaceskin.dat"] = Bytes(records);
    std::string error;
    ASSERT_EQ(ZVLoadInterfaceSkins(error), 0) << error;
    // A refused record still uses up its index: the last case is found at 10 although the nine
    // records before it make no entry.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].texture);
        EXPECT_EQ(ZVGetInterfaceSkin(int32_t(i)) != nullptr, cases[i].kept);
        EXPECT_EQ(ZVGetInterfaceSkinTexture(int32_t(i)), cases[i].kept ? cases[i].texture : "");
    }
    for (int32_t index : {-1, int32_t(std::size(cases)), 1000000}) {
        EXPECT_EQ(ZVGetInterfaceSkin(index), nullptr) << index;
        EXPECT_EQ(ZVGetInterfaceSkinTexture(index), "") << index;
    }
}

// A damaged file or a missing one is refused with its name and the skins
// loaded before stay.
TEST_F(InterfaceSkinsTest, ADamagedOrMissingFileKeepsTheSkinsLoadedBefore)
{
    std::vector<uint8_t> good = Bytes({Skin("textures\\hudskin0"), Skin("textures\\hudskin1")});
    mFiles["db/dbinterfaceskin.dat"] = good;
    std::string error;
    ASSERT_EQ(ZVLoadInterfaceSkins(error), 0) << error;

    // Ten bytes less leave the last record incomplete.
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 10);
    std::vector<uint8_t> overcounted = good;
    overcounted[0] = 200; // more records than the file holds
    for (const std::vector<uint8_t>& bad : {cut, overcounted}) {
        mFiles["db/dbinterfaceskin.dat"] = bad;
        EXPECT_NE(ZVLoadInterfaceSkins(error), 0);
        EXPECT_NE(error.find("dbinterfaceskin.dat"), std::string::npos) << error;
        // The second skin is asked for, so a load that kept only the first record would show.
        EXPECT_EQ(ZVGetInterfaceSkinTexture(1), "textures\\hudskin1");
    }
    // With no files left the finder itself fails, and the error gives the name as the loader asked
    // for it, with its backslash.
    mFiles.clear();
    EXPECT_NE(ZVLoadInterfaceSkins(error), 0);
    EXPECT_NE(error.find("db\\dbinterfaceskin.dat"), std::string::npos) << error;
    EXPECT_EQ(ZVGetInterfaceSkinTexture(0), "textures\\hudskin0");
}

} // namespace
