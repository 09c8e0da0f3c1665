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
// 7152 a name that is not a plain file name or a file that cannot be read
// or written, and the archive's own (7163, 7164).

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/scenario/ZVCampaign.h"

class ZVCampaignEditorBehavior {
public:
    static constexpr uint32_t kNoScenarios = 7114, kBuiltInName = 10097;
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

    // A scenario file's name as the lists show it: without a ".scn" of any case.
    static UWideString ShownName(const UWideString& file);

private:
    std::string mDataFolder;
    ZVCampaign mCampaign;
    std::vector<UWideString> mSavedCampaigns;
    std::vector<UWideString> mAvailableScenarios;
    UWideString mTypedPassword;
    bool mNew = true;
    bool mModified = false;
};
