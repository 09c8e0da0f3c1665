// The scenario load screen (form 20), the briefing (form 19), the wait for
// the host (form 42), the credits (form 44) and the single-player screen's
// scenario button are in the built tables with the controls their events
// address, of the kinds the events expect, every event id bound, and their
// texts in the string table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "platform/strings/StringTable.h"
#include "UITableSources.h"
#include "UITableWriters.h"

namespace fs = std::filesystem;

namespace {

// A fixed window size, so that the forms are laid out alike on each run.
struct Display : UIDisplay {
    unsigned long GetWindowWidth() const override { return 1024; }
    unsigned long GetWindowHeight() const override { return 768; }
};

// Each event keeps the id it was made for.
class Named : public UIEvent {
public:
    // The id is kept so that Bound can read back from a control which event its trigger was given.
    explicit Named(unsigned long id) : mId(id) {}
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
    unsigned long mId;
};

std::string SourceData()
{
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    return source != nullptr ? (fs::path(source) / "data").string() : std::string("data");
}

// Loads freshly written sample tables into a manager whose events carry their ids. Form events are
// checked through the set of ids asked for, control events through the control that holds them,
// which also shows that an id sits on the right control and trigger.
class ScenarioForms : public ::testing::Test {
protected:
    // The order matters: the tables are written, the callbacks registered, the database loaded,
    // the backgrounds made from it, and then the set is emptied so that ids from the loading do
    // not count.
    void SetUp() override
    {
        fs::create_directories(folder);
        std::string error;
        ASSERT_TRUE(UIWriteSampleTables(SourceData(), folder.string(), error)) << error;
        manager.RegisterFormEventCallback([](UIManager*, unsigned long id) -> UIEvent* {
            sFormEvents.insert(id);
            return new Named(id);
        });
        // These ids are not collected in a set, because Bound reads them from the triggers.
        manager.RegisterControlEventCallback([](UIForm*, unsigned long id) -> UIEvent* { return new Named(id); });
        FSFileSpec root((folder.string() + "/").c_str());
        ASSERT_EQ(manager.LoadDatabase(root, ""), 0);
        // The briefing test looks up two backgrounds by id, and they are made here, before a form
        // is opened.
        manager.CreateBackgrounds();
        sFormEvents.clear();
    }
    void TearDown() override
    {
        manager.PopAll();
        fs::remove_all(folder);
    }
    UIForm* Open(unsigned long id)
    {
        // A missing form is handed back as null without a push, and the tests assert on that.
        UIForm* form = manager.GetFormByID(id);
        if (form != nullptr) manager.Push(form, false);
        return form;
    }
    template <class Kind>
    static bool Is(UIForm* form, unsigned long index)
    {
        // False also for an index that has no control, as the cast of a null pointer gives null.
        return dynamic_cast<Kind*>(form->GetControl(index)) != nullptr;
    }
    // The id of the event a control's trigger holds (0: none).
    static unsigned long Bound(UIForm* form, unsigned long index, unsigned long trigger)
    {
        UIControl* control = form->GetControl(index);
        // A missing control, an empty trigger and an event of another class all end as null here
        // and so as 0. An expected id therefore has to be other than 0 to prove anything.
        auto* event = control != nullptr ? dynamic_cast<Named*>(control->GetTriggerEvent(trigger)) : nullptr;
        return event != nullptr ? event->mId : 0;
    }

