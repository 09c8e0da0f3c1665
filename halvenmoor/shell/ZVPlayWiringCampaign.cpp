// The campaign screens in real play: a campaign's archive found on the data
// path and mounted as the scenario archive, its scenarios' headers read from
// it, the profile's progress and the campaigns folder's files.

#include "halvenmoor/shell/ZVPlayWiringCampaign.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFieldArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/editor/ZVCampaignEditorBehavior.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/shell/ZVPersistenceTemplates.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/ZVSoundStart.h"
#include "halvenmoor/shell/ZVStartupHelpers.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "platform/paths/PFPath.h"

namespace {

std::string NativeOf(const FSFileSpec& file)
{
    const UWideString path = file.GetVolume() + file.GetDirectory() + file.GetFile();
    std::string native;
    if (!PFPath::ToNative(std::string_view(path, path.GetTCHARLength()), native)) return {};
    return native;
}

std::string FindArchive(const UWideString& campaign)
{
    if (!ZVIsPlainFileName(campaign) || gDataPath == nullptr) return {};
    FSFileSpec* found = nullptr;
    if (gDataPath->FindFile(UWideString("Campaigns\\") + campaign + ".vkd", found) != 0 || found == nullptr) return {};
    std::unique_ptr<FSFileSpec> file(found);
    // A member of another archive cannot be opened as an archive itself.
    if (gDataPath->GetIsArchiveFile(*file)) return {};
    return NativeOf(*file);
}

// A campaign a saved game names: its archive is on the data path and opens
// as a campaign.
bool CampaignArchiveOpens(const UWideString& campaign)
{
    const std::string path = FindArchive(campaign);
    if (path.empty()) return false;
    ZVCampaign opened;
    uint32_t error = 0;
    UWideString errorName;
    return opened.Open(path, error, errorName);
}

// The campaign screens' choice travels with a campaign game's save: the
// description, the campaign's name, the scenario, the required
// civilisation, the difficulty, the archive's checksum and the
// every-scenario flag. Without the screens (a headless game) an empty
// choice is written and a read one is dropped.
long SaveCampaignForm(FSFile& file)
{
    ZVCampaignFormManager none;
    const ZVCampaignFormManager* form = ZVGetCampaignFormManager();
    if (form == nullptr) form = &none;
    FSFieldWriter out(file);
    out(form->mCampaignDescription)(form->mCampaignName)(form->mScenarioTitle)(form->mRequiredCivText);
    out(static_cast<uint32_t>(form->mDifficultyLevel))(form->mCampaignChecksum)(uint8_t(form->mAllScenarios ? 1 : 0));
    return out.GetResult();
}

long LoadCampaignForm(FSFile& file)
{
    UWideString description, name, scenario, civilisation;
    uint32_t difficulty = 0, checksum = 0;
    uint8_t all = 0;
    FSFieldReader in(file);
    in(description)(name)(scenario)(civilisation)(difficulty)(checksum)(all);
    // A record cut short changes nothing the screens hold.
    if (const long result = in.GetResult(); result != 0) return result;
    ZVCampaignFormManager* form = ZVGetCampaignFormManager();
    if (form == nullptr) return 0;
    form->mCampaignDescription = description;
    form->mCampaignName = name;
    form->mScenarioTitle = scenario;
    form->mRequiredCivText = civilisation;
    form->mDifficultyLevel = static_cast<int32_t>(difficulty);
    form->mAllScenarios = all != 0;
    // The progress goes on under the archive as it is now (0 without one).
    const std::string path = FindArchive(name);
    form->mCampaignChecksum = 0;
    if (!path.empty() && !ZVComputeFileChecksum(path, form->mCampaignChecksum)) form->mCampaignChecksum = 0;
    return 0;
}

bool MountArchive(const std::string& path)
{
    if (gDataPath == nullptr) return false;
    std::error_code ec;
    for (uint32_t i = 0; i < gDataPath->GetArchiveCount(); ++i) {
        auto* held = const_cast<FSArchive*>(gDataPath->GetArchive(i));
        const std::string heldPath = held != nullptr ? NativeOf(held->GetArchiveFile()) : std::string();
        if (!heldPath.empty() && std::filesystem::equivalent(heldPath, path, ec)) {
            ZVSetScenarioArchive(held);
            return true;
        }
    }
    auto* archive = new FSArchive(FSFileSpec(UWideString(path.c_str())));
    const bool opened = archive->Open() == 0;
    if (opened) ZVSetScenarioArchive(archive);
    archive->Dereference();
    return opened;
}

bool LoadProgress(const UWideString& campaign, uint32_t checksum, ZVCampaignProgress& progress)
{
    std::string folder;
    uint32_t found = 0;
    if (!ZVFindCampaignProgress(gRegistrySettings.mPlayerName, campaign, folder, found)) return false;
    return progress.Load(folder, campaign, checksum) == 0;
}

// The end of a campaign game: whether the profile's progress for the
// campaign reads (no file yet reads as an empty record), and the win
// recorded with the campaign's human's variables. An unreadable progress
// file is left as it is (it does not read, so nothing is written).
bool ReadProgressOf(const UWideString& profile, const UWideString& campaign, int32_t)
{
    std::string folder;
    uint32_t checksum = 0;
    if (!ZVFindCampaignProgress(profile, campaign, folder, checksum)) return false;
    ZVCampaignProgress progress;
    return progress.Load(folder, campaign, checksum) == 0;
}

void WriteWinOf(const UWideString& profile, const UWideString& campaign, const UWideString& scenario, int32_t)
{
    const ZVPlayer* human = ZVCampaignPlayer(gWorld);
    std::string folder;
    uint32_t checksum = 0;
    if (human == nullptr || !ZVFindCampaignProgress(profile, campaign, folder, checksum)) return;
    ZVCampaignProgress progress;
    if (progress.Load(folder, campaign, checksum) != 0) return;
    progress.RecordCompletion(folder, campaign, scenario, checksum, human->mMatchValues);
}

long ReadScenario(const UWideString& file, ZVGameOptions& options, ZVSMMediaStrings& media, std::string& path)
{
    if (!ZVIsPlainFileName(file) || gDataPath == nullptr) return ZVCampaign::kCannotOpen;
    const UWideString member = UWideString(ZVCampaign::kMemberPrefix) + file + ".scn";
    FSFileSpec* found = nullptr;
    if (gDataPath->FindFile(UWideString("Scenarios\\") + member, found) != 0 || found == nullptr)
        return ZVCampaign::kCannotOpen;
    std::unique_ptr<FSFileSpec> spec(found);
    ZVPSaveGameHeader header;
    if (ZVLoadSavedGameHeader(*spec, header) != 0) return ZVCampaign::kCannotOpen;
    options = header.mGameOptions;
    media = header.mMediaStrings;
    path = static_cast<const char*>(member);
    return 0;
}

std::vector<UWideString> ListCampaignFiles()
{
    std::vector<UWideString> names;
    std::string folder;
    const UWideString windows = gStartupVolume + gStartupDirectory + "data\\Campaigns";
    if (!PFPath::ToNative(std::string_view(windows, windows.GetTCHARLength()), folder)) return names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) names.push_back(UWideString(entry.path().filename().string().c_str()));
    // The folder's order is the file system's: the list is sorted.
    std::stable_sort(names.begin(), names.end(), [](const UWideString& a, const UWideString& b) {
        return std::string(static_cast<const char*>(a)) < std::string(static_cast<const char*>(b));
    });
    return names;
}

