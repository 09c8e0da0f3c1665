#pragma once
// Fast selection on this machine: a selection command the local user sends
// is applied at once to the local player's fast-selection group, ahead of
// the lock-step, so that the panels answer the click before the command
// comes back. The lock-step selection changes only when the simulation
// executes the echoed command; the fast-selection group then follows it.
//
// Lock order: the world's write lock, then the communications object's
// selection lock, then the simulation's. The sender takes the world lock
// before it stamps the message (ZVFastSelectionHold), and the stamping
// applies the command under the selection lock.

class NEMessage;
class TSReadWriteLock;
class ZVMessage;
class ZVWorldExecution;

// Holds the world write lock while a selection command is stamped and
// applied; nothing for any other message. The sender must hold no world
// lock of its own.
class ZVFastSelectionHold {
public:
    explicit ZVFastSelectionHold(const NEMessage* message);
    ~ZVFastSelectionHold();
    ZVFastSelectionHold(const ZVFastSelectionHold&) = delete;
    ZVFastSelectionHold& operator=(const ZVFastSelectionHold&) = delete;

private:
    TSReadWriteLock* mLock = nullptr;
};

// Runs the stamped selection command on the sender's fast-selection group
// (ZVPlayer::ExecuteLocally) through the session's execution. Only for the
// local player's own command, and only when the command may execute; the
// caller holds the world write lock.
void ZVApplyFastSelection(ZVWorldExecution& execution, ZVMessage& message);
// The same through the session of play (nothing without one).
void ZVApplyFastSelection(ZVMessage& message);

// The execution keeps each player's fast-selection group in step: a
// command issued against a lost selection empties both, and the echo of the
// last command applied at once makes it a copy of the lock-step selection.
void ZVInstallSelectionFollowing(ZVWorldExecution& execution);
