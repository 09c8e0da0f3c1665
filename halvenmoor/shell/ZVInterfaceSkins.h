#pragma once
// The loading of the interface skin table (hud/ZVInterfaceSkinTable.h). The
// table is not a start-up task: the screen start-up loads it after the
// interface tables.

#include <string>

#include "halvenmoor/hud/ZVInterfaceSkinTable.h"

// Finds the table's file on the data path and loads it: 0, or the finder's or
// the table's result (the table then keeps what it held; error says why).
long ZVLoadInterfaceSkins(std::string& error);
