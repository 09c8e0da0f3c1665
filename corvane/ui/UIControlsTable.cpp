/*
 * Turns records of the controls table into live controls on a form. Create fills the shared array
 * with one entry per accepted record and registers each entry's position with the UI manager.
 * CreateControl then lays the entry out against the window, scales its borders and font, picks a
 * factory by kind and applies the common settings. The font and scaled borders sit on the entry
 * only during a build, so the steps must run in order and be undone at the end. RelayoutControl
 * repeats the layout, font and picture sizing for a control that already exists.
 */
#include "corvane/ui/UIControlsTable.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRecordCodec.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/util/UResourceFile.h"

// The array owns its entries. A slot is null when its record was rejected or has a negative id, so
// callers of GetUIControlsTable must expect null even for an index in range.
std::vector<UIControlsTable*> UIControlsTable::sUIControlsArray;
// Emptied at the start of each Create. Lines added later, such as layout failures in
// CreateControl, pile up until the next one.
std::vector<std::string> UIControlsTable::sReports;
bool UIControlsTable::sUseAdvancedHelp = false;

std::vector<uint8_t> UIDbControl::Encode() const
{
    // Zero-filled first, because Fields skips some byte ranges (612 to 631, for example) and those
    // must come out as 0.
    std::vector<uint8_t> out(kRecordSize, 0);
    // Fields takes its members by non-const reference so that one list can serve reader and
    // writer; a const method therefore has to hand it a copy.
    UIDbControl copy = *this;
    UIRecordWriter w{out};
    if (!copy.Fields(w)) return {};
    if (!w.Text(0, kNameBytes, copy.mName)) return {};
    return out;
}

// Numbers are taken as they stand; only an unterminated file name rejects the record. The fields
// may already be partly filled when this returns false, so the caller should drop the record.
bool UIDbControl::Decode(const uint8_t* bytes, std::string& reason)
{
    UIRecordReader r{bytes};
    if (!Fields(r)) {
        reason = "file name not terminated";
        return false;
    }
    // The name is not part of Fields, so it has no say in whether the record is accepted.
    mName = UIReadFixedString(bytes, kNameBytes);
    return true;
}

// Converts the stored values once, so later builds read ready layout, colours, rectangles and
// names. Slots 0 to 4 of the rectangle and name arrays share one order: normal, pressed, focused,
// second normal, second pressed. The bitmap creators rely on that order.
UIControlsTable::UIControlsTable(const UIDbControl& record) : mRecord(record)
{
    mLayout.SetLeft(record.mLeftType, record.mLayoutLeft);
    mLayout.SetRight(record.mRightType, record.mLayoutRight);
    mLayout.SetTop(record.mTopType, record.mLayoutTop);
    mLayout.SetBottom(record.mBottomType, record.mLayoutBottom);
    const int32_t* rects[5] = {record.mNormalRect, record.mPressedRect, record.mFocusedRect,
                               record.mSecondNormalRect, record.mSecondPressedRect};
    for (int i = 0; i < 5; ++i) {
        // Stored left, right, top, bottom.
        mTextureRects[i] = GERectangle(static_cast<float>(rects[i][0]), static_cast<float>(rects[i][2]),
                                       static_cast<float>(rects[i][1]), static_cast<float>(rects[i][3]));
    }
    CalculateColor(mBackground, record.mBackground[0], record.mBackground[1], record.mBackground[2]);
    CalculateColor(mTextForeground, record.mTextForeground[0], record.mTextForeground[1],
                   record.mTextForeground[2]);
    CalculateColor(mSelectedListBox, record.mSelected[0], record.mSelected[1], record.mSelected[2]);
    CalculateColor(mFocusedLine, record.mFocusedLine[0], record.mFocusedLine[1], record.mFocusedLine[2]);
    const std::string* names[5] = {&record.mNormalFile, &record.mPressedFile, &record.mFocusedFile,
                                   &record.mSecondNormalFile, &record.mSecondPressedFile};
    for (int i = 0; i < 5; ++i) mFileNames[i] = UWideString(names[i]->c_str());
    // An advanced help id of 0 falls back to the basic one, so switching advanced help on does not
    // lose a control's help text.
    mAdvancedHelp = record.mAdvancedHelp != 0 ? record.mAdvancedHelp : record.mBasicHelp;
    // A negative border would draw billions of bevel lines: it counts as 0.
    mWidthBorder = static_cast<uint32_t>(record.mWidthBorder > 0 ? record.mWidthBorder : 0);
    mHeightBorder = static_cast<uint32_t>(record.mHeightBorder > 0 ? record.mHeightBorder : 0);
}

