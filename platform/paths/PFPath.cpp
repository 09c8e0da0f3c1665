/*
 * Turns Windows-model paths into native ones by looking up each component in its folder without
 * regard to case, and matches and lists names by Windows wildcards. ToNative walks the path and
 * asks Lookup for the spelling on disk; Lookup answers from a cache of folder listings shared by
 * all threads under one lock, and reads a folder again when its stamps differ. ListFolder reads
 * the disk directly and does not touch that cache. Comparisons that ignore case go through Fold,
 * so both sides must be folded alike.
 */
#include "platform/paths/PFPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace PFPath {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// One folder's names as last read from disk, with the stamps that tell
// whether the folder changed since.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    // Listed so soon after the folder's last change that a change within the
    // same tick of the file system's clock would not show in its stamps.
    bool racy = false;
    std::unordered_set<std::string> exact;
    std::map<std::string, std::string> folded; // folded name -> the name on disk
};

constexpr size_t kMaxCachedFolders = 4096;
// Compared in whole seconds: a folder changed at 100.9 and listed at 102.1 counts as 2 seconds old
// and is still racy.
constexpr time_t kRacySeconds = 2;

// Guards gCache. Lookup holds it while it reads a folder, so no other thread can erase the listing
// in use.
std::mutex gCacheLock;
std::unordered_map<std::string, Listing> gCache;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Adding, removing or renaming an entry moves the folder's stamps. Device and inode catch another
// folder put in its place under the same path.
bool Matches(const Listing& listing, const struct stat& st)
{
    return listing.device == st.st_dev && listing.inode == st.st_ino && SameTime(listing.modified, st.st_mtim) &&
           SameTime(listing.changed, st.st_ctim);
}

// `st` must be taken before the folder is read: a change made during the reading then leaves older
// stamps in the listing, and the next lookup reads again. On failure the old contents remain, so
// callers erase the entry.
bool Fill(Listing& listing, const std::string& folder, const struct stat& st)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    listing.exact.clear();
    listing.folded.clear();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        listing.exact.insert(name);
        auto [it, added] = listing.folded.emplace(Fold(name), name);
        // With "db" and "DB" both on disk, "DB" is kept, as 'D' sorts before 'd', whatever order
        // readdir gives.
        if (!added && name < it->second) it->second = name; // several spellings: the same one every time
    }
    closedir(dir);
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = st.st_mtim;
    listing.changed = st.st_ctim;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    listing.racy = now.tv_sec - st.st_mtim.tv_sec <= kRacySeconds || now.tv_sec - st.st_ctim.tv_sec <= kRacySeconds;
    return true;
}

bool Find(const Listing& listing, const std::string& name, std::string& actual)
{
    // The exact spelling wins, so names that differ only in case can each still be reached.
    if (listing.exact.count(name) != 0) {
        actual = name;
        return true;
    }
    const auto it = listing.folded.find(Fold(name));
    if (it == listing.folded.end()) return false;
    actual = it->second;
    return true;
}

// The name on disk of `name` inside `folder`, ignoring case.
bool Lookup(const std::string& folder, const std::string& name, std::string& actual)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::lock_guard<std::mutex> hold(gCacheLock);
    auto it = gCache.find(folder);
    if (it == gCache.end()) {
        // The whole cache is dropped when full, which bounds it without any record of use.
        if (gCache.size() >= kMaxCachedFolders) gCache.clear();
        it = gCache.emplace(folder, Listing{}).first;
        if (!Fill(it->second, folder, st)) {
            gCache.erase(it);
            return false;
        }
    } else if (!Matches(it->second, st)) {
        if (!Fill(it->second, folder, st)) {
            gCache.erase(it);
            return false;
        }
    }
    if (Find(it->second, name, actual)) return true;
    // A name missing from a racy listing may have been created just after it was read, so the
    // folder is read once more before the answer is no.
    if (!it->second.racy) return false;
    if (!Fill(it->second, folder, st)) {
        gCache.erase(it);
        return false;
    }
    return Find(it->second, name, actual);
}

// The length in bytes of the character at `at`: the first byte and up to three continuation bytes
// (10xxxxxx). "é", C3 A9, gives 2. A stray byte gives at least 1, so callers always advance.
size_t Utf8Step(std::string_view text, size_t at)
{
    size_t step = 1;
    while (at + step < text.size() && (static_cast<unsigned char>(text[at + step]) & 0xC0) == 0x80 && step < 4)
        ++step;
    return step;
}

// Matches in a loop, going back only to the last '*', which then swallows one more character. For
// "a*b" and "axbxb" the star first takes "x", the 'b' matches too early, and the star grows to
// "xbx" before the end fits.
bool Glob(std::string_view p, std::string_view n)
{
    size_t pi = 0, ni = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && p[pi] == '?') {
            ++pi;
            ni += Utf8Step(n, ni);
        } else if (pi < p.size() && p[pi] == n[ni]) {
            ++pi;
            ++ni;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            starN += Utf8Step(n, starN);
            ni = starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

} // namespace

