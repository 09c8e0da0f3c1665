// Campaign archives and the players' progress through them, on files of a
// folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/scenario/ZVCampaign.h"
#include "halvenmoor/scenario/ZVCampaignProgress.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

namespace fs = std::filesystem;

// Each test works on real files under mRoot: Save and Open go through data, the progress calls
// through profile. Sample gives a campaign that packs as it stands, and a test then spoils or
// extends its own copy. HandMade builds an archive without ZVCampaign::Save, for contents Save
// would not write.
class CampaignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps runs side by side apart and the test's name keeps tests of one run
        // apart. The folder is still removed first, because an aborted run skips TearDown and a
        // process id can come round again.
        mRoot = fs::temp_directory_path() / ("zv_campaign_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "data" / "Scenarios");
        fs::create_directories(mRoot / "profile");
        // The bytes are no real scenario. The packing only needs files of these names to exist, so
        // a test that lists another file has to write it first or expect Save to fail.
        for (const char* name : {"first.scn", "second.scn"})
            std::ofstream(mRoot / "data" / "Scenarios" / name, std::ios::binary) << "scenario " << name;
    }
    void TearDown() override { fs::remove_all(mRoot); }
    // Data and Profile end in a slash, as the campaign's base folder and the progress calls take
    // them; Scenarios, which goes to Save, has none.
    std::string Data() const { return (mRoot / "data").string() + "/"; }
    std::string Scenarios() const { return (mRoot / "data" / "Scenarios").string(); }
    std::string Profile() const { return (mRoot / "profile").string() + "/"; }
    // Password, civilisation and media stay empty. The archive path follows from the base folder
    // and the campaign name, here data/Campaigns/Riverlands.vkd, so two samples with the same name
    // share one archive.
    ZVCampaign Sample() const
    {
        ZVCampaign c;
        c.mBaseFolder = Data();
        c.mCampaignName = "Riverlands";
        c.mCampaignDescription = "Two battles";
        c.mAuthorName = "Someone";
        c.mAuthorEmail = "someone@example.org";
        c.mBackgroundImage = "river.jpg";
        c.mScenarios = {{"first.scn", "The Ford"}, {"second.scn", "The Bridge"}};
        return c;
    }
    // An archive made by hand with the tags and list bytes given.
    std::string HandMade(const std::vector<std::pair<const char*, const char*>>& tags, const std::string* list)
    {
        // Folder and archive path are the same at every call, so an archive must be opened before
        // the next one is made. A list file from an earlier call may still lie in the folder; with
        // a null list no member names it, and so the new archive goes without.
        const fs::path src = mRoot / "hand";
        fs::create_directories(src / "Campaigns");
        std::vector<UWideString> members;
        if (list != nullptr) {
            std::ofstream(src / "Campaigns" / "zvn1ve1s_ScenarioList.txt", std::ios::binary) << *list;
            members.push_back("Campaigns/zvn1ve1s_ScenarioList.txt");
        }
        const std::string path = (mRoot / "hand.vkd").string();
        FSArchive* a = new FSArchive(FSFileSpec(UWideString(path.c_str())));
        for (const auto& [name, value] : tags) a->SetTag(name, value);
        // EXPECT rather than ASSERT: a fatal gtest assertion returns from the function without a
        // value, which a function returning a string cannot do.
        EXPECT_EQ(a->Create(FSFileSpec(UWideString((src.string() + "/").c_str())), members, 4096), 0);
        // The archive is counted by references and is given up by Dereference, not by delete.
        a->Dereference();
        return path;
    }
    static std::string Entry(const std::string& file, const std::string& title)
    {
        // Each text is its length in four bytes, in the machine's own byte order, then its
        // characters with no closing null. "first.scn" with "The Ford" gives 4 + 9 + 4 + 8 = 25
        // bytes.
        auto text = [](const std::string& s) {
            const uint32_t n = uint32_t(s.size());
            return std::string(reinterpret_cast<const char*>(&n), 4) + s;
        };
        return text(file) + text(title);
    }
    fs::path mRoot;
};

