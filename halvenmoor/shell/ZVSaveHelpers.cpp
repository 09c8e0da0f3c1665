#include "halvenmoor/shell/ZVSaveHelpers.h"

#include <algorithm>
#include <cmath>

#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPersistentList.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/shell/ZVPersistenceTemplates.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The smallest saved string: the count and the two closing zero bytes.
constexpr uint64_t kSmallestString = 6;

bool HoldsComputerRecord(uint32_t major, uint32_t minor)
{
    return major > 2 || (major == 2 && minor >= kzvComputerPlayerRecordMinor);
}

bool Fits(FSFile& file, uint64_t count, uint64_t smallestRecord)
{
    return count * smallestRecord <= ZVBytesLeft(file);
}

// A saved count of records: at most `most`, and no more than the rest of
// the file holds at `smallest` bytes a record.
long ReadCount(FSFieldReader& in, FSFile& file, uint32_t& n, uint64_t smallest, uint64_t most)
{
    in(n);
    if (in.GetResult() != 0) return in.GetResult();
    if (n > most || !Fits(file, n, smallest)) return long(kzvRecordOutOfRange);
    return 0L;
}

// The path sub-sectors' saved form: the repair's mark and next step, the
// last id, the free ids, the sectors waiting for repair with their tiles,
// each sub-sector (id, sector, continent, path area, kind, tile count,
// centre, value, repair mark, neighbour ids, corner links), then the map's
// side and the tiles' ids as runs; the next area serial and each
// registered area's kind, key and serial; then the path areas' mark (0: none kept),
// and when kept the next id, the two group counts, the free ids, each area
// (id, continent, groups, kind, blocking unit, cell bounds, tile count,
// sector ids), the continents' and sectors' area ids, the tiles' area ids
// as runs. Counts past the bytes left or the most
// a record holds, or a mark other than 0 and 1, are refused.
long SaveSubSectors(FSFile& file, const ZVAISubSectorState& s)
{
    FSFieldWriter out(file);
    out(s.mRepairPending)(s.mNextRepairStep)(s.mLastID)(static_cast<uint32_t>(s.mFreeIDs.size()));
    for (uint16_t id : s.mFreeIDs) out(id);
    out(static_cast<uint32_t>(s.mDirtySectors.size()));
    for (const auto& [sector, tiles] : s.mDirtySectors) {
        out(sector)(static_cast<uint32_t>(tiles.size()));
        for (const auto& [x, y] : tiles) out(x)(y);
    }
    out(static_cast<uint32_t>(s.mSubSectors.size()));
    for (const ZVAISubSectorRecord& r : s.mSubSectors) {
        out(r.mID)(r.mSectorID)(r.mContinentID)(r.mPathAreaID)(r.mKind)(r.mTileCount)(r.mCentreX)(r.mCentreY);
        out(r.mValue)(r.mUpdating)(static_cast<uint32_t>(r.mNeighbours.size()));
        for (uint16_t n : r.mNeighbours) out(n);
        out(static_cast<uint32_t>(r.mLinks.size()));
        for (const ZVAISubSectorRecord::Link& l : r.mLinks) out(l.mKey)(l.mFirst)(l.mSecond);
    }
    out(s.mWidth)(static_cast<uint32_t>(s.mRuns.size()));
    for (const auto& [id, length] : s.mRuns) out(id)(length);
    out(s.mSerials.mNext)(static_cast<uint32_t>(s.mSerials.mEntries.size()));
    for (const ZVAIAreaSerialState::Entry& e : s.mSerials.mEntries) out(e.mKind)(e.mKey)(e.mSerial);
    const ZVAIPathAreaState& p = s.mPathAreas;
    out(p.mKept);
    if (p.mKept == 0) return out.GetResult();
    out(p.mNextID)(p.mGroup1Count)(p.mGroup2Count)(static_cast<uint32_t>(p.mFreeIDs.size()));
    for (uint16_t id : p.mFreeIDs) out(id);
    out(static_cast<uint32_t>(p.mAreas.size()));
    for (const ZVAIPathAreaRecord& r : p.mAreas) {
        out(r.mID)(r.mContinentID)(r.mGroup1ID)(r.mGroup2ID)(r.mKind)(r.mBlockingUnitID);
        out(r.mCellTop)(r.mCellLeft)(r.mCellRight)(r.mCellBottom)(r.mTileCount)(static_cast<uint32_t>(r.mSectorIDs.size()));
        for (uint16_t id : r.mSectorIDs) out(id);
    }
    for (const auto* lists : {&p.mContinentAreas, &p.mSectorAreas}) {
        out(static_cast<uint32_t>(lists->size()));
        for (const auto& [owner, ids] : *lists) {
            out(owner)(static_cast<uint32_t>(ids.size()));
            for (uint16_t id : ids) out(id);
        }
    }
    out(static_cast<uint32_t>(p.mRuns.size()));
    for (const auto& [id, length] : p.mRuns) out(id)(length);
    return out.GetResult();
}

// The path manager's history's saved form: the next history pass, stuck
// pass and route request id, the recent requests (unit, time, destination)
// newest first, then the repeats (unit, count, destination) by unit and
// destination. Counts past the bytes left or the most a record holds are
// refused.
long SavePathHistory(FSFile& file, const ZVAISubSectorState& s)
{
    FSFieldWriter out(file);
    out(s.mNextHistoryPass)(s.mNextStuckPass)(s.mNextAutoRequestID)(static_cast<uint32_t>(s.mRecentRequests.size()));
    for (const ZVAISubSectorState::Request& r : s.mRecentRequests) out(r.mUnitID)(r.mTimeMs)(r.mX)(r.mY);
    out(static_cast<uint32_t>(s.mRepeats.size()));
    for (const ZVAISubSectorState::Repeat& r : s.mRepeats) out(r.mUnitID)(r.mCount)(r.mX)(r.mY);
    return out.GetResult();
}

// The forests' saved form: the mark (0: none kept), and when kept the
// map's side, the forest table's size, each forest (its fixed fields, then
// its runs: row, first and last tile), the shore values as runs (value,
// length). Counts past the bytes left or the most a record holds, or a
// mark other than 0 and 1, are refused.
long SaveForests(FSFile& file, const ZVAIForestState& s)
{
    FSFieldWriter out(file);
    out(s.mKept);
    if (s.mKept == 0) return out.GetResult();
    out(s.mWidth)(s.mTableSize)(static_cast<uint32_t>(s.mForests.size()));
    for (const ZVAIForestRecord& r : s.mForests) {
        ZVAIForestRecord::VisitFixed(out, r);
        out(static_cast<uint32_t>(r.mRuns.size()));
        for (const ZVAIForestRecord::Run& run : r.mRuns) out(run.mX)(run.mFirstY)(run.mLastY);
    }
    out(static_cast<uint32_t>(s.mShoreRuns.size()));
    for (const auto& [value, length] : s.mShoreRuns) out(value)(length);
    return out.GetResult();
}

