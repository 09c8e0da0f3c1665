/*
 * Drives an animation by hand with chosen millisecond steps and checks its frames, blends, cues
 * and part angles against worked values. The animation takes timing and cue lists from a
 * descriptor and sends effects and sounds to the recording services that the fixture installs, so
 * a test steps time and then reads the logs. The calls run in a fixed order: the descriptor is set
 * first, part arrays are allocated once the parts are in it, and play and update follow. Ordinary
 * part angles must equal numpy's float32 results exactly, while extreme rates are held only to
 * finite values within range.
 */
#include "halvenmoor/uishell/ZVAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/uishell/ZVUIPlaneModels.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZV_ALLOCATIONS_SEEN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The inner test needs its own line, because a compiler without __has_feature could not parse the
// call even behind a defined() check in the same condition.
#define ZV_ALLOCATIONS_SEEN 1
#endif
#endif
#ifdef ZV_ALLOCATIONS_SEEN
// The sanitizer runtime's allocation hooks (its allocator interface).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

// The descriptor is reference counted, so the smart pointer gives up the reference gained by new
// instead of deleting the object.
struct DescriptorDeleter {
    void operator()(RTSUnitDescriptor* d) const { d->Dereference(); }
};
using Descriptor = std::unique_ptr<RTSUnitDescriptor, DescriptorDeleter>;

// Cues of frame f of a per-frame list.
void SetFrameList(std::vector<std::unique_ptr<RTSUnitDescriptor::NumberList>>& list, uint32_t frame,
                  RTSUnitDescriptor::NumberList entries)
{
    // Growing leaves null pointers in the slots between, so a frame without cues is a null entry
    // and not an empty list. Setting frame 18 in an empty list gives 19 slots, 18 of them null.
    if (list.size() <= frame) {
        list.resize(frame + 1);
    }
    // Replaces a list already set for this frame, which lets a test override what MakeDescriptor
    // put there.
    list[frame] = std::make_unique<RTSUnitDescriptor::NumberList>(std::move(entries));
}

// A descriptor whose animation 0 runs frames 10 to 19 at 100 ms a frame,
// looping, and whose animation 1 runs frames 0 to 7; every frame of both
// fires effect entry (frame); frame 11 also plays sound entry 0.
Descriptor MakeDescriptor()
{
    Descriptor d(new RTSUnitDescriptor());
    auto& a0 = d->mAnimationTiming[0];
    a0.mFirstFrame = 10;
    a0.mLastFrame = 19;
    a0.mFrameDuration = 100;
    a0.mCyclePause = 0;
    a0.mTransitionTime = 0;
    a0.mLoops = 1;
    auto& a1 = d->mAnimationTiming[1];
    a1.mFirstFrame = 0;
    a1.mLastFrame = 7;
    a1.mFrameDuration = 100;
    a1.mTransitionTime = 200;
    a1.mLoops = 1;
    // Twenty entries cover the highest frame, 19, since the entry number fired for a frame equals
    // the frame number.
    d->mEffectAttachments.resize(20);
    for (uint32_t f = 0; f < 20; ++f) {
        d->mEffectAttachments[f].mScale = 2.0f;
        SetFrameList(d->mFirstEffectsByFrame, f, {f});
    }
    return d;
}