TEST_F(CampaignTest, ACampaignOpensAsItWasSaved)
{
    struct Case {
        const char* what;
        const char* password;
        const char* civ;
        const char* description;
    } cases[] = {
        {"no password, no civilisation", "", "", "Two battles"},
        {"a password and a civilisation", "open sesame", "Northmen", "Two battles"},
        {"an empty description", "", "", ""},
    };
    // The name is the same in each case, so the second and third saves also have to replace the
    // archive of the case before.
    for (const Case& c : cases) {
        ZVCampaign saved = Sample();
        saved.mPassword = c.password;
        saved.mRequiredCivName = c.civ;
        saved.mCampaignDescription = c.description;
        uint32_t error = 0;
        ASSERT_TRUE(saved.Save(Scenarios(), error)) << c.what << " " << error;
        ZVCampaign opened;
        UWideString name;
        ASSERT_TRUE(opened.Open(saved.GetArchivePath(), error, name, [&](const UWideString& f) {
            return fs::exists(fs::path(Scenarios()) / std::string(static_cast<const char*>(f)));
        })) << c.what << " " << error;
        // The lists are equal, extension included, only because Open was given a function to check
        // the files with; the call at the end of this test has none and gets "first" for
        // "first.scn".
        EXPECT_EQ(opened.mScenarios, saved.mScenarios) << c.what;
        EXPECT_EQ(opened.mPassword, saved.mPassword) << c.what;
        EXPECT_EQ(opened.mRequiredCivName, saved.mRequiredCivName) << c.what;
        EXPECT_EQ(opened.mCampaignDescription, saved.mCampaignDescription) << c.what;
        EXPECT_EQ(opened.mAuthorEmail, saved.mAuthorEmail) << c.what;
        EXPECT_EQ(opened.mBackgroundImage, saved.mBackgroundImage) << c.what;
        // The password never lies in the archive as it was typed.
        FSArchive* a = new FSArchive(FSFileSpec(UWideString(saved.GetArchivePath().c_str())));
        ASSERT_EQ(a->Open(), 0);
        UWideString stored;
        // GetTag gives 0 when the tag is there. A campaign without a password must have no such
        // tag at all, not an empty one, so both sides are false for an empty password.
        EXPECT_EQ(a->GetTag("CampaignPassword", stored) == 0, std::string(c.password).size() > 0) << c.what;
        if (std::string(c.password).size() > 0) {
            EXPECT_FALSE(stored == UWideString(c.password));
        }
        // The prefix goes on the file name, behind the folder. The list inside the archive keeps
        // the plain name, as the comparison of mScenarios above shows.
        EXPECT_TRUE(a->HasFile("Scenarios\\zvn1ve1s_first.scn")) << "the scenarios travel inside";
        a->Close();
        a->Dereference();
    }
    // Nothing the packing made is left beside the archive.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mRoot / "data" / "Campaigns")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"Riverlands.vkd"}));
    // Without checking, the listed files lose their extension.
    ZVCampaign listed;
    uint32_t error = 0;
    UWideString name;
    // A fresh sample is enough to find the archive, since the path needs only folder and name;
    // what opens is the archive the loop's last case left.
    ASSERT_TRUE(listed.Open(Sample().GetArchivePath(), error, name));
    EXPECT_EQ(listed.mScenarios[0].mFile, UWideString("first"));
}

TEST_F(CampaignTest, PackingTakesTheLooseBriefingMediaEachOnce)
{
    fs::create_directories(mRoot / "data" / "Sounds");
    for (const char* f : {"Sounds/narration.mp3", "Sounds/shared.mp3", "Sounds/spoken.wav", "Scenarios/map.tga",
                          "Scenarios/river.jpg"})
        std::ofstream(mRoot / "data" / f, std::ios::binary) << "bytes of " << f;
    std::vector<std::string> asked;
    // The names come in with backslashes and are turned to slashes for the file system. An empty
    // string means that no loose file was found. Each name asked for is kept, so that the test can
    // also check what was never looked up.
    auto findLoose = [&](const std::string& relative) {
        asked.push_back(relative);
        std::string path = relative;
        std::replace(path.begin(), path.end(), '\\', '/');
        return fs::exists(mRoot / "data" / path) ? (mRoot / "data" / path).string() : std::string();
    };
    auto media = [](const char* sound, const char* picture) {
        ZVSMMediaStrings m;
        m.mSound = sound;
        m.mPicture = picture;
        return m;
    };
    // Briefing sounds are looked for as .mp3 only, so the existing spoken.wav does not help
    // "spoken". "Shared" counts as "shared" although its case differs, and the first spelling is
    // the one packed.
    const std::vector<ZVSMMediaStrings> scenarios = {
        media("narration", "map"), // a picture found as .tga
        media("shared", ""),
        media("Shared", "..\\evil"), // the same sound again; a name that climbs out
        media("spoken", ""),           // no .mp3: nothing
        media("archived", ""),         // only in the game's own archive
    };
    // What is neither loose nor one of the game's own is missing, each once.
    std::vector<UWideString> missing;
    const auto shipped = [](const std::string& relative) { return relative == "Sounds\\archived.mp3"; };
    const std::vector<ZVCampaignMember> collected =
        ZVCampaign::CollectMedia(scenarios, "river.jpg", findLoose, &missing, shipped);
    std::vector<std::string> missed;
    for (const UWideString& m : missing) missed.push_back(static_cast<const char*>(m));
    // The missing names follow the scenarios' order: the third's picture, then the fourth's sound.
    // A picture found under no extension is reported as .jpg. "archived" is not in the list
    // because shipped answers for it.
    EXPECT_EQ(missed, (std::vector<std::string>{"Scenarios\\..\\evil.jpg", "Sounds\\spoken.mp3"}));
    std::vector<std::string> members;
    for (const ZVCampaignMember& m : collected) members.push_back(static_cast<const char*>(m.mMember));
    // Members come scenario by scenario, sound before picture, with the campaign's background
    // picture last. They are written with slashes, while the lookups above use backslashes.
    EXPECT_EQ(members, (std::vector<std::string>{"Sounds/zvn1ve1s_narration.mp3", "Scenarios/zvn1ve1s_map.tga",
                                                 "Sounds/zvn1ve1s_shared.mp3", "Scenarios/zvn1ve1s_river.jpg"}));
    // A name that climbs out has to be turned down before the lookup, not after it: it is reported
    // as missing, yet findLoose never hears of it.
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const std::string& a) { return a.find("evil") != std::string::npos; }), 0);

    // The archive carries them, a member named twice once.
    ZVCampaign saved = Sample();
    saved.mMedia = collected;
    saved.mMedia.push_back(collected.front());
    uint32_t error = 0;
    ASSERT_TRUE(saved.Save(Scenarios(), error)) << error;
    FSArchive* a = new FSArchive(FSFileSpec(UWideString(saved.GetArchivePath().c_str())));
    ASSERT_EQ(a->Open(), 0);
    for (const char* member : {"Sounds\\zvn1ve1s_narration.mp3", "Scenarios\\zvn1ve1s_map.tga",
                               "Sounds\\zvn1ve1s_shared.mp3", "Scenarios\\zvn1ve1s_river.jpg", "Scenarios\\zvn1ve1s_first.scn"})
        EXPECT_TRUE(a->HasFile(member)) << member;
    a->Close();
    a->Dereference();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mRoot / "data" / "Campaigns")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"Riverlands.vkd"}));

}

