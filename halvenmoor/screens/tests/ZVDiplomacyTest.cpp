// The diplomacy form: the tribute arithmetic, the row order, and what the
// tribute buttons, OK, Clear, Cancel and closing send.
#include <gtest/gtest.h>

#include <map>

#include "ScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIStyledText.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIDiplomacy.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The cost is the amount plus its fee: 100 at rate 0.4 costs 100 + 40 = 140. The affordable amount
// works the other way, from the stock to the amount: 150 at rate 0.5 pays for 100, since 100 + 50
// uses it up.
TEST(TributeMath, CostAndAffordableAmount)
{
    const struct {
        int32_t amount;
        float rate;
        int32_t cost;
    } costs[] = {{100, 0.0f, 100}, {100, 0.5f, 150}, {100, 0.4f, 140}, {50, 0.0f, 50}, {0, 0.4f, 0}};
    for (const auto& c : costs) EXPECT_EQ(ZVTributeCost(c.amount, c.rate), c.cost) << c.amount << " " << c.rate;
    EXPECT_EQ(ZVAffordableTribute(150, 0.5f), 100);
    EXPECT_EQ(ZVAffordableTribute(1000, 0.0f), 1000);
    // A stock of 1 affords nothing, even without a fee.
    EXPECT_EQ(ZVAffordableTribute(1, 0.0f), 0);
    EXPECT_EQ(ZVAffordableTribute(0, 0.4f), 0);
    // Never more than the stock pays for.
    for (int32_t stock : {7, 99, 140, 141, 1001})
        for (float rate : {0.0f, 0.33f, 0.4f, 1.0f}) EXPECT_LE(ZVTributeCost(ZVAffordableTribute(stock, rate), rate), stock);
}

TEST(TributeMath, ColumnsGiveResourcesTwoToSix)
{
    // Columns 6 to 10 of each row stand for resources 2 to 6, and the columns before them give 0,
    // which means no resource.
    for (unsigned long row = 0; row < kzvDiplomacyRows; ++row)
        for (unsigned long column = 0; column < kzvDiplomacyRowWidth; ++column)
            EXPECT_EQ(ZVUIEDSResourceOfColumn(ZVDiplomacyControl(row, column)),
                      column >= 6 ? static_cast<int32_t>(column - 4) : 0);
    // Control 14 is one of the labels outside the rows, so it has no resource either.
    EXPECT_EQ(ZVUIEDSResourceOfColumn(14), 0);
}

