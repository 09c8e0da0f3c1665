/*
 * Collects checksum contributions and compares two collections to find where they part.
 * AddChecksum either appends a tagged entry or adds to a single untagged one, and since
 * GetTotalChecksum sums the entries, both modes give the same total for the same values. Compare
 * pairs entries by position, so in verbose mode the order of the AddChecksum calls is part of the
 * result.
 */
#include "corvane/util/ESChecksum.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// The whole formatted text, however long the tags are.
UWideString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
UWideString Format(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf only measures and uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int total = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(total > 0 ? static_cast<size_t>(total) : 0, '\0');
    // The measured length leaves out the terminator; the extra 1 lets vsnprintf write it over the
    // string's own. A negative length, meaning a formatting error, leaves the text empty.
    if (total > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return UWideString(text.c_str());
}

}  // namespace

bool ESChecksumEntry::Compare(const ESChecksumEntry& incoming, UWideString& message) const
{
    if (mDescription != incoming.mDescription) {
        // The incoming value is printed first, this entry's second. Differing tags end the
        // comparison, so the checksums are then not looked at.
        message = Format("ESChecksumEntry::Compare failed, tags don't match: %s != %s\n",
                         static_cast<const char*>(incoming.mDescription), static_cast<const char*>(mDescription));
        return false;
    }
    if (mChecksum != incoming.mChecksum) {
        message = Format("ESChecksumEntry::Compare failed, checksums don't match: %u != %u (%s)\n",
                         static_cast<unsigned>(incoming.mChecksum), static_cast<unsigned>(mChecksum),
                         static_cast<const char*>(incoming.mDescription));
        return false;
    }
    return true;
}

ESChecksum::ESChecksum(bool verboseMode) : mVerboseMode(verboseMode)
{
}

ESChecksum::~ESChecksum() = default;

void ESChecksum::AddChecksum(const UWideString& tag, unsigned long value)
{
    if (mVerboseMode) {
        mEntries.emplace_back(tag, value);
    } else {
        AddChecksum(value);
    }
}

void ESChecksum::AddChecksum(unsigned long value)
{
    // In normal mode this entry is the only one ever made, and it appears with the first value. A
    // checksum that was given just a 0 therefore has one entry, and one that was given nothing has
    // none.
    if (mEntries.empty()) mEntries.emplace_back();
    ESChecksumEntry& last = mEntries.back();
    // Unsigned addition wraps: 0xFFFFFFFF plus 2 gives 1.
    last.mChecksum += static_cast<uint32_t>(value);
}

unsigned long ESChecksum::GetTotalChecksum() const
{
    uint32_t total = 0;
    for (const ESChecksumEntry& entry : mEntries) total += entry.mChecksum;
    return total;
}

bool ESChecksum::Compare(const ESChecksum& incoming, std::vector<UWideString>& messages) const
{
    if (mVerboseMode != incoming.mVerboseMode) {
        messages.emplace_back(
            "ESChecksum::Compare(): One checksum is in verbose mode, the other isn't.  Compare failed.\n");
        return false;
    }
    // With unequal counts the positions no longer correspond, so one message about the sizes
    // replaces the comparison of entries.
    if (mEntries.size() != incoming.mEntries.size()) {
        messages.push_back(
            Format("ESChecksum::Compare(): Checksum sizes don't match!  Source size is %d and incoming size is %d.\n",
                   static_cast<int>(mEntries.size()), static_cast<int>(incoming.mEntries.size())));
        return false;
    }
    bool equal = true;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        UWideString message;
        if (!mEntries[i].Compare(incoming.mEntries[i], message)) {
            messages.push_back(message);
            equal = false;
        }
    }
    return equal;
}

// The string's own contribution: its value under the tag "UWideString (text)",
// formatted by the string's sprintf (so cut at the default allocation length).
void UWideString::GetChecksum(ESChecksum& checksum) const
{
    UWideString tag;
    sprintf(tag, "UWideString (%s)", static_cast<const char*>(*this));
    // Normal mode drops the tag and adds just the value.
    checksum.AddChecksum(tag, GetChecksumValue());
}
