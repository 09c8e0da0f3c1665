/*
 * Sets a shrunken computer player against a person with 100 people and checks when it offers to
 * resign, which question it puts and which answers are passed on. The fixture adds players 1 and 3
 * to the global gWorld and replaces the question hooks with lambdas that fill mAsked and mSent.
 * Control runs from CheckResignation, which spends mResignationCheckEnabled, to mAskResignation
 * with a serial, and back through AnswerResignation with that serial to mSendResignation. The
 * world, the hooks and gArtificialIntelligence are shared by all tests, so TearDown must put them
 * back.
 */
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/tests/CensusFixture.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace census;

namespace {

// A computer player (2) that has lost people, a person's player (1) with
// a hundred, and a second computer player (3); the questions this machine
// would put and the answers it would send are recorded.
class Resignation : public Census {
protected:
    void SetUp() override
    {
        // Must come first: it provides mPlayer, which is changed below.
        Census::SetUp();
        mOldCount = gWorld.GetPlayerCount();
        // Slots 1 and 3 are filled below, so the count has to reach 4.
        gWorld.SetPlayerCount(4);
        mHuman = new ZVPlayer(UWideString("human"), 1);
        mOther = new ZVComputerPlayer(UWideString("cp3"), 3);
        gWorld.SetPlayer(1, mHuman);
        gWorld.SetPlayer(3, mOther);
        mHuman->mPopulation = 100;
        mPlayer->mBasePopulationLimit = 200;
        ZVCPParameters& p = mPlayer->GetParameters();
        // Level 1 picks the medium percentage, and with the slider at 0 it counts unchanged: 20
        // percent of the person's 100 puts the threshold at 20 people.
        p.mDifficultyLevel = 1;
        p.mDifficultySlider = 0;
        p.mResignationPercentMedium = 20.0f;
        p.mResignationCheckEnabled = 1;
        ZVCPQuestions& q = ZVGetComputerPlayerQuestions();
        q.mAskResignation = [this](uint32_t player, uint32_t serial, int32_t text, const UWideString&) {
            mAsked.push_back({player, serial, text});
        };
        q.mSendResignation = [this](uint32_t player, uint8_t resign) { mSent.push_back({player, resign}); };
    }
    void TearDown() override
    {
        // The hooks capture this fixture and would outlive it.
        ZVGetComputerPlayerQuestions() = ZVCPQuestions{};
        // A test points this at a scheduler on its own stack; clearing it here also covers a test
        // that an ASSERT ends early.
        gArtificialIntelligence = nullptr;
        // The slots are emptied while the count still covers them.
        gWorld.SetPlayer(1, nullptr);
        gWorld.SetPlayer(3, nullptr);
        gWorld.SetPlayerCount(mOldCount);
        Census::TearDown();
    }
    struct Asked {
        uint32_t player, serial;
        int32_t text;
    };
    ZVPlayer* mHuman = nullptr;
    ZVComputerPlayer* mOther = nullptr;
    uint32_t mOldCount = 0;
    std::vector<Asked> mAsked;
    std::vector<std::pair<uint32_t, uint8_t>> mSent;
};

} // namespace