// Opens the diplomacy form for local player 1 over an in-game form and catches what it sends.
// Messages are only added up in Record and never applied to the players, so the tests compare
// these sums with what the form shows.
class DiplomacyTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        Start(Texts({29513, 29514}));
        ASSERT_TRUE(gWorld.SetPlayerCount(4));
        const char* names[] = {"nature", "Local", "Carla", "Bert"};
        for (uint32_t n = 0; n < 4; ++n) {
            // Only players 2 and 3 get a row; number 0 and the local player are left out.
            players[n] = new ZVPlayer(UWideString(names[n]), n);
            gWorld.SetPlayer(n, players[n]);
        }
        gWorld.mLocalPlayer = 1;
        players[1]->SetResource(2, 1000);
        players[1]->SetResource(3, 150);
        ZVDiplomacyServices& services = ZVGetDiplomacyServices();
        // The rate is read from the member at each call, so a test can change it while the form is
        // open.
        services.tributeRate = [this](const ZVPlayer&) { return rate; };
        services.send = [this](const ZVMessage& message) { Record(message); };
        form = AddForm(kzvFormDiplomacy, 190);
        for (unsigned long i = 12; i <= 18; ++i) AddLabel(form, i);
        for (unsigned long row = 0; row < kzvDiplomacyRows; ++row) {
            // In each row columns 1 and 5 are check boxes, 2 to 4 are labels and 6 to 10 are the
            // tribute buttons.
            for (unsigned long column : {1ul, 5ul})
                Put(form, 0, new UICheckBox(ZVDiplomacyControl(row, column), GERectangle(0L, 0L, 10L, 10L), form,
                                            ZVDiplomacyControl(row, column), 0, 0, false, 0));
            for (unsigned long column : {2ul, 3ul, 4ul}) AddLabel(form, ZVDiplomacyControl(row, column));
            for (unsigned long column = 6; column <= 10; ++column) AddButton(form, ZVDiplomacyControl(row, column));
        }
        for (unsigned long i : {kzvDiplomacyOK, kzvDiplomacyClear, kzvDiplomacyCancel}) AddButton(form, i);
        in = AddForm(kzvFormInGame, 1);
        // Lies under the diplomacy form, so finding it current again shows that the form has
        // closed.
        manager->Push(in, false);
        // The open event is bound again before every push of this form, here and in the tests that
        // reopen it.
        ZVBindFormOpenEvent(form, manager->CreateFormEvent(15));
        manager->Push(form, false);
        Cycles(2);
    }
    void TearDown() override
    {
        // The services capture this and must not outlive the fixture. The players leave the world
        // last, after the screens are torn down, because the form's rows hold plain pointers to
        // them.
        ZVGetDiplomacyServices() = ZVDiplomacyServices();
        ScreenFixture::TearDown();
        for (uint32_t n = 0; n < 4; ++n) gWorld.SetPlayer(n, nullptr);
        gWorld.SetPlayerCount(0);
        gWorld.mLocalPlayer = 0;
    }
    // Sums resource changes with their sign: taking 140 records -140 and giving it back adds 140,
    // so 0 means that nothing is held. Anything that is neither a resource change nor a tribute
    // counts in others.
    void Record(const ZVMessage& message)
    {
        if (auto* change = dynamic_cast<const ZVMAddRemoveResources*>(&message)) {
            ASSERT_EQ(change->mPlayerNumber, 1u);
            const int32_t amount = static_cast<int32_t>(change->mAmount);
            stock[change->mResource] += change->mAdd != 0 ? amount : -amount;
        } else if (auto* tribute = dynamic_cast<const ZVMPayTribute*>(&message)) {
            // Only resource 2 is summed by receiver; a tribute of another resource shows up in the
            // tributes count alone.
            received[tribute->mRecipient] += static_cast<int32_t>(tribute->mResource2);
            ++tributes;
        } else {
            ++others;
        }
    }
    // The row of a player number.
    unsigned long RowOf(uint32_t number)
    {
        // Rows are sorted, so tests name a player by number and look up the row each time. An
        // unknown number fails the test but still returns row 0, and the caller carries on.
        const auto& rows = ZVGetDiplomacyFormManager(*form).mRowPlayers;
        for (unsigned long r = 0; r < rows.size(); ++r)
            if (rows[r]->GetPlayerNumber() == number) return r;
        ADD_FAILURE() << "no row for " << number;
        return 0;
    }
    // Raises with the release trigger and lowers with trigger 1014. The event is processed
    // directly, so amounts and stock can be checked without running a cycle.
    void Click(uint32_t number, unsigned long column, bool raise)
    {
        UIControl* button = form->GetControl(ZVDiplomacyControl(RowOf(number), column));
        UIEvent* event = button->GetTriggerEvent(raise ? kzvTriggerReleased : 1014);
        ASSERT_NE(event, nullptr);
        event->ProcessEvent(form, button);
    }
    // Unlike Click, runs three cycles afterwards, so that a posted closing of the form has taken
    // effect before the checks.
    void Press(unsigned long control)
    {
        form->GetControl(control)->GetTriggerEvent(kzvTriggerReleased)->ProcessEvent(form, nullptr);
        Cycles(3);
    }

    ZVPlayer* players[4] = {};
    UIForm* form = nullptr;
    UIForm* in = nullptr;
    float rate = 0.4f;
    std::map<uint32_t, int32_t> stock;    // the local player's change by resource
    std::map<uint32_t, int32_t> received; // resource 2 by receiver
    int tributes = 0;
    int others = 0;
};

TEST_F(DiplomacyTest, RowsListAlliesFirstThenByName)
{
    std::vector<ZVPlayer*> rows = ZVGetDiplomacyFormManager(*form).mRowPlayers;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], players[3]); // Bert before Carla
    players[2]->SetDiplomaticStance(1, 0); // Carla counts the local player as an ally
    // The players go in by name, Bert before Carla, and the ally must still come out first. What
    // counts is Carla's stance towards the local player, where 0 means allied.
    rows = ZVOrderDiplomacyPlayers({players[3], players[2]}, 1);
    EXPECT_EQ(rows[0], players[2]);
    EXPECT_EQ(LabelText(form->GetControl(12)), "(0)Local");
    EXPECT_EQ(LabelText(form->GetControl(14)), "1000");
}

