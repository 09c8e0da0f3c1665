// The sample tables give the scenario editor's triggers what they offer:
// the unit sets marked for the object tab, the calamities marked for the
// calamity effect and the object orders, the civilisation powers marked
// for the technology effect and the behaviour values marked for the
// computer-player effect, each under its own name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/shell/ZVPlayWiringEditor.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "tools/datakit/DKKit.h"

extern UResourceFile* gResource;
extern UResourceFile* gDBResource;

namespace {

using Choices = std::vector<std::pair<uint32_t, UWideString>>;

std::vector<uint32_t> Ids(const Choices& choices)
{
    std::vector<uint32_t> out;
    for (const auto& [id, name] : choices) out.push_back(id);
    return out;
}

std::vector<std::string> Names(const Choices& choices)
{
    std::vector<std::string> out;
    for (const auto& [id, name] : choices) {
        const char* text = static_cast<const char*>(name);
        out.emplace_back(text != nullptr ? text : "");
    }
    return out;
}

class DataKitEditorChoices : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        const char* game = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_NE(game, nullptr);
        std::string error;
        ASSERT_TRUE(DKBuildFiles(std::string(source) + "/data", mFiles, error)) << error;
        for (const int32_t task : {21, 22, 26, 34}) {
            const ZVTableInfo* info = ZVFindTableInfo(task);
            ASSERT_NE(info, nullptr) << task;
            std::vector<ZVTableRecord> records;
            ASSERT_EQ(ZVParseTable(mFiles.at(info->mFile), info->mLayout, records, error, info->mFile), 0) << error;
            ZVGetTable(task)->Assign(std::move(records));
        }
        gUnitSetManager.Load();
        ZVCalamityManager::GetSingleton().LoadCalamityClasses();
        mStrings = new UResourceFile(FSFileSpec(UWideString((std::string(game) + "/Language.str").c_str())));
        mTableStrings = new UResourceFile(FSFileSpec(UWideString((std::string(game) + "/Language2.str").c_str())));
        gResource = mStrings;
        gDBResource = mTableStrings;
    }
    void TearDown() override
    {
        gResource = nullptr;
        gDBResource = nullptr;
        delete mStrings;
        delete mTableStrings;
        ZVCalamityManager::GetSingleton().ClearCalamityClasses();
        gUnitSetManager.Clear();
        for (const int32_t task : {21, 22, 26, 34}) ZVGetTable(task)->Assign({});
    }
    DKFiles mFiles;
    UResourceFile* mStrings = nullptr;
    UResourceFile* mTableStrings = nullptr;
};

TEST_F(DataKitEditorChoices, TheObjectTabOffersTheTwoMarkedUnitSets)
{
    const Choices sets = ZVEditorUnitSetChoices();
    EXPECT_EQ(Ids(sets), (std::vector<uint32_t>{3, 7}));
    EXPECT_EQ(Names(sets), (std::vector<std::string>{"Buildings", "Animals"}));
}

// The disasters that need no caster, in class order, each by its name
// (not by a text of some other screen that shares its number).
TEST_F(DataKitEditorChoices, TheTriggersOfferTheCalamitiesOfNatureByName)
{
    const Choices calamities = ZVEditorCalamityChoices();
    EXPECT_EQ(Ids(calamities), (std::vector<uint32_t>{3, 4, 7, 9, 10, 30, 31, 46}));
    EXPECT_EQ(Names(calamities), (std::vector<std::string>{"Earthquake", "Hurricane", "Plague", "Volcano", "Fire",
                                                           "Night Fall", "Ecology", "Leprosy"}));
    // The seers' own stay out: conversion, teleport, charge.
    for (const uint32_t seers : {6u, 16u, 65u}) ASSERT_NE(ZVCalamityManager::GetSingleton().GetCalamityClass(seers), nullptr);
}

// The powers the sample gives, by table index (power - 38), in name order;
// the kit's nameless filling rows are not offered.
TEST_F(DataKitEditorChoices, TheTechnologyEffectOffersTheMarkedPowersInNameOrder)
{
    const Choices powers = ZVEditorTechnologyChoices(0);
    EXPECT_EQ(Names(powers), (std::vector<std::string>{"Booby Traps", "Command Mode", "Great Host", "Meteorology",
                                                       "Missile Bases", "Resource Finder", "Rich Start", "Salvage",
                                                       "Steady Hands", "Super Siege"}));
    EXPECT_EQ(Ids(powers), (std::vector<uint32_t>{6, 29, 52, 48, 19, 7, 51, 8, 0, 40}));
}

TEST_F(DataKitEditorChoices, FiveBehaviourValuesAreOffered)
{
    std::vector<uint32_t> indices;
    for (const auto& choice : ZVEditorBehaviorChoices()) indices.push_back(choice.mIndex);
    EXPECT_EQ(indices, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

} // namespace