// Packing that fails part-way says why, leaves no archive and nothing it
// made on the way, and leaves what stood in its place as it was.
TEST_F(CampaignTest, APackingThatFailsSaysWhyAndLeavesNothingBehind)
{
    // This is the folder Save makes for the archive. The cases put their obstacles in it or in its
    // place.
    const fs::path campaigns = mRoot / "data" / "Campaigns";
    struct Case {
        const char* what;
        // Runs after the campaigns folder was cleared and before Save. It may change the campaign,
        // the disk or both.
        std::function<void(ZVCampaign&)> prepare;
        uint32_t error;
    } cases[] = {
        {"a medium that cannot be read",
         [&](ZVCampaign& c) {
             // A member is its source path and its name in the archive. Nothing in this test makes
             // data/Sounds, so the source cannot be read.
             c.mMedia = {{(mRoot / "data" / "Sounds" / "gone.mp3").string(), "Sounds/zvn1ve1s_gone.mp3"}};
         },
         ZVCampaign::kCannotPack},
        {"a listed scenario gone from its folder",
         [&](ZVCampaign& c) { c.mScenarios.push_back({"third.scn", "Gone"}); }, ZVCampaign::kCannotPack},
        {"a folder where the archive goes", [&](ZVCampaign&) { fs::create_directories(campaigns / "Riverlands.vkd"); },
         ZVCampaign::kCannotPack},
        {"a file where the campaigns folder goes",
         [&](ZVCampaign&) { std::ofstream(campaigns, std::ios::binary) << "in the way"; }, ZVCampaign::kCannotMakeList},
    };
    for (const Case& k : cases) {
        // Removes a folder or a plain file alike. Without it the folder in the archive's place
        // from the third case would still be there in the fourth, where the campaigns path has to
        // become a file.
        fs::remove_all(campaigns);
        ZVCampaign c = Sample();
        k.prepare(c);
        // Asked after prepare, as only the last case puts a file there. The listing further down
        // must be skipped for it, because directory_iterator throws on a path that is not a
        // folder.
        const bool wasFile = fs::is_regular_file(campaigns);
        uint32_t error = 0;
        EXPECT_FALSE(c.Save(Scenarios(), error)) << k.what;
        EXPECT_EQ(error, k.error) << k.what;
        if (wasFile) {
            EXPECT_TRUE(fs::is_regular_file(campaigns)) << k.what;
            continue;
        }
        std::vector<std::string> left;
        // The iterator would also throw on a folder that does not exist. In the first two cases
        // nothing but Save can have made it, so a failed Save leaves the campaigns folder behind,
        // though empty.
        for (const auto& entry : fs::directory_iterator(campaigns)) left.push_back(entry.path().filename().string());
        // True only for the case that put a folder at the archive's path. That folder has to
        // survive the failure, and the check below makes sure nothing was written into it.
        const bool inTheWay = fs::is_directory(c.GetArchivePath());
        EXPECT_EQ(left, inTheWay ? std::vector<std::string>{"Riverlands.vkd"} : std::vector<std::string>{}) << k.what;
        if (inTheWay) {
            EXPECT_TRUE(fs::is_empty(c.GetArchivePath())) << k.what;
        }
    }
}

