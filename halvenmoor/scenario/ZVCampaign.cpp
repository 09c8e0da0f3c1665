/*
 * Reads and writes a campaign as one archive: tags hold its texts, members hold the scenario list,
 * the scenarios and the media. Open fills the object from the tags and the list, while Save
 * gathers the files in a staging folder and packs that folder. CollectMedia and
 * CollectEffectSounds turn names used by scenarios into source and member pairs, the form in which
 * Save takes its media from mMedia. Names are tested with ZVIsPlainFileName before they become
 * paths, and member names are compared in lower case. Open and Save set the error code just when
 * they return false.
 */
#include "halvenmoor/scenario/ZVCampaign.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/UEEncryptUWideString.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace {

namespace fs = std::filesystem;

// Open and Save share these spellings, so changing one cuts off archives already written: a lost
// name, description, author or e-mail tag makes Open fail, the other three just read as empty.
const char* const kTagRequiredCiv = "RequiredCivName";
const char* const kTagBackground = "BackgroundImage";
const char* const kTagName = "CampaignName";
const char* const kTagDescription = "CampaignDescription";
const char* const kTagAuthor = "AuthorName";
const char* const kTagEmail = "AuthorEmail";
const char* const kTagPassword = "CampaignPassword";

std::string Native(const UWideString& text) { return std::string(static_cast<const char*>(text)); }

// A member name the packing makes: folders of its own ("Sounds/High/") and
// a plain name, each part plain.
bool IsMemberName(const UWideString& member)
{
    const std::string text = Native(member);
    // A member without a folder is refused, even if the name itself is plain.
    if (text.find('/') == std::string::npos) return false;
    size_t start = 0;
    // "Sounds/High/a.mp3" is tested as "Sounds", "High" and "a.mp3". A doubled or trailing slash
    // gives an empty part, which is put to the same test.
    for (;;) {
        const size_t slash = text.find('/', start);
        const std::string part = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!ZVIsPlainFileName(UWideString(part.c_str()))) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

} // namespace

// Gives the reference back on every return path of Open and Save. There is no null test, so a hold
// must be given an archive.
ZVArchiveHold::~ZVArchiveHold() { archive->Dereference(); }

UWideString ZVLowerCase(const UWideString& text)
{
    UWideString copy(text);
    copy.ToLower();
    return copy;
}

UWideString ZVCampaign::GetScenarioListName()
{
    // Save builds the same member name by hand, with a forward slash; folder, prefix and file name
    // must stay alike in both places.
    return UWideString((std::string("Campaigns\\") + kMemberPrefix + "ScenarioList.txt").c_str());
}

bool ZVCampaign::IsBuiltInCampaignName(const UWideString& name)
{
    for (const char* builtIn : kBuiltInNames)
        if (ZVLowerCase(name) == ZVLowerCase(UWideString(builtIn))) return true;
    return false;
}

UWideString ZVCampaign::EncryptPassword(const UWideString& text)
{
    UWideString out;
    UEEncryptUWideString(text, out);
    return out;
}

UWideString ZVCampaign::DecryptPassword(const UWideString& text)
{
    UWideString out;
    // A text that cannot be decrypted gives an empty password, which Open's caller cannot tell
    // from a campaign without one.
    if (!UEDecryptUWideString(text, out)) return UWideString();
    return out;
}

// The base folder is joined as plain text and must end in a separator: "Base/" and "North" give
// "Base/Campaigns/North.vkd", while "Base" would give "BaseCampaigns/North.vkd".
std::string ZVCampaign::GetArchivePath() const { return mBaseFolder + "Campaigns/" + Native(mCampaignName) + ".vkd"; }

