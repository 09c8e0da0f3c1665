/*
 * Keeps a player's numbered statistics as time-stamped samples, and writes them to and reads them
 * from a binary record. SetStatistic is the gate for single changes: it decides whether one counts
 * now and whether it replaces the latest sample or lengthens the history, and the increase and
 * decrease calls go through it. The current value is the last sample of a series, so Reset gives
 * each series one zero sample to start from. Loading and compacting build their result aside and
 * put it in place at the end.
 */
#include "halvenmoor/players/ZVPlayerStatistics.h"

#include "corvane/file/FSFile.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/players/ZVPlayerServices.h"

namespace {

// Reset turns these ids into each series' mKeepHistory; SetStatistic looks only at that flag.
constexpr uint32_t kHistoryIds[] = {12, 13, 14, 15, 16, 25, 26, 27};
constexpr uint32_t kEditorIds[] = {12, 13, 14, 15, 16, 19};

template <size_t N>
bool In(const uint32_t (&ids)[N], uint32_t id)
{
    for (uint32_t v : ids)
        if (v == id) return true;
    return false;
}

// The value is assigned even when the read fails, so callers test the result before they use it.
long ReadU32(FSFile& file, uint32_t& value)
{
    unsigned int v = 0;
    const long result = file.Read(v);
    value = v;
    return result;
}

} // namespace

// A switch and not an offset, because the two orders differ: kind 4 gives statistic 10 and kind 5
// gives 9. The answer for other kinds, 31, is an id that SetStatistic and GetStatistic turn away.
uint32_t ZVGetResourceStatisticID(int32_t resource)
{
    switch (resource) {
    case 2: return kzvStatFood;
    case 3: return kzvStatWood;
    case 4: return kzvStatStone;
    case 5: return kzvStatGold;
    case 6: return kzvStatIron;
    default: return kzvStatCount;
    }
}

// The first test that matches wins, so a unit of kind 6 with type code 8 counts as a citizen.
// Series 0 exists too, so a caller must test for 0 before using the answer as an id.
uint32_t ZVGetUnitStatisticID(const ZVUnitStatisticFacts& unit)
{
    if (unit.mClassKind == 0 || unit.mClassKind == 1) return 0;
    if (unit.mTypeCode == 17) return 0;
    if (unit.mClassKind == 6 || unit.mClassKind == 22) return kzvStatCitizens;
    if (unit.mTypeCode == 8) return kzvStatType8Units;
    const bool projectile = unit.mClassKind == 9 || unit.mClassKind == 11 || unit.mClassKind == 12 ||
                            unit.mClassKind == 20;
    if (!projectile && unit.mInOwnerList && unit.mMoves) return kzvStatMobileUnits;
    // Reached by projectile kinds and by units that are unlisted or do not move: a unit of kind 9
    // whose linked class moves still counts under 13.
    if (unit.mHasLinkedClass) return unit.mLinkedClassMoves ? kzvStatMobileUnits : 0;
    return 0;
}

ZVPlayerStatistics::ZVPlayerStatistics() { Reset(); }

ZVPlayerStatistics::ZVPlayerStatistics(const ZVPlayerStatistics& other)
    : mLabel(other.mLabel), mSeries(other.mSeries), mEndTime(other.mEndTime)
{
}

ZVPlayerStatistics& ZVPlayerStatistics::operator=(const ZVPlayerStatistics& other)
{
    if (this == &other) return *this;
    Reset();
    mLabel = other.mLabel;
    mEndTime = other.mEndTime;
    mSeries = other.mSeries;
    return *this;
}

void ZVPlayerStatistics::Reset()
{
    mLabel = UWideString();
    mEndTime = 0;
    for (uint32_t id = 0; id < kzvStatCount; ++id) {
        ZVPStatisticSeries& series = mSeries[id];
        series.mSamples.assign(1, ZVPStatisticSample{});
        series.mMaximum = 0;
        series.mKeepHistory = In(kHistoryIds, id);
    }
}

void ZVPlayerStatistics::SetStatistic(uint32_t id, uint32_t value)
{
    if (id >= kzvStatCount || UShutdownInProgress()) return;
    if (gPlayerServices.SaveLoadInProgress()) return;
    const bool editor = gPlayerServices.mScenarioEditorRunning && gPlayerServices.mScenarioEditorRunning();
    const bool running = gPlayerServices.mGameRunning && gPlayerServices.mGameRunning();
    // In the editor with no game running, only the ids in kEditorIds change; the rest wait for a
    // running game.
    if (editor && !running && !In(kEditorIds, id)) return;
    ZVPStatisticSeries& series = mSeries[id];
    // Without history the latest sample makes way for the new one: 5 then 6 leaves only 6, where a
    // history series keeps both.
    if (!series.mKeepHistory && !series.mSamples.empty()) series.mSamples.pop_back();
    series.mSamples.push_back({value, gPlayerServices.GameTime()});
    // The maximum never falls here, so it still tells the peak after a decrease.
    if (value > series.mMaximum) series.mMaximum = value;
}

void ZVPlayerStatistics::IncreaseStatistic(uint32_t id, uint32_t amount)
{
    if (id >= kzvStatCount) return;
    SetStatistic(id, GetStatistic(id) + amount);
}

