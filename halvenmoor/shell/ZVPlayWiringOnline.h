#pragma once
// The online service's glue in real play: what it tells the shell (web
// pages through the desktop's opener, whether a game runs). The online
// screens add their own answers to the rest.

class ZVUserInterface;

void ZVInstallPlayWiringOnline(ZVUserInterface& ui);
void ZVRemovePlayWiringOnline();
