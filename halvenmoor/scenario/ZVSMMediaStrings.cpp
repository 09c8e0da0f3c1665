/*
 * Keeps a scenario's texts and objectives and moves them in and out by three routes: text import
 * by key, the current stored form and the older one. Load and Save pick the stored form from the
 * version pair; the current form runs through Visit in both directions, the older one through
 * GetText by index. The objective list must have its size before objective texts are imported,
 * because import does not grow it.
 */
#include "halvenmoor/scenario/ZVSMMediaStrings.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "corvane/file/FSFile.h"
#include "halvenmoor/scenario/ZVSMStream.h"

namespace {

// The first four keys must match in full when a value is imported; the last three only have to
// occur in the key, since an objective number or the scenario name follows them.
const char* const kHistoryKey = "2_History";
const char* const kInstructionsKey = "3_Instructions";
const char* const kHintsKey = "0_Hints";
const char* const kAfterMathKey = "1_After Math";
const char* const kScenarioNameKey = "5_ScenarioName";
const char* const kObjectiveNameKey = "4_ObjectivesName";
const char* const kObjectiveHelpKey = "4_ObjectivesHelp";

bool Contains(const UWideString& key, const char* part) { return std::strstr(static_cast<const char*>(key), part) != nullptr; }
bool Equals(const UWideString& key, const char* text) { return std::strcmp(static_cast<const char*>(key), text) == 0; }

} // namespace

void ZVSMMediaStrings::Clear()
{
    mObjectives.clear();
    for (UWideString* text : {&mScenarioName, &mAfterMath, &mHints, &mMovie, &mSound, &mInstructions, &mPicture})
        *text = UWideString();
}

// The history counts here although Clear leaves it alone, so a cleared record that has a history
// is still not empty.
bool ZVSMMediaStrings::IsEmpty() const
{
    if (!mObjectives.empty()) return false;
    for (uint32_t i = 0; i < kzvSMTextCount; ++i)
        if (GetText(i)->GetLength() != 0) return false;
    return true;
}

void ZVSMMediaStrings::SwapObjectives(uint32_t i, uint32_t j)
{
    // An index past the end makes the call do nothing.
    if (i < mObjectives.size() && j < mObjectives.size()) std::swap(mObjectives[i], mObjectives[j]);
}

void ZVSMMediaStrings::ResizeObjectives(uint32_t count)
{
    ZVSMObjective added;
    // Appended objectives start with flag 1, unlike a plain ZVSMObjective, whose flag is 0. While
    // loading, Visit then overwrites the flag with the stored byte.
    added.mFlag = 1;
    mObjectives.resize(count, added);
}

UWideString* ZVSMMediaStrings::GetText(uint32_t which)
{
    return const_cast<UWideString*>(std::as_const(*this).GetText(which));
}

// The older stored form writes and reads its texts by this index, so renumbering a case would put
// old texts into the wrong fields.
const UWideString* ZVSMMediaStrings::GetText(uint32_t which) const
{
    switch (which) {
    case kzvSMTextScenarioName: return &mScenarioName;
    case kzvSMTextAfterMath: return &mAfterMath;
    case kzvSMTextHints: return &mHints;
    case kzvSMTextHistory: return &mHistory;
    case kzvSMTextMovie: return &mMovie;
    case kzvSMTextSound: return &mSound;
    case kzvSMTextInstructions: return &mInstructions;
    case kzvSMTextPicture: return &mPicture;
    default: return nullptr;
    }
}

long ZVSMMediaStrings::ImportValue(const UWideString& key, const UWideString&, const UWideString& value)
{
    const std::pair<const char*, UWideString*> plain[] = {
        {kHistoryKey, &mHistory}, {kInstructionsKey, &mInstructions}, {kHintsKey, &mHints}, {kAfterMathKey, &mAfterMath}};
    for (const auto& [name, field] : plain)
        if (Equals(key, name)) {
            *field = value;
            return 0;
        }
    const bool name = Contains(key, kObjectiveNameKey);
    if (name || Contains(key, kObjectiveHelpKey)) {
        const char* dash = std::strchr(static_cast<const char*>(key), '-');
        if (dash == nullptr) return 0;
        // The number behind the first dash is the zero-based list index: "4_ObjectivesName-2" sets
        // the name of the third objective. A negative number wraps to a huge one and fails the
        // range check. Such keys still return 0, as taken but without effect.
        const uint32_t number = uint32_t(std::atoi(dash + 1));
        if (number >= mObjectives.size()) return 0;
        (name ? mObjectives[number].mName : mObjectives[number].mHelp) = value;
        return 0;
    }
    if (Contains(key, kScenarioNameKey)) {
        // The name comes from the key itself, not from the value: "5_ScenarioName:Dawn" gives
        // "Dawn". Without a colon the old name stays.
        const char* colon = std::strchr(static_cast<const char*>(key), ':');
        if (colon != nullptr) mScenarioName = UWideString(colon + 1);
        return 0;
    }
    return 3;
}

