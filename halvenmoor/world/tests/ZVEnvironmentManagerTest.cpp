// Weather state: the switch and its effect uses, update timing, the drift,
// and the saved form with restored storms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "corvane/graphics/tests/GETestFile.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"

namespace {

// Little-endian pieces of a hand-made record.
struct Bytes {
    std::vector<unsigned char> b;
    Bytes& U32(uint32_t v)
    {
        // Lowest byte first, whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
    Bytes& F32(float f)
    {
        uint32_t v;
        // Copies the bits of the float, so that they are written unchanged rather than converted
        // to an integer.
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& U8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
};

// One storm record: two area points, bounds, start and target, bounds again,
// reserved word, then the values, type, state, severe flag.
Bytes& Storm(Bytes& out, uint32_t type, uint32_t state, uint8_t severe)
{
    // The leading 2 is the number of area points; the points (3, 4) and (5, 6) follow. A whole
    // record with two points takes 101 bytes, a size the tests below rely on.
    out.U32(2).I32(3).I32(4).I32(5).I32(6);
    out.I32(1).I32(2).I32(9).I32(8);
    out.I32(3).I32(4).I32(7).I32(7);
    out.I32(1).I32(2).I32(9).I32(8);
    out.U32(0xdeadbeef);
    out.F32(1.0f).F32(1.0f).F32(0.02f).U32(type).U32(state).F32(0.0f).U8(severe).I32(-1);
    return out;
}

// The manager's part after its storms.
Bytes& Tail(Bytes& out)
{
    // These 52 bytes are six words, six floats and one last word. The leading 2 is read back as
    // the weather state, 12000 as the next update time and 77 as the extra value.
    out.U32(2).F32(1.0e-6f).F32(1.1e-6f).F32(1.0e-8f).U32(12000).U32(5000);
    for (int i = 0; i < 6; ++i) out.F32(0.5f);
    return out.U32(77);
}

class WeatherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Switching the weather on takes uses of effects 84 and 172, so the table is filled with
        // 200 records numbered from 1, which covers both.
        std::vector<ZVTableRecord> effects(200, ZVTableRecord(ZVFindTableInfo(18)->mLayout));
        for (size_t i = 0; i < effects.size(); ++i) {
            effects[i].SetInt(104, int32_t(i + 1));
            for (uint32_t link : {116u, 156u, 160u, 164u}) effects[i].SetInt(link, -1); // no object, child or next
        }
        ZVGetTable(18)->Assign(effects);
    }
    void TearDown() override { ZVClearAllTables(); }
};

} // namespace

TEST_F(WeatherTest, SwitchingTakesTheEffectUsesOnce)
{
    // The use counts are shared by the whole program, so the test compares against the values
    // found here instead of assuming 0.
    const uint32_t a = uint32_t(ZVGraphicEffectUses::GetUseCount(84)), b = uint32_t(ZVGraphicEffectUses::GetUseCount(172));
    {
        ZVEnvironmentManager weather;
        weather.SetWeatherEnabled(true);
        // Switching on a second time must not count again, or the single switch-off below would
        // leave a use behind.
        weather.SetWeatherEnabled(true);
        EXPECT_EQ(uint32_t(ZVGraphicEffectUses::GetUseCount(84)), a + 1);
        EXPECT_EQ(uint32_t(ZVGraphicEffectUses::GetUseCount(172)), b + 1);
        Bytes record;
        Storm(record.U32(1), 1, 1, 0);
        Tail(record);
        GETestFile file;
        file.mBytes = record.b;
        ASSERT_EQ(weather.Load(2, 0, file), 0);
        ASSERT_EQ(weather.GetStorms().size(), 1u);
        // Switching off drops the loaded storms as well as the effect uses.
        weather.SetWeatherEnabled(false);
        EXPECT_TRUE(weather.GetStorms().empty());
        EXPECT_EQ(uint32_t(ZVGraphicEffectUses::GetUseCount(84)), a);
        weather.SetWeatherEnabled(true);
    }
    // Destroyed while on: the uses go with it.
    EXPECT_EQ(uint32_t(ZVGraphicEffectUses::GetUseCount(84)), a);
    EXPECT_EQ(uint32_t(ZVGraphicEffectUses::GetUseCount(172)), b);
}

