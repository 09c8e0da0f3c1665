#pragma once
// The interface of the built data set: its forms, string table and
// backgrounds loaded from the staged program folder into a manager and an
// interface loop stepped by hand, for the tests that follow the screens as
// the data kit makes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

extern UResourceFile* gResource;

class BuiltFormsFixture : public ::testing::Test {
protected:
    struct Display : UIDisplay {
        unsigned long GetWindowWidth() const override { return 800; }
        unsigned long GetWindowHeight() const override { return 600; }
    };

    // Loads the forms; those listed change at once (the loop is stepped
    // without a clock), also after a first transition when `afterOnce`.
    void LoadBuiltForms(std::initializer_list<unsigned long> instant, bool backgrounds, bool afterOnce)
    {
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(dir, nullptr);
        const std::string game = dir;
        ASSERT_TRUE(std::filesystem::exists(game + "/data/db/dbuicontrols.dat")) << "the data set is not built";
        saved = gRegistrySettings;
        strings = new UResourceFile(FSFileSpec(UWideString((game + "/Language.dll").c_str())));
        gResource = strings;
        ZVClearFormCatalogue();
        ZVEnterCatalogueRows();
        ZVEnterScreenRows();
        manager = new ZVUIManager(&display, nullptr, 2, 32, strings, 0);
        ui = new ZVUserInterface;
        ui->SetUIManager(manager);
        ui->GetServices().updateForms = [this] {
            manager->UpdateUI(GE2DPoint());
            manager->CopyData();
        };
        gUserInterface = ui;
        gUIManager = manager;
        path = new FSPath();
        path->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
        ASSERT_EQ(manager->LoadDatabase(path, ""), 0);
        if (backgrounds) manager->CreateBackgrounds();
        for (unsigned long id : instant)
            if (UIForm* form = manager->GetFormByID(id)) {
                form->SetSkipTransition(true);
                if (afterOnce) form->SetSkipTransitionAfterTransitioningOnce(true);
            }
    }
    // Gives back what LoadBuiltForms made; the screen services are cleared.
    void UnloadBuiltForms()
    {
        ZVGetScreenServices() = ZVScreenServices();
        if (manager != nullptr) manager->PopAll();
        gUserInterface = nullptr;
        gUIManager = nullptr;
        delete ui;
        ui = nullptr;
        delete manager;
        manager = nullptr;
        if (path != nullptr) path->Dereference();
        path = nullptr;
        gResource = nullptr;
        delete strings;
        strings = nullptr;
        gRegistrySettings = saved;
    }
    void Cycles(int n = 4)
    {
        for (int i = 0; i < n; ++i) ui->RunCycle();
    }
    // Runs what a control's trigger holds, as the toolkit does.
    void Trigger(UIForm* form, unsigned long index, unsigned long trigger)
    {
        UIControl* control = form->GetControl(index);
        ASSERT_NE(control, nullptr) << index;
        UIEvent* event = control->GetTriggerEvent(trigger);
        ASSERT_NE(event, nullptr) << index << " " << trigger;
        manager->AddEventToTrigger(event, form, control);
        Cycles(mTriggerCycles);
    }
    static std::string Text(UIControl* control)
    {
        auto* label = dynamic_cast<UITextLabel*>(control);
        if (label == nullptr || label->GetTextObject() == nullptr) return {};
        UWideString text;
        label->GetTextObject()->GetUnparsedText(text);
        return static_cast<const char*>(text);
    }

    Display display;
    ZVRegistrySettings saved;
    UResourceFile* strings = nullptr;
    ZVUIManager* manager = nullptr;
    ZVUserInterface* ui = nullptr;
    FSPath* path = nullptr;
    int mTriggerCycles = 3;
};
