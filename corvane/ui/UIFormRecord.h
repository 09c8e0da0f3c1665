#pragma once
// One record of the forms table ("DB\dbuiforms.dat"): a 32-bit little-endian
// record count, then 308-byte records describing every table-built form. The
// fields are listed once (Fields), and that one list both reads and writes a
// record. Reading checks what the form build relies on: records of form id
// 0, 1 or below, unterminated music names, more than 4,096 controls or 256
// groups make no form and are reported; 0 groups count as 1.
#include <cstdint>
#include <string>
#include <vector>

class FSFileSpec;

struct UIDbDataForms {
    static constexpr uint32_t kRecordSize = 308;
    static constexpr uint32_t kMusicOffset = 100, kMusicBytes = 104;
    static constexpr uint32_t kMaxControls = 4096, kMaxGroups = 256;

    std::string mMusic;
    uint32_t mFormId = 0;
    uint32_t mControlCount = 0;
    uint32_t mGroupCount = 0;
    // Stored left, right, bottom, top.
    float mLayoutLeft = 0.0f, mLayoutRight = 0.0f, mLayoutBottom = 0.0f, mLayoutTop = 0.0f;
    uint32_t mDesignedWidth = 0, mDesignedHeight = 0;
    uint32_t mHelpDelay = 0;
    int32_t mDefaultControl = 0;
    // Stored left, right, top, bottom.
    uint32_t mLeftType = 0, mRightType = 0, mTopType = 0, mBottomType = 0;
    uint32_t mOpenTransition = 0, mCloseTransition = 0, mTransitionDuration = 0;
    int32_t mOpenSound = -1, mCloseSound = -1;
    int32_t mTabStart = -1;
    bool mCreateNewForm = false, mTabbing = false, mUseToolTips = false, mExclusiveCoordinates = false;

    template <class V>
    bool Fields(V& v)
    {
        return v.Text(kMusicOffset, kMusicBytes, mMusic) && v.U32(204, mFormId) && v.U32(208, mControlCount) &&
               v.U32(212, mGroupCount) && v.F32(216, mLayoutLeft) && v.F32(220, mLayoutRight) &&
               v.F32(224, mLayoutBottom) && v.F32(228, mLayoutTop) && v.U32(232, mDesignedWidth) &&
               v.U32(236, mDesignedHeight) && v.U32(240, mHelpDelay) && v.I32(244, mDefaultControl) &&
               v.U32(248, mLeftType) && v.U32(252, mRightType) && v.U32(256, mTopType) &&
               v.U32(260, mBottomType) && v.U32(264, mOpenTransition) && v.U32(268, mCloseTransition) &&
               v.U32(272, mTransitionDuration) && v.I32(280, mOpenSound) && v.I32(284, mCloseSound) &&
               v.I32(288, mTabStart) && v.Bool(304, mCreateNewForm) && v.Bool(305, mTabbing) &&
               v.Bool(306, mUseToolTips) && v.Bool(307, mExclusiveCoordinates);
    }

    // The record's bytes; empty when the music name does not fit its field.
    std::vector<uint8_t> Encode() const;
    // False, with the reason, for a record that makes no form.
    bool Decode(const uint8_t* bytes, std::string& reason);
    // The group count the form is built with: at least 1.
    uint32_t GetEffectiveGroupCount() const { return mGroupCount == 0 ? 1 : mGroupCount; }
};

// Reads every record that makes a form, in file order. 0 when the file was
// read whole; otherwise the reader's failure (see UIReadTable), with the
// records before it kept. Each skipped record adds a line naming the file
// and the record to `skipped`.
long UIReadFormsTable(FSFileSpec& file, std::vector<UIDbDataForms>& forms, std::vector<std::string>& skipped);
