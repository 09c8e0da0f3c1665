/*
 * Stores a colour as twelve bytes: red, green and blue as little-endian floats. A file that is not
 * open gives 4.
 */
#include "corvane/graphics/GEColor.h"

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GEByteOrder.h"

long GEColor::Load(FSFile& file)
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[12];
    const long result = file.Read(block, sizeof block);
    if (result != 0) return result;
    // Assigned only once the read has succeeded, so a failure leaves the colour as it was.
    mRed = GEByteOrder::GetFloat(block);
    mGreen = GEByteOrder::GetFloat(block + 4);
    mBlue = GEByteOrder::GetFloat(block + 8);
    return 0;
}

long GEColor::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[12];
    GEByteOrder::PutFloat(block, mRed);
    GEByteOrder::PutFloat(block + 4, mGreen);
    GEByteOrder::PutFloat(block + 8, mBlue);
    return file.Write(block, sizeof block);
}
