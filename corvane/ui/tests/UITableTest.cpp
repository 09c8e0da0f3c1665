#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITableReader.h"
#include "UIControlsTableSupport.h"
#include "UITestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class Bytes {
public:
    explicit Bytes(size_t size) : mData(size, 0) {}
    Bytes& U32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) mData[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }
    Bytes& I32(size_t at, int32_t v) { return U32(at, static_cast<uint32_t>(v)); }
    Bytes& F32(size_t at, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(at, bits);
    }
    Bytes& Str(size_t at, const char* s)
    {
        std::memcpy(mData.data() + at, s, std::strlen(s));
        return *this;
    }
    Bytes& B(size_t at, uint8_t v)
    {
        mData[at] = v;
        return *this;
    }
    const std::vector<uint8_t>& Data() const { return mData; }

private:
    std::vector<uint8_t> mData;
};

class TableFile {
public:
    explicit TableFile(const char* name) : mPath(fs::temp_directory_path() / ("uitable_" + std::to_string(::getpid()) + name)) {}
    ~TableFile() { fs::remove(mPath); }
    void Write(uint32_t count, const std::vector<Bytes>& records, size_t cut = 0)
    {
        std::vector<uint8_t> all(4);
        for (int i = 0; i < 4; ++i) all[i] = static_cast<uint8_t>(count >> (8 * i));
        for (const Bytes& r : records) all.insert(all.end(), r.Data().begin(), r.Data().end());
        all.resize(all.size() - cut);
        std::ofstream(mPath, std::ios::binary).write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
    }
    FSFileSpec Spec() const { return FSFileSpec(mPath.string().c_str()); }

private:
    fs::path mPath;
};

TEST(UITableReader, RejectsCountsTheFileCannotHoldAndNamesTheFile)
{
    TableFile file("count.dat");
    struct Case {
        const char* name;
        uint32_t count;
        int records;
        size_t cut;
        long expected;
        uint32_t delivered;
    } cases[] = {
        {"exact", 3, 3, 0, 0, 3},
        {"empty table", 0, 0, 0, 0, 0},
        {"count larger than the file", 4, 3, 0, kuiTableCountTooLarge, 0},
        {"huge count", 0xFFFFFFFFu, 1, 0, kuiTableCountTooLarge, 0},
        {"last record cut short", 3, 3, 5, kuiTableCountTooLarge, 0},
        {"trailing bytes are ignored", 2, 3, 0, 0, 2},
    };
    for (const Case& c : cases) {
        file.Write(c.count, std::vector<Bytes>(static_cast<size_t>(c.records), Bytes(20)), c.cut);
        FSFileSpec spec = file.Spec();
        uint32_t delivered = 0;
        const long result = UIReadTable(spec, 20, [&](uint32_t, const uint8_t*) { ++delivered; });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(delivered, c.delivered) << c.name;
        if (c.expected != 0)
            EXPECT_NE(Lower(UIGetLastTableError()).find("uitable_"), std::string::npos) << UIGetLastTableError();
        else
            EXPECT_TRUE(UIGetLastTableError().empty());
    }
}

TEST(UITableReader, MissingFileAndShortCountFail)
{
    FSFileSpec missing("/nonexistent/folder/none.dat");
    EXPECT_NE(UIReadTable(missing, 8, [](uint32_t, const uint8_t*) {}), 0);
    EXPECT_NE(Lower(UIGetLastTableError()).find("none.dat"), std::string::npos) << UIGetLastTableError();

    TableFile file("short.dat");
    file.Write(0, {}, 2);
    FSFileSpec spec = file.Spec();
    EXPECT_NE(UIReadTable(spec, 8, [](uint32_t, const uint8_t*) {}), 0);
}

