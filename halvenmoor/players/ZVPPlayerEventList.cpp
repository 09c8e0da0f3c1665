/*
 * Keeps a player's events in two queues, newest first: those with a place and the rest. The add
 * methods take an event from a pool shared by all lists, fill it, let it take sight, queue it and
 * announce it; Update ages it, ends its marker and sight, and gives it back to the pool. Timers
 * and sight flags do not depend on the local flag, while sounds, texts and markers do, and the
 * checksum relies on that split. After Load, RestoreAfterLoad has to run to raise markers and
 * sight again.
 */
#include "halvenmoor/players/ZVPPlayerEventList.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "corvane/file/FSFile.h"
#include "halvenmoor/players/ZVPlayerServices.h"

namespace {

UMemoryPool<ZVPPlayerEvent> gEventPool;

// The sound entry each type plays (-1 none).
int32_t SoundEntry(int32_t type)
{
    // An entry is an index into mSounds, 0 to 17. Types 3 and 16 share entry 14, types 1 and 17
    // share entry 0.
    static const int32_t entries[21] = {-1, 0, 13, 14, 2, 3, -1, 5, 10, 6, 7, -1, 11, 12, 9, 1, 14, 0, 17, -1, -1};
    return type >= 0 && type <= 20 ? entries[type] : -1;
}

// Types that start the notification timer when announced. For the others it stays at 0, so the
// life time alone decides when they expire.
bool StartsNotification(int32_t type)
{
    switch (type) {
    case 1: case 3: case 4: case 5: case 6: case 7: case 15: case 16: case 17: case 19: return true;
    default: return false;
    }
}

// Types 1, 3, 15, 16, 17 and 19 start a notification but show no text, even when the event carries
// one.
bool ShowsText(int32_t type) { return type == 2 || (type >= 4 && type <= 14) || type == 18; }

// Sight, battle marks, the dump and the checksum all go by this test.
bool GivesSight(int32_t type) { return type == 1 || type == 20; }

// Version pairs compared as pairs.
bool AtLeast(uint32_t major, uint32_t minor, uint32_t wantMajor, uint32_t wantMinor)
{
    // The minor number counts only within the same major: 3.0 is at least 2.21, while 2.1 is not,
    // since 1 is below 21.
    return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}

// The argument's type picks the form written, so each cast in WriteEvent has to agree with the
// variable ReadEvent reads into.
template <class T>
long Write(FSFile& file, T value)
{
    return file.Write(value);
}

// The order is the file format and must stay that of ReadEvent. The first failing write skips the
// rest and its code is returned. The caller flag and the raised marks are not written.
long WriteEvent(FSFile& file, const ZVPPlayerEvent& e)
{
    long r = Write(file, int(e.mTile1.x));
    if (r == 0) r = Write(file, int(e.mTile1.y));
    if (r == 0) r = Write(file, int(e.mType));
    if (r == 0) r = Write(file, e.mLifeTime);
    if (r == 0) r = Write(file, static_cast<unsigned char>(e.mReferenced));
    if (r == 0) r = Write(file, int(e.mTile2.x));
    if (r == 0) r = Write(file, int(e.mTile2.y));
    if (r == 0) r = e.mText.Save(file);
    if (r == 0) r = Write(file, static_cast<unsigned char>(e.mStopped));
    if (r == 0) r = Write(file, static_cast<unsigned int>(e.mKey));
    if (r == 0) r = Write(file, int(e.mMarkerID));
    if (r == 0) r = Write(file, e.mNotificationTime);
    return r;
}

long ReadEvent(FSFile& file, ZVPPlayerEvent& e, uint32_t major, uint32_t minor)
{
    // Everything is read into locals first, so a failed read leaves the event as it was. The
    // starting values also serve for fields older files lack: marker -1 before 2.1, notification
    // time 0 before 2.21.
    int x = 0, y = 0, type = 0, x2 = 0, y2 = 0, marker = -1;
    unsigned char referenced = 0, stopped = 0;
    unsigned int key = 0;
    float life = 0.0f, notification = 0.0f;
    UWideString text;
    long r = file.Read(x);
    if (r == 0) r = file.Read(y);
    if (r == 0) r = file.Read(type);
    if (r == 0) r = file.Read(life);
    if (r == 0) r = file.Read(referenced);
    if (r == 0) r = file.Read(x2);
    if (r == 0) r = file.Read(y2);
    if (r == 0) r = text.Load(file);
    if (r == 0) r = file.Read(stopped);
    if (r == 0) r = file.Read(key);
    if (r == 0 && AtLeast(major, minor, 2, 1)) r = file.Read(marker);
    if (r == 0 && AtLeast(major, minor, 2, 21)) r = file.Read(notification);
    if (r != 0) return r;
    e.Clear();
    e.mTile1 = {x, y};
    e.mTile2 = {x2, y2};
    e.mType = type;
    e.mLifeTime = life;
    e.mReferenced = referenced;
    e.mText = text;
    e.mStopped = stopped;
    e.mKey = key;
    e.mMarkerID = marker;
    e.mNotificationTime = notification;
    return 0;
}

} // namespace

