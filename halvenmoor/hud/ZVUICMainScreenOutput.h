#pragma once
// The debugging pages the in-game screen can show in its output label
// (control 224): page 1 lists the scenario triggers' timings. The scenario
// manager sets the values from the simulation thread; the form shows the
// current page in its copy phase; every operation holds the page lock.

#include <cstdint>
#include <mutex>
#include <vector>

#include "corvane/util/UWideString.h"

class UIForm;

class ZVUICMainScreenOutput {
public:
    // The label is the form's control 224 when that is a text label.
    explicit ZVUICMainScreenOutput(UIForm* form);
    virtual ~ZVUICMainScreenOutput() = default;

    void Reset();
    void NextPage();
    void PreviousPage();
    // Any thread: line 0 or 1 of page 1; other lines are ignored.
    void SetValue(const UWideString& text, uint32_t line);
    void RefreshIfNeeded(bool force);
    void Update();

    int32_t GetPage() const;
    bool GetShown() const;
    bool GetUpToDate() const;
    UWideString GetPageText(uint32_t page) const;

private:
    void ComposePage1();

    mutable std::recursive_mutex mLock;
    // Two pages and two lines from the start, so that a value set before
    // the first reset has a place.
    std::vector<UWideString> mPageTexts = std::vector<UWideString>(2);
    std::vector<UWideString> mLabels = std::vector<UWideString>(2);
    std::vector<UWideString> mValues = std::vector<UWideString>(2);
    UIForm* mForm;
    int32_t mPage = 0;
    uint32_t mShown = 0;
    uint32_t mUpToDate = 0;
    bool mPage1Changed = true;
};
