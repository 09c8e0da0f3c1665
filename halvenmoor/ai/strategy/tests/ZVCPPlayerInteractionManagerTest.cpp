/*
 * Exercises how a computer player talks to the others: chat lines, alarms that reach allies, and
 * the choice among numbered variants of a text. The fixture holds us (player 2), an enemy (3) and
 * a human ally of that enemy (1), and swaps the manager's peers for lambdas that look texts up in
 * mTexts and record what happens in mShown and mCalls. A test sets mTime as the clock and mLocal
 * as the player at this machine, makes a call, and compares those records. The shuffle test needs
 * none of this and runs without the fixture.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPOneTimeObjectAnalyzer.h"
#include "halvenmoor/ai/strategy/ZVCPPlayerInteractionManager.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"

using namespace military;

// Both functions must make the same permutation from the same seed. The ids start as 0, 1, 2 and
// so on, so after scrambling ids[i] tells which original pair has to stand at i, with its own text
// still attached. Lengths 0 and 1 cover lists with nothing to swap.
TEST(ComputerPlayerTextShuffle, MovesWholePairsAsTheScrambleMovesElements)
{
    for (uint32_t n = 0; n <= 9; ++n)
        for (uint32_t seed : {0u, 1u, 2u, 7u, 100u}) {
            std::vector<std::pair<uint32_t, UWideString>> pairs;
            std::vector<uint32_t> ids;
            for (uint32_t i = 0; i < n; ++i) {
                pairs.emplace_back(i, UWideString(std::to_string(i).c_str()));
                ids.push_back(i);
            }
            ZVCPShuffleTextVariants(pairs, seed);
            ZVCPOTOScrambleVector(ids, seed);
            for (uint32_t i = 0; i < n; ++i) {
                EXPECT_EQ(pairs[i].first, ids[i]) << n << " " << seed;
                EXPECT_EQ(pairs[i].second, UWideString(std::to_string(ids[i]).c_str()));
            }
        }
}

namespace {

class Interaction : public Military {
protected:
    void SetUp() override
    {
        Military::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // lines below would run on players that may not have been made.
        if (HasFatalFailure()) return;
        // The pool is opened before the ally and the manager are made, and TearDown closes it
        // last, after the players are gone.
        ZVPPlayerEventList::InitializeEventPool();
        mAlly = std::make_unique<ZVPlayer>(UWideString("ally"), 1);
        gWorld.SetPlayer(1, mAlly.get());
        mAlly->SetHuman(true);
        // The enemy (3) is allied with player 1 and at war with us.
        mEnemy->SetDiplomaticStance(1, 0);
        mEnemy->SetDiplomaticStance(2, 1);
        mManager = std::make_unique<ZVCPPlayerInteractionManager>(*mPlayer, 16);
        ZVCPInteractionPeers& peers = mManager->GetPeers();
        // An id that mTexts lacks gives an empty string, which is how the tests stand in for a
        // missing text.
        peers.mText = [this](uint32_t id) {
            const auto found = mTexts.find(id);
            return found != mTexts.end() ? UWideString(found->second.c_str()) : UWideString();
        };
        peers.mIsLocalPlayer = [this](const ZVPlayer& p) { return p.GetPlayerIndex() == mLocal; };
        peers.mShowChatLine = [this](const ZVComputerPlayer&, const UWideString& line, uint32_t) {
            mShown.push_back(line);
        };
        // The second number packs the subject and the kind together: an alarm of kind 1 about
        // player 3 is recorded as 31.
        peers.mOnAllyAlert = [this](ZVPlayer& ally, ZVPlayer& about, uint32_t kind, const U2DPoint<long>&) {
            mCalls.push_back({ally.GetPlayerIndex(), about.GetPlayerIndex() * 10 + kind});
        };
        mTexts = {{kzvcpChatPrefixString, "> "}, {12300, "land"}, {kzvcpPlaceString, "here"},
                  {12120, "alarm"},          {12163, "raid 3"}, {12167, "raid 7"}};
    }
    void TearDown() override
    {
        // The manager was built on a reference to mPlayer, so it goes before the base class tears
        // the players down.
        mManager.reset();
        // The world's table owns the player: it deletes it.
        mAlly.release();
        gWorld.SetPlayer(1, nullptr);
        Military::TearDown();
        ZVPPlayerEventList::CleanupEventPool();
    }

    std::unique_ptr<ZVPlayer> mAlly;
    std::unique_ptr<ZVCPPlayerInteractionManager> mManager;
    std::map<uint32_t, std::string> mTexts;
    std::vector<UWideString> mShown;
    std::vector<std::pair<uint32_t, uint32_t>> mCalls;
    uint32_t mLocal = 3;
};

} // namespace

TEST_F(Interaction, AChatLineIsShownOnlyToTheLocalRecipientAndNotRepeatedWithinFiveSeconds)
{
    struct Case {
        const char* what;
        uint32_t time, local, id;
        bool posted;
        size_t shown;
    } cases[] = {{"first", 1000, 3, 12300, true, 1},
                 {"again within 5000 ms", 6000, 3, 12300, false, 1},
                 {"after 5000 ms, not the local player", 6001, 1, 12300, true, 1},
                 {"a missing text", 20000, 3, 12100, false, 1}};
    // The rows build on each other, as the manager and mShown are not reset between them. The line
    // sent at 1000 is still refused at 6000, exactly 5000 ms later, and accepted at 6001. That
    // third send counts as posted, yet mShown stays at 1 because player 1 is local and the
    // recipient is 3.
    for (const Case& c : cases) {
        mTime = c.time;
        mLocal = c.local;
        EXPECT_EQ(mManager->SendChatMessage(mEnemy.get(), c.id, 15000), c.posted) << c.what;
        EXPECT_EQ(mShown.size(), c.shown) << c.what;
    }
    EXPECT_EQ(mShown[0], UWideString("> land"));
    // The record is written on every machine.
    EXPECT_EQ(mManager->GetPlayerRecord(3)->mSentTexts.at(12300).mUntil, 6001u + kzvcpChatRepeatDelay);
    // A text that could not be found leaves no record, so it starts no waiting time.
    EXPECT_EQ(mManager->GetPlayerRecord(3)->mSentTexts.count(12100), 0u);
    EXPECT_FALSE(mManager->SendChatMessage(nullptr, 12300, 15000));
    EXPECT_EQ(mManager->GetPlayerRecord(16), nullptr);
}

TEST_F(Interaction, AnAlarmCallsTheAlliesAndNamesThePlaceWhenThereIsOne)
{
    mLocal = 1;
    mManager->SendAlertMessage(mEnemy.get(), U2DPoint<long>(7, 8), 1, true, false, nullptr, true);
    // One call, to player 1 about player 3 with kind 1. We are at war with the enemy and get none.
    EXPECT_EQ(mCalls, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 31}}));
    ASSERT_EQ(mShown.size(), 1u);
    // The line is put together from the prefix, the alarm text 12120, a space, the place string
    // and a full stop.
    EXPECT_EQ(mShown[0], UWideString("> alarm here."));
    EXPECT_EQ(mEnemy->mEvents.mLocatedEvents.size(), 1u) << "the player the alarm is about";
    EXPECT_EQ(mAlly->mEvents.mLocatedEvents.size(), 1u);

    // Kind 2 names no place: events and calls for help, no line.
    mCalls.clear();
    mManager->SendAlertMessage(mEnemy.get(), U2DPoint<long>(7, 8), 2, true, false, nullptr, true);
    EXPECT_EQ(mCalls.size(), 1u);
    // mShown was not cleared, so this one line is still the one from the kind 1 alarm.
    EXPECT_EQ(mShown.size(), 1u);
    // Kind 0 chooses no text; an unknown kind does nothing at all; humans
    // only skips the computer players.
    mCalls.clear();
    mManager->SendAlertMessage(mEnemy.get(), U2DPoint<long>(7, 8), 4, true, false, nullptr, true);
    EXPECT_TRUE(mCalls.empty());
    // With player 1 turned into a computer player and the humans-only argument now true, nobody is
    // left to call.
    mAlly->SetHuman(false);
    mManager->SendAlertMessage(mEnemy.get(), U2DPoint<long>(7, 8), 0, true, true, nullptr, true);
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(mShown.size(), 1u);
}

TEST_F(Interaction, RaidAlarmsTakeAnotherVariantThanTheLastAndFallBackToAnExistingOne)
{
    mLocal = 1;
    // Variant (time + personality) mod 10: 3 exists at time 3.
    mManager->mPersonalityType = 0;
    mTime = 3;
    // A variant's text id is the base plus its number: variant 3 is 12163, which mTexts holds, so
    // no fallback is needed.
    ZVCPTextChoice choice = mManager->ChooseTextVariant(*mAlly, 12160, 9, true);
    EXPECT_TRUE(choice.mFound);
    EXPECT_EQ(choice.mVariant, 3);
    EXPECT_FALSE(choice.mFromFallback);
    // The same variant as the last moves on to 4, which is missing: the
    // fallback takes an existing one other than the last.
    mManager->GetPlayerRecord(1)->mLastVariants[9] = 3;
    choice = mManager->ChooseTextVariant(*mAlly, 12160, 9, true);
    EXPECT_TRUE(choice.mFound);
    EXPECT_TRUE(choice.mFromFallback);
    // Texts exist for 3 and 7, and 3 was the last one used, so 7 is the one possible result.
    EXPECT_EQ(choice.mVariant, 7);
    // The last argument permits the fallback. Without it the missing variant 4 (12164) is simply
    // not found.
    EXPECT_FALSE(mManager->ChooseTextVariant(*mAlly, 12160, 9, false).mFound);
    EXPECT_FALSE(mManager->ChooseTextVariant(*mAlly, 12160, 0, true).mFound) << "category 0";
}