UIControlsTable::~UIControlsTable() { ReleaseFont(); }

void UIControlsTable::Report(const std::string& line)
{
    // The line is passed as an argument rather than as the format, so a percent sign in a file
    // name is printed as it is.
    sReports.push_back(line);
    ESReportMessage("%s", line.c_str());
}

// Loads one table. A bad record is reported and skipped, and reading goes on with the next.
long UIControlsTable::Create(FSFileSpec& file, UIManager* manager)
{
    // This path is only used to label reports; the reader opens the file from the specification
    // itself.
    std::string name(static_cast<const char*>(file.GetDirectory()));
    if (!name.empty() && name.back() != '\\') name += '\\';
    name += static_cast<const char*>(file.GetFile());
    sReports.clear();
    // The array is empty after RemoveDatabase; a second table appends.
    const size_t base = sUIControlsArray.size();
    // All slots are made as null before any record is read, so a skipped record leaves a gap and
    // the others keep their places. With 40 entries already loaded, record 3 lands at position 43.
    return UIReadTable(
        file, UIDbControl::kRecordSize, [&](uint32_t count) { sUIControlsArray.resize(base + count, nullptr); },
        [&](uint32_t index, const uint8_t* bytes) {
            UIDbControl record;
            std::string reason;
            if (!record.Decode(bytes, reason)) {
                Report(name + ": record " + std::to_string(index) + ": " + reason);
                return;
            }
            // A negative id marks a record that makes no entry; it is passed over without a
            // report.
            if (record.mID < 0) return;
            const uint32_t position = static_cast<uint32_t>(base + index);
            sUIControlsArray[position] = new UIControlsTable(record);
            // The manager is given the position in the array, not a pointer, so positions must
            // stay stable while forms use them.
            if (manager != nullptr)
                manager->AddDatabaseControl({position, nullptr, 0}, static_cast<uint32_t>(record.mFormID));
        });
}

// Deletes the entries themselves, so any pointer obtained from GetUIControlsTable is dead
// afterwards. Null slots are harmless to delete.
void UIControlsTable::DeleteAll()
{
    for (UIControlsTable* entry : sUIControlsArray) delete entry;
    sUIControlsArray.clear();
}

void UIControlsTable::CalculateColor(GEColor& out, unsigned long red, unsigned long green, unsigned long blue) const
{
    // About 1/255, which maps 0 to 255 onto 0 to 1: a stored 128 becomes roughly 0.502. Larger
    // stored values are not clamped here.
    const float k = 0.003921569f;
    out = GEColor(static_cast<float>(red) * k, static_cast<float>(green) * k, static_cast<float>(blue) * k);
}

// A window 1280 wide over a form designed at 1024 gives 1.25. A missing form or manager also
// counts as 1, which leaves sizes unscaled.
float UIControlsTable::WidthRatio(UIForm* form)
{
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    if (manager == nullptr || form->GetDesignedWidth() == 0) return 1.0f;
    return static_cast<float>(static_cast<double>(manager->GetWindowWidth()) /
                              static_cast<double>(form->GetDesignedWidth()));
}

float UIControlsTable::HeightRatio(UIForm* form)
{
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    if (manager == nullptr || form->GetDesignedHeight() == 0) return 1.0f;
    return static_cast<float>(static_cast<double>(manager->GetWindowHeight()) /
                              static_cast<double>(form->GetDesignedHeight()));
}

long UIControlsTable::Scale(float ratio, long value)
{
    const float scaled = static_cast<float>(static_cast<double>(ratio) * static_cast<double>(value));
    // Floor rounds towards minus infinity, unlike a plain cast: 7 at ratio 1.25 is 8.75 and gives
    // 8, while -7 gives -9.
    return static_cast<long>(std::floor(scaled));
}

// Clearing the pointer makes a repeated call harmless, which matters because SetupFont, the build,
// the relayout and the destructor all call it.
void UIControlsTable::ReleaseFont()
{
    if (mFont != nullptr) mFont->Dereference();
    mFont = nullptr;
}

