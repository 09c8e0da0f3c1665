#pragma once
// The calamity table's answers to the orders, the auto-cast handlers and
// the messages: which calamity an ability or a research node starts (a node
// of sub-kind 41 names it by its item value), its kind, and the class's own
// cast test; and the rubble a calamity leaves on a mine's deposit (the
// world's amount by unit id). The game session installs them when it is made and takes them
// out when it ends.

class ZVWorldExecution;

void ZVInstallCalamityHooks(ZVWorldExecution& execution);
void ZVRemoveCalamityHooks();
