/*
 * Carries out every registry operation in one order: check the root, open it, check the key where
 * it has to exist, then read or write. Each step runs only while error is still 0, so the first
 * failure skips the rest and goes through Failed, which records it. A refused root returns before
 * anything is opened and records no error. Numbers travel as four bytes, lowest first. No state is
 * kept between calls.
 */
#include "corvane/util/URegistry.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/error/ESError.h"
#include "platform/registry/Registry.h"

namespace reg = platform::registry;

namespace {

constexpr long kRootNotAccepted = 3;
constexpr long kStoreFailed = 1;
// Buffer size for text reads in both GetRegistryValue and SetRegistryValue. The store takes up to
// 1023 bytes, so a key may hold a longer text that these two refuse.
constexpr size_t kTextReadBytes = 500;

// The text read and both SetRegistryValue forms pass CurrentUserOnly; the other operations pass
// AllRoots.
enum class Accepts { AllRoots, CurrentUserOnly };

// Borrows the string's bytes without copying, so the view is valid only while the string lives
// unchanged.
std::string_view View(const UWideString& s) { return {static_cast<const char*>(s), s.GetTCHARLength()}; }

// The root as the store knows it, or false when the operation does not take
// it. Both the positive form and the sign-extended 32-bit form are accepted.
bool RootOf(long root, Accepts accepts, reg::Root& out)
{
    // With a 64-bit long, 0x80000001 has a high half of 0, and the same root sign-extended,
    // -2147483647, has a high half of 0xFFFFFFFF. Both give the low half 0x80000001.
    const auto low = static_cast<uint64_t>(root) & 0xFFFFFFFFu;
    const auto high = static_cast<uint64_t>(root) >> 32;
    // Without this test a value such as 0x180000001 would lose its high half and pass as the
    // current user's root.
    if (high != 0 && high != 0xFFFFFFFFu) return false;
    if (!reg::IsRoot(low)) return false;
    out = static_cast<reg::Root>(low);
    // out has been written by now even when the answer is false, so callers use it only after
    // true.
    return accepts == Accepts::AllRoots || out == reg::Root::CurrentUser;
}

long Failed(int error)
{
    ESRecordNativeError(static_cast<unsigned long>(error));
    return kStoreFailed;
}

// Steps 2 and 3 of every operation: the root, then (when asked) the key.
int OpenRootAndKey(reg::Root root, const UWideString* key)
{
    int error = reg::OpenRoot(root);
    // Creating, deleting and replacing a key pass no key here and leave a missing one to the store
    // call that follows.
    if (error == 0 && key != nullptr) error = reg::KeyExists(root, View(*key));
    return error;
}

// Reads a value into a buffer of `room` bytes; size becomes the bytes read.
int ReadValue(reg::Root root, const UWideString& key, const UWideString& name, void* buffer, size_t room,
              size_t& size)
{
    // size carries the room in and the byte count out, so it has to be set anew for each read.
    size = room;
    return reg::QueryValue(root, View(key), View(name), nullptr, buffer, &size);
}

int WriteNumber(reg::Root root, const UWideString& key, const UWideString& name, long number)
{
    // Cut to 32 bits and written lowest byte first whatever the host's order: 258 becomes 02 01 00
    // 00, and -1 becomes FF FF FF FF.
    const auto v = static_cast<uint32_t>(number);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return reg::SetValue(root, View(key), View(name), reg::Type::Dword, bytes, sizeof bytes);
}

int WriteText(reg::Root root, const UWideString& key, const UWideString& name, const UWideString& text)
{
    // Stored without its terminator; the store refuses more than 1023 bytes.
    return reg::SetValue(root, View(key), View(name), reg::Type::String, static_cast<const char*>(text),
                         text.GetTCHARLength());
}

} // namespace

URegistry::~URegistry() = default;