long LoadForests(FSFile& file, ZVAIForestState& s)
{
    s = ZVAIForestState();
    FSFieldReader in(file);
    constexpr uint64_t kMost = ZVPWorldHelper::kMostSavedSubSectorItems;
    const auto count = [&](uint32_t& n, uint64_t smallest, uint64_t most) {
        return ReadCount(in, file, n, smallest, most);
    };
    long result = 0;
    uint32_t n = 0;
    in(s.mKept);
    if (in.GetResult() != 0 || s.mKept == 0) return in.GetResult();
    if (s.mKept > 1) return kzvRecordOutOfRange;
    in(s.mWidth)(s.mTableSize);
    if (in.GetResult() == 0 && s.mTableSize > kMost) return kzvRecordOutOfRange;
    if ((result = count(n, ZVAIForestRecord::kFixedBytes + 4, kMost)) != 0) return result;
    s.mForests.resize(n);
    for (ZVAIForestRecord& r : s.mForests) {
        ZVAIForestRecord::VisitFixed(in, r);
        uint32_t k = 0;
        // One run a tile at the most, on the largest map a game has.
        if ((result = count(k, 12, 65536ull * 65536ull)) != 0) return result;
        r.mRuns.resize(k);
        for (ZVAIForestRecord::Run& run : r.mRuns) in(run.mX)(run.mFirstY)(run.mLastY);
    }
    if ((result = count(n, 5, 65536ull * 65536ull)) != 0) return result;
    s.mShoreRuns.resize(n);
    for (auto& [value, length] : s.mShoreRuns) in(value)(length);
    return in.GetResult();
}

// The units' suspended tile searches, front first: their count, then for
// each its fixed fields, its blocked and footprint tiles (x, y), its nodes,
// its chains (each a count and node indices), the front list's first node
// of each cost (cost, index), its tiles with flags (x, y, flags), (from
// 2.68) its modifier with what its first step fixed of it and (from 2.72) a
// town's road with its request and the road under way.
long SaveQueuedSearches(FSFile& file, const std::vector<ZVAIQueuedSearch>& all, bool modifiers, bool roads)
{
    // A format that keeps no roads leaves them out: the towns ask again.
    std::vector<const ZVAIQueuedSearch*> searches;
    for (const ZVAIQueuedSearch& s : all)
        if (roads || s.mModifier != ZVAIQueuedSearch::kRoadModifier) searches.push_back(&s);
    FSFieldWriter out(file);
    out(static_cast<uint32_t>(searches.size()));
    for (const ZVAIQueuedSearch* kept : searches) {
        const ZVAIQueuedSearch& s = *kept;
        ZVAIQueuedSearch::VisitFixed(out, s);
        for (const auto* tiles : {&s.mBlockedTiles, &s.mFootprintTiles}) {
            out(static_cast<uint32_t>(tiles->size()));
            for (const auto& [x, y] : *tiles) out(x)(y);
        }
        out(static_cast<uint32_t>(s.mNodes.size()));
        for (const ZVAIQueuedSearchNode& n : s.mNodes) ZVAIQueuedSearchNode::Visit(out, n);
        out(static_cast<uint32_t>(s.mChains.size()));
        for (const std::vector<uint32_t>& chain : s.mChains) {
            out(static_cast<uint32_t>(chain.size()));
            for (uint32_t i : chain) out(i);
        }
        out(static_cast<uint32_t>(s.mFrontFirst.size()));
        for (const auto& [cost, i] : s.mFrontFirst) out(cost)(i);
        out(static_cast<uint32_t>(s.mTiles.size()));
        for (const ZVAIQueuedSearch::Tile& t : s.mTiles) out(t.mX)(t.mY)(t.mFlags);
        if (modifiers) ZVAIQueuedSearch::VisitModifier(out, s);
        if (roads && s.mModifier == ZVAIQueuedSearch::kRoadModifier) ZVAIQueuedSearch::VisitRoad(out, s);
    }
    return out.GetResult();
}

long LoadQueuedSearches(FSFile& file, std::vector<ZVAIQueuedSearch>& searches, bool modifiers, bool roads)
{
    searches.clear();
    FSFieldReader in(file);
    // One node, chain entry or tile a tile of the largest map at the most.
    constexpr uint64_t kMost = 65536ull * 65536ull;
    const auto count = [&](uint32_t& n, uint64_t smallest, uint64_t most) {
        return ReadCount(in, file, n, smallest, most);
    };
    // The smallest saved search: its fixed fields, its six counts and its
    // modifier.
    FSFieldSizer sizer;
    const ZVAIQueuedSearch empty;
    ZVAIQueuedSearch::VisitFixed(sizer, empty);
    if (modifiers) ZVAIQueuedSearch::VisitModifier(sizer, empty);
    const uint64_t smallest = uint64_t(sizer.GetSize()) + 6 * 4;
    long result = 0;
    uint32_t n = 0;
    if ((result = count(n, smallest, ZVPWorldHelper::kMostSavedSubSectorItems)) != 0) return result;
    searches.resize(n);
    for (ZVAIQueuedSearch& s : searches) {
        ZVAIQueuedSearch::VisitFixed(in, s);
        for (auto* tiles : {&s.mBlockedTiles, &s.mFootprintTiles}) {
            if ((result = count(n, 8, kMost)) != 0) return result;
            tiles->resize(n);
            for (auto& [x, y] : *tiles) in(x)(y);
        }
        if ((result = count(n, ZVAIQueuedSearchNode::kBytes, kMost)) != 0) return result;
        s.mNodes.resize(n);
        for (ZVAIQueuedSearchNode& node : s.mNodes) ZVAIQueuedSearchNode::Visit(in, node);
        if ((result = count(n, 4, ZVPWorldHelper::kMostSavedSubSectorItems)) != 0) return result;
        s.mChains.resize(n);
        for (std::vector<uint32_t>& chain : s.mChains) {
            if ((result = count(n, 4, kMost)) != 0) return result;
            chain.resize(n);
            for (uint32_t& i : chain) in(i);
        }
        if ((result = count(n, 8, kMost)) != 0) return result;
        s.mFrontFirst.resize(n);
        for (auto& [cost, i] : s.mFrontFirst) in(cost)(i);
        if ((result = count(n, 9, kMost)) != 0) return result;
        s.mTiles.resize(n);
        for (ZVAIQueuedSearch::Tile& t : s.mTiles) in(t.mX)(t.mY)(t.mFlags);
        if (modifiers) ZVAIQueuedSearch::VisitModifier(in, s);
        if (s.mModifier == ZVAIQueuedSearch::kRoadModifier) {
            if (roads)
                ZVAIQueuedSearch::VisitRoad(in, s);
            else
                s.mModifier = ZVAIQueuedSearch::kUnknownModifier;
        }
        if ((result = in.GetResult()) != 0) return result;
    }
    return in.GetResult();
}

