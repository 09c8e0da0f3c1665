// The campaign being edited: its scenarios added, ordered and removed, a
// save that opens again as it was, the password lock, and the refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "halvenmoor/editor/ZVCampaignEditorBehavior.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

namespace fs = std::filesystem;

// Goes through the narrow text so that EXPECT_EQ compares contents and a failure prints readable
// words.
std::string S(const UWideString& text) { return static_cast<const char*>(text); }

// Each test gets a data folder of its own on disk and a fresh editor pointed at it. The files have
// to exist before the editor is given the folder, and the scenario reader is replaced so that no
// real scenario file is needed.
class CampaignEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run side by side out of each other's
        // folders.
        mRoot = fs::temp_directory_path() / ("zv_campaign_editor_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mRoot);
        // Only the scenario folder is made here. A test that puts a file of its own into
        // "Campaigns" has to create that folder first.
        fs::create_directories(mRoot / "Scenarios");
        // The mixed names matter: "Bridge.SCN" must be listed in spite of its upper case
        // extension, and "notes.txt" must not be.
        for (const char* name : {"ford.scn", "Bridge.SCN", "hill.scn", "notes.txt"})
            std::ofstream(mRoot / "Scenarios" / name, std::ios::binary) << "scenario " << name;
        editor.SetDataFolder(mRoot.string() + "/");
        editor.NewCampaign();
        // A scenario here is a file that starts with "scenario", naming no media.
        ZVCampaignEditorBehavior::Services().readScenario = [](const std::string& path, ZVSMMediaStrings&,
                                                              std::unique_ptr<ZVScenarioManager>&) {
            // Reading stops at the first blank, so "scenario ford.scn" yields "scenario". A file
            // that cannot be opened fails the read and counts as no scenario.
            std::ifstream in(path, std::ios::binary);
            std::string word;
            return static_cast<bool>(in >> word) && word == "scenario";
        };
    }
    void TearDown() override
    {
        ZVCampaignEditorBehavior::Services() = ZVCampaignEditorServices();
        fs::remove_all(mRoot);
    }
    std::vector<std::string> Order()
    {
        std::vector<std::string> out;
        for (const auto& s : editor.GetCampaign().mScenarios) out.push_back(S(s.mFile));
        return out;
    }
    // A position in this list is the index that AddScenario takes, so the list's order decides
    // what a test adds.
    std::vector<std::string> Available()
    {
        std::vector<std::string> out;
        for (const auto& s : editor.GetAvailableScenarios()) out.push_back(S(s));
        return out;
    }
    fs::path mRoot;
    ZVCampaignEditorBehavior editor;
};

