// The unit's looping sound: references, the stop rules, the saved name and
// the play again after a load, none of it in the unit's checksum.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/sound/SESMInstanceNode.h"
#include "halvenmoor/tables/RTSSound.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVLoopingSound.h"
#include "halvenmoor/units/tests/TestUnits.h"

namespace fs = std::filesystem;

namespace {

// A ".sdf" file of version 1: looping and the second play flag as given.
std::string SoundFile(bool looping, bool stopAtHold)
{
    std::string b;
    // Writes the low byte first whatever the byte order of the machine: 1 becomes 01 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
    };
    u32(0x52545353u);
    u32(1);
    const std::string sample = "hum.wav";
    // The name's length goes in front of it, and no terminating zero follows.
    u32(uint32_t(sample.size()));
    b += sample;
    float volume = 0.5f;
    uint32_t bits = 0;
    // Copies the float's bits into an integer; reading them through a cast pointer would be
    // undefined behaviour.
    std::memcpy(&bits, &volume, 4);
    u32(bits);
    u32(2); // instances
    u32(0); // category
    u32(0); // spare
    b.push_back(looping ? 1 : 0);
    b.push_back(stopAtHold ? 1 : 0);
    return b;
}

// The service hook is a plain function, so the upgrade it hands out is kept in a global that SetUp
// fills before any unit is made.
ZVUnitClassUpgrade* gUpgrade = nullptr;
ZVUnitClassUpgrade* LookUp(RTSPlayer*, int32_t) { return gUpgrade; }

int gRestarts = 0;
// Stands in the restart hook. It counts the call and then plays the sound, so the loaded unit ends
// up holding the definition as it would after an ordinary play.
void CountRestart(ZVComplexUnit& unit, RTSSound& sound)
{
    ++gRestarts;
    ZVPlayUnitLoopingSound(unit, sound);
}

// Gives each test its own temporary sound directory, cache and unit class. A test must drop its
// units and release the sounds it asked for before it ends.
class LoopingSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVGetUnitServices().mGetUpgrade = LookUp;
        ZVTableRecord record = MakeClassRecord(27, 2, "Barracks");
        mClass = ZVCreateUnitClass(record, mSources);
        mClass->mMaxHitPoints = 100;
        mUpgrade = std::make_unique<ZVUnitClassUpgrade>(*mClass);
        mUpgrade->mMaxHitPoints = 100;
        gUpgrade = mUpgrade.get();
        mPlayer = std::make_unique<TestPlayer>(UWideString("p"), 1);
        gRestarts = 0;

        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // writable buffer.
        std::string pattern = (fs::temp_directory_path() / "loops-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        fs::create_directories(mRoot + "/data/sounds");
        // hum loops, saw loops and is marked to stop at a hold, and bang does not loop.
        Write("hum", SoundFile(true, false));
        Write("saw", SoundFile(true, true));
        Write("bang", SoundFile(false, false));
        mPath = new FSPath;
        mPath->AddDirectory(FSFileSpec(UWideString((mRoot + "/data/").c_str())), true);
        mCache = new RTSSoundManager(mPath);
    }
    void TearDown() override
    {
        // A unit still alive here would keep using the class and player that are about to go.
        EXPECT_EQ(ZVComplexUnit::GetLiveUnits().size(), 0u);
        ZVComplexUnit::sRestartLoopingSound = nullptr;
        // The cache was built on the path, so it goes before the path's reference is given up.
        delete mCache;
        mPath->Dereference();
        std::error_code ignored;
        // The overload with an error code reports failure without throwing, so cleaning up cannot
        // end the test run.
        fs::remove_all(mRoot, ignored);
        ZVGetUnitServices() = ZVUnitServices();
        gUpgrade = nullptr;
        mUpgrade.reset();
        mClass->Dereference();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        FILE* out = std::fopen((mRoot + "/data/sounds/" + name + ".sdf").c_str(), "wb");
        // A fatal assertion only returns from this function, which is why it returns void; the
        // rest of SetUp still runs.
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    ZVComplexUnit* Make(uint32_t id)
    {
        GETransformation at;
        at.SetPosition(5.0f, 6.0f, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(mClass, at, mPlayer.get(), 1);
        // The id shares the number with the bit at 24 and must stay below 1 << 24: id 4 becomes
        // 0x01000004.
        u->SetID((1u << 24) | id);
        return u;
    }
    // Pairs with Make. The unit lets go of what it refers to before its creation reference is
    // released.
    static void Drop(ZVComplexUnit* u)
    {
        u->ReleaseUnitReferences();
        u->ReleaseReference();
    }
    // The definition with the cache's and the caller's references.
    RTSSound* Sound(const char* name) { return mCache->GetSound(UWideString(name)); }

    FixtureSources mSources;
    ZVUnitClass* mClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mUpgrade;
    std::unique_ptr<TestPlayer> mPlayer;
    std::string mRoot;
    FSPath* mPath = nullptr;
    RTSSoundManager* mCache = nullptr;
};

} // namespace

