#pragma once
// A scenario's player-facing texts and media names: its display name, the
// after-math, hints, history and instructions texts, the base names of the
// briefing movie, sound and picture, and the objective definitions. The
// scenario manager keeps one; a saved game's header carries a copy so that
// the load screens can show it.
//
// Stored form: the eight texts (after-math, hints, history, movie, sound,
// instructions, picture, display name), then a u32 objective count and per
// objective its name, its help text and a flag byte. Games and scenarios
// written before this record kept a u32 count and that many texts, text i
// being field i of the order below (display name first); those still load.

#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class FSFile;
class ZVArchive;

struct ZVSMObjective {
    UWideString mName;
    UWideString mHelp;
    uint8_t mFlag = 0;

    bool operator==(const ZVSMObjective& other) const
    {
        return mName == other.mName && mHelp == other.mHelp && mFlag == other.mFlag;
    }
};

// The fields in the order of the texts' indexes.
enum ZVSMText : uint32_t {
    kzvSMTextScenarioName = 0,
    kzvSMTextAfterMath = 1,
    kzvSMTextHints = 2,
    kzvSMTextHistory = 3,
    kzvSMTextMovie = 4,
    kzvSMTextSound = 5,
    kzvSMTextInstructions = 6,
    kzvSMTextPicture = 7,
    kzvSMTextCount = 8,
};

class ZVSMMediaStrings {
public:
    // Texts a record written before this form may hold at most.
    static constexpr uint32_t kMaxOlderCount = 1024;
    // Objectives a record may hold at most.
    static constexpr uint32_t kMaxObjectives = 4096;
    // The first minor version (of major 2) that stores this form.
    static constexpr uint32_t kRecordSinceMinor = 47;
    static bool StoresRecord(uint32_t major, uint32_t minor) { return major > 2 || (major == 2 && minor >= kRecordSinceMinor); }

    // Empties the objectives and seven texts; the history stays.
    void Clear();
    bool IsEmpty() const;
    void SwapObjectives(uint32_t i, uint32_t j);
    // Shortens the list or appends objectives with empty texts and flag 1.
    void ResizeObjectives(uint32_t count);

    // A field by its index (kzvSMText...); null past the eight.
    UWideString* GetText(uint32_t which);
    const UWideString* GetText(uint32_t which) const;

    // Text import of one value: 3 for a key this record does not take.
    long ImportValue(const UWideString& key, const UWideString& unused, const UWideString& value);
    static bool IsImportKey(const UWideString& key);
    static long ClassifyImportKey(const UWideString& key);

    // The stored form by the version pair of the record that holds it.
    long Load(uint32_t major, uint32_t minor, FSFile& file);
    long Save(uint32_t major, uint32_t minor, FSFile& file) const;
    // The current form through a field visit.
    long Visit(ZVArchive& a);

    bool operator==(const ZVSMMediaStrings& other) const;

    std::vector<ZVSMObjective> mObjectives;
    UWideString mScenarioName;
    UWideString mAfterMath;
    UWideString mHints;
    UWideString mHistory;
    UWideString mMovie;
    UWideString mSound;
    UWideString mInstructions;
    UWideString mPicture;

private:
    long LoadOlder(FSFile& file);
    long SaveOlder(FSFile& file) const;
};
