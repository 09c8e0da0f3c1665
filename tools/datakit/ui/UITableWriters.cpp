/*
 * Turns the toolkit's in-memory records into binary table files: a four-byte little-endian count
 * followed by the encoded records, back to back. Each encoder lays one record out at fixed byte
 * offsets and returns an empty vector when a text does not fit. WriteAll encodes the whole table
 * first and hands the bytes to WriteTable, so a record that cannot be encoded stops the work
 * before any file is opened. UIWriteSampleTables sits on top: it reads the sources into records,
 * then sends each list through its writer.
 */
#include "UITableWriters.h"
#include "UITableSources.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// A zero-filled byte buffer of one record's size. Whatever an encoder does not set stays zero,
// which covers gaps, the tails of texts and their terminators. Offsets are not checked here, so
// every field must end within the size given to the constructor.
class Record {
public:
    explicit Record(size_t size) : mBytes(size, 0) {}
    // Lowest byte first, whatever the byte order of the host: 0x12345678 is stored as 78 56 34 12.
    void U32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) mBytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void I32(size_t at, int32_t v) { U32(at, static_cast<uint32_t>(v)); }
    void F32(size_t at, float v)
    {
        // The float's bit pattern is copied, not converted by value, so it goes through U32 in the
        // same byte order as the integers.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(at, bits);
    }
    void B(size_t at, bool v) { mBytes[at] = v ? 1 : 0; }
    // At most width - 1 bytes and a terminating zero.
    bool Text(size_t at, size_t width, const std::string& text)
    {
        // A text as long as the field is refused, since no room would be left for the zero: a
        // width of 108 takes 107 bytes at most. The zero itself is never written; it is there from
        // the constructor's fill.
        if (text.size() >= width) return false;
        std::memcpy(mBytes.data() + at, text.data(), text.size());
        return true;
    }
    std::vector<uint8_t> mBytes;
};

bool WriteTable(const std::string& path, const std::vector<std::vector<uint8_t>>& records, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    // The temporary file lies beside the target, so the rename stays within one folder.
    const fs::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = path + ": cannot be written";
            return false;
        }
        const uint32_t count = static_cast<uint32_t>(records.size());
        // The count is split by hand for the same fixed byte order as the records: 300 becomes 2C
        // 01 00 00.
        const uint8_t head[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                 static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
        out.write(reinterpret_cast<const char*>(head), 4);
        for (const std::vector<uint8_t>& r : records)
            out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
        // Buffered bytes are pushed out before the check, so that a failure such as a full disk
        // shows up in the stream state here and not unnoticed in the destructor.
        out.flush();
        if (!out) {
            error = path + ": writing failed";
            // Closed before the removal, because some platforms refuse to delete an open file. The
            // removal's own error is dropped so that the write failure stays the one reported.
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    // The block above has ended, so the stream is closed before its file is renamed.
    std::error_code code;
    fs::rename(temporary, target, code);
    if (code) {
        // The message has to be built before the removal, which reuses code and overwrites the
        // reason.
        error = path + ": " + code.message();
        fs::remove(temporary, code);
        return false;
    }
    return true;
}

// An empty result from encode is the sign of failure, so an encoder must never return one for a
// valid record. The index in the error counts from zero. An empty list is valid and gives a file
// holding just the zero count.
template <typename T, typename Encode>
bool WriteAll(const std::string& path, const std::vector<T>& records, Encode encode, std::string& error)
{
    std::vector<std::vector<uint8_t>> bytes;
    for (size_t i = 0; i < records.size(); ++i) {
        bytes.push_back(encode(records[i]));
        if (bytes.back().empty()) {
            error = path + ": record " + std::to_string(i) + " has a text too long for its field";
            return false;
        }
    }
    return WriteTable(path, bytes, error);
}

} // namespace

std::vector<uint8_t> UIEncodeFontRecord(const UIFontRecord& f)
{
    // The last flag is at 124; bytes 125 to 127 stay zero.
    Record r(128);
    if (!r.Text(0, 108, f.mName)) return {};
    r.U32(108, f.mStringTableID);
    r.U32(112, f.mSize);
    r.U32(116, f.mQuality);
    r.B(120, f.mBold);
    r.B(121, f.mItalic);
    r.B(122, f.mUnderline);
    r.B(123, f.mStyle16);
    r.B(124, f.mStyle8);
    return r.mBytes;
}

