#pragma once
// The controls table ("DB\dbuicontrols.dat"): a 32-bit little-endian record
// count, then 944-byte records, each describing one control that the forms
// of its form id build when they open. Each record becomes an entry kept at
// its record's position; the entry turns design values into screen values
// (layout, borders, font sizes scaled by window size over designed size)
// and builds its control through the factory of its kind.
#include <cstdint>
#include <string>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UILayoutUtility.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;
class GEBitmap;
class GETexture;
class UIControl;
class UIFont;
class UIForm;
class UIManager;
class UIStyledText;

// One record of the controls table. The fields are listed once (Fields),
// and that one list both reads and writes a record.
struct UIDbControl {
    static constexpr uint32_t kRecordSize = 944;
    static constexpr uint32_t kNameBytes = 100, kFileBytes = 100;
    // The most strings one control takes from the string table.
    static constexpr uint32_t kMaxStrings = 1024;

    std::string mName; // for the kit's own use; the toolkit never reads it
    std::string mNormalFile, mPressedFile, mFocusedFile, mSecondNormalFile, mSecondPressedFile;
    float mBackgroundOpacity = 1.0f, mTextBoxOpacity = 1.0f, mScrollBarBgOpacity = 1.0f;
    // Stored left, right, bottom, top.
    float mLayoutLeft = 0.0f, mLayoutRight = 0.0f, mLayoutBottom = 0.0f, mLayoutTop = 0.0f;
    float mYaw = 0.0f;
    int32_t mID = 0, mFormID = 0, mGroup = 0;
    uint32_t mKind = 0, mComboListMaxHeight = 0;
    int32_t mFormIndex = 0, mWidthBorder = 0, mHeightBorder = 0;
    // Stored left, right, top, bottom.
    uint32_t mLeftType = 0, mRightType = 0, mTopType = 0, mBottomType = 0;
    uint32_t mBackground[3] = {0, 0, 0};
    int32_t mStringBegin = 0, mStringEnd = 0;
    uint32_t mFontIndex = 0;
    uint32_t mTextForeground[3] = {255, 255, 255};
    int32_t mTextAlignment = 0;
    // Texture rectangles, each stored left, right, top, bottom.
    int32_t mNormalRect[4] = {}, mPressedRect[4] = {}, mFocusedRect[4] = {}, mSecondNormalRect[4] = {},
            mSecondPressedRect[4] = {};
    int32_t mMaxChars = 0;
    uint32_t mSelected[3] = {0, 0, 0};
    int32_t mStartSelection = 0;
    uint32_t mFocusedLine[3] = {255, 255, 255};
    int32_t mStartRange = 0, mEndRange = 0, mCurrentRange = 0, mPageSize = 0;
    uint32_t mBasicHelp = 0, mBlinkPeriod = 0, mGraphicObject = 0, mParserType = 0;
    int32_t mMouseOverEffect = 0;
    uint32_t mAdvancedHelp = 0, mBackgroundID = 0;
    int32_t mListBoxBackground = 0;
    uint32_t mRightClickMenu = 0;
    int32_t mPrimarySound = 0, mSecondarySound = 0;
    uint32_t mMaxFontHeight = 0;
    // Flag bytes as stored: some count only when exactly 1.
    uint8_t mVisible = 1, mStartChecked = 0, mListBoxAlwaysDirty = 0, mSortListBox = 0, mFocusedHasAlpha = 0,
            mPressedHasAlpha = 0, mNormalHasAlpha = 0, mSecondNormalHasAlpha = 0, mSecondPressedHasAlpha = 0,
            mAlwaysDirty = 0, mFitRectToText = 0, mScaleWithWindow = 0, mNotAffectedByTransition = 0;

