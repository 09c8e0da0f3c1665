// The forms table: a record's round trip through its one field list, the
// stored float order, and damaged files refused or their records skipped.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIFormRecord.h"
#include "corvane/ui/UITableReader.h"

namespace {

// Values differ wherever two fields could be swapped unnoticed: four layout floats, four edge
// types from 1 to 4, two transitions, two sounds. The close sound of -1 also shows that the sign
// survives.
UIDbDataForms Sample(uint32_t id)
{
    UIDbDataForms f;
    f.mMusic = "music\\theme";
    f.mFormId = id;
    f.mControlCount = 40;
    f.mGroupCount = 2;
    f.mLayoutLeft = 1.5f;
    f.mLayoutRight = -2.0f;
    f.mLayoutBottom = 3.25f;
    f.mLayoutTop = 4.0f;
    f.mDesignedWidth = 800;
    f.mDesignedHeight = 600;
    f.mHelpDelay = 300;
    f.mDefaultControl = 7;
    f.mLeftType = 1;
    f.mRightType = 2;
    f.mTopType = 3;
    f.mBottomType = 4;
    f.mOpenTransition = 1;
    f.mCloseTransition = 3;
    f.mTransitionDuration = 300;
    f.mOpenSound = 5;
    f.mCloseSound = -1;
    f.mTabStart = 0;
    f.mTabbing = true;
    f.mUseToolTips = true;
    return f;
}

struct TempFile {
    std::filesystem::path path;
    TempFile()
    {
        std::string name = (std::filesystem::temp_directory_path() / "corvane-forms-XXXXXX").string();
        // mkstemp writes the unique name over the X's in name itself, so path is taken from name
        // afterwards. The descriptor is closed at once, since Write reopens the file by path.
        const int fd = ::mkstemp(name.data());
        if (fd >= 0) ::close(fd);
        path = name;
    }
    ~TempFile() { std::filesystem::remove(path); }
    void Write(const std::vector<uint8_t>& bytes) const
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before a reader opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    FSFileSpec Spec() const { return FSFileSpec(path.string().c_str()); }
};

// A table is a 4-byte count, low byte first, followed by the records with nothing between them.
// The count is passed apart from the records so a test can make the two disagree: 0x80000000 is
// written as 00 00 00 80 whatever follows.
std::vector<uint8_t> Table(const std::vector<std::vector<uint8_t>>& records, uint32_t count)
{
    std::vector<uint8_t> out = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST(UIFormRecord, RoundTripKeepsEveryFieldAtItsOffset)
{
    const UIDbDataForms f = Sample(10);
    const std::vector<uint8_t> bytes = f.Encode();
    ASSERT_EQ(bytes.size(), 308u);
    // The floats are stored left, right, bottom, top.
    EXPECT_EQ(UIReadFloat(bytes.data() + 224), 3.25f);
    // In that order the floats begin at 216, four bytes each, which puts bottom at 224 and top at
    // 228.
    EXPECT_EQ(UIReadFloat(bytes.data() + 228), 4.0f);
    EXPECT_EQ(UIReadUInt32(bytes.data() + 204), 10u);
    EXPECT_EQ(bytes[305], 1);
    UIDbDataForms back;
    std::string reason;
    ASSERT_TRUE(back.Decode(bytes.data(), reason)) << reason;
    EXPECT_EQ(back.Encode(), bytes);
    EXPECT_EQ(back.mMusic, "music\\theme");
    EXPECT_EQ(back.mCloseSound, -1);
    EXPECT_EQ(back.mOpenTransition, 1u);
    EXPECT_EQ(back.mCloseTransition, 3u);

    UIDbDataForms tooLong = f;
    // 104 characters leave no room for a terminator in the 104-byte field at offsets 100 to 203,
    // and Encode returns an empty vector rather than cutting the name.
    tooLong.mMusic.assign(104, 'm');
    EXPECT_TRUE(tooLong.Encode().empty());
}

// Skipping is per record: the call still returns 0 and reading goes on after the bad one, which is
// why form 30 must still arrive last.
TEST(UIFormRecord, DamagedRecordsAreSkippedAndReported)
{
    struct Case {
        const char* what;
        void (*damage)(UIDbDataForms&, std::vector<uint8_t>&);
        bool kept;
    };
    const Case cases[] = {
        {"sound", [](UIDbDataForms&, std::vector<uint8_t>&) {}, true},
        {"id 0", [](UIDbDataForms& f, std::vector<uint8_t>&) { f.mFormId = 0; }, false},
        {"id 1", [](UIDbDataForms& f, std::vector<uint8_t>&) { f.mFormId = 1; }, false},
        {"id -1", [](UIDbDataForms& f, std::vector<uint8_t>&) { f.mFormId = 0xFFFFFFFFu; }, false},
        {"2^31 controls", [](UIDbDataForms& f, std::vector<uint8_t>&) { f.mControlCount = 0x80000000u; }, false},
        {"4096 controls", [](UIDbDataForms& f, std::vector<uint8_t>&) { f.mControlCount = 4096; }, true},
        {"257 groups", [](UIDbDataForms& f, std::vector<uint8_t>&) { f.mGroupCount = 257; }, false},
        {"0 groups", [](UIDbDataForms& f, std::vector<uint8_t>&) { f.mGroupCount = 0; }, true},
        {"unterminated music", [](UIDbDataForms&, std::vector<uint8_t>& b) { std::memset(b.data() + 100, 'x', 104); },
         false},
    };
    for (const Case& c : cases) {
        UIDbDataForms f = Sample(10);
        // Field damage goes in before encoding; byte damage after.
        std::vector<uint8_t> scratch(308, 0);
        // damage runs twice because a case changes either fields or bytes. Here a field change
        // counts and a byte change is lost in scratch, which must be long enough for the memset
        // that ends at offset 204. In the second call the byte change counts, as f is already
        // encoded.
        c.damage(f, scratch);
        std::vector<uint8_t> bytes = f.Encode();
        c.damage(f, bytes);
        TempFile file;
        // The damaged record sits between two sound ones.
        file.Write(Table({Sample(20).Encode(), bytes, Sample(30).Encode()}, 3));
        FSFileSpec spec = file.Spec();
        std::vector<UIDbDataForms> forms;
        std::vector<std::string> skipped;
        EXPECT_EQ(UIReadFormsTable(spec, forms, skipped), 0) << c.what;
        ASSERT_EQ(forms.size(), c.kept ? 3u : 2u) << c.what;
        EXPECT_EQ(forms.front().mFormId, 20u);
        EXPECT_EQ(forms.back().mFormId, 30u);
        ASSERT_EQ(skipped.size(), c.kept ? 0u : 1u) << c.what;
        if (!c.kept) {
            EXPECT_NE(skipped[0].find(file.path.filename().string()), std::string::npos) << skipped[0];
            // Records are numbered from 0, so the middle one is record 1.
            EXPECT_NE(skipped[0].find("record 1"), std::string::npos) << skipped[0];
        } else if (forms[1].mGroupCount == 0) {
            EXPECT_EQ(forms[1].GetEffectiveGroupCount(), 1u);
        }
    }
}

// Unlike a bad record, a file too short for its count is refused as a whole. The truncated case
// has 4 + 2 * 308 - 10 = 610 bytes, and even its intact first record is not delivered.
TEST(UIFormRecord, DamagedFilesAreRefusedNamingTheFile)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t kept;
    };
    const std::vector<uint8_t> one = Sample(10).Encode();
    std::vector<uint8_t> truncated = Table({one, one}, 2);
    truncated.erase(truncated.end() - 10, truncated.end());
    const Case cases[] = {
        {"count past the file", Table({one}, 0x80000000u), 0},
        {"truncated record", truncated, 0},
        {"short count", std::vector<uint8_t>{1, 0}, 0},
        {"empty", Table({}, 0), 0},
    };
    for (const Case& c : cases) {
        TempFile file;
        file.Write(c.bytes);
        FSFileSpec spec = file.Spec();
        std::vector<UIDbDataForms> forms;
        std::vector<std::string> skipped;
        const long r = UIReadFormsTable(spec, forms, skipped);
        EXPECT_EQ(forms.size(), c.kept) << c.what;
        // Two cases have more than four bytes and must return an error that names the file. The
        // two-byte file and the bare zero count are held only to delivering no records.
        if (c.bytes.size() > 4) {
            EXPECT_NE(r, 0) << c.what;
            EXPECT_NE(UIGetLastTableError().find(file.path.filename().string()), std::string::npos)
                << c.what << ": " << UIGetLastTableError();
        }
    }
}

} // namespace

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/ui/UIManager.h"
#include "UITestSupport.h"

