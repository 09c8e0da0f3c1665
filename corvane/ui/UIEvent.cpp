/*
 * Counts initialisations of an event, attaches events from two table files to their owners, and
 * supplies the timed and mouse-wheel events. Both loaders decode records the same way and differ
 * in how they look up the owner, so controls-table entries and forms must exist before their
 * events are read.
 */
#include "corvane/ui/UIEvent.h"

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITableReader.h"

// The hook runs on the first call only. If it fails the count stays 0, so a later call tries
// again.
long UIEvent::Initialize()
{
    if (mInitializeCount == 0) {
        const long result = InitializeEvent();
        if (result != 0) return result;
    }
    ++mInitializeCount;
    return 0;
}

long UIEvent::Uninitialize()
{
    if (mInitializeCount == 0) return 0;
    // The count drops only after the hook succeeds; on failure it stays at 1 and the event still
    // counts as initialised.
    if (mInitializeCount == 1) {
        const long result = UninitializeEvent();
        if (result != 0) return result;
    }
    --mInitializeCount;
    return 0;
}

namespace {
struct EventRecord {
    int32_t eventId;
    uint32_t owner;
    uint32_t kind;
};

EventRecord Decode(const uint8_t* record)
{
    // The last field starts at 112 and takes four bytes, ending exactly at the record size of 116.
    return {UIReadInt32(record + 104), UIReadUInt32(record + 108), UIReadUInt32(record + 112)};
}
} // namespace

long UIEvent::CreateControlEvents(FSFileSpec& file)
{
    return UIReadTable(file, kRecordSize, [](uint32_t, const uint8_t* bytes) {
        const EventRecord record = Decode(bytes);
        // The id is read as signed so that a negative one can mark a record to skip, before the
        // cast makes it unsigned.
        if (record.eventId < 0) return;
        UIControlsTable* entry = UIControlsTable::GetUIControlsTable(record.owner);
        if (entry != nullptr) entry->AddEvent({static_cast<uint32_t>(record.eventId), record.kind});
    });
}

long UIEvent::CreateFormEvents(FSFileSpec& file, UIManager* manager)
{
    return UIReadTable(file, kRecordSize, [manager](uint32_t, const uint8_t* bytes) {
        const EventRecord record = Decode(bytes);
        if (record.eventId < 0 || manager == nullptr) return;
        UIForm* form = manager->GetFormByID(record.owner);
        if (form != nullptr) form->AddEvent({static_cast<uint32_t>(record.eventId), record.kind});
    });
}

UIEPolledEvent::UIEPolledEvent(unsigned long delay) : mTimer(std::make_unique<TMPoll>(static_cast<uint32_t>(delay), 0, false))
{
    mTimer->Start();
}

UIEPolledEvent::~UIEPolledEvent()
{
    if (mTimer) mTimer->Stop();
}

long UIEPolledEvent::ProcessEvent(UIForm* form, UIEntity* entity)
{
    // Until the timer has counted a period this reports success without running the action, so the
    // event can be processed repeatedly.
    if (mTimer->Poll() == 0) return 0;
    return ProcessPolledEvent(form, entity);
}

long UIEMouseWheelScroll::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    UIControl* control = form->GetMouseOverControl();
    if (control != nullptr) control->MouseWheelTurned(UIManager::GetMouseWheelScrollAmount());
    return 0;
}

void UISetHeldEvent(UIEvent*& place, UIEvent* event)
{
    if (place != nullptr) {
        UIEvent* old = place;
        // The slot is emptied first, so teardown code that looks at it finds null. Uninitialising
        // comes before the dereference because that may destroy the event.
        place = nullptr;
        old->Uninitialize();
        old->Dereference();
    }
    place = event;
    if (event != nullptr) {
        event->Reference();
        event->Initialize();
    }
}
