/*
 * Copies rows of two data tables, 21 for calamities and 23 for area effects, into plain structs by
 * fixed byte offsets. Both readers use the same small lookup and answer false for a row they
 * refuse. The words whose meaning depends on the calamity's kind are kept as raw integers, and a
 * caller that knows one holds a float reads it through KindFloat or ParameterFloat.
 */
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"

#include <cstring>

#include "halvenmoor/tables/ZVDatabaseTable.h"

namespace {

ZVTableEntry Entry(int32_t taskId, size_t index) { return ZVGetTableEntry(taskId, index); }
size_t Count(int32_t taskId) { return ZVGetTableCount(taskId); }

} // namespace

size_t ZVCalamityTable::GetCount() { return Count(21); }

bool ZVCalamityTable::GetRecord(size_t index, ZVCalamityTableRecord& out)
{
    const ZVTableEntry e = Entry(21, index);
    // The missing row is tested first because the id can only be read from a real entry. A refusal
    // leaves out as the caller passed it.
    if (!e || e->GetInt(128) < 0) return false;
    for (uint32_t i = 0; i < 5; ++i) out.mKindParameters[i] = e->GetInt(100 + 4 * i);
    out.mCastRange = e->GetFloat(120);
    out.mTableID = e->GetInt(128);
    out.mKindCode = e->GetInt(132);
    out.mDuration = e->GetInt(140);
    out.mEffectNameRow = e->GetInt(148);
    out.mSightRadius = e->GetFloat(172);
    out.mUnitClass = e->GetInt(176);
    out.mTargetRelation = e->GetInt(200);
    out.mRefusedInImmunity = e->GetByte(209) != 0;
    out.mAllowExploredTiles = e->GetByte(210) != 0;
    out.mSounds = {e->GetInt(216), e->GetInt(220)};
    out.mManaCost = e->GetInt(224);
    out.mAreaEffectID = e->GetInt(228);
    out.mNameStringID = e->GetInt(232);
    out.mOfferedByTriggers = e->GetByte(236) != 0;
    out.mTiedUnitClass = e->GetInt(240);
    out.mHandler = uint32_t(e->GetInt(0));
    out.mTimedAnnouncement = e->GetByte(208) != 0;
    out.mCentreOnCaster = e->GetByte(211) != 0;
    out.mEveryCaster = e->GetByte(212) != 0;
    out.mButtonRow = e->GetInt(244);
    out.mIconIds = {e->GetInt(248), e->GetInt(252)};
    out.mRecordValue256 = uint32_t(e->GetInt(256));
    out.mRecordValue260 = uint32_t(e->GetInt(260));
    // The offsets have a gap, so an index is not a fixed step from 152: index 1 is offset 156 and
    // index 2 is offset 180.
    const uint32_t words[7] = {152, 156, 180, 184, 188, 192, 196};
    for (uint32_t i = 0; i < 7; ++i) out.mKindWords[i] = e->GetInt(words[i]);
    for (uint32_t i = 0; i < 3; ++i) out.mKindFlags[i] = e->GetByte(204 + i);
    return true;
}

namespace {
// Reinterprets the bits instead of converting the number: the word 0x3F800000 gives 1.0, where a
// cast would give 1065353216.0.
float AsFloat(int32_t word)
{
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}
} // namespace

// An index past the array (7 or more here, 5 or more for the parameters) throws std::out_of_range.
float ZVCalamityTableRecord::KindFloat(size_t index) const { return AsFloat(mKindWords.at(index)); }
float ZVCalamityTableRecord::ParameterFloat(size_t index) const { return AsFloat(mKindParameters.at(index)); }

size_t ZVAEManager::GetCount() { return Count(23); }

bool ZVAEManager::GetTemplate(size_t index, ZVAreaEffectTemplate& out)
{
    const ZVTableEntry e = Entry(23, index);
    if (!e) return false;
    out.mName = e->GetText(0, 104);
    out.mID = e->GetInt(104);
    out.mKind = e->GetInt(108);
    out.mShape = e->GetInt(112);
    out.mUnitSet = e->GetInt(120);
    out.mRelation = e->GetInt(124);
    out.mButton = e->GetInt(132);
    for (uint32_t i = 0; i < 5; ++i) {
        out.mIntegers[i] = e->GetInt(136 + 4 * i);
        out.mFloats[i] = e->GetFloat(164 + 4 * i);
    }
    out.mRadius = e->GetFloat(156);
    out.mNameStringID = e->GetInt(160);
    for (uint32_t i = 0; i < 6; ++i) out.mFlags[i] = e->GetByte(184 + i);
    out.mDescriptionID = e->GetInt(192);
    out.mAlternateDescriptionID = e->GetInt(196);
    return true;
}
