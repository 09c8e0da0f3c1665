#pragma once
// The groups' automatic path requests served by the path manager: a group's
// request stands for one sub-sector route search of gPathManager and takes
// the route over (sub-sector centres, start first) once the search is done.
// Simulation thread only.

class ZVPathManager;

// Groups ask the manager for their routes (and cancel them there).
void ZVInstallGroupPathRequests(ZVPathManager& manager);
// Groups make no route requests again.
void ZVRemoveGroupPathRequests();
