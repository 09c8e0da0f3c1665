/*
 * Moves the pair to and from a file as two 4-byte transfers, remembering the start so that a
 * partial transfer can be undone; the result returned is the transfer's, not the seek's.
 */
#include "corvane/graphics/GETextureCoordinate.h"

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEByteOrder.h"

long GETextureCoordinate::Load(FSFileSpec& file)
{
    if (!file.GetIsOpen()) return 4;
    int32_t start = 0;
    long result = file.GetPosition(start);
    if (result != 0) return result;
    unsigned char block[8];
    result = file.Read(block, 4);
    if (result == 0) result = file.Read(block + 4, 4);
    if (result != 0) {
        file.SetPosition(start, 0, false);
        return result;
    }
    // Both members change only once both reads have succeeded, so a failed load leaves the old
    // pair intact.
    mU = GEByteOrder::GetFloat(block);
    mV = GEByteOrder::GetFloat(block + 4);
    return 0;
}

long GETextureCoordinate::Save(FSFileSpec& file) const
{
    if (!file.GetIsOpen()) return 4;
    int32_t start = 0;
    long result = file.GetPosition(start);
    if (result != 0) return result;
    unsigned char block[8];
    GEByteOrder::PutFloat(block, mU);
    GEByteOrder::PutFloat(block + 4, mV);
    result = file.Write(block, 4);
    if (result == 0) result = file.Write(block + 4, 4);
    if (result != 0) file.SetPosition(start, 0, false);
    return result;
}
