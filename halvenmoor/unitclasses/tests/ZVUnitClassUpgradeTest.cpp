/*
 * Exercises the per-player upgrade of a unit class: improvement levels, the two upgrade slots,
 * saving and loading, and counted media use. Most tests build a class from one record whose round
 * base values make each expected result easy to work out, give it an upgrade row where levels must
 * change, and then drive a ZVUnitClassUpgrade made from it. Small player doubles stand in for the
 * tech tree and for media that link back to each other. Saved bytes also serve as a fingerprint:
 * equal bytes before and after a call show that the saved state did not change.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include <map>
#include <thread>

#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// Owns the reference that creation gives and returns it on destruction. In each test the holder is
// declared before the upgrades built on its class, so it is destroyed after them. The default
// sources are a temporary that lives only until the constructor is done.
struct ClassHolder {
    ZVUnitClass* mClass;
    explicit ClassHolder(const ZVTableRecord& record, const FixtureSources& sources = FixtureSources())
        : mClass(ZVCreateUnitClass(record, sources)) {}
    ~ClassHolder() { mClass->Dereference(); }
    ZVUnitClass& operator*() { return *mClass; }
    ZVUnitClass* operator->() { return mClass; }
};

ZVTableRecord ImprovableRecord()
{
    ZVTableRecord r = MakeClassRecord(20, 5, "Spearman");
    r.SetFloat(144, 1.0f);
    r.SetInt(196, 10);
    // Gives the armour values 2 to 7. A quarter of 2 or 3 is below 1 and meets the minimum step,
    // while a quarter of 4 or more does not, so both sides of the rule are covered.
    for (uint32_t i = 0; i < 6; ++i) r.SetInt(200 + 4 * i, int32_t(2 + i));
    r.SetInt(120, 100);
    r.SetInt(916, 50);
    r.SetInt(452, 8);
    r.SetFloat(132, 5.0f);
    r.SetFloat(136, 6.0f);
    r.SetInt(364, 10);
    r.SetFloat(148, 2.0f);
    r.SetFloat(152, 4.0f);
    r.SetFloat(156, 1.0f);
    r.SetFloat(160, 3.0f);
    r.SetFloat(792, 10.0f);
    for (uint32_t b = 440; b <= 447; ++b) r.SetByte(b, 1);
    return r;
}

void GiveUpgradeRow(ZVUnitClass& c)
{
    ZVUCUpgradeEntry row;
    for (auto& pair : row.mPairs) pair.mAddend = 0.25f;
    row.mPairs[1].mAddend = 0.0f; // acts as 0.1
    c.mUpgradeTable = row;
}

} // namespace

TEST(UnitClassImprovement, EachCategoryStepsItsTargetByTheLargerOfStepAndMinimum)
{
    struct Case {
        int32_t category;
        float expected;
        int32_t points;
    };
    ClassHolder c(ImprovableRecord());
    GiveUpgradeRow(*c);
    // Maps a category to the field it should change. The armour order is not the category order: 2
    // reads index 1, 6 reads index 2 and 7 reads index 0.
    auto value = [](const ZVUnitClassUpgrade& u, int32_t category) -> float {
        switch (category) {
        case 0: return u.mAreaEffect;
        case 1: return u.mAttack;
        case 2: return u.mArmour[1];
        case 3: return u.mArmour[3];
        case 4: return u.mArmour[4];
        case 5: return u.mArmour[5];
        case 6: return u.mArmour[2];
        case 7: return u.mArmour[0];
        case 8: return float(u.mMaxMana);
        case 9: return float(u.mMaxHitPoints);
        case 10: return u.mDb452;
        case 11: return u.mRangeBonus;
        case 12: return float(u.mRepairRate);
        case 14: return u.mMaxVelocity;
        default: return float(u.mCarryAmount);
        }
    };
    // Each case raises a fresh upgrade by two levels. Attack has addend 0, acting as 0.1, so 10
    // gains 1 twice and gives 12. Armour 3 would gain 0.75 but gains the minimum of 1, giving 5,
    // while armour 5 gains 1.25 twice, giving 7.5. Mana works in whole steps: 12.5 counts as 12,
    // so 50 becomes 74 and not 75. Categories 13 and 15 earn no points and stay at level 1.
    const Case cases[] = {
        {0, 1.5f, 4},  {1, 12.0f, 4},  {2, 5.0f, 2},   {3, 7.5f, 2},   {4, 9.0f, 2},  {5, 10.5f, 2},
        {6, 6.0f, 2},  {7, 4.0f, 2},   {8, 74.0f, 4},  {9, 150.0f, 4}, {10, 12.0f, 4}, {11, 7.5f, 4},
        {12, 12.0f, 4}, {13, 0.0f, 0}, {14, 3.0f, 4},  {15, 10.0f, 0},
    };
    for (const Case& k : cases) {
        ZVUnitClassUpgrade u(*c);
        u.ChangeImprovementLevel(k.category, 2);
        if (k.category != 13) {
            EXPECT_FLOAT_EQ(value(u, k.category), k.expected) << k.category;
        }
        EXPECT_EQ(u.mImprovement.GetPoints(), k.points) << k.category;
        EXPECT_EQ(u.mImprovement.GetLevel(k.category), k.points != 0 ? 3 : 1) << k.category;
        if (k.category == 11) {
            // Sight grows by the same 2.5 as the range bonus, from 6 to 8.5.
            EXPECT_FLOAT_EQ(u.mLineOfSight, 8.5f);
        }
        if (k.category == 14) {
            // Speed goes from 2 to 3, a factor of 1.5, and the same factor takes acceleration from
            // 4 to 6 and turning from 3 to 4.5.
            EXPECT_FLOAT_EQ(u.mAcceleration, 6.0f); // rescaled with the speed
            EXPECT_FLOAT_EQ(u.mMaxAngularVelocity, 4.5f);
            EXPECT_FLOAT_EQ(u.mInvMaxVelocity, 1.0f / 3.0f);
        }
    }
    ZVUnitClassUpgrade u(*c);
    EXPECT_EQ(u.mImprovement.GetLevelChangeText(*c, u, 1, 9), " + 25");
    EXPECT_EQ(u.mImprovement.GetLevelChangeText(*c, u, 1, 14), " + 10"); // 0.5 in twentieths
    EXPECT_EQ(u.mImprovement.GetLevelChangeText(*c, u, 1, 13), " + 0");
}

TEST(UnitClassImprovement, HitPointsNeverFallBelowOneAndClassesWithoutARowStayPut)
{
    ClassHolder c(ImprovableRecord());
    ZVUnitClassUpgrade plain(*c);
    plain.ChangeImprovementLevel(9, 3);
    EXPECT_EQ(plain.mMaxHitPoints, 100); // no upgrade row: nothing changes
    EXPECT_EQ(plain.mImprovement.GetLevel(9), 1);
    GiveUpgradeRow(*c);
    ZVUnitClassUpgrade u(*c);
    // Five steps of 25 down from 100 would end at -25; the result is held at 1.
    u.ChangeImprovementLevel(9, -5);
    EXPECT_EQ(u.mMaxHitPoints, 1);
}

TEST(UnitClassUpgrade, ResetKeepsLevelsAndUsesTheSpeedFormula)
{
    ClassHolder c(ImprovableRecord());
    GiveUpgradeRow(*c);
    ZVUnitClassUpgrade u(*c);
    EXPECT_FLOAT_EQ(u.mAcceleration, 4.0f);
    EXPECT_FLOAT_EQ(u.mCappedAcceleration, 2.0f);
    u.ChangeImprovementLevel(9, 2);
    u.ChangeImprovementLevel(14, 1);
    // The improved values are noted before the reset, which has to arrive at them again from the
    // class's base values and the kept levels.
    const int32_t hitPoints = u.mMaxHitPoints;
    const float speed = u.mMaxVelocity;
    const float turn = u.mMaxAngularVelocity;
    u.ResetFromClass();
    EXPECT_EQ(u.mImprovement.GetLevel(9), 3);
    EXPECT_EQ(u.mMaxHitPoints, hitPoints);
    EXPECT_FLOAT_EQ(u.mMaxVelocity, speed);
    EXPECT_FLOAT_EQ(u.mMaxAngularVelocity, turn);
    // Two levels of category 9 and one of category 14 at 2 points each make 6; counting the levels
    // again during the reset would raise this sum.
    EXPECT_EQ(u.mImprovement.GetPoints(), 6);
}

namespace {

class RecordingPlayer : public ZVUpgradePlayer {
public:
    std::vector<std::pair<int32_t, bool>> mEffects;
    // Knows 4242 as kind 1 and 5000 as kind 3. The items 9407, 6363 and 7255 are not in this tree,
    // yet they change fields of the upgrade, so their effects do not pass through
    // ApplyNodeEffects.
    bool GetTechNode(int32_t id, int32_t& kind, int32_t& effectCode) const override
    {
        kind = id == 5000 ? 3 : 1;
        effectCode = 0;
        return id == 4242 || id == 5000;
    }
    void ApplyNodeEffects(int32_t id, int32_t, bool apply) override { mEffects.emplace_back(id, apply); }
};

} // namespace

// The asked slot matters only when no slot is free; until then an item goes to the free one.
// Replacing or clearing an item undoes its effect first, which is why each step also checks the
// flag or factor of the item that left.
TEST(UnitClassUpgrade, SlotsFillReplaceAndUndo)
{
    ClassHolder c(ImprovableRecord());
    ZVUnitClassUpgrade u(*c);
    RecordingPlayer player;
    u.ApplyUpgradeSlot(player, 1, 9407); // a free slot 0 takes it
    EXPECT_EQ(u.mUpgradeSlots, (std::vector<int32_t>{9407, kzvEmptyTechSlot}));
    EXPECT_EQ(u.mSlotFlag9407, 1);
    u.ApplyUpgradeSlot(player, 0, 6363); // slot 1 is free
    EXPECT_EQ(u.mUpgradeSlots, (std::vector<int32_t>{9407, 6363}));
    EXPECT_FLOAT_EQ(u.mFactorC, 0.5f);
    u.ApplyUpgradeSlot(player, 0, 7255); // both taken: the asked slot, its item undone
    EXPECT_EQ(u.mUpgradeSlots, (std::vector<int32_t>{7255, 6363}));
    EXPECT_EQ(u.mSlotFlag9407, 0);
    EXPECT_EQ(u.mSlotFlag7255, 1);
    u.ApplyUpgradeSlot(player, 1, kzvEmptyTechSlot); // clears and undoes
    EXPECT_EQ(u.mUpgradeSlots[1], kzvEmptyTechSlot);
    EXPECT_FLOAT_EQ(u.mFactorC, 1.0f);
    u.ApplyUpgradeSlot(player, 1, 4242); // a tree item: its effects
    u.ApplyUpgradeSlot(player, 1, 31337); // the tree lacks it: replaces, does nothing
    EXPECT_EQ(player.mEffects, (std::vector<std::pair<int32_t, bool>>{{4242, true}, {4242, false}}));
    EXPECT_EQ(u.mUpgradeSlots, (std::vector<int32_t>{7255, 31337}));
    EXPECT_FALSE(u.IsFinalUpgrade());

    EXPECT_FALSE(u.SetAbilitySlot(player, 0, 4242)); // kind 1 is no ability
    EXPECT_TRUE(u.SetAbilitySlot(player, 0, 5000));
    EXPECT_TRUE(u.CanCastCalamity(5000));
}

TEST(UnitClassUpgrade, SaveLoadSaveIsByteIdenticalAndLoadedSlotsWaitToBeApplied)
{
    ClassHolder c(ImprovableRecord());
    GiveUpgradeRow(*c);
    ZVUnitClassUpgrade u(*c);
    RecordingPlayer player;
    u.mCustomName = "Iron Guard";
    u.ChangeImprovementLevel(1, 3);
    u.ChangeImprovementLevel(9, 1);
    u.ApplyUpgradeSlot(player, 0, 9407);
    u.mRangeFactor = 0.5f;
    u.mTechFlagB = 1;
    std::vector<uint8_t> first;
    ASSERT_EQ(u.Save(first), 0);

    ZVUnitClassUpgrade loaded(*c);
    ASSERT_EQ(loaded.Load(first.data(), first.size()), 0);
    // Loaded slots are stored negated, as a mark that their items are not applied yet. This has to
    // be checked before the Save and IsFinalUpgrade calls below, after which slot 0 reads 9407
    // again.
    EXPECT_EQ(loaded.mUpgradeSlots, (std::vector<int32_t>{-9407, -kzvEmptyTechSlot}));
    EXPECT_EQ(loaded.mMaxHitPoints, u.mMaxHitPoints);
    EXPECT_FLOAT_EQ(loaded.mAttack, u.mAttack);
    std::vector<uint8_t> second;
    ASSERT_EQ(loaded.Save(second), 0);
    // Equal bytes show that the waiting mark does not reach the saved form.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(loaded.IsFinalUpgrade() == false);
    EXPECT_EQ(loaded.mUpgradeSlots[0], 9407);
}

TEST(UnitClassUpgrade, HostileSavedFormsGiveNineAndChangeNothing)
{
    ClassHolder c(ImprovableRecord());
    GiveUpgradeRow(*c);
    ZVUnitClassUpgrade source(*c);
    std::vector<uint8_t> good;
    ASSERT_EQ(source.Save(good), 0);
    const size_t levelsAt = 4 + 2; // empty name: count, then the two zero bytes
    // The 64 bytes are sixteen levels of four bytes each, so the last one starts at levelsAt + 60.
    // The other terms are the fields between the levels and the slot count and must follow the
    // saved layout: a field added there shifts this offset.
    const size_t slotCountAt = levelsAt + 64 + 4 + 1 + 1 + 4 + 1 + 1 + 4 + 1 + 1 + 1;

    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        // Writes the value lowest byte first.
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
        return bytes;
    };
    std::vector<std::vector<uint8_t>> corpus = {
        patched(0, 0xfffffff0u),           // name longer than the file
        patched(0, 4000),                  // name over the cap
        patched(levelsAt, 0),              // level 0
        patched(levelsAt + 60, 1001),      // level over 1000
        patched(slotCountAt, 3),           // three slots
        patched(slotCountAt, 0x40000000u), // a count the bytes cannot hold
    };
    // Adds every proper prefix of the good form, from no bytes at all to one byte short, so a cut
    // inside any field is tried.
    for (size_t cut = 0; cut < good.size(); ++cut) corpus.emplace_back(good.begin(), good.begin() + long(cut));

    ZVUnitClassUpgrade target(*c);
    // Makes the target differ from the good form. Otherwise a load that had copied some fields
    // before failing could leave equal bytes and go unnoticed.
    target.ChangeImprovementLevel(9, 2);
    std::vector<uint8_t> before;
    target.Save(before);
    for (const auto& bytes : corpus) {
        EXPECT_EQ(target.Load(bytes.data(), bytes.size()), kzvArchiveBadData) << bytes.size();
        std::vector<uint8_t> after;
        target.Save(after);
        EXPECT_EQ(after, before);
    }
}

namespace {

// A player whose class media take the media of the linked class: two
// upgrades linked both ways make a cycle.
class LinkedPlayer : public ZVUpgradePlayer {
public:
    std::map<const ZVUnitClass*, ZVUnitClassUpgrade*> mLinks;
    std::atomic<int> mLoads{0};
    std::atomic<int> mReleases{0};
    void AcquireClassMedia(const ZVUnitClass& c) override
    {
        ++mLoads;
        // Activating the linked upgrade from inside the call leads back to the upgrade whose
        // activation is still running. Activate must therefore cope with being entered again on
        // the same thread.
        mLinks.at(&c)->Activate(*this, 127);
    }
    void ReleaseClassMedia(const ZVUnitClass& c) override
    {
        ++mReleases;
        mLinks.at(&c)->Deactivate(*this);
    }
};

} // namespace

TEST(UnitClassUpgrade, ThreadsActivatingAroundALinkCycleEndAtZero)
{
    ClassHolder a(MakeClassRecord(30, 5, "A"));
    ClassHolder b(MakeClassRecord(31, 5, "B"));
    ZVUnitClassUpgrade ua(*a);
    ZVUnitClassUpgrade ub(*b);
    LinkedPlayer player;
    // The links are complete before a thread starts and are only read afterwards; a std::map
    // allows reads side by side, but no write next to them.
    player.mLinks[a.mClass] = &ub;
    player.mLinks[b.mClass] = &ua;

    ua.Activate(player, 127);
    EXPECT_EQ(ua.GetMediaCount(), 1);
    EXPECT_EQ(ub.GetMediaCount(), 1); // the cycle's return is not counted
    ua.Activate(player, 127);
    EXPECT_EQ(ua.GetMediaCount(), 2);
    EXPECT_EQ(player.mLoads.load(), 2); // nothing loaded twice
    ua.Deactivate(player);
    ua.Deactivate(player);
    EXPECT_EQ(ua.GetMediaCount(), 0);
    EXPECT_EQ(ub.GetMediaCount(), 0);
    ua.Deactivate(player); // at 0: nothing
    EXPECT_EQ(ua.GetMediaCount(), 0);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Half of the threads enter the cycle at ua and half at ub, so they meet its two
            // upgrades in opposite order. Locks held along the way could block each other for good
            // here.
            ZVUnitClassUpgrade& mine = (t % 2 == 0) ? ua : ub; // both ends of the cycle
            for (int i = 0; i < 1000; ++i) {
                mine.Activate(player, 127);
                // Other threads may hold uses too, so only a lower bound can be expected while
                // this thread has its own.
                EXPECT_GE(mine.GetMediaCount(), 1);
                mine.Deactivate(player);
            }
        });
    for (auto& thread : threads) thread.join();
    // The counts are exact only after all threads have joined. Equal loads and releases then show
    // that each load was given back, however often the media came and went.
    EXPECT_EQ(ua.GetMediaCount(), 0);
    EXPECT_EQ(ub.GetMediaCount(), 0);
    EXPECT_EQ(player.mLoads.load(), player.mReleases.load());
}

TEST(UnitClassUpgrade, TheStreamFormIsTheSameRecordReadInItsParts)
{
    ClassHolder c(ImprovableRecord());
    GiveUpgradeRow(*c);
    ZVUnitClassUpgrade u(*c);
    u.mCustomName = "Guard";
    u.ChangeImprovementLevel(9, 2);
    RecordingPlayer player;
    u.ApplyUpgradeSlot(player, 0, 9407);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(u.Save(bytes), 0);
    FSMemoryFile file;
    ASSERT_EQ(u.Save(file), 0);
    // Without bytes behind the record, a load that reads too far could not be told from one that
    // stops at its end.
    file.Write("tail", 4); // the next record of the stream
    file.SetPosition(0, 0, false);
    ZVUnitClassUpgrade back(*c);
    ASSERT_EQ(back.Load(file), 0);
    std::vector<uint8_t> again;
    back.Save(again);
    EXPECT_EQ(again, bytes);
    char tail[4] = {};
    EXPECT_EQ(file.Read(tail, 4), 0);
    EXPECT_EQ(std::string(tail, 4), "tail"); // read exactly its own bytes

    // The cuts leave an empty stream, one that ends inside the four-byte name count, one that ends
    // at 20 bytes, and one that lacks only the last byte. Any error code will do here, while the
    // byte form above demands a particular one.
    for (size_t cut : {size_t(0), size_t(3), size_t(20), bytes.size() - 1}) {
        FSMemoryFile shortFile;
        shortFile.Write(bytes.data(), (unsigned long)cut);
        shortFile.SetPosition(0, 0, false);
        ZVUnitClassUpgrade target(*c);
        EXPECT_NE(target.Load(shortFile), 0) << cut;
    }
}
