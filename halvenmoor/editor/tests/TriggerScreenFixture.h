/*
 * Drives the trigger page without a display: the helpers change a control or the list selection
 * and then call Pump, so a test sees the state after the queued events have run. SetUp only finds
 * the screen and its trigger tab; tests call OpenPage themselves. Other helpers read the list back
 * as text or pass a scenario through a save file held in memory.
 */
#pragma once
// The editor form with a scenario of its own in the world, the trigger page
// current, and the queued control events run by hand.

#include "EditorFixture.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSETSTrigger.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/editor/ZVUILBCondition.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

class TriggerScreenFixture : public EditorFixture {
public:
    void SetUp() override
    {
        EditorFixture::SetUp();
        scenario = new ZVScenarioManager;
        gWorld.SetScenarioManager(scenario);
        screen = ZVSEGetTriggerScreen(editor);
        ASSERT_NE(screen, nullptr);
        trigger = dynamic_cast<ZVSETSTrigger*>(screen->GetTab(kzvTSTrigger));
        ASSERT_NE(trigger, nullptr);
    }
    void TearDown() override
    {
        // The editor is stopped first, while the scenario its page shows is still in the world.
        EditorFixture::TearDown();
        gWorld.SetScenarioManager(nullptr);
    }
    void OpenPage()
    {
        editor->SwitchPage(kzvTSPageGroup, kzvTSPage);
        Pump();
    }
    using EditorRig::Fire;
    using EditorRig::Pick;
    using EditorRig::Pump;
    // Looks the control up by id; an id without a control fails the test in the rig's Fire, which
    // checks for null.
    void Fire(unsigned long id, unsigned long kind) { Fire(screen->GetControl(id), kind); }
    void Type(UIEditBox* box, const char* text)
    {
        box->SetText(UWideString(text));
        box->FireTriggerEvent(1015);
        Pump();
    }
    void SelectListLine(unsigned long line)
    {
        screen->GetEntryList()->ChangeSelectionIndex(line, true, false);
        Pump();
    }
    // The current tab's entry shown afresh from its record, as picking its
    // line does: a later commit writes what the controls show.
    void Reshow()
    {
        // The line is noted before Refresh, which may leave the tab without an entry; only then is
        // it picked again.
        const uint32_t line = screen->GetCurrentTab()->mSelection;
        screen->Refresh();
        if (!screen->GetCurrentTab()->mHasEntry) SelectListLine(line);
        ASSERT_TRUE(screen->GetCurrentTab()->mHasEntry);
    }
    // Conditions named c3, c4 ... at manager indices 3, 4 ...
    void AddConditions(uint32_t count)
    {
        // Counting starts at the first index after the built-in conditions on every call, so a
        // second call would ask for the same indices again.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t index = ZVScenarioManager::kBuiltInConditions + i;
            scenario->NewCondition(index)->mName = UWideString(("c" + std::to_string(index)).c_str());
        }
    }
    void AddEffects(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t index = ZVScenarioManager::kBuiltInEffects + i;
            scenario->NewEffect(index)->mName = UWideString(("e" + std::to_string(index)).c_str());
        }
    }
    std::vector<std::string> ListLines() const
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < screen->GetEntryList()->GetNumLines(); ++i) {
            UWideString text;
            screen->GetEntryList()->GetData(text, i);
            out.emplace_back(static_cast<const char*>(text));
        }
        return out;
    }

    // The manager as a saved game holds it.
    static std::string SavedBytes(ZVScenarioManager& m)
    {
        FSMemoryFile file;
        EXPECT_EQ(m.Save(2, 49, file), 0);
        uint32_t length = 0;
        file.GetLength(length);
        // Back to the start, since Read would otherwise begin where Save stopped.
        file.SetPosition(0, 0, false);
        std::string bytes(length, '\0');
        file.Read(bytes.data(), length);
        return bytes;
    }
    // A manager read back from those bytes.
    static std::unique_ptr<ZVScenarioManager> Reloaded(ZVScenarioManager& m)
    {
        FSMemoryFile file;
        // Save and Load must be given the same two numbers. A failure in either is recorded but
        // does not stop the helper, so the caller still gets a manager, perhaps an incomplete one.
        EXPECT_EQ(m.Save(2, 49, file), 0);
        file.SetPosition(0, 0, false);
        auto again = std::make_unique<ZVScenarioManager>();
        EXPECT_EQ(again->Load(2, 49, file), 0);
        return again;
    }

    ZVScenarioManager* scenario = nullptr;
    ZVSETriggerScreen* screen = nullptr;
    ZVSETSTrigger* trigger = nullptr;
};
