#pragma once
// A deferred command of the user interface: reference-counted (born with one
// reference), executed later on the interface thread, and, when made
// undoable, kept in the undo history with its reverse step.

#include <cstdint>

#include "corvane/util/UReferenceCounter.h"

class ZVAction : public UReferenceCounter {
public:
    explicit ZVAction(bool undoable) : mUndoable(undoable) {}

    virtual long Execute() = 0;
    // The reverse step that undo runs; nothing by default.
    virtual long Reverse() { return 0; }

    bool IsUndoable() const { return mUndoable; }
    // Asked after each execution: an action whose work goes on (a search
    // that is not over) runs again in the next pass of the queue, a step a
    // frame, so that the interface keeps turning between its steps. Never
    // for an undoable action.
    virtual bool RunsAgain() const { return false; }

    // A hand-over that pauses the drawing until the action has done its
    // work (the editor's quick load) counts its hold here; the action gives
    // each one back through TakeRenderingHold, the drawing resuming once
    // every hold is back.
    void AddRenderingHold() { ++mRenderingHolds; }
    // True, and one hold less, when the action holds the drawing: the caller
    // then resumes it once.
    bool TakeRenderingHold()
    {
        if (mRenderingHolds == 0) return false;
        --mRenderingHolds;
        return true;
    }
    uint32_t GetRenderingHolds() const { return mRenderingHolds; }

protected:
    ~ZVAction() override = default;

private:
    bool mUndoable;
    uint32_t mRenderingHolds = 0;
};
