// A row's file-transfer bar in the lobby (interface message 1081): shown
// with its percent while the lobby is the current form, hidden at 0 and 100;
// at 100 the host's record forgets its transfer.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UIStatusBar.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/tables/ZVGameOptions.h"

namespace {

// Puts three transfer bars on the lobby and gives slot 1 a transfer handle of 7. Progress arrives
// as a posted message, and the tests look at the bar and at the handle in the game options.
class LobbyTransferTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        saved = gGameOptions;
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions.mPlayerOptions[1].mTransientValue = 7;
        }
        ZVGetLobbyServices().isHost = [this] { return host; };
        ZVRegisterLobbyHandlers(*ui);
        lobby = AddForm(kzvFormLobby, 32);
        // A second form, pushed over the lobby by the test that needs the lobby not to be current.
        over = AddForm(62, 1);
        for (unsigned long slot = 0; slot < 3; ++slot) {
            const unsigned long index = kzvLobbyFirstTransferBar + slot;
            // The bar's number is the first transfer number plus the slot, which is how a
            // message's slot finds its bar.
            bars[slot] = Put(lobby, index, new UIStatusBar(index, GERectangle(0L, 0L, 100L, 10L), lobby, index, 0, 0, 0));
            bars[slot]->SetDisplayMode(0);
        }
        manager->Push(lobby, false);
    }
    void TearDown() override
    {
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        ZVGetLobbyServices() = ZVLobbyServices();
        ScreenFixture::TearDown();
    }
    // The post has no effect on the bar until the cycle handles it.
    void Progress(uint8_t slot, uint8_t percent)
    {
        ui->PostLobbyStatus(slot, percent);
        Cycles(1);
    }
    bool Shown(int slot) const { return bars[slot]->GetDisplayMode() == 1; }
    // Reads slot 1, the one row that SetUp gives a handle.
    uint32_t Handle()
    {
        ZVReadHold hold(gGameOptions.GetLock());
        return gGameOptions.mPlayerOptions[1].mTransientValue;
    }

    ZVGameOptions saved;
    UIForm* lobby = nullptr;
    UIForm* over = nullptr;
    UIStatusBar* bars[3] = {};
    bool host = true;
};

TEST_F(LobbyTransferTest, TheBarShowsThePercentAndHidesWhenDone)
{
    Progress(1, 40);
    EXPECT_TRUE(Shown(1));
    EXPECT_EQ(bars[1]->GetCurrentRangeValue(), 40);
    // A value out of range is dropped and not cut to 100. Otherwise it would hide the bar and
    // clear the handle.
    Progress(1, 101);
    EXPECT_EQ(bars[1]->GetCurrentRangeValue(), 40) << "above 100 changes nothing";
    EXPECT_EQ(Handle(), 7u);
    Progress(1, 100);
    EXPECT_FALSE(Shown(1));
    EXPECT_EQ(Handle(), 0u) << "the host's record forgets the transfer";
}

TEST_F(LobbyTransferTest, NoBarForSlotZeroNorOverAnotherForm)
{
    // 50 would show the bar of another slot, but slot 0 has none to show.
    Progress(0, 50);
    EXPECT_FALSE(Shown(0));
    manager->Push(over, false); // the lobby stays visible under it
    Progress(2, 50);
    EXPECT_FALSE(Shown(2)) << "shown only while the lobby is current";
    // The same message shows this bar in the test above. Here the form on top prevents it.
    Progress(1, 40);
    EXPECT_FALSE(Shown(1));
}

TEST_F(LobbyTransferTest, ZeroHidesTheBarAndAClientKeepsItsRecords)
{
    host = false;
    Progress(1, 30);
    ASSERT_TRUE(Shown(1));
    Progress(1, 0);
    EXPECT_FALSE(Shown(1));
    // 0 hides the bar as 100 does, but it does not mean that the transfer is done.
    EXPECT_EQ(Handle(), 7u);
    // Shows the bar again, so that the 100 after it has something to hide.
    Progress(1, 30);
    Progress(1, 100);
    EXPECT_FALSE(Shown(1));
    EXPECT_EQ(Handle(), 7u) << "only the host forgets a transfer";
}

} // namespace
