// The built data set through the program's own start-up: the table tasks,
// then task 47 (sight rings and physical models) and task 42 (the unit
// classes) as the game object step adds them. What the tables give is
// compared with what an independent script reads from the readable sources
// the kit built them from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/pathing/ZVHerdAnimals.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVSight.h"

namespace {

std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

class BuiltStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string game = Env("CORVANE_GAME_DIR", "");
        ASSERT_FALSE(game.empty()) << "CORVANE_GAME_DIR is not set";
        FSInitialize(UWideString(game.c_str()));
        ZVClearDatabase();
        gStartupManager.DeleteAllNodes();
        gStartupManager.SetEnabled(true);
        ZVTakeStartupProblems();
        mPath = new FSPath();
        mPath->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
        ZVSetDataPath(mPath);
        // The physical models are the simulation's pools: counted, not made.
        ZVGetStartupSeams().allocatePhysicalModels = [this] { ++mModelAllocations; };
        // The sound table comes first (its own step), then the tables, then
        // the game object step's tasks.
        ZVAddDatabaseTableTask(4);
        ZVRegisterDatabaseTables();
        gStartupManager.AddNode(new ZVStartupNode(47, {15, 2}, &ZVTaskAllocatePhysicalModels));
        gStartupManager.AddNode(new ZVStartupNode(42, {2, 22}, &ZVTaskLoadUnitClasses));
        gStartupManager.RunAllNodes();
        for (const std::string& problem : ZVTakeStartupProblems()) ADD_FAILURE() << problem;
    }
    void TearDown() override
    {
        ZVGetStartupSeams().allocatePhysicalModels = nullptr;
        ZVMusicObjectMedia::ClearTable();
        ZVSoundObjectMedia::ClearTable();
        ZVGraphicObjectMedia::ClearTable();
        ZVReleaseUnitClasses();
        gStartupManager.DeleteAllNodes();
        ZVSetDataPath(nullptr);
        ZVClearDatabase();
        ZVTakeStartupProblems();
        mPath->Dereference();
    }

    // The lines the independent script works out from the sources.
    static std::vector<std::string> SourceLines()
    {
        const std::string source = Env("CORVANE_SOURCE_DIR", ".");
        const std::string command =
            "python3 '" + source + "/halvenmoor/unitclasses/tests/table_sources.py' '" + source + "'";
        std::vector<std::string> lines;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return lines;
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << command;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    FSPath* mPath = nullptr;
    int mModelAllocations = 0;
};