void ZVPlayerStatistics::DecreaseStatistic(uint32_t id, uint32_t amount)
{
    if (id >= kzvStatCount) return;
    const uint32_t value = GetStatistic(id);
    // A decrease larger than the value is dropped whole, not cut to zero: 3 less 5 stays 3, and no
    // sample is added.
    if (value < amount) return;
    SetStatistic(id, value - amount);
}

uint32_t ZVPlayerStatistics::GetStatistic(uint32_t id) const
{
    if (id >= kzvStatCount || mSeries[id].mSamples.empty()) return 0;
    return mSeries[id].mSamples.back().mValue;
}

uint32_t ZVPlayerStatistics::GetStatisticMaximum(uint32_t id) const
{
    return id < kzvStatCount ? mSeries[id].mMaximum : 0;
}

uint32_t ZVPlayerStatistics::CountStatisticRises(uint32_t id) const
{
    if (id >= kzvStatCount) return 0;
    const auto& samples = mSeries[id].mSamples;
    uint32_t rises = 0;
    // Comparing i + 1 with the size keeps an empty series from wrapping below zero. Values 0, 1,
    // 1, 3, 2, 4 give three rises; equal neighbours and falls do not count.
    for (size_t i = 0; i + 1 < samples.size(); ++i)
        if (samples[i + 1].mValue > samples[i].mValue) ++rises;
    return rises;
}

// Keeps the last sample of each run of equal values behind a leading zero sample. As value at
// time, 0@0, 1@0, 1@50, 2@90, 2@120 becomes 0@0, 1@50, 2@120.
void ZVPlayerStatistics::CompactEpochSeries()
{
    ZVPStatisticSeries& old = mSeries[kzvStatEpoch];
    if (old.mSamples.size() < 2) return;
    ZVPStatisticSeries compact;
    compact.mSamples.assign(1, ZVPStatisticSample{});
    compact.mKeepHistory = old.mKeepHistory;
    const auto& samples = old.mSamples;
    for (size_t i = 0; i < samples.size(); ++i) {
        const ZVPStatisticSample& sample = samples[i];
        bool take;
        if (i + 1 == samples.size())
            take = sample.mValue != compact.mSamples.back().mValue;
        else
            take = sample.mValue != 0 && samples[i + 1].mValue != sample.mValue;
        if (!take) continue;
        // Of several values set at time 0 only the last stays: 0@0, 3@0, 5@0, 6@100 becomes 0@0,
        // 5@0, 6@100. The size test protects the leading zero sample.
        if (compact.mSamples.size() > 1 && compact.mSamples.back().mTime == 0 && sample.mTime == 0)
            compact.mSamples.pop_back();
        compact.mSamples.push_back(sample);
        if (sample.mValue > compact.mMaximum) compact.mMaximum = sample.mValue;
    }
    // The loop reads samples through a reference into old, so old may be replaced only after it.
    old = std::move(compact);
}

long ZVPlayerStatistics::Save(uint32_t, uint32_t, FSFile& file) const
{
    // The first failure is carried through and turns the later writes into no-ops. The order of
    // fields must match Load.
    long result = mLabel.Save(file);
    if (result == 0) result = file.Write(static_cast<unsigned int>(mEndTime));
    if (result == 0) result = file.Write(static_cast<unsigned int>(kzvStatCount));
    for (const ZVPStatisticSeries& series : mSeries) {
        if (result == 0) result = file.Write(static_cast<unsigned int>(series.mMaximum));
        if (result == 0) result = file.Write(static_cast<unsigned char>(series.mKeepHistory ? 1 : 0));
        if (result == 0) result = file.Write(static_cast<unsigned int>(series.mSamples.size()));
        for (const ZVPStatisticSample& sample : series.mSamples) {
            if (result == 0) result = file.Write(static_cast<unsigned int>(sample.mValue));
            if (result == 0) result = file.Write(static_cast<unsigned int>(sample.mTime));
        }
    }
    return result;
}

long ZVPlayerStatistics::Load(uint32_t, uint32_t, FSFile& file)
{
    // Read whole before anything changes: a damaged record leaves the
    // statistics as they were. Samples are read one by one, so a count that
    // the record cannot hold ends at the end of the stream, not in an
    // allocation.
    UWideString label;
    uint32_t endTime = 0, count = 0;
    long result = label.Load(file);
    if (result == 0) result = ReadU32(file, endTime);
    if (result == 0) result = ReadU32(file, count);
    if (result != 0) return result;
    // The record has no ids, only positions, so another number of series is refused.
    if (count != kzvStatCount) return 30;
    std::array<ZVPStatisticSeries, kzvStatCount> series = mSeries;
    for (ZVPStatisticSeries& s : series) {
        uint32_t n = 0;
        unsigned char history = 0;
        result = ReadU32(file, s.mMaximum);
        if (result == 0) result = file.Read(history);
        if (result == 0) result = ReadU32(file, n);
        if (result != 0) return result;
        s.mSamples.clear();
        for (uint32_t i = 0; i < n; ++i) {
            ZVPStatisticSample sample;
            result = ReadU32(file, sample.mValue);
            if (result == 0) result = ReadU32(file, sample.mTime);
            if (result != 0) return result;
            s.mSamples.push_back(sample);
        }
    }
    mLabel = label;
    mEndTime = endTime;
    mSeries = std::move(series);
    return 0;
}