// The route searches over the sub-sectors suspended in their queue, front
// first (from 2.72): their count, then for each its fixed fields, its nodes
// and its chains (each a count and node indices).
long SaveQueuedRoutes(FSFile& file, const std::vector<ZVAIQueuedRoute>& routes)
{
    FSFieldWriter out(file);
    out(static_cast<uint32_t>(routes.size()));
    for (const ZVAIQueuedRoute& r : routes) {
        ZVAIQueuedRoute::VisitFixed(out, r);
        out(static_cast<uint32_t>(r.mNodes.size()));
        for (const ZVAIQueuedRouteNode& n : r.mNodes) ZVAIQueuedRouteNode::Visit(out, n);
        out(static_cast<uint32_t>(r.mChains.size()));
        for (const std::vector<uint32_t>& chain : r.mChains) {
            out(static_cast<uint32_t>(chain.size()));
            for (uint32_t i : chain) out(i);
        }
    }
    return out.GetResult();
}

long LoadQueuedRoutes(FSFile& file, std::vector<ZVAIQueuedRoute>& routes)
{
    routes.clear();
    FSFieldReader in(file);
    constexpr uint64_t kMost = ZVPWorldHelper::kMostSavedSubSectorItems;
    const auto count = [&](uint32_t& n, uint64_t smallest, uint64_t most) {
        return ReadCount(in, file, n, smallest, most);
    };
    // The smallest saved route: its fixed fields and its two counts.
    FSFieldSizer sizer;
    const ZVAIQueuedRoute empty;
    ZVAIQueuedRoute::VisitFixed(sizer, empty);
    const uint64_t smallest = uint64_t(sizer.GetSize()) + 2 * 4;
    long result = 0;
    uint32_t n = 0;
    if ((result = count(n, smallest, kMost)) != 0) return result;
    routes.resize(n);
    for (ZVAIQueuedRoute& r : routes) {
        ZVAIQueuedRoute::VisitFixed(in, r);
        if ((result = count(n, ZVAIQueuedRouteNode::kBytes, kMost)) != 0) return result;
        r.mNodes.resize(n);
        for (ZVAIQueuedRouteNode& node : r.mNodes) ZVAIQueuedRouteNode::Visit(in, node);
        if ((result = count(n, 4, ZVAIQueuedRoute::kChainCount)) != 0) return result;
        r.mChains.resize(n);
        for (std::vector<uint32_t>& chain : r.mChains) {
            if ((result = count(n, 4, kMost)) != 0) return result;
            chain.resize(n);
            for (uint32_t& i : chain) in(i);
        }
        if ((result = in.GetResult()) != 0) return result;
    }
    return in.GetResult();
}

long LoadPathHistory(FSFile& file, ZVAISubSectorState& s)
{
    FSFieldReader in(file);
    constexpr uint64_t kMost = ZVPWorldHelper::kMostSavedSubSectorItems;
    uint32_t n = 0;
    in(s.mNextHistoryPass)(s.mNextStuckPass)(s.mNextAutoRequestID)(n);
    if (in.GetResult() != 0) return in.GetResult();
    if (n > kMost || !Fits(file, n, 16)) return kzvRecordOutOfRange;
    s.mRecentRequests.resize(n);
    for (ZVAISubSectorState::Request& r : s.mRecentRequests) in(r.mUnitID)(r.mTimeMs)(r.mX)(r.mY);
    in(n);
    if (in.GetResult() != 0) return in.GetResult();
    if (n > kMost || !Fits(file, n, 16)) return kzvRecordOutOfRange;
    s.mRepeats.resize(n);
    for (ZVAISubSectorState::Repeat& r : s.mRepeats) in(r.mUnitID)(r.mCount)(r.mX)(r.mY);
    return in.GetResult();
}