Bytes Background(const char* name, uint32_t formId, uint32_t type, int32_t priority, int32_t r, int32_t g, int32_t b)
{
    Bytes rec(UIBackgroundTable::kRecordSize);
    rec.Str(0, name).Str(100, "textures\\panel").F32(400, 5).F32(404, 6).F32(408, 7).F32(412, 8).F32(416, 0.5f);
    rec.I32(428, 12).U32(432, 77).U32(436, formId);
    rec.I32(440, 1).I32(444, 2).I32(448, 3).I32(452, 4); // top left bottom right
    rec.U32(488, type).U32(492, 0).U32(496, 3).U32(500, 0).U32(504, 3);
    rec.I32(508, 4).I32(512, 3).I32(516, priority).I32(520, r).I32(524, g).I32(528, b);
    rec.U32(548, 99).B(552, 1).B(553, 1).B(559, 1);
    return rec;
}

TEST(UIBackgroundTable, ReadsRecordsAndKeepsEmptyPlaces)
{
    TableFile file("back.dat");
    file.Write(4, {Background("a", 5, 1, 0, 255, 128, 0), Background("", 5, 1, 7, 0, 0, 0),
                   Background("c", 6, 2, -5, 0, 0, 0), Background("d", 6, 0, 7, 0, 0, 0)});
    FSFileSpec spec = file.Spec();
    ASSERT_EQ(UIBackgroundTable::Create(spec), 0);
    ASSERT_EQ(UIBackgroundTable::GetArraySize(), 4u);
    EXPECT_EQ(UIBackgroundTable::GetUIBackgroundTable(1), nullptr);
    const UIBackgroundTable* a = UIBackgroundTable::GetUIBackgroundTable(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->GetColor().GetRed(), 1.0f, 1e-6);
    EXPECT_NEAR(a->GetColor().GetGreen(), 0.50196f, 1e-5);
    EXPECT_EQ(a->GetColor().GetBlue(), 0.0f);
    EXPECT_EQ(a->GetTextureRect(), GERectangle(2.0f, 1.0f, 4.0f, 3.0f));
    EXPECT_EQ(a->GetLayout().GetTopOffset(), 5.0f);
    EXPECT_EQ(a->GetLayout().GetBottomOffsetType(), 3u);
    EXPECT_EQ(a->GetLayout().GetLeftOffset(), 7.0f);
    EXPECT_EQ(std::string(a->GetTextureFile()), "textures\\panel");
    EXPECT_EQ(a->GetBackgroundID(), 77u);
    EXPECT_EQ(a->GetStringTableID(), 99u);
    EXPECT_TRUE(a->GetVisible());
    EXPECT_TRUE(a->GetIsNotAffectedByTransition());
    EXPECT_FALSE(a->GetAttribute1());
    EXPECT_EQ(a->GetDrawPriority(), 1u);
    EXPECT_EQ(UIBackgroundTable::GetUIBackgroundTable(2)->GetDrawPriority(), 1u);
    EXPECT_EQ(UIBackgroundTable::GetUIBackgroundTable(3)->GetDrawPriority(), 7u);

    // A bad file leaves the table that was loaded.
    file.Write(9, {Background("x", 1, 1, 1, 0, 0, 0)});
    FSFileSpec bad = file.Spec();
    EXPECT_NE(UIBackgroundTable::Create(bad), 0);
    EXPECT_EQ(UIBackgroundTable::GetArraySize(), 4u);
    UIBackgroundTable::DeleteAll();
    EXPECT_EQ(UIBackgroundTable::GetArraySize(), 0u);
}

Bytes Font(const char* name, uint32_t stringId, uint32_t size, uint32_t quality, bool bold, bool italic, bool under,
           bool bit16, bool bit8)
{
    Bytes rec(UIFontTable::kRecordSize);
    rec.Str(0, name).U32(108, stringId).U32(112, size).U32(116, quality);
    rec.B(120, bold).B(121, italic).B(122, under).B(123, bit16).B(124, bit8);
    return rec;
}

