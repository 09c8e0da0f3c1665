/*
 * Keeps one campaign under edit and the lists an editor screen shows beside it: the archives in
 * the data folder's Campaigns and the loose scenario files not yet used. Most changes go through
 * IsEditable, set mModified and, where the lists can change, reread the folders. Saving first
 * walks every scenario through Collect to gather the media it needs, then writes a copy of the
 * campaign, so that a failure leaves the edited one as it was. Loading and saving both end by
 * comparing the archive's scenarios with the loose ones; a difference waits in mArchiveWarning
 * until it is taken. The functions that read scenarios and look into the game's archives come from
 * Services and must be set before anything is collected.
 */
#include "halvenmoor/editor/ZVCampaignEditorBehavior.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace fs = std::filesystem;

namespace {

// A null text becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string Native(const UWideString& text)
{
    const char* s = static_cast<const char*>(text);
    return s != nullptr ? std::string(s) : std::string();
}

// Only A to Z change; other bytes stay as they are, so names that differ in the case of an
// accented letter still count as different.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Only s is lowered, so the tail has to be given in lower case: "Dawn.SCN" ends with ".scn", but
// nothing ends with ".SCN".
bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == tail;
}

// Names that differ only in case fall back to the exact comparison, which gives them a fixed order
// whatever order the folder lists them in.
bool ByNameWithoutCase(const UWideString& a, const UWideString& b)
{
    const std::string x = Lower(Native(a)), y = Lower(Native(b));
    return x != y ? x < y : Native(a) < Native(b);
}

// The files of a folder whose names end in the extension (any case).
std::vector<std::string> FilesOf(const fs::path& folder, const std::string& extension)
{
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that is missing or cannot be read sets ec instead of throwing, and the list comes
    // back empty or cut short.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (EndsWith(name, extension)) out.push_back(name);
    }
    return out;
}

// The native path of a file of the data folder named by a relative path
// with '\\' between its parts, each part matched without regard to case
// (the game's names are; the folder's files keep theirs): empty when none.
std::string LooseFile(const std::string& dataFolder, const std::string& relative)
{
    // Walks down one folder per part, listing each folder to find the entry's real spelling:
    // "scenarios\\dawn.scn" may end at "Scenarios/Dawn.scn". A listing holds no "." or ".."
    // entries, so such parts match nothing.
    fs::path at(dataFolder);
    std::string rest = relative;
    std::replace(rest.begin(), rest.end(), '\\', '/');
    size_t start = 0;
    while (start <= rest.size()) {
        // Without a further separator find gives npos, which min turns into the end of the text;
        // that marks the last part, and each last part returns from the loop.
        const size_t end = std::min(rest.find('/', start), rest.size());
        const std::string part = Lower(rest.substr(start, end - start));
        const bool last = end == rest.size();
        start = end + 1;
        // Doubled separators are skipped, but an empty last part, from an empty path or a trailing
        // separator, names no file.
        if (part.empty()) {
            if (last) return {};
            continue;
        }
        std::error_code ec;
        bool found = false;
        for (fs::directory_iterator it(at, ec), stop; !ec && it != stop; it.increment(ec))
            if (Lower(it->path().filename().string()) == part) {
                at = it->path();
                found = true;
                break;
            }
        if (!found) return {};
        // A folder that bears the wanted name does not count as a file.
        if (last) return fs::is_regular_file(at, ec) ? at.string() : std::string();
    }
    return {};
}

// The text with each "%s" in turn replaced by the next name.
UWideString Formatted(uint32_t id, std::initializer_list<std::string> names)
{
    std::string text = Native(ZVSETSText(long(id)));
    size_t from = 0;
    for (const std::string& name : names) {
        // The search goes on behind the inserted name, so a "%s" inside a name is not filled in
        // turn. Names without a place are added at the end: "Lost %s" with "a" and "b" gives "Lost
        // a b".
        const size_t at = text.find("%s", from);
        if (at == std::string::npos) {
            text += " " + name;
            from = text.size();
            continue;
        }
        text.replace(at, 2, name);
        from = at + name.size();
    }
    return UWideString(text.c_str());
}

} // namespace

