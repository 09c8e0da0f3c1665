#pragma once
// The input method's candidate list drawn inside the game's window with the
// game's font: a black box below (or above) the control holding the
// keyboard, numbered lines, the selected one on a blue bar, a two-pixel
// bevelled frame. The UI manager owns the one instance and opens, fills,
// copies, draws and closes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UWideString.h"

class GERhombus;
class UIFont;
class UIStyledText;

// A candidate list as the input method hands it over: six little-endian
// 32-bit fields (size of the whole list in bytes, style, count, selection,
// page start, page size), then the byte offsets of the candidates from the
// start of the list; the candidates are consecutive zero-terminated strings
// from the first offset on.
struct UIIMECandidateList {
    static constexpr size_t kHeaderBytes = 28; // six fields and the first offset
    // Builds a list of those candidates with that selection.
    static std::vector<unsigned char> Build(const std::vector<UWideString>& candidates, uint32_t selection);
};

class UIIMECandidate : public UIManager::CandidateWindow {
public:
    UIIMECandidate(UIManager* manager, float heightFraction, float widthFraction, UIFont* font);
    ~UIIMECandidate() override;
    UIIMECandidate(const UIIMECandidate&) = delete;
    UIIMECandidate& operator=(const UIIMECandidate&) = delete;

    void OpenCandidateWindow(const GERectangle& window, const GERectangle& control) override;
    // The list is read within the size its first field gives.
    void SetCandidateList(const void* list, float x) override;
    // The same over a buffer of known size; a list that does not fit it, or
    // whose first offset lies outside it, shows no lines.
    void SetCandidateList(const unsigned char* list, size_t size, float x);
    void CloseCandidateWindow() override;
    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    virtual long MouseLButtonDown(const GE2DPoint&) { return 0; }
    virtual long MouseLButtonUp(const GE2DPoint&) { return 0; }

    const GERectangle& GetIMECandidateRectangle() const { return mRectangle; }
    const GERectangle& GetIMECopyCandidateRectangle() const { return mCopiedRectangle; }
    const GERectangle* GetCopiedArea() const override { return &mCopiedRectangle; }
    const std::vector<UWideString>& GetIMECandidateStrings() const { return mLines; }
    const UIStyledText* GetIMECandidateTextObject() const { return mText.get(); }
    long GetSelectedRow() const { return mSelectedRow; }
    // The number of lines the box holds, at least 1.
    unsigned long GetPageSize() const;
    // The page size the input method was last told.
    unsigned long GetToldPageSize() const { return mToldPageSize; }

private:
    long FontHeight() const;
    void RedrawArea();

    std::vector<UWideString> mLines;
    std::vector<UWideString> mCopiedLines;
    GERectangle mRectangle{0.0f, 0.0f, 0.0f, 0.0f};
    GERectangle mCopiedRectangle{0.0f, 0.0f, 0.0f, 0.0f};
    std::unique_ptr<GERhombus> mBackground;
    std::unique_ptr<GERhombus> mHighlight;
    UIManager* mManager;
    std::unique_ptr<UIStyledText> mText;
    std::unique_ptr<UIStyledText> mCopiedText;
    float mHeightFraction;
    float mWidthFraction;
    float mWindowWidth = 0.0f;
    int32_t mSelectedRow = -1;
    int32_t mCopiedSelectedRow = -1;
    unsigned long mToldPageSize = 0;
};