// Stands in for the game's effect and sound services and writes down what the animation asks for.
// Effects are logged by entry number, sounds as short strings such as "loop 40", so a test can
// compare whole sequences including their order.
struct Recorder : ZVAnimationServices {
    std::vector<uint32_t> effects;
    std::vector<float> sizes;
    std::vector<std::string> sounds;
    std::vector<ZVCueSound> table;
    uint32_t nextRandom = 0;
    uint64_t nextHandle = 1;
    std::vector<uint64_t> looping;
    // Ignores the requested range, so a test's value can be larger than the list it selects from
    // and the animation has to reduce it itself.
    uint32_t RandomInteger(uint32_t, uint32_t) override { return nextRandom; }
    void CreateEffect(ZVFXManager*, const RTSUnitDescriptor&, uint32_t entry, const float*, float size) override
    {
        effects.push_back(entry);
        sizes.push_back(size);
    }
    bool GetSound(const RTSUnitDescriptor&, uint32_t entry, ZVCueSound& out) override
    {
        // The table starts empty, so sound entries resolve to nothing unless a test fills it.
        if (entry >= table.size()) {
            return false;
        }
        out = table[entry];
        return true;
    }
    void ProjectSound(float value, const float*, float* p1, float* p2, float* p3) override
    {
        *p1 = value;
        *p2 = 0;
        *p3 = 1;
    }
    void PlayOnce(const ZVCueSound& s, float, float, float) override
    {
        sounds.push_back("once " + std::to_string(s.mSampleID));
    }
    uint64_t PlayLooping(const ZVCueSound& s, float, float, float) override
    {
        sounds.push_back("loop " + std::to_string(s.mSampleID));
        // The handle stays in this list until Stop removes it, and GetIsLooping answers from the
        // list. Handles count up from 1, which is why the first looping sound appears in the logs
        // as 1.
        looping.push_back(nextHandle);
        return nextHandle++;
    }
    bool GetIsLooping(uint64_t h) override
    {
        return std::find(looping.begin(), looping.end(), h) != looping.end();
    }
    void SetParameters(uint64_t h, float, float, float) override { sounds.push_back("renew " + std::to_string(h)); }
    void Stop(uint64_t h, bool) override
    {
        sounds.push_back("stop " + std::to_string(h));
        looping.erase(std::remove(looping.begin(), looping.end(), h), looping.end());
    }
};

class AnimationTest : public ::testing::Test {
protected:
    // The services are a global setting that points into this fixture, so they must be cleared
    // before it is destroyed. Animations local to a test body are destroyed before TearDown runs,
    // while the services are still installed.
    void SetUp() override { ZVSetAnimationServices(&services); }
    void TearDown() override { ZVSetAnimationServices(nullptr); }
    Recorder services;
    // GoogleTest builds a new fixture for each test, so tests may change this descriptor freely.
    Descriptor descriptor = MakeDescriptor();
    const float position[3] = {1, 2, 3};
};

} // namespace

TEST_F(AnimationTest, StepsFramesWithBlendAndFiresOnlyTheReachedFrame)
{
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    a.Play(0, position, 1.5f, ZVAnimation::kFirstFrame, false, false);
    EXPECT_EQ(services.effects, (std::vector<uint32_t>{10}));
    EXPECT_FLOAT_EQ(services.sizes[0], 3.0f); // entry scale x scale
    // Starts as true so that the check below proves Update writes false, not merely that it leaves
    // the flag alone.
    bool finished = true;
    // At 100 ms a frame, 250 ms is two whole frames with 50 ms left: 10 becomes 12 and the blend
    // towards 13 is 50 / 100 = 0.5. Frame 11 is passed over and its effect does not fire.
    EXPECT_EQ(a.Update(250, position, 1.0f, &finished), 2u);
    EXPECT_FALSE(finished);
    EXPECT_EQ(a.GetCurrentFrame(), 12u);
    EXPECT_EQ(a.GetNextFrame(), 13u);
    EXPECT_FLOAT_EQ(a.GetFrameBlend(), 0.5f);
    EXPECT_EQ(services.effects, (std::vector<uint32_t>{10, 12}));

    // From frame 18, 300 ms wraps to 11 and only 11's cues fire.
    EXPECT_EQ(a.Update(550, position, 1.0f, &finished), 6u);
    // The 50 ms left from the earlier step counts: 50 + 550 = 600 ms, exactly six frames, so 12
    // becomes 18.
    EXPECT_EQ(a.GetCurrentFrame(), 18u);
    services.effects.clear();
    EXPECT_EQ(a.Update(300, position, 1.0f, &finished), 3u);
    EXPECT_TRUE(finished);
    EXPECT_EQ(a.GetCurrentFrame(), 11u);
    EXPECT_EQ(services.effects, (std::vector<uint32_t>{11}));
}

