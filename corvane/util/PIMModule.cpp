#include "corvane/util/PIMModule.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corvane/error/ESError.h"
#include "corvane/util/UMFastMath.h"
#include "corvane/util/UShutdown.h"
#include "platform/paths/PFPath.h"

uint32_t PIMModule::sType = 0;

namespace {

// The pattern of the other platform's module names, in this platform's form.
const std::string& ModulePattern()
{
    static const std::string pattern = PFPath::ModuleFileName("*.dll");
    return pattern;
}

void ShutdownModules(bool) {}

// The load addresses of the libraries in the process that carry thread-local
// data, sorted.
std::vector<uintptr_t> ThreadLocalLibraries()
{
    std::vector<uintptr_t> found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_tls_modid != 0)
                static_cast<std::vector<uintptr_t>*>(data)->push_back(static_cast<uintptr_t>(info->dlpi_addr));
            return 0;
        },
        &found);
    std::sort(found.begin(), found.end());
    return found;
}

// Unloads a library, unless a library with thread-local data came into the
// process since `before` was taken (the library itself, one it needs, or
// one it loaded while it ran). Such a library stays to the end of the
// process: threads may hold blocks of its thread-local data, and whatever
// walks the threads' blocks until then (the thread library at each thread's
// end, a checker at exit) would read them after the library was gone.
void ReleaseLibrary(void* instance, const std::vector<uintptr_t>& before)
{
    const std::vector<uintptr_t> now = ThreadLocalLibraries();
    for (uintptr_t address : now)
        if (!std::binary_search(before.begin(), before.end(), address)) return;
    dlclose(instance);
}

bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The dynamic loader maps a library's segments as its header describes them,
// without comparing them with the file's size: a cut-off library would make it
// touch pages beyond the end of the file, which ends the process. So before a
// file is handed to it, its header must describe a shared object for this
// machine whose segments all lie inside the file.
bool IsWholeLibrary(const std::string& path, const char*& why)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "it cannot be opened";
        return false;
    }
    bool whole = false;
    why = "it is not a shared library of this machine";
    struct stat st{};
    Elf64_Ehdr header{};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAt(fd, &header, sizeof header, 0) &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
        header.e_ident[EI_DATA] == ELFDATA2LSB && header.e_type == ET_DYN && header.e_machine == EM_X86_64 &&
        header.e_phentsize == sizeof(Elf64_Phdr)) {
        const auto size = static_cast<uint64_t>(st.st_size);
        const uint64_t tableBytes = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
        whole = header.e_phnum > 0 && header.e_phoff <= size && tableBytes <= size - header.e_phoff;
        if (!whole) why = "its header table lies outside the file";
        for (uint16_t i = 0; whole && i < header.e_phnum; ++i) {
            Elf64_Phdr segment{};
            if (!ReadAt(fd, &segment, sizeof segment, header.e_phoff + uint64_t{i} * sizeof segment)) {
                whole = false;
            } else if (segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) {
                whole = segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset &&
                        segment.p_filesz <= segment.p_memsz;
            }
            if (!whole) why = "it is cut off or damaged (a segment lies outside the file)";
        }
    }
    close(fd);
    return whole;
}

} // namespace

FSFileSpec& PIMModule::Directory()
{
    // Made on first use, so that it never runs before the start-up folder exists.
    static FSFileSpec directory;
    return directory;
}

PIMModule::PIMModule(void* instance, std::vector<uintptr_t> threadLocalBefore, PIMGetNameEntry name,
                     PIMGetTypeEntry type, PIMIsValidEntry isValid)
    : mName(name), mType(type), mIsValid(isValid), mInstance(instance), mThreadLocalBefore(std::move(threadLocalBefore))
{
}

PIMModule::~PIMModule()
{
    if (mInstance != nullptr) ReleaseLibrary(mInstance, mThreadLocalBefore);
}

void* PIMModule::GetEntry(const char* name) const
{
    if (name == nullptr) return nullptr;
    return dlsym(mInstance, name);
}

void PIMModule::Unload() { delete this; }

long PIMModule::GetFirstModule(const FSFileSpec& folder, uint32_t type, PIMModule*& module)
{
    FSFileSpec& directory = Directory();
    directory.CloseSearchHandle();
    directory = folder;
    sType = type;
    return GetModule(true, module);
}

long PIMModule::GetNextModule(PIMModule*& module) { return GetModule(false, module); }

long PIMModule::GetModule(bool start, PIMModule*& module)
{
    FSFileSpec& directory = Directory();
    if (!directory.IsDirectory()) return 9;
    module = nullptr;

    FSFileSpec found;
    bool first = start;
    while (true) {
        long result = first ? directory.GetFirstFile(ModulePattern().c_str(), found) : directory.GetNextFile(found);
        first = false;
        if (result != keseOK) return 7;
        if (found.GetFile().GetLength() == 0) continue; // a folder whose name matches

        UWideString path = found.GetVolume() + found.GetDirectory() + found.GetFile();
        std::string native;
        if (!PFPath::ToNative(static_cast<const char*>(path), native)) {
            ESRecordNativeError(ENOENT);
            ESDebugOut("Plug-in %s skipped: no such place\n", static_cast<const char*>(path));
            continue;
        }
        const char* notWhole = nullptr;
        if (!IsWholeLibrary(native, notWhole)) {
            ESRecordNativeError(ENOEXEC);
            ESDebugOut("Plug-in %s skipped: %s\n", native.c_str(), notWhole);
            continue;
        }
        std::vector<uintptr_t> threadLocalBefore = ThreadLocalLibraries();
        dlerror();
        void* instance = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A library's start-up code may change the floating-point precision.
        UMSetFloatingPointPrecision(kumFPPrecision53);
        if (instance == nullptr) {
            const char* why = dlerror();
            ESRecordNativeError(ENOEXEC);
            ESDebugOut("Plug-in %s skipped: %s\n", native.c_str(), why != nullptr ? why : "it does not load");
            continue;
        }
        auto name = reinterpret_cast<PIMGetNameEntry>(dlsym(instance, "PIMGetName"));
        auto type = reinterpret_cast<PIMGetTypeEntry>(dlsym(instance, "PIMGetType"));
        auto isValid = reinterpret_cast<PIMIsValidEntry>(dlsym(instance, "PIMIsValid"));
        if (name == nullptr || type == nullptr || isValid == nullptr) {
            ESDebugOut("Plug-in %s skipped: it lacks an entry point\n", native.c_str());
            ReleaseLibrary(instance, threadLocalBefore);
            continue;
        }
        if (type() != sType) {
            ReleaseLibrary(instance, threadLocalBefore);
            continue;
        }
        module = new PIMModule(instance, std::move(threadLocalBefore), name, type, isValid);
        return keseOK;
    }
}

long PIMInitialize() { return URegisterShutdown(ShutdownModules); }