// A scenario file of the campaign editor: its header's media texts and its
// scenario manager (for the sounds its effects play).
bool ReadEditedScenario(const std::string& path, ZVSMMediaStrings& media, std::unique_ptr<ZVScenarioManager>& scenario)
{
    FSFileSpec file{UWideString(path.c_str())};
    ZVPSaveGameHeader header;
    if (ZVLoadSavedGameHeader(file, header) != 0) return false;
    media = header.mMediaStrings;
    FSPersistent* object = nullptr;
    if (ZVLoadChunkFromSavedGameFile(file, true, kzvcidScenarioManager, object) != 0 || object == nullptr) {
        delete object;
        return false;
    }
    if (auto* wrapped = dynamic_cast<ZVPTPRestorable<ZVScenarioManager>*>(object)) scenario.reset(wrapped->Release());
    delete object;
    return true;
}

// Whether a file of the data folder is inside one of the game's own data
// archives, which ship with it (a campaign's archive mounted for play is
// not one of them).
bool InGameArchive(const std::string& relative)
{
    if (gDataPath == nullptr) return false;
    const FSArchive* campaign = ZVGetScenarioArchive();
    const UWideString name(relative.c_str());
    for (uint32_t i = 0; i < gDataPath->GetArchiveCount(); ++i) {
        const FSArchive* archive = gDataPath->GetArchive(i);
        if (archive != nullptr && archive != campaign && archive->HasFile(name)) return true;
    }
    return false;
}

} // namespace

void ZVInstallPlayWiringCampaign()
{
    ZVCampaignScreenServices& s = ZVGetCampaignScreenServices();
    s.findArchive = FindArchive;
    s.mountArchive = MountArchive;
    s.clearArchive = [] { ZVSetScenarioArchive(nullptr); };
    s.dataFileExists = [](const std::string& name) {
        if (gDataPath == nullptr) return false;
        FSFileSpec* found = nullptr;
        const bool there = gDataPath->FindFile(UWideString(name.c_str()), found) == 0 && found != nullptr;
        delete found;
        return there;
    };
    s.loadProgress = LoadProgress;
    s.readScenario = ReadScenario;
    s.listCampaignFiles = ListCampaignFiles;
    ZVEndScenarioGameCalls& end = ZVGetEndScenarioGameCalls();
    end.loadProgress = ReadProgressOf;
    end.writeProgress = WriteWinOf;
    ZVGetSavedGameSeams().findCampaignArchive = CampaignArchiveOpens;
    ZVWorldHelperRecords& records = ZVGetWorldHelperRecords();
    records.saveCampaignProgress = SaveCampaignForm;
    records.loadCampaignProgress = LoadCampaignForm;
    ZVCampaignEditorServices& editor = ZVCampaignEditorBehavior::Services();
    editor.readScenario = ReadEditedScenario;
    editor.inGameArchive = InGameArchive;
}

void ZVRemovePlayWiringCampaign()
{
    ZVGetCampaignScreenServices() = ZVCampaignScreenServices();
    ZVEndScenarioGameCalls& end = ZVGetEndScenarioGameCalls();
    end.loadProgress = nullptr;
    end.writeProgress = nullptr;
    ZVGetSavedGameSeams().findCampaignArchive = nullptr;
    ZVWorldHelperRecords& records = ZVGetWorldHelperRecords();
    records.saveCampaignProgress = nullptr;
    records.loadCampaignProgress = nullptr;
    ZVCampaignEditorBehavior::Services() = ZVCampaignEditorServices();
}