void ZVPPlayerEvent::Clear()
{
    mTile1 = {};
    mTile2 = {};
    mText = UWideString();
    mMarkerID = -1;
    mType = 0;
    mLifeTime = 0.0f;
    mNotificationTime = 0.0f;
    mKey = 0;
    mReferenced = mCallerFlag = mStopped = mMarksRaised = 0;
}

void ZVPPlayerEvent::Set(ZVTilePosition tile1, ZVTilePosition tile2, int32_t type, float lifeTime,
                         float notificationTime, const UWideString& text, uint32_t key, uint8_t callerFlag)
{
    Clear();
    mTile1 = tile1;
    mTile2 = tile2;
    mType = type;
    mLifeTime = lifeTime;
    mNotificationTime = notificationTime;
    mText = text;
    mKey = key;
    mCallerFlag = callerFlag;
    // No marker is up yet. StartNotification lowers this flag, so UpdateEvent takes down no marker
    // for an event that never started one.
    mStopped = 1;
}

float ZVGetEventLifeTime(int32_t type)
{
    // Times are thousandths of a second. Types 8 to 13 start with no life and no notification, so
    // they count as expired at once. FLT_MAX never runs out, because subtracting a step from it is
    // lost in rounding.
    switch (type) {
    case 2: return 5000.0f;
    case 3: case 4: case 5: case 6: case 7: case 19: return 20000.0f;
    case 8: case 9: case 10: case 11: case 12: case 13: return 0.0f;
    case 14: case 18: return 5100.0f;
    case 15: return 60000.0f;
    case 16: return FLT_MAX;
    case 20: return 10000.0f;
    default: return 30000.0f;
    }
}

void ZVPPlayerEventList::InitializeEventPool()
{
    gEventPool.SetPoolSize(256, 128, 16);
    // Once the blocks are full, no event comes from the heap.
    gEventPool.SetOverflowLimit(0);
}

void ZVPPlayerEventList::CleanupEventPool() { gEventPool.Destroy(); }

UMemoryPool<ZVPPlayerEvent>& ZVPPlayerEventList::Pool() { return gEventPool; }

ZVPPlayerEventList::~ZVPPlayerEventList()
{
    // Only frees the events. The hooks are not called, so sight still held is given back by Clear
    // or UnreferenceAll beforehand.
    for (ZVPPlayerEvent* e : mLocatedEvents) Release(e);
    for (ZVPPlayerEvent* e : mEvents) Release(e);
}

// Does not touch the queues or mLastLocated: the caller takes the pointer out of them, and calls
// Unreference earlier if sight is held, because the tile is wiped here.
void ZVPPlayerEventList::Release(ZVPPlayerEvent* event)
{
    if (event == nullptr) return;
    event->Clear();
    gEventPool.Free(event);
}