    template <class V>
    bool Fields(V& v)
    {
        bool ok = v.Text(100, kFileBytes, mNormalFile);
        ok = v.Text(200, kFileBytes, mPressedFile) && ok;
        ok = v.Text(300, kFileBytes, mFocusedFile) && ok;
        ok = v.Text(400, kFileBytes, mSecondNormalFile) && ok;
        ok = v.Text(500, kFileBytes, mSecondPressedFile) && ok;
        v.F32(600, mBackgroundOpacity), v.F32(604, mTextBoxOpacity), v.F32(608, mScrollBarBgOpacity);
        v.F32(632, mLayoutLeft), v.F32(636, mLayoutRight), v.F32(640, mLayoutBottom), v.F32(644, mLayoutTop);
        v.F32(648, mYaw);
        v.I32(660, mID), v.I32(664, mFormID), v.I32(668, mGroup);
        v.U32(672, mKind), v.U32(676, mComboListMaxHeight);
        v.I32(680, mFormIndex), v.I32(684, mWidthBorder), v.I32(688, mHeightBorder);
        v.U32(692, mLeftType), v.U32(696, mRightType), v.U32(700, mTopType), v.U32(704, mBottomType);
        Triple(v, 708, mBackground);
        v.I32(720, mStringBegin), v.I32(724, mStringEnd);
        v.U32(728, mFontIndex);
        Triple(v, 732, mTextForeground);
        v.I32(744, mTextAlignment);
        Quad(v, 748, mNormalRect), Quad(v, 764, mPressedRect), Quad(v, 780, mFocusedRect);
        Quad(v, 796, mSecondNormalRect), Quad(v, 812, mSecondPressedRect);
        v.I32(828, mMaxChars);
        Triple(v, 832, mSelected);
        v.I32(844, mStartSelection);
        Triple(v, 848, mFocusedLine);
        v.I32(860, mStartRange), v.I32(864, mEndRange), v.I32(868, mCurrentRange), v.I32(872, mPageSize);
        v.U32(876, mBasicHelp), v.U32(880, mBlinkPeriod), v.U32(888, mGraphicObject), v.U32(892, mParserType);
        v.I32(896, mMouseOverEffect);
        v.U32(900, mAdvancedHelp), v.U32(904, mBackgroundID);
        v.I32(908, mListBoxBackground);
        v.U32(912, mRightClickMenu);
        v.I32(916, mPrimarySound), v.I32(920, mSecondarySound);
        v.U32(924, mMaxFontHeight);
        uint8_t* flags[] = {&mVisible,         &mStartChecked,     &mListBoxAlwaysDirty,   &mSortListBox,
                            &mFocusedHasAlpha, &mPressedHasAlpha,  &mNormalHasAlpha,       &mSecondNormalHasAlpha,
                            &mSecondPressedHasAlpha, &mAlwaysDirty, &mFitRectToText, &mScaleWithWindow,
                            &mNotAffectedByTransition};
        for (uint32_t i = 0; i < 13; ++i) v.Byte(928 + i, *flags[i]);
        return ok;
    }

    // The record's bytes; empty when a text does not fit its field.
    std::vector<uint8_t> Encode() const;
    // False, with the reason, for a record whose texts are not terminated.
    bool Decode(const uint8_t* bytes, std::string& reason);

private:
    template <class V>
    static void Triple(V& v, uint32_t at, uint32_t (&values)[3])
    {
        for (uint32_t i = 0; i < 3; ++i) v.U32(at + 4 * i, values[i]);
    }
    template <class V>
    static void Quad(V& v, uint32_t at, int32_t (&values)[4])
    {
        for (uint32_t i = 0; i < 4; ++i) v.I32(at + 4 * i, values[i]);
    }
};

class UIControlsTable {
public:
    explicit UIControlsTable(const UIDbControl& record);
    UIControlsTable(const UIControlsTable&) = delete;
    UIControlsTable& operator=(const UIControlsTable&) = delete;
    virtual ~UIControlsTable();

    // Loading and lookup. Create reads the table and registers every entry
    // with the forms of its form id; the result is the table reader's (0
    // when the file was read whole). Records that make no entry, and
    // entries that build nothing on a form, are listed by GetReports.
    static long Create(FSFileSpec& file, UIManager* manager);
    static void DeleteAll();
    static UIControlsTable* GetUIControlsTable(unsigned long index)
    {
        return index < sUIControlsArray.size() ? sUIControlsArray[index] : nullptr;
    }
    static unsigned long GetUIControlArraySize() { return static_cast<unsigned long>(sUIControlsArray.size()); }
    // Which help string id a built control gets: the advanced one when set.
    // The program sets it from its own settings.
    static bool sUseAdvancedHelp;
    static bool GetUseAdvancedHelp() { return sUseAdvancedHelp; }
    static void SetUseAdvancedHelp(bool v) { sUseAdvancedHelp = v; }
    static const std::vector<std::string>& GetReports() { return sReports; }
    static void Report(const std::string& line);

    void AddEvent(const UIEventData& data) { mEventList.push_back(data); }
    const std::vector<UIEventData>& GetEventList() const { return mEventList; }
    // This entry's control for the form (owned by the caller), or null when
    // the kind builds none.
    UIControl* CreateControl(UIForm* form);
    // Gives the control the form built from this entry its events.
    void CreateControlEvent(UIForm* form, UIControl* control);
    void RelayoutControl(const GERectangle& container, UIControl* control, UIForm* form);

