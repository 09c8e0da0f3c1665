// Opening a data archive of about 50 MB with 5,000 members, and looking up
// 100,000 names through a search path (a data folder before the archive):
// names that the archive holds, names that are nowhere, and the archive's
// own table alone. The archive is built once, in a temporary folder.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPath.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMembers = 5000;
// 11 × 1024 is 11,264 bytes, and 4,500 of those make 50,688,000. The 500 text members add only
// what is left of them after packing.
constexpr std::size_t kMemberBytes = 11 * 1024; // 4,500 of them stored as they are: about 50 MB
constexpr int kLookups = 100000;

std::string MemberName(int i)
{
    // Index 7 gives sound\item7.dat. The index in the name keeps every name distinct, and because
    // 5 divides 10, the text members (i a multiple of ten) all land in db.
    static const char* const kFolders[] = {"db", "art\\textures", "sound", "maps", "ui"};
    return std::string(kFolders[i % 5]) + "\\item" + std::to_string(i) + ".dat";
}

// Mostly bytes that do not pack (so the file is near 50 MB), every tenth
// member readable text that does.
std::string MemberBytes(int i)
{
    std::string s(kMemberBytes, '\0');
    if (i % 10 == 0) {
        std::string line = "Record " + std::to_string(i) + ": cargo, crew and the tides of the bay.\n";
        for (std::size_t at = 0; at < s.size(); ++at) s[at] = line[at % line.size()];
        return s;
    }
    // Seeding from the index gives each noise member its own bytes and the same bytes on every
    // run, so timings compare like with like. The top byte of the state is used because the low
    // bits of such a generator repeat quickly.
    uint32_t seed = 2654435761u * static_cast<uint32_t>(i + 1);
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

class Fixture {
public:
    // The fixture is built on the first call and lives until the program exits. The benchmarks
    // call this before their timed loops, so building the archive is not measured.
    static Fixture& Get()
    {
        static Fixture fixture;
        return fixture;
    }

    FSFileSpec ArchiveFile() const { return FSFileSpec(UWideString((mRoot + "/data.vkd").c_str())); }
    FSFileSpec DataFolder() const { return FSFileSpec(UWideString((mRoot + "/data/").c_str())); }
    bool Ready() const { return mReady; }
    std::uintmax_t ArchiveBytes() const { return fs::file_size(mRoot + "/data.vkd"); }

    // Both lists hold kLookups names and are filled together, one of each per index;
    // ArchiveTableLookups relies on that when it walks them with one counter.
    std::vector<UWideString> mHits;
    std::vector<UWideString> mMisses;

private:
    Fixture()
    {
        // mkdtemp writes the final name over the X characters in place, so it needs this writable
        // buffer.
        std::string pattern = (fs::temp_directory_path() / "archive-bench-XXXXXX").string();
        mRoot = mkdtemp(pattern.data());
        FSInitialize(UWideString(mRoot.c_str()));
        for (int i = 0; i < kMembers; ++i) {
            std::string native = MemberName(i);
            // MemberName spells names with backslashes, which would be ordinary file name
            // characters on this file system; as slashes they become real folders.
            for (char& c : native)
                if (c == '\\') c = '/';
            const fs::path p = mRoot + "/source/" + native;
            fs::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << MemberBytes(i);
        }
        // A few loose files in the data folder, as a game install has.
        for (int i = 0; i < 50; ++i) {
            fs::create_directories(mRoot + "/data/db");
            std::ofstream(mRoot + "/data/db/loose" + std::to_string(i) + ".dat") << "loose";
        }
        FSArchive* writer = new FSArchive(ArchiveFile());
        writer->SetTag("version", "1");
        mReady = writer->Create(FSFileSpec(UWideString((mRoot + "/source/").c_str())), "*.*", 4096, true) == 0;
        writer->Dereference();
        // From here the members exist only in the archive. The loose files left in the data folder
        // share no name with either lookup list, so a hit has to come from the archive.
        fs::remove_all(mRoot + "/source");

        // Names as the game spells them: any case, either separator.
        for (int i = 0; i < kLookups; ++i) {
            // 7919 and 5000 share no factor, so each run of 5,000 indices visits every member once
            // in scattered order: 0, 2919, 838 and so on. Each member is asked for 20 times. The
            // largest product, 99,999 × 7919, is about 792 million and still fits an int.
            std::string hit = MemberName((i * 7919) % kMembers);
            if (i % 2 == 0)
                for (char& c : hit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            mHits.emplace_back(hit.c_str());
            mMisses.emplace_back(("db\\missing" + std::to_string(i) + ".dat").c_str());
        }
    }
    ~Fixture()
    {
        // The overload taking an error code does not throw when removal fails, which matters in a
        // destructor.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    std::string mRoot;
    bool mReady = false;
};

void OpenArchive(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    if (!f.Ready()) {
        state.SkipWithError("the archive could not be built");
        return;
    }
    FSArchive* archive = new FSArchive(f.ArchiveFile());
    for (auto _ : state) {
        if (archive->Open() != 0) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(archive->GetFileTable().size());
        // Open refuses an archive that is already open, so each pass has to close it; the measured
        // time therefore covers Open and Close together.
        archive->Close();
    }
    archive->Dereference();
    state.counters["members"] = kMembers;
    state.counters["bytes"] = static_cast<double>(f.ArchiveBytes());
}

void LookUp(benchmark::State& state, bool hits)
{
    Fixture& f = Fixture::Get();
    if (!f.Ready()) {
        state.SkipWithError("the archive could not be built");
        return;
    }
    FSArchive* archive = new FSArchive(f.ArchiveFile());
    FSPath* path = new FSPath;
    path->AddDirectory(f.DataFolder(), true);
    path->AddArchive(archive, true);
    const std::vector<UWideString>& names = hits ? f.mHits : f.mMisses;
    for (auto _ : state) {
        long found = 0;
        for (const UWideString& name : names) {
            // Declared inside the loop, so a name that is not found deletes null instead of the
            // pointer from the previous hit.
            FSFileSpec* file = nullptr;
            if (path->FindFile(name, file) == 0) ++found;
            delete file;
        }
        // A timing counts only if the lookups did what was meant: 100,000 found for hits, none for
        // misses.
        if (found != (hits ? kLookups : 0)) state.SkipWithError("wrong lookups");
        benchmark::DoNotOptimize(found);
    }
    path->Dereference();
    archive->Dereference();
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void LookUpHits(benchmark::State& state) { LookUp(state, true); }
void LookUpMisses(benchmark::State& state) { LookUp(state, false); }

// The archive's table alone: lower-casing and the ordered map.
void ArchiveTableLookups(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    FSArchive* archive = new FSArchive(f.ArchiveFile());
    // Open is tried only when the fixture was built. The early return has to release the archive
    // itself, since nothing else does.
    if (!f.Ready() || archive->Open() != 0) {
        state.SkipWithError("the archive could not be opened");
        archive->Dereference();
        return;
    }
    for (auto _ : state) {
        long found = 0;
        for (int i = 0; i < kLookups; ++i) {
            found += archive->HasFile(f.mHits[static_cast<std::size_t>(i)]) ? 1 : 0;
            found += archive->HasFile(f.mMisses[static_cast<std::size_t>(i)]) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    archive->Dereference();
    // Each pass asks for one hit and one miss per index, 200,000 lookups, hence the factor of two.
    state.SetItemsProcessed(state.iterations() * 2 * kLookups);
}

} // namespace

// Whichever benchmark runs first builds the fixture, so running just one of them through a filter
// works too.
BENCHMARK(OpenArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(LookUpHits)->Unit(benchmark::kMillisecond);
BENCHMARK(LookUpMisses)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveTableLookups)->Unit(benchmark::kMillisecond);