// Leaves in mFont the font for this entry, replacing any earlier one. Font index 0 leaves it null.
// Without window scaling the table's font is used as it is; otherwise a size is worked out and the
// closest font is requested.
void UIControlsTable::SetupFont(UIForm* form, const GERectangle& rect, bool force)
{
    ReleaseFont();
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    const unsigned long index = mRecord.mFontIndex;
    if (index == 0) return;
    if (!GetScaleWithWindow()) {
        mFont = UIFontTable::GetFont(manager, index);
        return;
    }
    const unsigned long kind = mRecord.mKind;
    // These kinds do not take their font size from the rectangle's height. They scale the table
    // font's own height by the window ratio instead, as does any kind when force is set.
    const bool multiLine = kind == 5 || kind == 7 || kind == 9 || kind == 10 || kind == 16 || kind == 21 ||
                           kind == 22 || kind == 25 || kind == 26 || kind == 35 ||
                           (kind == 1 && mRecord.mListBoxAlwaysDirty == 1);
    long size = 0;
    if (force || multiLine) {
        UIFont* tableFont = UIFontTable::GetFont(manager, index);
        const long height = tableFont != nullptr ? tableFont->GetHeight() : 0;
        // Only the height was needed, so the reference goes back at once; the height is read
        // before that.
        if (tableFont != nullptr) tableFont->Dereference();
        size = Scale(HeightRatio(form), height);
    } else {
        // The font fills the space between the top and bottom borders: a rectangle 30 high with
        // borders of 2 gives 26, and kind 28 takes half of that, 13.
        size = static_cast<long>(std::floor(rect.GetBottom() - rect.GetTop() - 2.0f * static_cast<float>(mHeightBorder)));
        if (kind == 28) size = static_cast<long>(std::floor(static_cast<float>(size) * 0.5f));
    }
    // Borders thicker than the rectangle make the size negative; it becomes 0 before the unsigned
    // cast, which would otherwise turn it into a huge number.
    mFont = UIFontTable::CreateClosestFont(manager, index, static_cast<unsigned long>(size > 0 ? size : 0));
}

void UIControlsTable::SetupGEText(UIStyledText* text) const
{
    if (text == nullptr) return;
    text->SetFlag(UIStyledText::kTransparent, true);
    text->SetFgColor(mTextForeground);
    text->SetAlignment(static_cast<unsigned long>(mRecord.mTextAlignment));
}

// Both ends of the range count: 10 to 12 gives three strings. A begin of 0 or less, or an end
// before the begin, gives an empty list.
void UIControlsTable::SetupStringArray(UIManager* manager, std::vector<UWideString>& out) const
{
    out.clear();
    const long begin = mRecord.mStringBegin, end = mRecord.mStringEnd;
    if (begin <= 0 || end < begin) return;
    // A span from the file is bounded before anything is fetched.
    const long long span = static_cast<long long>(end) - begin + 1;
    // A longer range is cut, not refused: 1 to 5000 yields the first 1024 strings.
    const long count = static_cast<long>(span > UIDbControl::kMaxStrings ? UIDbControl::kMaxStrings : span);
    UResourceFile* strings = manager != nullptr ? manager->GetStringTable() : nullptr;
    // Sized even when there is no string table, so the number of entries depends on the record
    // alone.
    out.resize(static_cast<size_t>(count));
    for (long k = 0; k < count; ++k)
        if (strings != nullptr) strings->GetString(begin + k, out[static_cast<size_t>(k)]);
}

// Looks only at the begin id; the end id plays no part.
UWideString UIControlsTable::FirstString(UIManager* manager) const
{
    UWideString text;
    UResourceFile* strings = manager != nullptr ? manager->GetStringTable() : nullptr;
    if (mRecord.mStringBegin > 0 && strings != nullptr) strings->GetString(mRecord.mStringBegin, text);
    return text;
}

// Returns the texture with a reference added for the caller, who must give it back, as
// CreateBitmap does.
GETexture* UIControlsTable::LoadTexture(UIManager* manager, const UWideString& name, bool hasAlpha) const
{
    (void)hasAlpha;
    if (name.GetLength() == 0 || manager == nullptr || manager->GetDisplay() == nullptr) return nullptr;
    GETexture* texture = manager->GetDisplay()->GetTexture(static_cast<const char*>(name));
    if (texture == nullptr) return nullptr;
    texture->Reference();
    UITextureBackground::ApplyInterfaceStages(*texture, -1.0f);
    return texture;
}