    // The shared set-up a program's own control factory uses too.
    void SetupFont(UIForm* form, const GERectangle& rect, bool force);
    void SetupGEText(UIStyledText* text) const;
    void SetupStringArray(UIManager* manager, std::vector<UWideString>& out) const;
    // A bitmap stretched over the rectangle (one reference, the caller's),
    // or null without a name or texture.
    GEBitmap* CreateBitmap(UIManager* manager, const GERectangle& rect, const UWideString& name, bool hasAlpha,
                           const GERectangle& textureRect) const;
    GEBitmap* CreateNormalBitmap(UIManager* manager, const GERectangle& rect) const;
    GEBitmap* CreatePressedBitmap(UIManager* manager, const GERectangle& rect) const;
    GEBitmap* CreateFocusedBitmap(UIManager* manager, const GERectangle& rect) const;
    GEBitmap* CreateSecondNormalBitmap(UIManager* manager, const GERectangle& rect) const;
    GEBitmap* CreateSecondPressedBitmap(UIManager* manager, const GERectangle& rect) const;
    UIControl* CreateMovie(UIForm* form, GERectangle rect) const;

    // Getters.
    const UIDbControl& GetRecord() const { return mRecord; }
    long GetID() const { return mRecord.mID; }
    long GetFormID() const { return mRecord.mFormID; }
    long GetGroupID() const { return mRecord.mGroup; }
    unsigned long GetGroup() const { return static_cast<uint32_t>(mRecord.mGroup); }
    unsigned long GetControlType() const { return mRecord.mKind; }
    long GetFormIndex() const { return mRecord.mFormIndex; }
    // Negative borders count as 0; inside a build, the scaled borders.
    unsigned long GetWidthBorderThickness() const { return mWidthBorder; }
    unsigned long GetHeightBorderThickness() const { return mHeightBorder; }
    const UILayoutUtility& GetLayout() const { return mLayout; }
    const GERectangle& GetNormalTextureRect() const { return mTextureRects[0]; }
    const GERectangle& GetPressedTextureRect() const { return mTextureRects[1]; }
    const GERectangle& GetFocusedTextureRect() const { return mTextureRects[2]; }
    const GERectangle& GetSecondNormalTextureRect() const { return mTextureRects[3]; }
    const GERectangle& GetSecondPressedTextureRect() const { return mTextureRects[4]; }
    UWideString GetNormalFileName() const { return mFileNames[0]; }
    UWideString GetPressedFileName() const { return mFileNames[1]; }
    UWideString GetFocusedFileName() const { return mFileNames[2]; }
    UWideString GetSecondNormalFileName() const { return mFileNames[3]; }
    UWideString GetSecondPressedFileName() const { return mFileNames[4]; }
    bool GetNormalHasAlpha() const { return mRecord.mNormalHasAlpha != 0; }
    bool GetPressedHasAlpha() const { return mRecord.mPressedHasAlpha != 0; }
    bool GetFocusedHasAlpha() const { return mRecord.mFocusedHasAlpha != 0; }
    bool GetSecondNormalHasAlpha() const { return mRecord.mSecondNormalHasAlpha != 0; }
    bool GetSecondPressedHasAlpha() const { return mRecord.mSecondPressedHasAlpha != 0; }
    GEColor GetBackground() const { return mBackground; }
    GEColor GetTextForeground() const { return mTextForeground; }
    GEColor GetSeletedListBox() const { return mSelectedListBox; }
    GEColor GetFocusedLineColor() const { return mFocusedLine; }
    float GetBackgroundOpacity() const { return mRecord.mBackgroundOpacity; }
    float GetTextBoxOpacity() const { return mRecord.mTextBoxOpacity; }
    float GetScrollBarBgOpacity() const { return mRecord.mScrollBarBgOpacity; }
    float GetYaw() const { return mRecord.mYaw; }
    float GetScaleModifier() const { return mScaleModifier; }
    unsigned long GetTextParserType() const { return mRecord.mParserType; }
    unsigned long GetBasicStringTableID() const { return mRecord.mBasicHelp; }
    unsigned long GetAdvancedStringTableID() const { return mAdvancedHelp; }
    unsigned long GetFontTableIndex() const { return mRecord.mFontIndex; }
    UIFont* GetFont() const { return mFont; }
    unsigned long GetGraphicObject() const { return mRecord.mGraphicObject; }
    unsigned long GetComboListBoxMaxHeight() const { return mRecord.mComboListMaxHeight; }
    long GetStringTableBegin() const { return mRecord.mStringBegin; }
    long GetStringTableEnd() const { return mRecord.mStringEnd; }
    long GetTextAlignment() const { return mRecord.mTextAlignment; }
    long GetMaxChars() const { return mRecord.mMaxChars; }
    long GetStartCurrentSelection() const { return mRecord.mStartSelection; }
    long GetStartRange() const { return mRecord.mStartRange; }
    long GetEndRange() const { return mRecord.mEndRange; }
    long GetCurrentRange() const { return mRecord.mCurrentRange; }
    unsigned long GetRightClickMenuID() const { return mRecord.mRightClickMenu; }
    unsigned long GetBackgroundID() const { return mRecord.mBackgroundID; }
    long GetPrimarySound() const { return mRecord.mPrimarySound; }
    long GetSecondarySound() const { return mRecord.mSecondarySound; }
    bool GetIsVisible() const { return mRecord.mVisible == 1; }
    bool GetStartChecked() const { return mRecord.mStartChecked != 0; }
    bool GetListBoxAlwaysDirty() const { return mRecord.mListBoxAlwaysDirty != 0; }
    bool GetSortListBox() const { return mRecord.mSortListBox != 0; }
    bool GetAlwaysDirty() const { return mRecord.mAlwaysDirty != 0; }
    bool GetIsNotAffectedByTransition() const { return mRecord.mNotAffectedByTransition != 0; }
    bool GetScaleWithWindow() const { return mRecord.mScaleWithWindow == 1; }
    bool GetFitRectToText() const { return mRecord.mFitRectToText != 0; }

