// The in-game dialogs the game's keys open (the chat box, the alliances and
// tribute screen, the message history) are in the built tables with the
// controls their events address.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "UITableWriters.h"

namespace fs = std::filesystem;

namespace {

// A fixed 1024 by 768 window, so the forms open without a real display.
struct Display : UIDisplay {
    unsigned long GetWindowWidth() const override { return 1024; }
    unsigned long GetWindowHeight() const override { return 768; }
};

// Stands in for the real form events: it notes its id when it is processed, not when it is made,
// so a test sees which events ran. The set is shared by all instances and holds an id once however
// often it runs.
class Opened : public UIEvent {
public:
    explicit Opened(unsigned long id) : mId(id) {}
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        sOpened.insert(mId);
        return 0;
    }
    static inline std::set<unsigned long> sOpened;

private:
    unsigned long mId;
};

class InGameDialogForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder);
        const char* source = std::getenv("CORVANE_SOURCE_DIR");
        // Without the variable the path is relative, so the test must then be run from the folder
        // that holds data.
        const std::string data = source != nullptr ? (fs::path(source) / "data").string() : std::string("data");
        std::string error;
        ASSERT_TRUE(UIWriteSampleTables(data, folder.string(), error)) << error;
        // Registered before the load, so that an id looked up while loading already yields an
        // Opened.
        manager.RegisterFormEventCallback([](UIManager*, unsigned long id) -> UIEvent* { return new Opened(id); });
        // The root is the folder above DB, which UIWriteSampleTables creates.
        FSFileSpec root((folder.string() + "/").c_str());
        ASSERT_EQ(manager.LoadDatabase(root, ""), 0);
        // Cleared last, since the set outlives a test: ids from an earlier test or from loading
        // would break the exact comparisons.
        Opened::sOpened.clear();
    }
    void TearDown() override
    {
        // Forms still open are popped while the display and the manager exist.
        manager.PopAll();
        fs::remove_all(folder);
    }
    // A missing control gives a null pointer and so false, the same as one of another kind; a
    // class derived from Kind passes.
    template <class Kind>
    static bool Is(UIForm* form, unsigned long index)
    {
        return dynamic_cast<Kind*>(form->GetControl(index)) != nullptr;
    }

    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("uidialogs_" + std::to_string(::getpid()));
    // Declared before the manager, which is given its address, so it is built first and destroyed
    // last.
    Display display;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
};

TEST_F(InGameDialogForms, ChatBoxHasItsLineAndFourTargetButtons)
{
    UIForm* chat = manager.GetFormByID(18);
    ASSERT_NE(chat, nullptr);
    // The controls are made as the form opens. Its open event is the
    // in-game screen's to set: the table names none.
    manager.Push(chat, false);
    EXPECT_TRUE(Opened::sOpened.empty());
    EXPECT_TRUE(Is<UIEditBox>(chat, 1));
    for (unsigned long b = 2; b <= 5; ++b) EXPECT_TRUE(Is<UIRadioButton>(chat, b)) << b;
}

TEST_F(InGameDialogForms, MessageHistoryFillsItsLabelAsItOpens)
{
    UIForm* history = manager.GetFormByID(29);
    ASSERT_NE(history, nullptr);
    manager.Push(history, false);
    // Equality also fails on any further event, not just on a missing 18.
    EXPECT_EQ(Opened::sOpened, std::set<unsigned long>{18});
    EXPECT_TRUE(Is<UITextLabel>(history, 1));
    EXPECT_TRUE(Is<UIButton>(history, 2));
}

TEST_F(InGameDialogForms, DiplomacyHasFifteenRowsAndItsButtons)
{
    UIForm* diplomacy = manager.GetFormByID(27);
    ASSERT_NE(diplomacy, nullptr);
    manager.Push(diplomacy, false);
    EXPECT_EQ(Opened::sOpened, std::set<unsigned long>{15});
    for (unsigned long i = 12; i <= 18; ++i) EXPECT_TRUE(Is<UITextLabel>(diplomacy, i)) << i;
    for (unsigned long row = 0; row < 15; ++row) {
        // Each row takes 11 indexes. Row 0 starts at 19 and its columns 1 to 10 are controls 20 to
        // 29; row 14 starts at 173 and ends at 183, just before the buttons at 184. Column 0 is
        // not checked.
        const unsigned long at = 19 + 11 * row;
        for (unsigned long column : {1ul, 5ul}) EXPECT_TRUE(Is<UICheckBox>(diplomacy, at + column)) << row << " " << column;
        for (unsigned long column : {2ul, 3ul, 4ul}) EXPECT_TRUE(Is<UITextLabel>(diplomacy, at + column)) << row << " " << column;
        for (unsigned long column = 6; column <= 10; ++column) EXPECT_TRUE(Is<UIButton>(diplomacy, at + column)) << row << " " << column;
    }
    for (unsigned long i : {184ul, 185ul, 186ul}) EXPECT_TRUE(Is<UIButton>(diplomacy, i)) << i;
}

} // namespace