long LoadSubSectors(FSFile& file, ZVAISubSectorState& s)
{
    s = ZVAISubSectorState();
    FSFieldReader in(file);
    const auto count = [&](uint32_t& n, uint64_t smallest, uint64_t most) {
        return ReadCount(in, file, n, smallest, most);
    };
    constexpr uint64_t kMost = ZVPWorldHelper::kMostSavedSubSectorItems;
    long result = 0;
    uint32_t n = 0;
    in(s.mRepairPending)(s.mNextRepairStep)(s.mLastID);
    if (in.GetResult() == 0 && s.mRepairPending > 1) return kzvRecordOutOfRange;
    if ((result = count(n, 2, kMost)) != 0) return result;
    s.mFreeIDs.resize(n);
    for (uint16_t& id : s.mFreeIDs) in(id);
    if ((result = count(n, 6, kMost)) != 0) return result;
    s.mDirtySectors.resize(n);
    for (auto& [sector, tiles] : s.mDirtySectors) {
        uint32_t t = 0;
        in(sector);
        if ((result = count(t, 8, kMost)) != 0) return result;
        tiles.resize(t);
        for (auto& [x, y] : tiles) in(x)(y);
    }
    if ((result = count(n, 41, kMost)) != 0) return result;
    s.mSubSectors.resize(n);
    for (ZVAISubSectorRecord& r : s.mSubSectors) {
        in(r.mID)(r.mSectorID)(r.mContinentID)(r.mPathAreaID)(r.mKind)(r.mTileCount)(r.mCentreX)(r.mCentreY);
        in(r.mValue)(r.mUpdating);
        uint32_t k = 0;
        if ((result = count(k, 2, kMost)) != 0) return result;
        r.mNeighbours.resize(k);
        for (uint16_t& id : r.mNeighbours) in(id);
        if ((result = count(k, 6, kMost)) != 0) return result;
        r.mLinks.resize(k);
        for (ZVAISubSectorRecord::Link& l : r.mLinks) in(l.mKey)(l.mFirst)(l.mSecond);
        if (in.GetResult() != 0) return in.GetResult();
        if (r.mUpdating > 1) return kzvRecordOutOfRange;
    }
    in(s.mWidth);
    // One run a tile at the most, on the largest map a game has.
    if ((result = count(n, 6, 65536ull * 65536ull)) != 0) return result;
    s.mRuns.resize(n);
    for (auto& [id, length] : s.mRuns) in(id)(length);
    in(s.mSerials.mNext);
    if ((result = count(n, 12, 4 * kMost)) != 0) return result;
    s.mSerials.mEntries.resize(n);
    for (ZVAIAreaSerialState::Entry& e : s.mSerials.mEntries) in(e.mKind)(e.mKey)(e.mSerial);
    ZVAIPathAreaState& p = s.mPathAreas;
    in(p.mKept);
    if (in.GetResult() != 0 || p.mKept == 0) return in.GetResult();
    if (p.mKept > 1) return kzvRecordOutOfRange;
    in(p.mNextID)(p.mGroup1Count)(p.mGroup2Count);
    if (in.GetResult() == 0 && p.mNextID > 65536) return kzvRecordOutOfRange;
    if ((result = count(n, 2, kMost)) != 0) return result;
    p.mFreeIDs.resize(n);
    for (uint16_t& id : p.mFreeIDs) in(id);
    if ((result = count(n, 40, kMost)) != 0) return result;
    p.mAreas.resize(n);
    for (ZVAIPathAreaRecord& r : p.mAreas) {
        in(r.mID)(r.mContinentID)(r.mGroup1ID)(r.mGroup2ID)(r.mKind)(r.mBlockingUnitID);
        in(r.mCellTop)(r.mCellLeft)(r.mCellRight)(r.mCellBottom)(r.mTileCount);
        uint32_t k = 0;
        if ((result = count(k, 2, kMost)) != 0) return result;
        r.mSectorIDs.resize(k);
        for (uint16_t& id : r.mSectorIDs) in(id);
    }
    for (auto* lists : {&p.mContinentAreas, &p.mSectorAreas}) {
        if ((result = count(n, 6, kMost)) != 0) return result;
        lists->resize(n);
        for (auto& [owner, ids] : *lists) {
            uint32_t k = 0;
            in(owner);
            if ((result = count(k, 2, kMost)) != 0) return result;
            ids.resize(k);
            for (uint16_t& id : ids) in(id);
        }
    }
    if ((result = count(n, 6, 65536ull * 65536ull)) != 0) return result;
    p.mRuns.resize(n);
    for (auto& [id, length] : p.mRuns) in(id)(length);
    return in.GetResult();
}

} // namespace

// ---------------------------------------------------------------------------
// Checksum

void ZVPChecksum::GetChecksum(ESChecksum& checksum) const
{
    checksum.AddChecksum(UWideString("ZVPChecksum"), GetTotalChecksum());
}

long ZVPChecksum::Save(uint32_t, uint32_t, FSFile& file)
{
    long result = file.Write(static_cast<unsigned char>(mVerboseMode ? 1 : 0));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mEntries.size()));
    for (size_t i = 0; i < mEntries.size() && result == 0; ++i) {
        result = mEntries[i].GetDescription().Save(file);
        if (result == 0) result = file.Write(static_cast<unsigned int>(mEntries[i].GetChecksum()));
    }
    return result;
}

long ZVPChecksum::Load(uint32_t, uint32_t, FSFile& file)
{
    mEntries.clear();
    unsigned char verbose = 0;
    long result = file.Read(verbose);
    if (result != 0) return result;
    mVerboseMode = verbose != 0;
    unsigned int count = 0;
    result = file.Read(count);
    if (result != 0) return result;
    if (!Fits(file, count, kSmallestString + 4)) return kzvRecordOutOfRange;
    for (unsigned int i = 0; i < count; ++i) {
        UWideString description;
        unsigned int value = 0;
        result = description.Load(file);
        if (result == 0) result = file.Read(value);
        if (result != 0) return result;
        mEntries.emplace_back(description, value);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Players

ZVPPlayerHelper::ZVPPlayerHelper() : FSPersistent(kPersistentTag) {}

uint32_t ZVSavedPlayerSlots(const ZVWorld& world)
{
    const uint32_t count = world.GetPlayerCount();
    if (!ZVIsEditorWorldStarting()) return count;
    return std::clamp<uint32_t>(world.mScenarioPlayerCount, 2, std::max<uint32_t>(count, 2));
}

ZVPSavedMap::ZVPSavedMap(ZVMap* map, uint32_t slots) : ZVPTPRestorable<ZVMap>(map, false, kzvcidMap), mSlots(slots) {}

long ZVPSavedMap::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    ZVMap* map = GetObject();
    return map != nullptr ? map->SaveForSlots(major, minor, file, mSlots) : 9;
}

ZVPPlayerHelper::ZVPPlayerHelper(const ZVWorld& world)
    : FSPersistent(kPersistentTag), mLocalPlayerIndex(world.mLocalPlayer), mPlayerCount(ZVSavedPlayerSlots(world)),
      mForLoading(false)
{
    // The scenario editor's world holds all sixteen slots; its file holds
    // the scenario's players alone, so a game loaded from it has them, as it
    // always has, and the editor fills the slots past them again when it
    // opens the file. A game's file holds every player of the table.
    const uint32_t held = ZVIsEditorWorldStarting() ? mPlayerCount : krtsPlayerTableSize;
    for (uint32_t i = 0; i < krtsPlayerTableSize && i < held; ++i)
        if (RTSPlayer* player = world.GetPlayer(i)) mPlayers.push_back(player);
}

ZVPPlayerHelper::~ZVPPlayerHelper()
{
    if (mForLoading)
        for (RTSPlayer* player : mPlayers) delete player;
}

void ZVPPlayerHelper::GetChecksum(ESChecksum& checksum) const
{
    for (RTSPlayer* player : mPlayers) player->GetChecksum(checksum);
    checksum.AddChecksum(UWideString("ZVPPlayerHelper::mLocalPlayerIndex"), mLocalPlayerIndex);
}

long ZVPPlayerHelper::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    if (mForLoading || mPlayers.empty()) return 9;
    long result = file.Write(static_cast<unsigned int>(mPlayers.size()));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mPlayerCount));
    if (result == 0) result = file.Write(static_cast<unsigned int>(mLocalPlayerIndex));
    for (size_t i = 0; i < mPlayers.size() && result == 0; ++i) {
        auto* player = dynamic_cast<ZVPlayer*>(mPlayers[i]);
        const bool human = player == nullptr || player->IsHuman();
        result = file.Write(static_cast<unsigned int>(human ? kHuman : kComputer));
        // From 2.47 a byte says whether a computer player's own record
        // follows the player's (a player no person plays may have none).
        if (result == 0 && !human && HoldsComputerRecord(major, minor))
            result = file.Write(static_cast<unsigned char>(player->GetComputerPlayer() != nullptr ? 1 : 0));
        if (result == 0) result = mPlayers[i]->Save(major, minor, file);
    }
    return result;
}

