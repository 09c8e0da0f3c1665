/*
 * Runs SECD against pretend CD drives and a pretend auxiliary volume device, so no real hardware
 * is needed. A test adds its devices first and calls SECD::SetUp afterwards; the SECD objects it
 * then fetches by index answer with plain result numbers, 0 for success. A notice sent through
 * SECD::Notify ends playing only on the drive whose device id it carries. After each test the
 * fixture shuts SECD down and removes the pretend devices.
 */
#include <gtest/gtest.h>

#include "corvane/sound/SECD.h"
#include "platform/cdaudio/CdAudio.h"

namespace cd = platform::cdaudio;

namespace {

struct CdAudio : ::testing::Test {
    // Some tests have already called ShutDown themselves, so a second call has to be harmless.
    // SECD lets go before its devices disappear.
    void TearDown() override
    {
        SECD::ShutDown();
        cd::RemovePretendDevices();
    }
    SECD* First()
    {
        SECD* c = nullptr;
        EXPECT_EQ(SECD::GetCD(0, c), 0);
        return c;
    }
};

TEST_F(CdAudio, ThisMachineHasNoDrivesAndNoVolumeDevice)
{
    SECD::SetUp(nullptr);
    EXPECT_EQ(SECD::GetCount(), 0u);
    SECD* c = nullptr;
    EXPECT_EQ(SECD::GetCD(0, c), 10);
    SECD::Notify(1, 42); // nobody's: nothing happens
    SECD::ShutDown();
    EXPECT_EQ(SECD::GetCount(), 0u);
}

TEST_F(CdAudio, TracksAndTimesAreCheckedAgainstTheDisc)
{
    // Twelve tracks of 3:05; the disc lasts 37:00.
    cd::AddPretendDrive(std::vector<uint32_t>(12, 185));
    SECD::SetUp(nullptr);
    ASSERT_EQ(SECD::GetCount(), 1u);
    SECD* c = First();
    EXPECT_EQ(c->GetTrackCount(), 12u);
    const struct {
        uint32_t track;
        long result;
    } tracks[] = {{0, 9}, {13, 9}, {12, 0}, {1, 0}};
    // The row for track 1 must stay last: the check after the loop reads the end position which
    // that seek set.
    for (const auto& t : tracks) EXPECT_EQ(c->SeekToTrack(t.track), t.result) << t.track;
    EXPECT_EQ(c->GetPlayTo(), cd::Tmsf(1, 3, 5, 0)) << "the end of the track sought";
    ASSERT_EQ(c->SeekToTrack(12), 0);
    EXPECT_EQ(c->GetPlayTo(), cd::Tmsf(12, 3, 5, 0));
    EXPECT_EQ(cd::GetPretendPosition(c->GetDeviceID()), cd::Tmsf(12, 0, 0, 0));

    const struct {
        uint32_t minutes, seconds;
        long result;
    } times[] = {{37, 0, 9}, {36, 59, 0}, {38, 0, 9}, {0, 0, 0}};
    // Twelve times 185 seconds is 2220, or 37:00, so 36:59 is still accepted while 37:00 itself is
    // refused.
    for (const auto& t : times) EXPECT_EQ(c->SeekToTime(SECDTime{t.minutes, t.seconds}), t.result) << t.minutes << ":" << t.seconds;

    EXPECT_EQ(c->Play(), 0);
    EXPECT_TRUE(c->IsBusy());
    EXPECT_EQ(c->Play(), 5);
    EXPECT_EQ(c->SeekToTrack(1), 5);
    EXPECT_EQ(c->GetTrackCount(), 0u) << "no count while playing";
    SECD::Notify(1, 9999);
    EXPECT_TRUE(c->IsBusy()) << "another device's notice";
    SECD::Notify(1, static_cast<long>(c->GetDeviceID()));
    EXPECT_FALSE(c->IsBusy());
    EXPECT_EQ(c->Play(), 0);
    EXPECT_EQ(c->Pause(), 0);
    EXPECT_FALSE(c->IsBusy());
}

TEST_F(CdAudio, VolumeThroughTheAuxiliaryDeviceComesBackAtTheEnd)
{
    cd::AddPretendDrive({60});
    cd::AddPretendDrive({60, 60});
    cd::SetPretendAuxDevice(true);
    SECD::SetUp(nullptr);
    ASSERT_EQ(SECD::GetCount(), 2u);
    SECD* c = First();
    EXPECT_TRUE(c->GetHasVolumeControl());
    EXPECT_FLOAT_EQ(c->GetVolume(), 1.0f);
    EXPECT_EQ(c->SetVolume(1.5f), 10);
    EXPECT_EQ(c->SetVolume(-0.1f), 10);
    ASSERT_EQ(c->SetVolume(0.5f), 0);
    uint32_t raw = 0;
    ASSERT_EQ(cd::GetAuxVolume(0, raw), 0u);
    // Half of 65535 is 32767.5, cut to 32767; it stands once in the low 16 bits and once in the
    // high 16.
    EXPECT_EQ(raw, 32767u | 32767u << 16) << "both channels";
    EXPECT_NEAR(c->GetVolume(), 0.5f, 1e-4);
    SECD::ShutDown();
    ASSERT_EQ(cd::GetAuxVolume(0, raw), 0u);
    EXPECT_EQ(raw & 0xFFFF, 65535u) << "the first drive's volume at set-up is given back";
}

TEST_F(CdAudio, WithoutAVolumeControlVolumeDoesNothing)
{
    cd::AddPretendDrive({60});
    SECD::SetUp(nullptr);
    SECD* c = First();
    EXPECT_FALSE(c->GetHasVolumeControl());
    EXPECT_EQ(c->GetVolume(), 0.0f);
    EXPECT_EQ(c->SetVolume(1.5f), 0);
}

} // namespace
