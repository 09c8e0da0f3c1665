/*
 * Keeps the list of won scenarios, and the variables held at each win, in step with a small tag
 * archive on disk. mCompletedScenarios and mScenarioVariables run in parallel, and their order
 * decides which values a later scenario inherits. ZVFindCampaignProgress supplies the folder and
 * checksum that the class methods take. ApplyTo calls Load itself, but RecordCompletion writes
 * only what the record in memory holds, so Load has to run before it if earlier wins are to stay
 * in the file.
 */
#include "halvenmoor/scenario/ZVCampaignProgress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/world/ZVWorld.h"
#include "platform/paths/PFPath.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"

namespace {

// Cuts the result at 63 characters. With i = 7, "%s%.03u" gives "ScenarioName007" and "%s%u" gives
// "NumVariables7".
std::string Tag(const char* format, const char* name, uint32_t i)
{
    char text[64];
    std::snprintf(text, sizeof text, format, name, i);
    return text;
}

// No separator stands between i and j, so the names stay distinct only while j is a single digit:
// "Variable112" must mean scenario 11, variable 2. Ten variables per scenario is therefore the
// limit of this naming.
std::string Tag(const char* name, uint32_t i, uint32_t j)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%u%u", name, i, j);
    return text;
}

// Writes the low 32 bits as a signed number, so 4294967295 becomes "-1". Load reads it with atoll
// and casts to uint32_t, which gives 4294967295 again.
std::string Number(int64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", int32_t(value));
    return text;
}

// No more won scenarios than this are read from one file.
constexpr uint32_t kMostScenarios = 1000;

} // namespace

// The checksum appears in signed form: campaign "Vessik" with checksum 4294967295 gives
// "Vessik-1.vkd". Writing it another way would no longer find files already stored.
std::string ZVCampaignProgress::GetFilePath(const std::string& profileFolder, const UWideString& campaign, uint32_t checksum)
{
    return profileFolder + std::string(static_cast<const char*>(campaign)) + Number(int32_t(checksum)) + ".vkd";
}

long ZVCampaignProgress::Load(const std::string& profileFolder, const UWideString& campaign, uint32_t checksum)
{
    if (!ZVIsPlainFileName(campaign)) return kBadName;
    const std::string path = GetFilePath(profileFolder, campaign, checksum);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return 0;
    ZVArchiveHold hold(new FSArchive(FSFileSpec(UWideString(path.c_str()))));
    FSArchive& archive = *hold.archive;
    const long opened = archive.Open();
    // Cleared before the result of Open is looked at, so a failed open cannot leave another
    // campaign's wins in the record.
    mCompletedScenarios.clear();
    mScenarioVariables.clear();
    mNumCompleted = 0;
    if (opened != 0) return opened;
    UWideString value;
    int64_t n = archive.GetTag("NumScenariosCompleted", value) == 0 ? std::atoll(static_cast<const char*>(value)) : 0;
    if (n < 0) n = 0;
    for (uint32_t i = 0; i < uint32_t(std::min<int64_t>(n, kMostScenarios)); ++i) {
        // A count beyond the names the file holds is cut to them.
        if (archive.GetTag(Tag("%s%.03u", "ScenarioName", i).c_str(), value) != 0) break;
        mCompletedScenarios.push_back(value);
        std::vector<uint32_t> values;
        if (archive.GetTag(Tag("%s%u", "NumVariables", i).c_str(), value) == 0) {
            const int64_t count = std::atoll(static_cast<const char*>(value));
            for (uint32_t j = 0; j < uint32_t(std::clamp<int64_t>(count, 0, 10)); ++j)
                if (archive.GetTag(Tag("Variable", i, j).c_str(), value) == 0)
                    values.push_back(uint32_t(std::atoll(static_cast<const char*>(value))));
        }
        // Pushed even when no values were read, since each name needs its own entry at the same
        // index.
        mScenarioVariables.push_back(values);
    }
    mNumCompleted = uint32_t(mCompletedScenarios.size());
    archive.Close();
    return 0;
}