GEBitmap* UIControlsTable::CreateBitmap(UIManager* manager, const GERectangle& rect, const UWideString& name,
                                        bool hasAlpha, const GERectangle& textureRect) const
{
    GETexture* texture = LoadTexture(manager, name, hasAlpha);
    if (texture == nullptr) return nullptr;
    auto* bitmap = new GEBitmap();
    bitmap->SetTexture(texture);
    // The loader's reference is held until the bitmap has been given the texture, and only then
    // released.
    texture->Dereference();
    bitmap->ComputeStretchedCoordsAndScale(rect, rect, textureRect);
    return bitmap;
}

GEBitmap* UIControlsTable::CreateNormalBitmap(UIManager* m, const GERectangle& r) const
{
    return CreateBitmap(m, r, mFileNames[0], GetNormalHasAlpha(), mTextureRects[0]);
}
GEBitmap* UIControlsTable::CreatePressedBitmap(UIManager* m, const GERectangle& r) const
{
    return CreateBitmap(m, r, mFileNames[1], GetPressedHasAlpha(), mTextureRects[1]);
}
GEBitmap* UIControlsTable::CreateFocusedBitmap(UIManager* m, const GERectangle& r) const
{
    return CreateBitmap(m, r, mFileNames[2], GetFocusedHasAlpha(), mTextureRects[2]);
}
GEBitmap* UIControlsTable::CreateSecondNormalBitmap(UIManager* m, const GERectangle& r) const
{
    return CreateBitmap(m, r, mFileNames[3], GetSecondNormalHasAlpha(), mTextureRects[3]);
}
GEBitmap* UIControlsTable::CreateSecondPressedBitmap(UIManager* m, const GERectangle& r) const
{
    return CreateBitmap(m, r, mFileNames[4], GetSecondPressedHasAlpha(), mTextureRects[4]);
}

namespace {
// Controls size their contents by their rectangles (a list keeps a line per
// visible row): a table layout that puts an edge far off any screen, or the
// far edges before the near ones, places nothing.
bool UsableRectangle(const GERectangle& r)
{
    // Finiteness is tested separately because a NaN compares false with both limits and would slip
    // through. Edges that coincide are accepted.
    const float limit = 65536.0f;
    for (float v : {r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom()})
        if (!std::isfinite(v) || v < -limit || v > limit) return false;
    return r.GetRight() >= r.GetLeft() && r.GetBottom() >= r.GetTop();
}
} // namespace

// Builds from the same entry can be repeated, so whatever is changed on the entry here is put back
// before returning. The unusable-layout exit comes before any such change and has nothing to undo.
UIControl* UIControlsTable::CreateControl(UIForm* form)
{
    if (form == nullptr) return nullptr;
    UIManager* manager = form->GetManager();
    // Without saving these, scaling would compound from build to build: a border of 4 at ratio
    // 1.25 would become 5, then 6.
    const uint32_t savedWidth = mWidthBorder, savedHeight = mHeightBorder;
    // With inclusive coordinates the last pixel is one less than the size, so a window 1024 wide
    // spans 0 to 1023.
    const long d = form->GetUseExclusiveCoords() ? 0 : 1;
    const long w = manager != nullptr ? static_cast<long>(manager->GetWindowWidth()) : 0;
    const long h = manager != nullptr ? static_cast<long>(manager->GetWindowHeight()) : 0;
    const GERectangle container(0L, 0L, w - d, h - d);
    GERectangle r;
    mLayout.CalculateRectangle(container, r, form->GetUseExclusiveCoords());
    if (!UsableRectangle(r)) {
        Report("form " + std::to_string(form->GetFormID()) + ": control " + std::to_string(mRecord.mID) +
               ": its layout gives no usable rectangle");
        return nullptr;
    }
    // This copy only decides the font size; the control itself is built on the full rectangle.
    GERectangle f = r;
    if (GetScaleWithWindow()) {
        const float x = WidthRatio(form), y = HeightRatio(form);
        // A border that was set keeps at least one pixel: 1 at ratio 0.5 would otherwise floor to
        // 0 and vanish.
        if (mHeightBorder > 0) mHeightBorder = static_cast<uint32_t>(std::max(1L, Scale(y, mHeightBorder)));
        if (mWidthBorder > 0) mWidthBorder = static_cast<uint32_t>(std::max(1L, Scale(x, mWidthBorder)));
        // Caps the height the font is fitted to. A maximum of 20 at ratio 1.5 is 30, so a
        // rectangle 50 high is treated as 30 high for the font. A scaled maximum of 0, or one
        // taller than the rectangle, changes nothing.
        const long n = Scale(y, static_cast<long>(mRecord.mMaxFontHeight));
        if (n != 0 && static_cast<float>(n) <= f.GetBottom() - f.GetTop())
            f = GERectangle(f.GetLeft(), f.GetTop(), f.GetRight(), f.GetTop() + static_cast<float>(n));
    }
    // Must come before the build, so that the entry already carries its font and scaled borders
    // when a factory reads them.
    SetupFont(form, f, false);
    UIControl* control = BuildByKind(form, r);
    if (control != nullptr) {
        control->SetBgColor(mBackground);
        control->SetBgOpacity(mRecord.mBackgroundOpacity);
        control->SetAlwaysDirty(GetAlwaysDirty());
        control->SetIsNotAffectedByTransition(GetIsNotAffectedByTransition());
        if (mRecord.mMouseOverEffect > 0) control->SetTriggerGraphicEffect(1010, mRecord.mMouseOverEffect);
        const unsigned long kind = mRecord.mKind;
        // Read as signed, so an id with the top bit set counts as no background, just like 0.
        const int32_t background = static_cast<int32_t>(mRecord.mBackgroundID);
        // The combo box kinds (3, 4 and 36) are left out and get no background from here.
        if (background > 0 && kind != 3 && kind != 4 && kind != 36 && manager != nullptr) {
            if (const UIBackgroundTable* entry = UIBackgroundTable::GetUIBackgroundTable(static_cast<uint32_t>(background)))
                if (UIBackground* made = manager->CreateBackground(entry, form)) control->SetUIBackground(made);
        }
        control->SetStringTableID(sUseAdvancedHelp ? mAdvancedHelp : mRecord.mBasicHelp);
    }
    ReleaseFont();
    mWidthBorder = savedWidth;
    mHeightBorder = savedHeight;
    return control;
}