TEST_F(CampaignEditorTest, AnEditedCampaignSavesAndOpensAgainAsItWas)
{
    EXPECT_TRUE(editor.IsNew());
    EXPECT_FALSE(editor.IsModified());
    EXPECT_EQ(Available(), (std::vector<std::string>{"Bridge.SCN", "ford.scn", "hill.scn"}));
    EXPECT_EQ(S(ZVCampaignEditorBehavior::ShownName(UWideString("Bridge.SCN"))), "Bridge");
    // Each index counts in what is left: taking 2 (hill) leaves Bridge and ford, taking 0 leaves
    // ford alone, which is then itself at 0.
    ASSERT_TRUE(editor.AddScenario(2)); // hill
    ASSERT_TRUE(editor.AddScenario(0)); // Bridge
    ASSERT_TRUE(editor.AddScenario(0)); // ford
    EXPECT_TRUE(Available().empty());
    // With nothing left to offer, even index 0 is out of range and must be refused, not read.
    EXPECT_FALSE(editor.AddScenario(0));
    EXPECT_EQ(Order(), (std::vector<std::string>{"hill.scn", "Bridge.SCN", "ford.scn"}));
    // The ends do not move.
    EXPECT_FALSE(editor.MoveScenario(0, -1));
    EXPECT_FALSE(editor.MoveScenario(2, +1));
    // From hill, Bridge, ford the first move gives hill, ford, Bridge and the second gives ford,
    // hill, Bridge.
    ASSERT_TRUE(editor.MoveScenario(2, -1));
    ASSERT_TRUE(editor.MoveScenario(0, +1));
    EXPECT_EQ(Order(), (std::vector<std::string>{"ford.scn", "hill.scn", "Bridge.SCN"}));
    // Removing the middle entry, hill, must also offer it again among the available scenarios.
    ASSERT_TRUE(editor.RemoveScenario(1));
    EXPECT_EQ(Available(), (std::vector<std::string>{"hill.scn"}));
    EXPECT_TRUE(editor.IsModified());

    // This is the editor's own campaign and not a copy, so the fields set through it are what Save
    // writes.
    ZVCampaign& c = editor.GetCampaign();
    c.mCampaignName = UWideString("Riverlands");
    c.mAuthorName = UWideString("Someone");
    c.mCampaignDescription = UWideString("Two battles by the river");
    c.mRequiredCivName = UWideString("Northmen");
    uint32_t error = 0;
    ASSERT_TRUE(editor.Save(error)) << error;
    EXPECT_FALSE(editor.IsModified());
    EXPECT_FALSE(editor.IsNew());
    // The list is asked for straight after Save with no reread in between, so saving has to bring
    // it up to date itself.
    ASSERT_EQ(editor.GetSavedCampaigns().size(), 1u);
    EXPECT_EQ(S(editor.GetSavedCampaigns()[0]), "Riverlands");

    editor.NewCampaign();
    EXPECT_TRUE(editor.GetCampaign().mScenarios.empty());
    EXPECT_EQ(S(editor.GetCampaign().mRequiredCivName), "Northmen") << "the civilisation stays for a new campaign";
    ASSERT_TRUE(editor.Load(UWideString("Riverlands"), error)) << error;
    EXPECT_EQ(Order(), (std::vector<std::string>{"ford.scn", "Bridge.SCN"}));
    // No title was set by hand: the scenario carries its file name without the extension.
    EXPECT_EQ(S(editor.GetCampaign().mScenarios[1].mTitle), "Bridge");
    EXPECT_EQ(S(editor.GetCampaign().mAuthorName), "Someone");
    EXPECT_EQ(S(editor.GetCampaign().mCampaignDescription), "Two battles by the river");
    // Loading works out the available list again: the two scenarios in the campaign are taken and
    // hill, removed before the save, is free.
    EXPECT_EQ(Available(), (std::vector<std::string>{"hill.scn"}));
    EXPECT_TRUE(editor.IsEditable());

    // Edited again and saved again, it opens with the change.
    ASSERT_TRUE(editor.AddScenario(0));
    // Saving under the name of an existing campaign replaces it, and the load below must find
    // three scenarios instead of two.
    ASSERT_TRUE(editor.Save(error)) << error;
    editor.NewCampaign();
    ASSERT_TRUE(editor.Load(UWideString("Riverlands"), error)) << error;
    EXPECT_EQ(Order(), (std::vector<std::string>{"ford.scn", "Bridge.SCN", "hill.scn"}));

    ASSERT_TRUE(editor.Delete(UWideString("Riverlands"), error));
    EXPECT_TRUE(editor.GetSavedCampaigns().empty());
    EXPECT_FALSE(fs::exists(mRoot / "Campaigns" / "Riverlands.vkd"));
}