// With a cycle pause the finished flag is raised twice, once when the animation wraps and once
// when the pause ends. The first frame's cues wait for the second of these.
TEST_F(AnimationTest, HoldStopsOnTheWrappedFrameThenRestartsAtTheFirst)
{
    descriptor->mAnimationTiming[0].mCyclePause = 500;
    SetFrameList(descriptor->mFirstSoundsByFrame, 18, {0});
    services.table = {ZVCueSound{1.0f, 77, 1, 0}};
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    // Starting on frame 18 fires its cues at once, so the looping sound is already running before
    // time moves.
    a.Play(0, position, 1.0f, 18, false, false);
    EXPECT_TRUE(a.GetHasCueSound());
    services.effects.clear();
    bool finished = false;
    a.Update(200, position, 1.0f, &finished); // 18 -> wraps to 10
    EXPECT_TRUE(finished);
    EXPECT_TRUE(a.GetIsHolding());
    EXPECT_EQ(a.GetCurrentFrame(), 10u);
    EXPECT_TRUE(services.effects.empty());
    EXPECT_FALSE(a.GetHasCueSound()); // the looping cue sound stopped
    // 400 of the 500 ms have passed, so the hold goes on and finished drops back to false. The
    // next 100 ms complete it.
    a.Update(400, position, 1.0f, &finished);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(a.GetIsHolding());
    a.Update(100, position, 1.0f, &finished);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(a.GetIsHolding());
    EXPECT_EQ(a.GetCurrentFrame(), 10u);
    EXPECT_EQ(services.effects, (std::vector<uint32_t>{10}));
}