// Kinds from 1000 up belong to the program and go to the manager's own factory, which receives
// this entry. A null result is passed back, and CreateControl then skips the common settings.
UIControl* UIControlsTable::BuildByKind(UIForm* form, const GERectangle& r)
{
    const unsigned long kind = mRecord.mKind;
    if (kind >= 1000) {
        UIManager* manager = form->GetManager();
        return manager != nullptr ? manager->CreateUserDefinedControl(*this) : nullptr;
    }
    switch (kind) {
    case 0: return CreateBitmapControl(form, r);
    case 1: case 27: case 28: case 31: case 34: return CreateButton(form, r);
    case 2: case 37: return CreateCheckBox(form, r);
    case 3: case 4: case 36: return CreateComboBox(form, r);
    case 5: case 6: case 7: case 8: return CreateEditBox(form, r);
    case 9: case 10: return CreateListBox(form, r);
    case 11: case 12: return CreateRadioButton(form, r);
    case 13: case 38: return CreateStatusBar(form, r);
    case 14: case 19: return CreateScrollBar(form, r);
    case 15: case 16: case 20: case 21: case 24: case 25: case 35: return CreateTextLabel(form, r);
    case 17: case 18: return CreateSlider(form, r);
    case 22: return CreateFileListBox(form, r);
    case 26: return CreateScrollingTextLabel(form, r);
    case 29: return CreateMovie(form, r);
    case 30: return CreateGraph(form, r);
    case 32: return CreateFileComboBox(form, r);
    default: return nullptr; // 23, 33, 39 to 999
    }
}

// Does nothing for an event the manager cannot create and carries on with the rest. The local
// reference is released once the control has been given the event.
void UIControlsTable::CreateControlEvent(UIForm* form, UIControl* control)
{
    if (form == nullptr || control == nullptr) return;
    UIManager* manager = form->GetManager();
    if (manager == nullptr) return;
    for (const UIEventData& data : mEventList) {
        UIEvent* event = manager->CreateControlEvent(form, data.mEventID);
        if (event == nullptr) continue;
        control->SetTriggerEvent(data.mEventKind, event);
        event->Dereference();
    }
}