// Returns the one shared set by reference for the program to fill in. While readScenario is unset,
// collecting fails at the first scenario.
ZVCampaignEditorServices& ZVCampaignEditorBehavior::Services()
{
    static ZVCampaignEditorServices services;
    return services;
}

bool ZVCampaignEditorBehavior::CollectFiles(std::vector<ZVCampaignMember>& files, bool missingIsOk,
                                            UWideString& message) const
{
    return Collect(files, nullptr, missingIsOk, message);
}

bool ZVCampaignEditorBehavior::ListFiles(std::vector<UWideString>& names, bool missingIsOk, UWideString& message) const
{
    std::vector<ZVCampaignMember> files;
    return Collect(files, &names, missingIsOk, message);
}

// Both public forms end here; shown is null when only the files are wanted. Neither list is
// cleared first, and entries already in files count as duplicates. On failure message is set, and
// files may already hold what earlier scenarios gave.
bool ZVCampaignEditorBehavior::Collect(std::vector<ZVCampaignMember>& files, std::vector<UWideString>* shown,
                                       bool missingIsOk, UWideString& message) const
{
    const std::string folder = mDataFolder;
    const auto findLoose = [folder](const std::string& relative) { return LooseFile(folder, relative); };
    const ZVCampaignEditorServices& services = Services();
    // A medium is listed by its plain name, once whatever its case.
    auto append = [&files, shown](const std::vector<ZVCampaignMember>& found, bool listed) {
        for (const ZVCampaignMember& m : found) {
            if (std::any_of(files.begin(), files.end(), [&](const ZVCampaignMember& f) {
                    return ZVLowerCase(f.mMember) == ZVLowerCase(m.mMember);
                }))
                continue;
            files.push_back(m);
            if (listed && shown != nullptr) shown->push_back(PlainName(m));
        }
    };
    for (const ZVCampaignScenario& s : mCampaign.mScenarios) {
        const std::string relative = "Scenarios\\" + Native(s.mFile);
        // Only a plain file name is looked up, as one with folder parts could lead out of
        // Scenarios. An empty path then fails the same way as a scenario that is not there.
        const std::string path = ZVIsPlainFileName(s.mFile) ? LooseFile(folder, relative) : std::string();
        ZVSMMediaStrings media;
        std::unique_ptr<ZVScenarioManager> scenario;
        if (path.empty() || !services.readScenario || !services.readScenario(path, media, scenario)) {
            message = Formatted(kScenarioNotAsListed, {Native(mCampaign.mCampaignName), relative});
            return false;
        }
        std::vector<UWideString> missing;
        // The background is passed empty here and collected once after the loop, since it belongs
        // to the campaign and not to a scenario.
        append(ZVCampaign::CollectMedia({media}, UWideString(), findLoose, &missing, services.inGameArchive), true);
        if (scenario != nullptr) {
            std::vector<ZVCampaignMember> sounds;
            // An effect's sound is listed as the effect names it, once.
            std::vector<UWideString> written;
            ZVCampaign::CollectEffectSounds(*scenario, sounds, findLoose, &missing, services.inGameArchive, &written);
            // Not listed through append: the names as the effects write them go into shown below
            // instead, compared exactly and not by lower case.
            append(sounds, false);
            if (shown != nullptr)
                for (const UWideString& name : written)
                    if (std::find(shown->begin(), shown->end(), name) == shown->end()) shown->push_back(name);
        }
        if (!missing.empty() && !missingIsOk) {
            // Gives the heading, an empty line and then one missing name per line, for this
            // scenario alone; later scenarios are not looked at.
            std::string text = Native(Formatted(kMissingFiles, {relative})) + "\n";
            for (const UWideString& name : missing) text += "\n" + Native(name);
            message = UWideString(text.c_str());
            return false;
        }
    }
    std::vector<UWideString> missing;
    append(ZVCampaign::CollectMedia({}, mCampaign.mBackgroundImage, findLoose, &missing, services.inGameArchive), true);
    return true;
}