void ZVPPlayerEventList::LoadSounds(int32_t c)
{
    static const int32_t rows[9][18] = {
        {1226, 1216, 1217, 1218, 1149, 1219, 1220, 1221, 1150, 1222, 1223, 1224, 1225, 134, 8, 2000, 2000, 962},
        {1214, 1204, 1205, 1206, 1149, 1207, 1208, 1209, 1150, 1210, 1211, 1212, 1213, 134, 8, 2000, 2000, 962},
        {397, 1144, 1146, 1145, 1149, 1152, 1147, 1148, 1150, 1155, 1151, 1153, 1154, 134, 8, 2000, 2000, 962},
        {1275, 1265, 1266, 1267, 1149, 1268, 1269, 1270, 1150, 1271, 1272, 1273, 1274, 134, 8, 2000, 2000, 962},
        {1251, 1241, 1242, 1243, 1149, 1244, 1245, 1246, 1150, 1247, 1248, 1249, 1250, 134, 8, 2000, 2000, 962},
        {1263, 1253, 1254, 1255, 1149, 1256, 1257, 1258, 1150, 1259, 1260, 1261, 1262, 134, 8, 2000, 2000, 962},
        {1239, 1228, 1229, 1230, 1149, 1231, 1232, 1234, 1150, 1235, 1236, 1237, 1238, 134, 8, 2000, 2000, 962},
        {1202, 1192, 1193, 1194, 1149, 1195, 1196, 1197, 1150, 1198, 1199, 1200, 1201, 134, 8, 2000, 2000, 962},
        {1287, 1277, 1278, 1279, 1149, 1280, 1281, 1282, 1150, 1283, 1284, 1285, 1286, 134, 8, 2000, 2000, 962}};
    // Reset first, so a civilisation outside the range keeps zeros, which Announce treats as
    // silent. Civilisation 3 reads row 0 and 11 reads row 8.
    for (int32_t& s : mSounds) s = 0;
    if (c < 3 || c > 11) return;
    // Entries 4, 8, 15 and 16 stay zero; SoundEntry leads to none of them.
    for (size_t i = 0; i < 18; ++i)
        if (i != 4 && i != 8 && i != 15 && i != 16) mSounds[i] = rows[c - 3][i];
}

// Gives sight of the second tile, once per event however often it is called. Type 1 has a sight
// time of 20000: a life of 25000 takes the reference, one of 20000 does not.
void ZVPPlayerEventList::Reference(ZVPPlayerEvent& e)
{
    if (!GivesSight(e.mType)) return;
    // Only an event that still gives sight holds it: one past its sight
    // time stays unreferenced, so that its expiry takes back nothing it
    // never gave (a tile seen by a unit would go dark).
    if (e.mReferenced != 0 || !(e.mLifeTime > ZVGetEventLifeTime(e.mType) - 10000.0f)) return;
    if (mHooks.mVision) mHooks.mVision(e.mTile2, true);
    // Only what this machine shows: the event keeps which of its marks it
    // raised, so that they come down even when the alliance has ended.
    if (mHooks.mBattleMarks && e.mMarksRaised == 0 && ShownToLocal()) {
        mHooks.mBattleMarks(e.mTile2, true);
        e.mMarksRaised = 1;
    }
    e.mReferenced = 1;
}

bool ZVPPlayerEventList::ShownToLocal() const
{
    return mHooks.mLocal || (mHooks.mShownToLocal && mHooks.mShownToLocal());
}

// Only the sight hook is called here; battle marks stay as they are.
void ZVPPlayerEventList::ApplyHeldSight(bool add) const
{
    if (!mHooks.mVision) return;
    for (const ZVPPlayerEvent* e : mLocatedEvents)
        if (GivesSight(e->mType) && e->mReferenced == 1) mHooks.mVision(e->mTile2, add);
}

// The flag test makes a second call harmless, so expiry, removal and clearing can each call it.
void ZVPPlayerEventList::Unreference(ZVPPlayerEvent& e)
{
    if (e.mReferenced != 1) return;
    if (mHooks.mVision) mHooks.mVision(e.mTile2, false);
    if (e.mMarksRaised != 0 && mHooks.mBattleMarks) mHooks.mBattleMarks(e.mTile2, false);
    e.mMarksRaised = 0;
    e.mReferenced = 0;
}

