#pragma once
// A campaign: an ordered series of scenarios stored in one data archive
// ("Campaigns\NAME.vkd" under the data folder). The archive's tags describe
// the campaign; its members are the scenario files (under "Scenarios\" with
// the archive-member prefix) and a scenario list that gives their order
// and titles.
//
// Everything read from an archive is checked: names must be plain file
// names, a list cut inside an entry drops that entry, and a failed open
// says why by a string-table text (7152 the archive cannot be opened or a
// name is not plain, 7163 a listed scenario is missing, 7164 a tag or the
// list is missing). A failed save says why too: 7120 a campaign without a
// name, 7152 a name that is not plain, 7125 the scenario list cannot be
// made, 7115 a file that cannot be copied or an archive that cannot be
// written.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVSMMediaStrings.h"

class ZVScenarioManager;

struct ZVCampaignScenario {
    UWideString mFile;  // in the scenarios folder, with its extension
    UWideString mTitle; // the scenario's own name (may be empty)
    bool operator==(const ZVCampaignScenario& o) const { return mFile == o.mFile && mTitle == o.mTitle; }
};

// A file the campaign's archive carries besides its scenarios: where it is
// read from (a native path) and its name inside the archive, with the
// member prefix before its base name ("Sounds/zvn1ve1s_river.mp3").
struct ZVCampaignMember {
    std::string mSource;
    UWideString mMember;
    bool operator==(const ZVCampaignMember& o) const { return mSource == o.mSource && mMember == o.mMember; }
};

class ZVCampaign {
public:
    static constexpr uint32_t kNoName = 7120, kCannotOpen = 7152, kMissingScenario = 7163, kMissingPart = 7164,
                              kCannotPack = 7115, kCannotMakeList = 7125;
    // The prefix of every member's base name.
    static constexpr const char* kMemberPrefix = "zvn1ve1s_";
    // The built-in campaigns' names; no user campaign may take one.
    static constexpr const char* kBuiltInNames[3] = {"Brasshelm", "Vessik", "Ostrum"};

    ZVCampaign() = default;

    // "Campaigns\" + prefix + "ScenarioList.txt".
    static UWideString GetScenarioListName();
    // Whether the name is one of the built-in names, without regard to case.
    static bool IsBuiltInCampaignName(const UWideString& name);
    static UWideString EncryptPassword(const UWideString& text);
    static UWideString DecryptPassword(const UWideString& text);

    // Reads the archive at the native path. With a scenario test, every
    // listed scenario must pass it (else 7163 with the file's name in
    // errorName and an empty list); without one, each listed file loses its
    // four-character extension. False with the text's id in error.
    bool Open(const std::string& archivePath, uint32_t& error, UWideString& errorName,
              const std::function<bool(const UWideString& file)>& scenarioExists = nullptr);
    // Writes "Campaigns/NAME.vkd" under mBaseFolder with the tags, the list,
    // every listed scenario file read from the scenarios folder (a native
    // path) and the media of mMedia (a member named twice goes in once).
    // The archive is written whole or not at all; nothing made on the way
    // is left behind. False with the text's id in error (7120, 7152 for a
    // name that is not plain, 7125 when the scenario list cannot be made,
    // 7115 when a file cannot be copied or the archive cannot be written).
    bool Save(const std::string& scenariosFolder, uint32_t& error) const;
    // The archive's native path under the base folder.
    std::string GetArchivePath() const;
    // The briefing media the scenarios name, each once: the narration
    // ("Sounds\" name ".mp3") and the picture ("Scenarios\" name ".jpg",
    // else ".tga"), and the campaign's background picture ("Scenarios\"
    // name). Only files that lie loose in the data folder are taken (the
    // finder gives their native path, empty otherwise): what comes from the
    // game's own archive travels with the game. A name that is not plain
    // names no file. With a missing list, each name that is neither loose
    // nor one of the game's own (shipped) goes into it once, as the first
    // file looked for ("Sounds\river.mp3").
    static std::vector<ZVCampaignMember> CollectMedia(
        const std::vector<ZVSMMediaStrings>& media, const UWideString& background,
        const std::function<std::string(const std::string& relative)>& findLoose,
        std::vector<UWideString>* missing = nullptr,
        const std::function<bool(const std::string& relative)>& shipped = nullptr);

    // The sound files a scenario's effects play (the sound and dialogue
    // media kinds, the scripted animation and the View effect, by their
    // media name) and its camera paths' sounds, added to out unless it
    // holds them: a name ending in ".wav" or ".mp3" as it is, any other
    // with ".wav", or ".mp3" when no ".wav" is found; every loose copy under
    // "Sounds\", "Sounds\High\" and "Sounds\Low\", the member prefix
    // before the file's own name. A name that is not plain names no file.
    // With a missing list, each sound name of which no file is loose or
    // shipped goes into it once, as the effect writes it; with a written
    // list, each sound name of which a file is loose or shipped goes into
    // it once, as the effect writes it (what the campaign editor lists).
    static void CollectEffectSounds(const ZVScenarioManager& scenario, std::vector<ZVCampaignMember>& out,
                                    const std::function<std::string(const std::string& relative)>& findLoose,
                                    std::vector<UWideString>* missing = nullptr,
                                    const std::function<bool(const std::string& relative)>& shipped = nullptr,
                                    std::vector<UWideString>* written = nullptr);

    std::vector<ZVCampaignScenario> mScenarios;
    // Further files Save packs (CollectMedia's).
    std::vector<ZVCampaignMember> mMedia;
    UWideString mAuthorEmail;
    UWideString mAuthorName;
    UWideString mBackgroundImage;
    UWideString mCampaignDescription;
    UWideString mCampaignName;
    std::string mBaseFolder; // the data folder, native, ending in '/'
    UWideString mPassword;
    UWideString mRequiredCivName;
};

class FSArchive;

// One reference to an archive, given back at the end of the scope.
struct ZVArchiveHold {
    explicit ZVArchiveHold(FSArchive* a) : archive(a) {}
    ~ZVArchiveHold();
    ZVArchiveHold(const ZVArchiveHold&) = delete;
    ZVArchiveHold& operator=(const ZVArchiveHold&) = delete;
    FSArchive* archive;
};

// The text in lower case, for names compared without regard to case.
UWideString ZVLowerCase(const UWideString& text);

// The 32-bit wrapping sum of every byte of the file: false when it cannot
// be read.
bool ZVComputeFileChecksum(const std::string& path, uint32_t& checksum);