TEST_F(LoopingSound, TheUnitHoldsOneReferenceOnNodeAndDefinitionUntilItStops)
{
    // A fresh definition has a count of 2: one for the cache and one for the caller. Once the last
    // reference outside the cache is released, the cache forgets it, which the final count of 0
    // checks.
    RTSSound* hum = Sound("hum");
    RTSSound* saw = Sound("saw");
    ASSERT_NE(hum, nullptr);
    ASSERT_NE(saw, nullptr);
    // The node lives on the stack and starts at 0. Two references of the test's own keep it at 2
    // or more while the unit takes and drops its one.
    SESMInstanceNode node;
    node.Reference();
    node.Reference();
    ZVComplexUnit* u = Make(1);

    u->SetLoopingSound(&node, hum);
    EXPECT_EQ(node.GetReferenceCount(), 3);
    EXPECT_EQ(hum->GetReferenceCount(), 3);
    // The same pair again changes no count.
    u->SetLoopingSound(&node, hum);
    EXPECT_EQ(node.GetReferenceCount(), 3);
    EXPECT_EQ(hum->GetReferenceCount(), 3);
    // Another definition takes the place of the first.
    u->SetLoopingSound(nullptr, saw);
    EXPECT_EQ(node.GetReferenceCount(), 2);
    EXPECT_EQ(hum->GetReferenceCount(), 2);
    EXPECT_EQ(saw->GetReferenceCount(), 3);
    EXPECT_EQ(u->mLoopingSoundNode, nullptr);
    EXPECT_EQ(u->mLoopingSound, saw);
    u->StopLoopingSound(true);
    EXPECT_EQ(u->mLoopingSound, nullptr);
    EXPECT_EQ(saw->GetReferenceCount(), 2);

    // The unit's last reference lets its sound go too.
    u->SetLoopingSound(&node, hum);
    // The sound is still set on purpose: dropping the unit has to release node and definition
    // without a call to stop.
    Drop(u);
    EXPECT_EQ(node.GetReferenceCount(), 2);
    EXPECT_EQ(hum->GetReferenceCount(), 2);
    hum->Release();
    saw->Release();
    EXPECT_EQ(mCache->GetCount(), 0u);
}

TEST_F(LoopingSound, AHeldFrameStopsOnlyADefinitionMarkedForIt)
{
    struct Case {
        const char* sound;
        bool atHold;
        bool stops;
    } cases[] = {
        {"hum", true, false},  // not marked: plays on through the hold
        {"saw", true, true},   // marked: the hold ends it
        {"hum", false, true},  // statuses, idle and animation changes stop any
        {"saw", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sound) + (c.atHold ? " at a hold" : " otherwise"));
        RTSSound* sound = Sound(c.sound);
        ZVComplexUnit* u = Make(2);
        u->SetLoopingSound(nullptr, sound);
        ZVStopUnitLoopingSound(*u, c.atHold);
        EXPECT_EQ(u->mLoopingSound == nullptr, c.stops);
        // In the case that plays on, the unit still holds the definition here, and dropping it
        // gives that reference back.
        Drop(u);
        sound->Release();
    }
    // A unit without a looping sound is left alone.
    ZVComplexUnit* u = Make(3);
    ZVStopUnitLoopingSound(*u, true);
    ZVStopUnitLoopingSound(*u, false);
    EXPECT_EQ(u->mLoopingSound, nullptr);
    Drop(u);
    EXPECT_EQ(mCache->GetCount(), 0u);
}