// CollectEffectSounds adds to a list that may already hold members, and reports through two more:
// the sounds found nowhere, and those that have a file, loose or shipped. The cases cover the
// search by extension and folder, repeated names, and names not to be looked up.
TEST_F(CampaignTest, PackingTakesTheSoundsTheEffectsAndCameraPathsPlayEachOnce)
{
    for (const char* folder : {"Sounds", "Sounds/High", "Sounds/Low"}) fs::create_directories(mRoot / "data" / folder);
    for (const char* f : {"Sounds/voice.mp3", "Sounds/High/bell.wav", "Sounds/Low/bell.wav", "Sounds/Low/bell.mp3",
                          "Sounds/wind.WAV", "Sounds/flight.wav", "Sounds/quiet.wav", "Sounds/other.wav",
                          "Sounds/Low/low.wav"})
        std::ofstream(mRoot / "data" / f, std::ios::binary) << "bytes of " << f;
    std::vector<std::string> asked;
    auto findLoose = [&](const std::string& relative) {
        asked.push_back(relative);
        std::string path = relative;
        std::replace(path.begin(), path.end(), '\\', '/');
        return fs::exists(mRoot / "data" / path) ? (mRoot / "data" / path).string() : std::string();
    };
    ZVScenarioManager scenario;
    // Sets only the kind field of the effect's own family; the other kind fields keep their
    // defaults. The sound's name is set for every effect, even one whose kind plays none, so that
    // "other" shows the kind is what counts.
    auto effect = [&](uint32_t family, uint32_t kind, const char* sound) {
        ZVSMEffect& e = *scenario.NewEffect(uint32_t(scenario.mEffects.size()));
        e.mFamily = family;
        if (family == ZVSMEffect::kMedia) e.mMediaKind = kind;
        if (family == ZVSMEffect::kObject) e.mObjectKind = kind;
        if (family == ZVSMEffect::kPlayer) e.mPlayerKind = kind;
        e.mMediaName = sound;
    };
    effect(ZVSMEffect::kMedia, ZVSMEffect::kSendDialog, "voice");   // no .wav: the .mp3
    effect(ZVSMEffect::kMedia, ZVSMEffect::kPlaySound, "bell");     // the High and Low copies
    effect(ZVSMEffect::kObject, ZVSMEffect::kSetAnimation, "bell"); // the same sound again
    effect(ZVSMEffect::kPlayer, ZVSMEffect::kPlayerView, "wind.WAV"); // named with its extension
    effect(ZVSMEffect::kPlayer, ZVSMEffect::kResource, "other");    // plays no sound
    effect(ZVSMEffect::kMedia, ZVSMEffect::kPlaySound, "archived"); // only in the game's own archive
    effect(ZVSMEffect::kMedia, ZVSMEffect::kPlaySound, "..\\evil");  // climbs out of the folder
    // The prefix must go before the file name and not before the first "low" of the path: the
    // member is Sounds/Low/zvn1ve1s_low.wav.
    effect(ZVSMEffect::kMedia, ZVSMEffect::kPlaySound, "low");      // named like its folder
    ZVSMCameraPath& flight = *scenario.NewCameraPath(0);
    flight.mUsesSound = 1;
    flight.mSoundName = "flight";
    ZVSMCameraPath& silent = *scenario.NewCameraPath(1);
    silent.mSoundName = "quiet"; // the path does not use its sound
    // Stands for a voice file the briefing media already brought. The "voice" effect must not add
    // the member a second time, but its name still belongs in the written list.
    std::vector<ZVCampaignMember> collected = {{"elsewhere", "Sounds/zvn1ve1s_voice.mp3"}};
    std::vector<UWideString> missing, written;
    // Only the copy in the Low folder is shipped, so the collecting has to ask for the folders
    // High and Low here too, not just for Sounds itself.
    const auto shipped = [](const std::string& relative) { return relative == "Sounds\\Low\\archived.wav"; };
    ZVCampaign::CollectEffectSounds(scenario, collected, findLoose, &missing, shipped, &written);
    std::vector<std::string> missed, named;
    for (const UWideString& m : missing) missed.push_back(static_cast<const char*>(m));
    // Here the name is reported just as the effect gives it, whereas CollectMedia reports folder
    // and extension as well.
    EXPECT_EQ(missed, (std::vector<std::string>{"..\\evil"})) << "the game's own sound is not missing";
    // Each sound that has a file, once, as its effect or path names it.
    for (const UWideString& m : written) named.push_back(static_cast<const char*>(m));
    // Effects come first, then camera paths. "bell" stands once although two effects play it and
    // two files were packed for it, and "archived" is named although no member was packed.
    EXPECT_EQ(named, (std::vector<std::string>{"voice", "bell", "wind.WAV", "archived", "low", "flight"}));
    std::vector<std::string> members;
    for (const ZVCampaignMember& m : collected) members.push_back(static_cast<const char*>(m.mMember));
    EXPECT_EQ(members, (std::vector<std::string>{"Sounds/zvn1ve1s_voice.mp3", "Sounds/High/zvn1ve1s_bell.wav",
                                                 "Sounds/Low/zvn1ve1s_bell.wav", "Sounds/zvn1ve1s_wind.WAV",
                                                 "Sounds/Low/zvn1ve1s_low.wav", "Sounds/zvn1ve1s_flight.wav"}));
    // Index 1 is the first member added, behind the one the list started with.
    EXPECT_STREQ(collected[1].mSource.c_str(), (mRoot / "data" / "Sounds/High/bell.wav").string().c_str());
    // Matched as part of a name. "bell.mp3" is here because Low/bell.mp3 does exist: once a .wav
    // is found, the .mp3 is not even asked for.
    for (const char* never : {"evil", "other", "quiet", "bell.mp3"})
        EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [&](const std::string& a) { return a.find(never) != std::string::npos; }), 0)
            << never;
}

