// The file combo box over a folder of its own: the "no file" entry first,
// then the matching files in the listing's order without their extension;
// choosing by shown name; a refresh that keeps or loses the selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVUIFileComboBox.h"

namespace {

// A test's boxes are locals and so are gone before TearDown takes the form, the manager and the
// path apart.
class FileComboBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/filecombo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The mixed case makes the order tell: by raw bytes Coast and Ridge would come before bay.
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before a box lists them.
        for (const char* name : {"Ridge.scn", "bay.scn", "Coast.scn", "notes.txt"}) std::ofstream(folder + "/" + name) << "x";
        path = new FSPath();
        path->AddDirectory(FSFileSpec(UWideString((folder + "/").c_str())), true);
        manager = std::make_unique<UIManager>(nullptr, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<UIForm>(1, 1, manager.get(), 5, false);
    }
    void TearDown() override
    {
        // The form was built on the manager's raw pointer, so it goes first.
        form.reset();
        manager.reset();
        path->Dereference();
        std::filesystem::remove_all(folder);
    }
    std::unique_ptr<ZVUIFileComboBox> Box(FSPath* p)
    {
        return std::make_unique<ZVUIFileComboBox>(p, UWideString("*.scn"), 3, nullptr, GE2DPoint(10.0f, 20.0f), 150, 100,
                                                  form.get());
    }
    static long Selected(const ZVUIFileComboBox& box)
    {
        // A result of 0 means that index was filled in; any other result becomes -1, which no real
        // entry can equal.
        unsigned long index = 0;
        return box.GetCurrentSelection(index) == 0 ? static_cast<long>(index) : -1;
    }

    std::string folder;
    FSPath* path = nullptr;
    std::unique_ptr<UIManager> manager;
    std::unique_ptr<UIForm> form;
};

TEST_F(FileComboBox, NoPathHoldsOnlyTheNoFileEntry)
{
    auto box = Box(nullptr);
    EXPECT_EQ(box->GetEntries(), std::vector<UWideString>{UWideString("(none)")});
    EXPECT_EQ(Selected(*box), 0);
    // The edges are inclusive: 10 + 150 - 1 = 159. The bottom edge of 39 makes the closed box 20
    // high, not the 100 passed in.
    EXPECT_EQ(box->GetRectangle(), GERectangle(10.0f, 20.0f, 159.0f, 39.0f));
}

TEST_F(FileComboBox, FilesInListingOrderWithoutTheirExtension)
{
    auto box = Box(path);
    EXPECT_EQ(box->GetEntries(), (std::vector<UWideString>{UWideString("(none)"), UWideString("bay"),
                                                          UWideString("coast"), UWideString("ridge")}));
    EXPECT_EQ(Selected(*box), 0);
}

TEST_F(FileComboBox, ChoosingByShownName)
{
    auto box = Box(path);
    struct Case {
        const char* name;
        long result;
        // The cases share one box, so a failed choice is seen to reset the selection: "coast.scn"
        // follows "ridge" at 3, returns 3 and leaves entry 0 selected.
        long selected;
    } cases[] = {{"coast", 0, 2}, {"ridge", 0, 3}, {"coast.scn", 3, 0}, {"", 3, 0}, {"(none)", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box->SelectFile(UWideString(c.name)), c.result);
        EXPECT_EQ(Selected(*box), c.selected);
    }
}

TEST_F(FileComboBox, RefreshKeepsTheSelectionWhileItsLineExists)
{
    auto box = Box(path);
    ASSERT_EQ(box->SelectFile(UWideString("coast")), 0);
    box->Refresh(true);
    EXPECT_EQ(Selected(*box), 2);
    box->Refresh(false);
    EXPECT_EQ(Selected(*box), 0);
    ASSERT_EQ(box->SelectFile(UWideString("ridge")), 0);
    // The disk keeps the original case, unlike the shown names. With ridge and coast gone,
    // "(none)" and "bay" remain, and even a keeping refresh falls back to entry 0.
    std::filesystem::remove(folder + "/Ridge.scn");
    std::filesystem::remove(folder + "/Coast.scn");
    box->Refresh(true);
    EXPECT_EQ(box->GetEntries().size(), 2u);
    EXPECT_EQ(Selected(*box), 0);
    // Another path and pattern: listed afresh.
    box->SetSearchPath(path, UWideString("*.txt"));
    EXPECT_EQ(box->GetEntries(), (std::vector<UWideString>{UWideString("(none)"), UWideString("notes")}));
}

} // namespace
