#pragma once
// Writers of the toolkit's table files: the font table, the background table
// and the two event tables, in the record layouts their readers take, and the
// sample tables of the data kit.
#include <cstdint>
#include <string>
#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIFormRecord.h"

struct UIFontRecord {
    std::string mName; // empty: a place kept free
    uint32_t mStringTableID = 0;
    uint32_t mSize = 12;
    uint32_t mQuality = 0;
    bool mBold = false, mItalic = false, mUnderline = false, mStyle16 = false, mStyle8 = false;
};

struct UIEdge {
    uint32_t mType = 0;
    float mOffset = 0.0f;
};

struct UIBackgroundRecord {
    std::string mName; // empty: a place kept free
    std::string mTexture, mMiddleTexture, mRightTexture;
    UIEdge mLeft{0, 0.0f}, mTop{0, 0.0f}, mRight{3, 0.0f}, mBottom{3, 0.0f};
    float mOpacity = 1.0f, mYaw = 0.0f, mScaleModifier = 1.0f;
    int32_t mID = -1;
    uint32_t mBackgroundID = 0, mFormID = 0;
    int32_t mTextureTop = 0, mTextureLeft = 0, mTextureBottom = 0, mTextureRight = 0;
    uint32_t mType = 0;
    int32_t mColumns = 0, mRows = 0, mDrawPriority = 1;
    int32_t mRed = 255, mGreen = 255, mBlue = 255;
    uint32_t mStringTableID = 0;
    bool mVisible = true, mHasAlpha = false, mNotAffectedByTransition = false;
    // The game's own kinds: a panel's centre rectangle (in its texture's
    // pixels), border sizes in texels, tile mode and three switches (nine
    // pieces, corner ornaments, side ornaments); an animated background's
    // graphic-effect record.
    int32_t mMiddleTop = 0, mMiddleLeft = 0, mMiddleBottom = 0, mMiddleRight = 0;
    uint32_t mGraphicObject = 0, mWidthBorder = 0, mHeightBorder = 0, mGenericBackType = 0;
    bool mMiddleHasAlpha = false, mRightHasAlpha = false;
    bool mAttribute1 = false, mAttribute2 = false, mAttribute3 = false;
};

struct UIEventRecord {
    int32_t mEventID = -1;
    uint32_t mOwner = 0; // control-table index or form id
    uint32_t mKind = 0;
};

std::vector<uint8_t> UIEncodeFontRecord(const UIFontRecord& record);
std::vector<uint8_t> UIEncodeBackgroundRecord(const UIBackgroundRecord& record);
std::vector<uint8_t> UIEncodeEventRecord(const UIEventRecord& record);

// Writes count and records under a temporary name and renames it into
// place; a failure leaves any file that was there. false with the reason in
// error; a text too long for its field is an error too.
bool UIWriteFontTable(const std::string& path, const std::vector<UIFontRecord>& records, std::string& error);
bool UIWriteBackgroundTable(const std::string& path, const std::vector<UIBackgroundRecord>& records, std::string& error);
bool UIWriteEventTable(const std::string& path, const std::vector<UIEventRecord>& records, std::string& error);
// The forms table, from the same record type its reader fills.
bool UIWriteFormTable(const std::string& path, const std::vector<UIDbDataForms>& records, std::string& error);

// The controls table, from the same record type its reader fills.
bool UIWriteControlTable(const std::string& path, const std::vector<UIDbControl>& records, std::string& error);

// The data kit's sample set: the six tables into the DB folder under root
// (created when missing), the forms and controls (with their control
// events) compiled from ui/forms.toml and ui/controls.toml of the sources
// folder. Form 10 is the sample screen.
bool UIWriteSampleTables(const std::string& sources, const std::string& root, std::string& error);