TEST(UIFontTable, StylesSizesAndClosestMatch)
{
    uitest::Fonts fonts;
    TableFile file("fonts.dat");
    file.Write(4, {Font("title", 1, 16, 2, true, false, false, true, false), Font("", 2, 10, 0, false, false, false, false, false),
                   Font("body", 3, 12, 1, false, true, true, false, true), Font("other", 4, 12, 1, false, true, true, false, true)});
    FSFileSpec spec = file.Spec();
    ASSERT_EQ(UIFontTable::Create(spec, nullptr), 0);
    ASSERT_EQ(UIFontTable::GetArraySize(), 4u);
    EXPECT_EQ(UIFontTable::GetFontTable(1), nullptr);
    EXPECT_EQ(UIFontTable::GetFontTable(0)->GetStyle(), 1u | 16u);
    EXPECT_EQ(UIFontTable::GetFontTable(2)->GetStyle(), 2u | 4u | 8u);
    EXPECT_EQ(UIFontTable::CreateClosestFont(nullptr, 1, 14), nullptr);

    struct Case {
        unsigned long index, size, expected;
    } sizes[] = {{0, 14, 10}, {2, 16, 13}, {2, 12, 10}, {2, 10, 8}};
    for (const Case& c : sizes) {
        UIFont* font = UIFontTable::CreateClosestFont(nullptr, c.index, c.size);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetSize(), c.expected) << c.index << " at " << c.size;
        font->Dereference();
    }
    // No face matches; two records share style and quality: the later wins.
    UIFont* closest = UIFontTable::CreateClosestFont(nullptr, "nothing", 2 | 4 | 8, 1, 12);
    ASSERT_NE(closest, nullptr);
    UIFont* fromLast = UIFontTable::CreateClosestFont(nullptr, 3, 12);
    EXPECT_EQ(closest, fromLast);
    const unsigned long before = fromLast->GetReferenceCount();
    UIFont* again = UIFontTable::CreateClosestFont(nullptr, 3, 12);
    EXPECT_EQ(again, fromLast);
    EXPECT_EQ(fromLast->GetReferenceCount(), before + 1);
    again->Dereference();
    fromLast->Dereference();
    closest->Dereference();
    UIFontTable::DeleteAll();
}

Bytes EventRecord(int32_t id, uint32_t owner, uint32_t kind)
{
    Bytes rec(116);
    rec.I32(104, id).U32(108, owner).U32(112, kind);
    return rec;
}

TEST(UIEvent, EventTablesGoToTheirOwners)
{
    uitest::Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    auto* form = new UIForm(4, 1, &manager, 31, false);
    manager.AddForm(form);
    TableFile file("events.dat");
    file.Write(4, {EventRecord(7, 31, 1), EventRecord(-1, 31, 2), EventRecord(8, 99, 0), EventRecord(9, 31, 12)});
    FSFileSpec spec = file.Spec();
    EXPECT_EQ(UIEvent::CreateFormEvents(spec, &manager), 0);
    ASSERT_EQ(form->GetEventList().size(), 2u);
    EXPECT_EQ(form->GetEventList()[0], (UIEventData{7, 1}));
    EXPECT_EQ(form->GetEventList()[1], (UIEventData{9, 12}));

    // Control events go to the controls-table entry of their index: record 0
    // is empty (negative id), record 1 takes the event, 40 is past the table.
    uitest::LoadedControls table({uitest::ControlRecord(-1, 31, 1, 0), uitest::ControlRecord(3, 31, 1, 1)}, nullptr);
    file.Write(4, {EventRecord(5, 1, 1008), EventRecord(6, 40, 1008), EventRecord(-3, 1, 1007), EventRecord(4, 0, 1007)});
    FSFileSpec controls = file.Spec();
    EXPECT_EQ(UIEvent::CreateControlEvents(controls), 0);
    EXPECT_EQ(UIControlsTable::GetUIControlsTable(0), nullptr);
    ASSERT_NE(UIControlsTable::GetUIControlsTable(1), nullptr);
    EXPECT_EQ(UIControlsTable::GetUIControlsTable(1)->GetEventList(), (std::vector<UIEventData>{{5, 1008}}));
}

} // namespace