TEST_F(DiplomacyTest, ATributeOfHundredAtRateZeroPointFourCostsHundredAndForty)
{
    Click(2, 6, true);
    EXPECT_EQ(ZVUIEDSGetAmount(*form, ZVDiplomacyControl(RowOf(2), 6)), 100);
    EXPECT_EQ(stock[2], -140);
    // 1000 - 140: the screen lowers the figure itself, since Record changes no player.
    EXPECT_EQ(LabelText(form->GetControl(14)), "860");
    Press(kzvDiplomacyOK);
    EXPECT_EQ(tributes, 1);
    // The receiver gets the 100 without the fee; the other 40 are lost to the payer.
    EXPECT_EQ(received[2], 100);
    EXPECT_EQ(stock[2], -140); // nothing given back
    EXPECT_EQ(manager->GetCurrentForm(), in);
    EXPECT_EQ(others, 0); // boxes unchanged: no stance or chat messages
}

TEST_F(DiplomacyTest, ThePayersOwnFeeRateIsChargedAsItsTechnologiesLeaveIt)
{
    // No rate given by the program: the local player's own, 0.4 at first.
    ZVGetDiplomacyServices().tributeRate = nullptr;
    EXPECT_FLOAT_EQ(players[1]->mValues.mRateD, 0.4f);
    Click(2, 6, true);
    EXPECT_EQ(stock[2], -140);
    // A technology lowers the fee: the next raise costs 125 for 100.
    players[1]->mValues.mRateD = 0.25f;
    Click(3, 6, true);
    // 140 + 125: the new rate applies to the new raise only, and the earlier one keeps its price.
    EXPECT_EQ(stock[2], -265);
}

TEST_F(DiplomacyTest, CancelClearAndClosingGiveBackExactlyWhatWasTaken)
{
    // At rate 0.33 a raise of 100 takes 133 and lowering by 50 gives back
    // 66: 67 are held for an amount of 50 (50 + trunc(0.33 x 50) would be 66).
    rate = 0.33f;
    // The three ways are Cancel, Clear, and a pop that comes from outside the form.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        stock.clear();
        if (!manager->IsFormOnStack(form)) {
            ZVBindFormOpenEvent(form, manager->CreateFormEvent(15));
            manager->Push(form, false);
            Cycles(2);
        }
        Click(3, 6, true);
        Click(3, 6, false);
        Click(2, 7, true); // resource 3: stock 150 pays for 112
        // One lowering click takes back one whole raise.
        EXPECT_EQ(ZVUIEDSGetAmount(*form, ZVDiplomacyControl(RowOf(3), 6)), 0);
        EXPECT_EQ(ZVUIEDSGetAmount(*form, ZVDiplomacyControl(RowOf(2), 7)), 100);
        // Repeated raising and lowering would let rounding errors pile up. The last click leaves a
        // raise standing, so both resources are held when the form is left.
        Click(3, 6, true);
        Click(3, 6, false);
        Click(3, 6, true);
        Click(3, 6, false);
        Click(3, 6, true);
        // Without something held at this point, the zeros checked below would prove nothing.
        EXPECT_LT(stock[2], 0);
        EXPECT_LT(stock[3], 0);
        if (way == 0) Press(kzvDiplomacyCancel);
        if (way == 1) Press(kzvDiplomacyClear);
        if (way == 2) {
            ui->PostPopForm(nullptr, false); // closed by someone else
            Cycles(3);
        }
        // Exactly 0: a refund worked out from the amount anew, instead of from what was taken,
        // could miss by the rounding.
        EXPECT_EQ(stock[2], 0);
        EXPECT_EQ(stock[3], 0);
        EXPECT_EQ(tributes, 0);
        if (way == 1) {
            // If Clear left an amount standing, this Cancel would refund it a second time and push
            // the stock above 0.
            Press(kzvDiplomacyCancel); // nothing more to give back
            EXPECT_EQ(stock[2], 0);
        }
    }
}

TEST_F(DiplomacyTest, ShiftlessStepsStopAtTheStockAndAtZero)
{
    rate = 0.0f;
    // The stock changes after SetUp has already opened the form, so the form is taken down and
    // opened again.
    players[1]->SetResource(2, 250);
    ZVBindFormOpenEvent(form, manager->CreateFormEvent(15));
    manager->PopAll();
    manager->Push(form, false);
    Cycles(2);
    const unsigned long button = ZVDiplomacyControl(RowOf(2), 6);
    Click(2, 6, true);
    Click(2, 6, true);
    Click(2, 6, true);
    // The third raise is cut to what is left: 100, 200, then 250 instead of 300. Lowering likewise
    // ends at 0 and never goes below it.
    EXPECT_EQ(ZVUIEDSGetAmount(*form, button), 250);
    EXPECT_EQ(stock[2], -250);
    Click(2, 6, false);
    Click(2, 6, false);
    Click(2, 6, false);
    EXPECT_EQ(ZVUIEDSGetAmount(*form, button), 0);
    EXPECT_EQ(stock[2], 0);
}

