// The civilisation-choice dialog: the epoch a transition leads to, the
// candidates in id order, the two- and three-button layouts with only the
// buttons that have a candidate, names of missing records left empty, and
// the debug sound events that change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/uishell/ZVUIECivilizationChoice.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

TEST(CivilisationChoice, EpochOfTheTransition)
{
    struct Case {
        uint32_t id;
        int32_t epoch;
    };
    // Ids 0 to 13 are epochs themselves, and from 1000 on the epoch is id / 1000 - 1: 5000 gives 4
    // and 14999 gives 13. The values between and beyond, such as 14, 999 and 15000, give -1.
    for (const Case& c : {Case{0, 0}, Case{13, 13}, Case{14, -1}, Case{999, -1}, Case{1000, 0}, Case{5000, 4},
                          Case{14999, 13}, Case{15000, -1}})
        EXPECT_EQ(ZVTransitionEpoch(c.id), c.epoch) << c.id;
}

TEST(CivilisationChoice, CandidatesAreAvailableCivilisationNodesInIdOrder)
{
    const std::vector<ZVEpochNode> nodes = {
        {9005, 2, 3, true}, {9001, 2, 11, true}, {9003, 2, 12, true}, {9002, 1, 4, true},
        {9004, 2, 0, true}, {9006, 2, 5, false}, {9000, 2, 1, true},
    };
    // 9002 drops out for its second field, 9004 and 9003 because their third fields, 0 and 12,
    // fall outside the accepted range, and 9006 because it is not available. The rest come back
    // sorted by id, not in input order.
    EXPECT_EQ(ZVCivilisationCandidates(nodes), (std::vector<int32_t>{9000, 9001, 9005}));
}

// Builds a form with the twelve controls the dialog expects and replaces its services, so that a
// test only fills the node list, opens the dialog and reads what is shown and bound.
struct DialogFixture : ::testing::Test {
    uitest::Display display;
    uitest::Fonts fonts;
    std::unique_ptr<ZVUIManager> manager;
    std::unique_ptr<UIForm> form;
    std::vector<std::unique_ptr<UIControl>> controls;
    std::vector<ZVEpochNode> nodes;
    std::vector<std::pair<int32_t, int32_t>> bound; // (button, node)

    void SetUp() override
    {
        manager = std::make_unique<ZVUIManager>(&display, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<UIForm>(12, 1, manager.get(), 75, false);
        UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        // The reference from the lookup is given back at once, so the labels below rely on the
        // font store to keep the font alive.
        font->Dereference();
        for (unsigned long i = 0; i < 12; ++i) {
            const GERectangle r(0.0f, 20.0f * float(i), 100.0f, 20.0f * float(i) + 18.0f);
            // Even indices from 2 are buttons and each is followed by its label, so 2 and 3 form a
            // pair. Tests cast controls by this rule.
            const bool button = i >= 2 && i % 2 == 0;
            UIControl* c = button ? static_cast<UIControl*>(new UIButton(i, nullptr, nullptr, nullptr, r, form.get(),
                                                                        i, 0, 0, 0, false))
                                  : new UITextLabel(font, i, r, form.get(), 0, i, 0, 0, 0);
            controls.emplace_back(c);
            form->AddControl(c, 0);
        }
        ZVCivilisationChoiceServices& s = ZVGetCivilisationChoiceServices();
        s.epochNodes = [this](int32_t, std::vector<ZVEpochNode>& out) { out = nodes; };
        s.setResearchButton = [this](UIControl* b, int32_t node, uint32_t, uint32_t) {
            bound.emplace_back(int32_t(b->GetIndex()), node);
        };
    }
    void TearDown() override
    {
        // The services are global and their lambdas capture this fixture, so they are reset before
        // it goes away.
        ZVGetCivilisationChoiceServices() = ZVCivilisationChoiceServices{};
        form->RemoveAllHotKeys();
        // The fixture owns the controls, so they leave the form before being destroyed. The form
        // then goes before the manager it was built with.
        for (auto& c : controls) form->RemoveControl(c.get(), 0);
        controls.clear();
        form.reset();
        manager.reset();
    }
    std::vector<unsigned long> Shown() const
    {
        std::vector<unsigned long> out;
        for (unsigned long i = 2; i < 12; ++i)
            if (form->GetControl(i)->GetDisplayMode() == 1) out.push_back(i);
        return out;
    }
    void Open()
    {
        bound.clear();
        // Transition 3000 leads to epoch 3000 / 1000 - 1 = 2, the second field of the nodes these
        // tests supply.
        auto* open = new ZVUIECSEOpen(3000, 7, 42);
        EXPECT_EQ(open->ProcessEvent(form.get(), nullptr), 0);
        open->Dereference();
    }
};

TEST_F(DialogFixture, ShowsOnlyTheButtonsThatHaveACandidate)
{
    struct Case {
        size_t candidates;
        std::vector<unsigned long> shown;
        std::vector<std::pair<int32_t, int32_t>> bound;
    };
    // One or three candidates use the buttons from 2 on, exactly two use the separate pair 8 and
    // 10, and a fourth candidate is dropped. The cases share one form, so each opening must also
    // hide what the previous one showed.
    const Case cases[] = {
        {0, {}, {}},
        {1, {2, 3}, {{2, 100}}},
        {2, {8, 9, 10, 11}, {{8, 100}, {10, 101}}},
        {3, {2, 3, 4, 5, 6, 7}, {{2, 100}, {4, 101}, {6, 102}}},
        {4, {2, 3, 4, 5, 6, 7}, {{2, 100}, {4, 101}, {6, 102}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidates);
        nodes.clear();
        for (size_t i = 0; i < c.candidates; ++i) nodes.push_back({int32_t(100 + i), 2, int32_t(i + 1), true});
        Open();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(bound, c.bound);
    }
}

TEST_F(DialogFixture, ACivilisationWithoutARecordLeavesItsNameEmpty)
{
    nodes = {{100, 2, 7, true}, {101, 2, 8, true}};
    Open();
    // Starts with text so that an empty result proves the label was read as empty. Control 9 is
    // the label beside the first button of the two-button layout.
    UWideString name("unchanged");
    static_cast<UITextLabel*>(form->GetControl(9))->GetText(name, 0);
    EXPECT_EQ(name.GetLength(), 0u);
}

TEST(DebugSounds, EveryAdjustEventChangesNothing)
{
    for (uint32_t kind = 1; kind <= 10; ++kind) {
        auto* e = new ZVDSUIAdjustSound(kind);
        // Null arguments are enough because these events touch neither; every kind just returns 3.
        EXPECT_EQ(e->ProcessEvent(nullptr, nullptr), 3);
        e->Dereference();
    }
}

} // namespace
