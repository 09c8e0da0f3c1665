// The Undo and Redo buttons: each release queues the button's own action,
// which steps the interface's history (7 when there is nothing to step).

#include "EditorFixture.h"
#include "halvenmoor/editor/ZVSEUndoRedo.h"

namespace {

using UndoRedoTest = EditorFixture;

// An undoable edit that counts its runs and reversals.
class CountedEdit : public ZVAction {
public:
    // Passing true makes the action undoable, so running it from the queue adds a step to the
    // history.
    CountedEdit() : ZVAction(true) {}
    long Execute() override
    {
        ++mRuns;
        return 0;
    }
    long Reverse() override
    {
        ++mReversals;
        return 0;
    }
    int mRuns = 0, mReversals = 0;
};

TEST_F(UndoRedoTest, EmptyHistoryGivesSevenAndTheSameActionIsQueuedEachClick)
{
    auto* undo = dynamic_cast<ZVUIFSEUndo*>(editor->GetControlById(kzvSEUndoButton));
    auto* redo = dynamic_cast<ZVUIFSERedo*>(editor->GetControlById(kzvSERedoButton));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->GetAction()->Execute(), 7);
    EXPECT_EQ(redo->GetAction()->Execute(), 7);
    // The count is taken as a baseline because the editor already holds references. Two clicks
    // queue the same object twice, each entry adding one reference that is given back once the
    // queue has run.
    const unsigned long references = undo->GetAction()->GetReferenceCount();
    undo->ButtonUp();
    undo->ButtonUp();
    EXPECT_EQ(ui->GetActionCount(), 2u);
    EXPECT_EQ(undo->GetAction()->GetReferenceCount(), references + 2);
    ui->ExecuteActions();
    EXPECT_EQ(ui->GetActionCount(), 0u);
    EXPECT_EQ(undo->GetAction()->GetReferenceCount(), references);
    // Neither button's action enters the history.
    EXPECT_EQ(ui->GetUndoCount(), 0u);
    EXPECT_EQ(ui->GetRedoCount(), 0u);
}

TEST_F(UndoRedoTest, AnUndoableEditIsSteppedBackAndForth)
{
    // The test keeps its own reference until the Dereference at the end, so the counters can be
    // read while the history also holds the edit.
    auto* edit = new CountedEdit;
    ui->AddAction(edit);
    ui->ExecuteActions();
    ASSERT_EQ(edit->mRuns, 1);
    ASSERT_EQ(ui->GetUndoCount(), 1u);
    auto* undo = dynamic_cast<ZVUIFSEUndo*>(editor->GetControlById(kzvSEUndoButton));
    auto* redo = dynamic_cast<ZVUIFSERedo*>(editor->GetControlById(kzvSERedoButton));
    EXPECT_EQ(undo->GetAction()->Execute(), 0);
    EXPECT_EQ(edit->mReversals, 1);
    EXPECT_EQ(ui->GetRedoCount(), 1u);
    // The single step is already undone, so a second undo finds nothing and leaves the redo step
    // in place.
    EXPECT_EQ(undo->GetAction()->Execute(), 7);
    EXPECT_EQ(redo->GetAction()->Execute(), 0);
    // Redo calls Execute again, which brings the runs from 1 to 2.
    EXPECT_EQ(edit->mRuns, 2);
    EXPECT_EQ(ui->GetUndoCount(), 1u);
    edit->Dereference();
}

} // namespace
