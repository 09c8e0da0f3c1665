/*
 * Finds texts by id in a string table module that an object either opened itself or borrows.
 * mOwnsModule decides whether copying, assigning and destroying touch the module's reference
 * count. A null module is a normal state after a failed load, so each use tests for it first.
 */
#include "corvane/util/UResourceFile.h"

#include <cerrno>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/util/UMFastMath.h"
#include "corvane/util/UOperatingSystem.h"
#include "platform/paths/PFPath.h"

UResourceFile::UResourceFile(const FSFileSpec& library) : mModule(nullptr), mLanguage(0), mOwnsModule(true)
{
    // The table's name first, then the path's resolution on disk, so that
    // "LANGUAGE.DLL" finds "Language.str".
    UWideString joined = library.GetVolume() + library.GetDirectory() + library.GetFile();
    std::string tablePath = platform::strings::TablePathFor(static_cast<const char*>(joined));
    std::string native;
    // These stand when ToNative fails and Open is never called; otherwise Open may replace them
    // with its own error and reason.
    int error = ENOENT;
    std::string why = tablePath + ": no such place";
    if (PFPath::ToNative(tablePath, native)) mModule = platform::strings::StringModule::Open(native, &error, &why);

    if (mModule != nullptr) {
        mLanguage = mModule->Table().Language();
    } else {
        mLanguage = UGetOSLanguage();
        ESRecordNativeError(static_cast<unsigned long>(error));
        ESDebugOut("String table not loaded: %s\n", why.c_str());
    }
    UMSetFloatingPointPrecision(kumFPPrecision53);
}

UResourceFile::UResourceFile(UResourceModule module)
    : mModule(module), mLanguage(module != nullptr ? module->Table().Language() : 0), mOwnsModule(false)
{
}

UResourceFile::UResourceFile(const UResourceFile& other)
    : mModule(other.mModule), mLanguage(other.mLanguage), mOwnsModule(other.mOwnsModule)
{
    if (mOwnsModule && mModule != nullptr) mModule->Retain();
}

UResourceFile& UResourceFile::operator=(const UResourceFile& other)
{
    if (this == &other) return *this;
    // When both objects own the same module, the count goes up by one and down by one and ends
    // unchanged. Assigning from a borrower turns this object into a borrower.
    if (other.mOwnsModule && other.mModule != nullptr) other.mModule->Retain();
    if (mOwnsModule && mModule != nullptr) mModule->Release();
    mModule = other.mModule;
    mLanguage = other.mLanguage;
    mOwnsModule = other.mOwnsModule;
    return *this;
}

UResourceFile::~UResourceFile()
{
    if (mOwnsModule && mModule != nullptr) mModule->Release();
}

long UResourceFile::GetString(long id, UWideString& text) const
{
    const std::string* found = nullptr;
    // The range is tested before the cast, since -1 would become 4294967295.
    if (mModule != nullptr && id >= 0 && id <= 0xFFFF) found = mModule->Table().Find(static_cast<uint32_t>(id));
    if (found == nullptr || found->empty()) {
        text = "Bad String";
        ESRecordNativeError(ENOENT);
        return 1;
    }
    text.CopyString(found->c_str(), kMaxTextCharacters);
    return keseOK;
}