long ZVCampaignProgress::RecordCompletion(const std::string& profileFolder, const UWideString& campaign,
                                          const UWideString& scenario, uint32_t checksum, const Variables& variables)
{
    if (!ZVIsPlainFileName(campaign)) return kBadName;
    const std::vector<uint32_t> now(variables.begin(), variables.end());
    bool known = false;
    for (const UWideString& won : mCompletedScenarios) known = known || won == scenario;
    // A scenario won again keeps its first place in the order; only its values are renewed below.
    if (!known) {
        mCompletedScenarios.push_back(scenario);
        mScenarioVariables.push_back(now);
        ++mNumCompleted;
    }
    for (size_t i = 0; i < mCompletedScenarios.size(); ++i)
        if (ZVLowerCase(mCompletedScenarios[i]) == ZVLowerCase(scenario)) mScenarioVariables[i] = now;
    ZVArchiveHold hold(new FSArchive(FSFileSpec(UWideString(GetFilePath(profileFolder, campaign, checksum).c_str()))));
    FSArchive& archive = *hold.archive;
    archive.SetTag("Checksum", Number(int32_t(checksum)).c_str());
    archive.SetTag("NumScenariosCompleted", Number(mCompletedScenarios.size()).c_str());
    archive.SetTag("Version", "0");
    for (uint32_t i = 0; i < mCompletedScenarios.size(); ++i) {
        archive.SetTag(Tag("%s%.03u", "ScenarioName", i).c_str(), mCompletedScenarios[i]);
        const std::vector<uint32_t>& values = mScenarioVariables[i];
        archive.SetTag(Tag("%s%u", "NumVariables", i).c_str(), Number(values.size()).c_str());
        for (uint32_t j = 0; j < values.size(); ++j)
            archive.SetTag(Tag("Variable", i, j).c_str(), Number(int32_t(values[j])).c_str());
    }
    // The record already holds the win at this point, so a failed write returns its code without
    // taking the win back out of memory.
    return archive.Create(FSFileSpec(UWideString(profileFolder.c_str())), std::vector<UWideString>{}, 4096);
}

long ZVCampaignProgress::ApplyTo(const std::string& profileFolder, const UWideString& campaign,
                                 const UWideString& scenario, uint32_t checksum, Variables& variables)
{
    const long loaded = Load(profileFolder, campaign, checksum);
    if (loaded != 0) return loaded;
    std::vector<UWideString> order = mCompletedScenarios;
    bool listed = false;
    for (const UWideString& won : order) listed = listed || won == scenario;
    if (!listed) order.push_back(scenario);
    // With A and B won, entering C makes the order A, B, C and carries B's values from index 1.
    // Replaying B carries A's. The loop starts at 1 because the first scenario has no predecessor,
    // so its variables stay as the caller set them.
    for (size_t k = 1; k < order.size(); ++k) {
        if (!(ZVLowerCase(order[k]) == ZVLowerCase(scenario))) continue;
        const std::vector<uint32_t>& carried = mScenarioVariables[k - 1];
        for (size_t j = 0; j < carried.size() && j < variables.size(); ++j) variables[j] = carried[j];
        break;
    }
    return 0;
}

namespace {

bool NativeOf(const UWideString& path, std::string& native)
{
    return PFPath::ToNative(std::string_view(path, path.GetTCHARLength()), native);
}

} // namespace

bool ZVFindCampaignProgress(const UWideString& profile, const UWideString& campaign, std::string& profileFolder,
                            uint32_t& checksum)
{
    // Both names become parts of paths below, so they are checked before any path is built.
    if (!ZVIsPlainFileName(profile) || !ZVIsPlainFileName(campaign) || gDataPath == nullptr) return false;
    FSFileSpec* found = nullptr;
    if (gDataPath->FindFile(UWideString("Campaigns\\") + campaign + ".vkd", found) != 0 || found == nullptr) return false;
    std::unique_ptr<FSFileSpec> file(found);
    std::string archive;
    // The checksum is taken from a native file, so a campaign found inside another archive is
    // refused.
    if (gDataPath->GetIsArchiveFile(*file) ||
        !NativeOf(file->GetVolume() + file->GetDirectory() + file->GetFile(), archive) ||
        !ZVComputeFileChecksum(archive, checksum))
        return false;
    if (!NativeOf(gStartupVolume + gStartupDirectory + "Users\\" + profile + "\\", profileFolder)) return false;
    if (profileFolder.empty() || profileFolder.back() != '/') profileFolder += '/';
    std::error_code ec;
    // An error here is dropped: true does not promise that the folder exists, and a later write
    // reports the failure.
    std::filesystem::create_directories(profileFolder, ec);
    return true;
}

ZVPlayer* ZVCampaignPlayer(ZVWorld& world)
{
    // Counting starts at 1, so player 0 is never returned.
    for (uint32_t i = 1; i < world.GetPlayerCount(); ++i)
        if (auto* player = dynamic_cast<ZVPlayer*>(world.GetPlayer(i)); player != nullptr && player->IsHuman()) return player;
    return nullptr;
}
