#pragma once
// Fast selection on this machine: a selection command the local user sends
// is applied to the local player's fast-selection group ahead of the
// lock-step, so that the panels answer the click before the command comes
// back. The lock-step selection changes only when the simulation executes
// the echoed command; the fast-selection group then follows it.
//
// Locks: the communications object stamps the command under its selection
// lock, on whatever thread sends it, and that thread may already hold the
// world lock (the interface runs its actions under the write lock and its
// events under the read lock). So the stamping step only queues a copy of
// the command; the interface applies it at its next action pass, under the
// world write lock and without the selection lock, in the order the
// simulation takes them (world, then the simulation's selection sequence).

class ZVMessage;
class ZVWorldExecution;

// Runs the selection command on the sender's fast-selection group
// (ZVPlayer::ExecuteLocally) through the execution. Only for the local
// player's own command, and only when the command may execute; the caller
// holds the world write lock.
void ZVApplyFastSelection(ZVWorldExecution& execution, ZVMessage& message);

// A copy of a stamped command (header, fields and selection number) with
// one reference for the caller; null when it does not survive its wire form.
ZVMessage* ZVCopySelectionCommand(const ZVMessage& message);

// The stamping step's hook: a copy of the command is queued on the
// interface's actions, which apply it through the session of play.
// Nothing without an interface or a session.
void ZVQueueFastSelection(const ZVMessage& message);

// The execution keeps each player's fast-selection group in step: a
// command issued against a lost selection empties both, and the echo of the
// last command applied at once makes it a copy of the lock-step selection.
void ZVInstallSelectionFollowing(ZVWorldExecution& execution);