bool ZVCampaign::Open(const std::string& archivePath, uint32_t& error, UWideString& errorName,
                      const std::function<bool(const UWideString& file)>& scenarioExists)
{
    std::error_code ec;
    // Turns away folders and absent files before an archive object is made; the error_code form
    // reports failure without throwing.
    if (!fs::is_regular_file(archivePath, ec)) {
        error = kCannotOpen;
        return false;
    }
    ZVArchiveHold hold(new FSArchive(FSFileSpec(UWideString(archivePath.c_str()))));
    FSArchive& archive = *hold.archive;
    if (archive.Open() != 0) {
        error = kCannotOpen;
        return false;
    }
    UWideString value;
    // Cleared first, so that opening a second campaign with the same object does not keep the
    // first one's value. A single space is how Save writes "none".
    mRequiredCivName = UWideString();
    if (archive.GetTag(kTagRequiredCiv, value) == 0 && !(value == " ")) mRequiredCivName = value;
    mBackgroundImage = UWideString();
    if (archive.GetTag(kTagBackground, value) == 0) mBackgroundImage = value;
    // These four tags are required. The fields are written as the loop goes, so when the author is
    // missing, the name and description have already been replaced although Open fails.
    for (auto [tag, field] : {std::pair{kTagName, &mCampaignName}, std::pair{kTagDescription, &mCampaignDescription},
                              std::pair{kTagAuthor, &mAuthorName}, std::pair{kTagEmail, &mAuthorEmail}}) {
        if (archive.GetTag(tag, *field) != 0) {
            error = kMissingPart;
            return false;
        }
        // An archive keeps no empty tag: an empty text is stored as a space.
        if (*field == " ") *field = UWideString();
    }
    // The names the screens turn into files must name files of one folder.
    if (!ZVIsPlainFileName(mCampaignName) || (mBackgroundImage.GetLength() > 0 && !ZVIsPlainFileName(mBackgroundImage))) {
        error = kCannotOpen;
        return false;
    }
    mPassword = UWideString();
    if (archive.GetTag(kTagPassword, value) == 0 && value.GetLength() > 0) mPassword = DecryptPassword(value);
    FSMemoryFile* list = nullptr;
    if (archive.FindFile(GetScenarioListName(), list) != 0 || list == nullptr) {
        error = kMissingPart;
        return false;
    }
    // The file found belongs to the caller; from here on it is freed on the early returns too.
    std::unique_ptr<FSMemoryFile> owned(list);
    mScenarios.clear();
    list->SetPosition(0, 0, false);
    for (;;) {
        // The list has no count: file and title alternate until a load fails, which is the normal
        // end. An empty list therefore opens as a campaign without scenarios.
        ZVCampaignScenario entry;
        // A list cut inside an entry ends before it.
        if (entry.mFile.Load(*list) != 0 || entry.mTitle.Load(*list) != 0) break;
        if (!ZVIsPlainFileName(entry.mFile)) {
            // A refused list leaves no scenarios behind, not the ones read so far.
            mScenarios.clear();
            error = kCannotOpen;
            return false;
        }
        if (scenarioExists) {
            // With a callback the full file name is kept, and the first name it does not know is
            // handed back in errorName.
            if (!scenarioExists(entry.mFile)) {
                errorName = entry.mFile;
                mScenarios.clear();
                error = kMissingScenario;
                return false;
            }
        } else if (entry.mFile.GetLength() > 4) {
            // Without a callback the last four characters are cut, so "Coast.abc" becomes "Coast".
            // Names of four characters or fewer stay whole.
            const std::string file = Native(entry.mFile);
            entry.mFile = UWideString(file.substr(0, file.size() - 4).c_str());
        }
        mScenarios.push_back(entry);
    }
    archive.Close();
    return true;
}

