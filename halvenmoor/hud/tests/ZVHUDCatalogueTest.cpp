// The HUD's controls made from the form tables through the game's UI
// manager: each kind becomes its class, on its form, at its index.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/tests/UIControlsTableSupport.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVHUDCatalogue.h"
#include "halvenmoor/hud/ZVUICChatLine.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUICUnitIconBar.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUIFMGCivTechButton.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// Eight control records go through the control table loader, and each resulting row is asked to
// create its control on one form. The class made is then checked with dynamic_cast, in the order
// of the kinds array, along with index, id, form and position. The catalogue that maps kinds to
// classes is shared state: it is cleared and filled before the rows are used, and cleared again at
// the end.
TEST(HUDCatalogue, EachKindBecomesItsControl)
{
    uitest::Display display;
    uitest::Fonts fonts;
    ZVUIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    ZVClearFormCatalogue();
    ZVEnterCatalogueRows();
    auto* owned = new UIForm(10, 1, &manager, 11, false);
    manager.AddForm(owned); // the manager deletes it
    UIForm& form = *owned;
    // The order matters, because the checks below go by position; the kind that makes no control
    // stands last.
    const uint32_t kinds[] = {1003, 1005, 1009, 1010, 1014, 1020, 1022, 1002};
    std::vector<UIDbControl> records;
    // Record i gets id 100 + i and index i, and a top edge of 10 + 30 * i, so that each control
    // can be told from its neighbours.
    for (int32_t i = 0; i < 8; ++i) records.push_back(uitest::ControlRecord(100 + i, 11, kinds[i], i, 10.0f, 10.0f + 30.0f * float(i), 300.0f, 24.0f));
    uitest::LoadedControls loaded(records, &manager);
    ASSERT_EQ(loaded.result, 0);
    std::vector<std::unique_ptr<UIControl>> made;
    for (unsigned long i = 0; i < UIControlsTable::GetUIControlArraySize(); ++i) {
        UIControlsTable* row = UIControlsTable::GetUIControlsTable(i);
        ASSERT_NE(row, nullptr);
        // CreateControl may return null, which the vector holds as an empty pointer, keeping
        // positions in step with the records.
        made.emplace_back(row->CreateControl(&form));
    }
    // Fatal, because the entries are addressed by fixed numbers from here on.
    ASSERT_EQ(made.size(), 8u);
    EXPECT_NE(dynamic_cast<ZVUIFMGErrorLog*>(made[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ZVUIFMGAttribute*>(made[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<ZVUICPortrait*>(made[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<ZVUICChatLine*>(made[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<ZVUICUnitIconBar*>(made[4].get()), nullptr);
    EXPECT_NE(dynamic_cast<ZVUIFMGCivTechButton*>(made[5].get()), nullptr);
    EXPECT_NE(dynamic_cast<ZVUIFMGActionButton*>(made[6].get()), nullptr);
    EXPECT_EQ(made[7], nullptr) << "kind 1002 makes nothing";
    // Stops one short of the end, since the last entry is the empty one.
    for (size_t i = 0; i + 1 < made.size(); ++i) {
        ASSERT_NE(made[i], nullptr) << i;
        EXPECT_EQ(made[i]->GetIndex(), i);
        EXPECT_EQ(made[i]->GetId(), 100 + i);
        EXPECT_EQ(made[i]->GetForm(), &form);
    }
    // Control 4 has its top at 10 + 30 * 4 = 130.
    EXPECT_EQ(made[4]->GetRectangle().GetTop(), 130.0f) << "at its layout place";
    // The controls are destroyed while the form they point to still exists.
    made.clear();
    ZVClearFormCatalogue();
}

} // namespace