// What the game's table views and media entries give, in the script's form.
std::vector<std::string> GameLines()
{
    std::vector<std::string> out;
    ZVGraphicObjectMedia::LoadTable();
    ZVSoundObjectMedia::LoadTable();
    ZVMusicObjectMedia::LoadTable();

    for (size_t i = 0; i < ZVGraphicObject::GetCount(); ++i) {
        ZVGraphicObjectEntry entry;
        const bool viewed = ZVGraphicObject::GetGraphicObject(i, entry);
        const ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(i);
        EXPECT_EQ(viewed, media != nullptr) << "graphic object " << i;
        if (!viewed || media == nullptr) continue;
        EXPECT_EQ(media->GetName(), entry.mName) << i;
        out.push_back("graphic\t" + std::to_string(i) + "\t" + media->GetName() + "\t" +
                      std::to_string(entry.mVisible) + "\t" + std::to_string(entry.mEffectKind));
    }
    for (size_t i = 0; i < ZVGraphicEffect::GetCount(); ++i) {
        ZVGraphicEffectEntry e;
        if (!ZVGraphicEffect::GetGraphicEffect(i, e)) continue;
        std::string line = "effect\t" + std::to_string(i) + "\t" + std::to_string(e.mId) + "\t" +
                           std::to_string(e.mEffectKind) + "\t" + std::to_string(e.mGraphicObject) + "\t" +
                           std::to_string(e.mFirstChild) + "\t" + std::to_string(e.mSecondChild) + "\t" +
                           std::to_string(e.mNext) + "\t";
        for (size_t p = 0; p < e.mParameters.size(); ++p) line += (p ? " " : "") + std::to_string(e.mParameters[p]);
        line += "\t" + std::to_string(e.mValueA) + " " + std::to_string(e.mValueB) + " " + std::to_string(e.mValueC) +
                " " + std::to_string(e.mValueD);
        for (int32_t v : e.mValuesE) line += " " + std::to_string(v);
        for (int32_t v : e.mValuesF) line += " " + std::to_string(v);
        line += " " + std::to_string(e.mValueG) + " " + std::to_string(e.mValueI) + "\t";
        for (uint8_t f : e.mFlags) line += std::to_string(f);
        out.push_back(line);
    }
    EXPECT_EQ(ZVSoundObjectMedia::GetCount(), ZVSoundObject::GetCount());
    for (size_t i = 0; i < ZVSoundObject::GetCount(); ++i) {
        ZVSoundObjectEntry s;
        const ZVSoundObjectMedia* media = ZVSoundObjectMedia::Get(i);
        if (!ZVSoundObject::GetSoundObject(i, s) || media == nullptr) {
            ADD_FAILURE() << "sound object " << i;
            continue;
        }
        EXPECT_EQ(media->GetName(), s.mName) << i;
        // A sound the table names: its place, names, volume and play flag.
        if (s.mName.empty() && s.mDefinition.empty()) continue;
        out.push_back("sound\t" + std::to_string(i) + "\t" + s.mName + "\t" + s.mDefinition + "\t" +
                      Format("%.2f", s.mVolume) + "\t" + std::to_string(s.mPlay));
    }
    out.push_back("soundcount\t" + std::to_string(ZVSoundObject::GetCount()));
    EXPECT_EQ(ZVMusicObjectMedia::GetCount(), ZVMusicObject::GetCount());
    for (size_t i = 0; i < ZVMusicObject::GetCount(); ++i) {
        ZVMusicObjectEntry m;
        const ZVMusicObjectMedia* media = ZVMusicObjectMedia::Get(i);
        if (!ZVMusicObject::GetMusicObject(i, m) || media == nullptr) {
            ADD_FAILURE() << "music object " << i;
            continue;
        }
        EXPECT_EQ(media->GetId(), m.mId);
        std::string stages, levels;
        for (int32_t s = 0; s < 14; ++s) stages += media->FitsStage(s) ? "1" : "0";
        for (int32_t l = 1; l <= 11; ++l) levels += media->FitsLevel(l) ? "1" : "0";
        std::string values;
        for (size_t v = 0; v < m.mValues.size(); ++v) values += (v ? " " : "") + std::to_string(m.mValues[v]);
        out.push_back("music\t" + std::to_string(m.mId) + "\t" + m.mName + "\t" + m.mScript + "\t" + stages + "\t" +
                      levels + "\t" + values);
    }
    for (const std::string& name : ZVDNewGfxEffects::GetNames()) out.push_back("effectname\t" + name);

    for (int32_t id = 0; id <= 2048; ++id) {
        const ZVUnitClass* c = ZVGetUnitClass(id);
        if (c == nullptr) continue;
        out.push_back("class\t" + std::to_string(id) + "\t" + static_cast<const char*>(c->GetName()) + "\t" +
                      std::to_string(c->mMaxHitPoints) + "\t" + Format("%.3f", c->mLineOfSight) + "\t" +
                      Format("%.3f", c->mRange) + "\t" + Format("%.3f", c->mMaxVelocity) + "\t" +
                      std::to_string(c->mUnitType) + "\t" + std::to_string(c->mTileSize) + "\t" +
                      std::to_string(c->mGraphicEffect));
        out.push_back("classlook\t" + std::to_string(id) + "\t" + std::to_string(c->mSelectionCircleIndex) + "\t" +
                      std::to_string(c->mElongatedCircle) + "\t" + std::to_string(c->mKeepCircleHeight) + "\t" +
                      std::to_string(c->mSilhouette) + "\t" + std::to_string(c->mSeparatePass) + "\t" +
                      std::to_string(c->mReflects) + "\t" + std::to_string(c->mNoFade) + "\t" +
                      std::to_string(c->mFacesCamera) + "\t" + std::to_string(c->mKeepAtHighDetail));
    }
    // Percentages as the tables hold them (the views give them x 0.01).
    auto percent = [](float factor) { return std::to_string(int32_t(std::lround(factor * 100.0f))); };
    for (size_t row = 0; row < ZVFamilyTable::GetRowCount(); ++row) {
        std::string line = "family\t" + std::to_string(row) + "\t";
        for (size_t c = 0; c < ZVFamilyTable::kColumns; ++c) line += (c ? " " : "") + percent(ZVFamilyTable::Get(row, c));
        out.push_back(line);
    }
    EXPECT_TRUE(ZVToHitTable::IsLoaded());
    for (size_t row = 0; row < 6; ++row) {
        std::string line = "tohit\t" + std::to_string(row) + "\t";
        for (size_t c = 0; c < 6; ++c) line += (c ? " " : "") + percent(ZVToHitTable::Get(row, c));
        out.push_back(line);
    }
    std::set<int32_t> animalClasses;
    for (size_t i = 0; i < ZVAnimal::GetCount(); ++i) {
        ZVAnimalEntry a;
        if (ZVAnimal::GetEntry(i, a) && a.mUnitClassId >= 0) animalClasses.insert(a.mUnitClassId);  // padded rows name none
    }
    for (int32_t id : animalClasses) {
        ZVAnimalEntry a;
        EXPECT_TRUE(ZVFindAnimalByClassId(id, a));
        const ZVUnitClass* c = ZVAnimal::GetUnitClass(a);
        EXPECT_EQ(c, ZVGetUnitClass(id));
        // The class takes the kind of the last animal row naming it.
        if (c != nullptr) {
            EXPECT_EQ(c->mAnimalValue, a.mKind) << id;
        }
        out.push_back("animal\t" + std::to_string(id) + "\t" + std::to_string(a.mKind) + "\t" +
                      std::to_string(int(c != nullptr)));
    }
    std::set<int32_t> classIds{0, 2048};
    for (int32_t id = 0; id <= 2048; ++id)
        if (ZVGetUnitClass(id) != nullptr) classIds.insert(id);
    for (int32_t id : classIds)
        for (int32_t category = 0; category <= 12; ++category) {
            std::set<int32_t> ids;
            ZVFindCivSpecificUnitDefines(id, ids, category, false);
            if (ids.empty()) continue;
            std::set<int32_t> first;
            ZVFindCivSpecificUnitDefines(id, first, category, true);
            EXPECT_EQ(first.size(), 1u);
            std::string line = "define\t" + std::to_string(id) + "\t" + std::to_string(category) + "\t";
            bool more = false;
            for (int32_t d : ids) {
                line += (more ? " " : "") + std::to_string(d);
                more = true;
            }
            out.push_back(line);
        }
    return out;
}

} // namespace