long ZVPPlayerHelper::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    if (!mForLoading) return 0;
    for (RTSPlayer* player : mPlayers) delete player;
    mPlayers.clear();
    mLoaded = false;
    unsigned int count = 0, playerCount = 0, localIndex = 0;
    long result = file.Read(count);
    if (result == 0) result = file.Read(playerCount);
    if (result == 0) result = file.Read(localIndex);
    if (result != 0) return result;
    // The player table has 17 entries: a record of more players, a player
    // count past the table or a local player outside the players read is
    // not a game this program can hold.
    if (count == 0 || count > krtsPlayerTableSize || playerCount > krtsPlayerTableSize ||
        localIndex >= std::max(count, playerCount) || !Fits(file, count, 4))
        return kzvRecordOutOfRange;
    mPlayerCount = playerCount;
    mLocalPlayerIndex = localIndex;
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int kind = 0;
        result = file.Read(kind);
        if (result != 0) return result;
        // Only the two kinds are ever written alone; anything else (a
        // player marked as both is 3) cannot be re-created.
        if (kind != kHuman && kind != kComputer) return 9;
        // A computer player of an older game has no record of its own: it
        // starts as a new one.
        unsigned char computer = kind == kComputer ? 1 : 0;
        if (kind == kComputer && HoldsComputerRecord(major, minor)) {
            result = file.Read(computer);
            if (result != 0) return result;
            if (computer > 1) return 9;
        }
        ZVPlayer* player = computer != 0 ? new ZVComputerPlayer(UWideString(), i) : new ZVPlayer(UWideString(), i);
        player->SetHuman(kind == kHuman);
        result = player->Load(major, minor, file);
        if (result != 0) {
            delete player;
            return result;
        }
        mPlayers.push_back(player);
        mLoaded = true;
    }
    return 0;
}

long ZVPPlayerHelper::GetLocalPlayerIndex(uint32_t& index) const
{
    if (!mForLoading || !mLoaded) return kzvHelperNotLoaded;
    index = mLocalPlayerIndex;
    return 0;
}

long ZVPPlayerHelper::TakePlayers(std::vector<RTSPlayer*>& players)
{
    if (!mForLoading || !mLoaded) return kzvHelperNotLoaded;
    players = std::move(mPlayers);
    mPlayers.clear();
    return 0;
}