// Fits an existing control to a new container. When the new layout is unusable the control keeps
// its old place, size and font.
void UIControlsTable::RelayoutControl(const GERectangle& container, UIControl* control, UIForm* form)
{
    if (control == nullptr || form == nullptr) return;
    GERectangle r;
    mLayout.CalculateRectangle(container, r, form->GetUseExclusiveCoords());
    if (!UsableRectangle(r)) return;
    // Must be read before SetRectangle: the old size is what tells which pictures were stretched
    // over the control.
    const GERectangle before = control->GetRectangle();
    control->SetRectangle(r);
    // A control that merely moved keeps its picture scales.
    if (before.GetRight() - before.GetLeft() != r.GetRight() - r.GetLeft() ||
        before.GetBottom() - before.GetTop() != r.GetBottom() - r.GetTop())
        RestretchPictures(control, before, r);
    SetupFont(form, r, false);
    // With no font to offer, the control keeps the one it has.
    if (mFont != nullptr) control->ChangeFont(mFont);
    ReleaseFont();
}

// The pictures of a button or picture control that were stretched over its
// old rectangle, stretched over the new one: kept at their old scale they
// would draw short of (or past) the control after the screen's size changed.
// That takes in the pictures a control keeps for its other state (a picture
// check box's or radio button's checked pair, swapped in when it changes)
// and an overlay button's overlay. A picture of another size (one the
// program set) keeps its own, and the UI manager's shared box pictures are
// never changed.
void UIControlsTable::RestretchPictures(UIControl* control, const GERectangle& before, const GERectangle& r) const
{
    // Edges are counted as inclusive, so 0 and 99 give a width of 100.
    const float oldWidth = before.GetRight() - before.GetLeft() + 1.0f;
    const float oldHeight = before.GetBottom() - before.GetTop() + 1.0f;
    // Written as a negated test so that NaN is turned away too; the old sizes are divisors below.
    if (!(oldWidth > 0.0f && oldHeight > 0.0f)) return;
    const float newWidth = r.GetRight() - r.GetLeft() + 1.0f, newHeight = r.GetBottom() - r.GetTop() + 1.0f;
    // Pictures that must not be scaled, or not again. It starts with the manager's shared ones,
    // and each picture handled is added, since one bitmap may serve several states: a factor of
    // 1.5 applied twice would give 2.25.
    std::vector<GEBitmap*> done;
    if (UIManager* manager = control->GetManager())
        for (uint32_t i = 0; i < UIManager::kControlBitmapCount; ++i)
            done.push_back(manager->GetControlBitmap(static_cast<UIManager::ControlBitmap>(i)));
    auto stretch = [&](GEBitmap* bitmap) {
        if (bitmap == nullptr || std::find(done.begin(), done.end(), bitmap) != done.end()) return;
        done.push_back(bitmap);
        // Half a unit of slack absorbs float rounding when matching the old size.
        if (std::fabs(bitmap->GetWidth() - oldWidth) > 0.5f || std::fabs(bitmap->GetHeight() - oldHeight) > 0.5f)
            return;
        // Scales in proportion: a scale of 2 on a control going from 100 to 150 wide becomes 3.
        bitmap->SetXYScale(bitmap->GetXScale() * newWidth / oldWidth, bitmap->GetYScale() * newHeight / oldHeight);
    };
    switch (mRecord.mKind) {
    case 0:
        if (auto* picture = dynamic_cast<UIBitmap*>(control)) stretch(picture->GetBitmap());
        break;
    // Kind 2 is also built by CreateCheckBox but is not listed, so its pictures are left alone.
    case 1: case 27: case 28: case 31: case 34: case 11: case 12: case 37:
        if (auto* button = dynamic_cast<UIButton*>(control)) {
            stretch(button->GetNormalBitmap());
            stretch(button->GetPressedBitmap());
            stretch(button->GetFocusedBitmap());
        }
        // These casts are tried independently, not as alternatives, because a control may be a
        // button and one of the more specific classes at once.
        if (auto* overlay = dynamic_cast<UIOverlayButton*>(control)) stretch(overlay->GetOverlayBitmap());
        if (auto* box = dynamic_cast<UICheckBox*>(control)) {
            stretch(box->GetOtherNormalBitmap());
            stretch(box->GetOtherPressedBitmap());
        }
        if (auto* radio = dynamic_cast<UIRadioButton*>(control)) {
            stretch(radio->GetOtherNormalBitmap());
            stretch(radio->GetOtherPressedBitmap());
        }
        break;
    default: break;
    }
}

// Kind 29 ends here without a control; CreateControl still releases the font and restores the
// borders before passing the null on.
UIControl* UIControlsTable::CreateMovie(UIForm*, GERectangle) const { return nullptr; }
