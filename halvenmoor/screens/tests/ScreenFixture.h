#pragma once
// A UI manager, the interface loop and a string table for the screens'
// events: forms are made in code with the controls a test needs, the loop is
// stepped by hand and the manager's update runs in each cycle.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/strings/StringTable.h"

extern UResourceFile* gResource;

class ScreenFixture : public ::testing::Test {
protected:
    // The texts the tests read: "text <id>" for each id of the list.
    static std::string Texts(std::initializer_list<long> ids)
    {
        std::string table = "language\t9\ncodepage\t65001\n";
        for (long id : ids) table += std::to_string(id) + "\ttext " + std::to_string(id) + "\n";
        return table;
    }

    void SetUp() override { Start(Texts({10081, 10082, 10083, 10084, 10085, 10086, 20552, 30241})); }
    void Start(const std::string& table)
    {
        platform::strings::StringTable parsed;
        ASSERT_EQ(parsed.Parse(table), 0);
        mModule = platform::strings::StringModule::Adopt(std::move(parsed));
        mStrings = new UResourceFile(mModule);
        gResource = mStrings;
        ZVClearFormCatalogue();
        ZVEnterCatalogueRows();
        ZVEnterScreenRows();
        manager = new ZVUIManager(nullptr, nullptr, 2, 32, nullptr, 0);
        ui = new ZVUserInterface;
        ui->SetUIManager(manager);
        // The interface update, then the copy step that runs the forms'
        // update events.
        ui->GetServices().updateForms = [this] {
            manager->UpdateUI(GE2DPoint());
            manager->CopyData();
        };
        gUserInterface = ui;
        gUIManager = manager;
    }
    void TearDown() override
    {
        ZVGetScreenServices() = ZVScreenServices();
        gUserInterface = nullptr;
        gUIManager = nullptr;
        manager->PopAll();
        for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
            it->first->RemoveControl(it->second, 0);
            delete it->second;
        }
        mControls.clear();
        delete ui;
        delete manager;
        gResource = nullptr;
        delete mStrings;
        if (mModule != nullptr) mModule->Release();
    }
    void Cycles(int n = 4)
    {
        for (int i = 0; i < n; ++i) ui->RunCycle();
    }
    // A form of the manager with count controls, none made yet.
    UIForm* AddForm(unsigned long id, unsigned long count = 16)
    {
        auto* form = new UIForm(count, 1, manager, id, false);
        manager->AddForm(form);
        return form;
    }
    template <class Control>
    Control* Put(UIForm* form, unsigned long, Control* control)
    {
        form->AddControl(control, 0);
        mControls.push_back({form, control});
        return control;
    }
    UIButton* AddButton(UIForm* form, unsigned long index)
    {
        return Put(form, index,
                   new UIButton(index, nullptr, nullptr, nullptr, GERectangle(10L, 20L, 50L, 40L), form, index, 0, 0, 0,
                                false));
    }
    UIEditBox* AddEditBox(UIForm* form, unsigned long index)
    {
        return Put(form, index,
                   new UIEditBox(index, nullptr, 200, false, GERectangle(10L, 50L, 200L, 70L), form, index, 0, 0, false,
                                 false, false));
    }
    UITextLabel* AddLabel(UIForm* form, unsigned long index)
    {
        return Put(form, index, new UITextLabel(nullptr, index, GERectangle(10L, 80L, 200L, 100L), form, 0, index, 0, 0, 0));
    }
    // A label's whole text as it was set (before any layout).
    static std::string LabelText(UIControl* control)
    {
        auto* label = dynamic_cast<UITextLabel*>(control);
        if (label == nullptr || label->GetTextObject() == nullptr) return {};
        UWideString text;
        label->GetTextObject()->GetUnparsedText(text);
        return static_cast<const char*>(text);
    }
    // Fires the event a control id of the catalogue makes, as the toolkit does.
    void Fire(UIForm* form, unsigned long eventId)
    {
        UIEvent* event = manager->CreateControlEvent(form, eventId);
        ASSERT_NE(event, nullptr) << "id " << eventId;
        manager->AddEventToTrigger(event, form, nullptr);
        event->Dereference();
    }

    ZVUIManager* manager = nullptr;
    ZVUserInterface* ui = nullptr;

private:
    std::vector<std::pair<UIForm*, UIControl*>> mControls;
    platform::strings::StringModule* mModule = nullptr;
    UResourceFile* mStrings = nullptr;
};
