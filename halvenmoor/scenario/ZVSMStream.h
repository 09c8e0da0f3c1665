#pragma once
// What the scenario records share: their stored forms go through one field
// visit (ZVArchive) that this file bridges to a stream, and their references
// to other scenario elements (positions in the manager's lists) follow one
// renumbering rule when the lists change.

#include <cstdint>
#include <functional>
#include <map>

#include "halvenmoor/units/ZVArchive.h"

class FSFile;

// A deleted element in a Replace notification, and a reference to nothing.
inline constexpr uint32_t kzvSMNone = 0xFFFFFFFFu;
// The longest text a scenario record keeps (bytes).
inline constexpr uint32_t kzvSMMaxTextBytes = 1u << 20;
// The smallest stored text: its count and the two closing zero bytes.
inline constexpr uint32_t kzvSMSmallestText = 6;
// A damaged scenario record (a count beyond the bytes left, a reference
// beyond its list, a text that does not fit).
inline constexpr long kzvSMDamaged = 10;

// Old-to-new positions after an insertion, a sort or a reorder.
using ZVSMIndexTable = std::map<uint32_t, uint32_t>;

// The swap of elements a and b, or the deletion of a (b = kzvSMNone): a
// reference to a becomes b (0 when a went), one to b becomes a, and after a
// deletion the references behind a move down by one.
uint32_t ZVSMReplaceIndex(uint32_t r, uint32_t a, uint32_t b);
inline void ZVSMReplace(uint32_t& r, uint32_t a, uint32_t b) { r = ZVSMReplaceIndex(r, a, b); }
// A reference through the table; one the table lacks becomes 0.
inline void ZVSMRemap(uint32_t& r, const ZVSMIndexTable& table)
{
    const auto it = table.find(r);
    r = it != table.end() ? it->second : 0;
}

// The bytes a stream still holds after its position (no bound when the
// stream cannot tell).
uint64_t ZVSMBytesLeft(FSFile& file);

// Writes what a visit over a writer gives; reads the rest of the stream
// through a visit over a reader and leaves the stream behind what it took.
// A visit that fails on reading gives kzvSMDamaged; a failed read of the
// stream gives its own code.
long ZVSMSaveVisited(FSFile& file, const std::function<long(ZVArchive&)>& visit);
long ZVSMLoadVisited(FSFile& file, const std::function<long(ZVArchive&)>& visit);

// A count of stored items, each at least minBytes long, bounded by the bytes
// the reader still holds (and by max).
inline bool ZVSMCount(ZVArchive& a, const char* name, uint32_t& count, uint32_t minBytes, uint32_t max = 0x00FFFFFFu)
{
    return a.Count(name, count, max, minBytes);
}
inline void ZVSMText(ZVArchive& a, const char* name, UWideString& text) { a.Text(name, text, kzvSMMaxTextBytes); }
// A byte flag stored as it is (any value is kept).
inline void ZVSMByte(ZVArchive& a, const char* name, uint8_t& value) { a.U8(name, value); }