TEST_F(LoopingSound, OnlyALoopingDefinitionStaysOnTheUnitAndSilentlyWithoutAnEngine)
{
    // The rest of the test depends on this: without an engine a definition can be held, but there
    // is no node and nothing plays.
    ASSERT_EQ(ZVComplexUnit::sLoopingSoundEngine, nullptr);
    RTSSound* hum = Sound("hum");
    RTSSound* bang = Sound("bang");
    ZVComplexUnit* u = Make(4);
    EXPECT_FALSE(ZVPlayUnitLoopingSound(*u, *bang));
    EXPECT_EQ(u->mLoopingSound, nullptr);
    // True means that the unit now holds the definition, not that anything is heard.
    EXPECT_TRUE(ZVPlayUnitLoopingSound(*u, *hum));
    EXPECT_EQ(u->mLoopingSound, hum);
    EXPECT_EQ(u->mLoopingSoundNode, nullptr);
    EXPECT_FALSE(u->IsLoopingSoundPlaying());
    EXPECT_FALSE(ZVUnitLoopingSoundPlaying(*u));
    // The same event again keeps one reference.
    EXPECT_TRUE(ZVPlayUnitLoopingSound(*u, *hum));
    EXPECT_EQ(hum->GetReferenceCount(), 3);
    // Placing without an engine does nothing.
    ZVPlaceUnitLoopingSound(*u, true);
    // A replacement takes the sound over; the old unit keeps none.
    ZVComplexUnit* next = Make(5);
    u->HandOverLoopingSound(*next);
    EXPECT_EQ(u->mLoopingSound, nullptr);
    EXPECT_EQ(next->mLoopingSound, hum);
    // The reference moves with the sound. A count of 4 would mean that the old unit had kept its
    // own.
    EXPECT_EQ(hum->GetReferenceCount(), 3);
    // Taken off the map, the unit's sound ends.
    next->RemoveFromMap();
    EXPECT_EQ(next->mLoopingSound, nullptr);
    EXPECT_EQ(hum->GetReferenceCount(), 2);
    Drop(u);
    Drop(next);
    hum->Release();
    bang->Release();
    EXPECT_EQ(mCache->GetCount(), 0u);
}

TEST_F(LoopingSound, TheSoundIsNoPartOfTheChecksum)
{
    RTSSound* hum = Sound("hum");
    ZVComplexUnit* u = Make(6);
    const uint32_t before = u->GetChecksum(0xFFFFFFFFu);
    u->SetLoopingSound(nullptr, hum);
    // Same unit and same mask, so the sound is the only thing that changed between the two values.
    EXPECT_EQ(u->GetChecksum(0xFFFFFFFFu), before);
    Drop(u);
    hum->Release();
}

TEST_F(LoopingSound, ASavedGameKeepsTheNameAndTheLoadPlaysItAgain)
{
    struct Case {
        const char* sound;      // null: none
        bool cacheKnowsIt;      // the loading cache finds the file
        bool kept;              // the loaded unit holds a definition
        int restarts;
    } cases[] = {
        {nullptr, true, false, 0},
        {"hum", true, true, 1},
        {"bang", true, false, 0}, // not looping: let go after the load
        {"saw", false, false, 0}, // a name the cache does not know: none
    };
    // Stays installed through all the cases; TearDown clears it, because the hook is static.
    ZVComplexUnit::sRestartLoopingSound = CountRestart;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound != nullptr ? c.sound : "none");
        gRestarts = 0;
        ZVComplexUnit* u = Make(7);
        if (c.sound != nullptr) {
            RTSSound* sound = Sound(c.sound);
            // Sets the definition directly, without the looping check that playing makes. This is
            // how bang gets into a saved record at all.
            u->SetLoopingSound(nullptr, sound);
            sound->Release();
        }
        std::vector<uint8_t> first;
        ASSERT_EQ(u->SaveRecord(2, kzvUnitRecordMinor, first), 0);
        Drop(u);
        // With the cache empty, the load has to find the definition again by its saved name.
        EXPECT_EQ(mCache->GetCount(), 0u);
        // The case without a sound has cacheKnowsIt true, so the null name never reaches the path.
        if (!c.cacheKnowsIt) fs::remove(mRoot + "/data/sounds/" + c.sound + ".sdf");

        ZVComplexUnit* blank = ZVComplexUnit::CreateBlank();
        blank->Initialize(mClass, GETransformation(), mPlayer.get(), 1);
        blank->ResetFields(1, false);
        ASSERT_EQ(blank->LoadRecord(2, kzvUnitRecordMinor, first.data(), first.size()), 0);
        // Finds no unit for any id, which is enough here because the saved unit is alone.
        auto none = [](uint32_t, void*) -> ZVComplexUnit* { return nullptr; };
        blank->RepairUnitPointers(none, nullptr);
        // The order matters: the record is read into an initialized blank, pointers are repaired,
        // and the restart or the letting go is checked only after this call.
        blank->FinishLoad();
        EXPECT_EQ(blank->mLoopingSound != nullptr, c.kept);
        EXPECT_EQ(gRestarts, c.restarts);
        if (c.kept) {
            UWideString name;
            ASSERT_TRUE(mCache->GetSoundName(blank->mLoopingSound, name));
            EXPECT_STREQ(static_cast<const char*>(name), c.sound);
            // Saved again, the record is the same.
            std::vector<uint8_t> second;
            ASSERT_EQ(blank->SaveRecord(2, kzvUnitRecordMinor, second), 0);
            EXPECT_EQ(second, first);
        }
        // The restart played a definition the unit already held. An empty cache after this shows
        // that no second reference was left behind.
        Drop(blank);
        EXPECT_EQ(mCache->GetCount(), 0u);
    }
}