TEST_F(BuiltStartup, TheStartUpTasksLoadEveryDataRowOfTheUnitClasses)
{
    for (int32_t task : {2, 22, 15, 47, 42}) {
        ASSERT_NE(gStartupManager.GetNode(task), nullptr) << task;
        EXPECT_TRUE(gStartupManager.GetNode(task)->GetHasRun()) << task;
    }
    EXPECT_EQ(mModelAllocations, 1);
    // Task 47 filled the sight rings: ring k holds the offsets of length k.
    EXPECT_EQ(gSightRings[0].size(), 1u);
    EXPECT_FALSE(gSightRings[kzvSightRingCount - 1].empty());

    // The rows the maps and the tech tree name keep their ids.
    struct Row {
        int32_t id;
        const char* name;
    };
    const Row rows[] = {
        {2, "Villager"},      {3, "Town Centre"},     {4, "Watch Tower"},     {469, "Stone Wall"},
        {6, "Oak Tree"},      {7, "Pine Tree"},       {8, "Palm Tree"},       {9, "Birch Tree"},
        {10, "Red Deer"},     {11, "Wild Boar"},      {12, "Mountain Goat"},  {13, "Herring Shoal"},
        {14, "Whale"},        {15, "Berry Bush"},     {16, "Gold Mine"},      {17, "Stone Quarry"},
        {18, "Iron Seam"},    {19, "Fishing Boat"},   {20, "Spearman"},       {21, "Archer"},
        {22, "Horseman"},     {23, "Catapult"},       {24, "War Galley"},     {25, "Transport Ship"},
        {26, "House"},        {27, "Barracks"},       {28, "Dock"},           {444, "Gate"},
        {30, "Arrow"},        {31, "Stone Shot"},     {33, "Tree Stump"},     {34, "Rubble"},
        {38, "Stone"},        {50, "Gold"},           {55, "Berries"},        {315, "Fish"},
        {327, "Forest Creature"},
    };
    for (const Row& row : rows) {
        const ZVUnitClass* c = ZVGetUnitClass(row.id);
        ASSERT_NE(c, nullptr) << row.id;
        EXPECT_EQ(std::string(static_cast<const char*>(c->GetName())), row.name) << row.id;
        EXPECT_EQ(c->mId, row.id);
    }
    EXPECT_EQ(ZVGetUnitClass(3)->mTileSize, 4);
    EXPECT_EQ(ZVGetUnitClass(12)->mUnitType, 17);
    EXPECT_GT(ZVGetUnitClass(23)->mAreaEffect, 0.0f); // the catapult's splash
    // Every live row of the objects table is a class, and nothing else is.
    const ZVDatabaseTable* objects = ZVGetTable(2);
    ASSERT_NE(objects, nullptr);
    size_t live = 0;
    for (size_t i = 0; i < objects->GetCount(); ++i) {
        const ZVTableEntry record = objects->Get(i);
        const bool inUse = record && record->GetByte(232) != 0;
        live += inUse ? 1 : 0;
        EXPECT_EQ(ZVGetUnitClass(int32_t(i)) != nullptr, inUse) << i;
    }
    EXPECT_EQ(gUnitClassIds.size(), live);
}

