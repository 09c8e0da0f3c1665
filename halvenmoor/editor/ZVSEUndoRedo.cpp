/*
 * Forwards two actions to the user-interface object's undo and redo, and queues a button's action
 * when that button is released. The button takes over the reference it is given and drops it on
 * destruction; a missing user interface counts as nothing to step.
 */
#include "halvenmoor/editor/ZVSEUndoRedo.h"

#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace {
constexpr long kNothingToStep = 7;
}

long ZVAUndo::Execute() { return gUserInterface != nullptr ? gUserInterface->Undo() : kNothingToStep; }

long ZVARedo::Execute() { return gUserInterface != nullptr ? gUserInterface->Redo() : kNothingToStep; }

// Rectangle edges are inclusive, hence the minus one: 30 wide at x 100 ends at 129.
ZVUIFSEHistoryButton::ZVUIFSEHistoryButton(unsigned long id, const GE2DPoint& origin, unsigned long width,
                                           unsigned long height, UIForm* form, unsigned long index, ZVAction* action)
    : UIButton(id, nullptr, nullptr, nullptr,
               GERectangle(origin.GetX(), origin.GetY(), origin.GetX() + static_cast<float>(width) - 1.0f,
                           origin.GetY() + static_cast<float>(height) - 1.0f),
               form, index, 0, 0, 0, false),
      mAction(action)
{
}

ZVUIFSEHistoryButton::~ZVUIFSEHistoryButton()
{
    if (mAction != nullptr) mAction->Dereference();
}

void ZVUIFSEHistoryButton::ButtonUp()
{
    if (mAction != nullptr) ZVActionQueue::Add(mAction);
    UIButton::ButtonUp();
}