// 5000 ms would be fifty frames, but without looping the animation stops at 19. Finished is
// reported by the update that reaches the end and not by later ones, so a caller can act on it
// once.
TEST_F(AnimationTest, NonLoopingAnimationEndsOnceOnItsLastFrame)
{
    descriptor->mAnimationTiming[0].mLoops = 0;
    // The looping sound starts on the first frame so that there is one to stop when the animation
    // ends.
    SetFrameList(descriptor->mFirstSoundsByFrame, 10, {0});
    services.table = {ZVCueSound{1.0f, 5, 1, 0}};
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    a.Play(0, position, 1.0f, ZVAnimation::kFirstFrame, false, false);
    ASSERT_TRUE(a.GetHasCueSound());
    bool finished = false;
    a.Update(5000, position, 1.0f, &finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(a.GetCurrentFrame(), 19u);
    EXPECT_FALSE(a.GetHasCueSound());
    for (int i = 0; i < 3; ++i) {
        a.Update(5000, position, 1.0f, &finished);
        EXPECT_FALSE(finished);
        EXPECT_EQ(a.GetCurrentFrame(), 19u);
    }
}

TEST_F(AnimationTest, PlayRulesAndTransitions)
{
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    a.Play(0, position, 1.0f, 12, false, false);
    EXPECT_EQ(a.GetCurrentFrame(), 12u);
    a.Play(0, position, 1.0f, 15, false, false); // already playing: nothing
    EXPECT_EQ(a.GetCurrentFrame(), 12u);
    EXPECT_EQ(services.effects.size(), 1u);

    // A transition of 200 ms into animation 1 from frame 3.
    a.Play(1, position, 1.0f, 3, false, true);
    // During a transition the old animation remains current and the new one is only pending; it
    // takes over when the time has run out.
    EXPECT_EQ(a.GetCurrentAnimation(), 0u);
    EXPECT_EQ(a.GetPendingAnimation(), 1u);
    a.Update(100, position, 1.0f, nullptr);
    EXPECT_EQ(a.GetCurrentAnimation(), 0u);
    // Halfway through the transition, the next frame is already the target's start frame and the
    // blend is transition progress, 100 / 200 = 0.5, not progress between two frames of one
    // animation.
    EXPECT_EQ(a.GetNextFrame(), 3u);
    EXPECT_FLOAT_EQ(a.GetFrameBlend(), 0.5f);
    a.Update(100, position, 1.0f, nullptr);
    EXPECT_EQ(a.GetCurrentAnimation(), 1u);
    EXPECT_EQ(a.GetCurrentFrame(), 3u);
    // The start frame's cues fire when the transition completes, not when Play is called.
    EXPECT_EQ(services.effects.back(), 3u);

    // A transition into an animation whose transition time is 0 is immediate.
    a.Play(0, position, 1.0f, ZVAnimation::kFirstFrame, false, true);
    EXPECT_EQ(a.GetCurrentAnimation(), 0u);
    EXPECT_EQ(a.GetCurrentFrame(), 10u);
}

TEST_F(AnimationTest, StartFrameOutsideTheAnimationStartsAtItsFirst)
{
    // Animation 0 covers 10 to 19, so 9 and 20 test the values just outside each end and the
    // others lie further away.
    for (uint32_t start : {0u, 9u, 20u, 65535u, 0xFFFFFFFEu}) {
        services.effects.clear();
        // A new object is needed for each start value, because playing an animation that is
        // already running changes nothing.
        ZVAnimation a(nullptr, nullptr);
        a.SetDescriptor(descriptor.get());
        a.Play(0, position, 1.0f, start, false, false);
        EXPECT_EQ(a.GetCurrentFrame(), 10u) << start;
        EXPECT_EQ(services.effects, (std::vector<uint32_t>{10})) << start;
    }
}

TEST_F(AnimationTest, AlternateFramesSkipEveryOtherFrame)
{
    descriptor->mFramesHalved = 1;
    descriptor->mAnimationTiming[1].mHalvable = 1;
    descriptor->mAnimationTiming[1].mTransitionTime = 0;
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    a.Play(1, position, 1.0f, 3, false, false);
    // 40 of 100 ms is a plain blend of 0.4. With halving on, frame 3 is expected to lead to 5 with
    // a blend of (1 + 0.4) / 2 = 0.7.
    a.Update(40, position, 1.0f, nullptr); // blend 0.4 at frame 3 of 0..7
    EXPECT_EQ(a.GetNextFrame(), 5u);
    EXPECT_FLOAT_EQ(a.GetFrameBlend(), 0.7f);
    descriptor->mFramesHalved = 2; // only 1 switches it on
    // A step of zero moves no time but recomputes the next frame and blend, so the changed setting
    // shows: 3 leads to 4 at the plain 0.4.
    a.Update(0, position, 1.0f, nullptr);
    EXPECT_EQ(a.GetNextFrame(), 4u);
    EXPECT_FLOAT_EQ(a.GetFrameBlend(), 0.4f);
}

TEST_F(AnimationTest, RandomListsAndLoopingSoundsFollowTheModel)
{
    SetFrameList(descriptor->mSecondEffectsByFrame, 10, {7});
    // One entry of the list is picked by the random number modulo its length, so only one of these
    // two sounds plays each time frame 10 is reached.
    SetFrameList(descriptor->mFirstSoundsByFrame, 10, {0, 1});
    SetFrameList(descriptor->mFirstSoundsByFrame, 11, {0});
    services.table = {ZVCueSound{1.0f, 40, 1, 0}, ZVCueSound{1.0f, 41, 0, 0}};
    services.nextRandom = 10000; // 10000 mod 1 = 0; 10000 mod 2 = 0
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    a.Play(0, position, 1.0f, ZVAnimation::kFirstFrame, false, false);
    EXPECT_EQ(services.effects, (std::vector<uint32_t>{10, 7}));
    // Frame 11 asks for the sample that is already looping, so its running handle gets new
    // parameters and no second loop starts.
    a.Update(100, position, 1.0f, nullptr); // frame 11: the same looping sound again
    EXPECT_EQ(services.sounds, (std::vector<std::string>{"loop 40", "renew 1"}));
    services.nextRandom = 1;
    // Nine frames on from 11 is 20, which wraps to 10. The random value is now 1, and 1 mod 2
    // picks entry 1, a one-shot that leaves the running loop alone.
    a.Update(900, position, 1.0f, nullptr); // back to 10: the one-shot entry
    EXPECT_EQ(services.sounds.back(), "once 41");
    a.Play(1, position, 1.0f, ZVAnimation::kFirstFrame, false, false); // another animation stops it
    EXPECT_EQ(services.sounds.back(), "stop 1");
    EXPECT_FALSE(a.GetHasCueSound());
}

TEST_F(AnimationTest, NothingHappensWithoutADescriptor)
{
    ZVAnimation a(nullptr, nullptr);
    a.Play(0, position, 1.0f, 0, false, false);
    // Starts as true to show that Update clears the flag even when there is nothing to animate.
    bool finished = true;
    EXPECT_EQ(a.Update(1000, position, 1.0f, &finished), 0u);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(a.GetIsStarted());
    EXPECT_TRUE(services.effects.empty());
}

namespace {

// Python's float32 arithmetic for the same sequence of part updates.
std::vector<float> NumpyParts(const std::string& program)
{
    // The program is wrapped in single quotes for the shell, so it must not contain any itself.
    std::string command = "/usr/bin/python3 -c '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<float> out;
    // An empty result makes the caller's size check fail, so a pipe that cannot be opened does not
    // pass unnoticed.
    if (pipe == nullptr) {
        return out;
    }
    char line[128];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        out.push_back(std::strtof(line, nullptr));
    }
    pclose(pipe);
    return out;
}

// Adds to the parts already present, so repeated calls build up several of each kind. Each call
// adds one orbital, tread and wheel, and as many turrets as asked for.
void AddParts(RTSUnitDescriptor& d, float orbitalRate, float treadRate, float wheelPeriod, size_t turrets)
{
    RTSModelParts& p = d.mParts[0];
    p.mOrbitals.emplace_back("orbital_ccw_0", nullptr);
    p.mOrbitals.back().mAngularSpeed = orbitalRate;
    p.mTreads.emplace_back("tread_0", nullptr, 1.0f);
    p.mTreads.back().mScrollSpeed = treadRate;
    p.mWheels.emplace_back(nullptr, wheelPeriod);
    const float pivot[3] = {0, 0, 0};
    for (size_t i = 0; i < turrets; ++i) {
        p.mTurrets.emplace_back(pivot, nullptr);
    }
}

} // namespace