bool ZVCampaign::Save(const std::string& scenariosFolder, uint32_t& error) const
{
    // The name becomes both the archive's and the staging folder's name, so it is checked before
    // the disk is touched.
    if (mCampaignName.GetLength() == 0) {
        error = kNoName;
        return false;
    }
    if (!ZVIsPlainFileName(mCampaignName)) {
        error = kCannotOpen;
        return false;
    }
    for (const ZVCampaignScenario& s : mScenarios)
        if (!ZVIsPlainFileName(s.mFile)) {
            error = kCannotOpen;
            return false;
        }
    // The members are gathered in a folder of their own beside the archive,
    // which goes again whatever happens.
    std::error_code ec;
    const fs::path campaigns = fs::path(mBaseFolder) / "Campaigns";
    const fs::path staging = campaigns / (Native(mCampaignName) + ".members");
    // Remains of an earlier run have to go first: create_directories returns false for a folder
    // that already exists, and Save would take that for a failure.
    fs::remove_all(staging, ec);
    // Declared before the archive hold, so it is destroyed after it: the folder is removed once
    // the archive has been released. The error_code form keeps the destructor from throwing.
    struct Cleanup {
        fs::path path;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{staging};
    if (!fs::create_directories(staging / "Campaigns", ec) || !fs::create_directories(staging / "Scenarios", ec)) {
        error = kCannotMakeList;
        return false;
    }
    std::vector<UWideString> members;
    {
        FSMemoryFile list;
        for (const ZVCampaignScenario& s : mScenarios) {
            s.mFile.Save(list);
            s.mTitle.Save(list);
        }
        uint32_t length = 0;
        list.GetLength(length);
        std::vector<char> bytes(length);
        // Saving left the position at the end, so the list is rewound before it is read out.
        list.SetPosition(0, 0, false);
        // With no scenarios nothing is read, but an empty list file is still written, because Open
        // fails when the list member is absent.
        if (length > 0) list.Read(bytes.data(), length);
        const std::string listName = std::string(kMemberPrefix) + "ScenarioList.txt";
        std::ofstream out(staging / "Campaigns" / listName, std::ios::binary);
        if (!out) {
            error = kCannotMakeList;
            return false;
        }
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        // Tested after close, since buffered bytes may fail to reach the disk only then.
        if (!out) {
            error = kCannotPack;
            return false;
        }
        members.push_back(UWideString(("Campaigns/" + listName).c_str()));
    }
    // Every file goes in under its member name, or the campaign is not packed.
    bool copied = true;
    for (const ZVCampaignScenario& s : mScenarios) {
        // The source is looked up under mFile exactly as it stands, so entries need their full
        // file name here, ending included.
        const std::string member = std::string(kMemberPrefix) + Native(s.mFile);
        if (!fs::copy_file(fs::path(scenariosFolder) / Native(s.mFile), staging / "Scenarios" / member,
                           fs::copy_options::overwrite_existing, ec)) {
            copied = false;
            break;
        }
        members.push_back(UWideString(("Scenarios/" + member).c_str()));
    }
    std::vector<UWideString> packed;
    for (const ZVCampaignMember& m : mMedia) {
        if (!copied) break;
        // Media that differ just in case count as one: after "Sounds/Horn.mp3", "sounds/horn.mp3"
        // is passed over and the first source wins.
        const UWideString folded = ZVLowerCase(m.mMember);
        if (std::find(packed.begin(), packed.end(), folded) != packed.end()) continue;
        const fs::path to = staging / Native(m.mMember);
        // Tested before the folders are made, because the target path is built from this name.
        copied = IsMemberName(m.mMember);
        if (copied) {
            // The result is not looked at: it is also false when the folder exists already. If the
            // folder really could not be made, the copy below fails.
            fs::create_directories(to.parent_path(), ec);
            copied = fs::copy_file(m.mSource, to, fs::copy_options::overwrite_existing, ec);
        }
        packed.push_back(folded);
        members.push_back(m.mMember);
    }
    if (!copied) {
        error = kCannotPack;
        return false;
    }
    ZVArchiveHold hold(new FSArchive(FSFileSpec(UWideString(GetArchivePath().c_str()))));
    FSArchive& archive = *hold.archive;
    // An archive keeps no empty tag: the texts a campaign needs are kept as
    // a space when empty, as the required civilisation always was.
    auto stored = [](const UWideString& text) { return text.GetLength() == 0 ? UWideString(" ") : text; };
    archive.SetTag(kTagRequiredCiv, stored(mRequiredCivName));
    // Written as it is, without the space: Open accepts a missing background as empty, but would
    // not turn a space back into an empty text.
    archive.SetTag(kTagBackground, mBackgroundImage);
    archive.SetTag(kTagName, mCampaignName);
    archive.SetTag(kTagDescription, stored(mCampaignDescription));
    archive.SetTag(kTagAuthor, stored(mAuthorName));
    archive.SetTag(kTagEmail, stored(mAuthorEmail));
    // No tag at all stands for no password.
    if (mPassword.GetLength() > 0) archive.SetTag(kTagPassword, EncryptPassword(mPassword));
    // Comes last, when the tags are set and the members lie in staging. The folder is passed with
    // a closing slash, and the member names are relative to it.
    if (archive.Create(FSFileSpec(UWideString((staging.string() + "/").c_str())), members, 4096) != 0) {
        error = kCannotPack;
        return false;
    }
    return true;
}

namespace {

// The name at the end of the list unless the list holds it (no list: nothing).
void AddOnce(std::vector<UWideString>* list, const UWideString& name)
{
    // Names keep the order in which they were first met.
    if (list != nullptr && std::find(list->begin(), list->end(), name) == list->end()) list->push_back(name);
}

} // namespace

std::vector<ZVCampaignMember> ZVCampaign::CollectMedia(
    const std::vector<ZVSMMediaStrings>& media, const UWideString& background,
    const std::function<std::string(const std::string& relative)>& findLoose, std::vector<UWideString>* missing,
    const std::function<bool(const std::string& relative)>& shipped)
{
    std::vector<ZVCampaignMember> out;
    auto take = [&](const UWideString& name, const char* folder, std::initializer_list<const char*> extensions) {
        // Without a lookup function nothing is collected and nothing is reported missing.
        if (name.GetLength() == 0 || !findLoose) return;
        // The name to report if nothing turns up, built with the first extension: picture "Map" is
        // listed as "Scenarios\Map.jpg" although .tga was tried too.
        const std::string first = std::string(folder) + "\\" + Native(name) + *extensions.begin();
        if (!ZVIsPlainFileName(name)) {
            AddOnce(missing, UWideString(first.c_str()));
            return;
        }
        auto memberOf = [&](const char* extension) {
            return UWideString((std::string(folder) + "/" + kMemberPrefix + Native(name) + extension).c_str());
        };
        // A file taken already (its name written in other letters) is not looked for again.
        for (const char* extension : extensions)
            if (std::any_of(out.begin(), out.end(), [&](const ZVCampaignMember& m) {
                    return ZVLowerCase(m.mMember) == ZVLowerCase(memberOf(extension));
                }))
                return;
        for (const char* extension : extensions) {
            const std::string file = Native(name) + extension;
            const std::string relative = std::string(folder) + "\\" + file;
            const std::string source = findLoose(relative);
            // Extensions are settled one at a time, so a .jpg shipped with the game ends the
            // search before a loose .tga is looked for.
            if (source.empty()) {
                // One of the game's own files travels with the game.
                if (shipped && shipped(relative)) return;
                continue;
            }
            const UWideString member((std::string(folder) + "/" + kMemberPrefix + file).c_str());
            const bool known = std::any_of(out.begin(), out.end(), [&](const ZVCampaignMember& m) {
                return ZVLowerCase(m.mMember) == ZVLowerCase(member);
            });
            if (!known) out.push_back({source, member});
            return;
        }
        AddOnce(missing, UWideString(first.c_str()));
    };
    for (const ZVSMMediaStrings& m : media) {
        take(m.mSound, "Sounds", {".mp3"});
        take(m.mPicture, "Scenarios", {".jpg", ".tga"});
    }
    // The background's name already carries its ending. If a picture "Hills" has been taken as a
    // .jpg, the background "Hills.jpg" gives the same member and is not added twice.
    take(background, "Scenarios", {""});
    return out;
}

// Appends to the caller's list instead of starting one, so a sound that CollectMedia has already
// put there under the same member name is not added again.
void ZVCampaign::CollectEffectSounds(const ZVScenarioManager& scenario, std::vector<ZVCampaignMember>& out,
                                     const std::function<std::string(const std::string& relative)>& findLoose,
                                     std::vector<UWideString>* missing,
                                     const std::function<bool(const std::string& relative)>& shipped,
                                     std::vector<UWideString>* written)
{
    auto add = [&](const std::string& source, const std::string& member) {
        const UWideString name(member.c_str());
        const bool known = std::any_of(out.begin(), out.end(), [&](const ZVCampaignMember& m) {
            return ZVLowerCase(m.mMember) == ZVLowerCase(name);
        });
        if (!known) out.push_back({source, name});
    };
    // Every loose copy of one file name; false when there is none and the
    // game has none of its own either.
    auto takeFile = [&](const std::string& file) {
        bool found = false;
        // Unlike CollectMedia, this does not stop at the first hit: a sound may lie in several of
        // the folders, and each loose copy becomes a member of its own.
        for (const char* folder : {"Sounds", "Sounds\\High", "Sounds\\Low"}) {
            const std::string relative = std::string(folder) + "\\" + file;
            const std::string source = findLoose(relative);
            if (source.empty()) {
                // A shipped file counts as found but is not packed.
                found = found || (shipped && shipped(relative));
                continue;
            }
            std::string member = folder;
            // Lookups use backslashes, member names forward slashes; IsMemberName splits at
            // forward slashes alone.
            std::replace(member.begin(), member.end(), '\\', '/');
            add(source, member + "/" + kMemberPrefix + file);
            found = true;
        }
        return found;
    };
    auto take = [&](const UWideString& name) {
        if (name.GetLength() == 0 || !findLoose) return;
        if (!ZVIsPlainFileName(name)) {
            AddOnce(missing, name);
            return;
        }
        const std::string file = Native(name);
        // "Horn.WAV" has the tail ".wav" and is looked up as written. "Horn" is too short for a
        // tail and "Horn.v2" has "n.v2", so both get an ending added.
        std::string tail = file.size() > 4 ? file.substr(file.size() - 4) : std::string();
        // The unsigned char parameter matters: tolower is undefined for negative values, which
        // plain char can give for letters outside ASCII.
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // The .mp3 is tried only if no .wav was found, loose or shipped, in the three folders.
        const bool found = tail == ".wav" || tail == ".mp3" ? takeFile(file) : takeFile(file + ".wav") || takeFile(file + ".mp3");
        // The name goes, as the scenario spells it, into one of the two lists; a shipped sound
        // counts as written. Either list may be null.
        AddOnce(found ? written : missing, name);
    };
    for (const auto& effect : scenario.mEffects) {
        if (effect == nullptr) continue;
        // Each family has a kind field of its own, so a kind is compared only together with its
        // family. Effects outside these cases are passed over even if they carry a media name.
        const bool plays = (effect->mFamily == ZVSMEffect::kMedia &&
                            (effect->mMediaKind == ZVSMEffect::kPlaySound || effect->mMediaKind == ZVSMEffect::kSendDialog)) ||
                           (effect->mFamily == ZVSMEffect::kObject && effect->mObjectKind == ZVSMEffect::kSetAnimation) ||
                           (effect->mFamily == ZVSMEffect::kPlayer && effect->mPlayerKind == ZVSMEffect::kPlayerView);
        if (plays) take(effect->mMediaName);
    }
    for (const auto& path : scenario.mCameraPaths)
        if (path != nullptr && path->mUsesSound != 0) take(path->mSoundName);
}

// Adds up the bytes modulo 2^32, so their order does not matter: 01 02 FF gives 258. An empty file
// gives 0 and true; if the file cannot be opened, checksum is left alone.
bool ZVComputeFileChecksum(const std::string& path, uint32_t& checksum)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    uint32_t sum = 0;
    char buffer[65536];
    // The last, partly filled read fails but still delivers bytes, which gcount lets through:
    // 70000 bytes come as 65536 and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // Without the cast to uint8_t a byte of FF could be negative and take 1 away instead of
        // adding 255.
        for (std::streamsize i = 0; i < in.gcount(); ++i) sum += uint32_t(uint8_t(buffer[i]));
        if (!in) break;
    }
    checksum = sum;
    return true;
}