TEST_F(CampaignTest, DamagedOrHostileCampaignsAreRefusedWithTheirText)
{
    uint32_t error = 0;
    UWideString name;
    ZVCampaign c = Sample();
    c.mCampaignName = "";
    EXPECT_FALSE(c.Save(Scenarios(), error));
    EXPECT_EQ(error, ZVCampaign::kNoName);
    // A step up a folder, a slash, a colon and a bare "..": each is refused both as the campaign's
    // name, which becomes a file name, and as a listed scenario's file.
    for (const char* hostile : {"..\\up", "a/b", "c:d", ".."}) {
        c = Sample();
        c.mCampaignName = hostile;
        EXPECT_FALSE(c.Save(Scenarios(), error)) << hostile;
        EXPECT_EQ(error, ZVCampaign::kCannotOpen) << hostile;
        c = Sample();
        c.mScenarios[1].mFile = hostile;
        EXPECT_FALSE(c.Save(Scenarios(), error)) << hostile;
        EXPECT_EQ(error, ZVCampaign::kCannotOpen) << hostile;
    }
    // In the rounds with a hostile scenario file the campaign was still called Riverlands, so this
    // is where an archive begun too early would lie.
    EXPECT_FALSE(fs::exists(mRoot / "data" / "Campaigns" / "Riverlands.vkd")) << "no half-made archive";

    // The cases below pick tags by index, so the order matters: leaving out full[3] is what makes
    // the case without an e-mail.
    const std::vector<std::pair<const char*, const char*>> full = {
        {"CampaignName", "Hand"}, {"CampaignDescription", "d"}, {"AuthorName", "a"}, {"AuthorEmail", "e"}};
    const std::string list = Entry("first.scn", "The Ford") + Entry("second.scn", "The Bridge");
    // The whole list has 25 + 28 = 53 bytes; cut to 50, the last title announces 10 characters and
    // has 7. Such an entry is dropped without an error, so the campaign opens with one scenario.
    const std::string cut = list.substr(0, list.size() - 3);
    const std::string escaping = Entry("..\\secret.scn", "Out");
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> tags;
        const std::string* list;
        bool opens;
        uint32_t error;
        size_t scenarios;
    } cases[] = {
        {"whole", full, &list, true, 0, 2},
        {"no e-mail", {full[0], full[1], full[2]}, &list, false, ZVCampaign::kMissingPart, 0},
        {"no list", full, nullptr, false, ZVCampaign::kMissingPart, 0},
        {"a list cut inside its last entry", full, &cut, true, 0, 1},
        {"a listed file outside the folder", full, &escaping, false, ZVCampaign::kCannotOpen, 0},
        {"a campaign name that is a path", {{"CampaignName", "../x"}, full[1], full[2], full[3]}, &list, false,
         ZVCampaign::kCannotOpen, 0},
    };
    for (const Case& k : cases) {
        ZVCampaign opened;
        // Cleared at each case, so that a code from the case before cannot pass for this one's.
        error = 0;
        const bool ok = opened.Open(HandMade(k.tags, k.list), error, name);
        EXPECT_EQ(ok, k.opens) << k.what;
        EXPECT_EQ(error, k.error) << k.what;
        EXPECT_EQ(opened.mScenarios.size(), k.scenarios) << k.what;
    }
    // A missing scenario is named; garbage and a missing archive do not open.
    ZVCampaign opened;
    // The function knows only first.scn. Open then names the file it lacks and keeps no scenario,
    // not even the one that was found.
    EXPECT_FALSE(opened.Open(HandMade(full, &list), error, name, [](const UWideString& f) { return f == "first.scn"; }));
    EXPECT_EQ(error, ZVCampaign::kMissingScenario);
    EXPECT_EQ(name, UWideString("second.scn"));
    EXPECT_TRUE(opened.mScenarios.empty());
    std::ofstream(mRoot / "garbage.vkd", std::ios::binary) << "dkvr not really an archive";
    for (const fs::path& p : {mRoot / "garbage.vkd", mRoot / "none.vkd"}) {
        EXPECT_FALSE(opened.Open(p.string(), error, name)) << p;
        EXPECT_EQ(error, ZVCampaign::kCannotOpen) << p;
    }
}