TEST_F(AnimationTest, PartsTurnLikeFloat32Arithmetic)
{
    // A non-zero status covers a missing interpreter as well as a missing numpy, and both lead to
    // a skip.
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-numpy is not installed";
    }
    AddParts(*descriptor, 2.5f, 0.7f, 0.35f, 1);
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    a.AllocatePartArrays();
    a.SetOrbitalModifier(1.25f);
    a.SetWheelModifier(0.5f);
    const uint32_t steps[] = {16, 33, 250, 1, 500, 17, 999, 40};
    std::vector<float> ours;
    for (uint32_t dt : steps) {
        a.UpdateOrbitals(dt);
        a.UpdateTreads(dt);
        // The reference sums contain no term for the 3.0, so the expected wheel angle depends only
        // on time, period and modifier.
        a.UpdateWheels(dt, 3.0f);
        a.UpdateTurrets(dt);
        // The order orbital, tread, wheel, turret must match the order in which the Python program
        // prints, since values are compared by position.
        ours.insert(ours.end(), {a.GetOrbitalAngle(0), a.GetTreadOffset(0), a.GetWheelAngle(0), a.GetTurretAngle(0)});
    }
    std::vector<float> theirs = NumpyParts(
        "import numpy as np\n"
        "f=np.float32; pi=f(3.1415927); tau=f(6.2831855)\n"
        "o=t=w=u=f(0)\n"
        "for dt in [16,33,250,1,500,17,999,40]:\n"
        "  s=f(dt)*f(0.001)\n"
        "  o=o+f(2.5)*s*f(1.25)\n"
        "  o=o-tau if o>pi else (o+tau if o<-pi else o)\n"
        "  t=t+f(0.7)*f(dt)*f(1.0)*f(0.001)\n"
        "  t=t-f(1) if t>f(1) else t\n"
        "  w=w-(s/f(0.35))*f(0.5)\n"
        "  w=w+tau if w<f(0) else w\n"
        "  u=u+s*f(1.0)*tau\n"
        "  u=u-tau if u>tau else u\n"
        "  print(repr(float(o)));print(repr(float(t)));print(repr(float(w)));print(repr(float(u)))\n");
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        // Equality is exact on purpose: regrouping a multiplication in the update code can change
        // the last bit and fail here. The first orbital step, for example, is 2.5 * 0.016 * 1.25 =
        // 0.05.
        EXPECT_EQ(ours[i], theirs[i]) << "value " << i;
    }
}

