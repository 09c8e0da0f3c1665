#pragma once
// A player's progress through one version of a campaign: the scenarios won,
// in the order first won, with the ten campaign variables the player held
// at each win. Stored as an archive of tags only in the profile's folder,
// named by the campaign and the checksum of its archive, so that a changed
// campaign starts afresh. The caller passes the variables in and out: the
// record never looks for a local player.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"

class ZVPlayer;
class ZVWorld;

class ZVCampaignProgress {
public:
    using Variables = std::array<uint32_t, 10>;
    // A profile name or a stored count that is not usable.
    static constexpr long kBadName = 7152;

    // The progress file's native path in the profile folder (ending in '/').
    static std::string GetFilePath(const std::string& profileFolder, const UWideString& campaign, uint32_t checksum);
    // Fills the record: 0 and an unchanged record without a file; an
    // unreadable file empties the record and gives the archive's code. A
    // stored count beyond the names the file holds is cut to them.
    long Load(const std::string& profileFolder, const UWideString& campaign, uint32_t checksum);
    // Adds the won scenario (or renews its values) and writes the file whole.
    long RecordCompletion(const std::string& profileFolder, const UWideString& campaign, const UWideString& scenario,
                          uint32_t checksum, const Variables& variables);
    // The values carried into the scenario: those recorded at the win before
    // its own first win (or at the last win, for one not won yet). 0 with
    // nothing changed when there is nothing to carry.
    long ApplyTo(const std::string& profileFolder, const UWideString& campaign, const UWideString& scenario,
                 uint32_t checksum, Variables& variables);
    void GetCompletedScenarios(std::vector<UWideString>& out) const { out = mCompletedScenarios; }

    std::vector<UWideString> mCompletedScenarios;
    std::vector<std::vector<uint32_t>> mScenarioVariables;
    uint32_t mNumCompleted = 0;
};

// Where the program keeps a profile's progress through a campaign: the
// profile's folder under the start-up folder's "Users", and the checksum
// of the campaign's archive found on the data path. False when the names
// are not plain or the archive is not found.
bool ZVFindCampaignProgress(const UWideString& profile, const UWideString& campaign, std::string& profileFolder,
                            uint32_t& checksum);
// The human player a campaign's values belong to (campaign games have one):
// the first human player in the game, or null.
ZVPlayer* ZVCampaignPlayer(ZVWorld& world);
