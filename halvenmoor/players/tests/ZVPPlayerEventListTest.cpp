#include <gtest/gtest.h>

#include <cfloat>

#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"

using namespace techtest;

namespace {

struct EventsTest : ::testing::Test {
    ZVPPlayerEventList mList;
    std::vector<int32_t> mSounds;
    std::vector<std::string> mTexts;
    std::vector<std::pair<ZVTilePosition, bool>> mVision;
    int32_t mMarkers = 0;
    void SetUp() override
    {
        mList.mHooks.mLocal = true;
        mList.mHooks.mPlaySound = [this](int32_t sound) { mSounds.push_back(sound); };
        mList.mHooks.mShowText = [this](const UWideString& text) { mTexts.push_back(std::string(text)); };
        mList.mHooks.mVision = [this](ZVTilePosition tile, bool add) { mVision.push_back({tile, add}); };
        mList.mHooks.mAddMarker = [this](int32_t, ZVTilePosition) { return ++mMarkers; };
        mList.LoadSounds(3);
    }
};

TEST_F(EventsTest, RepeatedNoticesWaitUntilTheFirstHasRunOut)
{
    ASSERT_TRUE(mList.AddEvent(2, "first", 0, false, 0));
    ASSERT_TRUE(mList.AddEvent(2, "second", 0, false, 0));
    EXPECT_EQ(mTexts, (std::vector<std::string>{"first"}));
    EXPECT_EQ(mList.mEvents.size(), 2u);
    mList.Update(5000.0f); // both run out
    ASSERT_TRUE(mList.AddEvent(2, "third", 0, false, 0));
    EXPECT_EQ(mTexts, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(mList.mEvents.size(), 2u); // the expired match went
    ASSERT_TRUE(mList.AddEvent(2, "forced", 0, true, 0));
    EXPECT_EQ(mTexts.back(), "forced");
    EXPECT_TRUE(mList.AddEvent(6, "never", 0, true, 0));
    EXPECT_EQ(mList.mEvents.size(), 3u);
    // Sound entry 13 of civilisation 3's row.
    EXPECT_EQ(mSounds, (std::vector<int32_t>{134, 134, 134}));
}

TEST_F(EventsTest, OnlyTheFiveNewestNoticesStay)
{
    for (int i = 0; i < 10; ++i) mList.AddEvent(8, "short", uint32_t(100 + i), false, 0);
    mList.Update(1.0f);
    EXPECT_EQ(mList.mEvents.size(), 5u);
    EXPECT_EQ(mList.mEvents.front()->mKey, 109u);
}

TEST_F(EventsTest, AttacksMergeAndGiveSightOfTheirTile)
{
    ASSERT_TRUE(mList.AddLocatedEvent({10, 10}, {12, 12}, 1, "", false, 0));
    EXPECT_EQ(mVision.size(), 1u);
    ASSERT_TRUE(mList.AddLocatedEvent({19, 10}, {12, 12}, 1, "", false, 0)); // 9 tiles away, same tile
    EXPECT_EQ(mList.mLocatedEvents.size(), 1u);
    ASSERT_TRUE(mList.AddLocatedEvent({10, 19}, {30, 30}, 1, "", false, 0)); // another tile: silent sight
    ASSERT_EQ(mList.mLocatedEvents.size(), 2u);
    EXPECT_EQ(mList.mLocatedEvents.front()->mType, 20);
    EXPECT_EQ(mVision.back(), (std::pair<ZVTilePosition, bool>{{30, 30}, true}));
    EXPECT_EQ(mSounds.size(), 1u);
    EXPECT_EQ(mMarkers, 1);
    // A second attack far away within five seconds: no sound.
    mList.Update(1000.0f);
    ASSERT_TRUE(mList.AddLocatedEvent({100, 100}, {101, 101}, 1, "", false, 0));
    EXPECT_EQ(mSounds.size(), 1u);
    mList.Update(5000.0f);
    ASSERT_TRUE(mList.AddLocatedEvent({200, 200}, {201, 201}, 1, "", false, 0));
    EXPECT_EQ(mSounds.size(), 2u);
    // The sight of the first attack goes after ten seconds; the camera
    // visits the attacks, never the silent event.
    mList.Update(4100.0f);
    EXPECT_NE(std::find(mVision.begin(), mVision.end(), std::pair<ZVTilePosition, bool>{{12, 12}, false}), mVision.end());
    EXPECT_EQ(mList.GetNextLocatedEvent()->mTile1, (ZVTilePosition{200, 200}));
    for (int i = 0; i < 6; ++i) EXPECT_NE(mList.GetNextLocatedEvent()->mType, 20);
    mList.Update(40000.0f);
    EXPECT_TRUE(mList.mLocatedEvents.empty());
    EXPECT_EQ(mList.GetNextLocatedEvent(), nullptr);
}

// The sight an attack gives and takes back stays in balance however the
// player's sight is withdrawn and reapplied: before the ten seconds are out
// it comes back once, after them it does not come back, and the end of the
// event takes back nothing it no longer gives. The held sight can be given
// and taken back whole without changing the events.
TEST_F(EventsTest, AnAttacksSightStaysInBalanceThroughWithdrawingAndReapplying)
{
    auto balance = [this](ZVTilePosition tile) {
        int32_t held = 0;
        for (const auto& [at, add] : mVision)
            if (at == tile) held += add ? 1 : -1;
        return held;
    };
    const ZVTilePosition seen{12, 12};
    ASSERT_TRUE(mList.AddLocatedEvent({10, 10}, seen, 1, "", false, 0));
    EXPECT_EQ(balance(seen), 1);
    mList.ReferenceAll(); // already held: not twice
    EXPECT_EQ(balance(seen), 1);
    mList.UnreferenceAll();
    mList.ReferenceAll();
    EXPECT_EQ(balance(seen), 1);
    mList.ApplyHeldSight(false);
    EXPECT_EQ(balance(seen), 0);
    mList.ApplyHeldSight(true);
    EXPECT_EQ(balance(seen), 1);
    EXPECT_EQ(mList.mLocatedEvents.front()->mReferenced, 1);
    mList.Update(10500.0f); // the sight time is over
    EXPECT_EQ(balance(seen), 0);
    mList.UnreferenceAll();
    mList.ReferenceAll();
    EXPECT_EQ(balance(seen), 0) << "no sight past its time";
    EXPECT_EQ(mList.mLocatedEvents.front()->mReferenced, 0);
    mList.ApplyHeldSight(true);
    EXPECT_EQ(balance(seen), 0);
    mList.Update(20000.0f); // the event ends
    EXPECT_TRUE(mList.mLocatedEvents.empty());
    EXPECT_EQ(balance(seen), 0) << "its end takes back nothing";

    // Steps of the game's length end the sight at ten seconds exactly.
    mVision.clear();
    ASSERT_TRUE(mList.AddLocatedEvent({10, 10}, seen, 1, "", false, 0));
    for (int i = 0; i < 99; ++i) mList.Update(100.0f);
    EXPECT_EQ(balance(seen), 1);
    mList.Update(100.0f);
    EXPECT_EQ(balance(seen), 0);
}

std::vector<uint8_t> SaveList(const ZVPPlayerEventList& list)
{
    FSMemoryFile file;
    EXPECT_EQ(list.Save(2, 22, file), 0);
    return Bytes(file);
}

TEST_F(EventsTest, SavedEventsReloadAndOldVersionsLackTheirTimes)
{
    ASSERT_TRUE(mList.AddLocatedEvent({5, 6}, {7, 8}, 16, "beacon", false, 0));
    ASSERT_TRUE(mList.AddLocatedEvent({50, 60}, {70, 80}, 1, "", false, 0));
    ASSERT_TRUE(mList.AddEvent(4, "built", 9, false, 0));
    mList.Update(100.0f);
    const std::vector<uint8_t> bytes = SaveList(mList);
    ZVPPlayerEventList back;
    MemoryFile in(bytes);
    ASSERT_EQ(back.Load(2, 22, *in), 0);
    back.RestoreAfterLoad(2, 22);
    EXPECT_EQ(SaveList(back), bytes);
    EXPECT_EQ(back.GetChecksum(), mList.GetChecksum());
    EXPECT_EQ(back.mLocatedEvents.back()->mNotificationTime, FLT_MAX);
    std::string dump;
    back.DumpOutOfSync(dump);
    EXPECT_NE(dump.find("OUT OF SYNCH DUMP:  The Event Type 1 :    Tile2, X:70, Y:80\n"), std::string::npos);
    EXPECT_EQ(dump.find("Type 16"), std::string::npos);

    // A record of 2.20 holds no notification times: every event loads with 0.
    FSMemoryFile old;
    ASSERT_EQ(old.Write(static_cast<unsigned int>(1)), 0);
    const int fields[] = {1, 2, 4};
    for (int v : fields) old.Write(v);
    old.Write(20000.0f);
    old.Write(static_cast<unsigned char>(0));
    old.Write(3);
    old.Write(4);
    UWideString("x").Save(old);
    old.Write(static_cast<unsigned char>(0));
    old.Write(static_cast<unsigned int>(0));
    old.Write(-1);
    old.Write(static_cast<unsigned int>(0));
    ZVPPlayerEventList older;
    MemoryFile oldIn(Bytes(old));
    ASSERT_EQ(older.Load(2, 20, *oldIn), 0);
    ASSERT_EQ(older.mLocatedEvents.size(), 1u);
    EXPECT_EQ(older.mLocatedEvents.front()->mNotificationTime, 0.0f);
    EXPECT_EQ(older.mLocatedEvents.front()->mLifeTime, 20000.0f);
}

// This machine's battle marks, as an attack's list raises and lowers them
// around the tile it gives sight of; the balance per tile.
struct BattleMarks {
    std::vector<std::pair<ZVTilePosition, bool>> mCalls;
    void Install(ZVPPlayerEventList& list)
    {
        list.mHooks.mBattleMarks = [this](ZVTilePosition tile, bool raise) { mCalls.push_back({tile, raise}); };
    }
    int32_t Held(ZVTilePosition tile) const
    {
        int32_t held = 0;
        for (const auto& [at, raise] : mCalls)
            if (at == tile) held += raise ? 1 : -1;
        return held;
    }
};

// Only the machine of the owner or of one of its allies marks an attack, for
// the ten seconds of its sight; an enemy's machine marks nothing.
TEST(EventBattleMarks, AnAttackIsMarkedOnTheOwnersAndTheAlliesMachinesForItsSightTime)
{
    struct Case {
        const char* machine;
        bool local, shown, marked;
    };
    const Case cases[] = {
        {"the owner's", true, false, true},
        {"an ally's", false, true, true},
        {"an enemy's", false, false, false},
    };
    const ZVTilePosition struck{10, 10}, from{12, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        ZVPPlayerEventList list;
        BattleMarks marks;
        marks.Install(list);
        list.mHooks.mLocal = c.local;
        list.mHooks.mShownToLocal = [&c] { return c.shown; };
        ASSERT_TRUE(list.AddLocatedEvent(struck, from, 1, "", false, 0));
        EXPECT_EQ(marks.Held(from), c.marked ? 1 : 0);
        EXPECT_EQ(marks.Held(struck), 0) << "around the tile given sight of";
        // A second hit beside it while the first blinks: no second mark.
        ASSERT_TRUE(list.AddLocatedEvent({11, 10}, from, 1, "", false, 0));
        EXPECT_EQ(marks.Held(from), c.marked ? 1 : 0);
        for (int i = 0; i < 99; ++i) list.Update(100.0f);
        EXPECT_EQ(marks.Held(from), c.marked ? 1 : 0);
        list.Update(100.0f);
        EXPECT_EQ(marks.Held(from), 0) << "gone with the sight";
        const size_t calls = marks.mCalls.size();
        list.Update(30000.0f);
        EXPECT_TRUE(list.mLocatedEvents.empty());
        EXPECT_EQ(marks.mCalls.size(), calls) << "the event's end lowers nothing more";
    }
}

// The marks stay in balance: a silent attack on another tile holds its own
// mark for its thirty seconds; the marks an ally raised come down when the
// alliance has ended in between; withdrawing and reapplying the sight, a
// clear and a loaded list (which raises its own) never raise one twice.
TEST(EventBattleMarks, MarksStayInBalanceThroughMergesAlliancesAndLoads)
{
    bool allied = true;
    ZVPPlayerEventList list;
    BattleMarks marks;
    marks.Install(list);
    list.mHooks.mShownToLocal = [&allied] { return allied; };
    const ZVTilePosition first{12, 12}, second{30, 30};
    ASSERT_TRUE(list.AddLocatedEvent({10, 10}, first, 1, "", false, 0));
    ASSERT_TRUE(list.AddLocatedEvent({10, 19}, second, 1, "", false, 0)); // silent, type 20
    ASSERT_EQ(list.mLocatedEvents.front()->mType, 20);
    EXPECT_EQ(marks.Held(first), 1);
    EXPECT_EQ(marks.Held(second), 1);

    list.UnreferenceAll();
    EXPECT_EQ(marks.Held(first), 0);
    list.ReferenceAll();
    list.ReferenceAll();
    EXPECT_EQ(marks.Held(first), 1);
    EXPECT_EQ(marks.Held(second), 1);

    // Saved and loaded into a list of this machine: the loaded events raise
    // their marks once more, alongside those of the first list.
    FSMemoryFile file;
    ASSERT_EQ(list.Save(2, 22, file), 0);
    {
        ZVPPlayerEventList back;
        BattleMarks loaded;
        loaded.Install(back);
        back.mHooks.mLocal = true;
        MemoryFile in(Bytes(file));
        ASSERT_EQ(back.Load(2, 22, *in), 0);
        EXPECT_TRUE(loaded.mCalls.empty()) << "nothing raised before the load is complete";
        back.RestoreAfterLoad(2, 22);
        EXPECT_EQ(loaded.Held(first), 1);
        EXPECT_EQ(loaded.Held(second), 1);
        EXPECT_EQ(back.GetChecksum(), list.GetChecksum()) << "the marks are no part of the game";
        back.Clear();
        EXPECT_EQ(loaded.Held(first), 0);
        EXPECT_EQ(loaded.Held(second), 0);
    }

    allied = false; // the alliance ends: what it raised still comes down
    list.Update(10000.0f);
    EXPECT_EQ(marks.Held(first), 0);
    EXPECT_EQ(marks.Held(second), 1) << "the silent attack's sight lasts thirty seconds";
    list.ReferenceAll();
    EXPECT_EQ(marks.Held(first), 0) << "no mark past its sight";
    list.Update(20000.0f);
    EXPECT_EQ(marks.Held(second), 0);
    EXPECT_EQ(marks.Held(first), 0);
    for (const auto& [tile, raise] : marks.mCalls) EXPECT_TRUE(tile == first || tile == second);
}

TEST_F(EventsTest, DamagedRecordsAndAFullPoolAddNothing)
{
    ASSERT_TRUE(mList.AddLocatedEvent({5, 6}, {7, 8}, 3, "calamity", false, 0));
    ASSERT_TRUE(mList.AddEvent(9, "gold", 0, false, 0));
    const std::vector<uint8_t> bytes = SaveList(mList);
    const uint32_t live = ZVPPlayerEventList::Pool().GetLiveCount();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVPPlayerEventList target;
        ASSERT_TRUE(target.AddEvent(2, "kept", 0, false, 0));
        MemoryFile part(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_NE(target.Load(2, 22, *part), 0) << cut;
        ASSERT_EQ(target.mEvents.size(), 1u) << cut;
        EXPECT_EQ(std::string(target.mEvents.front()->mText), "kept");
    }
    EXPECT_EQ(ZVPPlayerEventList::Pool().GetLiveCount(), live);
    std::vector<uint8_t> huge = bytes;
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    ZVPPlayerEventList target;
    MemoryFile hostile(huge);
    EXPECT_NE(target.Load(2, 22, *hostile), 0);
    EXPECT_EQ(ZVPPlayerEventList::Pool().GetLiveCount(), live);

    // A pool with room for two events.
    mList.Clear();
    ZVPPlayerEventList::Pool().Destroy();
    ZVPPlayerEventList::Pool().SetPoolSize(2, 1, 1);
    ZVPPlayerEventList::Pool().SetOverflowLimit(0);
    {
        ZVPPlayerEventList small;
        EXPECT_TRUE(small.AddEvent(2, "a", 1, false, 0));
        EXPECT_TRUE(small.AddEvent(2, "b", 2, false, 0));
        EXPECT_FALSE(small.AddEvent(2, "c", 3, false, 0));
        EXPECT_EQ(small.mEvents.size(), 2u);
        ZVPPlayerEventList loaded;
        MemoryFile in(bytes);
        EXPECT_NE(loaded.Load(2, 22, *in), 0);
        EXPECT_TRUE(loaded.mEvents.empty());
    }
    ZVPPlayerEventList::Pool().Destroy();
    ZVPPlayerEventList::InitializeEventPool();
}

} // namespace

namespace {

TEST_F(EventsTest, EventsByTextIdTakeTheirTextFromTheStringTables)
{
    gPlayerServices.mText = [](int32_t id) { return UWideString(("text " + std::to_string(id)).c_str()); };
    ASSERT_TRUE(mList.AddEventByTextID(2, 10091, 0, true, 0));
    ASSERT_TRUE(mList.AddEventByTextID(5, -1, 0, true, 0));
    ASSERT_EQ(mList.mEvents.size(), 2u);
    EXPECT_EQ(std::string(mList.mEvents.back()->mText), "text 10091");
    EXPECT_EQ(std::string(mList.mEvents.front()->mText), "");
    ASSERT_TRUE(mList.AddLocatedEventByTextID({4, 7}, 2, 33199, true, 1));
    ASSERT_EQ(mList.mLocatedEvents.size(), 1u);
    const ZVPPlayerEvent& located = *mList.mLocatedEvents.front();
    EXPECT_EQ(std::string(located.mText), "text 33199");
    EXPECT_EQ(located.mTile1, (ZVTilePosition{4, 7}));
    EXPECT_EQ(located.mTile2, ZVTilePosition{}) << "no second tile";
    gPlayerServices.mText = nullptr;
    mList.Clear();
}

} // namespace

namespace {

// The program installs the hooks once; every list made later starts with
// them, and only the list of this machine's player announces anything.
TEST(EventHooks, NewListsTakeTheInstalledHooksAndFollowTheirPlayersLocalFlag)
{
    std::vector<std::string> shown;
    ZVEventListHooks& installed = ZVPPlayerEventList::InstalledHooks();
    installed.mShowText = [&shown](const UWideString& text) { shown.push_back(std::string(text)); };
    {
        ZVPlayer here(UWideString("here"), 1), there(UWideString("there"), 2);
        here.SetLocal(true);
        there.SetLocal(false);
        EXPECT_TRUE(here.IsLocalPlayer());
        EXPECT_TRUE(here.mEvents.mHooks.mLocal);
        EXPECT_FALSE(there.mEvents.mHooks.mLocal);
        ASSERT_TRUE(here.mEvents.AddEvent(2, "ours", 0, false, 0));
        ASSERT_TRUE(there.mEvents.AddEvent(2, "theirs", 0, false, 0));
        here.mEvents.Clear();
        there.mEvents.Clear();
    }
    installed = ZVEventListHooks();
    EXPECT_EQ(shown, (std::vector<std::string>{"ours"}));
    ZVPPlayerEventList later;
    EXPECT_FALSE(later.mHooks.mShowText) << "the hooks taken out again";
}

} // namespace