    // Window size over designed size; a designed size of 0 counts as the
    // ratio 1. Scaled values are taken as a float and rounded down.
    static float WidthRatio(UIForm* form);
    static float HeightRatio(UIForm* form);
    static long Scale(float ratio, long value);

private:
    void RestretchPictures(UIControl* control, const GERectangle& before, const GERectangle& r) const;
    GETexture* LoadTexture(UIManager* manager, const UWideString& name, bool hasAlpha) const;
    void ReleaseFont();
    void CalculateColor(GEColor& out, unsigned long red, unsigned long green, unsigned long blue) const;
    UIStyledText* NewStyle() const;
    UWideString FirstString(UIManager* manager) const;
    void ApplySounds(UIControl* button) const;
    unsigned long ScaledListHeight(UIForm* form) const;
    UIControl* BuildByKind(UIForm* form, const GERectangle& r);

    UIControl* CreateBitmapControl(UIForm* form, const GERectangle& r);
    UIControl* CreateButton(UIForm* form, const GERectangle& r);
    UIControl* CreateCheckBox(UIForm* form, const GERectangle& r);
    UIControl* CreateComboBox(UIForm* form, const GERectangle& r);
    UIControl* CreateEditBox(UIForm* form, const GERectangle& r);
    UIControl* CreateListBox(UIForm* form, const GERectangle& r);
    UIControl* CreateRadioButton(UIForm* form, const GERectangle& r);
    UIControl* CreateStatusBar(UIForm* form, const GERectangle& r);
    UIControl* CreateScrollBar(UIForm* form, const GERectangle& r);
    UIControl* CreateTextLabel(UIForm* form, const GERectangle& r);
    UIControl* CreateSlider(UIForm* form, const GERectangle& r);
    UIControl* CreateFileListBox(UIForm* form, const GERectangle& r);
    UIControl* CreateScrollingTextLabel(UIForm* form, const GERectangle& r);
    UIControl* CreateGraph(UIForm* form, const GERectangle& r);
    UIControl* CreateFileComboBox(UIForm* form, const GERectangle& r);

    UIDbControl mRecord;
    std::vector<UIEventData> mEventList;
    UILayoutUtility mLayout;
    GERectangle mTextureRects[5];
    GEColor mBackground, mTextForeground, mSelectedListBox, mFocusedLine;
    UWideString mFileNames[5];
    UIFont* mFont = nullptr; // one reference while set
    float mScaleModifier = 0.0f;
    uint32_t mAdvancedHelp = 0;
    uint32_t mWidthBorder = 0, mHeightBorder = 0;

    static std::vector<UIControlsTable*> sUIControlsArray;
    static std::vector<std::string> sReports;
};
