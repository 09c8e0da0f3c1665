#pragma once
// Start-up of the network engine: loads the protocol plug-ins.

class FSFileSpec;

// Loads every protocol plug-in (type 'ntwk') of the folder, keeps those that
// are valid on this machine, and arranges for every protocol to be deleted
// at shutdown. 0 when at least one protocol is loaded; 3 when none is; the
// scan's result when the scan failed otherwise (9: no such folder).
// The engine's message types are registered separately, right after
// (NEMessage::RegisterKnownMessages).
long NEInitialize(const FSFileSpec& pluginFolder);

// Deletes every protocol, first in list order (what the shutdown callback does).
void NEDeleteAllProtocols();
