#pragma once
// Settings in the registry: keys below a root, holding texts and 32-bit
// numbers. Every operation opens what it needs, does one thing and closes it
// again; nothing is cached, so another process's changes are seen at once.
//
// Results: 0 success; 1 the store refused (its error code recorded with
// ESRecordNativeError: an errno value, ENOENT for a missing key or value);
// 3 the root is not accepted by the operation. A read writes the caller's
// variable only when it succeeds.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "corvane/util/UWideString.h"

// The roots, as the settings code passes them.
inline constexpr long kuRegistryClassesRoot = 0x80000000L;
inline constexpr long kuRegistryCurrentUser = 0x80000001L;
inline constexpr long kuRegistryLocalMachine = 0x80000002L;
inline constexpr long kuRegistryUsers = 0x80000003L;
inline constexpr long kuRegistryPerformanceData = 0x80000004L; // never accepted
inline constexpr long kuRegistryCurrentConfig = 0x80000005L;
inline constexpr long kuRegistryDynamicData = 0x80000006L;

class URegistry {
public:
    URegistry() = default;
    URegistry(const URegistry&) {}
    URegistry& operator=(const URegistry&) { return *this; }
    virtual ~URegistry();

    // Creates the key with every missing parent, or opens it when it exists.
    long CreateRegistryKey(long root, const UWideString& key);
    // Deletes a key that has no subkeys.
    long DeleteRegistryKey(long root, const UWideString& key);
    long DeleteRegistryValue(long root, const UWideString& key, const UWideString& name);

    // Write a value into an existing key (the key is not created). A text of
    // more than 1023 bytes is refused (result 1) and nothing is written.
    long CreateRegistryValue(long root, const UWideString& key, const UWideString& name, const UWideString& text);
    long CreateRegistryValue(long root, const UWideString& key, const UWideString& name, long number);

    // A number: the stored value's first 4 bytes, whatever its type; a value
    // longer than 4 bytes fails. Any root.
    long GetRegistryValue(long root, const UWideString& key, const UWideString& name, long& number);
    // A text: up to the first zero byte of a stored value of at most 500
    // bytes, whatever its type. The current user's root only.
    long GetRegistryValue(long root, const UWideString& key, const UWideString& name, UWideString& text);

    // Overwrite a value that exists already (a text one of at most 500 bytes,
    // a number one of at most 4). The current user's root only.
    long SetRegistryValue(long root, const UWideString& key, const UWideString& name, const UWideString& text);
    long SetRegistryValue(long root, const UWideString& key, const UWideString& name, long number);

    // The key (made when missing) ends up holding exactly these 32-bit
    // numbers, in one write: a bad name fails before anything changes, and a
    // failed write keeps the old values.
    long ReplaceRegistryNumbers(long root, const UWideString& key,
                                const std::vector<std::pair<UWideString, uint32_t>>& values);
    // Every value of the key that holds exactly 4 bytes, read at once.
    long GetRegistryNumbers(long root, const UWideString& key, std::map<std::string, uint32_t>& values);
};