long ZVApplyPlayerHelper(ZVGameState& state, ZVPPlayerHelper& helper)
{
    uint32_t localIndex = 0;
    std::vector<RTSPlayer*> players;
    long result = helper.GetLocalPlayerIndex(localIndex);
    if (result == 0) result = helper.TakePlayers(players);
    if (result != 0) return result;
    state.mLocalPlayer = localIndex;
    const uint32_t savedCount = helper.GetPlayerCount();
    for (RTSPlayer* player : state.mPlayers) delete player;
    state.mPlayers.assign(state.mSharedLoad != 0 ? players.size() : savedCount, nullptr);
    state.mPlayerCount = savedCount;
    for (uint32_t i = 0; i < players.size(); ++i) {
        if (state.mSharedLoad == 0 && i >= savedCount) {
            // A player beyond the game's count joins as an extra player; its
            // set-up entry (entries are per playing player, 1 to 16) is
            // marked as closed.
            state.mExtraPlayers.push_back(players[i]);
            if (i >= 1 && i - 1 < kzvMaxPlayers) state.mGameOptions.mPlayerOptions[i - 1].mPlayerType = 4;
        } else if (i < state.mPlayers.size()) {
            state.mPlayers[i] = players[i];
        } else {
            delete players[i];
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// World

ZVWorldHelperRecords& ZVGetWorldHelperRecords()
{
    static ZVWorldHelperRecords records;
    return records;
}

ZVPWorldHelper::ZVPWorldHelper() : FSPersistent(kPersistentTag) {}

ZVPWorldHelper::~ZVPWorldHelper() = default;

ZVPWorldHelper::ZVPWorldHelper(const ZVWorld& world)
    : FSPersistent(kPersistentTag), mTerrainEffects(world.GetTerrainEffectManager()), mEffects(world.GetFXManager()),
      mTeams(world.mTeams), mVoting(world.mVoting), mUnitOrder(world.CollectUnitOrder()),
      mGatherCounts(world.GetGatherCounts()), mRubbleAmounts(world.GetRubbleAmounts())
{
    gAIContinentManager.CollectAmbientTimes(mForestTimes);
    gAIContinentManager.CollectSubSectorState(mSubSectors);
    gAIContinentManager.CollectForestState(mForests);
    mSubSectors.mRepairPending = gPathManager.IsContinentAnalysisPending() ? 1 : 0;
    mSubSectors.mNextRepairStep = gPathManager.GetNextAnalysisStep();
    gPathManager.CollectHistory(mSubSectors);
    mValues.mCheatsEnabled = world.mCheatCodesAllowed.load();
    if (const RTSWindSystem* wind = world.GetWindSystem()) {
        mHasWind = true;
        mWind = wind->GetState();
    }
    // The world's loose values a loaded game starts from again.
    mValues.mValueA = world.mNextTownId;
    mValues.mFloatB = world.GetTimeOfDay();
    mValues.mFloatE = world.GetGameSpeed();
    mValues.mValueF = world.mScenarioPlayerCount;
    mValues.mFloatG = gSightAdjustment;
    mValues.mValueI = world.mNextHerdId;
    mValues.mOptionBytes[0] = world.mUpgradesEnabled.load();
    mValues.mOptionBytes[1] = world.mLeaveGameFlag.load();
    mValues.mOptionBytes[2] = world.mDiplomacyEnabled.load();
    const ZVGameOptions& options = world.mGameOptions;
    mCampaignFlag = options.mCampaignName.GetLength() != 0 && options.mCampaignScenarioNumber > 0 ? 1 : 0;
}

namespace {

// Fields 2 to 14 of the record.
template <class Archive>
void VisitWorldValues(Archive& a, ZVSavedWorldValues& v)
{
    a(v.mValueA)(v.mFloatB)(v.mFloatC)(v.mFlagD)(v.mFloatE)(v.mValueF)(v.mFloatG);
    a(v.mOptionBytes[0])(v.mOptionBytes[1])(v.mOptionBytes[2])(v.mCheatsEnabled)(v.mValueH)(v.mValueI);
}

long RunRecord(const std::function<long(FSFile&)>& record, FSFile& file) { return record ? record(file) : 0; }

// A map of counts by unit id: the entry count, then id and count of each in
// ascending id order.
long SaveUnitCounts(FSFile& file, const std::map<uint32_t, int32_t>& counts)
{
    FSFieldWriter out(file);
    out(static_cast<uint32_t>(counts.size()));
    for (const auto& [id, count] : counts) out(id)(count);
    return out.GetResult();
}

// Read back: the ids must ascend (no entry twice) and no count is below 0
// (the world never takes one there).
long LoadUnitCounts(FSFile& file, std::map<uint32_t, int32_t>& counts)
{
    counts.clear();
    uint32_t entries = 0;
    FSFieldReader in(file);
    in(entries);
    if (in.GetResult() != 0) return in.GetResult();
    if (!Fits(file, entries, 8)) return kzvRecordOutOfRange;
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t id = 0;
        int32_t count = 0;
        in(id)(count);
        if (in.GetResult() != 0) return in.GetResult();
        if (count < 0 || (!counts.empty() && id <= counts.rbegin()->first)) return kzvRecordOutOfRange;
        counts.emplace_hint(counts.end(), id, count);
    }
    return 0;
}

} // namespace

long ZVPWorldHelper::Save(uint32_t major, uint32_t minor, FSFile& file)
{
    const ZVWorldHelperRecords& records = ZVGetWorldHelperRecords();
    // The teams, the values and the chat log do not stop the record.
    file.Write(static_cast<unsigned int>(mTeams.size()));
    for (ZVTeam& team : mTeams) team.Save(major, minor, file);
    ZVSavedWorldValues values = mValues;
    values.mFloatC = 0.0f;
    values.mFlagD = 0;
    FSFieldWriter writer(file);
    VisitWorldValues(writer, values);
    RunRecord(records.saveChatLog, file);
    long result = RunRecord(records.saveMainGameForm, file);
    if (result == 0) result = file.Write(static_cast<unsigned int>(mPairs.size()));
    for (auto it = mPairs.begin(); it != mPairs.end() && result == 0; ++it) {
        result = file.Write(static_cast<unsigned int>(it->first));
        if (result == 0) result = file.Write(static_cast<unsigned int>(it->second));
    }
    if (result == 0 && HasEffectManagers(major, minor)) {
        // A world without a manager saves an empty one in its place.
        std::unique_ptr<ZVTerrainEffectManager> noTerrainEffects;
        ZVTerrainEffectManager* terrain = mTerrainEffects;
        if (terrain == nullptr) terrain = (noTerrainEffects = std::make_unique<ZVTerrainEffectManager>()).get();
        result = terrain->Save(file);
        if (result == 0) {
            std::unique_ptr<ZVFXManager> noEffects;
            ZVFXManager* effects = mEffects;
            if (effects == nullptr) effects = (noEffects = std::make_unique<ZVFXManager>()).get();
            result = effects->Save(file);
        }
    }
    if (result == 0) result = file.Write(static_cast<unsigned int>(mPointMap.size()));
    for (auto it = mPointMap.begin(); it != mPointMap.end() && result == 0; ++it) {
        FSFieldWriter entry(file);
        entry(it->first.first)(it->first.second)(it->second.mValue)(static_cast<uint32_t>(it->second.mPairs.size()));
        for (const auto& pair : it->second.mPairs) entry(pair.first)(pair.second);
        result = entry.GetResult();
    }
    if (result == 0) {
        FSFieldWriter tail(file);
        tail(uint8_t(0))(mProgramValueK)(mValues.mFloatL)(mValues.mOptionBytes[3])(mValues.mOptionBytes[4]);
        tail(kEndMarker)(mCampaignFlag);
        result = tail.GetResult();
    }
    if (result == 0 && mCampaignFlag == 1 && HasCampaignForm(major, minor))
        result = RunRecord(records.saveCampaignProgress, file);
    const bool hasVoting = major > 2 || (major == 2 && minor >= 28);
    if (result == 0 && hasVoting) {
        FSFieldWriter voting(file);
        mVoting.Visit(voting);
        result = voting.GetResult();
    }
    if (major < 2 || (major == 2 && minor < 28)) return result;
    if (result == 0) result = file.Write(static_cast<unsigned int>(mUnitOrder.size()));
    for (size_t i = 0; i < mUnitOrder.size() && result == 0; ++i) result = file.Write(static_cast<unsigned int>(mUnitOrder[i]));
    if (result != 0 || !HasForestTimes(major, minor)) return result;
    FSFieldWriter forests(file);
    forests(static_cast<uint32_t>(mForestTimes.size()));
    for (const ZVAIForestTime& t : mForestTimes) forests(t.mX)(t.mY)(t.mTime);
    result = forests.GetResult();
    if (result != 0 || !HasResourceMaps(major, minor)) return result;
    result = SaveUnitCounts(file, mGatherCounts);
    if (result == 0) result = SaveUnitCounts(file, mRubbleAmounts);
    if (result != 0 || !HasWind(major, minor)) return result;
    FSFieldWriter wind(file);
    wind(uint8_t(mHasWind ? 1 : 0));
    if (mHasWind) {
        const GEVector& d = mWind.mWindDirection;
        wind(mWind.mRandomCurrent)(mWind.mWindAngle)(d.GetX())(d.GetY())(d.GetZ());
        wind(static_cast<uint32_t>(mWind.mGusts.size()));
        for (const RTSWindGust& g : mWind.mGusts)
            wind(g.mX)(g.mY)(g.mVelocity.GetX())(g.mVelocity.GetY())(g.mVelocity.GetZ())(g.mStrength)(g.mRadius);
    }
    if ((result = wind.GetResult()) != 0 || !HasSubSectors(major, minor)) return result;
    if ((result = SaveSubSectors(file, mSubSectors)) != 0 || !HasPathHistory(major, minor)) return result;
    if ((result = SavePathHistory(file, mSubSectors)) != 0 || !HasForests(major, minor)) return result;
    if ((result = SaveForests(file, mForests)) != 0 || !HasQueuedSearches(major, minor)) return result;
    if ((result = SaveQueuedSearches(file, mSubSectors.mQueuedSearches, HasQueuedSearchModifiers(major, minor),
                                     HasQueuedRoadSearches(major, minor))) != 0 ||
        !HasQueuedRoutes(major, minor))
        return result;
    return SaveQueuedRoutes(file, mSubSectors.mQueuedRoutes);
}

namespace {

// The wind's saved form: a flag, then the generator, the angle, the
// direction and the gusts; values that are not finite, a flag other than
// 0 and 1, or more gusts than the record holds are refused.
long LoadWind(FSFile& file, bool& hasWind, RTSWindState& out)
{
    hasWind = false;
    out = RTSWindState();
    FSFieldReader in(file);
    uint8_t flag = 0;
    in(flag);
    if (in.GetResult() != 0) return in.GetResult();
    if (flag > 1) return kzvRecordOutOfRange;
    if (flag == 0) return 0;
    float x = 0, y = 0, z = 0;
    uint32_t count = 0;
    in(out.mRandomCurrent)(out.mWindAngle)(x)(y)(z)(count);
    if (in.GetResult() != 0) return in.GetResult();
    if (count > ZVPWorldHelper::kMostSavedGusts || !Fits(file, count, 28)) return kzvRecordOutOfRange;
    out.mWindDirection = GEVector(x, y, z);
    out.mGusts.resize(count);
    for (RTSWindGust& g : out.mGusts) {
        float vx = 0, vy = 0, vz = 0;
        in(g.mX)(g.mY)(vx)(vy)(vz)(g.mStrength)(g.mRadius);
        g.mVelocity = GEVector(vx, vy, vz);
    }
    if (in.GetResult() != 0) return in.GetResult();
    for (float v : {out.mWindAngle, x, y, z})
        if (!std::isfinite(v)) return kzvRecordOutOfRange;
    for (const RTSWindGust& g : out.mGusts)
        for (float v : {g.mX, g.mY, g.mVelocity.GetX(), g.mVelocity.GetY(), g.mVelocity.GetZ(), g.mStrength, g.mRadius})
            if (!std::isfinite(v) || !(g.mRadius > 0.0f)) return kzvRecordOutOfRange;
    hasWind = true;
    return 0;
}

} // namespace

long ZVPWorldHelper::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    const ZVWorldHelperRecords& records = ZVGetWorldHelperRecords();
    mTeams.clear();
    mPairs.clear();
    mPointMap.clear();
    mCampaignFlag = 0;
    mVoting = ZVVoting();
    mGatherCounts.clear();
    mRubbleAmounts.clear();
    mResourceMapsRead = false;
    mPathHistoryRead = false;
    mHasWind = false;
    mWind = RTSWindState();
    unsigned int teamCount = 0;
    long result = file.Read(teamCount);
    if (result != 0) return result;
    if (teamCount > krtsPlayerTableSize || !Fits(file, teamCount, 4)) return kzvRecordOutOfRange;
    for (unsigned int i = 0; i < teamCount; ++i) {
        ZVTeam team;
        if ((result = team.Load(major, minor, file)) != 0) return result;
        mTeams.push_back(team);
    }
    FSFieldReader reader(file);
    VisitWorldValues(reader, mValues);
    if ((result = reader.GetResult()) != 0) return result;
    if ((result = RunRecord(records.loadChatLog, file)) != 0) return result;
    if ((result = RunRecord(records.loadMainGameForm, file)) != 0) return result;
    unsigned int pairCount = 0;
    if ((result = file.Read(pairCount)) != 0) return result;
    if (!Fits(file, pairCount, 8)) return kzvRecordOutOfRange;
    for (unsigned int i = 0; i < pairCount; ++i) {
        unsigned int a = 0, b = 0;
        if ((result = file.Read(a)) != 0 || (result = file.Read(b)) != 0) return result;
        mPairs.insert({a, b});
    }
    mLoadedTerrainEffects.reset();
    mLoadedEffects.reset();
    mTerrainEffects = nullptr;
    mEffects = nullptr;
    if (HasEffectManagers(major, minor)) {
        auto terrain = std::make_unique<ZVTerrainEffectManager>();
        if ((result = terrain->Load(file)) != 0) return result;
        auto effects = std::make_unique<ZVFXManager>();
        // A failed load leaves nothing queued (the manager goes with it).
        if ((result = effects->Load(major, minor, file)) != 0) return result;
        mLoadedTerrainEffects = std::move(terrain);
        mLoadedEffects = std::move(effects);
    }
    unsigned int entryCount = 0;
    if ((result = file.Read(entryCount)) != 0) return result;
    if (!Fits(file, entryCount, 16)) return kzvRecordOutOfRange;
    for (unsigned int i = 0; i < entryCount; ++i) {
        int32_t x = 0, y = 0;
        uint32_t value = 0, k = 0;
        FSFieldReader entry(file);
        entry(x)(y)(value)(k);
        if ((result = entry.GetResult()) != 0) return result;
        if (!Fits(file, k, 8)) return kzvRecordOutOfRange;
        ZVPointMapEntry& target = mPointMap[{x, y}];
        target.mValue = value;
        target.mPairs.clear();
        for (uint32_t p = 0; p < k; ++p) {
            uint32_t first = 0, second = 0;
            entry(first)(second);
            if ((result = entry.GetResult()) != 0) return result;
            target.mPairs.emplace_back(first, second);
        }
    }
    uint8_t flagJ = 0;
    uint32_t marker = 0;
    FSFieldReader tail(file);
    tail(flagJ)(mProgramValueK)(mValues.mFloatL)(mValues.mOptionBytes[3])(mValues.mOptionBytes[4])(marker);
    if ((result = tail.GetResult()) != 0) return result;
    const bool hasCampaign = major > 2 || (major == 2 && minor >= 18);
    if (!hasCampaign) return 0;
    if ((result = file.Read(mCampaignFlag)) != 0) return result;
    if (mCampaignFlag == 1 && HasCampaignForm(major, minor) &&
        (result = RunRecord(records.loadCampaignProgress, file)) != 0)
        return result;
    mUnitOrder.clear();
    // Games from 2.28 on keep the voting record, then the world's unit order.
    if (major < 2 || (major == 2 && minor < 28)) return 0;
    {
        ZVVoting voting;
        FSFieldReader reader(file);
        voting.Visit(reader);
        if ((result = reader.GetResult()) != 0) return result;
        mVoting = voting;
    }
    unsigned int unitCount = 0;
    if ((result = file.Read(unitCount)) != 0) return result;
    if (!Fits(file, unitCount, 4)) return kzvRecordOutOfRange;
    mUnitOrder.resize(unitCount);
    for (unsigned int i = 0; i < unitCount; ++i) {
        unsigned int id = 0;
        if ((result = file.Read(id)) != 0) return result;
        mUnitOrder[i] = id;
    }
    mForestTimes.clear();
    if (!HasForestTimes(major, minor)) return 0;
    uint32_t forestCount = 0;
    FSFieldReader forests(file);
    forests(forestCount);
    if ((result = forests.GetResult()) != 0) return result;
    if (!Fits(file, forestCount, 12)) return kzvRecordOutOfRange;
    mForestTimes.resize(forestCount);
    for (ZVAIForestTime& t : mForestTimes) forests(t.mX)(t.mY)(t.mTime);
    if ((result = forests.GetResult()) != 0) return result;
    if (!HasResourceMaps(major, minor)) return 0;
    if ((result = LoadUnitCounts(file, mGatherCounts)) != 0) return result;
    if ((result = LoadUnitCounts(file, mRubbleAmounts)) != 0) return result;
    mResourceMapsRead = true;
    if (!HasWind(major, minor)) return 0;
    if ((result = LoadWind(file, mHasWind, mWind)) != 0) return result;
    mSubSectorsRead = false;
    if (!HasSubSectors(major, minor)) return 0;
    if ((result = LoadSubSectors(file, mSubSectors)) != 0) return result;
    mSubSectorsRead = true;
    mPathHistoryRead = false;
    if (!HasPathHistory(major, minor)) return 0;
    if ((result = LoadPathHistory(file, mSubSectors)) != 0) return result;
    mPathHistoryRead = true;
    mForestsRead = false;
    if (!HasForests(major, minor)) return 0;
    if ((result = LoadForests(file, mForests)) != 0) return result;
    mForestsRead = true;
    if (!HasQueuedSearches(major, minor)) return 0;
    if ((result = LoadQueuedSearches(file, mSubSectors.mQueuedSearches, HasQueuedSearchModifiers(major, minor),
                                     HasQueuedRoadSearches(major, minor))) != 0 ||
        !HasQueuedRoutes(major, minor))
        return result;
    return LoadQueuedRoutes(file, mSubSectors.mQueuedRoutes);
}

void ZVApplyWorldHelper(ZVGameState& state, ZVPWorldHelper& helper)
{
    state.mTeams = helper.mTeams;
    state.mVoting = helper.mVoting;
    state.mWorldValues = helper.mValues;
    state.mPairSet = helper.mPairs;
    state.mPointMap = helper.mPointMap;
    state.mWorldUnitOrder = helper.mUnitOrder;
    state.mForestTimes = helper.mForestTimes;
    state.mSubSectorsSaved = helper.mSubSectorsRead;
    state.mSubSectorState = helper.mSubSectors;
    state.mPathHistorySaved = helper.mPathHistoryRead;
    state.mForestsSaved = helper.mForestsRead;
    state.mForestState = helper.mForests;
    state.mResourceMapsSaved = helper.mResourceMapsRead;
    state.mGatherCounts = helper.mGatherCounts;
    state.mRubbleAmounts = helper.mRubbleAmounts;
    state.mWindSaved = helper.mHasWind;
    state.mWindState = helper.mWind;
    state.mWorldValuesApplied = 0;
    if (helper.mLoadedTerrainEffects) state.SetTerrainEffectManager(helper.mLoadedTerrainEffects.release());
    if (helper.mLoadedEffects) {
        helper.mLoadedEffects->Register();
        state.SetFXManager(helper.mLoadedEffects.release());
    }
}

long ZVPWorldHelper::RepairPointers(uint32_t, uint32_t)
{
    long result = 0;
    if (ZVTerrainEffectManager* terrain = gWorld.GetTerrainEffectManager()) result = terrain->ResolveUnits(gWorld);
    if (ZVFXManager* effects = gWorld.GetFXManager()) {
        const long resolved = effects->ResolveAfterLoad(gEffectClassManager);
        if (result == 0) result = resolved;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Simulation and session counters

long ZVPMultiplayerHelper::Save(uint32_t, uint32_t, FSFile& file)
{
    long result = 0;
    if (gPhysicsThread != nullptr) {
        result = gPhysicsThread->Save(file);
    } else {
        // No simulation runs (the data kit writing its scenarios): the
        // record of a new simulation, which a running one takes when it
        // loads the file (a record of zeros has no step length, and is
        // refused).
        result = ZVPhysics::SaveInitialRecord(file);
    }
    // The session counters come from the communications object; without
    // one (a single-player game) they are 0.
    for (int i = 0; i < 8 && result == 0; ++i) result = file.Write(static_cast<unsigned int>(mCounters[i]));
    if (result == 0) result = file.Write(static_cast<unsigned int>(kEndMarker));
    return result;
}

long ZVPMultiplayerHelper::Load(uint32_t, uint32_t, FSFile& file)
{
    long result = 0;
    if (gPhysicsThread != nullptr) {
        result = gPhysicsThread->Load(file);
    } else {
        uint8_t skipped[kphSaveSize];
        result = file.Read(skipped, kphSaveSize);
    }
    for (int i = 0; i < 8 && result == 0; ++i) {
        unsigned int value = 0;
        result = file.Read(value);
        mCounters[i] = value;
    }
    unsigned int marker = 0;
    if (result == 0) result = file.Read(marker);
    return result;
}

long ZVPCameraPoint::Load(uint32_t, uint32_t, FSFile& file)
{
    constexpr float limit = GETerrainMesh::kMaximumCoordinate;
    return mValue.Load(file, {-limit, limit});
}

// ---------------------------------------------------------------------------
// Registration

bool ZVRegisterPersistentClasses()
{
    FSPersistentList* list = FSPersistentList::Instance();
    FSPersistent* prototypes[] = {
        new ZVPChecksum(true),
        new ZVPTGeneric<uint32_t>(kzvcidRandomMapSeed, 0),
        new ZVPTPRestorable<ZVMap>(nullptr, true, kzvcidMap),
        new ZVPCameraPoint(GE3DPoint(0.0f, 0.0f, 0.0f)),
        new ZVPPlayerHelper(),
        new ZVPTPRestorable<ZVScenarioManager>(nullptr, true, kzvcidScenarioManager),
        new ZVPWorldHelper(),
        new ZVPMultiplayerHelper(),
        new ZVPTPRestorable<ZVEffectManager>(nullptr, true, kzvcidEffects),
        new ZVPCalamityHelper(),
        new ZVPTPRestorable<ZVEnvironmentManager>(nullptr, true, kzvcidEnvironment),
        new ZVPTPRestorable<ZVZoneManager>(nullptr, true, kzvcidZones),
    };
    bool ok = true;
    for (FSPersistent* prototype : prototypes) {
        // A second start in one process finds the classes registered.
        if (list->GetIsRegistered(prototype->GetTagID())) {
            delete prototype;
            continue;
        }
        ok = list->RegisterPersistent(prototype) == 0 && ok;
    }
    return ok;
}