TEST_F(CampaignEditorTest, APasswordLocksTheLoadedCampaignUntilItMatchesExactly)
{
    ASSERT_TRUE(editor.AddScenario(0));
    editor.GetCampaign().mCampaignName = UWideString("Locked");
    // The typed password is the one Save puts on the campaign.
    editor.SetTypedPassword(UWideString("Open Sesame"));
    uint32_t error = 0;
    ASSERT_TRUE(editor.Save(error)) << error;
    ASSERT_TRUE(editor.Load(UWideString("Locked"), error)) << error;
    // The same editor typed the right password before saving, yet the campaign opens locked: text
    // typed earlier does not carry over a load.
    EXPECT_FALSE(editor.IsEditable());
    // Two scenarios are still available here, so index 0 is valid and the lock alone is the reason
    // for the refusal.
    EXPECT_FALSE(editor.AddScenario(0));
    EXPECT_FALSE(editor.MoveScenario(0, 1));
    EXPECT_FALSE(editor.RemoveScenario(0));
    EXPECT_FALSE(editor.Save(error));
    // Other case, a trailing blank, no text and a mere beginning: the comparison must neither
    // fold, trim nor accept a prefix.
    for (const char* wrong : {"open sesame", "Open Sesame ", "", "Open"}) {
        editor.SetTypedPassword(UWideString(wrong));
        EXPECT_FALSE(editor.IsEditable()) << wrong;
    }
    // The right text unlocks the campaign already open, without loading it again.
    editor.SetTypedPassword(UWideString("Open Sesame"));
    EXPECT_TRUE(editor.IsEditable());
}

TEST_F(CampaignEditorTest, WhatCannotBeSavedOrOpenedIsRefusedAndWritesNothing)
{
    struct Case {
        const char* name;
        bool scenarios;
        uint32_t error;
    };
    // Each case has one thing wrong with it, so the code that comes back tells which check refused
    // it.
    for (const Case& c : {Case{"Plain", false, ZVCampaignEditorBehavior::kNoScenarios},
                          Case{"", true, ZVCampaign::kNoName}, Case{"brassHELM", true, ZVCampaignEditorBehavior::kBuiltInName},
                          Case{"../outside", true, ZVCampaign::kCannotOpen}}) {
        // Starting over makes every scenario available again, so AddScenario(0) works in each
        // round and no scenario is left from the round before.
        editor.NewCampaign();
        if (c.scenarios) {
            ASSERT_TRUE(editor.AddScenario(0));
        }
        editor.GetCampaign().mCampaignName = UWideString(c.name);
        uint32_t error = 0;
        EXPECT_FALSE(editor.Save(error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(editor.GetSavedCampaigns().empty()) << c.name;
    }
    // The last name, taken from the "Campaigns" folder, would have landed here.
    EXPECT_FALSE(fs::exists(mRoot / "outside.vkd"));
    uint32_t error = 0;
    for (const char* name : {"", "../Scenarios/ford", "Missing", "a/b"}) {
        EXPECT_FALSE(editor.Load(UWideString(name), error)) << name;
        // Delete sets the code after Load did, so the check below reads the answer of Delete.
        EXPECT_FALSE(editor.Delete(UWideString(name), error)) << name;
        // A plain name whose file is not there could not be deleted; any
        // other names no file.
        EXPECT_EQ(error, std::string(name) == "Missing" ? ZVCampaignEditorBehavior::kCannotDelete
                                                        : uint32_t(ZVCampaign::kCannotOpen))
            << name;
    }
    // "../Scenarios/ford" points at the folder of this file, which has to survive the refused
    // delete.
    EXPECT_TRUE(fs::exists(mRoot / "Scenarios" / "ford.scn"));
    // A damaged archive opens as nothing and leaves the campaign shown.
    fs::create_directories(mRoot / "Campaigns");
    std::ofstream(mRoot / "Campaigns" / "Broken.vkd", std::ios::binary) << "not an archive";
    // The file was written behind the editor's back, so the folder must be read again before the
    // campaign is listed.
    editor.RereadFolders();
    ASSERT_EQ(editor.GetSavedCampaigns().size(), 1u);
    // A name set by hand shows whether the failed load touched the open campaign.
    editor.GetCampaign().mCampaignName = UWideString("Shown");
    EXPECT_FALSE(editor.Load(UWideString("Broken"), error));
    EXPECT_EQ(S(editor.GetCampaign().mCampaignName), "Shown");
}

} // namespace
