// The formation choice sends its message and changes no group itself.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/screens/ZVUIInGameCommands.h"

namespace {

class InGameCommandsTest : public ScreenFixture {};

TEST_F(InGameCommandsTest, AFormationTravelsAsAMessageOnly)
{
    std::vector<uint32_t> sent;
    int closed = 0;
    ZVGetInGameCommandServices().send = [&](const ZVMessage& m) {
        auto* change = dynamic_cast<const ZVMChangeFormation*>(&m);
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->mOption, 1);
        sent.push_back(change->mKind);
    };
    ZVGetInGameCommandServices().closeFormationPanel = [&] { ++closed; };
    UIForm* form = AddForm(kzvFormInGame);
    for (unsigned long id = 241; id <= 248; ++id) Fire(form, id);
    Cycles(1);
    EXPECT_EQ(sent, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(closed, 8);
    // A kind the message cannot carry sends nothing.
    UIEvent* odd = new ZVUIEFormationChange(8);
    odd->ProcessEvent(form, nullptr);
    odd->Dereference();
    EXPECT_EQ(sent.size(), 8u);
    ZVGetInGameCommandServices() = ZVInGameCommandServices();
}

} // namespace
