#pragma once
// Open and close animations of a form. The base keeps the clock: each copy
// step adds the time since the last one; a run ends once more than the
// duration has passed. The kinds: a fade through a colour, a slide from or to
// a screen edge, several transitions started at time offsets, and one that
// does nothing. They work through the form's opacity modifiers, its
// RelayoutForm and its drawing hooks.
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERhombus.h"

class UIForm;

class UIFTransition {
public:
    UIFTransition() = default;
    UIFTransition(UIForm* form, unsigned long duration) : mForm(form), mDuration(static_cast<uint32_t>(duration)) {}
    UIFTransition(const UIFTransition&) = delete;
    UIFTransition& operator=(const UIFTransition&) = delete;
    virtual ~UIFTransition() = default;

    // Advances the clock.
    virtual long CopyData();
    virtual long DrawPostPolygons() { return 0; }
    virtual long DrawPrePolygons() { return 0; }
    virtual long DrawPostText() { return 0; }
    virtual long DrawPreText() { return 0; }
    virtual bool GetIsFinished() const { return mElapsed > mDuration; }
    virtual void FinishTransition() {}
    virtual void StartTransition(unsigned long elapsed);

    // 1 once the duration has passed (or for a duration of 0), else elapsed / duration.
    float GetPercentageComplete() const;
    UIForm* GetForm() const { return mForm; }
    unsigned long GetElapsed() const { return mElapsed; }
    unsigned long GetDuration() const { return mDuration; }
    // The form is going: nothing may be done to it from here on.
    void ForgetForm() { mForm = nullptr; }

protected:
    UIForm* mForm = nullptr;
    uint32_t mLastTime = 0;
    uint32_t mElapsed = 0;
    uint32_t mDuration = 0;
};

class UIFMultipleTransitions : public UIFTransition {
public:
    struct UIFMTData {
        std::unique_ptr<UIFTransition> mTransition;
        uint32_t mStartOffset = 0;
        bool mFinished = false;
    };
    UIFMultipleTransitions(UIForm* form, unsigned long duration) : UIFTransition(form, duration) {}
    // Takes ownership; the transition starts once the whole is `offset` ms in.
    void AddTransition(unsigned long offset, UIFTransition* transition);
    long CopyData() override;
    long DrawPostPolygons() override;
    long DrawPrePolygons() override;
    long DrawPostText() override;
    long DrawPreText() override;
    const std::vector<UIFTransition*>& GetActiveTransitions() const { return mActive; }
    const std::vector<UIFMTData>& GetEntries() const { return mEntries; }

private:
    template <class Call>
    long ForEachActive(Call call);

    std::vector<UIFMTData> mEntries;
    std::vector<UIFTransition*> mActive;
};

class UIFTFadingForm : public UIFTransition {
public:
    UIFTFadingForm(const GEColor& color, UIForm* form, unsigned long duration);
    ~UIFTFadingForm() override;
    long CopyData() override;
    long DrawPrePolygons() override;
    void FinishTransition() override;
    const GERhombus& GetOverlay() const { return mOverlay; }

private:
    GERhombus mOverlay;
};

class UIFTSlidingForm : public UIFTransition {
public:
    // 0 left, 1 top, 2 right, 3 (and any other value) bottom.
    UIFTSlidingForm(unsigned long direction, UIForm* form, unsigned long duration);
    ~UIFTSlidingForm() override;
    long CopyData() override;
    void FinishTransition() override;
    // The offsets of the last copy.
    float GetOffsetX() const { return mOffsetX; }
    float GetOffsetY() const { return mOffsetY; }

private:
    void Restore();

    uint32_t mDirection;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    bool mRunning = false;
};

class UIFTFractalDisolve : public UIFTransition {
public:
    UIFTFractalDisolve(UIForm* form, unsigned long duration) : UIFTransition(form, duration) {}
    long CopyData() override { return 0; }
    long DrawPostText() override { return 0; }
};
