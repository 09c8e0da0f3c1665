/*
 * Runs the scenario editor's background jobs on a thread that deletes its own object. Callers go
 * through the Post methods, which turn a request into a message id and two integers; Main receives
 * each message and ProcessMessage picks the job. Media jobs hold the world lock for reading and
 * report progress as queued text actions, while finished or forwarded work goes to the
 * user-interface thread through gUserInterface. A stop message sets mStop, and Main then leaves
 * its loop and tears everything down in a fixed order.
 */
#include "halvenmoor/editor/ZVSELoadThread.h"

#include <iterator>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/util/UMFastMath.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/ZVWorld.h"

extern UResourceFile* gResource;

extern ZVUserInterface* gUserInterface;

namespace {

constexpr long kUnitLoadingText = 30298;
constexpr long kTerrainLoadingText = 31527;
constexpr int32_t kCliffKind = 9;
constexpr unsigned long kPrecision53 = 0x10000;

void QueueLoadText(const UWideString& text)
{
    auto* action = new ZVSEAChangeLoadText(text);
    ZVActionQueue::Add(action);
    // Gives up the creator's reference once the queue has the action; it must not be touched here
    // afterwards.
    action->Dereference();
}

// Holds the world lock for reading for one scope. The lock pointer is fetched once, so the
// destructor releases the very lock that was taken, and a world that has no lock is simply left
// unlocked.
class ReadHold {
public:
    ReadHold() : mLock(gWorld.GetLock()) { if (mLock != nullptr) mLock->ReadLock(); }
    ~ReadHold() { if (mLock != nullptr) mLock->ReadUnlock(); }
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

private:
    TSReadWriteLock* mLock;
};

class WriteHold {
public:
    WriteHold() : mLock(gWorld.GetLock()) { if (mLock != nullptr) mLock->WriteLock(); }
    ~WriteHold() { if (mLock != nullptr) mLock->WriteUnlock(); }
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

private:
    TSReadWriteLock* mLock;
};

// Copies the ids out of a local table entry, so the result stays valid after the entry goes; an
// index without a terrain gives an empty list.
std::vector<int32_t> TerrainClasses(uint32_t index)
{
    ZVTerrainEntry entry;
    if (!ZVTerrainTable::GetTerrain(index, entry)) return {};
    return {entry.mDecorations.begin(), entry.mDecorations.end()};
}

} // namespace

uint32_t ZVTerrainUnitClassCount(uint32_t index) { return static_cast<uint32_t>(TerrainClasses(index).size()); }

int32_t ZVTerrainUnitClassId(uint32_t index, uint32_t i)
{
    const std::vector<int32_t> ids = TerrainClasses(index);
    // With three ids, i = 2 gives the last one and i = 3 gives -1.
    return i < ids.size() ? ids[i] : -1;
}

long ZVSEAChangeLoadText::Execute()
{
    // The editor is looked up when the action runs, not when it was queued, so a text that arrives
    // after the editor has gone is dropped.
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor()) editor->SetLoadText(mText);
    return 0;
}

ZVSELoadThread::ZVSELoadThread(ZVUIFScenarioEditor* editor, int32_t priority) : mEditor(editor)
{
    static const char* const kSource = "Scenario Editor/ZVSELoadThread";
    if (TSScheduler::CreateEvent(mThreadCreated) != keseOK)
        ESVerify(kSource, __LINE__, "TSScheduler::CreateEvent(this->mThreadCreated) == keseOK");
    // Counted before the thread exists, because Main lowers the count at its end.
    ++sLive;
    if (TSScheduler::CreateThread(mThread, ZVSELoadThread::Main, this) != keseOK)
        ESVerify(kSource, __LINE__, "TSScheduler::CreateThread(this->mThread, ZVSELoadThread::Main, (void*)this) == keseOK");
    if (mThread->SetPriority(priority) != keseOK)
        ESVerify(kSource, __LINE__, "this->mThread->SetPriority(inThreadPriority) == keseOK");
    // Waits without a time limit until Main has signalled that it is running.
    mThreadCreated->Wait(0xFFFFFFFFu);
    mThread->SetName("ScenEdit");
}

long ZVSELoadThread::Post(uint32_t id, uintptr_t p1, uintptr_t p2)
{
    // Nothing posted after a stop message would ever be handled (and the
    // worker may already be gone).
    if (mStopPosted.load()) return kRefused;
    // Raised before the message is queued: the worker may delete this object as soon as it handles
    // the stop, so no member may be written after that.
    if (id == kzvSEExit || id == kzvSETestScenario || id == kzvSETestGame) mStopPosted = true;
    return mThread->Post(id, reinterpret_cast<void*>(p1), reinterpret_cast<void*>(p2), true, false);
}

long ZVSELoadThread::PostExecuteAction(UIEvent* event)
{
    if (event == nullptr) return kRefused;
    // Taken before posting, since the worker may handle the message and drop this reference before
    // Post returns. A refused post never reaches the worker, so the reference is dropped here
    // instead.
    event->Reference();
    const long result = Post(kzvSEExecuteAction, reinterpret_cast<uintptr_t>(event), 0);
    if (result == kRefused) event->Dereference();
    return result;
}

long ZVSELoadThread::PostQueueAction(ZVAction* action)
{
    if (action == nullptr) return kRefused;
    action->Reference();
    const long result = Post(kzvSEQueueAction, reinterpret_cast<uintptr_t>(action), 0);
    if (result == kRefused) action->Dereference();
    return result;
}

void ZVSELoadThread::Abandon()
{
    mStopPosted = true;
    // The loop tests this between messages, so a job already in progress is finished first.
    mStop = true;
}