TEST_F(AnimationTest, ThePaintedCopyCarriesEveryKindOfPartTreadsIncluded)
{
    // Ten of each kind: the copy keeps the first eight, in order.
    for (int i = 0; i < 10; ++i) AddParts(*descriptor, 1.0f + float(i), 0.05f * float(i + 1), 0.5f, 1);
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    a.AllocatePartArrays();
    a.UpdateOrbitals(100);
    // After one second the first eight treads stand at 0.05 to 0.4, all different and below the
    // wrap at 1, so a copy in the wrong order would show.
    a.UpdateTreads(1000);
    a.UpdateWheels(100, 1.0f);
    a.UpdateTurrets(100);
    ZVModelPartValues copy;
    copy.CopyFrom(a);
    ASSERT_EQ(copy.mTreadCount, ZVModelPartValues::kMaxParts);
    ASSERT_EQ(copy.mOrbitalCount, ZVModelPartValues::kMaxParts);
    ASSERT_EQ(copy.mWheelCount, ZVModelPartValues::kMaxParts);
    ASSERT_EQ(copy.mTurretCount, ZVModelPartValues::kMaxParts);
    for (uint32_t i = 0; i < ZVModelPartValues::kMaxParts; ++i) {
        EXPECT_EQ(copy.mTreads[i], a.GetTreadOffset(i)) << i;
        EXPECT_GT(copy.mTreads[i], 0.0f) << i; // they have scrolled
        EXPECT_EQ(copy.mOrbitals[i], a.GetOrbitalAngle(i)) << i;
        EXPECT_EQ(copy.mWheels[i], a.GetWheelAngle(i)) << i;
        EXPECT_EQ(copy.mTurrets[i], a.GetTurretAngle(i)) << i;
    }
}