// The zones' class values: the watch tower's radar reaches past its sight,
// the captain is the one hero (his aura's morale); no class carries a
// detection of its own, so no other class has any of them.
TEST_F(BuiltStartup, OnlyTheWatchTowerHasARadarAmongTheSampleClasses)
{
    constexpr int32_t kCaptainClass = 51;
    const ZVUnitClass* tower = ZVGetUnitClass(4);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->mRadarRange, 16.0f);
    EXPECT_GT(tower->mRadarRange, tower->mLineOfSight);
    EXPECT_EQ(ZVUnitClassUpgrade(*const_cast<ZVUnitClass*>(tower)).mRadarRange, 16.0f) << "a unit's stats take it";
    for (int32_t id : gUnitClassIds) {
        const ZVUnitClass* c = ZVGetUnitClass(id);
        ASSERT_NE(c, nullptr) << id;
        if (id != 4) {
            EXPECT_EQ(c->mRadarRange, 0.0f) << id;
        }
        EXPECT_EQ(c->mHeroMorale, id == kCaptainClass ? 3.0f : 0.0f) << id;
        EXPECT_EQ(c->mDetectionValue, 0.0f) << id;
    }
}

// The classes for scenarios give their units' stats the zones they carry:
// the captain his aura, the shadow its stealth (both area effects) and the
// outpost its capturable zone (a zone type of its own); no other class
// gives any.
TEST_F(BuiltStartup, TheScenarioClassesGiveTheirUnitsTheirZones)
{
    using Entry = std::pair<int32_t, int32_t>;
    const struct {
        int32_t classId;
        Entry zone;
    } cases[] = {{51, {0, 6}}, {52, {0, 52}}, {53, {12, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classId);
        ZVUnitClass* unitClass = ZVGetUnitClass(c.classId);
        ASSERT_NE(unitClass, nullptr);
        EXPECT_EQ(ZVUnitClassUpgrade(*unitClass).mAreaEffects, std::vector<Entry>{c.zone});
    }
    for (int32_t id : gUnitClassIds) {
        if (id >= 51 && id <= 53) continue;
        EXPECT_TRUE(ZVUnitClassUpgrade(*ZVGetUnitClass(id)).mAreaEffects.empty()) << id;
    }
}

// The template tree is built at start-up, before any game installs its
// services: a technology without a grid place of its own (the seer's fire)
// takes its button's, as one with a place keeps its own. Built while the
// button lookup was a game's service, the fire had no place and was missing
// from the seer's panel whenever the tree was built first.
TEST_F(BuiltStartup, ATechnologyWithoutAGridPlaceTakesItsButtonsFromTheStart)
{
    ASSERT_FALSE(gPlayerServices.mButtonPosition) << "no game's services at start-up";
    const ZVTechTree* tree = ZVGetTechTreeTemplate();
    ASSERT_NE(tree, nullptr);
    struct Case {
        int32_t technology, button, place;
    };
    // The fire's button is the shrine's (grid place 9); the plague and the
    // infiltration have places 1 and 12 of their own on the same button.
    for (const Case c : {Case{6185, 16, 9}, Case{6200, 16, 1}, Case{6210, 16, 12}}) {
        const ZVTechTreeNode* node = tree->GetNode(c.technology);
        ASSERT_NE(node, nullptr) << c.technology;
        EXPECT_EQ(node->mButtonIndex, c.button) << c.technology;
        for (int32_t civilisation = 1; civilisation <= 11; ++civilisation)
            EXPECT_EQ(node->GetCivPosition(civilisation), c.place) << c.technology << " for " << civilisation;
    }
    ZVButtonEntry shrine;
    ASSERT_TRUE(ZVButtonObject::GetButton(16, shrine));
    EXPECT_EQ(tree->GetNode(6185)->mButtonPosition, shrine.mValue1);
}

// A class record's radar range, hero morale and detection value (bytes 352,
// 356 and 360) reach the class and a unit's stats; a negative or not finite
// value is none.
TEST(ClassZoneValues, TheRecordsFloatsAreTheClassesAndNoneWhenNotUsable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct Case {
        float stored, read;
    } cases[] = {{0.0f, 0.0f}, {12.5f, 12.5f}, {-3.0f, 0.0f}, {inf, 0.0f}, {-inf, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        for (size_t field = 0; field < 3; ++field) {
            ZVTableRecord record = MakeClassRecord(41, 5, "lookout");
            record.SetFloat(352 + 4 * field, c.stored);
            FixtureSources sources;
            ZVUnitClass* unitClass = ZVCreateUnitClass(record, sources);
            ASSERT_NE(unitClass, nullptr);
            const ZVUnitClassUpgrade stats(*unitClass);
            const float fromClass[] = {unitClass->mRadarRange, unitClass->mHeroMorale, unitClass->mDetectionValue};
            const float fromStats[] = {stats.mRadarRange, stats.mHeroMorale, stats.mDetectionValue};
            for (size_t k = 0; k < 3; ++k) {
                const float want = k == field ? c.read : 0.0f;
                EXPECT_EQ(fromClass[k], want) << c.stored << " at field " << field << ", read " << k;
                EXPECT_EQ(fromStats[k], want) << c.stored << " at field " << field << ", read " << k;
            }
            unitClass->Dereference();
        }
    }
}

// A class record's calamity speed (float 464) is the class's; none (0, a
// negative value or one not finite) is 1, which changes no pace. Among the
// sample classes only the captain has one.
TEST(ClassCalamitySpeed, TheRecordsFloatIsTheClassesAndOneWhenNotUsable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct Case {
        float stored, read;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 0.5f}, {2.0f, 2.0f}, {-0.5f, 1.0f}, {inf, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const Case& c : cases) {
        ZVTableRecord record = MakeClassRecord(41, 5, "lookout");
        record.SetFloat(464, c.stored);
        FixtureSources sources;
        ZVUnitClass* unitClass = ZVCreateUnitClass(record, sources);
        ASSERT_NE(unitClass, nullptr);
        EXPECT_EQ(unitClass->mCalamitySpeedValue, c.read) << c.stored;
        unitClass->Dereference();
    }
}

TEST_F(BuiltStartup, OnlyTheCaptainHasACalamitySpeed)
{
    constexpr int32_t kCaptainClass = 51;
    ASSERT_NE(ZVGetUnitClass(kCaptainClass), nullptr);
    for (int32_t id : gUnitClassIds)
        EXPECT_EQ(ZVGetUnitClass(id)->mCalamitySpeedValue, id == kCaptainClass ? 1.25f : 1.0f) << id;
}

TEST_F(BuiltStartup, TheSampleHerdsHaveAHunterSeaAnimalsABirdAndAFishingBoat)
{
    ZVLoadHerdAnimalTable();
    struct Case {
        int32_t classId;
        const char* name;
        int32_t kind;       // 1 land, 2 sea, 3 air
        uint32_t flags;     // bit 0 follows ships, bit 1 circles fishing boats
        uint8_t hunter;
        int32_t typeCode;
    } const cases[] = {
        {40, "Wolf", 1, 0u, 1, 17},
        {44, "Dolphin", 2, 1u << 1, 0, 17},
        {45, "Shark", 2, 1u << 0, 0, 17},
        {46, "Gull", 3, 0u, 0, 18},
    };
    for (const Case& c : cases) {
        const ZVUnitClass* unitClass = ZVGetUnitClass(c.classId);
        ASSERT_NE(unitClass, nullptr) << c.classId;
        EXPECT_EQ(std::string(static_cast<const char*>(unitClass->GetName())), c.name);
        EXPECT_EQ(unitClass->mTypeCode, c.typeCode) << c.name;
        const int32_t index = ZVHerdAnimalTable::FindByClassId(c.classId);
        const ZVHerdAnimalRecord* r = ZVHerdAnimalTable::Get(index);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->mKind, c.kind) << c.name;
        EXPECT_EQ(r->mFlags, c.flags) << c.name;
        EXPECT_EQ(r->mHunter, c.hunter) << c.name;
        // Sea animals move on water (class flag 2), the others do not.
        EXPECT_EQ(unitClass->mClassFlags.Test(2), c.kind == 2) << c.name;
        if (c.kind == 2) {
            EXPECT_GT(r->mBoatInterestInterval[0], 0) << c.name;
        }
    }
    const ZVHerdAnimalRecord* wolf = ZVHerdAnimalTable::Get(ZVHerdAnimalTable::FindByClassId(40));
    EXPECT_EQ(wolf->mHuntSearchInterval, (std::array<int32_t, 2>{20000, 40000}));
    EXPECT_EQ(wolf->mHuntRest, (std::array<int32_t, 2>{60000, 120000}));
    // The wolf bites; the fishing boat is the naval citizen the dolphins
    // circle.
    EXPECT_GT(ZVGetUnitClass(40)->mAttack, 0);
    ASSERT_NE(ZVGetUnitClass(19), nullptr);
    EXPECT_EQ(ZVGetUnitClass(19)->mKind, 22);
    ZVHerdAnimalTable::Clear();
}

TEST_F(BuiltStartup, TheTablesGiveWhatTheirSourcesSay)
{
    const std::vector<std::string> expected = SourceLines();
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> game = GameLines();
    std::multiset<std::string> want(expected.begin(), expected.end());
    std::multiset<std::string> have(game.begin(), game.end());
    for (const std::string& line : want)
        if (have.count(line) == 0) ADD_FAILURE() << "the game lacks: " << line;
    for (const std::string& line : have)
        if (want.count(line) == 0) ADD_FAILURE() << "the sources lack: " << line;
}

// The simulation, the interface and the pre-loading thread load and give
// back graphic effects at once: every count ends where it began.
TEST_F(BuiltStartup, ThreadsLoadingAndGivingBackGraphicEffectsEndAtZero)
{
    ZVGraphicObjectMedia::LoadTable();
    ZVGraphicEffectUses::Clear();
    std::vector<size_t> effects;
    for (size_t i = 0; i < ZVGraphicEffect::GetCount(); ++i) {
        ZVGraphicEffectEntry e;
        if (ZVGraphicEffect::GetGraphicEffect(i, e)) effects.push_back(i);
    }
    ASSERT_GE(effects.size(), 8u);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&effects, t] {
            for (size_t n = 0; n < 1000; ++n) {
                const size_t index = effects[(n * 7 + t * 3) % effects.size()];
                ZVGraphicEffectUses::Load(index, n % 2 == 0);
                ZVGraphicEffectUses::Unload(index);
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (size_t index : effects) EXPECT_EQ(ZVGraphicEffectUses::GetUseCount(index), 0) << index;
    for (size_t i = 0; i < ZVGraphicObjectMedia::GetCount(); ++i)
        if (const ZVGraphicObjectMedia* media = ZVGraphicObjectMedia::Get(i)) {
            EXPECT_EQ(media->GetUseCount(), 0) << i;
        }
    ZVGraphicEffectUses::Clear();
}
