/*
 * Sets up a computer player over a hand-made technology table and class registry, so that its unit
 * manager can be tested without the rest of the economy. SetUp goes in dependency order:
 * technologies, unit classes, the clock, the player, then the callbacks its unit manager calls.
 * Those callbacks write into the fixture's own members, where a test reads what was asked for.
 * Tests put units in the world with Add and pass saved records through SavePlayer and LoadPlayer.
 */
#pragma once
// A computer player with a small economy: a town centre that trains
// citizens, a barracks that trains soldiers (raised by citizens), a house,
// a fishing boat, and the technologies that make them, all in the first
// epoch. The class ids are the built-in defaults of the citizen, house,
// fishing and priority defines.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace census {

constexpr int32_t kCitizen = 32, kHouse = 37, kFishing = 830, kTownCentre = 40, kBarracks = 41, kSoldier = 42,
                  kArrow = 43, kArcher = 44, kArcheryRange = 45;
// Their technologies (ids 1000 to 1999 belong to the first epoch).
constexpr int32_t kCitizenNode = 1001, kSoldierNode = 1002, kBarracksNode = 1003, kHouseNode = 1004,
                  kTownCentreNode = 1005, kArcherNode = 1006, kArcheryRangeNode = 1007;
// Technologies that make no unit: a drill the barracks teaches, an advance
// the town centre teaches, a craft only citizens learn.
constexpr int32_t kDrillNode = 1008, kAdvanceNode = 1009, kCraftNode = 1010;

// One row of the class table in SetUp. A class that no technology makes has kzvNoProduction as its
// node.
struct ClassRow {
    int32_t id, kind, node;
    int32_t population;
};

