/*
 * Forwards the toolkit's keyboard and mouse calls to the game's devices. Each view wraps the
 * device's entities once, in its constructor, and later lookups hand out those wrappers. A view
 * over a null device answers with null entities, false or kisNotSupported, and its Suspend and
 * Resume do nothing.
 */
#include "corvane/input/ISToolkitDevices.h"

#include "corvane/input/ISKeyboard.h"
#include "corvane/input/ISMouse.h"

long ISToolkitEntity::GetValue() const { return mEntity->GetValue(); }
bool ISToolkitEntity::JustPressed() const { return mEntity->JustPressed(); }
bool ISToolkitEntity::JustUnpressed() const { return mEntity->JustUnpressed(); }
bool ISToolkitEntity::JustDoublePressed() const { return mEntity->JustDoublePressed(); }

ISToolkitKeyboard::ISToolkitKeyboard(ISKeyboard* keyboard) : mKeyboard(keyboard)
{
    for (unsigned long i = 0; i < 256; ++i) {
        ISEntity* e = nullptr;
        // The null check on e is needed besides the result, since the keyboard can answer kisOK
        // for a code that has no key, such as 84.
        if (keyboard && keyboard->GetEntity(i, e) == kisOK && e) mEntities[i] = std::make_unique<ISToolkitEntity>(e);
    }
}

ISToolkitKeyboard::~ISToolkitKeyboard() = default;

UIInputEntity* ISToolkitKeyboard::GetEntity(unsigned long code)
{
    return code < 256 ? mEntities[code].get() : nullptr;
}

long ISToolkitKeyboard::ProcessHotKeyEvents(const UIHotKeyMapList& maps, bool keyboardCaptured)
{
    if (!mKeyboard) return kisNotSupported;
    // The toolkit has its own any-key value, so it is passed along for the search in the toolkit's
    // maps.
    return mKeyboard->ProcessHotKeyEventsIn(maps, keyboardCaptured, UIInputKey::AnyKey());
}

bool ISToolkitKeyboard::GetFiredHotKeyEvent() const { return mKeyboard && mKeyboard->GetFiredHotKeyEvent(); }
void ISToolkitKeyboard::Suspend() { if (mKeyboard) mKeyboard->Suspend(); }
void ISToolkitKeyboard::Resume() { if (mKeyboard) mKeyboard->Resume(); }
void ISToolkitKeyboard::SetRecomputeCurrentKeyState() { if (mKeyboard) mKeyboard->SetRecomputeCurrentKeyState(); }

ISToolkitMouse::ISToolkitMouse(ISMouse* mouse) : mMouse(mouse)
{
    for (unsigned long i = 0; i < 7; ++i) {
        ISEntity* e = nullptr;
        if (mouse && mouse->GetEntity(i, e) == kisOK && e) mEntities[i] = std::make_unique<ISToolkitEntity>(e);
    }
}

ISToolkitMouse::~ISToolkitMouse() = default;

UIInputEntity* ISToolkitMouse::GetEntity(unsigned long index)
{
    return index < 7 ? mEntities[index].get() : nullptr;
}

bool ISToolkitMouse::GetShouldUpdate() const { return mMouse && mMouse->GetShouldUpdate(); }
