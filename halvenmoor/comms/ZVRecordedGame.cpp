#include "halvenmoor/comms/ZVRecordedGame.h"

#include "corvane/network/NEMessage.h"
#include "corvane/network/NEWire.h"

std::vector<unsigned char> ZVRecordedGame::EncodeStart(const UWideString& version,
                                                       const std::vector<unsigned char>& savedGame)
{
    const uint32_t versionSize = NEStringExportSize(version);
    const auto savedSize = static_cast<uint32_t>(savedGame.size());
    std::vector<unsigned char> bytes(8 + versionSize + savedSize);
    NEWireWriter out(bytes.data(), static_cast<uint32_t>(bytes.size()));
    out.U32(8 + versionSize + savedSize);
    out.U32(versionSize);
    out.String(version);
    out.Bytes(savedGame.data(), savedSize);
    return bytes;
}

long ZVRecordedGame::Decode(const unsigned char* data, uint32_t size, uint32_t players, Contents& out)
{
    NEWireReader in(data, size);
    uint32_t slotBlock = 0, versionSize = 0;
    if (!in.U32(slotBlock) || !in.U32(versionSize)) return kneMalformed;
    // The version block lies inside the file and holds exactly the text.
    if (versionSize > in.GetRemaining()) return kneMalformed;
    NEWireReader version(in.GetCurrent(), versionSize);
    UWideString text;
    if (!version.String(text) || version.GetRemaining() != 0) return kneMalformed;
    const uint32_t savedStart = 8 + versionSize;
    if (slotBlock < savedStart || slotBlock > size || players > size - slotBlock) return kneMalformed;
    out.mVersion = text;
    out.mSavedGameOffset = savedStart;
    out.mSavedGameSize = slotBlock - savedStart;
    out.mSlots.assign(data + slotBlock, data + slotBlock + players);
    out.mStreamOffset = slotBlock + players;
    return 0;
}
