/*
 * Copies a player's set-up entry and moves it to and from a file as a fixed run of fields. The
 * local helpers turn 32-bit numbers and flags into bytes, and Save and Load call them in the same
 * field order. No tag is written between fields, so a change to one order needs the same change to
 * the other. The first nonzero result ends the run and goes back to the caller.
 */
#include "halvenmoor/world/ZVPlayerOptions.h"

#include "corvane/file/FSFile.h"

namespace {

// Writes the low byte first whatever the machine's own byte order: 258 goes out as 2, 1, 0, 0.
long Put32(FSFile& file, int32_t value)
{
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
    return file.Write(bytes, 4);
}

long Get32(FSFile& file, int32_t& value)
{
    unsigned char bytes[4];
    unsigned long got = 0;
    const long result = file.Read(bytes, 4, got);
    if (result != 0) return result;
    // A read that succeeds but comes up short fails too, and value keeps what it held.
    if (got != 4) return 18;
    value = static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                 uint32_t(bytes[3]) << 24);
    return 0;
}

long PutFlag(FSFile& file, bool flag)
{
    const unsigned char byte = flag ? 1 : 0;
    return file.Write(&byte, 1);
}

long GetFlag(FSFile& file, bool& flag)
{
    unsigned char byte = 0;
    unsigned long got = 0;
    const long result = file.Read(&byte, 1, got);
    if (result != 0) return result;
    if (got != 1) return 18;
    flag = byte != 0;
    return 0;
}

} // namespace

ZVPlayerOptions::ZVPlayerOptions() = default;

// Lists the fields by hand, so a new field has to be added here; the defaulted copy constructor
// picks it up by itself.
ZVPlayerOptions& ZVPlayerOptions::operator=(const ZVPlayerOptions& other)
{
    if (this == &other) return *this;
    mKind = other.mKind;
    mPreviousKind = other.mPreviousKind;
    mCivilization = other.mCivilization;
    mName = other.mName;
    mValue1 = other.mValue1;
    mValue2 = other.mValue2;
    mSlotIndex = other.mSlotIndex;
    mStartPosition = other.mStartPosition;
    mTeam = other.mTeam;
    mValue3 = other.mValue3;
    mValue4 = other.mValue4;
    mLocal = other.mLocal;
    mFlag2 = other.mFlag2;
    mScenarioSlot = other.mScenarioSlot;
    return *this;
}

const ZVPlayerOptions& ZVPlayerOptions::GetDefault()
{
    static const ZVPlayerOptions kDefault;
    return kDefault;
}

// mPreviousKind, mValue2 and mValue4 are not written. Load derives the first from the kind and
// leaves the other two as they were.
long ZVPlayerOptions::Save(FSFile& file) const
{
    long r;
    if ((r = Put32(file, mKind)) != 0) return r;
    if ((r = mName.Save(file)) != 0) return r;
    if ((r = Put32(file, mValue1)) != 0) return r;
    if ((r = Put32(file, mSlotIndex)) != 0) return r;
    if ((r = Put32(file, mStartPosition)) != 0) return r;
    if ((r = Put32(file, mTeam)) != 0) return r;
    if ((r = Put32(file, mValue3)) != 0) return r;
    if ((r = PutFlag(file, mLocal)) != 0) return r;
    if ((r = PutFlag(file, mFlag2)) != 0) return r;
    if ((r = PutFlag(file, mScenarioSlot)) != 0) return r;
    return Put32(file, mCivilization);
}

long ZVPlayerOptions::Load(int32_t value1, int32_t value2, FSFile& file)
{
    (void)value1;
    (void)value2;
    long r = 0;
    do {
        if ((r = Get32(file, mKind)) != 0) break;
        if ((r = mName.Load(file)) != 0) break;
        if ((r = Get32(file, mValue1)) != 0) break;
        if ((r = Get32(file, mSlotIndex)) != 0) break;
        if ((r = Get32(file, mStartPosition)) != 0) break;
        if ((r = Get32(file, mTeam)) != 0) break;
        if ((r = Get32(file, mValue3)) != 0) break;
        if ((r = GetFlag(file, mLocal)) != 0) break;
        if ((r = GetFlag(file, mFlag2)) != 0) break;
        if ((r = GetFlag(file, mScenarioSlot)) != 0) break;
        r = Get32(file, mCivilization);
    } while (false);
    // A break lands here as well, so the previous kind follows the kind even after a failed read;
    // fields not yet reached keep their old values.
    mPreviousKind = mKind;
    return r;
}
