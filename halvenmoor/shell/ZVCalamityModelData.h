#pragma once
// The model data calamities read of a unit class: the effects the class's
// descriptor attaches to an event key, the first of them with the time its
// effect class runs. The descriptor comes from the session's own table and
// the effect class from its file (through the program's effect cache, or
// one of its own without it), never from what the screen has shown, so
// every machine, with a screen or without, answers alike.

#include <cstdint>

struct ZVModelDataEntry;

bool ZVGetCalamityModelData(int32_t unitClass, uint32_t key, ZVModelDataEntry& out);
// Forgets the effect times read so far (the session's end).
void ZVForgetCalamityModelData();