// The whole name is compared, with case ignored: "VESSIK" is reserved, while "Brasshelm2" only
// begins like a reserved name and is free.
TEST_F(CampaignTest, BuiltInNamesAreReservedWhateverTheirCase)
{
    for (const char* name : {"Brasshelm", "ostrum", "VESSIK"}) EXPECT_TRUE(ZVCampaign::IsBuiltInCampaignName(name)) << name;
    for (const char* name : {"Brasshelm2", "", "Riverlands"}) EXPECT_FALSE(ZVCampaign::IsBuiltInCampaignName(name)) << name;
}

// Two scenarios played through the progress file: the first win carries the
// variables into the second, a replay of the first gets nothing, a second
// win renews its values.
TEST_F(CampaignTest, AWinCarriesTheVariablesToTheNextScenario)
{
    // Any number will do: the progress calls take the checksum as given and do not look for a
    // campaign archive.
    const uint32_t checksum = 12345;
    ZVCampaignProgress progress;
    ASSERT_EQ(progress.Load(Profile(), "Riverlands", checksum), 0) << "no file yet";
    ZVCampaignProgress::Variables won{};
    won[0] = 11;
    won[9] = 7;
    ASSERT_EQ(progress.RecordCompletion(Profile(), "Riverlands", "The Ford", checksum, won), 0);
    {
        FSArchive* a = new FSArchive(FSFileSpec(UWideString(ZVCampaignProgress::GetFilePath(Profile(), "Riverlands", checksum).c_str())));
        ASSERT_EQ(a->Open(), 0);
        UWideString v;
        // Scenario numbers have three digits in ScenarioName; a variable's tag is the plain
        // scenario number followed by the variable's digit, so Variable09 is variable 9 of
        // scenario 0. All ten variables are counted, not only the two that were set.
        for (auto [tag, value] : {std::pair{"NumScenariosCompleted", "1"}, std::pair{"ScenarioName000", "The Ford"},
                                  std::pair{"NumVariables0", "10"}, std::pair{"Variable00", "11"}, std::pair{"Variable09", "7"},
                                  std::pair{"Checksum", "12345"}}) {
            ASSERT_EQ(a->GetTag(tag, v), 0) << tag;
            EXPECT_EQ(v, UWideString(value)) << tag;
        }
        a->Close();
        a->Dereference();
    }
    ZVCampaignProgress::Variables next{};
    // A second object, so the values can only have come from the file and not from the first one's
    // memory.
    ZVCampaignProgress again;
    ASSERT_EQ(again.ApplyTo(Profile(), "Riverlands", "The Bridge", checksum, next), 0);
    EXPECT_EQ(next, won);
    ZVCampaignProgress::Variables replay{};
    // A mark of the caller's own. A scenario that gets nothing must find its values untouched, not
    // set to zero, and the call still gives 0.
    replay[3] = 99;
    ASSERT_EQ(again.ApplyTo(Profile(), "Riverlands", "The Ford", checksum, replay), 0);
    EXPECT_EQ(replay[3], 99u) << "the first scenario gets nothing";
    won[0] = 12;
    // The same scenario again: its entry is overwritten in place, so the count stays 1 while
    // variable 0 goes from 11 to 12.
    ASSERT_EQ(again.RecordCompletion(Profile(), "Riverlands", "The Ford", checksum, won), 0);
    ZVCampaignProgress loaded;
    ASSERT_EQ(loaded.Load(Profile(), "Riverlands", checksum), 0);
    EXPECT_EQ(loaded.mNumCompleted, 1u);
    EXPECT_EQ(loaded.mScenarioVariables[0][0], 12u);
    // A changed archive is a new campaign: nothing is carried.
    ZVCampaignProgress fresh;
    ASSERT_EQ(fresh.Load(Profile(), "Riverlands", checksum + 1), 0);
    EXPECT_EQ(fresh.mNumCompleted, 0u);
}