void ZVCampaignEditorBehavior::CheckArchivedScenarios()
{
    // Cleared before any early return, so a warning about an earlier campaign cannot outlive it.
    mArchiveWarning = UWideString();
    if (mCampaign.mScenarios.empty() || !ZVIsPlainFileName(mCampaign.mCampaignName)) return;
    const std::string archivePath =
        LooseFile(mDataFolder, "Campaigns\\" + Native(mCampaign.mCampaignName) + ".vkd");
    if (archivePath.empty()) return;
    ZVArchiveHold hold(new FSArchive(FSFileSpec(UWideString(archivePath.c_str()))));
    FSArchive& archive = *hold.archive;
    if (archive.Open() != 0) return;
    // The folder's files by name, so that the warning names the first.
    std::vector<std::string> files = FilesOf(fs::path(mDataFolder) / "Scenarios", ".scn");
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return Lower(a) != Lower(b) ? Lower(a) < Lower(b) : a < b;
    });
    for (const std::string& file : files) {
        const UWideString name(file.c_str());
        if (std::none_of(mCampaign.mScenarios.begin(), mCampaign.mScenarios.end(),
                         [&](const ZVCampaignScenario& s) { return s.mFile == name; }))
            continue;
        FSMemoryFile* copy = nullptr;
        const UWideString member((std::string("Scenarios\\") + ZVCampaign::kMemberPrefix + file).c_str());
        // The archive hands out the member as a new object that is owned here and freed at the end
        // of each round. A member that is not found gives no warning.
        if (archive.FindFile(member, copy) != 0 || copy == nullptr) continue;
        const std::unique_ptr<FSMemoryFile> owned(copy);
        uint32_t length = 0, packed = 0, loose = 0;
        copy->GetLength(length);
        std::vector<uint8_t> bytes(length);
        copy->SetPosition(0, 0, false);
        if (length > 0 && copy->Read(bytes.data(), length) != 0) continue;
        // Sums the bytes in 32 bits, wrapping on overflow: 1, 2 and 255 give 258. The loose file's
        // checksum has to be formed the same way for the two to be comparable.
        for (uint8_t b : bytes) packed += b;
        if (!ZVComputeFileChecksum((fs::path(mDataFolder) / "Scenarios" / file).string(), loose)) continue;
        if (packed != loose) {
            mArchiveWarning = Formatted(kScenarioNotAsListed, {Native(mCampaign.mCampaignName), file});
            // Leaves the loop rather than the function, so that the archive is still closed.
            break;
        }
    }
    archive.Close();
}

// Hands the warning over once; a second call gives an empty text until another check finds a
// difference.
UWideString ZVCampaignEditorBehavior::TakeArchiveWarning()
{
    UWideString warning = mArchiveWarning;
    mArchiveWarning = UWideString();
    return warning;
}

// Drops the member prefix from the last part only and turns the separators round: "Sound/", the
// prefix and "x.wav" become "Sound\\x.wav". The slash is searched before the separators are
// replaced, and the prefix constant must be in lower case to match.
UWideString ZVCampaignEditorBehavior::PlainName(const ZVCampaignMember& file)
{
    std::string name = Native(file.mMember);
    const size_t slash = name.find_last_of('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const std::string prefix = ZVCampaign::kMemberPrefix;
    if (Lower(name.substr(base, prefix.size())) == prefix) name.erase(base, prefix.size());
    std::replace(name.begin(), name.end(), '/', '\\');
    return UWideString(name.c_str());
}

// The detailed text from a failed Save is used only for the error it was stored with; other errors
// get their standard text.
UWideString ZVCampaignEditorBehavior::ErrorText(uint32_t error) const
{
    return error == mErrorTextId && mErrorText.GetLength() != 0 ? mErrorText : ZVSETSText(long(error));
}

ZVCampaignEditorBehavior& ZVCampaignEditorBehavior::Get()
{
    static ZVCampaignEditorBehavior instance;
    return instance;
}

// Cuts the four characters of the extension in any case, so "Dawn.SCN" shows as "Dawn"; other
// names come back unchanged.
UWideString ZVCampaignEditorBehavior::ShownName(const UWideString& file)
{
    const std::string s = Native(file);
    return EndsWith(s, ".scn") ? UWideString(s.substr(0, s.size() - 4).c_str()) : file;
}

// Rebuilds both lists from disk, so line numbers taken from them earlier no longer hold. Scenarios
// already in the campaign are left out, which is why this has to run after mScenarios changes and
// not before.
void ZVCampaignEditorBehavior::RereadFolders()
{
    mSavedCampaigns.clear();
    for (const std::string& file : FilesOf(fs::path(mDataFolder) / "Campaigns", ".vkd")) {
        const UWideString name(file.substr(0, file.size() - 4).c_str());
        if (!ZVCampaign::IsBuiltInCampaignName(name)) mSavedCampaigns.push_back(name);
    }
    std::sort(mSavedCampaigns.begin(), mSavedCampaigns.end(), ByNameWithoutCase);
    mAvailableScenarios.clear();
    for (const std::string& file : FilesOf(fs::path(mDataFolder) / "Scenarios", ".scn")) {
        const UWideString name(file.c_str());
        const bool used = std::any_of(mCampaign.mScenarios.begin(), mCampaign.mScenarios.end(),
                                      [&](const ZVCampaignScenario& s) { return s.mFile == name; });
        if (!used) mAvailableScenarios.push_back(name);
    }
    std::sort(mAvailableScenarios.begin(), mAvailableScenarios.end(), ByNameWithoutCase);
}

std::vector<std::string> ZVCampaignEditorBehavior::GetPictureFiles() const
{
    // With an empty data folder the path would be relative and the program's working folder would
    // be searched.
    if (mDataFolder.empty()) return {};
    std::vector<std::string> files = FilesOf(fs::path(mDataFolder) / "Scenarios", ".jpg");
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return Lower(a) != Lower(b) ? Lower(a) < Lower(b) : a < b;
    });
    return files;
}

