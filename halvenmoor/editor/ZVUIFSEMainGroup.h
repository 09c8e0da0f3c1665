#pragma once
// The base of the scenario editor's pages. Each page keeps its controls in
// one control group of the editor form; the form calls these operations in
// the roles their names give. A plain page has no controls of its own and
// does nothing but count its activations (the form's tests and the status
// of a page read them).

#include <cstdint>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GERectangle.h"

class UIFont;
class UIStyledText;
class ZVUIFScenarioEditor;

class ZVUIFSEMainGroup {
public:
    ZVUIFSEMainGroup(ZVUIFScenarioEditor* form, uint32_t group) : mForm(form), mGroup(group) {}
    ZVUIFSEMainGroup(const ZVUIFSEMainGroup&) = delete;
    ZVUIFSEMainGroup& operator=(const ZVUIFSEMainGroup&) = delete;
    virtual ~ZVUIFSEMainGroup() = default;

    // Every frame while the page is current.
    virtual void Update() {}
    virtual void Deactivate() { ++mDeactivations; }
    virtual long DrawBackground(const GERectangle&) { return 0; }
    virtual void HideControls() { mControlsHidden = true; }
    // Shows the page's state again after it became current or was reloaded.
    virtual void RestoreEntry() { ++mRestores; }
    virtual void Activate() { ++mActivations; }
    // Writes pending edits into the scenario (before anything reads it).
    virtual void ApplyChanges() { ++mApplies; }
    virtual void ShowControls() { mControlsHidden = false; }
    // After the world was replaced (a load or a quick load).
    virtual void Refresh() { ++mRefreshes; }
    // Before the world is replaced.
    virtual void PrepareReload() { ++mReloadsPrepared; }
    virtual long UpdateMouse(const GE2DPoint&) { return 0; }
    // Nonzero: the page took this frame's keys, and the form's hot keys
    // wait.
    virtual long UpdateKeyboard() { return 0; }
    virtual long UpdateTranslatedKey(const char*, short) { return 0; }

    ZVUIFScenarioEditor* GetForm() const { return mForm; }
    uint32_t GetGroup() const { return mGroup; }
    uint32_t GetActivationCount() const { return mActivations; }
    uint32_t GetDeactivationCount() const { return mDeactivations; }
    uint32_t GetRestoreCount() const { return mRestores; }
    uint32_t GetApplyCount() const { return mApplies; }
    uint32_t GetRefreshCount() const { return mRefreshes; }
    uint32_t GetPrepareReloadCount() const { return mReloadsPrepared; }
    bool GetControlsHidden() const { return mControlsHidden; }
    // The style the page's captions are drawn with: the editor form's.
    const UIStyledText* GetTextStyle() const;

protected:
    ZVUIFScenarioEditor* mForm;
    uint32_t mGroup;

private:
    uint32_t mActivations = 0;
    uint32_t mDeactivations = 0;
    uint32_t mRestores = 0;
    uint32_t mApplies = 0;
    uint32_t mRefreshes = 0;
    uint32_t mReloadsPrepared = 0;
    bool mControlsHidden = false;
};

// What a page is built with: the form, the running control counter (the
// next free control index of the form) and the font of its texts.
struct ZVSEPageContext {
    ZVUIFScenarioEditor* mForm = nullptr;
    unsigned long* mControlCounter = nullptr;
    UIFont* mFont = nullptr;
    uint32_t mGroup = 0;
};
