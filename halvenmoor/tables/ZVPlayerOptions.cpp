/*
 * Copies a player slot's settings and moves them to and from a file. Save and Load both run
 * through VisitFields, so the order of that one list is the file format.
 */
#include "halvenmoor/tables/ZVPlayerOptions.h"

#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFile.h"

ZVPlayerOptions& ZVPlayerOptions::operator=(const ZVPlayerOptions& other)
{
    if (this == &other) return *this;
    mPlayerType = other.mPlayerType;
    mSavedPlayerType = other.mSavedPlayerType;
    mCivilization = other.mCivilization;
    mPlayerName = other.mPlayerName;
    mPing = other.mPing;
    mSessionValue = other.mSessionValue;
    mEntryValue = other.mEntryValue;
    mColor = other.mColor;
    mTeam = other.mTeam;
    mKind4Value = other.mKind4Value;
    mTransientValue = other.mTransientValue;
    mLocalFlag = other.mLocalFlag;
    mKind5Flag = other.mKind5Flag;
    mOpenFlag = other.mOpenFlag;
    return *this;
}

const ZVPlayerOptions& ZVPlayerOptions::GetDefault()
{
    static const ZVPlayerOptions kDefault;
    return kDefault;
}

long ZVPlayerOptions::Save(FSFile& file) const
{
    FSFieldWriter writer(file);
    // VisitFields also serves Load, which fills the fields, so it is not const and the cast is
    // needed to call it from here.
    const_cast<ZVPlayerOptions*>(this)->VisitFields(writer);
    return writer.GetResult();
}

long ZVPlayerOptions::Load(FSFile& file)
{
    FSFieldReader reader(file);
    VisitFields(reader);
    mSavedPlayerType = mPlayerType;
    return reader.GetResult();
}