long URegistry::CreateRegistryKey(long root, const UWideString& key)
{
    reg::Root r;
    if (!RootOf(root, Accepts::AllRoots, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, nullptr);
    if (error == 0) error = reg::CreateKey(r, View(key));
    return error == 0 ? keseOK : Failed(error);
}

long URegistry::DeleteRegistryKey(long root, const UWideString& key)
{
    reg::Root r;
    if (!RootOf(root, Accepts::AllRoots, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, nullptr);
    if (error == 0) error = reg::DeleteKey(r, View(key), false);
    return error == 0 ? keseOK : Failed(error);
}

long URegistry::DeleteRegistryValue(long root, const UWideString& key, const UWideString& name)
{
    reg::Root r;
    if (!RootOf(root, Accepts::AllRoots, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, &key);
    if (error == 0) error = reg::DeleteValue(r, View(key), View(name));
    return error == 0 ? keseOK : Failed(error);
}

long URegistry::CreateRegistryValue(long root, const UWideString& key, const UWideString& name,
                                    const UWideString& text)
{
    reg::Root r;
    if (!RootOf(root, Accepts::AllRoots, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, &key);
    if (error == 0) error = WriteText(r, key, name, text);
    return error == 0 ? keseOK : Failed(error);
}

long URegistry::CreateRegistryValue(long root, const UWideString& key, const UWideString& name, long number)
{
    reg::Root r;
    if (!RootOf(root, Accepts::AllRoots, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, &key);
    if (error == 0) error = WriteNumber(r, key, name, number);
    return error == 0 ? keseOK : Failed(error);
}

long URegistry::GetRegistryValue(long root, const UWideString& key, const UWideString& name, long& number)
{
    reg::Root r;
    if (!RootOf(root, Accepts::AllRoots, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, &key);
    unsigned char bytes[4];
    size_t size = 0;
    if (error == 0) error = ReadValue(r, key, name, bytes, sizeof bytes, size);
    if (error != 0) return Failed(error);
    // The bytes read replace the low bytes of the 32-bit number, as a read
    // into the caller's variable would; a shorter value keeps the rest.
    auto v = static_cast<uint32_t>(number);
    // With number at 0x11223344 and a stored value of the two bytes AA BB, the result is
    // 0x1122BBAA. A value of no bytes leaves the number as it was.
    for (size_t i = 0; i < size; ++i) {
        v &= ~(0xFFu << (8 * i));
        v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    // Going through the signed type makes FF FF FF FF read as -1, not 4294967295, when long is
    // wider than 32 bits.
    number = static_cast<int32_t>(v);
    return keseOK;
}

long URegistry::GetRegistryValue(long root, const UWideString& key, const UWideString& name, UWideString& text)
{
    reg::Root r;
    if (!RootOf(root, Accepts::CurrentUserOnly, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, &key);
    char buffer[kTextReadBytes];
    size_t size = 0;
    if (error == 0) error = ReadValue(r, key, name, buffer, sizeof buffer, size);
    if (error != 0) return Failed(error);
    // The stored bytes may have no terminator. The string supplies one after size bytes, so the
    // search for a zero stays within what was read.
    std::string bytes(buffer, size);
    text = bytes.c_str(); // up to the first zero byte
    return keseOK;
}

long URegistry::SetRegistryValue(long root, const UWideString& key, const UWideString& name,
                                 const UWideString& text)
{
    reg::Root r;
    if (!RootOf(root, Accepts::CurrentUserOnly, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, &key);
    char buffer[kTextReadBytes];
    size_t size = 0;
    // The bytes read are thrown away. The read serves as the test that the value exists and fits
    // the buffer; if it fails, nothing is written.
    if (error == 0) error = ReadValue(r, key, name, buffer, sizeof buffer, size);
    if (error == 0) error = WriteText(r, key, name, text);
    return error == 0 ? keseOK : Failed(error);
}

long URegistry::SetRegistryValue(long root, const UWideString& key, const UWideString& name, long number)
{
    reg::Root r;
    if (!RootOf(root, Accepts::CurrentUserOnly, r)) return kRootNotAccepted;
    int error = OpenRootAndKey(r, &key);
    unsigned char bytes[4];
    size_t size = 0;
    // Read only to prove that the value exists and holds at most 4 bytes.
    if (error == 0) error = ReadValue(r, key, name, bytes, sizeof bytes, size);
    // The value becomes a whole 32-bit number even when the old one was shorter.
    if (error == 0) error = WriteNumber(r, key, name, number);
    return error == 0 ? keseOK : Failed(error);
}

long URegistry::ReplaceRegistryNumbers(long root, const UWideString& key,
                                       const std::vector<std::pair<UWideString, uint32_t>>& values)
{
    reg::Root r;
    if (!RootOf(root, Accepts::AllRoots, r)) return kRootNotAccepted;
    std::vector<reg::StoredValue> stored;
    stored.reserve(values.size());
    for (const auto& [name, v] : values) {
        const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                               static_cast<char>(v >> 24)};
        // The length 4 is given outright because most small numbers contain zero bytes: 1 is 01 00
        // 00 00 and would otherwise end after its first byte.
        stored.push_back({std::string(View(name)), reg::Type::Dword, std::string(bytes, 4)});
    }
    int error = OpenRootAndKey(r, nullptr);
    if (error == 0) error = reg::ReplaceValues(r, View(key), stored);
    return error == 0 ? keseOK : Failed(error);
}

long URegistry::GetRegistryNumbers(long root, const UWideString& key, std::map<std::string, uint32_t>& values)
{
    // Cleared before anything can fail, so a refused root or a failed read leaves the map empty.
    values.clear();
    reg::Root r;
    if (!RootOf(root, Accepts::AllRoots, r)) return kRootNotAccepted;
    std::vector<reg::StoredValue> stored;
    int error = OpenRootAndKey(r, &key);
    if (error == 0) error = reg::ReadValues(r, View(key), stored);
    if (error != 0) return Failed(error);
    for (const reg::StoredValue& v : stored) {
        // The size alone decides, not the stored type; values of other lengths are passed over
        // without an error.
        if (v.data.size() != 4) continue;
        const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
        // Entries are filed under the folded name, so look them up with a folded one; if two names
        // fold alike, the later value stays. The top byte is widened first because 0x80 or more
        // shifted by 24 does not fit a signed int.
        values[reg::FoldName(v.name)] = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    return keseOK;
}
