// The sample forms of the built data set, end to end: the six tables read
// from the data folder and from the archive alone, form 10 opened with every
// control of the controls table at its place, its help label and menu, a
// click, typing and a combo box pick through the input system, the table
// controls deleted on close, and relayout on a larger screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "UIControlFixture.h"

namespace {

namespace fs = std::filesystem;

uitest::Recorder* gClicked = nullptr;

UIEvent* SampleEvents(UIForm*, unsigned long id)
{
    if (id != 10 || gClicked == nullptr) return nullptr;
    gClicked->Reference();
    return gClicked;
}

struct UISampleForm : uitest::ControlFixture {
    uitest::Fonts fonts;
    std::unique_ptr<UResourceFile> strings;
    uitest::Held clicked;
    FSPath* path = nullptr;
    std::string game;

    void Load(bool archiveOnly)
    {
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
        game = dir;
        ASSERT_TRUE(fs::exists(fs::path(game) / "data" / "data.vkd")) << "the data set is not built";
        ASSERT_EQ(Start(), 0);
        keyboard = std::make_unique<ISToolkitKeyboard>(gISKeyboard);
        mouse = std::make_unique<ISToolkitMouse>(gISMouse);
        UISetKeyboard(keyboard.get());
        UISetMouse(mouse.get());
        strings = std::make_unique<UResourceFile>(FSFileSpec(UWideString((game + "/Language.dll").c_str())));
        manager = std::make_unique<UIManager>(&display, nullptr, 2, 32, strings.get(), 0);
        manager->RegisterControlEventCallback(&SampleEvents);
        gClicked = clicked.event;
        path = new FSPath();
        if (archiveOnly) {
            auto* archive = new FSArchive(FSFileSpec(UWideString((game + "/data/data.vkd").c_str())));
            path->AddArchive(archive, true);
            archive->Dereference();
        } else {
            path->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
        }
        ASSERT_EQ(manager->LoadDatabase(path, ""), 0);
    }
    void TearDown() override
    {
        ControlFixture::TearDown();
        UIManager::RemoveDatabase();
        gClicked = nullptr;
        if (path != nullptr) path->Dereference();
    }
    UIForm* Sample()
    {
        UIForm* sample = manager->GetFormByID(10);
        EXPECT_NE(sample, nullptr);
        return sample;
    }
    // The centre of a control, to click on.
    void ClickOn(const UIControl* c)
    {
        const GERectangle& r = c->GetRectangle();
        MoveTo(std::floor((r.GetLeft() + r.GetRight()) / 2), std::floor((r.GetTop() + r.GetBottom()) / 2));
        Left(true);
        Left(false);
    }
};

// Kinds that build no control.
bool BuildsNothing(unsigned long kind) { return kind == 23 || kind == 29 || kind == 33; }

// Opens form 10 and checks every table control, the help label and the
// menu; closing deletes them all.
void CheckSampleForm(UISampleForm& t)
{
    UIForm* form = t.Sample();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(t.manager->GetFormByID(13), nullptr);
    EXPECT_EQ(form->GetDesignedWidth(), 800u);
    t.manager->Push(form, false);
    t.Step();
    for (unsigned long k = 0; k <= 38; ++k) {
        UIControl* c = form->GetControl(k);
        if (BuildsNothing(k)) {
            EXPECT_EQ(c, nullptr) << k;
            continue;
        }
        ASSERT_NE(c, nullptr) << k;
        EXPECT_EQ(c->GetId(), 1000 + k);
    }
    EXPECT_EQ(form->GetEntityGroup(0)->GetEntityCount(), 20u);
    EXPECT_EQ(form->GetEntityGroup(1)->GetEntityCount(), 16u);
    EXPECT_EQ(form->GetHelpTextLabel(), form->GetControl(24));
    EXPECT_EQ(form->GetControl(24)->GetDisplayMode(), 0u);
    EXPECT_EQ(form->GetControl(1)->GetMouseRButtonMenuControl(), form->GetControl(9));
    EXPECT_EQ(form->GetControl(1)->GetStringTableID(), 47030u);
    EXPECT_TRUE(UIControlsTable::GetReports().empty());
    t.manager->PopAll();
    t.Step();
    for (unsigned long k = 0; k <= 38; ++k) EXPECT_EQ(form->GetControl(k), nullptr) << k;
}

TEST_F(UISampleForm, EveryControlAtItsPlaceFromTheDataFolder)
{
    Load(false);
    CheckSampleForm(*this);
}

TEST_F(UISampleForm, EveryControlAtItsPlaceFromTheArchiveAlone)
{
    Load(true);
    CheckSampleForm(*this);
}

TEST_F(UISampleForm, ClickTypingComboPickAndRelayout)
{
    Load(false);
    UIForm* form = Sample();
    ASSERT_NE(form, nullptr);
    manager->Push(form, false);
    Step();

    // The start button's bound event runs at UpdateUI.
    ClickOn(form->GetControl(1));
    Step();
    EXPECT_EQ(clicked->runs, 1);

    // Typing into the name box.
    auto* name = dynamic_cast<UIEditBox*>(form->GetControl(8));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->GetText(0), "Player");
    ClickOn(name);
    EXPECT_EQ(form->GetKeyboardCaptured(), name);
    manager->UpdateTranslatedKey("x", 1);
    Step();
    EXPECT_NE(std::string(name->GetText(0)).find('x'), std::string::npos) << name->GetText(0);

    // A combo box pick: open it, choose the first line.
    auto* combo = dynamic_cast<UIComboBox*>(form->GetControl(4));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetShownText(), UWideString("Bravo")); // start selection 2
    uitest::TriggerLog changes;
    changes.Watch(*combo, 1003);
    ClickOn(combo);
    ASSERT_TRUE(combo->GetIsListBoxOpen());
    const GERectangle list = combo->GetListBox()->GetRectangle();
    MoveTo(list.GetLeft() + 20, list.GetTop() + 4);
    Left(true);
    Left(false);
    Step();
    EXPECT_FALSE(combo->GetIsListBoxOpen());
    EXPECT_EQ(combo->GetShownText(), UWideString("Alpha"));
    EXPECT_EQ(changes.Count("1003"), 1u);

    // A larger screen: the title label follows its fractions of the form
    // (labels keep whole pixels).
    const GERectangle before = form->GetControl(15)->GetRectangle();
    EXPECT_EQ(before.GetLeft(), 594.0f); // 799 x 0.74375
    EXPECT_EQ(before.GetTop(), 212.0f);  // 599 x 0.35334
    display.width = 1024, display.height = 768;
    manager->RelayoutAllForms();
    const GERectangle after = form->GetControl(15)->GetRectangle();
    EXPECT_EQ(after.GetLeft(), 761.0f); // 1023 x 0.74375
    EXPECT_EQ(after.GetTop(), 271.0f);  // 767 x 0.35334
    // Design-pixel layouts stay where they were.
    EXPECT_EQ(form->GetControl(1)->GetRectangle().GetLeft(), 205.0f);
}

} // namespace