    // Static because the form callback captures nothing and so has no fixture object to write to.
    // It outlives each test, which is why SetUp empties it.
    static inline std::set<unsigned long> sFormEvents;
    fs::path folder = fs::temp_directory_path() / ("uiscenario_" + std::to_string(::getpid()));
    Display display;
    // Holds the address of display, so it is declared after it and thus destroyed before it.
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
};

TEST_F(ScenarioForms, TheScenarioLoadScreenListsPlaysDeletesAndGoesBack)
{
    UIForm* load = Open(20);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(sFormEvents, (std::set<unsigned long>{12}));
    EXPECT_NE(load->GetFormOpenEvent(), nullptr);
    EXPECT_TRUE(Is<UILBString>(load, 3));
    EXPECT_TRUE(Is<UITextLabel>(load, 0));
    // Each row reads: at this control, this trigger holds the event with this id. The row {3,
    // 1004, 102} is the list's, with a trigger of its own, and the others are clicks on buttons.
    const struct {
        unsigned long index, trigger, id;
    } rows[] = {{1, 1008, 101}, {3, 1004, 102}, {2, 1008, 103}, {5, 1008, 104}};
    for (const auto& row : rows) {
        // Index 3 is the list, whose kind is checked above, so the button check leaves it out.
        if (row.index != 3) {
            EXPECT_TRUE(Is<UIButton>(load, row.index)) << row.index;
        }
        EXPECT_EQ(Bound(load, row.index, row.trigger), row.id) << row.index;
    }
}

TEST_F(ScenarioForms, TheBriefingHasItsPagesTextAndPanels)
{
    UIForm* briefing = Open(19);
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(sFormEvents, (std::set<unsigned long>{7, 10}));
    EXPECT_NE(briefing->GetFormOpenEvent(), nullptr);
    EXPECT_NE(briefing->GetFormCloseEvent(), nullptr);
    // Map, briefing, hints, history, movie, start, back: the click and the
    // pointer's enter and leave.
    const unsigned long clicks[] = {98, 95, 96, 97, 99, 100, 94};
    // The click ids follow no order and come from the array, while the enter and leave ids run in
    // pairs from 124: index 0 has 124 and 125, index 6 has 136 and 137.
    for (unsigned long index = 0; index < 7; ++index) {
        EXPECT_TRUE(Is<UIButton>(briefing, index)) << index;
        EXPECT_EQ(Bound(briefing, index, 1008), clicks[index]) << index;
        EXPECT_EQ(Bound(briefing, index, 1010), 124 + 2 * index) << index;
        EXPECT_EQ(Bound(briefing, index, 1011), 125 + 2 * index) << index;
    }
    EXPECT_TRUE(Is<UITextLabel>(briefing, 7));
    EXPECT_TRUE(Is<UITextLabel>(briefing, 8));
    EXPECT_NE(briefing->GetBackgroundByID(73), nullptr);
    EXPECT_NE(briefing->GetBackgroundByID(129), nullptr);
}

TEST_F(ScenarioForms, TheWaitForTheHostAndTheCreditsHaveTheirControls)
{
    UIForm* wait = Open(42);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(Is<UIStatusBar>(wait, 1));
    EXPECT_TRUE(Is<UIButton>(wait, 2));
    // Closes the wait form so that the credits open on their own. The set of form events is not
    // emptied in between, so the check at the end covers both forms.
    manager.PopAll();
    UIForm* credits = Open(44);
    ASSERT_NE(credits, nullptr);
    EXPECT_TRUE(Is<UITLScrolling>(credits, 0));
    // Their open events come from the screens that open them.
    EXPECT_TRUE(sFormEvents.empty());
}

TEST_F(ScenarioForms, TheSinglePlayerScreenHasTheScenarioButton)
{
    UIForm* single = Open(6);
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(Is<UIButton>(single, 4));
    EXPECT_EQ(Bound(single, 4, 1008), 36u);
}

TEST_F(ScenarioForms, TheTextsTheFormsNameAreInTheStringTable)
{
    std::vector<UIDbControl> controls;
    std::vector<UIEventRecord> events;
    std::string error;
    ASSERT_TRUE(UIReadControlSources((fs::path(SourceData()) / "ui" / "controls.toml").string(), controls, events, error))
        << error;
    platform::strings::StringTable texts;
    std::string why;
    ASSERT_EQ(texts.Load((fs::path(SourceData()) / "strings" / "Language.str").string(), &why), 0) << why;
    size_t named = 0;
    for (const UIDbControl& c : controls) {
        // Keeps the controls of the four forms that name a text. A first string id of 0 or less
        // means that the control names none.
        if ((c.mFormID != 19 && c.mFormID != 20 && c.mFormID != 42 && c.mFormID != 44) || c.mStringBegin <= 0) continue;
        // The range includes both ends, so a control with the same first and last id names one
        // text.
        for (int32_t id = c.mStringBegin; id <= c.mStringEnd; ++id) {
            ++named;
            const std::string* text = texts.Find(static_cast<uint32_t>(id));
            // An entry that is there but empty fails like a missing one.
            EXPECT_TRUE(text != nullptr && !text->empty()) << c.mName << " " << id;
        }
    }
    // Without this the loop would pass even if no control had matched the filter.
    EXPECT_GE(named, 12u);
    // The texts the events show: the page titles, the refusals, the roll.
    for (uint32_t id : {7075u, 7076u, 7077u, 7153u, 10013u, 10070u, 14012u, 14013u, 47563u}) {
        const std::string* text = texts.Find(id);
        EXPECT_TRUE(text != nullptr && !text->empty()) << id;
    }
}

} // namespace
