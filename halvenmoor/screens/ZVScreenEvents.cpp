/*
 * Holds the small helpers that the screens' events call. The slider conversions and the file name
 * check depend only on their arguments, while forms, texts and messages go through gUIManager and
 * gResource and come back null, empty or not shown when those are unset. The binding functions all
 * end in Bind, which settles who owns the event. The hold classes lock when built and unlock when
 * destroyed.
 */
#include "halvenmoor/screens/ZVScreenEvents.h"

#include <string>

#include "halvenmoor/uishell/ZVNetworkSession.h"

#include <cstring>

#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/uishell/ZVUIManager.h"

extern UResourceFile* gResource;

// An unknown level becomes 1, which lies outside the three stops and reads back as level 0.
int32_t ZVDifficultyLevelToSlider(int32_t level)
{
    switch (level) {
    case 0: return 3;
    case 1: return 6;
    case 2: return 9;
    default: return 1;
    }
}

// Splits the slider into bands around the stops 3, 6 and 9: up to 4 is level 0, 5 to 7 is level 1
// and 8 upwards is level 2.
int32_t ZVDifficultySliderToLevel(int32_t value)
{
    if (value <= 4) return 0;
    return value <= 7 ? 1 : 2;
}

namespace {

// Binds through the slot setter, then drops the maker's reference.
template <class Setter>
void Bind(UIEvent* event, Setter&& setter, bool haveOwner)
{
    // A new event comes with one reference; the slot makes it two and the Dereference leaves the
    // slot's one. Without an owner the count drops to zero, so a caller must not use the event
    // after binding it. A null event still reaches the setter and so empties the slot.
    if (haveOwner) setter(event);
    if (event != nullptr) event->Dereference();
}

} // namespace

void ZVBindFormOpenEvent(UIForm* form, UIEvent* event)
{
    Bind(event, [form](UIEvent* e) { form->SetFormOpenEvent(e); }, form != nullptr);
}

void ZVBindFormCloseEvent(UIForm* form, UIEvent* event)
{
    Bind(event, [form](UIEvent* e) { form->SetFormCloseEvent(e); }, form != nullptr);
}

void ZVBindFormActivateEvent(UIForm* form, UIEvent* event)
{
    Bind(event, [form](UIEvent* e) { form->SetFormActivateEvent(e); }, form != nullptr);
}

void ZVBindFormUpdateEvent(UIForm* form, UIEvent* event)
{
    Bind(event, [form](UIEvent* e) { form->SetFormUpdateEvent(e); }, form != nullptr);
}

void ZVBindTrigger(UIControl* control, unsigned long trigger, UIEvent* event)
{
    Bind(event, [control, trigger](UIEvent* e) { control->SetTriggerEvent(trigger, e); }, control != nullptr);
}

void ZVBindControlTrigger(UIForm* form, unsigned long index, unsigned long trigger, UIEvent* event)
{
    // A missing form or control is passed on as null and not returned on early, so that the event
    // is still released.
    ZVBindTrigger(form != nullptr ? form->GetControl(index) : nullptr, trigger, event);
}

UIForm* ZVGetForm(UIManager* manager, unsigned long id)
{
    return manager != nullptr ? manager->GetFormByID(id) : nullptr;
}

UIForm* ZVGetForm(unsigned long id) { return ZVGetForm(gUIManager, id); }

UWideString ZVScreenText(long id, bool* found)
{
    UWideString text;
    const bool have = gResource != nullptr && gResource->GetString(id, text) == 0;
    if (found != nullptr) *found = have;
    return have ? text : UWideString();
}

UWideString ZVTextNaming(const UWideString& text, const char* name)
{
    // A std::string must not be built from a null pointer, so a null text counts as empty.
    std::string out(static_cast<const char*>(text) != nullptr ? static_cast<const char*>(text) : "");
    const std::string named(name != nullptr ? name : "");
    // With the name "ford", "Delete %s?" gives "Delete ford?" and "Delete" gives "Delete ford". A
    // "%s" within the name itself stays as it is.
    if (const size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, named);
    else
        out += " " + named;
    return UWideString(out.c_str());
}

void ZVShowMessage(const UWideString& text, void (*ok)(void*), void* data)
{
    // Without a UI manager nothing is shown and ok is not called, so no step that must happen may
    // depend on it.
    if (gUIManager != nullptr) gUIManager->OpenErrorForm(text, 2, data, ok, true, nullptr);
}

bool ZVValidateName(const UWideString& name, bool isPlayerName, UWideString& error)
{
    // One rule for every name a player types: the network session's.
    return ZVValidateSessionName(name, isPlayerName, error, gResource);
}

bool ZVIsPlainFileName(const char* name)
{
    if (name == nullptr) return false;
    const size_t length = std::strlen(name);
    // The limit counts bytes, not characters: a name of two-byte characters reaches it at 32.
    if (length == 0 || length > kzvPlainNameLimit) return false;
    if (std::strstr(name, "..") != nullptr) return false;
    for (size_t i = 0; i < length; ++i) {
        // Where char is signed, the bytes of non-ASCII characters are negative and would be
        // refused as control characters.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c == 127 || c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

UWideString ZVLiteralText(const UWideString& text)
{
    std::string out;
    for (const char* p = text; *p != 0; ++p) {
        out += *p;
        if (*p == '/') out += '/';
    }
    return UWideString(out.c_str());
}

ZVReadHold::ZVReadHold(TSReadWriteLock* lock) : mLock(lock)
{
    if (mLock != nullptr) mLock->ReadLock();
}

ZVReadHold::~ZVReadHold()
{
    if (mLock != nullptr) mLock->ReadUnlock();
}

ZVWriteHold::ZVWriteHold(TSReadWriteLock* lock) : mLock(lock)
{
    if (mLock != nullptr) mLock->WriteLock();
}

ZVWriteHold::~ZVWriteHold() { Release(); }

void ZVWriteHold::Release()
{
    if (mLock != nullptr) mLock->WriteUnlock();
    // Clearing the lock lets the destructor call Release again after an early release without
    // unlocking twice.
    mLock = nullptr;
}

ZVScreenServices& ZVGetScreenServices()
{
    // Made at the first call and then shared, so what the program sets through the reference is
    // what every screen later finds.
    static ZVScreenServices services;
    return services;
}