void ZVCampaignEditorBehavior::NewCampaign()
{
    // The background and the required civ carry over into the new campaign; they are copied first
    // because the assignment below wipes them.
    const UWideString background = mCampaign.mBackgroundImage;
    const UWideString civ = mCampaign.mRequiredCivName;
    mCampaign = ZVCampaign();
    mCampaign.mCampaignName = ZVSETSText(7121);
    mCampaign.mAuthorEmail = ZVSETSText(7122);
    mCampaign.mAuthorName = ZVSETSText(7123);
    mCampaign.mCampaignDescription = ZVSETSText(7124);
    mCampaign.mBackgroundImage = background;
    mCampaign.mRequiredCivName = civ;
    mTypedPassword = UWideString();
    // Makes the campaign editable whatever its passwords, until it is saved or another is loaded.
    mNew = true;
    mModified = false;
    RereadFolders();
}

bool ZVCampaignEditorBehavior::AddScenario(uint32_t availableLine)
{
    if (!IsEditable() || availableLine >= mAvailableScenarios.size()) return false;
    // Copied, not referenced, because the erase below destroys the list's own entry. Taking one
    // entry out keeps the rest sorted, so no reread is needed.
    const UWideString file = mAvailableScenarios[availableLine];
    mAvailableScenarios.erase(mAvailableScenarios.begin() + long(availableLine));
    mCampaign.mScenarios.push_back({file, ShownName(file)});
    mModified = true;
    return true;
}

bool ZVCampaignEditorBehavior::RemoveScenario(uint32_t line)
{
    if (!IsEditable() || line >= mCampaign.mScenarios.size()) return false;
    mCampaign.mScenarios.erase(mCampaign.mScenarios.begin() + long(line));
    mModified = true;
    // The removed file returns to the available list at its sorted place, provided it still lies
    // in the folder.
    RereadFolders();
    return true;
}

bool ZVCampaignEditorBehavior::MoveScenario(uint32_t line, int delta)
{
    auto& list = mCampaign.mScenarios;
    if (!IsEditable() || line >= list.size() || (delta != -1 && delta != 1)) return false;
    if ((delta < 0 && line == 0) || (delta > 0 && line + 1 >= list.size())) return false;
    std::swap(list[line], list[size_t(int64_t(line) + delta)]);
    mModified = true;
    return true;
}

