/*
 * Declares adapters that let the toolkit query keyboard and mouse entities through its own
 * interfaces, without including the device headers.
 */
#pragma once
// The keyboard and the mouse as the user-interface toolkit reads them: thin
// views over gISKeyboard and gISMouse to hand to UISetKeyboard and UISetMouse.
#include <memory>

#include "corvane/ui/UIInput.h"

class ISEntity;
class ISKeyboard;
class ISMouse;

class ISToolkitEntity : public UIInputEntity {
public:
    explicit ISToolkitEntity(ISEntity* entity) : mEntity(entity) {}
    long GetValue() const override;
    bool JustPressed() const override;
    bool JustUnpressed() const override;
    bool JustDoublePressed() const override;

private:
    // Not owned. ISMouse deletes its entities in its destructor, so their wrappers must not be
    // used after that.
    ISEntity* mEntity;
};

class ISToolkitKeyboard : public UIKeyboardDevice {
public:
    explicit ISToolkitKeyboard(ISKeyboard* keyboard);
    ~ISToolkitKeyboard() override;
    UIInputEntity* GetEntity(unsigned long code) override;
    long ProcessHotKeyEvents(const UIHotKeyMapList& maps, bool keyboardCaptured) override;
    bool GetFiredHotKeyEvent() const override;
    void Suspend() override;
    void Resume() override;
    void SetRecomputeCurrentKeyState() override;

private:
    ISKeyboard* mKeyboard;
    // Indexed by scan code; a slot stays null for a code without a key.
    std::unique_ptr<ISToolkitEntity> mEntities[256];
};

class ISToolkitMouse : public UIMouseDevice {
public:
    explicit ISToolkitMouse(ISMouse* mouse);
    ~ISToolkitMouse() override;
    UIInputEntity* GetEntity(unsigned long index) override;
    bool GetShouldUpdate() const override;

private:
    ISMouse* mMouse;
    // Same order as ISMouse::GetEntity: 0 to 2 are the axes, 3 to 6 the buttons.
    std::unique_ptr<ISToolkitEntity> mEntities[7];
};
