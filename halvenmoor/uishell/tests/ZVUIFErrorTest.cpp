// The message box driven through the interface loop: set up, pushed by the
// loop, a button released, popped, called back once, deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIStatusBar.h"

#include <map>
#include <memory>
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

struct Calls {
    std::vector<std::string> log;
};

void Yes(void* data) { static_cast<Calls*>(data)->log.push_back("yes"); }
void No(void* data) { static_cast<Calls*>(data)->log.push_back("no"); }
std::string* sTyped = nullptr;
void Typed(void* text) { *sTyped = static_cast<const char*>(text); }

class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = new ZVUIManager(nullptr, nullptr, 2, 32, nullptr, 0);
        ui = new ZVUserInterface;
        ui->SetUIManager(manager);
        gUserInterface = ui;
        gUIManager = manager;
    }
    void TearDown() override
    {
        gUserInterface = nullptr;
        gUIManager = nullptr;
        manager->PopAll();
        delete ui;
        delete manager;
    }
    void Cycles(int n = 4)
    {
        for (int i = 0; i < n; ++i) ui->RunCycle();
    }

    ZVUIManager* manager = nullptr;
    ZVUserInterface* ui = nullptr;
};

TEST_F(ErrorBoxTest, EachKindCallsBackTheReleasedButtonOnceWithItsData)
{
    struct Case {
        const char* label;
        int kind;     // 0 OK, 1 Yes/No, 2 Yes/No/Cancel, 4 Cancel only
        int press;    // 0 first button, 1 No, 2 Cancel
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"OK", 0, 0, {"yes"}},
        {"Yes", 1, 0, {"yes"}},
        {"No, with Yes's data", 1, 1, {"no"}},
        {"Cancel of three: no callback", 2, 2, {}},
        {"Cancel only", 4, 2, {"no"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Calls calls;
        ZVUIFError* box = nullptr;
        switch (c.kind) {
        case 0: box = manager->OpenErrorForm("message", 2, &calls, Yes, true, nullptr); break;
        case 1: box = manager->OpenErrorFormEx("message", 2, &calls, Yes, No, nullptr, nullptr); break;
        case 2: box = manager->OpenErrorFormEx2("message", 2, &calls, Yes, No, nullptr, nullptr, nullptr); break;
        default: box = manager->OpenErrorFormCancelOnly("message", 2, &calls, No, nullptr); break;
        }
        Cycles();
        ASSERT_EQ(manager->GetCurrentForm(), box);
        EXPECT_EQ(box->GetKind(), static_cast<ZVUIFError::Kind>(c.kind));
        UIButton* buttons[3] = {box->GetOkButton(), box->GetNoButton(), box->GetCancelButton()};
        EXPECT_EQ(buttons[c.press]->GetDisplayMode(), 1u);
        buttons[c.press]->ButtonUp();
        Cycles();
        EXPECT_EQ(manager->GetCurrentForm(), nullptr);
        EXPECT_EQ(calls.log, c.calls);
        Cycles(); // nothing runs twice
        EXPECT_EQ(calls.log, c.calls);
    }
}

TEST_F(ErrorBoxTest, AnOkBoxWithoutItsButtonShowsNone)
{
    Calls calls;
    ZVUIFError* box = manager->OpenErrorForm("message", 2, &calls, Yes, false, nullptr);
    Cycles();
    for (UIButton* button : {static_cast<UIButton*>(box->GetOkButton()), static_cast<UIButton*>(box->GetNoButton()),
                             static_cast<UIButton*>(box->GetCancelButton())})
        EXPECT_EQ(button->GetDisplayMode(), 0u);
    // Popped by someone else: closed without a call, and deleted.
    ui->PostPopForm(nullptr, false);
    Cycles();
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(manager->GetCurrentForm(), nullptr);
}

TEST_F(ErrorBoxTest, TextInputPassesTheTypedTextAndMasksAPassword)
{
    for (bool password : {false, true}) {
        std::string typed;
        sTyped = &typed;
        ZVUIFError* box = manager->OpenErrorFormTextInput("name?", 2, Typed, password);
        Cycles();
        ASSERT_EQ(manager->GetCurrentForm(), box);
        EXPECT_EQ(box->GetEditBox()->GetIsPasswordBox(), password);
        box->GetEditBox()->SetText(UWideString("Aldric"));
        box->GetOkButton()->ButtonUp();
        Cycles();
        EXPECT_EQ(typed, "Aldric");
    }
    sTyped = nullptr;
}

TEST_F(ErrorBoxTest, ACoveredBoxIsNeitherCalledBackNorDeleted)
{
    Calls calls;
    ZVUIFError* box = manager->OpenErrorFormEx("first", 2, &calls, Yes, No, nullptr, nullptr);
    Cycles();
    // A second box covers it: the first closes but stays on the stack.
    ZVUIFError* cover = manager->OpenErrorForm("second", 2, &calls, No, true, nullptr);
    Cycles();
    ASSERT_EQ(manager->GetCurrentForm(), cover);
    EXPECT_TRUE(manager->IsFormOnStack(box));
    cover->GetOkButton()->ButtonUp();
    Cycles();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"no"}));
    ASSERT_EQ(manager->GetCurrentForm(), box); // still there, still usable
    box->GetOkButton()->ButtonUp();
    Cycles();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"no", "yes"}));
}

} // namespace