TEST_F(AnimationTest, DegeneratePartsEndAtOnceWithFiniteAngles)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float orbitalRate, treadRate, wheelPeriod, modifier;
    };
    for (const Case& c : std::vector<Case>{{"huge rates", 3e38f, 3e38f, 1e-30f, 3e38f},
                                           {"infinite rates", inf, inf, 0.0f, 1.0f},
                                           {"infinite modifier", 1.0f, 1.0f, 1.0f, inf},
                                           {"nan rates", nan, nan, nan, 1.0f},
                                           {"zero and negative periods", 1.0f, 1.0f, -2.0f, 1.0f},
                                           {"large finite rates", 1e9f, 1e6f, 1e-6f, 1.0f}}) {
        // Parts accumulate in a descriptor, so each case needs a fresh one. It is declared before
        // the animation and therefore outlives it.
        Descriptor d = MakeDescriptor();
        AddParts(*d, c.orbitalRate, c.treadRate, c.wheelPeriod, 1);
        ZVAnimation a(nullptr, nullptr);
        a.SetDescriptor(d.get());
        a.AllocatePartArrays();
        a.SetOrbitalModifier(c.modifier);
        a.SetTurretModifier(c.modifier);
        a.SetWheelModifier(c.modifier);
        a.SetTreadModifier(c.modifier);
        // Repeated subtraction of one turn would hang here. At 1e9 a second, 500 ms gives about
        // 5e8, where neighbouring floats are 32 apart, so taking away 6.28 leaves the value
        // unchanged.
        for (uint32_t dt : {1u, 500u, 0xFFFFFFFFu}) {
            a.Update(dt, position, 1.0f, nullptr);
        }
        for (float v : {a.GetOrbitalAngle(0), a.GetTurretAngle(0), a.GetWheelAngle(0), a.GetTreadOffset(0)}) {
            EXPECT_TRUE(std::isfinite(v)) << c.name;
        }
        EXPECT_LE(std::fabs(a.GetOrbitalAngle(0)), 3.1415927f) << c.name;
        EXPECT_LE(a.GetTurretAngle(0), 6.2831855f) << c.name;
        EXPECT_GE(a.GetWheelAngle(0), 0.0f) << c.name;
        EXPECT_LE(a.GetTreadOffset(0), 1.0f) << c.name;
    }
    // 3.5 lies above pi, so one turn is taken off: 3.5 - 6.2831855 = -2.7831855. An infinite angle
    // has no remainder and becomes 0.
    EXPECT_NEAR(ZVWrapAngle(3.5f), -2.7831855f, 1e-6f);
    EXPECT_EQ(ZVWrapAngle(inf), 0.0f);
}

#ifdef ZV_ALLOCATIONS_SEEN
namespace {
// Allocations made by this thread while counting is on (the sanitizer's
// allocator tells of each one).
thread_local bool tCounting = false;
// Kept per thread so that allocations made elsewhere in the process do not reach the count.
thread_local size_t tAllocations = 0;
void CountAllocation(const volatile void*, size_t)
{
    if (tCounting) ++tAllocations;
}
void IgnoreFree(const volatile void*) {}
} // namespace
#endif

TEST_F(AnimationTest, UpdatesAllocateNothing)
{
#ifndef ZV_ALLOCATIONS_SEEN
    GTEST_SKIP() << "allocations are seen only in the sanitizer build";
#else
    // Being static, the hooks are installed once even if the test is repeated in the same process.
    // A result of 0 means installation failed, and the count would then stay at zero for the wrong
    // reason.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
    ASSERT_NE(installed, 0);
    AddParts(*descriptor, 2.5f, 0.7f, 0.35f, 2);
    // The recorder's own vectors must not grow while counting. Each update fires at most one
    // effect here, so 600 updates stay well below 4096.
    services.effects.reserve(4096);
    services.sizes.reserve(4096);
    ZVAnimation a(nullptr, nullptr);
    a.SetDescriptor(descriptor.get());
    a.AllocatePartArrays();
    a.Play(0, position, 1.0f, ZVAnimation::kFirstFrame, false, false);
    bool finished = false;
    // Frames stepped, wrapped and cued, parts turned, a change of animation
    // with its transition, and stalls.
    tAllocations = 0;
    for (uint32_t animation : {0u, 1u}) {
        if (animation != 0) a.Play(animation, position, 1.0f, ZVAnimation::kFirstFrame, false, false);
        tCounting = true;
        // Steps run from 16 to 22 ms, with a stall of 500 ms at every fiftieth update.
        for (uint32_t i = 0; i < 300; ++i) a.Update(i % 50 == 49 ? 500u : 16u + i % 7, position, 1.0f, &finished);
        tCounting = false;
    }
    EXPECT_EQ(tAllocations, 0u);
    // Guards against an empty success, where nothing was allocated because nothing was played.
    EXPECT_FALSE(services.effects.empty());
#endif
}