// Eleven wins bring the scenario number to two digits. The last is number 10, so its name is under
// ScenarioName010 and its variable 0 under Variable100; as a variable takes one digit, that cannot
// be mistaken for scenario 1, whose variable 0 is Variable10.
TEST_F(CampaignTest, ElevenWinsAndADamagedProgressFile)
{
    ZVCampaignProgress progress;
    ZVCampaignProgress::Variables values{};
    for (uint32_t i = 0; i < 11; ++i) {
        values[0] = i;
        ASSERT_EQ(progress.RecordCompletion(Profile(), "Riverlands", UWideString(("S" + std::to_string(i)).c_str()), 1, values), 0);
    }
    const std::string path = ZVCampaignProgress::GetFilePath(Profile(), "Riverlands", 1);
    FSArchive* a = new FSArchive(FSFileSpec(UWideString(path.c_str())));
    ASSERT_EQ(a->Open(), 0);
    UWideString v;
    EXPECT_EQ(a->GetTag("ScenarioName010", v), 0);
    EXPECT_EQ(v, UWideString("S10"));
    EXPECT_EQ(a->GetTag("Variable100", v), 0);
    EXPECT_EQ(v, UWideString("10"));
    a->Close();
    a->Dereference();
    // A count beyond the names held is cut to them.
    ZVCampaignProgress loaded;
    ASSERT_EQ(loaded.Load(Profile(), "Riverlands", 1), 0);
    EXPECT_EQ(loaded.mNumCompleted, 11u);
    // A damaged file is refused, empties the record and is left as it was.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "dkvr broken";
    // The stream above is a temporary and is closed at the end of its statement, so the size read
    // here is that of the finished file.
    const auto size = fs::file_size(path);
    // The object still holds the eleven wins just loaded, so the empty record below shows that a
    // failed Load clears it. A file that does not exist is different: Load gives 0 for that.
    EXPECT_NE(loaded.Load(Profile(), "Riverlands", 1), 0);
    EXPECT_EQ(loaded.mNumCompleted, 0u);
    EXPECT_TRUE(loaded.mCompletedScenarios.empty());
    EXPECT_EQ(fs::file_size(path), size);
    // Hostile campaign names reach no file.
    for (const char* hostile : {"..\\x", "a/b", "c:d"}) {
        EXPECT_EQ(loaded.Load(Profile(), hostile, 1), ZVCampaignProgress::kBadName) << hostile;
        EXPECT_EQ(loaded.RecordCompletion(Profile(), hostile, "S", 1, values), ZVCampaignProgress::kBadName) << hostile;
    }
}

TEST_F(CampaignTest, TheChecksumIsTheSumOfTheBytes)
{
    const fs::path file = mRoot / "bytes.bin";
    // The last byte must count as 255: read as a signed char it would be -1 and the sum 2 instead
    // of 258.
    std::ofstream(file, std::ios::binary) << std::string("\x01\x02\xff", 3);
    uint32_t sum = 0;
    ASSERT_TRUE(ZVComputeFileChecksum(file.string(), sum));
    EXPECT_EQ(sum, 1u + 2u + 255u);
    EXPECT_FALSE(ZVComputeFileChecksum((mRoot / "none").string(), sum));
}

} // namespace

#include "corvane/file/FSPath.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/tests/ZVScenarioUnitsFixture.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