// Only the local player gets a marker, but timer and flag are set for every player, because the
// checksum counts both.
void ZVPPlayerEventList::StartNotification(ZVPPlayerEvent& e)
{
    if (mHooks.mLocal && mHooks.mAddMarker) e.mMarkerID = mHooks.mAddMarker(e.mType, e.mTile1);
    e.mStopped = 0;
    e.mNotificationTime = e.mType == 3 ? 20000.0f : e.mType == 16 ? FLT_MAX : 10000.0f;
}

// The hook is told the place and not the marker id. The notification time is left alone and goes
// on counting in UpdateEvent.
void ZVPPlayerEventList::StopNotification(ZVPPlayerEvent& e)
{
    if (mHooks.mLocal && mHooks.mRemoveMarkers) mHooks.mRemoveMarkers(e.mTile1);
    e.mStopped = 1;
}

void ZVPPlayerEventList::Announce(ZVPPlayerEvent& e)
{
    const int32_t entry = SoundEntry(e.mType);
    bool play = mHooks.mLocal && entry >= 0 && mSounds[entry] != 0;
    // Attack sounds are at least 5000 apart. Only one that passes the tests restarts the wait, and
    // Update counts it down. Type 17 shares the sound but not the wait.
    if (e.mType == 1) {
        play = play && mAttackSoundCooldown <= 0;
        if (play) mAttackSoundCooldown = 5000;
    }
    if (play && mHooks.mPlaySound) mHooks.mPlaySound(mSounds[entry]);
    if (StartsNotification(e.mType)) StartNotification(e);
    if (ShowsText(e.mType) && mHooks.mLocal && e.mText.GetLength() > 0 && mHooks.mShowText) mHooks.mShowText(e.mText);
}

bool ZVPPlayerEventList::AddLocatedEvent(ZVTilePosition tile1, ZVTilePosition tile2, int32_t type,
                                         const UWideString& text, bool force, uint8_t callerFlag)
{
    // An unforced event folds into one of the same type at most 10 tiles away: an offset of (6, 8)
    // gives 100 and matches, (8, 8) gives 128 and does not. True then means handled, not added.
    if (!force)
        for (ZVPPlayerEvent* match : mLocatedEvents) {
            if (match->mType != type) continue;
            const int64_t dx = int64_t(match->mTile1.x) - tile1.x, dy = int64_t(match->mTile1.y) - tile1.y;
            if (dx * dx + dy * dy > 100) continue;
            if (type != 1) return true;
            // Once the notification time is below zero, even the same tile goes on to the code
            // below and gets sight anew.
            if (match->mTile2 == tile2 && match->mNotificationTime >= 0.0f) return true;
            // Another tile under the same attack: sight of it, silently.
            ZVPPlayerEvent* silent = gEventPool.Allocate();
            if (silent == nullptr) return false;
            silent->Set(tile1, tile2, 20, 30000.0f, 30000.0f, text, 0, 0);
            Reference(*silent);
            // push_front invalidates the loop's iterators, so the return has to follow at once.
            // mLastLocated stays as it was, since GetNextLocatedEvent passes over type 20.
            mLocatedEvents.push_front(silent);
            return true;
        }
    ZVPPlayerEvent* e = gEventPool.Allocate();
    if (e == nullptr) return false;
    e->Set(tile1, tile2, type, ZVGetEventLifeTime(type), 0.0f, text, 0, callerFlag);
    Reference(*e);
    mLocatedEvents.push_front(e);
    // GetNextLocatedEvent gives this event first and then goes on from index 1, the next older
    // one.
    mLastLocated = e;
    mCycleIndex = 0;
    Announce(*e);
    return true;
}

namespace {

UWideString EventText(int32_t id) { return id == -1 ? UWideString() : ZVPlayerText(id); }

} // namespace

bool ZVPPlayerEventList::AddEventByTextID(int32_t type, int32_t textId, uint32_t key, bool force, uint8_t callerFlag)
{
    return AddEvent(type, EventText(textId), key, force, callerFlag);
}