namespace {

TEST_F(ErrorBoxTest, LoadingFormBarsFollowTheProgressPosts)
{
    // The loading form: its progress bar at 2, each slot's two bars at
    // 20 + slot and 36 + slot.
    auto* loading = new UIForm(52, 1, manager, kzvLoadingFormID, false);
    manager->AddForm(loading);
    std::vector<std::unique_ptr<UIStatusBar>> bars;
    for (unsigned long index : {2ul, 20ul, 36ul, 35ul, 51ul}) {
        bars.push_back(std::make_unique<UIStatusBar>(index, GERectangle(0L, 0L, 10L, 10L), loading, index, 0, 0, 0));
        bars.back()->SetRange(0, 100);
        loading->AddControl(bars.back().get(), 0);
    }
    ui->PostPushForm(loading, false);
    Cycles();
    ASSERT_EQ(manager->GetCurrentForm(), loading);
    ui->PostLoadProgress(0.42f);
    for (uint32_t slot : {0u, 15u, 16u, 255u}) ui->PostPlayerLoadPercent(slot, 30 + slot);
    Cycles();
    EXPECT_EQ(bars[0]->GetCurrentRangeValue(), 42);
    EXPECT_EQ(bars[1]->GetCurrentRangeValue(), 30); // slot 0
    EXPECT_EQ(bars[2]->GetCurrentRangeValue(), 30);
    EXPECT_EQ(bars[3]->GetCurrentRangeValue(), 45); // slot 15
    EXPECT_EQ(bars[4]->GetCurrentRangeValue(), 45);
    manager->PopAll();
    for (auto& bar : bars) loading->RemoveControl(bar.get(), 0);
}

} // namespace

namespace {

struct Key : UIInputEntity {
    long value = 0;
    bool just = false;
    long GetValue() const override { return value; }
    bool JustPressed() const override { return just; }
    bool JustUnpressed() const override { return false; }
    bool JustDoublePressed() const override { return false; }
};

struct Keyboard : UIKeyboardDevice {
    std::map<unsigned long, Key> keys;
    UIInputEntity* GetEntity(unsigned long code) override { return &keys[code]; }
    long ProcessHotKeyEvents(const UIHotKeyMapList&, bool) override { return 9; }
    bool GetFiredHotKeyEvent() const override { return false; }
};

TEST_F(ErrorBoxTest, TheScreenshotKeyAsksForTheCaptureItsModifiersChoose)
{
    Keyboard keyboard;
    UISetKeyboard(&keyboard);
    auto* game = new UIForm(1, 1, manager, 11, false);
    manager->AddForm(game);
    manager->mInGameForm = game;
    ui->PostPushForm(game, false);
    Cycles();
    std::vector<std::pair<int32_t, uintptr_t>> captures;
    ui->RegisterHandler(kzvuiCaptureScreen, [&captures](ZVUserInterface&, const ZVUIMessage& m) {
        auto* capture = reinterpret_cast<ZVScreenCapture*>(m.mParameter1);
        captures.emplace_back(capture->mMode, m.mParameter2);
        delete capture;
    });
    // F8 with Alt, with Ctrl, with Shift, alone.
    for (unsigned long modifier : {226ul, 224ul, 225ul, 0ul}) {
        keyboard.keys.clear();
        keyboard.keys[kzvScreenshotKey].just = true;
        if (modifier != 0) keyboard.keys[modifier].value = 1;
        EXPECT_EQ(manager->UpdateKeyboard(), 0);
        Cycles(1);
    }
    EXPECT_EQ(captures, (std::vector<std::pair<int32_t, uintptr_t>>{{4096, 0}, {1024, 0}, {-1, 0}, {-1, 1}}));
    // Held off while mouse-over picking is: no capture.
    gSuppressMouseOverPicking = true;
    manager->UpdateKeyboard();
    Cycles(1);
    gSuppressMouseOverPicking = false;
    EXPECT_EQ(captures.size(), 4u);
    UISetKeyboard(nullptr);
    manager->mInGameForm = nullptr;
}

} // namespace