TEST_F(WeatherTest, UpdatesComeAtTheScaledInterval)
{
    ZVEnvironmentManager weather;
    weather.SetWeatherEnabled(true);
    URandom random(5);
    EXPECT_TRUE(weather.IsUpdateDue(0));
    weather.SetWeatherState(2);
    // The base interval of 5000 is multiplied by the factor: 1000 + 5000 x 1.5 = 8500. The update
    // also puts the weather state set above back to 0.
    weather.Update(1000, 1.5f, random);
    EXPECT_EQ(weather.GetNextUpdateTime(), 8500u);
    EXPECT_EQ(weather.GetWeatherState(), 0u);
    EXPECT_FALSE(weather.IsUpdateDue(8499));
    EXPECT_TRUE(weather.IsUpdateDue(8500));
    // A factor below 1 shortens the wait: 8500 + 5000 x 0.3 = 10000.
    weather.Update(8500, 0.3f, random);
    EXPECT_EQ(weather.GetNextUpdateTime(), 10000u);
    weather.SetWeatherEnabled(false);
    // The time is long past, yet nothing is due while the weather is off.
    EXPECT_FALSE(weather.IsUpdateDue(20000));
}

TEST_F(WeatherTest, DriftJumpsThenReturnsToItsTarget)
{
    ZVEnvironmentManager weather;
    URandom random(12345);
    const float target = weather.GetDriftTarget();
    ASSERT_EQ(weather.GetDriftValue(), target);
    // Value and target are equal at this point, and that is what makes the update jump to a new
    // random value instead of stepping.
    weather.UpdateDrift(random);
    const float jumped = weather.GetDriftValue();
    EXPECT_GE(jumped, 1.0f / 800000.0f);
    EXPECT_LE(jumped, 1.0f / 700000.0f);
    const float step = weather.GetDriftStep();
    float expected = std::fabs(target - jumped) / 15.0f;
    // The way back is split into 15 steps, but a step is held between 1e-8 and 1 / 750000.
    expected = std::min(std::max(expected, 1e-8f), 1.0f / 750000.0f);
    EXPECT_FLOAT_EQ(step, expected);
    int updates = 0;
    // Equality has to be tested before each update, because an update at the target would jump
    // away again. The bound of 100 ends the loop if the target is never hit.
    while (weather.GetDriftValue() != target && updates < 100) {
        weather.UpdateDrift(random);
        ++updates;
    }
    EXPECT_EQ(weather.GetDriftValue(), target);
    // Fifteen steps cover the distance; one more is allowed for rounding.
    EXPECT_LE(updates, 16);
    // The step limits hold at both ends.
    weather.SetDrift(0.5f, 0.501f, 1.0f);
    weather.UpdateDrift(random);
    EXPECT_EQ(weather.GetDriftValue(), 0.501f); // stops exactly at the target
    // The same from above: a step far larger than the distance of 0.001 must not carry the value
    // past the target.
    weather.SetDrift(0.5f, 0.499f, 1.0f);
    weather.UpdateDrift(random);
    EXPECT_EQ(weather.GetDriftValue(), 0.499f);
}