std::vector<uint8_t> UIEncodeBackgroundRecord(const UIBackgroundRecord& b)
{
    // Four texts of 100 bytes fill 0 to 399, then come four-byte fields and, from 552, one-byte
    // flags up to 559. Bytes 472 to 487 and 560 to 563 are not set and stay zero. An edge's offset
    // and type lie apart, for the top at 400 and 492, and the order is top, bottom, left, right,
    // unlike the struct's declaration.
    Record r(564);
    if (!r.Text(0, 100, b.mName) || !r.Text(100, 100, b.mTexture) || !r.Text(200, 100, b.mMiddleTexture) ||
        !r.Text(300, 100, b.mRightTexture))
        return {};
    r.F32(400, b.mTop.mOffset);
    r.F32(404, b.mBottom.mOffset);
    r.F32(408, b.mLeft.mOffset);
    r.F32(412, b.mRight.mOffset);
    r.F32(416, b.mOpacity);
    r.F32(420, b.mYaw);
    r.F32(424, b.mScaleModifier);
    r.I32(428, b.mID);
    r.U32(432, b.mBackgroundID);
    r.U32(436, b.mFormID);
    r.I32(440, b.mTextureTop);
    r.I32(444, b.mTextureLeft);
    r.I32(448, b.mTextureBottom);
    r.I32(452, b.mTextureRight);
    r.I32(456, b.mMiddleTop);
    r.I32(460, b.mMiddleLeft);
    r.I32(464, b.mMiddleBottom);
    r.I32(468, b.mMiddleRight);
    r.U32(488, b.mType);
    r.U32(492, b.mTop.mType);
    r.U32(496, b.mBottom.mType);
    r.U32(500, b.mLeft.mType);
    r.U32(504, b.mRight.mType);
    r.I32(508, b.mColumns);
    r.I32(512, b.mRows);
    r.I32(516, b.mDrawPriority);
    r.I32(520, b.mRed);
    r.I32(524, b.mGreen);
    r.I32(528, b.mBlue);
    r.U32(532, b.mGraphicObject);
    r.U32(536, b.mWidthBorder);
    r.U32(540, b.mHeightBorder);
    r.U32(544, b.mGenericBackType);
    r.U32(548, b.mStringTableID);
    r.B(552, b.mVisible);
    r.B(553, b.mHasAlpha);
    r.B(554, b.mMiddleHasAlpha);
    r.B(555, b.mRightHasAlpha);
    r.B(556, b.mAttribute1);
    r.B(557, b.mAttribute2);
    r.B(558, b.mAttribute3);
    r.B(559, b.mNotAffectedByTransition);
    return r.mBytes;
}

std::vector<uint8_t> UIEncodeEventRecord(const UIEventRecord& e)
{
    // The first 104 bytes stay zero; an event has no text to put there, so this encoder cannot
    // fail.
    Record r(116);
    r.I32(104, e.mEventID);
    r.U32(108, e.mOwner);
    r.U32(112, e.mKind);
    return r.mBytes;
}

bool UIWriteFontTable(const std::string& path, const std::vector<UIFontRecord>& records, std::string& error)
{
    return WriteAll(path, records, UIEncodeFontRecord, error);
}

bool UIWriteBackgroundTable(const std::string& path, const std::vector<UIBackgroundRecord>& records, std::string& error)
{
    return WriteAll(path, records, UIEncodeBackgroundRecord, error);
}

bool UIWriteEventTable(const std::string& path, const std::vector<UIEventRecord>& records, std::string& error)
{
    return WriteAll(path, records, UIEncodeEventRecord, error);
}

bool UIWriteFormTable(const std::string& path, const std::vector<UIDbDataForms>& records, std::string& error)
{
    return WriteAll(path, records, [](const UIDbDataForms& r) { return r.Encode(); }, error);
}

bool UIWriteControlTable(const std::string& path, const std::vector<UIDbControl>& records, std::string& error)
{
    return WriteAll(path, records, [](const UIDbControl& r) { return r.Encode(); }, error);
}

bool UIWriteSampleTables(const std::string& sources, const std::string& root, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path db = fs::path(root) / "DB";
    std::error_code code;
    fs::create_directories(db, code);
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    if (code) {
        error = db.string() + ": " + code.message();
        return false;
    }
    std::vector<UIFontRecord> fonts;
    std::vector<UIBackgroundRecord> backs;
    std::vector<UIDbDataForms> forms;
    std::vector<UIDbControl> controls;
    // Two lists, because the owner means a form id in one and a control's position in the other,
    // and each goes to its own table.
    std::vector<UIEventRecord> formEvents, controlEvents;
    const fs::path ui = fs::path(sources) / "ui";
    // All four sources are read before the first table is written, so a fault in any of them
    // leaves the existing tables alone.
    if (!UIReadFontSources((ui / "fonts.toml").string(), fonts, error) ||
        !UIReadBackgroundSources((ui / "backgrounds.toml").string(), backs, error) ||
        !UIReadFormSources((ui / "forms.toml").string(), forms, formEvents, error) ||
        !UIReadControlSources((ui / "controls.toml").string(), controls, controlEvents, error))
        return false;
    // The first failure ends the chain and its reason stays in error; tables written before it
    // remain in place.
    return UIWriteFormTable((db / "dbuiforms.dat").string(), forms, error) &&
           UIWriteControlTable((db / "dbuicontrols.dat").string(), controls, error) &&
           UIWriteFontTable((db / "dbuifonts.dat").string(), fonts, error) &&
           UIWriteBackgroundTable((db / "dbuiback.dat").string(), backs, error) &&
           UIWriteEventTable((db / "dbuiformevents.dat").string(), formEvents, error) &&
           UIWriteEventTable((db / "dbuicontrolevents.dat").string(), controlEvents, error);
}