// This test is looser than ClassifyImportKey: a longer key that merely contains "0_Hints" passes
// here, but is classified as 3 unless it also holds one of the last three parts.
bool ZVSMMediaStrings::IsImportKey(const UWideString& key)
{
    for (const char* part : {kHistoryKey, kInstructionsKey, kHintsKey, kAfterMathKey, kScenarioNameKey, kObjectiveNameKey,
                             kObjectiveHelpKey})
        if (Contains(key, part)) return true;
    return false;
}

long ZVSMMediaStrings::ClassifyImportKey(const UWideString& key)
{
    for (const char* text : {kHistoryKey, kInstructionsKey, kHintsKey, kAfterMathKey})
        if (Equals(key, text)) return 0;
    for (const char* part : {kScenarioNameKey, kObjectiveNameKey, kObjectiveHelpKey})
        if (Contains(key, part)) return 0;
    return 3;
}

long ZVSMMediaStrings::Visit(ZVArchive& a)
{
    ZVSMText(a, "After Math", mAfterMath);
    ZVSMText(a, "Hints", mHints);
    ZVSMText(a, "History", mHistory);
    ZVSMText(a, "Movie", mMovie);
    ZVSMText(a, "Sound", mSound);
    ZVSMText(a, "Instructions", mInstructions);
    ZVSMText(a, "Picture", mPicture);
    ZVSMText(a, "Scenario Name", mScenarioName);
    uint32_t count = uint32_t(mObjectives.size());
    // The size handed over is the least an objective can take: two texts and one flag byte.
    if (!ZVSMCount(a, "Objectives", count, 2 * kzvSMSmallestText + 1, kMaxObjectives)) return a.Result();
    // The list gets its stored length before the loop, which then fills the entries in place; when
    // writing, it keeps its own length.
    if (a.IsReading()) ResizeObjectives(count);
    for (ZVSMObjective& objective : mObjectives) {
        ZVSMText(a, "Objective Name", objective.mName);
        ZVSMText(a, "Objective Help", objective.mHelp);
        ZVSMByte(a, "Objective Flag", objective.mFlag);
    }
    return a.Result();
}

long ZVSMMediaStrings::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    *this = ZVSMMediaStrings();
    // Version 2.46 takes the older route, 2.47 and 3.0 the current one.
    if (!StoresRecord(major, minor)) return LoadOlder(file);
    return ZVSMLoadVisited(file, [this](ZVArchive& a) { return Visit(a); });
}

long ZVSMMediaStrings::Save(uint32_t major, uint32_t minor, FSFile& file) const
{
    if (!StoresRecord(major, minor)) return SaveOlder(file);
    // Visit takes the fields by reference for reading as well as writing and is not const, so a
    // const record is written from a copy.
    ZVSMMediaStrings copy = *this;
    return ZVSMSaveVisited(file, [&copy](ZVArchive& a) { return copy.Visit(a); });
}

long ZVSMMediaStrings::LoadOlder(FSFile& file)
{
    unsigned int count = 0;
    long result = file.Read(count);
    if (result != 0) return result;
    // Both bounds are checked before any text is read, and the product is taken in 64 bits so that
    // it cannot wrap. A count below eight is accepted and leaves the remaining fields empty.
    if (count > kMaxOlderCount || uint64_t(count) * kzvSMSmallestText > ZVSMBytesLeft(file)) return kzvSMDamaged;
    for (unsigned int i = 0; i < count; ++i) {
        UWideString text;
        if ((result = text.Load(file)) != 0) return result;
        // Texts behind the eight fields had no meaning: they are read past.
        if (UWideString* field = GetText(i)) *field = text;
    }
    return 0;
}

// This form has no place for objectives, so they are not written. The first failing write ends the
// loop and its code is returned.
long ZVSMMediaStrings::SaveOlder(FSFile& file) const
{
    long result = file.Write(static_cast<unsigned int>(kzvSMTextCount));
    for (uint32_t i = 0; i < kzvSMTextCount && result == 0; ++i) result = GetText(i)->Save(file);
    return result;
}

bool ZVSMMediaStrings::operator==(const ZVSMMediaStrings& other) const
{
    if (mObjectives != other.mObjectives) return false;
    for (uint32_t i = 0; i < kzvSMTextCount; ++i)
        if (!(*GetText(i) == *other.GetText(i))) return false;
    return true;
}