class Census : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace techtest;
        auto epochs = Epochs();
        auto tech = [](int32_t id, int32_t unitClass, std::vector<uint32_t> producers, int32_t food) {
            ZVTechRecord r = Tech(id, 0);
            r.SetInt(164, unitClass);
            r.SetInt(140, food); // food cost
            r.mBlock[172] = 1;   // makes a unit
            r.mOfferings = std::move(producers);
            return r;
        };
        // Unlike tech, this sets neither a unit class nor the makes-a-unit byte; the kind alone
        // tells the advance from the plain technologies.
        auto research = [](int32_t id, int32_t kind, std::vector<uint32_t> producers, int32_t food) {
            ZVTechRecord r = Tech(id, kind);
            r.SetInt(140, food);
            r.mOfferings = std::move(producers);
            return r;
        };
        epochs[0].mNodes = {tech(kCitizenNode, kCitizen, {kTownCentre}, 50),
                            tech(kSoldierNode, kSoldier, {kBarracks}, 60),
                            tech(kBarracksNode, kBarracks, {kCitizen}, 0),
                            tech(kHouseNode, kHouse, {kCitizen}, 0),
                            tech(kTownCentreNode, kTownCentre, {kCitizen}, 0),
                            tech(kArcherNode, kArcher, {kArcheryRange}, 40),
                            tech(kArcheryRangeNode, kArcheryRange, {kCitizen}, 0),
                            research(kDrillNode, 0, {kBarracks}, 30),
                            research(kAdvanceNode, kzvTechKindAdvance, {kTownCentre}, 0),
                            research(kCraftNode, 0, {kCitizen}, 0)};
        // A derived fixture's nodes must go in here, before the dependents are derived and the
        // table is loaded, or the player's tree would lack them.
        AddTechnologies(epochs);
        DeriveDependents(epochs);
        // A failed assertion leaves SetUp at once with mPlayer still null; the test body is then
        // skipped, but TearDown still runs.
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);

        const ClassRow rows[] = {{kCitizen, 6, kCitizenNode, 1},        {kHouse, 2, kHouseNode, 0},
                                 {kFishing, 22, kzvNoProduction, 1},    {kTownCentre, 2, kTownCentreNode, 0},
                                 {kBarracks, 2, kBarracksNode, 0},      {kSoldier, 5, kSoldierNode, 2},
                                 {kArrow, 9, kzvNoProduction, 0},       {kArcher, 5, kArcherNode, 1},
                                 {kArcheryRange, 2, kArcheryRangeNode, 0}};
        for (const ClassRow& row : rows) {
            ZVTableRecord record = MakeClassRecord(row.id, row.kind, "class");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            c->mPopulation = row.population;
            c->mTechNodeId = row.node;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // Drops the reference held since creation, and only after the class is registered. The
            // lines below reach the class through the registry.
            c->Dereference();
        }
        // Ties each training building to the node it offers, matching the producers in the
        // technology table above.
        ZVGetUnitClass(kTownCentre)->mCommandItemIds = {kCitizenNode};
        ZVGetUnitClass(kBarracks)->mCommandItemIds = {kSoldierNode};
        ZVGetUnitClass(kArcheryRange)->mCommandItemIds = {kArcherNode};
        // One house has room for five citizens, or for two soldiers at 2 each with 1 left over.
        ZVGetUnitClass(kHouse)->mPopulationCapacity = 5;
        ZVGetUnitClass(kSoldier)->mAttack = 5;
        ZVGetUnitClass(kSoldier)->mMaxVelocity = 1.0f;
        ZVGetUnitClass(kSoldier)->mHasMovementModel = 1;
        ZVGetUnitClass(kArcher)->mAttack = 3;
        ZVGetUnitClass(kArcher)->mMaxVelocity = 1.0f;
        ZVGetUnitClass(kArcher)->mRange = 6.0f;
        ZVGetUnitClass(kArcher)->mHasMovementModel = 1;
        ZVGetUnitClass(kFishing)->mMovementDomain = kzvDomainWater;
        ZVGetUnitClass(kCitizen)->mMovementDomain = kzvDomainLand;

        // Set before the player is made, so that a time read during its construction already comes
        // from mTime.
        ZVGetComputerPlayerServices().mGameTime = [this] { return mTime; };
        mPlayer = std::make_unique<ZVComputerPlayer>(UWideString("cp"), 2);
        mPlayer->Initialise(mTemplate);
        mPlayer->SetActive(true);
        // Lists only the base nodes; a fixture that adds technologies must make its own available.
        for (int32_t id : {kCitizenNode, kSoldierNode, kBarracksNode, kHouseNode, kTownCentreNode, kArcherNode,
                           kArcheryRangeNode, kDrillNode, kAdvanceNode, kCraftNode})
            Node(id)->SetAvailable(true);
        // From here on the unit manager's requests end in this fixture and not in the player's
        // other managers.
        ZVCPUnitManagerPeers& peers = Units().GetPeers();
        peers.mRequestBuilding = [this](uint32_t type, uint32_t count, bool urgent) {
            mBuildingRequests.push_back({type, count, urgent});
        };
        peers.mAddResourceDemand = [this](const ZVTechTreeNode& node, int32_t count) {
            mDemand[node.GetID()] += count;
        };
        peers.mReduceResourceDemand = [this](const ZVTechTreeNode& node, int32_t count) {
            mDemand[node.GetID()] -= count;
        };
        // Looks at the count alone, whatever the node: with mAffordable at 1000, a count of 1000
        // passes and 1001 fails.
        peers.mCanAfford = [this](const ZVTechTreeNode&, uint32_t, int32_t count) { return count <= mAffordable; };
    }
    void TearDown() override
    {
        // The player goes first, while the clock and the classes its units refer to still exist.
        // The services are reset next because their clock captures this fixture.
        mPlayer.reset();
        ZVGetComputerPlayerServices() = ZVCPServices{};
        ZVReleaseUnitClasses();
    }

    // Further technologies a fixture wants in the table.
    virtual void AddTechnologies(std::vector<ZVTechEpoch>& epochs) { (void)epochs; }

    ZVCPUnitManager& Units() { return mPlayer->GetUnitManager(); }
    // The node belongs to the player's own tree, not to mTemplate, so the pointer must not outlive
    // mPlayer.
    ZVTechTreeNode* Node(int32_t id) { return mPlayer->GetTechTree()->GetNode(id); }

    // A unit of the class at the tile, the player's (and so the census's).
    ZVComplexUnit* Add(int32_t classId, float x = 5.0f, float y = 5.0f)
    {
        GETransformation at;
        at.SetPosition(x, y, 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, mPlayer.get(), 1);
        unit->mHitPoints = 100;
        // The cast truncates: a unit at x 5.9 stands on tile 5.
        unit->SetTilePosition(int32_t(x), int32_t(y));
        mPlayer->AddUnit(*unit, false);
        // Gives up the creation reference once the player has the unit; the caller gets a borrowed
        // pointer and must not release it.
        unit->ReleaseReference();
        return unit;
    }

    // The player's saved record at the minor, and a player's load of the
    // first `size` bytes of one.
    std::vector<uint8_t> SavePlayer(uint32_t minor)
    {
        FSMemoryFile file;
        // A failed save marks the test as failed but still returns the bytes written so far.
        EXPECT_EQ(mPlayer->Save(2, minor, file), 0);
        uint32_t length = 0;
        file.GetLength(length);
        return std::vector<uint8_t>(file.GetData(), file.GetData() + length);
    }
    static long LoadPlayer(ZVComputerPlayer& player, const std::vector<uint8_t>& bytes, size_t size, uint32_t minor)
    {
        // A size of 0 still gets a block of one byte, while the file below is given length 0. The
        // size must not exceed that of bytes, since the copy doesn't check it.
        char* block = FSMemoryFile::AllocateBlock(size == 0 ? 1 : size);
        if (size > 0) std::memcpy(block, bytes.data(), size);
        FSMemoryFile file(block, size, 64, true);
        // The result goes back unchecked, so a test can cut a record short, say by one byte, and
        // look at the error.
        return player.Load(2, minor, file);
    }

    struct BuildingRequest {
        uint32_t type, count;
        bool urgent;
        bool operator==(const BuildingRequest& o) const
        {
            return type == o.type && count == o.count && urgent == o.urgent;
        }
    };

    techtest::Services mServices;
    ZVTechTree mTemplate;
    FixtureSources mSources;
    std::unique_ptr<ZVComputerPlayer> mPlayer;
    // Kept in call order with repeats unmerged, so two equal requests show as two entries.
    std::vector<BuildingRequest> mBuildingRequests;
    // Net count by node id: 3 added and 1 taken back leaves 2. An entry that returns to 0 stays in
    // the map.
    std::map<int32_t, int32_t> mDemand;
    int32_t mAffordable = 1000;
    uint32_t mTime = 0;
};

} // namespace census