uint32_t ZVSELoadThread::Main(void* argument)
{
    auto* self = static_cast<ZVSELoadThread*>(argument);
    self->mThreadCreated->Set();
    if (TSThread* thread = TSScheduler::GetCurrentThread()) thread->SetPriority(1);
    UMSetFloatingPointPrecision(kPrecision53);
    // Kept in a local because the thread object is still needed after self has been deleted.
    TSThread* own = self->mThread;
    while (!self->mStop) {
        uint32_t id = 0;
        void* p1 = nullptr;
        void* p2 = nullptr;
        const long received = own->Receive(id, p1, p2);
        // Set again after each receive, so every job starts with the same floating-point
        // precision.
        UMSetFloatingPointPrecision(kPrecision53);
        if (received == 0)
            self->ProcessMessage(id, reinterpret_cast<uintptr_t>(p1), reinterpret_cast<uintptr_t>(p2));
        TSThread::Yield(1);
    }
    // The event is reached through a member, so it has to go before the object does.
    TSScheduler::DestroyEvent(self->mThreadCreated);
    delete self;
    // The thread object goes last: nothing of the worker is read after it.
    TSScheduler::DestroyThread(own);
    --sLive;
    return 0;
}

void ZVSELoadThread::ProcessMessage(uint32_t id, uintptr_t p1, uintptr_t p2)
{
    switch (id) {
    case kzvSEExit:
        if (gUserInterface != nullptr) gUserInterface->PostLeaveScenarioEditor();
        mStop = true;
        break;
    case kzvSETestScenario:
        if (gUserInterface != nullptr) gUserInterface->PostSaveAndTestScenario();
        mStop = true;
        break;
    case kzvSETestGame:
        if (gUserInterface != nullptr) gUserInterface->PostTestScenario();
        mStop = true;
        break;
    case kzvSELoadUnitClass:
        // The id went through an unsigned integer; the cast restores its sign, so -1 comes back as
        // -1.
        LoadUnitClass(static_cast<int32_t>(p1), static_cast<uint32_t>(p2));
        break;
    case kzvSELoadTerrainType:
    case kzvSEUnloadTerrainType:
        LoadTerrainType(static_cast<uint32_t>(p1), id == kzvSEUnloadTerrainType);
        break;
    case kzvSEExecuteAction: {
        auto* event = reinterpret_cast<UIEvent*>(p1);
        {
            // This scope ends before the event is passed on, so the write lock covers just the
            // deletions.
            WriteHold write;
            gWorld.DeletePendingObjects();
        }
        if (event != nullptr) {
            if (gUserInterface != nullptr) gUserInterface->PostExecuteAction(event, nullptr);
            // Balances the reference taken in PostExecuteAction, and is dropped even when there is
            // no user interface to take the event.
            event->Dereference();
        }
        break;
    }
    case kzvSEQueueAction: {
        auto* action = reinterpret_cast<ZVAction*>(p1);
        if (action != nullptr) {
            if (gUserInterface != nullptr) gUserInterface->PostQueueActionWhilePaused(action);
            action->Dereference();
        }
        break;
    }
    default:
        break;
    }
}

void ZVSELoadThread::LoadUnitClass(int32_t classId, uint32_t player)
{
    ReadHold read;
    ZVUnitClass* unitClass = ZVGetUnitClass(classId);
    auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(player));
    if (unitClass == nullptr || owner == nullptr) return;
    // Stays empty when there are no resources or no format string, and queuing an empty text hides
    // the label.
    UWideString text;
    if (gResource != nullptr) {
        const UWideString format = ZVScreenText(kUnitLoadingText);
        if (format.GetLength() != 0) {
            UWideString name;
            unitClass->GetFullName(name);
            UWideString number;
            sprintf(number, "%u", player);
            text = ZVFormatText(format, {name, number});
        }
    }
    QueueLoadText(text);
    owner->AcquireUnitClassMedia(classId);
    // The preview is made between acquire and release, so the class's media are held while the
    // callback runs. It is skipped when the user has moved to another page since the request was
    // posted.
    if (mEditor != nullptr && sCreatePlacementPreview && mEditor->GetCurrentPage() == mEditor->GetUnitPage())
        sCreatePlacementPreview(*mEditor, classId, player);
    owner->ReleaseUnitClassMedia(classId);
    QueueLoadText(UWideString());
}

void ZVSELoadThread::LoadTerrainType(uint32_t index, bool unload)
{
    ReadHold read;
    auto* owner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(0));
    ZVTerrainEntry entry;
    if (!ZVTerrainTable::GetTerrain(index, entry) || gWorld.GetMap() == nullptr) return;
    // Load and unload share this test and the same null-class check, so what one acquires the
    // other releases. Terrain of kCliffKind, or a world without a player 0 of the right type,
    // handles the terrain alone.
    const bool withClasses = entry.mKind != kCliffKind && owner != nullptr;
    if (!unload) {
        UWideString name;
        UWideString text;
        if (gResource != nullptr && ZVTerrainTable::GetName(index, *gResource, name))
            text = ZVFormatText(ZVScreenText(kTerrainLoadingText), {name});
        QueueLoadText(text);
        ZVTerrainTable::Load(index);
        if (withClasses)
            for (int32_t id : entry.mDecorations) {
                if (ZVGetUnitClass(id) == nullptr) continue;
                owner->AcquireUnitClassMedia(id);
                owner->AcquireUnitClassData(id);
            }
        QueueLoadText(UWideString());
        return;
    }
    // Unloading shows no text and mirrors the load: the terrain first, then one release of media
    // and data for each class.
    ZVTerrainTable::Unload(index);
    if (withClasses)
        for (int32_t id : entry.mDecorations) {
            if (ZVGetUnitClass(id) == nullptr) continue;
            owner->ReleaseUnitClassMedia(id);
            owner->ReleaseUnitClassData(id);
        }
}