bool ZVCampaignEditorBehavior::Save(uint32_t& error)
{
    if (!IsEditable()) {
        error = ZVCampaign::kCannotOpen;
        return false;
    }
    if (ZVCampaign::IsBuiltInCampaignName(mCampaign.mCampaignName)) {
        error = kBuiltInName;
        return false;
    }
    if (mCampaign.mCampaignName.GetLength() == 0) {
        error = ZVCampaign::kNoName;
        return false;
    }
    if (mCampaign.mScenarios.empty()) {
        error = kNoScenarios;
        return false;
    }
    // Work goes on in a copy: the folder, password and media set here reach the archive, while
    // mCampaign changes only after the write succeeds.
    ZVCampaign saved = mCampaign;
    saved.mBaseFolder = mDataFolder;
    saved.mPassword = mTypedPassword;
    // The briefings' media, the effects' sounds and the background picture
    // travel inside the archive when they lie loose in the data folder; one
    // that is found nowhere is left out. A scenario that cannot be read
    // saves nothing.
    // A name that is not a plain file name is refused as the archive refuses it.
    for (const ZVCampaignScenario& s : mCampaign.mScenarios)
        if (!ZVIsPlainFileName(s.mFile)) {
            error = ZVCampaign::kCannotOpen;
            return false;
        }
    UWideString message;
    // Missing media are accepted here, so this fails only when a scenario is not found or cannot
    // be read. The message names that scenario and is kept for ErrorText.
    if (!CollectFiles(saved.mMedia, true, message)) {
        error = kScenarioNotAsListed;
        mErrorText = message;
        mErrorTextId = error;
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(mDataFolder) / "Campaigns", ec);
    if (!saved.Save((fs::path(mDataFolder) / "Scenarios").string(), error)) return false;
    // The typed password becomes the campaign's own only now. As mNew is cleared next, the two
    // must be equal for the campaign to stay editable. The collected media are not copied back, so
    // the next save gathers them again.
    mCampaign.mPassword = mTypedPassword;
    mNew = false;
    mModified = false;
    RereadFolders();
    CheckArchivedScenarios();
    return true;
}

bool ZVCampaignEditorBehavior::Load(const UWideString& name, uint32_t& error)
{
    if (name.GetLength() == 0 || !ZVIsPlainFileName(name)) {
        error = ZVCampaign::kCannotOpen;
        return false;
    }
    ZVCampaign opened;
    UWideString missing;
    // The folder is joined as plain text here, so mDataFolder has to end in a separator.
    const std::string path = mDataFolder + "Campaigns/" + Native(name) + ".vkd";
    // The listed files keep their names: the scenarios travel inside.
    if (!opened.Open(path, error, missing, [](const UWideString&) { return true; })) return false;
    opened.mBaseFolder = mDataFolder;
    // Replaced only after a successful open, so a failed load leaves the campaign being edited
    // untouched.
    mCampaign = opened;
    // A campaign with a password therefore starts locked, until the same password is typed.
    mTypedPassword = UWideString();
    mNew = false;
    mModified = false;
    RereadFolders();
    CheckArchivedScenarios();
    return true;
}

bool ZVCampaignEditorBehavior::Delete(const UWideString& name, uint32_t& error)
{
    if (name.GetLength() == 0 || !ZVIsPlainFileName(name) || ZVCampaign::IsBuiltInCampaignName(name)) {
        error = ZVCampaign::kCannotOpen;
        return false;
    }
    std::error_code ec;
    // remove returns false without an error when the file does not exist, so both results are
    // tested and a missing archive also gives kCannotDelete. The campaign in memory is not
    // touched, even if it came from this archive.
    if (!fs::remove(fs::path(mDataFolder) / "Campaigns" / (Native(name) + ".vkd"), ec) || ec) {
        error = kCannotDelete;
        return false;
    }
    RereadFolders();
    return true;
}

// An opened campaign without a password stays editable whatever is typed; the typed text is then
// the password its next save sets. One with a password is editable only while the typed text
// equals it.
bool ZVCampaignEditorBehavior::IsEditable() const
{
    return mNew || mCampaign.mPassword.GetLength() == 0 || mTypedPassword == mCampaign.mPassword;
}

void ZVCampaignEditorBehavior::SetTypedPassword(const UWideString& password)
{
    mTypedPassword = password;
    // mCampaign keeps its old password until Save, so a typed one counts as an unsaved change.
    mModified = true;
}
