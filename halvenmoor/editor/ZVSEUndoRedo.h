#pragma once
// The editor's Undo and Redo buttons: each click queues the button's own
// action, which steps the user-interface object's action history back or
// forward (7 when there is nothing to step).

#include "corvane/ui/UIButton.h"
#include "halvenmoor/uishell/ZVAction.h"

class ZVAUndo : public ZVAction {
public:
    ZVAUndo() : ZVAction(false) {}
    long Execute() override;
};

class ZVARedo : public ZVAction {
public:
    ZVARedo() : ZVAction(false) {}
    long Execute() override;
};

// A plain button whose release queues its action (one reference owned).
class ZVUIFSEHistoryButton : public UIButton {
public:
    ZVUIFSEHistoryButton(unsigned long id, const GE2DPoint& origin, unsigned long width, unsigned long height,
                         UIForm* form, unsigned long index, ZVAction* action);
    ~ZVUIFSEHistoryButton() override;
    void ButtonUp() override;
    ZVAction* GetAction() const { return mAction; }

private:
    ZVAction* mAction;
};

class ZVUIFSEUndo : public ZVUIFSEHistoryButton {
public:
    ZVUIFSEUndo(unsigned long id, const GE2DPoint& origin, unsigned long width, unsigned long height, UIForm* form,
                unsigned long index)
        : ZVUIFSEHistoryButton(id, origin, width, height, form, index, new ZVAUndo)
    {
    }
};

class ZVUIFSERedo : public ZVUIFSEHistoryButton {
public:
    ZVUIFSERedo(unsigned long id, const GE2DPoint& origin, unsigned long width, unsigned long height, UIForm* form,
                unsigned long index)
        : ZVUIFSEHistoryButton(id, origin, width, height, form, index, new ZVARedo)
    {
    }
};