bool ZVPPlayerEventList::AddLocatedEventByTextID(ZVTilePosition tile, int32_t type, int32_t textId, bool force,
                                                 uint8_t callerFlag)
{
    return AddLocatedEvent(tile, ZVTilePosition{}, type, EventText(textId), force, callerFlag);
}

bool ZVPPlayerEventList::AddEvent(int32_t type, const UWideString& text, uint32_t key, bool force, uint8_t callerFlag)
{
    // Type 6 is accepted here without an event; only the located form queues it.
    if (type == 6) return true;
    ZVPPlayerEvent* match = nullptr;
    // Without a key the newest event of the same type matches; with one, the newest event with
    // that key, whatever its type.
    if (!force)
        for (ZVPPlayerEvent* e : mEvents)
            if (key == 0 ? e->mType == type : e->mKey == key) {
                match = e;
                break;
            }
    ZVPPlayerEvent* e = gEventPool.Allocate();
    if (e == nullptr) return false;
    e->Set({}, {}, type, ZVGetEventLifeTime(type), 0.0f, text, key, callerFlag);
    Reference(*e);
    mEvents.push_front(e);
    // The new event is already queued; the match only decides whether it is announced. A repeat
    // while the match lives stays silent and becomes the next match, so type 4, which lives 20
    // seconds, is announced only the first time when repeated without a key every 10. An expired
    // match is replaced.
    if (match == nullptr || force) {
        Announce(*e);
    } else if (match->HasExpired()) {
        for (auto it = mEvents.begin(); it != mEvents.end(); ++it)
            if (*it == match) {
                mEvents.erase(it);
                break;
            }
        Release(match);
        Announce(*e);
    }
    return true;
}

void ZVPPlayerEventList::UpdateEvent(ZVPPlayerEvent& e, float elapsed)
{
    // This goes on below zero, which AddLocatedEvent reads as an attack whose notice has ended.
    e.mNotificationTime -= elapsed;
    if (e.mNotificationTime <= 0.0f && !e.mStopped) StopNotification(e);
    const float sight = ZVGetEventLifeTime(e.mType) - 10000.0f;
    // A step that ends right on the sight time ends the sight too (the
    // game's steps divide the life times evenly).
    if (GivesSight(e.mType) && e.mLifeTime > sight && e.mLifeTime - elapsed <= sight) Unreference(e);
    // Lowered after the test above, which needs the value before the step: from 20100, a step of
    // 100 reaches 20000 and ends the sight of a type 1 event.
    if (e.mLifeTime >= 0.0f) e.mLifeTime -= elapsed;
    if (GivesSight(e.mType) && e.mLifeTime <= 0.0f && e.mReferenced) Unreference(e);
}

void ZVPPlayerEventList::Update(float elapsed)
{
    // Ageing comes first, so an event that expires in this step has given back its sight and
    // marker before it is released below.
    for (ZVPPlayerEvent* e : mLocatedEvents) UpdateEvent(*e, elapsed);
    for (ZVPPlayerEvent* e : mEvents) UpdateEvent(*e, elapsed);
    // Walked from the back, so an erase does not shift the indexes still to come.
    for (size_t i = mLocatedEvents.size(); i-- > 0;) {
        ZVPPlayerEvent* e = mLocatedEvents[i];
        if (!e->HasExpired()) continue;
        if (mLastLocated == e) mLastLocated = nullptr;
        mLocatedEvents.erase(mLocatedEvents.begin() + long(i));
        Release(e);
    }
    // The five newest stay even when expired. Only the oldest is tested, so one still running
    // holds back expired ones in front of it.
    while (mEvents.size() > 5 && mEvents.back()->HasExpired()) {
        Release(mEvents.back());
        mEvents.pop_back();
    }
    if (mAttackSoundCooldown > 0) mAttackSoundCooldown -= static_cast<int32_t>(elapsed);
}

