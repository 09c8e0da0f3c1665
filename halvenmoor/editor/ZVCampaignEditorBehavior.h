#pragma once
// The campaign being edited on the campaign editor's screen, and its file
// work: the saved campaigns ("Campaigns\NAME.vkd" under the data folder,
// the built-in ones not listed), the scenarios that can join it (the
// scenario files of "Scenarios\"), the campaign's scenarios in play order,
// and saving, loading and deleting campaigns. A campaign loaded with a
// password can be edited only once the typed password matches it exactly.
//
// Failures come back as string-table ids: 7114 a campaign without
// scenarios, 7120 one without a name, 10097 a built-in campaign's name,
// 7152 a name that is not a plain file name or an archive that cannot be
// opened or deleted, 7125 and 7115 a campaign that cannot be packed, 31847
// a listed scenario that cannot be read (ErrorText names it), and the
// archive's own (7163, 7164).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVSMMediaStrings.h"

class ZVScenarioManager;

// What the campaign editing needs of the game's files, installed by the
// program's start-up.
struct ZVCampaignEditorServices {
    // The scenario file at the native path: its header's media texts and
    // its scenario manager (for the sounds its effects play; may stay null).
    // False when the file cannot be read as a scenario.
    std::function<bool(const std::string& path, ZVSMMediaStrings& media, std::unique_ptr<ZVScenarioManager>& scenario)>
        readScenario;
    // Whether a file of the data folder ("Sounds\river.mp3") is one of the
    // game's own, inside its data archives: it ships with the game and is
    // neither packed nor missing.
    std::function<bool(const std::string& relative)> inGameArchive;
};

class ZVCampaignEditorBehavior {
public:
    static constexpr uint32_t kNoScenarios = 7114, kBuiltInName = 10097;
    // The campaign's file could not be deleted (a name that is not plain,
    // or a built-in one, names no file: 7152).
    static constexpr uint32_t kCannotDelete = 7127;
    // One text, naming the campaign and the scenario, for a listed
    // scenario that cannot be read and for one whose copy inside the
    // campaign's archive differs from its file; "Files that the scenario %s
    // needs are missing:" (the missing files follow, one a line).
    static constexpr uint32_t kScenarioNotAsListed = 31847, kMissingFiles = 7126;
    static ZVCampaignEditorServices& Services();
    // The one instance the screen edits.
    static ZVCampaignEditorBehavior& Get();

    // The data folder (native, ending in '/'), where "Campaigns/" and
    // "Scenarios/" lie.
    void SetDataFolder(const std::string& folder) { mDataFolder = folder; }
    const std::string& GetDataFolder() const { return mDataFolder; }

    // The saved campaigns and the scenarios not in the campaign, again
    // from the folders, each sorted by name without regard to case.
    void RereadFolders();
    // A fresh campaign with the default texts (7121 name, 7122 e-mail, 7123
    // author, 7124 description); the background picture and the required
    // civilisation stay. Not modified.
    void NewCampaign();
    // The available scenario at the line joins the end of the campaign.
    bool AddScenario(uint32_t availableLine);
    // The campaign's scenario at the line goes back to the available ones.
    bool RemoveScenario(uint32_t line);
    // Swaps the scenario with its neighbour (delta -1 or +1): false at
    // either end.
    bool MoveScenario(uint32_t line, int delta);
    // Writes the campaign whole (the typed password becomes its password).
    bool Save(uint32_t& error);
    // Opens the saved campaign of that name (no extension).
    bool Load(const UWideString& name, uint32_t& error);
    bool Delete(const UWideString& name, uint32_t& error);

    // The files the campaign's archive carries besides its scenarios: the
    // briefing sounds and pictures its scenarios name, the sounds their
    // effects play and the background picture, each once. Only files that
    // lie loose in the data folder are taken; the game's own ship with it.
    // A name found nowhere is missing: with missingIsOk it is only left out.
    // False with the message to show when a scenario cannot be read, or
    // (missingIsOk clear) when a file is missing.
    bool CollectFiles(std::vector<ZVCampaignMember>& files, bool missingIsOk, UWideString& message) const;
    // The same files as the editor lists them, in the same order and with
    // the same failures: a briefing medium or the background picture by
    // its folders and name ("Sounds\horn.mp3"), an effect's sound by the
    // name the effect gives it ("bell", whichever of its files are packed),
    // and among those also the sounds the game ships.
    bool ListFiles(std::vector<UWideString>& names, bool missingIsOk, UWideString& message) const;
    // A collected file as the editor lists it: its folders and name as
    // written, without the member prefix ("Sounds\High\horn.wav").
    static UWideString PlainName(const ZVCampaignMember& file);
    // The warning of the last load or save, then nothing: a scenario the
    // campaign lists whose copy inside the campaign's archive differs from
    // its file in the scenarios folder (the first such file by name; empty
    // when there is none).
    UWideString TakeArchiveWarning();
    // The text of the last failure of Save, Load or Delete with that id:
    // the message that names its file when it has one, else the id's text.
    UWideString ErrorText(uint32_t error) const;

    // New, without a password, or the typed password is the stored one.
    bool IsEditable() const;
    void SetTypedPassword(const UWideString& password);
    const UWideString& GetTypedPassword() const { return mTypedPassword; }

    ZVCampaign& GetCampaign() { return mCampaign; }
    const std::vector<UWideString>& GetSavedCampaigns() const { return mSavedCampaigns; }
    const std::vector<UWideString>& GetAvailableScenarios() const { return mAvailableScenarios; }
    bool IsNew() const { return mNew; }
    bool IsModified() const { return mModified; }
    void SetModified() { mModified = true; }

    // The background pictures of the scenario folder: its ".jpg" files (of
    // any case), named as the folder spells them, in the order of their
    // names without regard to case.
    std::vector<std::string> GetPictureFiles() const;

    // A scenario file's name as the lists show it: without a ".scn" of any case.
    static UWideString ShownName(const UWideString& file);

private:
    bool Collect(std::vector<ZVCampaignMember>& files, std::vector<UWideString>* shown, bool missingIsOk,
                 UWideString& message) const;
    // Compares the listed scenarios' files with their copies inside the
    // campaign's archive (an archive or a copy not found is no warning).
    void CheckArchivedScenarios();

    std::string mDataFolder;
    ZVCampaign mCampaign;
    std::vector<UWideString> mSavedCampaigns;
    std::vector<UWideString> mAvailableScenarios;
    UWideString mTypedPassword;
    // The message of the last failure that names a file (with its id).
    UWideString mErrorText;
    uint32_t mErrorTextId = 0;
    UWideString mArchiveWarning;
    bool mNew = true;
    bool mModified = false;
};