// A new game of a campaign's second scenario: the world's start gives its
// human player what the progress file recorded at the first scenario's
// win; a saved game (kind 2) keeps its own values.
class CampaignCarryTest : public ScenarioUnitsFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because mOwners, used at the end, comes from it. What
        // follows swaps global state, and each old value is kept for TearDown.
        ScenarioUnitsFixture::SetUp();
        // Only the process id is in the name, so the tests of this class share the folder;
        // clearing it at both ends keeps one test's progress file from the next.
        mRoot = fs::temp_directory_path() / ("zv_carry_" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "Campaigns");
        // No archive that could be opened: looking up the progress needs the file to be found and
        // its bytes summed, nothing more.
        std::ofstream(mRoot / "Campaigns" / "Riverlands.vkd", std::ios::binary) << "the campaign's bytes";
        // Must be read before FSInitialize, which sets the startup volume and directory anew.
        mSavedVolume = gStartupVolume;
        mSavedDirectory = gStartupDirectory;
        FSInitialize(UWideString(mRoot.string().c_str()));
        mSavedPath = gDataPath;
        // The old path is set aside, not released. TearDown gives up this one before it puts the
        // old pointer back.
        gDataPath = new FSPath;
        gDataPath->AddDirectory(FSFileSpec(UWideString((mRoot.string() + "/").c_str())), true);
        mSavedName = gRegistrySettings.mPlayerName;
        gRegistrySettings.mPlayerName = "Tester";
        mOwners[1]->SetHuman(true);
    }
    void TearDown() override
    {
        gDataPath->Dereference();
        gDataPath = mSavedPath;
        gStartupVolume = mSavedVolume;
        gStartupDirectory = mSavedDirectory;
        gRegistrySettings.mPlayerName = mSavedName;
        // gWorld outlives the test, so the campaign and scenario names would otherwise still be
        // set for whatever runs next in the process.
        gWorld.mGameOptions = ZVGameOptions();
        fs::remove_all(mRoot);
        ScenarioUnitsFixture::TearDown();
    }
    fs::path mRoot;
    UWideString mSavedVolume, mSavedDirectory, mSavedName;
    FSPath* mSavedPath = nullptr;
};

TEST_F(CampaignCarryTest, TheSecondScenarioStartsWithTheValuesTheFirstWinRecorded)
{
    std::string folder;
    uint32_t checksum = 0;
    ASSERT_TRUE(ZVFindCampaignProgress("Tester", "Riverlands", folder, checksum));
    uint32_t sum = 0;
    ASSERT_TRUE(ZVComputeFileChecksum((mRoot / "Campaigns" / "Riverlands.vkd").string(), sum));
    EXPECT_EQ(checksum, sum);
    // Folder and checksum are used again after these two refusals, so a lookup that fails must
    // leave them as they were.
    EXPECT_FALSE(ZVFindCampaignProgress("..\\Tester", "Riverlands", folder, checksum));
    EXPECT_FALSE(ZVFindCampaignProgress("Tester", "Elsewhere", folder, checksum));
    ZVCampaignProgress::Variables won{};
    won[0] = 11;
    ZVCampaignProgress progress;
    ASSERT_EQ(progress.RecordCompletion(folder, "Riverlands", "The Ford", checksum, won), 0);
    struct Case {
        int32_t kind;
        const char* scenario;
        uint32_t carried;
    } cases[] = {{4, "The Bridge", 11}, {2, "The Bridge", 0}, {4, "The Ford", 0}};
    for (const Case& c : cases) {
        // Without this the 11 of the first case would still be there in the others and look like a
        // carried value.
        mOwners[1]->mMatchValues.fill(0);
        gWorld.mGameOptions.mGameKind = c.kind;
        gWorld.mGameOptions.mCampaignName = "Riverlands";
        gWorld.mGameOptions.mCampaignScenarioName = c.scenario;
        // Reads kind, campaign and scenario from the world's options, so these have to be set
        // before the call.
        gWorld.RestorePlayerState();
        EXPECT_EQ(mOwners[1]->mMatchValues[0], c.carried) << c.kind << " " << c.scenario;
    }
}

} // namespace

namespace {

TEST_F(CampaignCarryTest, ACampaignGameUnderWayKeepsItsOwnValues)
{
    std::string folder;
    uint32_t checksum = 0;
    ASSERT_TRUE(ZVFindCampaignProgress("Tester", "Riverlands", folder, checksum));
    ZVCampaignProgress::Variables won{};
    won[0] = 11;
    ZVCampaignProgress progress;
    ASSERT_EQ(progress.RecordCompletion(folder, "Riverlands", "The Ford", checksum, won), 0);
    // The scenario's clock tells a new game (at 0) from one saved under way.
    const struct {
        float scenarioTime;
        uint32_t carried;
    } cases[] = {{0.0f, 11}, {12.5f, 5}};
    // Both rounds use kind 4 and the same scenario, so the clock alone decides. The value starts
    // at 5: at time 0 the recorded 11 replaces it, at 12.5 it must still be 5.
    for (const auto& c : cases) {
        auto* running = new ZVScenarioManager;
        running->mScenarioTime = c.scenarioTime;
        gWorld.SetScenarioManager(running);
        mOwners[1]->mMatchValues.fill(5);
        gWorld.mGameOptions.mGameKind = 4;
        gWorld.mGameOptions.mCampaignName = "Riverlands";
        gWorld.mGameOptions.mCampaignScenarioName = "The Bridge";
        gWorld.RestorePlayerState();
        EXPECT_EQ(mOwners[1]->mMatchValues[0], c.carried) << c.scenarioTime;
        // Takes the manager out of the world again, so that its clock does not reach the next
        // round or the fixture's TearDown.
        gWorld.SetScenarioManager(nullptr);
    }
}

} // namespace