TEST_F(WeatherTest, StormsAreRestoredFromTheirRecords)
{
    Bytes record;
    record.U32(2);
    // Saved state 2 comes back as kStateRestored, while state 1 of the second storm stays as it
    // is. Type 9 lies past the last named type and gets the fallback name.
    Storm(record, 4, 2, 1);
    Storm(record, 9, 1, 0);
    Tail(record);
    GETestFile file;
    file.mBytes = record.b;
    ZVEnvironmentManager weather;
    ASSERT_EQ(weather.Load(2, 0, file), 0);
    // Load has to consume the record exactly; stopping short or reading on would misplace whatever
    // follows it in a saved game.
    EXPECT_EQ(file.mPosition, record.b.size());
    ASSERT_EQ(weather.RepairPointers(2, 0), 0);
    ASSERT_EQ(weather.GetStorms().size(), 2u);
    const ZVEMStorm& blizzard = *weather.GetStorms()[0];
    EXPECT_EQ(blizzard.GetState(), ZVEMStorm::kStateRestored);
    EXPECT_EQ(std::string(static_cast<const char*>(blizzard.GetName())), "Blizzard");
    EXPECT_TRUE(blizzard.GetSevere());
    ASSERT_EQ(blizzard.GetArea().size(), 2u);
    EXPECT_EQ(blizzard.GetArea()[1].mY, 6);
    EXPECT_EQ(blizzard.GetBounds().mRight, 9);
    EXPECT_EQ(blizzard.GetTarget().mX, 7);
    EXPECT_EQ(std::string(static_cast<const char*>(weather.GetStorms()[1]->GetName())), "Type Not defined");
    EXPECT_EQ(weather.GetStorms()[1]->GetState(), 1u);
    EXPECT_EQ(weather.GetWeatherState(), 2u);
    EXPECT_EQ(weather.GetNextUpdateTime(), 12000u);
    EXPECT_EQ(weather.GetWeatherExtra(), 77u);
    EXPECT_EQ(weather.GetWeatherColorA().GetRed(), 0.5f);
    // Saved again: the same bytes but the reserved words, written as 0.
    GETestFile again;
    ASSERT_EQ(weather.Save(2, 0, again), 0);
    std::vector<unsigned char> expected = record.b;
    const size_t stormBytes = 4 + 2 * 8 + 16 + 16 + 16 + 4 + 12 + 8 + 4 + 1 + 4;
    // The reserved word lies 68 bytes into a storm, after the point count (4), two points (16) and
    // three groups of four integers (48). The first 4 in the index skips the storm count.
    for (size_t s = 0; s < 2; ++s) std::memset(&expected[4 + s * stormBytes + 4 + 16 + 48], 0, 4);
    EXPECT_EQ(again.mBytes.size(), expected.size());
    // The states and names saved are the restored ones.
    expected[4 + 0 * stormBytes + stormBytes - 13] = 8;
    // The byte set to 8 above is the low byte of the first storm's state: state, float, severe
    // flag and last integer take the final 4 + 4 + 1 + 4 = 13 bytes of the record.
    EXPECT_TRUE(again.mBytes == expected);
}

TEST(ZVEMStorm, TypeNames)
{
    const char* names[] = {"Unknown", "Rain", "Snow", "Hurricane", "Blizzard", "PlaceHolder1",
                           "PlaceHolder2", "PlaceHolder3", "PlaceHolder4", "Type Not defined"};
    for (uint32_t t = 0; t < 10; ++t) EXPECT_STREQ(ZVEMStorm::GetTypeName(t), names[t]);
    // The largest unsigned value must reach the fallback too, not index the names.
    EXPECT_STREQ(ZVEMStorm::GetTypeName(0xffffffff), "Type Not defined");
}

TEST_F(WeatherTest, HostileRecordsReportTheirFirstFailure)
{
    Bytes record;
    record.U32(2);
    Storm(record, 1, 1, 0);
    Storm(record, 2, 1, 0);
    Tail(record);
    // Takes the storm count and the 52 bytes of the tail off the 258 in total, which leaves 202
    // for two storms, 101 each.
    const size_t stormBytes = (record.b.size() - 4 - 4 * 6 - 24 - 4) / 2;
    // Cuts the record at each possible length, so that the data ends once inside or before each
    // field.
    for (size_t cut = 0; cut < record.b.size(); ++cut) {
        GETestFile file;
        file.mBytes.assign(record.b.begin(), record.b.begin() + long(cut));
        ZVEnvironmentManager weather;
        EXPECT_EQ(weather.Load(2, 0, file), 18) << cut;
        // Only storms read whole are kept.
        const size_t whole = cut < 4 ? 0 : std::min<size_t>(2, (cut - 4) / stormBytes);
        // A cut at 104 keeps no storm, 105 keeps one and 206 keeps both, although Load still fails
        // for want of the tail.
        EXPECT_EQ(weather.GetStorms().size(), whole) << cut;
    }
    // An area larger than any map.
    Bytes huge;
    // The data ends right after the point count, so the result 9 instead of 18 shows that the
    // count is refused before any point is read.
    huge.U32(1).U32(ZVEMStorm::kMaximumAreaPoints + 1);
    GETestFile file;
    file.mBytes = huge.b;
    ZVEnvironmentManager weather;
    EXPECT_EQ(weather.Load(2, 0, file), 9);
    EXPECT_TRUE(weather.GetStorms().empty());
    // A failing write is reported too.
    ZVEnvironmentManager saved;
    GETestFile small;
    // Even without storms the saved form is longer than 10 bytes, so the write has to fail part of
    // the way through.
    small.mLimit = 10;
    EXPECT_EQ(saved.Save(2, 0, small), 15);
}