std::string Fold(std::string_view text)
{
    std::string out(text);
    // Bytes of multi-byte UTF-8 characters fall outside A to Z and stay as they are, and the
    // length does not change.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ToNative(std::string_view windowsPath, std::string& native)
{
    std::string_view w = windowsPath;
    if (w.size() >= 2 && IsSeparator(w[0]) && IsSeparator(w[1])) {
        errno = ENOENT;
        return false;
    }
    bool absolute = false;
    // The drive letter is dropped and the rest starts at the root, even without a separator:
    // "C:units.dat" gives "/units.dat".
    if (w.size() >= 2 && w[1] == ':' && ((w[0] >= 'A' && w[0] <= 'Z') || (w[0] >= 'a' && w[0] <= 'z'))) {
        w.remove_prefix(2);
        absolute = true;
    } else if (!w.empty() && IsSeparator(w[0])) {
        absolute = true;
    }
    const bool trailing = !w.empty() && IsSeparator(w.back());

    std::vector<std::string> parts;
    size_t unresolved = 0; // the last `unresolved` parts are as written, not found on disk
    std::string built = absolute ? "/" : "";
    // The length of `built` before each part was added, one mark for each entry of `parts`.
    // Cutting back to it removes the part and its slash: "/game/db" returns to "/game".
    std::vector<size_t> marks;
    auto folder = [&] { return built.empty() ? std::string(".") : built; };

    size_t at = 0;
    // At the end `at` may equal the size, giving an empty part that is skipped; this also covers
    // an empty path.
    while (at <= w.size()) {
        size_t end = at;
        while (end < w.size() && !IsSeparator(w[end])) ++end;
        const std::string part(w.substr(at, end - at));
        at = end + 1;
        if (part.empty() || part == ".") continue;
        // Resolved in the text alone, so "link\.." is the folder that holds the link, not the
        // parent of its target.
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            built.resize(marks.back());
            marks.pop_back();
            if (unresolved > 0) --unresolved;
            continue;
        }
        if (part == ".." && absolute) continue; // the root's parent is the root
        std::string name = part;
        if (part == "..") {
            // above the current folder: nothing to resolve
        } else if (unresolved == 0) {
            std::string actual;
            if (Lookup(folder(), part, actual))
                name = actual;
            else
                unresolved = 1;
        } else {
            ++unresolved;
        }
        marks.push_back(built.size());
        if (!built.empty() && built.back() != '/') built += '/';
        built += name;
        // Kept as written, since `parts` is only compared with "..".
        parts.push_back(part);
    }
    if (built.empty()) built = ".";
    // A closing separator is kept, but the root is not doubled.
    if (trailing && built != "/") built += '/';
    native = std::move(built);
    return true;
}

std::string ToWindows(std::string_view nativePath)
{
    std::string out;
    // Each absolute path gets "C:", so a "D:\x" that went through ToNative comes back as "C:\x".
    if (!nativePath.empty() && nativePath[0] == '/') out = "C:";
    for (char c : nativePath) out += c == '/' ? '\\' : c;
    return out;
}

void Invalidate(std::string_view nativePath)
{
    // Builds the keys as Lookup has them: no closing slash, "/" for the root and "." for a bare
    // name. Another spelling is another key: "./db/a" drops "./db" and not "db".
    std::string path(nativePath);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string parent;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        parent = ".";
    else if (slash == 0)
        parent = "/";
    else
        parent = path.substr(0, slash);
    std::lock_guard<std::mutex> hold(gCacheLock);
    gCache.erase(path);
    gCache.erase(parent);
}

void InvalidateAll()
{
    std::lock_guard<std::mutex> hold(gCacheLock);
    gCache.clear();
}

bool MatchesPattern(std::string_view pattern, std::string_view name)
{
    const std::string p = Fold(pattern);
    const std::string n = Fold(name);
    if (Glob(p, n)) return true;
    const std::string_view pv = p;
    // Tries again without the ".*", so "readme.*" also matches "readme".
    if (pv.size() >= 2 && pv.substr(pv.size() - 2) == ".*" && Glob(pv.substr(0, pv.size() - 2), n)) return true;
    // A final dot asks for a name without any dot: "*." matches "makefile" but not "a.txt".
    if (pv.size() >= 2 && pv.back() == '.' && pv != ".." && n.find('.') == std::string::npos &&
        Glob(pv.substr(0, pv.size() - 1), n))
        return true;
    return false;
}

int ListFolder(const std::string& nativeFolder, std::string_view pattern, std::vector<Entry>& entries)
{
    entries.clear();
    DIR* dir = opendir(nativeFolder.c_str());
    if (dir == nullptr) return errno;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!MatchesPattern(pattern, name)) continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // The type of a link's target, or one the file system did not tell, needs a stat. It
        // follows links, so a link to a folder counts as a folder and a broken link does not.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            isDirectory = fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(Entry{std::move(name), isDirectory});
    }
    closedir(dir);
    auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int ra = rank(a.name), rb = rank(b.name);
        if (ra != rb) return ra < rb;
        const std::string fa = Fold(a.name), fb = Fold(b.name);
        if (fa != fb) return fa < fb;
        // Names within one folder differ in their bytes, so no ties remain and the order does not
        // depend on readdir.
        return a.name < b.name;
    });
    return 0;
}

std::string ModuleFileName(std::string_view name)
{
    // The size test comes first, as the subtraction would wrap on a shorter name.
    if (name.size() >= 4 && Fold(name.substr(name.size() - 4)) == ".dll")
        return std::string(name.substr(0, name.size() - 4)) + ".so";
    return std::string(name);
}

} // namespace PFPath
