/*
 * Drives the devices with injected SDL events and checks the state, records and result codes that
 * come back. The fixture opens an input system and gives its window the focus; each test creates a
 * device, acquires it, injects and pumps events, then reads. Expected values use the PC scan codes
 * and the mouse object offsets. The last test needs no device and checks the scan code table
 * alone.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/input/Input.h"
#include "platform/input/ScanCodes.h"
#include "platform/input/tests/SdlInjector.h"

using namespace platform::input;

namespace {

// Tests release the devices they make themselves; the fixture releases only the input system.
struct InputDevice : ::testing::Test {
    inputtest::SdlInjector sdl;
    InputSystem* system = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(sdl.ok) << SDL_GetError();
        ASSERT_NE(sdl.window, nullptr) << SDL_GetError();
        ASSERT_EQ(InputSystem::Create(kVersion, &system), kOk);
        // Foreground devices, which Make creates by default, can be acquired only while the window
        // has the focus.
        sdl.Focus(true);
    }
    void TearDown() override
    {
        // Null when SetUp stopped early, since a failed ASSERT there still leads to TearDown.
        if (system) system->Release();
        // The test settings are global, so without this an unused failure or a reduced mouse would
        // reach the next test.
        ResetTestControl();
    }
    // Returns a configured device that is not yet acquired. The buffer size has to be set here,
    // because SetProperty refuses it after Acquire.
    Device* Make(DeviceKind kind, uint32_t buffer = 256, uint32_t level = kNonExclusive | kForeground)
    {
        Device* d = nullptr;
        EXPECT_EQ(system->CreateDevice(kind, &d), kOk);
        EXPECT_EQ(d->SetDataFormat(kind == DeviceKind::Keyboard ? DataFormat::Keyboard : DataFormat::Mouse), kOk);
        EXPECT_EQ(d->SetCooperativeLevel(sdl.window, level), kOk);
        PropertyDword p;
        p.data = buffer;
        EXPECT_EQ(d->SetProperty(Property::BufferSize, p), kOk);
        return d;
    }
    std::vector<DeviceObjectData> Read(Device* d, uint32_t max, Result* result = nullptr, uint32_t flags = 0)
    {
        std::vector<DeviceObjectData> out(max);
        uint32_t n = max;
        const Result r = d->GetDeviceData(sizeof(DeviceObjectData), out.data(), n, flags);
        if (result) *result = r;
        // Error codes are negative and give an empty list, while kBufferOverflow is 1 and keeps
        // its records.
        out.resize(r >= 0 ? n : 0);
        return out;
    }
};

TEST_F(InputDevice, KeyRecordsComeInOrderWithRisingSequenceNumbers)
{
    Device* kb = Make(DeviceKind::Keyboard);
    ASSERT_EQ(kb->Acquire(), kOk);
    sdl.Key(SDL_SCANCODE_A, true, 100);
    sdl.Key(SDL_SCANCODE_LSHIFT, true, 110);
    sdl.Key(SDL_SCANCODE_A, false, 120);
    sdl.Key(SDL_SCANCODE_RIGHT, true, 130);
    sdl.Pump();

    uint8_t state[256];
    ASSERT_EQ(kb->GetDeviceState(sizeof state, state), kOk);
    // A was released at 120, so it reads as up, while left Shift (42) and the right arrow (205)
    // are still down. Reading the state leaves the four records queued.
    EXPECT_EQ(state[30], 0);
    EXPECT_EQ(state[42], 0x80);
    EXPECT_EQ(state[205], 0x80);

    Result r;
    // Taking three of the four records shows that a short read leaves the rest for the next one.
    auto first = Read(kb, 3, &r);
    ASSERT_EQ(r, kOk);
    auto rest = Read(kb, 10, &r);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(rest.size(), 1u);
    first.push_back(rest[0]);
    const uint32_t expected[4][3] = {{30, 0x80, 100}, {42, 0x80, 110}, {30, 0, 120}, {205, 0x80, 130}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i].offset, expected[i][0]) << i;
        EXPECT_EQ(first[i].data, expected[i][1]) << i;
        EXPECT_EQ(first[i].timeStamp, expected[i][2]) << i;
        if (i) {
            EXPECT_GT(first[i].sequence, first[i - 1].sequence) << i;
        }
    }
    EXPECT_TRUE(Read(kb, 10).empty());
    kb->Release();
}

TEST_F(InputDevice, FullBufferDropsNewRecordsAndReportsOverflowOnce)
{
    Device* kb = Make(DeviceKind::Keyboard, 4);
    ASSERT_EQ(kb->Acquire(), kOk);
    // Three taps make six records for a buffer of four. The presses and releases of the first two
    // taps stay, and the third tap is dropped.
    for (uint32_t i = 0; i < 3; ++i) sdl.Tap(SDL_SCANCODE_Q, 10 * i);
    sdl.Pump();
    Result r;
    // Peeking neither removes records nor clears the overflow, so the real read that follows must
    // report both again.
    auto peek = Read(kb, 10, &r, kPeek);
    EXPECT_EQ(r, kBufferOverflow);
    EXPECT_EQ(peek.size(), 4u);
    auto got = Read(kb, 10, &r);
    EXPECT_EQ(r, kBufferOverflow);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].timeStamp, 0u);
    EXPECT_EQ(got[3].timeStamp, 11u);
    Read(kb, 10, &r);
    EXPECT_EQ(r, kOk);

    // A flush: no record buffer, an unlimited count.
    sdl.Tap(SDL_SCANCODE_W, 50);
    sdl.Pump();
    uint32_t n = kInfinite;
    EXPECT_EQ(kb->GetDeviceData(sizeof(DeviceObjectData), nullptr, n, 0), kOk);
    // The press and the release of one tap, counted although no records were copied.
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(Read(kb, 10).empty());
    kb->Release();
}

TEST_F(InputDevice, AcquisitionFollowsTheFocus)
{
    Device* kb = Make(DeviceKind::Keyboard);
    // Pressed before Acquire: it must show in the state later but never as a record.
    sdl.Key(SDL_SCANCODE_E, true, 5);
    sdl.Pump();
    uint8_t state[256];
    EXPECT_EQ(kb->GetDeviceState(sizeof state, state), kErrNotAcquired);
    ASSERT_EQ(kb->Acquire(), kOk);
    EXPECT_EQ(kb->Acquire(), kNoEffect);
    EXPECT_TRUE(Read(kb, 10).empty()) << "nothing is buffered while unacquired";
    ASSERT_EQ(kb->GetDeviceState(sizeof state, state), kOk);
    EXPECT_EQ(state[18], 0x80) << "a key held before the acquisition reads as held";

    sdl.Focus(false);
    EXPECT_FALSE(kb->IsAcquired());
    Result r;
    // The first read after the loss uses up kErrInputLost, so the second one gets the plain
    // answer.
    Read(kb, 10, &r);
    EXPECT_EQ(r, kErrInputLost);
    Read(kb, 10, &r);
    EXPECT_EQ(r, kErrNotAcquired);
    EXPECT_EQ(kb->Acquire(), kErrOtherAppHasPriority);
    // Allowed without Unacquire, because losing the focus has already ended the acquisition.
    EXPECT_EQ(kb->SetCooperativeLevel(sdl.window, kNonExclusive | kBackground), kOk);
    EXPECT_EQ(kb->Acquire(), kOk) << "a background device needs no focus";
    EXPECT_EQ(kb->Unacquire(), kOk);
    EXPECT_EQ(kb->Unacquire(), kNoEffect);
    kb->Release();
}

TEST_F(InputDevice, BadCallsAreRefused)
{
    Device* kb = nullptr;
    ASSERT_EQ(system->CreateDevice(DeviceKind::Keyboard, &kb), kOk);
    EXPECT_EQ(kb->Acquire(), kErrInvalidParam) << "no data format yet";
    EXPECT_EQ(kb->SetDataFormat(DataFormat::Mouse), kErrInvalidParam);
    ASSERT_EQ(kb->SetDataFormat(DataFormat::Keyboard), kOk);
    struct Level {
        uint32_t flags;
        Result expected;
    };
    // Each row breaks one rule: both bits of a pair, a pair left out, an unsupported combination
    // or an unknown bit. The valid row comes last so that the device is left with a level it can
    // be acquired with.
    const Level levels[] = {
        {kExclusive | kNonExclusive | kForeground, kErrInvalidParam},
        {kForeground | kBackground | kNonExclusive, kErrInvalidParam},
        {kNonExclusive, kErrInvalidParam},
        {kForeground, kErrInvalidParam},
        {kExclusive | kBackground, kErrUnsupported},
        {0x10 | kNonExclusive | kForeground, kErrInvalidParam},
        {kExclusive | kForeground, kOk},
    };
    for (const Level& l : levels) EXPECT_EQ(kb->SetCooperativeLevel(sdl.window, l.flags), l.expected) << l.flags;
    EXPECT_EQ(kb->SetCooperativeLevel(nullptr, kNonExclusive | kForeground), kErrInvalidParam);

    PropertyDword p;
    p.data = 8;
    // A wrong header size alone must be refused, whatever the value.
    p.size = 24;
    EXPECT_EQ(kb->SetProperty(Property::BufferSize, p), kErrInvalidParam);
    p.size = 20;
    // One above the limit of 65536.
    p.data = kMaxBufferSize + 1;
    EXPECT_EQ(kb->SetProperty(Property::BufferSize, p), kErrInvalidParam);
    p.data = 8;
    ASSERT_EQ(kb->SetProperty(Property::BufferSize, p), kOk);
    ASSERT_EQ(kb->Acquire(), kOk);
    EXPECT_EQ(kb->SetProperty(Property::BufferSize, p), kErrAcquired);
    // 16 bytes is the size of the mouse state, not of the 256 byte keyboard state.
    uint8_t small[16];
    EXPECT_EQ(kb->GetDeviceState(sizeof small, small), kErrInvalidParam);
    uint32_t n = 1;
    DeviceObjectData d[1];
    // The record size must match exactly; a larger one is refused as well.
    EXPECT_EQ(kb->GetDeviceData(20, d, n, 0), kErrInvalidParam);
    kb->Release();

    InputSystem* other = nullptr;
    EXPECT_EQ(InputSystem::Create(0x0800, &other), kErrOldVersion);
    EXPECT_EQ(other, nullptr);
    // The failure is set for the mouse only, and the output pointer must come back null.
    FailNextCreateDevice(DeviceKind::Mouse, kErrDeviceNotRegistered);
    Device* mouse = nullptr;
    EXPECT_EQ(system->CreateDevice(DeviceKind::Mouse, &mouse), kErrDeviceNotRegistered);
    EXPECT_EQ(mouse, nullptr);
}

TEST_F(InputDevice, MouseStateAccumulatesMotionBetweenReads)
{
    Device* m = Make(DeviceKind::Mouse);
    ASSERT_EQ(m->Acquire(), kOk);
    // The two moves add up to 3 + 4 = 7 and -2 + 5 = 3, and two wheel notches make 240.
    sdl.Motion(3, -2);
    sdl.Motion(4, 5);
    sdl.Wheel(2, 7);
    sdl.Button(SDL_BUTTON_RIGHT, true, 8);
    sdl.Pump();
    MouseState s{};
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), kOk);
    EXPECT_EQ(s.x, 7);
    EXPECT_EQ(s.y, 3);
    EXPECT_EQ(s.z, 240);
    EXPECT_EQ(s.buttons[0], 0);
    EXPECT_EQ(s.buttons[1], 0x80);
    // A second read without new events: motion is back to 0, but the button is still held.
    ASSERT_EQ(m->GetDeviceState(sizeof s, &s), kOk);
    EXPECT_EQ(s.x, 0) << "motion is counted once";
    EXPECT_EQ(s.buttons[1], 0x80);

    // State reads do not consume records, so all six are still there after two of them.
    auto records = Read(m, 16);
    // X and Y of the first move, X and Y of the second, the wheel, the button.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].offset, kMouseX);
    EXPECT_EQ(static_cast<int32_t>(records[1].data), -2);
    EXPECT_EQ(records[0].sequence, records[1].sequence) << "one move is one sequence number";
    EXPECT_EQ(records[4].offset, kMouseWheel);
    EXPECT_EQ(records[4].data, 240u);
    EXPECT_EQ(records[5].offset, kMouseButton0 + 1);
    EXPECT_EQ(records[5].data, 0x80u);

    PropertyDword g;
    g.how = kHowByOffset;
    g.object = kMouseWheel;
    ASSERT_EQ(m->GetProperty(Property::Granularity, g), kOk);
    EXPECT_EQ(g.data, 120u);
    m->Release();
}

TEST_F(InputDevice, MissingMouseObjectsAreNotFound)
{
    // Must come before Make, because a device copies the wheel and button settings when it is
    // created.
    SetMouseObjects(false, 2);
    Device* m = Make(DeviceKind::Mouse);
    const struct {
        uint32_t offset;
        // With two buttons and no wheel, offsets 12 and 13 are found, while 8, 14 and 15 are not.
        Result expected;
    } rows[] = {{kMouseX, kOk}, {kMouseY, kOk}, {kMouseWheel, kErrObjectNotFound}, {12, kOk}, {13, kOk},
                {14, kErrObjectNotFound}, {15, kErrObjectNotFound}};
    for (const auto& row : rows) {
        ObjectInfo info;
        EXPECT_EQ(m->GetObjectInfo(info, row.offset, kHowByOffset), row.expected) << row.offset;
    }
    ObjectInfo wrongSize;
    wrongSize.size = 300;
    EXPECT_EQ(m->GetObjectInfo(wrongSize, kMouseX, kHowByOffset), kErrInvalidParam);
    m->Release();
}

TEST(ScanCodes, TableCoversTheKeyboardAndRoundTrips)
{
    EXPECT_GE(MappedKeyCount(), 115u);
    const struct {
        SDL_Scancode sdl;
        uint8_t code;
    } known[] = {{SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_0, 11},       {SDL_SCANCODE_A, 30},
                 {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_F12, 88},
                 {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_RALT, 184},
                 {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_APPLICATION, 221}};
    // Checks each known key in both directions, so an error in either lookup shows.
    for (const auto& k : known) {
        EXPECT_EQ(ScanCodeFromSdl(k.sdl), k.code) << SDL_GetScancodeName(k.sdl);
        EXPECT_EQ(SdlFromScanCode(k.code), k.sdl) << int(k.code);
    }
    std::set<uint8_t> seen;
    for (int s = 1; s < SDL_NUM_SCANCODES; ++s) {
        const uint8_t code = ScanCodeFromSdl(s);
        // Considers only SDL codes that map back to themselves, so a second SDL code sharing a
        // scan code would not count as a duplicate.
        if (code && SdlFromScanCode(code) == s) {
            // insert reports false in second when the scan code was seen before, that is, when two
            // keys claim the same number.
            EXPECT_TRUE(seen.insert(code).second) << int(code);
        }
    }
    // Values just outside the SDL range on both sides must answer 0.
    EXPECT_EQ(ScanCodeFromSdl(-1), 0);
    EXPECT_EQ(ScanCodeFromSdl(SDL_NUM_SCANCODES), 0);
}

} // namespace
