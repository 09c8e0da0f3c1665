/*
 * Feeds timed key events through a dummy window and checks the key edges, names, modifiers and hot
 * keys that the keyboard reports. A test calls Start, injects events through sdl, runs Frame to
 * pump and refresh, then reads entities or the event queue. Hot-key tests use a fixture whose Run
 * makes one keyboard call and returns the names of the events it fired. The last test goes through
 * the toolkit's views instead and also covers a mouse button.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corvane/input/tests/InputFixture.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "corvane/util/UResourceFile.h"

using inputtest::InputFixture;

namespace {

using Keyboard = InputFixture;

// For a key that goes down and up between two frames, the keyboard shows the later edge, the
// release; the press can be seen in the queue alone. A mouse button differs: it shows the press
// first and the release a frame later.
TEST_F(Keyboard, PressAndReleaseInOneFrameLeavesAReleaseAndQueuesBoth)
{
    ASSERT_EQ(Start(), 0);
    sdl.Key(SDL_SCANCODE_A, true, 100);
    sdl.Key(SDL_SCANCODE_A, false, 105);
    Frame();
    ISEntity* a = Key(30);
    EXPECT_TRUE(a->JustUnpressed());
    EXPECT_FALSE(a->JustPressed());
    EXPECT_EQ(a->GetValue(), 0);
    const auto& q = gISKeyboard->GetEventQueue();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].mFlag, ISKeyboard::kPressed);
    EXPECT_EQ(q[0].mKey.mTime, 100u);
    EXPECT_EQ(q[1].mFlag, ISKeyboard::kReleased);
    EXPECT_TRUE(gISKeyboard->GetHadEvents());

    // Nobody took an event: the next frame drops the oldest one.
    Frame();
    EXPECT_FALSE(a->JustUnpressed());
    EXPECT_FALSE(gISKeyboard->GetHadEvents());
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].mFlag, ISKeyboard::kReleased);
}

TEST_F(Keyboard, HeldKeyReadsDownAfterItsPressFrame)
{
    ASSERT_EQ(Start(), 0);
    sdl.Key(SDL_SCANCODE_SPACE, true, 10);
    Frame();
    ISEntity* space = Key(57);
    EXPECT_TRUE(space->JustPressed());
    EXPECT_EQ(space->GetNormalizedValue(), 0x7FFF);
    Frame();
    EXPECT_FALSE(space->JustPressed());
    EXPECT_EQ(space->GetValue(), 1);
}

TEST_F(Keyboard, DoublePressNeedsTheSecondPressWithinTheDelay)
{
    ASSERT_EQ(Start(), 0);
    // 300 and 301 sit on either side of the limit: a gap of 300 still makes a double press. The
    // gap runs from the time given to Tap, so the first case taps at 1000 and presses again at
    // 1300.
    const struct {
        uint32_t gap;
        bool doublePress;
    } cases[] = {{300, true}, {301, false}, {1, true}, {5000, false}};
    uint32_t t = 1000;
    for (const auto& c : cases) {
        gISKeyboard->Suspend(); // forgets the last presses
        gISKeyboard->Resume();
        sdl.Tap(SDL_SCANCODE_D, t);
        Frame();
        EXPECT_TRUE(Key(32)->JustUnpressed());
        sdl.Key(SDL_SCANCODE_D, true, t + c.gap);
        Frame();
        EXPECT_TRUE(Key(32)->JustPressed()) << c.gap;
        EXPECT_EQ(Key(32)->JustDoublePressed(), c.doublePress) << c.gap;
        sdl.Key(SDL_SCANCODE_D, false, t + c.gap + 1);
        Frame();
        t += 10000;
    }
    // The very first press of a key is a single press.
    sdl.Key(SDL_SCANCODE_F, true, 1);
    Frame();
    EXPECT_TRUE(Key(33)->JustPressed());
    // Time 1 lies within 300 of zero, so this fails if a key never pressed is taken as last
    // pressed at time zero.
    EXPECT_FALSE(Key(33)->JustDoublePressed());
}

TEST_F(Keyboard, EntitiesAndCombinedKeys)
{
    ASSERT_EQ(Start(), 0);
    ISEntity* e = nullptr;
    EXPECT_EQ(gISKeyboard->GetEntity(256, e), kisIndexOutOfRange);
    EXPECT_EQ(e, nullptr);
    // kisOK alone does not promise an entity: code 84 is in range but gives null, where the mouse
    // would answer kisNoEntity.
    EXPECT_EQ(gISKeyboard->GetEntity(84, e), kisOK);
    EXPECT_EQ(e, nullptr) << "no key has scan code 84";
    EXPECT_STREQ(Key(224)->GetName(), "CONTROL key (left) and CONTROL key (right)");
    EXPECT_STREQ(Key(225)->GetName(), "SHIFT key (left) and SHIFT key (right)");
    EXPECT_STREQ(Key(226)->GetName(), "ALT key (left) and ALT key (right)");
    EXPECT_STREQ(Key(197)->GetName(), "Pause key");

    sdl.Key(SDL_SCANCODE_RSHIFT, true, 10);
    Frame();
    ISEntity* shift = Key(225);
    EXPECT_TRUE(shift->JustPressed());
    Frame();
    EXPECT_EQ(shift->GetValue(), 1);
    EXPECT_EQ(Key(224)->GetValue(), 0);
    sdl.Key(SDL_SCANCODE_RSHIFT, false, 20);
    Frame();
    EXPECT_TRUE(shift->JustUnpressed());
    EXPECT_EQ(shift->GetValue(), 0);

    for (unsigned long code : {1ul, 30ul, 224ul}) {
        ISEntity* k = Key(code);
        UWideString a, b;
        EXPECT_EQ(k->SetMode(0), kisNotSupported);
        EXPECT_EQ(k->GetDirectionNames(a, b), kisNotSupported);
        EXPECT_FALSE(k->IsAnalog());
    }
    EXPECT_EQ(gISKeyboard->SetMode(1), kisNotSupported);
}

// Shift gives 1, control 2 and alt 4, alike for the left key, the right key and the combined code.
// The other codes here give 0, even 32767, far beyond the 256 entities.
TEST_F(Keyboard, ModifierCodes)
{
    const struct {
        uint32_t code, bits;
    } rows[] = {{42, 1}, {54, 1}, {225, 1}, {29, 2}, {157, 2}, {224, 2},
                {56, 4}, {184, 4}, {226, 4}, {30, 0}, {32767, 0}, {255, 0}};
    for (const auto& r : rows) EXPECT_EQ(ISKeyboard::ComputeModifierState(r.code), r.bits) << r.code;
}

TEST_F(Keyboard, NamesComeFromTheKeyboardFileFirst)
{
    // The first line is a heading; empty lines do not count.
    WriteKeyboardFile("heading\r\n\r\nEsc\r\nOne\n\nTwo\n");
    ASSERT_EQ(Start(), 0);
    // Names go to the keys in the order of their codes, from 1, whether a line ends in CR LF or in
    // LF.
    EXPECT_STREQ(Key(1)->GetName(), "Esc");
    EXPECT_STREQ(Key(2)->GetName(), "One");
    EXPECT_STREQ(Key(3)->GetName(), "Two");
    EXPECT_EQ(Key(4), nullptr) << "the file ran out of names";
    EXPECT_EQ(Key(225), nullptr) << "a combined key needs both of its keys";
}

TEST_F(Keyboard, NamesComeFromTheStringTableWithoutAFile)
{
    const std::string game = std::getenv("CORVANE_GAME_DIR") ? std::getenv("CORVANE_GAME_DIR") : ".";
    UResourceFile names(FSFileSpec(UWideString((game + "/Language.dll").c_str())));
    ASSERT_EQ(Start(false, &names), 0);
    UWideString first, last;
    ASSERT_EQ(names.GetString(100, first), 0);
    ASSERT_EQ(names.GetString(223, last), 0);
    EXPECT_EQ(Key(1)->GetName(), first);
    // Ids 100 to 223 make 124 names. Code 126 gets the last one, so two codes from 1 to 126 take
    // no id.
    EXPECT_EQ(Key(126)->GetName(), last) << "the 124th key takes the last id";
}

// Hot keys of one form, each recording its events by name.
struct HotKeys : InputFixture {
    // Declaration order matters here: the manager takes the display's address and the form the
    // manager's, and members are destroyed in reverse, so each goes before what it points to.
    uitest::Display display;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm form{2, 1, &manager, 1, false};
    std::vector<std::string> log;
    std::vector<std::unique_ptr<uitest::Held>> events;
    std::vector<std::unique_ptr<UIHotKey>> keys;

    void TearDown() override
    {
        manager.RemoveAllEventsForForm(&form);
        InputFixture::TearDown();
    }
    UIHotKey* Make(const std::string& name, bool allowedWithCapture = true)
    {
        auto hk = std::make_unique<UIHotKey>();
        hk->SetForm(&form);
        hk->SetAllowedWithKeyboardCapture(allowedWithCapture);
        // The first letter of each kind picks the setter, so the three must differ in it. The log
        // entry is the name and the kind, as in "Q down".
        for (const char* kind : {"down", "up", "held"}) {
            events.push_back(std::make_unique<uitest::Held>(&log, name + " " + kind));
            UIEvent* e = events.back()->event;
            if (kind[0] == 'd') hk->SetJustPressedEvent(e);
            if (kind[0] == 'u') hk->SetJustUnpressedEvent(e);
            if (kind[0] == 'h') hk->SetPressedEvent(e);
        }
        keys.push_back(std::move(hk));
        return keys.back().get();
    }
    // Clearing first makes the result show this call alone. The keyboard call queues events with
    // the manager, and they reach the log when the manager processes the form.
    std::vector<std::string> Run(const ISHotKeyTableList& tables, bool captured = false)
    {
        log.clear();
        gISKeyboard->ProcessHotKeyEvents(tables, captured);
        manager.ProcessAllEventsForForm(&form);
        return log;
    }
};

using Strings = std::vector<std::string>;

TEST_F(HotKeys, ModifiersAreTakenFromTheKeysHeldBeforeTheEvent)
{
    ASSERT_EQ(Start(), 0);
    ISHotKeyTable table;
    // The second argument holds the modifier bits and the third the scan code: 1 and 30 are shift
    // and A.
    table[ISInputKey(0, 1, 30)] = Make("shift+A");
    table[ISInputKey(0, 0, 31)] = Make("S");
    sdl.Key(SDL_SCANCODE_LSHIFT, true, 10);
    sdl.Key(SDL_SCANCODE_A, true, 20);
    sdl.Key(SDL_SCANCODE_S, true, 30);
    Frame();
    const auto& q = gISKeyboard->GetEventQueue();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].mKey.mModifiers, 0u) << "shift itself comes before shift was down";
    EXPECT_EQ(q[1].mKey.mModifiers, 1u);
    EXPECT_EQ(gISKeyboard->GetModifierState(), 1u);

    // Shift matches nothing; A with shift fires, then stays held.
    EXPECT_EQ(Run({&table}), (Strings{"shift+A down", "shift+A held"}));
    EXPECT_EQ(gISKeyboard->GetLastKeyProcessedForEvent().mKey, 30);
    EXPECT_TRUE(gISKeyboard->GetFiredHotKeyEvent());
    // S came with shift held: the hot key for S alone does not match it.
    EXPECT_EQ(Run({&table}), (Strings{"shift+A held"}));
    // An event that matches no hot key is still taken from the queue.
    EXPECT_TRUE(gISKeyboard->GetEventQueue().empty());
}

// Left shift is still down when right shift goes up, yet the held A ends: the release of either
// key ends a hot key held with that modifier.
TEST_F(HotKeys, ReleasingEitherShiftEndsEveryShiftedHeldKey)
{
    ASSERT_EQ(Start(), 0);
    ISHotKeyTable table;
    table[ISInputKey(0, 1, 30)] = Make("shift+A");
    sdl.Key(SDL_SCANCODE_LSHIFT, true, 10);
    sdl.Key(SDL_SCANCODE_RSHIFT, true, 11);
    sdl.Key(SDL_SCANCODE_A, true, 20);
    Frame();
    Run({&table});
    ASSERT_EQ(gISKeyboard->GetHeldKeys().size(), 1u);
    sdl.Key(SDL_SCANCODE_RSHIFT, false, 30);
    Frame();
    EXPECT_EQ(Run({&table}), Strings{}) << "the release of right shift matches nothing but ends A";
    EXPECT_TRUE(gISKeyboard->GetHeldKeys().empty());
    EXPECT_FALSE(gISKeyboard->GetFiredHotKeyEvent());
}

// Tables are searched in order, and under capture a hot key that is not allowed is passed over for
// a match in a later table. The any-key hot key fires for B with and without capture, although it
// was made as not allowed with it.
TEST_F(HotKeys, CaptureSkipsHotKeysNotAllowedWithIt)
{
    ASSERT_EQ(Start(), 0);
    ISHotKeyTable first, second;
    first[ISInputKey(0, 0, 30)] = Make("first", false);
    second[ISInputKey(0, 0, 30)] = Make("second", true);
    second[ISKeyboard::GetAnyKeyInputKey()] = Make("any", false);

    const struct {
        bool captured;
        SDL_Scancode key;
        const char* fires;
    } cases[] = {
        {false, SDL_SCANCODE_A, "first down"},
        {true, SDL_SCANCODE_A, "second down"},
        {true, SDL_SCANCODE_B, "any down"},
        {false, SDL_SCANCODE_B, "any down"},
    };
    uint32_t t = 100;
    for (const auto& c : cases) {
        sdl.Key(c.key, true, t);
        Frame();
        auto got = Run({&first, &second}, c.captured);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], c.fires) << c.captured << " " << c.key;
        // Releasing the key and running once more ends its hot key, so that no held entry runs
        // into the next case.
        sdl.Key(c.key, false, t + 5);
        Frame();
        Run({&first, &second}, c.captured);
        t += 1000;
    }
}

TEST_F(HotKeys, OneEventReachesAHotKeyPerCall)
{
    ASSERT_EQ(Start(), 0);
    ISHotKeyTable table;
    table[ISInputKey(0, 0, 16)] = Make("Q");
    table[ISInputKey(0, 0, 17)] = Make("W");
    sdl.Tap(SDL_SCANCODE_Q, 10);
    sdl.Tap(SDL_SCANCODE_W, 20);
    Frame();
    // Four events are queued and one call takes one of them, leaving three.
    EXPECT_EQ(gISKeyboard->ProcessHotKeyEvents({&table}, false), 0);
    EXPECT_EQ(gISKeyboard->GetEventQueue().size(), 3u);
    manager.ProcessAllEventsForForm(&form);
    EXPECT_EQ(Run({&table}), (Strings{"Q up"}));
    EXPECT_EQ(Run({&table}), (Strings{"W down", "W held"}));
    EXPECT_EQ(Run({&table}), (Strings{"W up"}));
    EXPECT_EQ(gISKeyboard->ProcessHotKeyEvents({&table}, false), kisNotSupported);
}

TEST_F(Keyboard, FocusLossSuspendsReadingUntilTheFocusReturns)
{
    ASSERT_EQ(Start(), 0);
    sdl.Key(SDL_SCANCODE_G, true, 10);
    Frame();
    EXPECT_TRUE(Key(34)->JustPressed());
    sdl.Focus(false);
    // No event is seen for this release, yet G must not stay stuck down: the last check reads it
    // as up.
    sdl.Key(SDL_SCANCODE_G, false, 20);
    Frame();
    EXPECT_FALSE(gISKeyboard->GetHadEvents());
    EXPECT_FALSE(gISKeyboard->GetInputDevice()->IsAcquired()) << "no focus: acquiring again fails";
    sdl.Focus(true);
    Frame(); // re-acquires
    EXPECT_TRUE(gISKeyboard->GetInputDevice()->IsAcquired());
    sdl.Key(SDL_SCANCODE_H, true, 30);
    Frame();
    EXPECT_TRUE(Key(35)->JustPressed());
    EXPECT_EQ(Key(34)->GetValue(), 0);
}

} // namespace

#include "corvane/input/ISToolkitDevices.h"

namespace {

TEST_F(HotKeys, TheToolkitsOwnMapsWorkThroughItsKeyboardView)
{
    ASSERT_EQ(Start(), 0);
    ISToolkitKeyboard view(gISKeyboard);
    ISToolkitMouse mouse(gISMouse);
    UIHotKeyMap map;
    map[UIInputKey(0, 2, 46)] = Make("ctrl+C");
    map[UIInputKey::AnyKey()] = Make("any");
    // Right control sets modifier bit 2, so C then matches the map's entry for bits 2 and code 46.
    sdl.Key(SDL_SCANCODE_RCTRL, true, 10);
    sdl.Key(SDL_SCANCODE_C, true, 20);
    Frame();
    ASSERT_NE(view.GetEntity(46), nullptr);
    EXPECT_TRUE(view.GetEntity(46)->JustPressed());
    EXPECT_EQ(view.GetEntity(300), nullptr);

    log.clear();
    // Control alone matches no key of the map, so the any-key hot key takes it.
    EXPECT_EQ(view.ProcessHotKeyEvents({&map}, false), 0);
    EXPECT_EQ(view.ProcessHotKeyEvents({&map}, false), 0);
    manager.ProcessAllEventsForForm(&form);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "any down");
    // Held entries may come before this one, so it is searched for and not tied to a position.
    EXPECT_NE(std::find(log.begin(), log.end(), "ctrl+C down"), log.end());
    EXPECT_TRUE(view.GetFiredHotKeyEvent());

    sdl.Button(SDL_BUTTON_LEFT, true, 30);
    Frame();
    ASSERT_NE(mouse.GetEntity(3), nullptr);
    EXPECT_TRUE(mouse.GetEntity(3)->JustPressed());
    EXPECT_TRUE(mouse.GetShouldUpdate());
    EXPECT_EQ(mouse.GetEntity(7), nullptr);
}

} // namespace
