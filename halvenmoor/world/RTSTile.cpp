/*
 * Keeps a tile's visibility counters, its sorted unit list and its file record. Counter changes go
 * through GetCell and SetCell, which work on one half of a word shared by two slots, so a write to
 * one slot must carry its neighbour's bits along. They use mVisibilityCounts unchecked:
 * SetVisibilityCounts has to supply storage first. Load, Save and Dump stop at the first file call
 * that fails and return its code, 0 meaning success.
 */
#include "halvenmoor/world/RTSTile.h"

#include <cstdio>
#include <cstring>

#include "corvane/file/FSFile.h"
#include "halvenmoor/units/RTSUnit.h"

namespace {

long WriteText(FSFile& file, const char* text)
{
    unsigned long written = 0;
    const unsigned long length = static_cast<unsigned long>(std::strlen(text));
    return file.Write(text, length, written);
}

} // namespace

uint16_t RTSTile::GetCell(uint32_t slot) const
{
    const uint32_t word = mVisibilityCounts[slot / 2];
    return static_cast<uint16_t>(slot % 2 == 0 ? word & 0xffff : word >> 16);
}

void RTSTile::SetCell(uint32_t slot, uint16_t cell)
{
    uint32_t& word = mVisibilityCounts[slot / 2];
    if (slot % 2 == 0)
        word = (word & 0xffff0000u) | cell;
    else
        word = (word & 0x0000ffffu) | (uint32_t(cell) << 16);
}

void RTSTile::SetVisibilityCount(uint16_t value, uint32_t slot)
{
    // Only the low 12 bits of the value are taken and the cell's top 4 are kept: 0xA003 set to 5
    // becomes 0xA005.
    SetCell(slot, static_cast<uint16_t>((GetCell(slot) & ~kCounterMask) | (value & kCounterMask)));
}

void RTSTile::AddSight(uint32_t slot)
{
    const uint16_t count = GetVisibilityCount(slot);
    // The first source has to skip 1, which means explored without sight: 0 and 1 both go to 2,
    // then 2 goes to 3.
    SetVisibilityCount(count > 0 ? uint16_t(count + 1) : uint16_t(2), slot);
}

void RTSTile::RemoveSight(uint32_t slot)
{
    const uint16_t count = GetVisibilityCount(slot);
    // Stops at 1, so an explored tile never falls back to unseen, and a removal without a matching
    // AddSight changes nothing.
    if (count > 1) SetVisibilityCount(uint16_t(count - 1), slot);
}

void RTSTile::AddSight(const RTSPlayer* player) { AddSight(RTSPlayerSlot(player)); }
void RTSTile::RemoveSight(const RTSPlayer* player) { RemoveSight(RTSPlayerSlot(player)); }
void RTSTile::SetVisibilityCount(uint16_t value, const RTSPlayer* player)
{
    SetVisibilityCount(value, RTSPlayerSlot(player));
}

uint32_t RTSTile::GetChecksum(uint32_t playerCount) const
{
    uint32_t sum = mTerrainKind;
    for (uint32_t p = 0; p < playerCount; ++p) sum += GetVisibilityCount(p);
    return sum;
}

long RTSTile::Load(uint32_t, uint32_t, FSFile& file, uint32_t playerCount)
{
    unsigned int kind = 0;
    long result = file.Read(kind);
    if (result != 0) return result;
    // Stored before the cells are read, so a failure further on leaves the tile partly loaded.
    mTerrainKind = kind;
    // Rounded up to whole words: 5 players take 3, and the cell storage must have room for all of
    // them.
    for (uint32_t w = 0; w < (playerCount + 1) / 2; ++w) {
        unsigned int word = 0;
        result = file.Read(word);
        if (result != 0) return result;
        mVisibilityCounts[w] = word;
    }
    return 0;
}

long RTSTile::Save(FSFile& file, uint32_t playerCount) const
{
    long result = file.Write(static_cast<unsigned int>(mTerrainKind));
    for (uint32_t w = 0; result == 0 && w < (playerCount + 1) / 2; ++w) {
        // A map of more slots than the file holds (the scenario editor's
        // world holds every slot) keeps cells of the next slot there.
        const bool half = playerCount % 2 != 0 && w == playerCount / 2;
        // With 5 players, word 2 holds slot 4 in its low half; the high half, slot 5, is written
        // as 0.
        result = file.Write(static_cast<unsigned int>(half ? mVisibilityCounts[w] & 0xffffu : mVisibilityCounts[w]));
    }
    return result;
}

long RTSTile::Dump(FSFile& file, uint32_t playerCount) const
{
    char line[96];
    long result = 0;
    for (uint32_t p = 0; result == 0 && p < playerCount; ++p) {
        std::snprintf(line, sizeof line, "Tile Vis Count For Player %d has a value of %d\n", int(p),
                      int(GetVisibilityCount(p)));
        result = WriteText(file, line);
    }
    if (result != 0) return result;
    std::snprintf(line, sizeof line, "Tile Terrain Type has value %d\n", int(mTerrainKind));
    return WriteText(file, line);
}

void RTSTile::SetTerrainKind(uint32_t kind, int32_t, int32_t, RTSMap*) { mTerrainKind = kind; }

void RTSTile::FreeListNode(RTSTUnitList* node) { delete node; }

// Walks by the address of each link, so the head and the middle of the list need no separate
// cases: adding id 7 to 9, 5, 2 gives 9, 7, 5, 2. A unit already listed gets a second node.
void RTSTile::AddUnit(RTSUnit* unit)
{
    const uint32_t id = unit->GetID();
    RTSTUnitList** link = &mUnitList;
    while (*link != nullptr && (*link)->mUnit != nullptr && (*link)->mUnit->GetID() > id) link = &(*link)->mNext;
    *link = NewListNode(unit, *link);
}

void RTSTile::RemoveUnit(RTSUnit* unit)
{
    RTSTUnitList** link = &mUnitList;
    while (*link != nullptr && (*link)->mUnit != unit) link = &(*link)->mNext;
    if (*link == nullptr) return;
    RTSTUnitList* node = *link;
    *link = node->mNext;
    // Freed after it is unlinked, and through the virtual call that pairs with NewListNode, so a
    // derived tile can release what its nodes hold.
    FreeListNode(node);
}

void RTSTile::ClearUnits()
{
    RTSTUnitList* node = mUnitList;
    // The list is emptied before any node is freed, so code run by FreeListNode finds no dying
    // nodes on this tile.
    mUnitList = nullptr;
    while (node != nullptr) {
        RTSTUnitList* next = node->mNext;
        FreeListNode(node);
        node = next;
    }
}

bool RTSTile::ContainsUnit(const RTSUnit* unit) const
{
    for (const RTSTUnitList* node = mUnitList; node != nullptr; node = node->mNext)
        if (node->mUnit == unit) return true;
    return false;
}