TEST_F(Resignation, ThePlayerOffersToResignOnceBelowItsShareOfTheLargestOpponent)
{
    ASSERT_EQ(mPlayer->GetLargestOpponentPopulation(), 100);
    EXPECT_FLOAT_EQ(mPlayer->GetResignationFraction(), 0.2f);
    struct Case {
        const char* what;
        int32_t population;
        bool victoryAllowed, headerRestored, active;
        bool offered;
    };
    // The last three cases use 5 people, far below the threshold of 20, so only the flag that each
    // one changes can hold the offer back.
    const Case cases[] = {
        {"19 of 100 at a fifth", 19, true, false, true, true},
        {"20 is not below it", 20, true, false, true, false},
        {"no victory, no resigning", 5, false, false, true, false},
        {"options from a saved game's header", 5, true, true, true, false},
        {"an inactive player", 5, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mAsked.clear();
        // An offer in an earlier case has spent the check, so it is armed again.
        mPlayer->GetParameters().mResignationCheckEnabled = 1;
        mPlayer->mPopulation = c.population;
        mPlayer->SetActive(c.active);
        ZVGetComputerPlayerServices().mGameOptions = [&c] {
            ZVCPGameOptions o;
            o.mVictoryAllowed = c.victoryAllowed;
            o.mHeaderRestored = c.headerRestored;
            return o;
        };
        EXPECT_EQ(mPlayer->CheckResignation(0xFFFFFFFFu), c.offered);
        EXPECT_EQ(mAsked.size(), c.offered ? 1u : 0u);
        // A refused check stays armed, so a later loss can still bring the offer.
        EXPECT_EQ(mPlayer->GetParameters().mResignationCheckEnabled, c.offered ? 0 : 1);
        // Asked at most once a game.
        EXPECT_FALSE(c.offered && mPlayer->CheckResignation(0xFFFFFFFFu));
    }
    mPlayer->SetActive(true);
}

TEST_F(Resignation, TheTextCountsTheActiveComputerPlayersAndTheAnswerTravelsOnce)
{
    mPlayer->mPopulation = 1;
    ZVArtificialIntelligence scheduler;
    gArtificialIntelligence = &scheduler;
    // The text depends on how many players in this list are active, so player 3 is switched off
    // for the first question and on for the second.
    scheduler.SetPlayerList({mPlayer.get(), mOther});
    mOther->SetActive(false);
    ASSERT_TRUE(mPlayer->CheckResignation(0xFFFFFFFFu));
    mOther->SetActive(true);
    // Arming the check again brings a second question with a new serial, which makes the first one
    // stale.
    mPlayer->GetParameters().mResignationCheckEnabled = 1;
    ASSERT_TRUE(mPlayer->CheckResignation(0xFFFFFFFFu));
    ASSERT_EQ(mAsked.size(), 2u);
    EXPECT_EQ(mAsked[0].text, 34822) << "the only active computer player";
    EXPECT_EQ(mAsked[1].text, 34821);
    EXPECT_EQ(mAsked[0].player, 2u);

    // An answer to the earlier question, or for another player, is late.
    ZVComputerPlayer::AnswerResignation(2, mAsked[0].serial, true);
    ZVComputerPlayer::AnswerResignation(3, mAsked[1].serial, true);
    EXPECT_TRUE(mSent.empty());
    // The first valid answer uses up the question. The refusal goes out as {2, 0}, and the consent
    // that follows with the same serial is dropped.
    ZVComputerPlayer::AnswerResignation(2, mAsked[1].serial, false);
    ZVComputerPlayer::AnswerResignation(2, mAsked[1].serial, true);
    ASSERT_EQ(mSent.size(), 1u);
    EXPECT_EQ(mSent[0], (std::pair<uint32_t, uint8_t>{2, 0}));
    // The scheduler dies with this scope.
    gArtificialIntelligence = nullptr;
}

TEST_F(Resignation, TheCheckGoesOffOnEveryMachineButOnlyAMachineThatMayAskAsks)
{
    mPlayer->mPopulation = 1;
    // This machine's player is the computer player's side: the check is
    // spent, nobody asked.
    ZVGetComputerPlayerQuestions().mLocalPlayer = [](uint32_t& number) {
        number = 2;
        return true;
    };
    // True means that the check went off, not that a question was put.
    EXPECT_TRUE(mPlayer->CheckResignation(0xFFFFFFFFu));
    EXPECT_EQ(mPlayer->GetParameters().mResignationCheckEnabled, 0);
    EXPECT_TRUE(mAsked.empty());
    // A machine that may not ask.
    mPlayer->GetParameters().mResignationCheckEnabled = 1;
    // With the local player's hook gone, only mMayAsk can stop the question.
    ZVGetComputerPlayerQuestions().mLocalPlayer = nullptr;
    ZVGetComputerPlayerQuestions().mMayAsk = [] { return false; };
    EXPECT_TRUE(mPlayer->CheckResignation(0xFFFFFFFFu));
    EXPECT_EQ(mPlayer->GetParameters().mResignationCheckEnabled, 0);
    EXPECT_TRUE(mAsked.empty());
}

TEST_F(Resignation, ALossToAnotherComputerPlayerOrAReplacementNeverAsks)
{
    mPlayer->mPopulation = 1;
    GETransformation at;
    at.SetPosition(3.0f, 3.0f, 0.0f);
    ZVComplexUnit* killer = ZVComplexUnit::Create(ZVGetUnitClass(kSoldier), at, mOther, 1);
    mOther->AddUnit(*killer, false);
    killer->ReleaseReference();
    // The check is given only the killer's id, so the world must be able to find the unit for its
    // owner to be known.
    ASSERT_EQ(gWorld.GetUnit(killer->GetID()), killer);
    // The killer belongs to computer player 3, so the check answers false and stays armed, which
    // the departures below rely on.
    EXPECT_FALSE(mPlayer->CheckResignation(killer->GetID()));
    EXPECT_EQ(mPlayer->GetParameters().mResignationCheckEnabled, 1);

    ZVComplexUnit* citizen = Add(kCitizen);
    // A 1 in either middle argument keeps the departure from raising the question; the last call,
    // with both at 0, asks.
    mPlayer->OnUnitDeparted(*citizen, 0, 1, 0xFFFFFFFFu);
    mPlayer->OnUnitDeparted(*citizen, 1, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(mAsked.empty()) << "a replacement or a quiet removal";
    mPlayer->OnUnitDeparted(*citizen, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(mAsked.size(), 1u);
}