namespace {

// Takes a table all the way to forms registered with the manager. The records with IDs 0 and 1 are
// skipped without stopping the rest, so forms 10 and 11 exist and form 1 does not.
TEST(UIFormRecord, CreateBuildsEveryFormThatARecordMakes)
{
    uitest::Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIDbDataForms sample = Sample(10);
    sample.mMusic = "Music\\Theme";
    UIDbDataForms template11 = Sample(11);
    template11.mGroupCount = 0;
    template11.mCreateNewForm = true;
    template11.mOpenTransition = 0;
    template11.mCloseTransition = 0;
    TempFile file;
    file.Write(Table({sample.Encode(), Sample(0).Encode(), Sample(1).Encode(), template11.Encode()}, 4));
    FSFileSpec spec = file.Spec();
    ASSERT_EQ(UIForm::Create(spec, &manager), 0);
    EXPECT_EQ(UIGetLastFormTableSkips().size(), 2u);
    EXPECT_EQ(manager.GetFormByID(1), nullptr);
    UIForm* form = manager.GetFormByID(10);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetControlCount(), 40u);
    EXPECT_EQ(form->GetControlGroupCount(), 2u);
    // The record held capitals; the form keeps the name in lower case.
    EXPECT_EQ(std::string(form->GetMusicFileName()), "music\\theme");
    EXPECT_EQ(form->GetLayout().GetBottomOffset(), 3.25f);
    EXPECT_EQ(form->GetLayout().GetTopOffset(), 4.0f);
    EXPECT_EQ(form->GetLayout().GetBottomOffsetType(), 4u);
    EXPECT_TRUE(form->GetTabbingOn());
    EXPECT_TRUE(form->GetUseToolTips());
    EXPECT_TRUE(form->GetHasCloseTransition());
    UIForm* copied = manager.GetFormByID(11);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetControlGroupCount(), 1u);
    EXPECT_TRUE(copied->GetCreateNewFormOnOpen());
    // This record's transitions were set to 0, while form 10, with close transition 3, reports
    // having one.
    EXPECT_FALSE(copied->GetHasCloseTransition());
}

} // namespace