// Steps through the located events, newest first, and wraps round. With A just added before B and
// C, the calls give A, B, C, A; if B is of type 20 they give A, C, A. Null when the list is empty
// or the walk meets only type 20.
ZVPPlayerEvent* ZVPPlayerEventList::GetNextLocatedEvent()
{
    if (mCycleIndex >= mLocatedEvents.size()) mCycleIndex = 0;
    ZVPPlayerEvent* result = nullptr;
    if (mLocatedEvents.empty()) {
    } else if (mLastLocated != nullptr) {
        result = mLastLocated;
        mLastLocated = nullptr;
    } else {
        const size_t n = mLocatedEvents.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (mCycleIndex + k) % n;
            if (mLocatedEvents[i]->mType != 20) {
                result = mLocatedEvents[i];
                mCycleIndex = uint32_t(i);
                break;
            }
        }
    }
    ++mCycleIndex;
    return result;
}

void ZVPPlayerEventList::RemoveLocatedEventOfType(int32_t type)
{
    for (auto it = mLocatedEvents.begin(); it != mLocatedEvents.end(); ++it) {
        if ((*it)->mType != type) continue;
        ZVPPlayerEvent* e = *it;
        // The notification of type 16 never runs out in Update, so its marker has to come down
        // here.
        if ((type == 3 || type == 16) && !e->mStopped) StopNotification(*e);
        Unreference(*e);
        if (mLastLocated == e) mLastLocated = nullptr;
        mLocatedEvents.erase(it);
        Release(e);
        return;
    }
}

// Takes sight again only for events still within their sight time.
void ZVPPlayerEventList::ReferenceAll()
{
    for (ZVPPlayerEvent* e : mLocatedEvents) Reference(*e);
}

void ZVPPlayerEventList::UnreferenceAll()
{
    for (ZVPPlayerEvent* e : mLocatedEvents) Unreference(*e);
}

ZVEventListHooks& ZVPPlayerEventList::InstalledHooks()
{
    // A list copies these when it is constructed, so a later change reaches new lists only.
    static ZVEventListHooks hooks;
    return hooks;
}

void ZVPPlayerEventList::Clear()
{
    for (ZVPPlayerEvent* e : mLocatedEvents) {
        // Has to precede Release, which wipes the tile and flags needed here.
        Unreference(*e);
        Release(e);
    }
    for (ZVPPlayerEvent* e : mEvents) Release(e);
    mLocatedEvents.clear();
    mEvents.clear();
    mLastLocated = nullptr;
}

// Each queue is written as its count and then its events, the located ones first; Load relies on
// that order.
long ZVPPlayerEventList::Save(uint32_t, uint32_t, FSFile& file) const
{
    long r = file.Write(static_cast<unsigned int>(mLocatedEvents.size()));
    for (const ZVPPlayerEvent* e : mLocatedEvents)
        if (r == 0) r = WriteEvent(file, *e);
    if (r == 0) r = file.Write(static_cast<unsigned int>(mEvents.size()));
    for (const ZVPPlayerEvent* e : mEvents)
        if (r == 0) r = WriteEvent(file, *e);
    return r;
}

long ZVPPlayerEventList::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    // Both queues are read whole before they replace the old ones; a count
    // runs into the end of the stream or a full pool, never into memory.
    std::deque<ZVPPlayerEvent*> queues[2];
    long r = 0;
    for (auto& queue : queues) {
        unsigned int count = 0;
        r = file.Read(count);
        for (unsigned int i = 0; r == 0 && i < count; ++i) {
            ZVPPlayerEvent* e = gEventPool.Allocate();
            if (e == nullptr) {
                // 30 reports a full pool. The old events still hold their slots at this point, so
                // both sets have to fit.
                r = 30;
                break;
            }
            r = ReadEvent(file, *e, major, minor);
            if (r != 0) {
                // Not in a queue yet, so the clean-up below would miss it.
                Release(e);
                break;
            }
            queue.push_back(e);
        }
        if (r != 0) break;
    }
    if (r != 0) {
        // No Unreference here: the flags came from the file and no sight has been given for them.
        for (auto& queue : queues)
            for (ZVPPlayerEvent* e : queue) Release(e);
        return r;
    }
    // Clear gives back the old events' sight. The new flags are only a record until
    // RestoreAfterLoad turns them into sight.
    Clear();
    mLocatedEvents = std::move(queues[0]);
    mEvents = std::move(queues[1]);
    return 0;
}

