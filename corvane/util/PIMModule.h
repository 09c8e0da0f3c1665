#pragma once
// Plug-in modules: shared libraries found at run time in a folder (the
// program's own folder), each exporting three C entry points that tell its
// name, its type code and whether it can work on this machine:
//
//   extern "C" const UWideString& PIMGetName();
//   extern "C" uint32_t PIMGetType();
//   extern "C" bool PIMIsValid();
//
// A scan walks the folder's "*.so" files (the module name "*.dll" of the
// other platform) in a fixed order, loads each, and hands back the first one
// of the type asked for; the caller binds the plug-in's own entry points by
// name with GetEntry. A file that does not load, lacks one of the three
// entry points or has another type is unloaded and skipped with a log line.
//
// Results: 0 a module was found; 7 no further module of the type; 9 the
// folder does not exist.
//
// The scan state is process-wide: one scan at a time, on one thread.

#include <cstdint>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UWideString.h"

// Type codes: read from the most significant byte they spell the characters.
inline constexpr uint32_t kpimTypeRasterizer = 0x72617374; // "rast"
inline constexpr uint32_t kpimTypeNetwork = 0x6E74776B;    // "ntwk"
inline constexpr uint32_t kpimTypeSound = 0x20736E64;      // " snd"
inline constexpr uint32_t kpimTypeRandomMap = 0x726D6170;  // "rmap"

// The three entry points, declared here so that every plug-in defines them
// with these exact signatures (a plug-in includes this header). The name is
// handed back as a reference across a C-linkage boundary, which is fine
// between two C++ sides of one build.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" const UWideString& PIMGetName();
extern "C" uint32_t PIMGetType();
extern "C" bool PIMIsValid();
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

using PIMGetNameEntry = const UWideString& (*)();
using PIMGetTypeEntry = uint32_t (*)();
using PIMIsValidEntry = bool (*)();

class PIMModule {
public:
    // Starts a scan of folder for modules of the type.
    static long GetFirstModule(const FSFileSpec& folder, uint32_t type, PIMModule*& module);
    // Goes on with the same scan.
    static long GetNextModule(PIMModule*& module);
    // The scan itself, over Directory() and sType: start begins the folder
    // search anew. For callers that set the two themselves.
    static long GetModule(bool start, PIMModule*& module);

    // The folder being scanned (it also holds the running folder search) and
    // the type looked for.
    static FSFileSpec& Directory();
    static uint32_t sType;

    const UWideString& GetName() const { return mName(); }
    uint32_t GetType() const { return mType(); }
    bool IsValid() const { return mIsValid(); }
    // The library's export of that name, or null.
    void* GetEntry(const char* name) const;
    // Deletes the module object, which unloads the library.
    void Unload();

    PIMModule(const PIMModule&) = delete;
    PIMModule& operator=(const PIMModule&) = delete;

private:
    PIMModule(void* instance, std::vector<uintptr_t> threadLocalBefore, PIMGetNameEntry name, PIMGetTypeEntry type,
              PIMIsValidEntry isValid);
    ~PIMModule();

    PIMGetNameEntry mName;
    PIMGetTypeEntry mType;
    PIMIsValidEntry mIsValid;
    void* mInstance; // the loaded library, owned
    // The libraries with thread-local data that were loaded before this one
    // (their load addresses, sorted).
    std::vector<uintptr_t> mThreadLocalBefore;
};

// Called once at start-up: registers the plug-in service's shutdown callback
// and returns the registration's result.
long PIMInitialize();
