#pragma once
// The editor form on a UI manager without a display, the interface loop
// stepped by hand, and a keyboard whose key events the tests queue.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIInput.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/editor/ZVSELoadThread.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"
#include "platform/strings/StringTable.h"

extern UResourceFile* gResource;
extern ZVUserInterface* gUserInterface;

// Key events queued by the test; counts how often the form asked. Keys the
// test holds read as down to the controls that look at them.
class QueuedKeyboard : public UIKeyboardDevice {
public:
    struct HeldKey : UIInputEntity {
        long GetValue() const override { return 1; }
        bool JustPressed() const override { return false; }
        bool JustUnpressed() const override { return false; }
        bool JustDoublePressed() const override { return false; }
    };
    UIInputEntity* GetEntity(unsigned long code) override
    {
        auto it = mHeld.find(code);
        return it != mHeld.end() ? &it->second : nullptr;
    }
    void Hold(unsigned long code) { mHeld[code]; }
    void Let(unsigned long code) { mHeld.erase(code); }
    long ProcessHotKeyEvents(const UIHotKeyMapList& maps, bool captured) override
    {
        ++mAsked;
        return mQueue.Process(maps, captured);
    }
    bool GetFiredHotKeyEvent() const override { return mQueue.GetFiredHotKeyEvent(); }
    // A key pressed and released.
    void Tap(uint8_t key, uint32_t modifiers)
    {
        mQueue.Push(UIInputKey(0, modifiers, key), UIHotKeyQueue::kPress);
        mQueue.Push(UIInputKey(0, modifiers, key), UIHotKeyQueue::kRelease);
    }
    UIHotKeyQueue mQueue;
    int mAsked = 0;
    std::map<unsigned long, HeldKey> mHeld;
};

// The editor form and what it runs on, started and stopped by the
// fixtures that use it.
class EditorRig {
protected:
    // With a library named, the editor reads that string table (the
    // program folder's, say) in place of the rig's few texts.
    void StartEditor(const std::string& library = std::string())
    {
        if (!library.empty()) {
            mStrings = new UResourceFile(FSFileSpec(UWideString(library.c_str())));
        } else {
            std::string table = "language\t9\ncodepage\t65001\n";
            for (long id : {20500L, 20501L, 20506L, 20507L, 30298L, 31527L, 30682L, 61590L, 10014L, 10015L, 10016L,
                             30288L, 30289L, 30225L})
                table += std::to_string(id) + "\ttext " + std::to_string(id) + " %s\n";
            platform::strings::StringTable parsed;
            ASSERT_EQ(parsed.Parse(table), 0);
            mModule = platform::strings::StringModule::Adopt(std::move(parsed));
            mStrings = new UResourceFile(mModule);
        }
        gResource = mStrings;
        ZVClearFormCatalogue();
        ZVEnterCatalogueRows();
        manager = new ZVUIManager(nullptr, nullptr, 2, 32, nullptr, 0);
        ui = new ZVUserInterface;
        ui->SetUIManager(manager);
        ui->GetServices().updateForms = [this] {
            manager->UpdateUI(GE2DPoint());
            manager->CopyData();
        };
        gUserInterface = ui;
        gUIManager = manager;
        UISetKeyboard(&keyboard);
        editor = new ZVUIFScenarioEditor(manager);
        manager->mEditorForm = editor;
    }
    void StopEditor()
    {
        StopWorker();
        UISetKeyboard(nullptr);
        ZVUIFScenarioEditor::sBothMouseButtonsHeld = nullptr;
        ZVGetScenarioEditorServices() = ZVScenarioEditorServices();
        ZVWorld::SetScenarioEditorMode(false);
        manager->PopAll();
        // A closed message box frees itself through the interface loop.
        Cycles(2);
        delete ui;
        gUserInterface = nullptr;
        delete manager; // deletes the editor form
        gUIManager = nullptr;
        gResource = nullptr;
        delete mStrings;
        mStrings = nullptr;
        if (mModule != nullptr) mModule->Release();
        mModule = nullptr;
    }
    void Cycles(int n = 3)
    {
        for (int i = 0; i < n; ++i) ui->RunCycle();
    }
    // Runs the control events the changes queued.
    void Pump() { manager->ProcessAllEventsForForm(editor); }
    // A combo box's line chosen, or a control's event fired, and what it
    // queued run.
    void Pick(UIComboBox* combo, unsigned long line)
    {
        combo->SetCurrentSelection(line);
        Pump();
    }
    void Fire(UIControl* control, unsigned long kind)
    {
        ASSERT_NE(control, nullptr);
        control->FireTriggerEvent(kind);
        Pump();
    }
    // The built data set's form table in the manager, on a screen of
    // 800 x 600: the forms the editor pushes over itself (its pop-ups)
    // build their controls from it.
    void LoadBuiltFormTable()
    {
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(dir, nullptr);
        const std::string data = std::string(dir) + "/data/";
        ASSERT_TRUE(std::filesystem::exists(data + "db/dbuiforms.dat")) << "the data set is not built";
        manager->ChangeDisplay(&mScreen, 0);
        ASSERT_EQ(manager->LoadDatabase(FSFileSpec(UWideString(data.c_str())), ""), 0);
    }
    // Waits (bounded) until every worker has ended, then drains the
    // interface's messages.
    static bool WaitForWorkers()
    {
        for (int i = 0; i < 5000 && ZVSELoadThread::GetLiveCount() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ZVSELoadThread::GetLiveCount() == 0;
    }
    void StopWorker()
    {
        // Only the form posts the stop (and forgets its worker with it).
        if (editor != nullptr && editor->GetWorkerThread() != nullptr) {
            if (!ZVGetScenarioEditorServices().leaveToFrontEnd) ZVGetScenarioEditorServices().leaveToFrontEnd = [] {};
            editor->LeaveEditor(false);
        }
        EXPECT_TRUE(WaitForWorkers());
        Cycles(2);
    }

    ZVUIManager* manager = nullptr;
    ZVUserInterface* ui = nullptr;
    ZVUIFScenarioEditor* editor = nullptr;
    QueuedKeyboard keyboard;

private:
    struct Screen : UIDisplay {
        unsigned long GetWindowWidth() const override { return 800; }
        unsigned long GetWindowHeight() const override { return 600; }
    };
    Screen mScreen;
    platform::strings::StringModule* mModule = nullptr;
    UResourceFile* mStrings = nullptr;
};

class EditorFixture : public ::testing::Test, protected EditorRig {
protected:
    void SetUp() override { StartEditor(); }
    void TearDown() override { StopEditor(); }
};