void ZVPPlayerEventList::RestoreAfterLoad(uint32_t major, uint32_t minor)
{
    for (std::deque<ZVPPlayerEvent*>* queue : {&mLocatedEvents, &mEvents})
        for (ZVPPlayerEvent* e : *queue) {
            const int32_t t = e->mType;
            bool marker = false;
            // Files before 2.21 hold no notification time, so these two types get their marker
            // from the type alone, and type 16 gets its endless timer back.
            if ((t == 3 || t == 16) && AtLeast(major, minor, 2, 1)) {
                marker = true;
                if (t == 16) e->mNotificationTime = FLT_MAX;
            } else if ((t == 0 || t == 1 || t == 2 || (t >= 4 && t <= 7) || t == 15 || t == 17 || t == 19) &&
                       AtLeast(major, minor, 2, 21)) {
                marker = e->mNotificationTime > 0.0f && !e->mStopped;
            }
            if (marker && mHooks.mLocal && mHooks.mAddMarker) mHooks.mAddMarker(t, e->mTile1);
        }
    for (ZVPPlayerEvent* e : mLocatedEvents)
        if (e->mReferenced) {
            // Lowered first, or Reference would return at once. An attack saved with a life of
            // 25000 gets its sight back; one at 20000 or below stays without.
            e->mReferenced = 0;
            Reference(*e);
        }
}

// Prints the fields GetChecksum adds up, for the same events, so the dumps of two machines can be
// compared line by line.
void ZVPPlayerEventList::DumpOutOfSync(std::string& out) const
{
    char line[160];
    for (const ZVPPlayerEvent* e : mLocatedEvents) {
        if (!GivesSight(e->mType)) continue;
        const int t = e->mType;
        std::snprintf(line, sizeof line, "OUT OF SYNCH DUMP:  The Event Type %d :    LifeTime %6.6f\n", t,
                      double(e->mLifeTime));
        out += line;
        std::snprintf(line, sizeof line, "OUT OF SYNCH DUMP:  The Event Type %d :    NotificationTime %6.6f\n", t,
                      double(e->mNotificationTime));
        out += line;
        std::snprintf(line, sizeof line, "OUT OF SYNCH DUMP:  The Event Type %d :    Tile1, X:%d, Y:%d\n", t,
                      e->mTile1.x, e->mTile1.y);
        out += line;
        std::snprintf(line, sizeof line, "OUT OF SYNCH DUMP:  The Event Type %d :    Tile2, X:%d, Y:%d\n", t,
                      e->mTile2.x, e->mTile2.y);
        out += line;
        std::snprintf(line, sizeof line, "OUT OF SYNCH DUMP:  The Event Type %d :    Referenced %d, Stopped %d\n", t,
                      e->mReferenced ? 1 : 0, e->mStopped ? 1 : 0);
        out += line;
    }
}

// Adds the raw bits of the timers, so a difference too small to print still counts. The sum wraps
// at 32 bits and does not depend on the order of the events. Marker ids and raised marks are left
// out, as they depend on the local player.
uint32_t ZVPPlayerEventList::GetChecksum() const
{
    auto bits = [](float value) {
        uint32_t b;
        std::memcpy(&b, &value, 4);
        return b;
    };
    uint32_t sum = 0;
    for (const ZVPPlayerEvent* e : mLocatedEvents) {
        if (!GivesSight(e->mType)) continue;
        sum += bits(e->mNotificationTime) + bits(e->mLifeTime);
        sum += uint32_t(e->mTile1.x) + uint32_t(e->mTile1.y) + uint32_t(e->mTile2.x) + uint32_t(e->mTile2.y);
        sum += (e->mReferenced ? 1u : 0u) + (e->mStopped ? 1u : 0u);
    }
    return sum;
}