TEST_F(DiplomacyTest, ALostPlayerClicksNothingAndOkSendsNothingButCloses)
{
    players[1]->SetQuitState(2);
    Click(2, 6, true);
    // Checks for no entry at all, so not even a change of 0 was sent.
    EXPECT_TRUE(stock.empty());
    auto* allied = dynamic_cast<UICheckBox*>(form->GetControl(ZVDiplomacyControl(RowOf(2), 5)));
    // The box is ticked without running its event, so a stance message could only come from OK.
    allied->SetCheckedWithoutEventTrigger(true);
    Press(kzvDiplomacyOK);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(manager->GetCurrentForm(), in);
}

TEST_F(DiplomacyTest, OkSendsAStanceOnlyForAChangedBoxAndNotWhenDiplomacyIsFixed)
{
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        others = 0;
        // Set before the form is opened again in the second pass, since OK closed it in the first.
        // The lambda copies the flag because it outlives the loop variable.
        ZVGetDiplomacyServices().fixedDiplomacy = [fixed] { return fixed; };
        if (!manager->IsFormOnStack(form)) {
            ZVBindFormOpenEvent(form, manager->CreateFormEvent(15));
            manager->Push(form, false);
            Cycles(2);
        }
        auto* allied = dynamic_cast<UICheckBox*>(form->GetControl(ZVDiplomacyControl(RowOf(3), 5)));
        EXPECT_EQ(allied->GetIsDisabled(), fixed);
        // Ticks the box even while it is disabled, to show that OK itself holds the stance back
        // when diplomacy is fixed.
        allied->SetCheckedWithoutEventTrigger(true);
        Press(kzvDiplomacyOK);
        EXPECT_EQ(others, fixed ? 0 : 1);
    }
}

} // namespace

namespace {

// The checks have an order: no player gives -1, quit state 2 gives cell 3 whatever the rest says,
// then a missing slot gives 1, an observer 2 and everyone else 0. The tint is gold for humans
// only.
TEST(DiplomacyIcons, CellsAndTints)
{
    const struct {
        bool has;
        int32_t quit;
        bool human, slot, observer;
        int32_t cell;
        bool gold;
    } cases[] = {
        {false, 0, true, true, false, -1, true}, {true, 2, true, true, false, 3, true},
        {true, 2, false, true, false, 3, false}, {true, 0, false, true, false, 0, false},
        {true, 0, true, false, false, 1, true},  {true, 0, true, true, true, 2, true},
        {true, 0, true, true, false, 0, true},
    };
    for (const auto& c : cases) {
        const ZVDiplomacyIcon icon = ZVDiplomacyIconOf(c.has, c.quit, c.human, c.slot, c.observer);
        EXPECT_EQ(icon.mCell, c.cell);
        // With cell -1 there is no icon, so its tint is not compared.
        if (c.cell >= 0) {
            EXPECT_EQ(icon.mGold, c.gold);
        }
    }
}

} // namespace

namespace {

TEST_F(DiplomacyTest, AStanceChangeElsewhereRefreshesTheVisibleForm)
{
    const unsigned long nameLabel = ZVDiplomacyControl(RowOf(2), kzvDiplomacyNameColumn);
    EXPECT_EQ(LabelText(form->GetControl(nameLabel)), "(0)Carla");
    const unsigned long stance = ZVDiplomacyControl(RowOf(2), kzvDiplomacyStanceColumn);
    EXPECT_EQ(LabelText(form->GetControl(stance)), "text 29514");
    // Changes the player directly, which leaves the open form showing the old stance until a
    // refresh is handled.
    players[2]->SetDiplomaticStance(1, 0);
    ZVRegisterDiplomacyHandlers(*ui);
    // The refresh is only posted here; the cycle that follows hands it to the handlers registered
    // just before.
    ui->PostRefreshDiplomacy();
    Cycles(1);
    EXPECT_EQ(LabelText(form->GetControl(nameLabel)), "Carla"); // the name alone now
    EXPECT_EQ(LabelText(form->GetControl(stance)), "text 29513");
}

} // namespace
