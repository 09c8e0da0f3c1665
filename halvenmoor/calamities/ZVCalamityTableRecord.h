#pragma once
// The calamity table ("db\dbcalamity.dat", 264-byte records by position; a
// negative table id marks an unused row) and the area-effect templates
// ("db\dbareaeffect.dat", 200-byte records; an id below 1 makes none). The
// fields the calamity base and the templates read; the kinds' own parameters
// stay in the record for the kinds that read them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct ZVCalamityTableRecord {
    std::array<int32_t, 5> mKindParameters{}; // offsets 100 to 116
    float mCastRange = 0.0f;
    int32_t mTableID = -1;
    int32_t mKindCode = 0;
    int32_t mDuration = 0;        // milliseconds
    int32_t mEffectNameRow = -1;  // row of the effect-name table, -1 none
    float mSightRadius = 0.0f;
    int32_t mUnitClass = 0;
    int32_t mTargetRelation = 0;
    bool mRefusedInImmunity = false;
    bool mAllowExploredTiles = false;
    std::array<int32_t, 2> mSounds{};
    int32_t mManaCost = 0;
    int32_t mAreaEffectID = 0;
    int32_t mNameStringID = 0;
    bool mOfferedByTriggers = false;
    int32_t mTiedUnitClass = 0;
    // The rest of the base fields: the special cast handler (word 0), the
    // timed announcement (208), centred on the caster (211), every caster
    // casts (212), the button row (244), the two spell icons (248, 252) and
    // the two values handed out (256, 260).
    uint32_t mHandler = 0;
    bool mTimedAnnouncement = false;
    bool mCentreOnCaster = false;
    bool mEveryCaster = false;
    int32_t mButtonRow = 0;
    std::array<int32_t, 2> mIconIds{};
    uint32_t mRecordValue256 = 0;
    uint32_t mRecordValue260 = 0;
    // The kinds' own words (152, 156, 180 to 196) and flags (204 to 206).
    std::array<int32_t, 7> mKindWords{};
    std::array<uint8_t, 3> mKindFlags{};
    float KindFloat(size_t index) const;
    float ParameterFloat(size_t index) const;
};

class ZVCalamityTable {
public:
    static size_t GetCount();
    // False for an unused row or one out of range.
    static bool GetRecord(size_t index, ZVCalamityTableRecord& out);
};

struct ZVAreaEffectTemplate {
    std::string mName;
    int32_t mID = 0;
    int32_t mKind = 0;
    int32_t mShape = 0;
    int32_t mUnitSet = 0;
    int32_t mRelation = 0;
    int32_t mButton = 0; // looked up only when 1 or more
    std::array<int32_t, 5> mIntegers{};
    float mRadius = 0.0f;
    int32_t mNameStringID = 0;
    std::array<float, 5> mFloats{};
    std::array<uint8_t, 6> mFlags{}; // five flags and the extra one
    int32_t mDescriptionID = 0;
    int32_t mAlternateDescriptionID = 0;
};

class ZVAEManager {
public:
    static size_t GetCount();
    // The template at the position; false where the record made none.
    static bool GetTemplate(size_t index, ZVAreaEffectTemplate& out);
};
